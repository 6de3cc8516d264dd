#include "platform/Profile.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/ProfileText.h"
#include "platform/Text.h"

#include <unordered_set>

namespace qs {

namespace {

enum class LineKind { Other, Header, Key };

// One line of the file as byte offsets into its text, classified once.
struct Line {
    size_t start = 0;
    size_t contentEnd = 0;  ///< where the line end (CR LF, LF or CR) begins
    size_t end = 0;         ///< after the line end
    LineKind kind = LineKind::Other;
    std::string name;       ///< trimmed section or key name
    bool opensBracket = false;  ///< begins with "[" once trimmed, a header or not
    size_t valueStart = 0;  ///< key lines: the byte after the first "="
    bool hasLineEnd() const { return end > contentEnd; }
};

// A run of lines: a header and the lines up to the next header.
struct LineRange {
    size_t header = 0;
    size_t end = 0;  ///< index of the next header, or the line count
};

struct Document {
    ProfileText source;
    std::vector<Line> lines;
    const std::string& text() const { return source.text(); }
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

void Classify(const std::string& bytes, Line& line, bool firstLine) {
    std::string_view content(bytes.data() + line.start, line.contentEnd - line.start);
    if (firstLine && content.starts_with(kUtf8Bom))
        content.remove_prefix(kUtf8Bom.size());
    const std::string trimmed = Trim(content);
    line.opensBracket = trimmed.starts_with('[');
    // A line without "]" opens no section: it stays a line of the section it
    // stands in, and the lines after it do too.
    if (const size_t close = trimmed.find(']'); line.opensBracket && close != std::string::npos) {
        line.kind = LineKind::Header;
        line.name = Trim(std::string_view(trimmed).substr(1, close - 1));
        return;
    }
    const size_t eq = content.find('=');
    if (trimmed.starts_with(';') || eq == std::string_view::npos)
        return;
    line.kind = LineKind::Key;
    line.name = Trim(content.substr(0, eq));
    line.valueStart = static_cast<size_t>(content.data() - bytes.data()) + eq + 1;
}

Document Parse(std::string bytes) {
    Document doc;
    doc.source = ProfileText::Decode(std::move(bytes));
    const std::string& text = doc.text();
    for (size_t pos = 0; pos < text.size();) {
        Line line;
        line.start = pos;
        const ProfileLineBounds bounds = ProfileLineAt(text, pos);
        line.contentEnd = bounds.contentEnd;
        line.end = bounds.next;
        Classify(text, line, doc.lines.empty());
        doc.lines.push_back(std::move(line));
        pos = doc.lines.back().end;
    }
    return doc;
}

// The file's text; a missing file reads as empty, an unreadable one as nothing.
std::optional<std::string> LoadBytes(std::string_view file) {
    if (auto bytes = ReadFileBytes(file))
        return bytes;
    const unsigned err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
        return std::string();
    return std::nullopt;
}

// Readers never fail: whatever cannot be read reads as an empty file.
Document LoadForReading(std::string_view file) { return Parse(LoadBytes(file).value_or(std::string())); }

std::vector<LineRange> SectionRanges(const Document& doc, std::string_view section) {
    const std::string name = Trim(section);
    std::vector<LineRange> ranges;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        if (doc.lines[i].kind != LineKind::Header || !SameTextAnsi(name, doc.lines[i].name))
            continue;
        size_t end = i + 1;
        while (end < doc.lines.size() && doc.lines[end].kind != LineKind::Header) ++end;
        ranges.push_back({i, end});
        i = end - 1;
    }
    return ranges;
}

std::optional<LineRange> FirstSection(const Document& doc, std::string_view section) {
    auto ranges = SectionRanges(doc, section);
    if (ranges.empty())
        return std::nullopt;
    return ranges.front();
}

bool IsKeyLine(const Line& line, std::string_view trimmedKey) {
    return line.kind == LineKind::Key && SameTextAnsi(trimmedKey, line.name);
}

std::optional<size_t> FindKey(const Document& doc, const LineRange& range, std::string_view key) {
    const std::string name = Trim(key);
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (IsKeyLine(doc.lines[i], name))
            return i;
    return std::nullopt;
}

// The lines of a section up to its first line that begins with "[".
LineRange KeyLinesOf(const Document& doc, const LineRange& section) {
    LineRange keys = section;
    for (keys.end = section.header + 1; keys.end < section.end; ++keys.end)
        if (doc.lines[keys.end].opensBracket)
            break;
    return keys;
}

std::string ReadValue(const Document& doc, const Line& line) {
    std::string value = Trim(std::string_view(doc.text()).substr(line.valueStart, line.contentEnd - line.valueStart));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string_view LineText(const Document& doc, const Line& line) {
    return std::string_view(doc.text()).substr(line.start, line.contentEnd - line.start);
}

// ---- writing -------------------------------------------------------------

// The line end of the file's first line; CR LF for a file without one.
std::string LineEndOf(const Document& doc) {
    if (doc.lines.empty() || !doc.lines.front().hasLineEnd())
        return "\r\n";
    const Line& first = doc.lines.front();
    return doc.text().substr(first.contentEnd, first.end - first.contentEnd);
}

// Names and values that would not read back as the same single line.
bool AcceptableWrite(std::string_view section, std::optional<std::string_view> key,
                     std::optional<std::string_view> value) {
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos)
        return false;
    if (key) {
        const std::string k = Trim(*key);
        if (HasLineBreak(*key) || k.find('=') != std::string::npos || k.starts_with('[') || k.starts_with(';'))
            return false;
    }
    return !(value && HasLineBreak(*value));
}

// A write is the list of edits it makes to the text; every other byte of the
// file stays, whatever its encoding.
using Edits = std::vector<ProfileEdit>;

// New lines inserted after line `after`, which may lack a line end.
Edits InsertAfterLine(const Document& doc, size_t after, std::string_view newLines, const std::string& eol) {
    const Line& line = doc.lines[after];
    std::string insert = line.hasLineEnd() ? std::string() : eol;
    insert.append(newLines);
    return {{line.end, line.end, std::move(insert)}};
}

Edits AppendSection(const Document& doc, std::string_view section, std::string_view keyLine, const std::string& eol) {
    std::string insert;
    if (!doc.lines.empty()) {
        const Line& last = doc.lines.back();
        if (!last.hasLineEnd())
            insert += eol;
        if (!Trim(LineText(doc, last)).empty())
            insert += eol;
    }
    insert.append("[").append(section).append("]").append(eol);
    insert.append(keyLine).append(eol);
    const size_t end = doc.text().size();
    return {{end, end, std::move(insert)}};
}

Edits SetValue(const Document& doc, std::string_view section, std::string_view key, std::string_view value) {
    const std::string eol = LineEndOf(doc);
    const std::string keyLine = Trim(key) + "=" + std::string(value);
    const auto range = FirstSection(doc, section);
    if (!range)
        return AppendSection(doc, Trim(section), keyLine, eol);
    // The script reader ends a section at any line that begins with "[", so
    // keys are changed and added only before the first one: there both
    // readers find them first.
    const LineRange keyLines = KeyLinesOf(doc, *range);
    if (auto hit = FindKey(doc, keyLines, key)) {
        const Line& line = doc.lines[*hit];
        return {{line.valueStart, line.contentEnd, std::string(value)}};
    }
    size_t after = range->header;
    for (size_t i = range->header + 1; i < keyLines.end; ++i)
        if (doc.lines[i].kind == LineKind::Key)
            after = i;
    return InsertAfterLine(doc, after, keyLine + eol, eol);
}

// The removal of whole lines (ascending, non-overlapping runs).
Edits RemoveLines(const Document& doc, const std::vector<LineRange>& runs) {
    Edits edits;
    for (const LineRange& run : runs) {
        const size_t to = run.end < doc.lines.size() ? doc.lines[run.end].start : doc.text().size();
        edits.push_back({doc.lines[run.header].start, to, {}});
    }
    return edits;
}

Edits DeleteKey(const Document& doc, std::string_view section, std::string_view key) {
    const auto range = FirstSection(doc, section);
    if (!range)
        return {};
    const std::string name = Trim(key);
    std::vector<LineRange> runs;
    for (size_t i = range->header + 1; i < range->end; ++i)
        if (IsKeyLine(doc.lines[i], name))
            runs.push_back({i, i + 1});
    return RemoveLines(doc, runs);
}

Edits DeleteSection(const Document& doc, std::string_view section) {
    return RemoveLines(doc, SectionRanges(doc, section));
}

}  // namespace

struct ProfileSnapshot::Parsed {
    Document doc;
};

ProfileSnapshot::ProfileSnapshot(std::string_view file) : parsed_(new Parsed{LoadForReading(file)}) {}

ProfileSnapshot::~ProfileSnapshot() = default;

std::string ProfileSnapshot::GetString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
    const Document& doc = parsed_->doc;
    if (auto range = FirstSection(doc, section))
        if (auto hit = FindKey(doc, *range, key))
            return ReadValue(doc, doc.lines[*hit]);
    return std::string(defaultValue);
}

