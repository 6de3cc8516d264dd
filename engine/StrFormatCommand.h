// StrFormat: the script language's string and number toolbox. Each operation
// reads a text or a variable, computes a new text and stores it, escaped, in
// the variable the line names as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct CommandCall;

/// The worker of StrFormat lines.
void StrFormatCommand(CommandCall& call);

/// The parts of a text cut at the delimiter: a part in double quotes keeps
/// the delimiters inside it and loses its quotes (a doubled quote inside it
/// stands for one); a trailing delimiter ends with an empty part; an empty
/// text has no part.
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter);

/// The characters from the 1-based index: an index below 1 starts at the
/// first character with the count shortened by as much; a count below 1 or
/// an index past the end gives an empty text.
std::string CopyText(std::string_view text, std::int64_t index, std::int64_t count);

}  // namespace qs
