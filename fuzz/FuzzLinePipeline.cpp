// Feeds arbitrary bytes through the whole line pipeline with a small scope
// that holds the awkward cases: values with commas, quotes and escapes, a
// language text that refers to itself, a pair of texts that refer to each
// other, and macros with quoted items and an "OUT:" item.
#include "engine/ExpansionScope.h"
#include "engine/LinePipeline.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class FuzzScope : public qs::ExpansionScope {
public:
    std::string LangLog(std::string_view id) const override { return Find(languageTexts_, id); }
    const qs::VariableRows& RunParameters() const override { return runParameters_; }
    const qs::VariableRows& ScriptVariables() const override { return scriptVariables_; }
    const qs::VariableRows& InterfaceValues() const override { return interfaceValues_; }
    std::string ScriptMacro(std::string_view name) const override { return Find(scriptMacros_, name); }
    std::string GlobalMacro(std::string_view name) const override { return Find(globalMacros_, name); }

private:
    static std::string Find(const qs::VariableRows& rows, std::string_view name) {
        for (const auto& [rowName, value] : rows)
            if (qs::SameTextAnsi(rowName, name))
                return value;
        return {};
    }

    qs::VariableRows languageTexts_{
        {"!#2045", "x $#2045 %a% #1"}, {"!#0001", "$#0002"}, {"!#0002", "$#0001,\"q\""}, {"!#1000", "Done"}};
    qs::VariableRows runParameters_{{"#1", "%a%"}, {"#2", "#3#3"}, {"#3", "p,q"}, {"#4", ""}, {"#5", ""},
                                    {"#6", ""},    {"#7", ""},      {"#8", ""},    {"#9", "#$c\""}, {"#c", "3"}};
    qs::VariableRows scriptVariables_{{"%a%", "x,y"}, {"%b%", "%a%%a%"}, {"%q%", "say \"hi\""},
                                      {"%e%", "a#$cb##$s"}, {"%\xC4%", "\xE4\xFF"}};
    qs::VariableRows interfaceValues_{{"%i%", "\"one, two\""}, {"%a%", "shadow"}};
    qs::VariableRows scriptMacros_{{"M", "FileCopy#$c%a%\\x#$c\"a,b\"#$cOUT:"}, {"Q", "Echo,x\"y,\"a,b\""}};
    qs::VariableRows globalMacros_{{"G", "Echo#$cout:#$c#1"}, {"M", "Echo#$cglobal"}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzScope scope;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const qs::LineItems result = qs::BuildLineItems(line, scope);
    if (!result.ignored && result.Items().size() != result.ExpandedItems().size())
        __builtin_trap();
    return 0;
}