std::int32_t ProfileSnapshot::GetInt(std::string_view section, std::string_view key,
                                     std::int32_t defaultValue) const {
    const Document& doc = parsed_->doc;
    if (auto range = FirstSection(doc, section))
        if (auto hit = FindKey(doc, *range, key))
            return StrToIntDef(ReadValue(doc, doc.lines[*hit]), defaultValue);
    return defaultValue;
}

std::string GetPrivateProfileString(std::string_view file, std::string_view section, std::string_view key,
                                    std::string_view defaultValue) {
    return ProfileSnapshot(file).GetString(section, key, defaultValue);
}

std::int32_t GetPrivateProfileInt(std::string_view file, std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) {
    return ProfileSnapshot(file).GetInt(section, key, defaultValue);
}

std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file) {
    const Document doc = LoadForReading(file);
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;  // folded names, so that huge files stay linear
    for (const Line& line : doc.lines)
        if (line.kind == LineKind::Header && seen.insert(AnsiUpperCase(line.name)).second)
            names.push_back(line.name);
    return names;
}

std::vector<std::string> GetPrivateProfileSection(std::string_view file, std::string_view section) {
    const Document doc = LoadForReading(file);
    std::vector<std::string> lines;
    if (auto range = FirstSection(doc, section))
        for (size_t i = range->header + 1; i < range->end; ++i)
            if (doc.lines[i].kind == LineKind::Key)
                lines.push_back(Trim(LineText(doc, doc.lines[i])));
    return lines;
}

