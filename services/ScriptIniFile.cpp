/*
 * Reads and writes the ini sections of script files. Reads go through the parsed-script cache and
 * look only at the first occurrence of a section, taking a key's first value (IniRead) or its last
 * (IniReadLast); ReadSection joins every occurrence. Writes stream the file through IniValueEdit
 * and replace it with WriteFileAtomic, escaping line breaks so that a value stays on one line.
 * MemIni holds a normalized copy in memory: addLine builds its sections, setValue, readValue and
 * deleteKey edit them, and text writes them back out.
 */
#include "services/ScriptIniFile.h"

#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/LineReader.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/IniValueEdit.h"
#include "services/ScriptFileCache.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace qs {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLineBreakEscape = "#$X";

// The key is compared ignoring ASCII case, and nothing may stand between it and "=". For key
// "Name", "name=x" gives "x" and "Name=" gives an empty value, while "Name =x" and "Names=x" do
// not match.
bool KeyLineValue(std::string_view line, std::string_view key, std::string_view& value) {
    if (line.size() <= key.size() || line[key.size()] != '=' || !StartsTextAscii(line, key))
        return false;
    value = line.substr(key.size() + 1);
    return true;
}

// Hands every value of the key's lines in the first occurrence of the section
// to onValue until it returns false. A later repetition of the section is
// never consulted: the first header after the matched one ends the scan.
template <typename OnValue>
void ScanKeyLines(const ParsedScript& script, std::string_view section, std::string_view key, OnValue onValue) {
    // A section that is not there calls onValue never, so callers keep their defaults.
    const std::optional<std::size_t> body = script.FirstBody(section);
    if (!body)
        return;
    const std::size_t end = script.SectionEnd(*body);
    for (std::size_t i = *body; i < end; ++i) {
        std::string_view value;
        if (KeyLineValue(script.Line(i), key, value) && !onValue(value))
            return;
    }
}

// A file the cache cannot load is treated like one without the section.
template <typename OnValue>
void ScanKeyLines(std::string_view file, std::string_view section, std::string_view key, OnValue onValue) {
    if (const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file))
        ScanKeyLines(*script, section, key, onValue);
}

template <typename Source>
std::string FirstValue(const Source& source, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
    std::string result;
    // Returning false stops at the first matching line.
    ScanKeyLines(source, section, key, [&](std::string_view value) {
        result.assign(value);
        return false;
    });
    // An empty value counts as missing: "Key=" yields the default just as an absent key does.
    return result.empty() ? std::string(defaultValue) : result;
}

std::string FileErrorText(std::string_view verb, std::string_view file, unsigned code) {
    std::string text = "Cannot ";
    text.append(verb).append(" file \"").append(file).append("\". ").append(SysErrorMessage(code));
    return text;
}

[[noreturn]] void ThrowOpenError(std::string_view file) {
    // The code is taken before the message is built, so the text and the exception carry the same
    // failure. Not-found codes become EFileNotFound; every other code becomes EInOutError.
    unsigned code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        throw EFileNotFound(FileErrorText("open", file, code), code);
    throw EInOutError(FileErrorText("open", file, code), code);
}

// A line that is blank after trimming, or whose first non-blank character is ";", is skipped.
bool IsCommentOrEmpty(std::string_view line) {
    std::string trimmed = Trim(line);
    return trimmed.empty() || trimmed.front() == ';';
}

}  // namespace

// Each CR, LF or CRLF becomes one "#$X", so "a\r\nb\nc" becomes "a#$Xb#$Xc". ReadDescription turns
// the escapes back into CRLF.
std::string EncodeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            out += kLineBreakEscape;
            // Consumes the LF of a CRLF pair, so the pair gives one escape rather than two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Both the line and the name are trimmed: "  [ Main ] x" gives "Main", and text after "]" is
// ignored. A line with "[" but no "]" is not a header here.
std::optional<std::string_view> SectionHeaderName(std::string_view line) {
    const std::string_view trimmed = TrimView(line);
    if (!trimmed.starts_with('['))
        return std::nullopt;
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return TrimView(trimmed.substr(1, close - 1));
}

std::string IniRead(std::string_view file, std::string_view section, std::string_view key,
                    std::string_view defaultValue) {
    return FirstValue(file, section, key, defaultValue);
}

