#include "platform/ProfileText.h"

#include "platform/Text.h"

namespace qs {

namespace {

constexpr std::string_view kUtf16LEMark = "\xFF\xFE";

// The byte offset in a UTF-16LE file of a text offset.
std::size_t Utf16Offset(std::size_t textOffset) { return kUtf16LEMark.size() + 2 * textOffset; }

}  // namespace

ProfileText ProfileText::Decode(std::string bytes) {
    ProfileText result;
    if (!std::string_view(bytes).starts_with(kUtf16LEMark)) {
        result.text_ = std::move(bytes);
        return result;
    }
    result.encoding_ = ProfileEncoding::Utf16LE;
    const std::string_view units = std::string_view(bytes).substr(kUtf16LEMark.size());
    result.text_.reserve(units.size() / 2);
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const auto unit = static_cast<char32_t>(static_cast<unsigned char>(units[i]) |
                                                (static_cast<unsigned char>(units[i + 1]) << 8));
        char c = '?';
        if (!UnicodeToAnsiChar(unit, c))
            result.lossless_ = false;
        result.text_ += c;
    }
    if (units.size() % 2 != 0)
        result.lossless_ = false;  // an odd last byte is no character
    result.bytes_ = std::move(bytes);
    return result;
}

std::string ProfileText::Apply(const std::vector<ProfileEdit>& edits) const {
    const std::string& source = bytes();
    const auto offset = [this](std::size_t textOffset) {
        return encoding_ == ProfileEncoding::Bytes ? textOffset : Utf16Offset(textOffset);
    };
    std::string out;
    out.reserve(source.size());
    std::size_t kept = 0;  // bytes of the source already copied or replaced
    for (const ProfileEdit& edit : edits) {
        out.append(source, kept, offset(edit.from) - kept);
        out += EncodeProfileText(encoding_, edit.insert);
        kept = offset(edit.to);
    }
    out.append(source, kept, std::string::npos);
    return out;
}

std::string EncodeProfileText(ProfileEncoding encoding, std::string_view text) {
    if (encoding == ProfileEncoding::Bytes)
        return std::string(text);
    std::string out;
    out.reserve(2 * text.size());
    for (const char c : text) {
        const char32_t unit = AnsiCharToUnicode(c);  // always one unit: the table stays in the first plane
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>((unit >> 8) & 0xFF);
    }
    return out;
}

std::string_view ProfileMark(ProfileEncoding encoding) {
    return encoding == ProfileEncoding::Utf16LE ? kUtf16LEMark : std::string_view();
}

ProfileLineBounds ProfileLineAt(std::string_view text, std::size_t start) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
        return {text.size(), text.size()};
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    return {end, end + (crlf ? 2 : 1)};
}

std::vector<std::string> SplitProfileLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const ProfileLineBounds line = ProfileLineAt(text, pos);
        lines.emplace_back(text.substr(pos, line.contentEnd - pos));
        pos = line.next;
    }
    return lines;
}

}  // namespace qs
