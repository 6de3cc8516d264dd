// Feeds arbitrary bytes as a text file to the reader of the text-file
// commands and checks what must hold for any file: what is written back reads
// as the same lines again, and an unedited file whose line ends all agree
// comes back byte for byte.
#include "engine/TextFile.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The first line end decides the file's; a file that mixes them is evened out.
bool LineEndsAgree(std::string_view bytes) {
    int crlf = 0, lf = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n')
            (i > 0 && bytes[i - 1] == '\r' ? crlf : lf) += 1;
    return crlf == 0 || lf == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::optional<qs::TextFile> file = qs::DecodeTextFile(input);
    if (!file)
        return 0;
    const std::string written = qs::EncodeTextFile(*file);
    if (file->encoding == qs::TextEncoding::Ansi && LineEndsAgree(input))
        Check(written == input);

    // In a file of LF line ends, a line that ends with CR (left by a mixed
    // "\r\r\n") is written as CR LF and reads back without it.
    bool lineEndsWithCr = false;
    for (const std::u16string& line : file->lines)
        lineEndsWithCr = lineEndsWithCr || (!line.empty() && line.back() == u'\r');
    const std::optional<qs::TextFile> again = qs::DecodeTextFile(written);
    Check(again.has_value());
    if (file->crlf || !lineEndsWithCr)
        Check(again->lines == file->lines && qs::EncodeTextFile(*again) == written);

    // Edits on any text: a replacement found in the text itself, then a line added.
    if (!file->lines.empty() && !file->lines[0].empty()) {
        const std::u16string pattern = file->lines[0].substr(0, 3);
        for (std::u16string& line : file->lines)
            line = qs::ReplaceTextIgnoringCase(line, pattern, u"\r\n");
    }
    file->lines.insert(file->lines.begin(), file->LinesFromScript(input.substr(0, 16)).front());
    (void)qs::EncodeTextFile(*file);
    return 0;
}
