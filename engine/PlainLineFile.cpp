/*
 * Reads a file's bytes, decodes them by their profile encoding, keeps a leading UTF-8 mark apart,
 * and splits the text into lines. Saving joins the lines with CR LF, puts back the encoding's mark
 * and the kept UTF-8 mark, and writes through WriteFileAtomic. Load and LoadOrNew wrap LoadText
 * and LoadTextOrNew, adding only the split into lines. The OrNew forms turn a missing file or
 * folder into an empty file.
 */
#include "engine/PlainLineFile.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace qs {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

/// The loaded file with the lines of its text.
std::optional<PlainLineFile> WithLines(std::optional<PlainLineFile> file, std::string_view text) {
    // A failed load passes through as nothing, without splitting.
    if (file)
        file->lines = SplitProfileLines(text);
    return file;
}

}  // namespace

std::optional<PlainLineFile> PlainLineFile::LoadText(std::string_view file, std::string& text) {
    std::optional<std::string> bytes = ReadFileBytes(file);
    if (!bytes)
        return std::nullopt;
    ProfileText decoded = ProfileText::Decode(std::move(*bytes));
    PlainLineFile result;
    result.encoding = decoded.encoding();
    result.lossless = decoded.lossless();
    text = std::move(decoded).takeText();
    // The UTF-8 mark is looked for only in byte files; a UTF-16LE file carries its own mark, which
    // ProfileMark gives back on saving.
    if (result.encoding == ProfileEncoding::Bytes && text.starts_with(kUtf8Bom)) {
        result.byteOrderMark = kUtf8Bom;
        text.erase(0, kUtf8Bom.size());
    }
    return result;
}

std::optional<PlainLineFile> PlainLineFile::Load(std::string_view file) {
    std::string text;
    std::optional<PlainLineFile> loaded = LoadText(file, text);
    return WithLines(std::move(loaded), text);
}

std::optional<PlainLineFile> PlainLineFile::LoadTextOrNew(std::string_view file, std::string& text) {
    if (std::optional<PlainLineFile> loaded = LoadText(file, text))
        return loaded;
    // The last error is read straight after the failed read, before any other call can change it;
    // every error other than file or path not found still gives nothing.
    const unsigned error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return PlainLineFile{};
    return std::nullopt;
}

std::optional<PlainLineFile> PlainLineFile::LoadOrNew(std::string_view file) {
    std::string text;
    std::optional<PlainLineFile> loaded = LoadTextOrNew(file, text);
    return WithLines(std::move(loaded), text);
}

std::string PlainLineFile::Text() const { return Encoded(JoinedLines()); }

std::string PlainLineFile::JoinedLines() const {
    size_t size = 0;
    // Each line takes 2 more bytes for CR LF: lines "a" and "bc" take 3 + 4 = 7 bytes,
    // "a\r\nbc\r\n".
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string PlainLineFile::Encoded(std::string_view text) const {
    // The encoding's mark comes first, then the kept UTF-8 mark, then the body; byte text is
    // copied as it is, and other encodings are encoded again.
    std::string out(ProfileMark(encoding));
    out += byteOrderMark;
    if (encoding == ProfileEncoding::Bytes)
        out += text;
    else
        out += EncodeProfileText(encoding, text);
    return out;
}

bool PlainLineFile::Save(std::string_view file) const { return SaveText(file, JoinedLines()); }

bool PlainLineFile::SaveText(std::string_view file, std::string_view text) const {
    // The refusal comes before any write, so the file on disk is left untouched.
    if (!lossless) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    return WriteFileAtomic(file, Encoded(text));
}

}  // namespace qs
