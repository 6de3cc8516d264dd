// The program's own access to ini-like script files: sections opened by a
// header line "[name]" and holding "key=value" lines or free command lines.
//
// Readers see the file as it is on disk at each call, so a value written by
// one command is seen by the next line of the same build; a parsed copy kept
// from an earlier call stands in for reading only while the file is
// unchanged (services/ScriptFileCache.h). They treat lines as bytes and read
// section headers as the profile functions read them:
//  - a line that begins with "[" after trimming is a header and ends the
//    section before it;
//  - the header names the trimmed text up to its first "]", so "[Process] "
//    and "[Process] ; note" both open "Process" (ignoring case by the
//    Windows-1252 table); a header without "]" names no section.
// A key line of K starts with K directly followed by "=" (ASCII case
// ignored); its value is everything after that "=", untrimmed.
//
// The writer rewrites the file through a temporary file as a MemIni would
// give it back (normalised, see there) once the value is set, in one pass
// over the file's lines (services/IniValueEdit.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class ParsedScript;

/// The value of the first key line in the first occurrence of the section;
/// the default when the file, section or key is missing or the value is empty.
std::string IniRead(std::string_view file, std::string_view section, std::string_view key,
                    std::string_view defaultValue = {});
/// IniRead of a file already at hand (services/ScriptFileCache.h), for a
/// caller that asks several things of one file at one moment.
std::string IniRead(const ParsedScript& script, std::string_view section, std::string_view key,
                    std::string_view defaultValue = {});
/// The value of the last key line of the section's first occurrence (a later
/// empty value wins); empty when there is none.
std::string IniReadLast(std::string_view file, std::string_view section, std::string_view key);
/// True when the section's first occurrence holds a key line for the key.
bool KeyExists(std::string_view file, std::string_view section, std::string_view key);
/// True when the file exists and holds a header of the section.
bool SectionExists(std::string_view file, std::string_view section);
/// The section a header line opens, or nothing for a line that is no header
/// or a header without its "]".
std::optional<std::string_view> SectionHeaderName(std::string_view line);
/// The header lines of the file that name no section (trimmed), so a runner
/// that misses a section can say why.
std::vector<std::string> UnreadableHeaders(std::string_view file);

/// Fills the list with the lines of the section. Raw: the first occurrence
/// only, every line unchanged. Not raw: every occurrence joined in file order,
/// then lines that are empty or begin with ";" after trimming are dropped (the
/// kept lines stay untrimmed). A missing file raises EFileNotFound, another
/// file that cannot be opened EInOutError.
void ReadSection(std::string_view file, std::string_view section, std::vector<std::string>& list, bool raw);

/// [Main] Description with every "#$X" (any case) turned into CR LF.
std::string ReadDescription(std::string_view file);

/// The text with each CR LF, lone CR and lone LF written as "#$X", so no
/// value ever splits its key line.
std::string EncodeLineBreaks(std::string_view text);
/// Sets one value as the in-memory ini does and rewrites the whole file.
/// False only when the file did not exist and could not be created; a file
/// that exists but cannot be written raises EInOutError. Line breaks in the
/// value are written as "#$X", because a raw one would split the key line.
bool IniWriteString(std::string_view file, std::string_view section, std::string_view key, std::string_view value);
/// Raises EInOutError for a file that could not be written, with the text of
/// the last error: the executor then logs the line as failed.
[[noreturn]] void ThrowWriteError(std::string_view file);
/// Writes [Main] Description with every line break (CR LF, lone CR, lone LF)
/// stored as "#$X".
bool WriteDescription(std::string_view file, std::string_view text);
/// Creates the settings file empty (readable by its owner only) when it does
/// not exist, so that later writes find it. False when it cannot be created.
bool EnsureSettingsFile(std::string_view settingsFilePath);

/// Replaces every occurrence of the pattern, case folded by the Windows-1252
/// table, left to right, never searching a replacement again. An empty
/// pattern returns the text.
std::string ReplaceAllText(std::string_view text, std::string_view pattern, std::string_view replacement);

/// Adds the section names of the file (read by the profile rules: trimmed
/// names) to the list, each unless the list already holds it ignoring case.
void AddIniSectionNames(std::string_view file, std::vector<std::string>& list);

/// A whole ini file held in memory in normalised form: every line trimmed;
/// empty lines, lines beginning with ";" and lines before the first header
/// dropped; header names trimmed; blanks around the first "=" of a line
/// removed. Repeated sections stay separate, in file order.
///
/// A header line without its "]" opens no section; it stays, with the lines
/// after it, among the lines of the section before it. Since the reader takes
/// it for a header, a section's key lines end there: values are looked up,
/// replaced, removed and added only before it, where the reader finds them.
class MemIni {
public:
    struct Section {
        std::string name;
        std::vector<std::string> lines;
    };

    /// Loads and normalises the file; false when it cannot be opened.
    bool loadFile(std::string_view file);
    /// Normalises one more line of input, as loadFile does for each line.
    void addLine(std::string_view line);
    /// Sets the value in the first section named so (case folded by the
    /// Windows-1252 table; added at the end when missing): the first line
    /// whose name matches the key is replaced, else "key=value" is added after
    /// the section's last key line.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    /// The value of the first line whose name matches the key in the first
    /// section named so; the default when the section or key is missing (an
    /// existing empty value stays empty).
    std::string readValue(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    /// Removes the first line whose name matches the key in the first section
    /// named so; false when there is none.
    bool deleteKey(std::string_view section, std::string_view key);
    /// The sections in file order.
    const std::vector<Section>& sections() const { return sections_; }
    /// The sections for callers that erase or reorder whole sections.
    std::vector<Section>& sections() { return sections_; }
    /// The file's bytes: each section as "[name]", its lines and one empty
    /// line, every line ended by CR LF.
    std::string text() const;

private:
    std::vector<Section> sections_;
};

}  // namespace qs
