// Text crossing between the engine's bytes and the windows' QString.
//
// Engine text is bytes as read from files, taken as Windows-1252; a file
// that is valid UTF-8 is shown as UTF-8. What the user typed goes back in
// the form the text was read in, so an edit never changes a file's encoding.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace qs {

/// How bytes were read: UTF-8 only when they hold a character above ASCII
/// and are valid UTF-8; everything else is Windows-1252.
enum class TextForm { Ansi, Utf8 };

TextForm TextFormOf(std::string_view bytes);
/// Bytes for display: valid UTF-8 as UTF-8, anything else as Windows-1252
/// (each byte keeps a character of its own, so the text round-trips).
QString ToQString(std::string_view bytes);
/// Bytes in a form decided once for their whole file: UTF-8 as UTF-8, Ansi
/// as Windows-1252 byte by byte, even where a field happens to be valid
/// UTF-8 (such a field must not turn into other characters, or its bytes
/// would change when written back).
QString ToQString(std::string_view bytes, TextForm form);
/// Text back to bytes in the given form; characters that Windows-1252 lacks
/// become "?" in the Ansi form.
std::string FromQString(const QString& text, TextForm form = TextForm::Ansi);

}  // namespace qs