std::string IniRead(const ParsedScript& script, std::string_view section, std::string_view key,
                    std::string_view defaultValue) {
    return FirstValue(script, section, key, defaultValue);
}

std::string IniReadLast(std::string_view file, std::string_view section, std::string_view key) {
    std::string result;
    ScanKeyLines(file, section, key, [&](std::string_view value) {
        // Returning true keeps the scan going, so the last matching line of the first occurrence
        // wins.
        result.assign(value);
        return true;
    });
    return result;
}

bool KeyExists(std::string_view file, std::string_view section, std::string_view key) {
    // An empty file name answers false without asking the cache.
    if (file.empty())
        return false;
    bool found = false;
    ScanKeyLines(file, section, key, [&](std::string_view) {
        found = true;
        return false;
    });
    return found;
}

bool SectionExists(std::string_view file, std::string_view section) {
    const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    return script && script->HasSection(section);
}

std::vector<std::string> UnreadableHeaders(std::string_view file) {
    const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    return script ? script->UnreadableHeaders() : std::vector<std::string>{};
}

void ReadSection(std::string_view file, std::string_view section, std::vector<std::string>& list, bool raw) {
    list.clear();
    const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    // The list has already been cleared, so a failed load raises and leaves it empty.
    if (!script)
        ThrowOpenError(file);
    // Unlike the key readers, this collects the bodies of every occurrence in file order. With
    // raw, only the first occurrence is kept, comments and blank lines included. Without raw,
    // those lines are removed after collecting.
    std::vector<std::size_t> bodies = script->EveryBody(section);
    if (raw && bodies.size() > 1)
        bodies.resize(1);
    for (const std::size_t body : bodies) {
        const std::size_t end = script->SectionEnd(body);
        for (std::size_t i = body; i < end; ++i)
            list.emplace_back(script->Line(i));
    }
    if (!raw)
        std::erase_if(list, [](const std::string& l) { return IsCommentOrEmpty(l); });
}

std::string ReadDescription(std::string_view file) {
    return ReplaceAllText(IniRead(file, "Main", "Description", ""), kLineBreakEscape, kLineEnd);
}

bool IniWriteString(std::string_view file, std::string_view section, std::string_view key, std::string_view value) {
    // A missing file is first created empty; if it still does not exist, the result is false. Read
    // failures raise through ThrowOpenError and a failed replace raises through ThrowWriteError,
    // so true means the new text was written.
    if (!FileExists(file)) {
        WriteFileAtomic(file, "");
        if (!FileExists(file))
            return false;
    }
    LineReader reader(file);
    if (!reader.isOpen())
        ThrowOpenError(file);
    // The value is escaped before the edit sees it, so its line breaks cannot split it into extra
    // lines of the file.
    IniValueEdit edit(section, key, EncodeLineBreaks(value));
    std::string_view line;
    while (reader.next(line)) edit.addLine(line);
    if (reader.failed())
        ThrowOpenError(file);
    if (!WriteFileAtomic(file, edit.finish()))
        ThrowWriteError(file);
    return true;
}

void ThrowWriteError(std::string_view file) {
    const unsigned code = GetLastError();
    throw EInOutError(FileErrorText("write", file, code), code);
}

bool WriteDescription(std::string_view file, std::string_view text) {
    return IniWriteString(file, "Main", "Description", text);
}

bool EnsureSettingsFile(std::string_view settingsFilePath) {
    if (FileExists(settingsFilePath))
        return true;
    // The settings file may come to hold the proxy password. Another copy of
    // the program may make it first; then it is there all the same.
    return CreatePrivateFile(settingsFilePath) || FileExists(settingsFilePath);
}

std::string ReplaceAllText(std::string_view text, std::string_view pattern, std::string_view replacement) {
    return ReplaceTextAnsi(text, pattern, replacement);
}

// Names are compared ignoring ANSI case. Because list grows during the loop, a name repeated in
// the file is added only once.
void AddIniSectionNames(std::string_view file, std::vector<std::string>& list) {
    for (std::string& name : GetPrivateProfileSectionNames(file)) {
        bool known = false;
        for (const std::string& have : list)
            known = known || SameTextAnsi(have, name);
        if (!known)
            list.push_back(std::move(name));
    }
}