std::vector<std::string> GetPrivateProfileKeys(std::string_view file, std::string_view section) {
    const Document doc = LoadForReading(file);
    std::vector<std::string> keys;
    if (auto range = FirstSection(doc, section))
        for (size_t i = range->header + 1; i < range->end; ++i)
            if (doc.lines[i].kind == LineKind::Key)
                keys.push_back(doc.lines[i].name);
    return keys;
}

bool WritePrivateProfileString(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value) {
    if (!AcceptableWrite(section, key, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::optional<std::string> bytes = LoadBytes(file);
    if (!bytes)
        return false;
    const Document doc = Parse(std::move(*bytes));
    const Edits edits = !key     ? DeleteSection(doc, section)
                        : !value ? DeleteKey(doc, section, *key)
                                 : SetValue(doc, section, *key, *value);
    std::string updated = doc.source.Apply(edits);
    if (updated == doc.source.bytes())
        return true;  // nothing to change, and a deletion creates no file
    return WriteFileAtomic(file, updated);
}

bool DeletePrivateProfileKey(std::string_view file, std::string_view section, std::string_view key) {
    return WritePrivateProfileString(file, section, key, std::nullopt);
}

bool DeletePrivateProfileSection(std::string_view file, std::string_view section) {
    return WritePrivateProfileString(file, section, std::nullopt, std::nullopt);
}

}  // namespace qs
