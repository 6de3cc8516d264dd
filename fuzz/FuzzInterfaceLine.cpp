// Feeds an arbitrary interface control line to the reader of its value and
// to the writer that replaces the value: a value written into a line is the
// value read from it afterwards, and the line's own value written back reads
// the same.
#include "engine/InterfaceLine.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using qs::fuzz::Check;

namespace {

/// Writes the value into the line; when the line then has a value, it is this one.
void CheckWrittenValueReadsBack(std::string_view line, const std::string& value) {
    const std::optional<std::string> written = qs::DefinitionWithValue(line, value);
    if (!written)
        return;
    Check(written->find('\n') == std::string::npos || line.find('\n') != std::string_view::npos ||
          value.find('\n') != std::string::npos);
    if (const std::optional<std::string> back = qs::InterfaceValue(*written))
        Check(*back == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> value = qs::InterfaceValue(line);
    // A line that has a value keeps having one once another is written.
    if (value)
        Check(qs::DefinitionWithValue(line, "x").has_value());
    CheckWrittenValueReadsBack(line, "a value, with \"quotes\" and , commas");
    CheckWrittenValueReadsBack(line, "");
    // A value that begins "__" in the last field would be read as a tooltip.
    if (value && !value->starts_with("__"))
        CheckWrittenValueReadsBack(line, *value);
    return 0;
}
