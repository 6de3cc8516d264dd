// One value set or removed in an ini file's normalised text, the way the
// in-memory ini (MemIni in services/ScriptIniFile.h) would: the file's lines
// go in one by one and come out normalised at once, the edit made on the way.
// The result is MemIni's text() after addLine of every line and then
// setValue or deleteKey, byte for byte; no line is held past its turn.
//
// A writer that rewrites a file on every call (IniWrite, a permanent
// variable, an interface field) thus costs one pass over the file's bytes
// instead of building a list of sections and lines each time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs {

class IniValueEdit {
public:
    /// Sets the key's value when `value` holds one, removes the key's line otherwise.
    IniValueEdit(std::string_view section, std::string_view key, std::optional<std::string_view> value);

    /// One more line of the file, without its line end.
    void addLine(std::string_view line);
    /// The normalised text with the edit made.
    std::string finish();

private:
    void addLineOfSection(std::string_view trimmed);
    void endSection();
    void writeKeyLine();

    std::string section_;
    std::string key_;
    std::optional<std::string> value_;
    std::string out_;
    bool inSection_ = false;  ///< a header has been seen
    bool inTarget_ = false;   ///< within the first section of the name
    bool targetSeen_ = false;
    bool done_ = false;  ///< the edit is made, or has no place left in the target
};

}  // namespace qs
