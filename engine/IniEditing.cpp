// The ini helpers; the command workers that use them are in IniCommands.cpp.
#include "engine/IniCommands.h"

#include "engine/PlainLineFile.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProfileText.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/IniValueEdit.h"
#include "services/ScriptIniFile.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qs {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string Header(std::string_view section) {
    std::string header = "[";
    header.append(section).append("]");
    return header;
}

/// The section a line opens by the profile functions' rule: a line that
/// begins with "[" once trimmed and holds a "]", named by the trimmed text up
/// to the first "]". A line without "]" opens none and stays a line of the
/// section before.
std::optional<std::string> SectionLineName(std::string_view line) {
    if (const std::optional<std::string_view> name = SectionHeaderName(line))
        return std::string(*name);
    return std::nullopt;
}

/// The script reader ends a section at any line that begins with "[", a
/// header without its "]" too, so lines are added to a section before it.
bool EndsScriptSection(std::string_view line) { return TrimLeftView(line).starts_with('['); }

/// Loads, edits and saves a file's lines; false when it cannot be read or
/// saved, or when the edit says there is nothing to save. A missing file is
/// an error, or with `orNew` a file without lines that the save creates (its
/// folders too with `makeFolders`), so a failed edit leaves no file behind.
template <typename Edit>
bool EditLines(std::string_view file, Edit edit, bool orNew = false, bool makeFolders = false) {
    std::optional<PlainLineFile> text = orNew ? PlainLineFile::LoadOrNew(file) : PlainLineFile::Load(file);
    if (!text)
        return false;
    if (!edit(text->lines))
        return false;
    const std::string folder = ExtractFileDir(file);
    if (makeFolders && !folder.empty() && !FileExists(file))
        ForceDirectories(folder);
    return text->Save(file);
}

/// The file's lines as the in-memory ini holds them.
MemIni ToMemIni(const PlainLineFile& text) {
    MemIni ini;
    for (const std::string& line : text.lines) ini.addLine(line);
    return ini;
}

/// Rewrites the file with the in-memory ini's text, in the encoding (and
/// with the mark) the file was read in.
bool SaveMemIni(std::string_view file, PlainLineFile shape, const MemIni& ini) {
    shape.lines = SplitProfileLines(ini.text());
    return shape.Save(file);
}

/// The file rewritten as the in-memory ini gives it back after one value is
/// set (or, without a value, removed), in one pass over its text.
bool SaveEditedIni(std::string_view file, const PlainLineFile& shape, std::string_view text, std::string_view section,
                   std::string_view key, std::optional<std::string_view> value) {
    IniValueEdit edit(section, key, value);
    for (size_t pos = 0; pos < text.size();) {
        const ProfileLineBounds line = ProfileLineAt(text, pos);
        edit.addLine(text.substr(pos, line.contentEnd - pos));
        pos = line.next;
    }
    std::string edited = edit.finish();
    // A line end inside a name becomes a line of its own once saved, as
    // every saved line ends with CR LF.
    if (HasLineBreak(section) || HasLineBreak(key)) {
        PlainLineFile lines = shape;
        lines.lines = SplitProfileLines(edited);
        return lines.Save(file);
    }
    return shape.SaveText(file, edited);
}

std::string FileErrorText(std::string_view verb, std::string_view file) {
    std::string text = "Cannot ";
    text.append(verb).append(" file \"").append(file).append("\". ").append(LastErrorText());
    return text;
}

/// The line after which IniWriteTextLine inserts: the header, or with append
/// the section's last non-empty line; nothing when no line opens the section.
std::optional<size_t> TextLinePosition(const std::vector<std::string>& lines, std::string_view section, bool append) {
    std::optional<size_t> position;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        const std::optional<std::string> name = SectionLineName(line);
        const bool opensSection = name && SameTextAnsi(*name, section);
        if (!position) {
            if (opensSection) {
                position = i;
                if (!append)
                    break;
            }
            continue;
        }
        if (EndsScriptSection(line) && !opensSection)
            break;
        position = i;
    }
    return position;
}

/// The in-memory ini's setValue for many keys at once: sections and key lines
/// found by their folded names in maps, so a merge costs the same for each
/// key however many the target has. The maps hold what setValue would find:
/// the first section of a name and its first line of a key before the
/// section's first line that begins with "[", where new keys go too.
class MergeTarget {
public:
    explicit MergeTarget(MemIni& ini) : ini_(ini) {
        for (size_t i = 0; i < ini_.sections().size(); ++i)
            sections_.emplace(AnsiUpperCase(ini_.sections()[i].name), i);
    }

