// The string-list "comma text" used by settings values, interface lines,
// macros and several commands: fields separated by commas, where an unquoted
// blank also ends a field, double quotes group a field (a doubled quote inside
// stands for one quote) and a trailing comma adds an empty field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

std::vector<std::string> SplitCommaText(std::string_view text, char delimiter = ',', char quote = '"');
/// Joins fields; a field holding a blank, a control character, the quote or
/// the delimiter is quoted with inner quotes doubled. A single empty field
/// gives two quotes.
std::string JoinCommaText(const std::vector<std::string>& fields, char delimiter = ',', char quote = '"');
/// The field in quotes with every inner quote doubled.
std::string QuotedString(std::string_view s, char quote = '"');

}  // namespace qs
