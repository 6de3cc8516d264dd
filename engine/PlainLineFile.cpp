#include "engine/PlainLineFile.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace qs {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::optional<PlainLineFile> PlainLineFile::Load(std::string_view file) {
    std::optional<std::string> bytes = ReadFileBytes(file);
    if (!bytes)
        return std::nullopt;
    const ProfileText decoded = ProfileText::Decode(std::move(*bytes));
    PlainLineFile result;
    result.encoding = decoded.encoding();
    result.lossless = decoded.lossless();
    std::string_view text = decoded.text();
    if (result.encoding == ProfileEncoding::Bytes && text.starts_with(kUtf8Bom)) {
        result.byteOrderMark = kUtf8Bom;
        text.remove_prefix(kUtf8Bom.size());
    }
    result.lines = SplitProfileLines(text);
    return result;
}

std::optional<PlainLineFile> PlainLineFile::LoadOrNew(std::string_view file) {
    if (std::optional<PlainLineFile> loaded = Load(file))
        return loaded;
    const unsigned error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return PlainLineFile{};
    return std::nullopt;
}

std::string PlainLineFile::Text() const {
    size_t size = byteOrderMark.size();
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    std::string out(ProfileMark(encoding));
    out += byteOrderMark;
    out += EncodeProfileText(encoding, text);
    return out;
}

bool PlainLineFile::Save(std::string_view file) const {
    if (!lossless) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    return WriteFileAtomic(file, Text());
}

}  // namespace qs