    void SetValue(std::string_view section, std::string_view key, std::string_view value) {
        const auto [found, added] = sections_.emplace(AnsiUpperCase(section), ini_.sections().size());
        if (added)
            ini_.sections().push_back(MemIni::Section{std::string(section), {}});
        const size_t index = found->second;
        if (key.starts_with('[')) {
            // Its own line may stand past a line that begins with "[": left to
            // the in-memory ini, and the section indexed again when next used.
            ini_.setValue(section, key, value);
            keys_.erase(index);
            return;
        }
        std::string keyLine(key);
        keyLine.append("=").append(value);
        std::vector<std::string>& lines = ini_.sections()[index].lines;
        SectionKeys& keys = KeysOf(index);
        const auto [line, isNew] = keys.lines.emplace(AnsiUpperCase(key), keys.end);
        if (isNew)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(keys.end++), std::move(keyLine));
        else
            lines[line->second] = std::move(keyLine);
    }

private:
    struct SectionKeys {
        std::unordered_map<std::string, size_t> lines;  ///< the first line of each key name
        size_t end = 0;                                 ///< the first line that begins with "["
    };

    /// The key lines of the section, indexed when first used.
    SectionKeys& KeysOf(size_t section) {
        const auto [found, added] = keys_.try_emplace(section);
        if (added) {
            const std::vector<std::string>& lines = ini_.sections()[section].lines;
            SectionKeys& keys = found->second;
            for (; keys.end < lines.size() && !lines[keys.end].starts_with('['); ++keys.end)
                if (const size_t eq = lines[keys.end].find('='); eq != std::string::npos)
                    keys.lines.emplace(AnsiUpperCase(std::string_view(lines[keys.end]).substr(0, eq)), keys.end);
        }
        return found->second;
    }

    MemIni& ini_;
    std::unordered_map<std::string, size_t> sections_;
    std::unordered_map<size_t, SectionKeys> keys_;
};

bool IsAnyHeader(std::string_view line) { return line.starts_with('[') && line.ends_with(']'); }

}  // namespace

bool IniWriteValue(std::string_view file, std::string_view section, std::string_view key, std::string_view value) {
    const bool existed = FileExists(file);
    std::string text;
    std::optional<PlainLineFile> shape = PlainLineFile::LoadTextOrNew(file, text);
    if (!shape)
        throw EInOutError(FileErrorText("open", file), GetLastError());
    if (SaveEditedIni(file, *shape, text, section, key, EncodeLineBreaks(value)))
        return true;
    if (!existed)
        return false;
    throw EInOutError(FileErrorText("write", file), GetLastError());
}

bool IniWriteInteger(std::string_view file, std::string_view section, std::string_view key, std::int64_t value) {
    return IniWriteValue(file, section, key, std::to_string(value));
}

bool IniDeleteKey(std::string_view file, std::string_view section, std::string_view key) {
    if (!FileExists(file)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string text;
    const std::optional<PlainLineFile> shape = PlainLineFile::LoadText(file, text);
    return shape && SaveEditedIni(file, *shape, text, DecodeParam(section), DecodeParam(key), std::nullopt);
}

std::optional<std::string> IniReadValue(std::string_view file, std::string_view section, std::string_view key,
                                        std::string_view defaultValue) {
    // The in-memory ini's answer without building it: its lines are the
    // trimmed lines that are neither empty nor comments, the first section of
    // the name holds the answer, and its first key line of the name wins. So
    // the scan stops at that line, at the header that ends the section, or at
    // a line that begins with "[" without being a header: the in-memory ini
    // ends the section's keys there, as the script reader ends the section.
    ProfileLineReader reader(file);
    if (!reader.isOpen())
        return std::nullopt;
    bool firstLine = true;
    bool inside = false;
    std::string_view line;
    while (reader.next(line)) {
        if (firstLine && reader.encoding() == ProfileEncoding::Bytes && line.starts_with(kUtf8Bom))
            line.remove_prefix(kUtf8Bom.size());
        firstLine = false;
        const std::string_view trimmed = TrimView(line);
        if (trimmed.empty() || trimmed.front() == ';')
            continue;
        if (trimmed.front() == '[') {
            if (const std::optional<std::string_view> name = SectionHeaderName(trimmed)) {
                if (inside)
                    break;
                inside = SameTextAnsi(*name, section);
                continue;
            }
        }
        if (!inside)
            continue;
        const std::size_t eq = trimmed.find('=');
        if (eq != std::string_view::npos && SameTextAnsi(TrimRightView(trimmed.substr(0, eq)), key))
            return std::string(TrimLeftView(trimmed.substr(eq + 1)));
        if (trimmed.front() == '[')
            break;
    }
    if (reader.failed())
        return std::nullopt;
    return std::string(defaultValue);
}

bool IniEraseSection(std::string_view file, std::string_view section) {
    DeletePrivateProfileSection(file, section);
    const unsigned error = GetLastError();
    const std::string name = Trim(section);
    for (const std::string& left : GetPrivateProfileSectionNames(file)) {
        if (SameTextAnsi(left, name)) {
            SetLastError(error);
            return false;
        }
    }
    return true;
}

bool IniRemoveSection(std::string_view file, std::string_view section) { return IniEraseSection(file, section); }

int SectionLineCount(std::string_view file, std::string_view section) {
    std::vector<std::string> lines;
    ReadSection(file, section, lines, true);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); }));
}

