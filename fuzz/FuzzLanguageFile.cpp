// Feeds arbitrary bytes as a language file: loaded as the active table and
// completed from the built-in texts, every built-in number with a text then
// has one, and the table saved and read again holds the same rows.
#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using qs::fuzz::Check;

namespace {

/// The name of a row: everything before its first "=".
std::string_view NameOf(std::string_view row) {
    const size_t eq = row.find('=');
    return eq == std::string_view::npos ? std::string_view{} : row.substr(0, eq);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qs::fuzz::Workspace workspace;
    static const std::string file = workspace.file("language.txt");
    static const std::string saved = workspace.file("saved.txt");
    static const std::vector<std::string> builtin = [] {
        std::vector<std::string> rows;
        qs::TLangMan::LoadDefaultLanguage(rows);
        return rows;
    }();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    qs::fuzz::WriteBytes(file, input);

    qs::Options options;
    qs::TLangMan lang(options);
    Check(lang.ReadList(file, qs::LangTable::Active));
    std::vector<std::string> rows;
    lang.GetList(rows, qs::LangTable::Active);
    for (const std::string& row : rows) {
        Check(row.find('\n') == std::string::npos);
        (void)lang.Lang(NameOf(row));
    }

    // A saved table reads back row for row. A second UTF-8 mark at the start
    // is the one case that cannot: the reader drops the first mark it meets.
    Check(lang.SaveList(saved, qs::LangTable::Active));
    if (rows.empty() || !rows.front().starts_with("\xEF\xBB\xBF")) {
        qs::TLangMan again(options);
        Check(again.ReadList(saved, qs::LangTable::Active));
        std::vector<std::string> back;
        again.GetList(back, qs::LangTable::Active);
        Check(back == rows);
    }

    for (bool debug : {false, true}) {
        options.LanguageDebug = debug;
        Check(lang.LoadCompletedLanguage(file));
        for (const std::string& row : builtin)
            Check(NameOf(row).empty() || row.size() == NameOf(row).size() + 1 || !lang.Lang(NameOf(row)).empty());
    }
    return 0;
}
