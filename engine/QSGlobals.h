// The escapes that let one item of a script line carry commas, blanks, double
// quotes, percent signs and line breaks:
//   "#$c" comma, "#$s" blank, "#$q" double quote, "#$p" percent sign,
//   "#$x" line break (CR LF), "##$" a literal "#$".
// Escapes are recognised ignoring case and are written in lower case.
#pragma once

#include <string>
#include <string_view>

namespace qs {

/// Escapes a value so that it stays one item of a line: quote, comma, line
/// breaks (CR LF, lone CR, lone LF), blank and percent sign. An existing "#$"
/// in the value is left as it is.
std::string EncodeParam(std::string_view text);
/// Escapes only the comma (values kept in variable sections).
std::string EncodeComma(std::string_view text);
/// Undoes the escapes and turns the comma guard of splitting back into a comma.
std::string DecodeParam(std::string_view text);
/// The text without the character at both ends when it is both the first and
/// the last character of a text of at least two characters; else unchanged.
std::string StripEnclosingChar(std::string_view text, char enclosing);

}  // namespace qs
