// Profile (ini) files read and written the way the system's profile
// functions do it, as opposed to the engine's own script reader:
//
//  - A section line is a line that begins with "[" once blanks are trimmed
//    and holds a "]"; its name runs to the first "]" and is trimmed. A line
//    that begins with "[" without any "]" opens no section: it and the lines
//    after it stay lines of the section before. Lines before the first
//    section line belong to no section.
//  - A key line is a line of a section that holds "=" and does not begin with
//    ";" after trimming. Key names and values are trimmed, and one pair of
//    enclosing double or single quotes is stripped from a value on reading.
//  - Section and key names match ignoring case by the Windows-1252 table.
//    When a name occurs twice, the first occurrence wins.
//  - Files are read as platform/ProfileText.h describes: lines end with
//    CR LF, LF or a lone CR; a file that begins with the UTF-16LE mark is
//    UTF-16LE text whose characters are seen as Windows-1252 bytes ("?" for a
//    character without one); any other file is bytes, and a UTF-8 byte order
//    mark before the first line is passed over (and kept).
//
// The engine's script reader ends a section at any line that begins with
// "[", so a write changes or adds a key only before the first such line of
// the section; both readers find it there, ahead of any later line of the key.
//
// Writes touch only the key line or section concerned and keep every other
// byte of the file as it was, in its own encoding (text written into a
// UTF-16LE file is UTF-16LE). Lines a write adds end like the file's first
// line does (CR LF, LF or CR); a new file, or one without any line end, gets
// CR LF. A write whose value would not read back as one line (a raw CR or LF
// in a name or value, "]" in a section name, "=" in a key name, a key that
// would read as a section or comment line) is refused with
// ERROR_INVALID_PARAMETER. Values are written as given, so blanks or quotes
// around a value do not survive a read, as with the system's functions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// The key's value; the default when the file, section or key is missing. An
/// existing empty value gives the empty text.
std::string GetPrivateProfileString(std::string_view file, std::string_view section, std::string_view key,
                                    std::string_view defaultValue);
/// The key's value as a whole number (see Numbers.h); the default when the
/// key is missing or its value is not a number.
std::int32_t GetPrivateProfileInt(std::string_view file, std::string_view section, std::string_view key,
                                  std::int32_t defaultValue);

/// A profile file read once, then answering as the two readers above would
/// have answered at that moment: for a run of reads of one file, which would
/// otherwise read and parse the whole file for every key.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(std::string_view file);
    ~ProfileSnapshot();
    ProfileSnapshot(const ProfileSnapshot&) = delete;
    ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    std::int32_t GetInt(std::string_view section, std::string_view key, std::int32_t defaultValue) const;

private:
    struct Parsed;
    std::unique_ptr<Parsed> parsed_;
};

/// The names of the file's sections in file order, each name once (the
/// spelling of its first occurrence). Empty for a missing file.
std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file);
/// The key lines of the section, trimmed, as "key=value" exactly as written.
std::vector<std::string> GetPrivateProfileSection(std::string_view file, std::string_view section);
/// The key names of the section in file order (trimmed, as spelt in the file).
std::vector<std::string> GetPrivateProfileKeys(std::string_view file, std::string_view section);

/// Sets, deletes or erases, following the system's conventions:
///  - key and value given: the key line's value is replaced (the line keeps
///    its bytes up to the "="), or "key=value" is added after the section's
///    last key line (after its header when it has none), or the section is
///    added at the end of the file, after an empty line;
///  - value absent: every line of the key in the section is deleted;
///  - key absent: every occurrence of the section is deleted with its lines.
/// A missing file is created for a new value (its folder must exist); deleting
/// from a missing file succeeds and creates nothing. False, with the last
/// error set, when the file cannot be read or written or the text is refused.
bool WritePrivateProfileString(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value);
bool DeletePrivateProfileKey(std::string_view file, std::string_view section, std::string_view key);
bool DeletePrivateProfileSection(std::string_view file, std::string_view section);

}  // namespace qs
