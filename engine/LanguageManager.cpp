#include "engine/LanguageManager.h"

#include "engine/BuiltinLanguage.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <utility>

namespace qs {

namespace {

constexpr std::string_view kDefaultLanguage = "_default";
constexpr std::string_view kLanguageExtension = ".txt";

std::string_view RowName(std::string_view row) {
    const size_t eq = row.find('=');
    return eq == std::string_view::npos ? std::string_view{} : row.substr(0, eq);
}

std::string_view RowText(std::string_view row) {
    const size_t eq = row.find('=');
    return eq == std::string_view::npos ? std::string_view{} : row.substr(eq + 1);
}

bool HasName(std::string_view row) { return row.find('=') != std::string_view::npos; }

/// Rows of the built-in copy, split by the line reader's rules: LF ends a
/// line, a CR before it is dropped, a last line without an end still counts.
std::vector<std::string> SplitRows(std::string_view bytes) {
    std::vector<std::string> rows;
    if (bytes.empty()) return rows;
    rows = SplitString(bytes, '\n');
    if (rows.back().empty()) rows.pop_back();
    for (std::string& row : rows) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
    }
    return rows;
}

}  // namespace

/// Rows as loaded, plus an index from each folded name to its first row's text.
class TLangMan::Table {
public:
    explicit Table(std::vector<std::string> rows) : rows_(std::move(rows)) {
        // The texts are views into the rows, which never change once the
        // table is made (tables are replaced, never edited).
        firstText_.reserve(rows_.size());
        for (const std::string& row : rows_) {
            if (HasName(row)) firstText_.try_emplace(AnsiUpperCase(RowName(row)), RowText(row));
        }
    }

    // The index points into this table's own rows.
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::vector<std::string>& rows() const { return rows_; }

    const std::string_view* find(std::string_view name) const {
        // Every log line looks texts up by their short ids: fold into a small
        // buffer instead of allocating an upper-case copy.
        std::array<char, 32> buffer;
        if (name.size() > buffer.size())
            return Found(firstText_.find(AnsiUpperCase(name)));
        for (size_t i = 0; i < name.size(); ++i) buffer[i] = AnsiUpper(name[i]);
        return Found(firstText_.find(std::string_view(buffer.data(), name.size())));
    }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using TextIndex = std::unordered_map<std::string, std::string_view, NameHash, std::equal_to<>>;

    const std::string_view* Found(TextIndex::const_iterator it) const {
        return it == firstText_.end() ? nullptr : &it->second;
    }

    std::vector<std::string> rows_;
    TextIndex firstText_;
};

std::string LanguageFolder(std::string_view baseDir) {
    return IncludeTrailingPathDelimiter(baseDir) + "Projects/Tools/Languages/";
}

std::string LanguageFilePath(std::string_view baseDir, std::string_view name) {
    return LanguageFolder(baseDir) + std::string(name) + std::string(kLanguageExtension);
}

std::vector<std::string> ListLanguageFiles(std::string_view folder) {
    std::vector<std::string> names;
    if (const auto entries = ListFolder(folder)) {
        for (const DirEntry& entry : *entries) {
            if (entry.isDirectory() || !MatchesMask(entry.name, "*.txt")) continue;
            names.push_back(entry.name.substr(0, entry.name.size() - kLanguageExtension.size()));
        }
    }
    const bool hasDefault = std::any_of(names.begin(), names.end(),
                                        [](const std::string& name) { return SameTextAnsi(name, kDefaultLanguage); });
    if (!hasDefault) names.emplace_back(kDefaultLanguage);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareTextAnsi(a, b) < 0; });
    return names;
}

TLangMan::TLangMan(const Options& options) : options_(options) {}

const std::shared_ptr<const TLangMan::Table>& TLangMan::Slot(LangTable which) const {
    return which == LangTable::Default ? default_ : active_;
}

std::shared_ptr<const TLangMan::Table>& TLangMan::Slot(LangTable which) {
    return which == LangTable::Default ? default_ : active_;
}

std::string_view TLangMan::LookupView(const std::shared_ptr<const Table>& table, std::string_view id) {
    if (!table) return {};
    const std::string_view* text = table->find(id);
    if (!text) return {};
    if (text->starts_with("!#")) return text->substr(0, 6);
    return *text;
}

std::string TLangMan::Lookup(const std::shared_ptr<const Table>& table, std::string_view id) {
    return std::string(LookupView(table, id));
}

std::string TLangMan::Lang(std::string_view id) const { return Lookup(active_, id); }

std::string TLangMan::LangLog(std::string_view id) const { return std::string(LangLogText(id)); }

