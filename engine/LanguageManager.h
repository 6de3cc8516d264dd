// The language tables: every text a window or the build log shows is looked
// up by its number ("!#2045") in the current language's table.
//
// A table is a list of rows "name=value" as a language file holds them; the
// name is everything before the first "=", the value everything after it, so
// a value may hold "=" itself. Lookups match the name ignoring case and take
// the first row with that name. Rows without "=" are kept but never match.
//
// There are two tables. The active one holds the chosen language and serves
// the windows (Lang). The default one holds the English texts and serves the
// build log (LangLog) while the option LogEnglish is on, so a log reads the
// same whatever language the windows speak.
#pragma once

#include "engine/ProgramState.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

enum class LangTable : unsigned char { Default, Active };

/// The folder of the language files below the program folder:
/// baseDir + "Projects/Tools/Languages/".
std::string LanguageFolder(std::string_view baseDir);
/// The file of one language: the folder above + name + ".txt".
std::string LanguageFilePath(std::string_view baseDir, std::string_view name);

/// The languages of a folder: the names of its ".txt" files (any case) without
/// the extension, sorted ignoring case, with "_default" added when no such
/// file exists. A missing folder gives just "_default".
std::vector<std::string> ListLanguageFiles(std::string_view folder);

class TLangMan {
public:
    /// The options are read on every lookup (LogEnglish, LanguageDebug), so
    /// changing them takes effect at once; they must outlive the manager.
    explicit TLangMan(const Options& options);

    /// The active table's text for the id; empty when the id is missing. A
    /// text that itself begins with "!#" is cut to its first 6 characters, so
    /// an untranslated row can show its bare number.
    std::string Lang(std::string_view id) const;
    /// The same lookup for the build log: from the default table while
    /// LogEnglish is on, else from the active table.
    std::string LangLog(std::string_view id) const;
    /// LangLog without a copy, for the lines every build logs many of: the
    /// text stays valid while the table does, until the language is changed.
    std::string_view LangLogText(std::string_view id) const;

    /// Start-up load. The default table comes from "_default.txt" of the
    /// language folder, the active table from the file of the settings file's
    /// [Main] Language (default and empty: "_default"); a missing
    /// "_default.txt" makes both one table. Each table is completed from the
    /// built-in copy (see CompleteTable), so a partial or missing file never
    /// shows or logs an empty text. Returns the language name, which the
    /// caller keeps in ProgramState::LanguageName.
    [[nodiscard]] std::string Initial_Language(std::string_view baseDir, std::string_view settingsFile);

    /// Replaces the table by a new one filled from the file; a missing or
    /// unreadable file leaves the new table empty and gives false. The other
    /// table is never touched, even when both were the same table.
    bool ReadList(std::string_view file, LangTable which);
    /// Writes the table's rows with CR LF line ends, replacing the file
    /// atomically; false (with the last error set) when it cannot be written.
    bool SaveList(std::string_view file, LangTable which) const;
    /// Copies the table's rows into the list (cleared first).
    void GetList(std::vector<std::string>& list, LangTable which) const;
    /// Replaces the table by a new one holding the list's rows.
    void SetList(const std::vector<std::string>& list, LangTable which);

    /// The built-in copy's rows into the list (cleared first).
    static void LoadDefaultLanguage(std::vector<std::string>& list);
    /// Both tables become the built-in copy (one shared table).
    void LoadDefaultLanguage();
    /// Writes the built-in copy byte for byte to the file, replacing it
    /// atomically; false (with the last error set) when it cannot be written.
    static bool ExportDefaultLanguage(std::string_view file);

    /// Loads the language file into the active table and completes it from
    /// the built-in copy: every built-in number the file leaves without a text
    /// gets the built-in row, or, with the option LanguageDebug, the row
    /// "!#n=!#n " + built-in text, which shows as the bare number. Rows with an
    /// empty text count as missing and are dropped; the rows end up sorted by
    /// number, each number's first row kept first. Returns whether the file
    /// was loaded (the completion happens either way).
    bool LoadCompletedLanguage(std::string_view file);
    /// The same for either table: loads the file, then completes the table.
    bool LoadCompletedTable(std::string_view file, LangTable which);
    /// The completion step alone, on the active table as it stands.
    void CompleteActiveTable();
    /// The completion step on either table; the default table gets the plain
    /// built-in rows whatever LanguageDebug says.
    void CompleteTable(LangTable which);

private:
    class Table;

    const std::shared_ptr<const Table>& Slot(LangTable which) const;
    std::shared_ptr<const Table>& Slot(LangTable which);
    static std::string Lookup(const std::shared_ptr<const Table>& table, std::string_view id);
    static std::string_view LookupView(const std::shared_ptr<const Table>& table, std::string_view id);

    /// A text the log asked for, with the table and id it came from.
    struct LoggedText {
        std::shared_ptr<const Table> table;
        std::string id;
        std::string_view text;  ///< in `table`
    };
    static constexpr std::size_t kLoggedTextSlots = 16;

    const Options& options_;
    std::shared_ptr<const Table> active_;
    std::shared_ptr<const Table> default_;
    /// Every logged line of a command asks for the same few words. A table
    /// never changes once made (loading or setting one makes a new table),
    /// and an entry keeps its table alive, so an entry whose table and id
    /// match the lookup's holds that lookup's text. (Texts are looked up
    /// from the engine's one thread.)
    mutable std::array<LoggedText, kLoggedTextSlots> loggedTexts_;
};

}  // namespace qs