bool MemIni::loadFile(std::string_view file) {
    // Old sections are dropped first, so an unreadable file leaves the object empty. A read error
    // after some lines returns false and keeps the lines read so far.
    sections_.clear();
    LineReader reader(file);
    if (!reader.isOpen())
        return false;
    std::string_view line;
    while (reader.next(line)) addLine(line);
    return !reader.failed();
}

void MemIni::addLine(std::string_view line) {
    // Lines before the first header are dropped along with comments and blank lines. Spaces around
    // the first "=" are removed, so "  Key = v " is stored as "Key=v".
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return;
    if (const std::optional<std::string_view> name = SectionHeaderName(trimmed)) {
        // A repeated header starts a second section with the same name; the lookups below find
        // only the first.
        sections_.push_back({std::string(*name), {}});
        return;
    }
    if (sections_.empty())
        return;
    size_t eq = trimmed.find('=');
    if (eq != std::string::npos) {
        std::string_view t = trimmed;
        trimmed = TrimRight(t.substr(0, eq)) + "=" + TrimLeft(t.substr(eq + 1));
    }
    sections_.back().lines.push_back(std::move(trimmed));
}

namespace {

// Only the text before the first "=" is compared, ignoring ANSI case; a line without "=" never
// names a key.
bool NamesKey(std::string_view line, std::string_view key) {
    size_t eq = line.find('=');
    return eq != std::string_view::npos && SameTextAnsi(line.substr(0, eq), key);
}

// Where the key lines of a section end for the reader: at the first line that
// begins with "[", which the reader takes for a header even without its "]".
// A line of the key itself is looked past, so a key that begins with "[" is
// found again where it was written and a second write changes nothing.
template <typename Lines>
auto KeyLinesEnd(Lines& lines, std::string_view key) {
    return std::find_if(lines.begin(), lines.end(), [&](std::string_view line) {
        return TrimView(line).starts_with('[') && !NamesKey(line, key);
    });
}

// The key's line among the section's key lines, or `end` when it has none.
template <typename Lines, typename Iterator>
Iterator FindKeyLine(Lines& lines, Iterator end, std::string_view key) {
    return std::find_if(lines.begin(), end, [&](std::string_view line) { return NamesKey(line, key); });
}

// The first section named so; const or not as the list is.
template <typename Sections>
auto FindSection(Sections& sections, std::string_view name) -> decltype(sections.data()) {
    for (auto& s : sections)
        if (SameTextAnsi(s.name, name))
            return &s;
    return nullptr;
}

}  // namespace

void MemIni::setValue(std::string_view section, std::string_view key, std::string_view value) {
    // A missing section is added at the end. An existing key line is overwritten in place;
    // otherwise the new line goes where the key lines end, so readValue finds it on the next call.
    Section* target = FindSection(sections_, section);
    if (!target)
        target = &sections_.emplace_back(Section{std::string(section), {}});
    std::string keyLine(key);
    keyLine.append("=").append(value);
    const auto end = KeyLinesEnd(target->lines, key);
    if (const auto found = FindKeyLine(target->lines, end, key); found != end)
        *found = std::move(keyLine);
    else
        target->lines.insert(end, std::move(keyLine));
}

std::string MemIni::readValue(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    if (const Section* s = FindSection(sections_, section)) {
        const auto end = KeyLinesEnd(s->lines, key);
        if (const auto found = FindKeyLine(s->lines, end, key); found != end)
            return found->substr(found->find('=') + 1);
    }
    return std::string(defaultValue);
}

// Only the first matching line is removed. The result is false when the section or the key is
// missing.
bool MemIni::deleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(sections_, section);
    if (!s)
        return false;
    const auto end = KeyLinesEnd(s->lines, key);
    const auto found = FindKeyLine(s->lines, end, key);
    if (found == end)
        return false;
    s->lines.erase(found);
    return true;
}

// Each section is written as its header, its lines and one blank line, all ending in CRLF; an
// empty section still gets its header. Comments dropped by addLine do not come back.
std::string MemIni::text() const {
    std::string out;
    for (const Section& s : sections_) {
        out += '[';
        out += s.name;
        out += ']';
        out += kLineEnd;
        for (const std::string& line : s.lines) {
            out += line;
            out += kLineEnd;
        }
        out += kLineEnd;
    }
    return out;
}

}  // namespace qs
