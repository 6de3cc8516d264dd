// The escapes that let one item of a script line carry commas, blanks, double
// quotes, percent signs and line breaks:
//   "#$c" comma, "#$s" blank, "#$q" double quote, "#$p" percent sign,
//   "#$x" line break (CR LF), "##$" a literal "#$".
// Escapes are recognised ignoring case and are written in lower case.
#pragma once

#include <string>
#include <string_view>

namespace qs {

/// Stands for a comma that was inside double quotes, from splitting until unescaping.
inline constexpr std::string_view kCommaGuard = "@$$$@";

/// Escapes a value so that it stays one item of a line: quote, comma, line
/// breaks (CR LF, lone CR, lone LF), blank and percent sign. An existing "#$"
/// in the value is left as it is.
std::string EncodeParam(std::string_view text);
/// Escapes only the comma (values kept in variable sections).
std::string EncodeComma(std::string_view text);
/// Escapes a text that comes from outside any script (a folder, a title, a
/// user name) for a variable: whatever it holds, a line that uses the variable
/// keeps its items and receives the text itself. Double quotes, commas, line
/// breaks and percent signs are escaped and a literal "#$" is protected;
/// blanks stay, as splitting carries them.
std::string EncodeOutsideText(std::string_view text);
/// Escapes only what would split or regroup a line: double quotes and commas.
/// For values that are script text themselves, whose escapes and variable
/// references still have to work.
std::string EncodeItemSeparators(std::string_view text);
/// Undoes the escapes and turns the comma guard of splitting back into a comma.
std::string DecodeParam(std::string_view text);
/// The text without the character at both ends when it is both the first and
/// the last character of a text of at least two characters; else unchanged.
std::string StripEnclosingChar(std::string_view text, char enclosing);

}  // namespace qs
