/*
 * Converts between a script's raw bytes and QString in one of two encodings, UTF-8 or ANSI.
 * TextFormOf decides a file's encoding from its bytes, and ToQString and FromQString take that
 * form, so text read from a script is written back the same way.
 */
#include "widgets/QtText.h"

#include "platform/Text.h"

#include <algorithm>

namespace qs {

TextForm TextFormOf(std::string_view bytes) {
    const bool plainAscii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Pure ASCII or invalid UTF-8 counts as ANSI; empty input is ANSI too.
    return !plainAscii && IsValidUtf8(bytes) ? TextForm::Utf8 : TextForm::Ansi;
}

QString ToQString(std::string_view bytes) {
    const std::string utf8 = AnsiToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ToQString(std::string_view bytes, TextForm form) {
    if (form == TextForm::Utf8)
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char byte : bytes)
        text += QChar(static_cast<char16_t>(AnsiCharToUnicode(byte)));
    return text;
}

std::string FromQString(const QString& text, TextForm form) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), static_cast<size_t>(utf8.size()));
    return form == TextForm::Utf8 ? std::string(bytes) : Utf8ToAnsi(bytes);
}

}  // namespace qs
