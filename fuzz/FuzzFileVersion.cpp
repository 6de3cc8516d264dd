// Feeds arbitrary bytes as a program image to the version-resource reader.
// Whatever the headers claim, the reader must stay inside the bytes it was
// given (the sanitizers catch any read outside), end, and either find no
// version or one whose text has four numbers.
#include "services/FileVersion.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    const std::optional<qs::FixedFileVersion> version = qs::ReadFixedFileVersion(image);
    if (version) {
        const std::string text = qs::FileVersionText(*version);
        int dots = 0;
        for (char c : text)
            dots += c == '.';
        if (dots != 3)
            std::abort();
    }
    return 0;
}