std::string_view TLangMan::LangLogText(std::string_view id) const {
    const std::shared_ptr<const Table>& table = options_.LogEnglish ? default_ : active_;
    // Ids differ mostly in their last two digits ("!#2121", "!#2078").
    const auto fromEnd = [id](std::size_t n) {
        return id.size() < n ? 0u : static_cast<unsigned char>(id[id.size() - n]);
    };
    LoggedText& entry = loggedTexts_[(id.size() + 7 * fromEnd(2) + fromEnd(1)) % kLoggedTextSlots];
    if (entry.table != table || entry.id != id)
        entry = LoggedText{table, std::string(id), LookupView(table, id)};
    return entry.text;
}

std::string TLangMan::Initial_Language(std::string_view baseDir, std::string_view settingsFile) {
    // A file edited by hand or left from an older version may lack rows; every
    // number the program has a text for keeps one, in the log as in the windows.
    LoadCompletedTable(LanguageFilePath(baseDir, kDefaultLanguage), LangTable::Default);

    std::string name = GetPrivateProfileString(settingsFile, "Main", "Language", kDefaultLanguage);
    if (name.empty()) name = kDefaultLanguage;

    if (SameTextAnsi(name, kDefaultLanguage) && !FileExists(LanguageFilePath(baseDir, name)))
        active_ = default_;
    else
        LoadCompletedTable(LanguageFilePath(baseDir, name), LangTable::Active);
    return name;
}

bool TLangMan::ReadList(std::string_view file, LangTable which) {
    // The line reader refuses folders, pipes and devices, so a stray special
    // file in the language folder can never block the start-up.
    LineReader reader(file);
    std::vector<std::string> rows;
    std::string row;
    while (reader.next(row)) rows.push_back(row);
    const bool loaded = reader.isOpen() && !reader.failed();
    if (!loaded) rows.clear();
    Slot(which) = std::make_shared<const Table>(std::move(rows));
    return loaded;
}

bool TLangMan::SaveList(std::string_view file, LangTable which) const {
    std::string bytes;
    if (const auto& table = Slot(which)) {
        for (const std::string& row : table->rows()) {
            bytes += row;
            bytes += "\r\n";
        }
    }
    return WriteFileAtomic(file, bytes);
}

void TLangMan::GetList(std::vector<std::string>& list, LangTable which) const {
    list.clear();
    if (const auto& table = Slot(which)) list = table->rows();
}

void TLangMan::SetList(const std::vector<std::string>& list, LangTable which) {
    Slot(which) = std::make_shared<const Table>(list);
}

void TLangMan::LoadDefaultLanguage(std::vector<std::string>& list) { list = SplitRows(BuiltinLanguageBytes()); }

void TLangMan::LoadDefaultLanguage() {
    active_ = std::make_shared<const Table>(SplitRows(BuiltinLanguageBytes()));
    default_ = active_;
}

bool TLangMan::ExportDefaultLanguage(std::string_view file) { return WriteFileAtomic(file, BuiltinLanguageBytes()); }

bool TLangMan::LoadCompletedLanguage(std::string_view file) { return LoadCompletedTable(file, LangTable::Active); }

bool TLangMan::LoadCompletedTable(std::string_view file, LangTable which) {
    const bool loaded = ReadList(file, which);
    CompleteTable(which);
    return loaded;
}

void TLangMan::CompleteActiveTable() { CompleteTable(LangTable::Active); }

void TLangMan::CompleteTable(LangTable which) {
    std::vector<std::string> rows;
    GetList(rows, which);
    const std::shared_ptr<const Table> table = Slot(which);
    // The English table is completed with English texts; the untranslated
    // marks of LanguageDebug are for the windows' language only.
    const bool markUntranslated = which == LangTable::Active && options_.LanguageDebug;

    std::vector<std::string> builtin;
    LoadDefaultLanguage(builtin);
    for (const std::string& row : builtin) {
        const std::string_view name = RowName(row);
        if (name.empty() || !Lookup(table, name).empty()) continue;
        if (markUntranslated) {
            rows.push_back(std::string(name) + "=" + std::string(name) + " " + std::string(RowText(row)));
        } else {
            rows.push_back(row);
        }
    }

    // A row with an empty text would hide the built-in row added for the same
    // number once sorted in front of it, so it goes, as do blank lines.
    std::erase_if(rows, [](const std::string& row) {
        return Trim(row).empty() || (HasName(row) && RowText(row).empty());
    });
    // Stable, by name only: of two rows for one number the file's first stays
    // first, as every lookup expects.
    const auto byName = [](const std::string& a, const std::string& b) {
        return CompareTextAnsi(RowName(a), RowName(b)) < 0;
    };
    // The built-in rows come sorted: a start-up without language files needs
    // no sorting at all.
    if (!std::is_sorted(rows.begin(), rows.end(), byName))
        std::stable_sort(rows.begin(), rows.end(), byName);
    Slot(which) = std::make_shared<const Table>(std::move(rows));
}

}  // namespace qs