bool SectionDeleteLine(std::string_view file, std::string_view section, std::string_view line) {
    const std::string wanted = AnsiLowerCase(DecodeParam(line));
    const std::string header = AnsiLowerCase(Header(DecodeParam(section)));
    return EditLines(file, [&](std::vector<std::string>& lines) {
        bool inside = false;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            // A value such as "x=[a]" is no header, so it never ends the section.
            const bool isHeader = IsAnyHeader(*it);
            const std::string folded = AnsiLowerCase(*it);
            if (inside && !isHeader && folded == wanted) {
                lines.erase(it);
                return true;
            }
            if (isHeader)
                inside = folded == header;
        }
        return false;
    });
}

bool IniAddSection(std::string_view file, std::string_view section) {
    const std::string header = Header(DecodeParam(section));
    std::optional<PlainLineFile> text = PlainLineFile::LoadOrNew(file);
    if (!text)
        return false;
    for (const std::string& line : text->lines)
        if (StartsTextAnsi(line, header))
            return true;  // there already (also as "[S] ; note" or "[S]x")
    text->lines.emplace_back();
    text->lines.push_back(header);
    return text->Save(file);
}

bool IniAddLine(std::string_view file, std::string_view section, std::string_view line) {
    if (!FileExists(file)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const std::string name = Trim(section);
    // The section's lines are taken and removed in one pass with one rule for
    // its headers, so no line of it can be dropped without being moved.
    return EditLines(file, [&](std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        std::vector<std::string> moved;
        bool inside = false;
        for (std::string& l : lines) {
            if (const std::optional<std::string> opened = SectionLineName(l)) {
                inside = SameTextAnsi(*opened, name);
                if (inside)
                    continue;
            }
            (inside ? moved : kept).push_back(std::move(l));
        }
        kept.emplace_back();
        kept.push_back(Header(section));
        const auto readEnd = std::find_if(moved.begin(), moved.end(), EndsScriptSection);
        moved.emplace(readEnd, line);
        for (std::string& l : moved)
            kept.push_back(std::move(l));
        lines = std::move(kept);
        return true;
    });
}

bool IniWriteTextLine(std::string_view file, std::string_view section, std::string_view line, bool append) {
    const std::string name = DecodeParam(section);
    const std::string text = DecodeParam(line);
    const auto insert = [&](std::vector<std::string>& lines) {
        const std::optional<size_t> position = TextLinePosition(lines, Trim(name), append);
        if (position) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*position) + 1, text);
        } else {
            lines.emplace_back();
            lines.push_back(Header(name));
            lines.push_back(text);
        }
        return true;
    };
    return EditLines(file, insert, true, true);
}

bool IniInsertTextLine(std::string_view file, std::string_view section, std::string_view line) {
    return IniWriteTextLine(file, section, line, false);
}

bool IniMerge(std::string_view source, std::string_view target) {
    std::optional<PlainLineFile> sourceText = PlainLineFile::LoadOrNew(source);
    std::optional<PlainLineFile> targetText = PlainLineFile::LoadOrNew(target);
    if (!sourceText || !targetText)
        return false;
    const MemIni from = ToMemIni(*sourceText);
    MemIni into = ToMemIni(*targetText);
    // A key that stands only in a later block of a repeated section still
    // finds its own value, never the empty one of a failed lookup. One small
    // map per section name keeps each lookup near the ones before it.
    using KeyValues = std::unordered_map<std::string, std::string>;
    std::unordered_map<std::string, KeyValues> firstValues;
    for (const MemIni::Section& s : from.sections()) {
        KeyValues& values = firstValues[AnsiUpperCase(s.name)];
        for (const std::string& l : s.lines)
            if (const size_t eq = l.find('='); eq != std::string::npos && eq > 0)
                values.emplace(AnsiUpperCase(std::string_view(l).substr(0, eq)), l.substr(eq + 1));
    }
    MergeTarget merged(into);
    for (const MemIni::Section& s : from.sections()) {
        const KeyValues& values = firstValues.at(AnsiUpperCase(s.name));
        for (const std::string& l : s.lines)
            if (const size_t eq = l.find('='); eq != std::string::npos && eq > 0) {
                const std::string_view key = std::string_view(l).substr(0, eq);
                merged.SetValue(s.name, key, values.at(AnsiUpperCase(key)));
            }
    }
    return SaveMemIni(target, std::move(*targetText), into);
}

}  // namespace qs
