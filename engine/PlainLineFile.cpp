#include "engine/PlainLineFile.h"

#include "platform/FileSystem.h"

namespace qs {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::optional<PlainLineFile> PlainLineFile::Load(std::string_view file) {
    std::optional<std::string> bytes = ReadFileBytes(file);
    if (!bytes)
        return std::nullopt;
    PlainLineFile result;
    std::string_view text = *bytes;
    if (text.starts_with(kUtf8Bom)) {
        result.byteOrderMark = kUtf8Bom;
        text.remove_prefix(kUtf8Bom.size());
    }
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        result.lines.emplace_back(line);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
    return result;
}

std::string PlainLineFile::Text() const {
    size_t size = byteOrderMark.size();
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string out;
    out.reserve(size);
    out += byteOrderMark;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool PlainLineFile::Save(std::string_view file) const { return WriteFileAtomic(file, Text()); }

}  // namespace qs
