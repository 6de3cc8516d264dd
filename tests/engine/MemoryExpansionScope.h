// An expansion scope held in plain members, for tests of line handling.
#pragma once

#include "engine/ExpansionScope.h"
#include "platform/Text.h"

#include <string>
#include <string_view>

namespace qs::test {

class MemoryExpansionScope : public ExpansionScope {
public:
    /// Rows "#1" to "#9" with empty values, as a run without parameters has them.
    static VariableRows NineEmptyRunParameters() {
        VariableRows rows;
        for (int k = 1; k <= 9; ++k)
            rows.emplace_back("#" + std::to_string(k), "");
        return rows;
    }

    /// Sets a row the way a store does: an existing name (ignoring case) keeps its place.
    static void Set(VariableRows& rows, std::string_view name, std::string_view value) {
        for (auto& row : rows)
            if (SameTextAnsi(row.first, name)) {
                row.second = value;
                return;
            }
        rows.emplace_back(name, value);
    }

    std::string LangLog(std::string_view id) const override { return Find(languageTexts, id); }
    const VariableRows& RunParameters() const override { return runParameters; }
    const VariableRows& ScriptVariables() const override { return scriptVariables; }
    const VariableRows& InterfaceValues() const override { return interfaceValues; }
    std::string ScriptMacro(std::string_view name) const override { return Find(scriptMacros, name); }
    std::string GlobalMacro(std::string_view name) const override { return Find(globalMacros, name); }

    VariableRows languageTexts;  // "!#2045" -> text
    VariableRows runParameters = NineEmptyRunParameters();
    VariableRows scriptVariables;
    VariableRows interfaceValues;
    VariableRows scriptMacros;
    VariableRows globalMacros;

private:
    static std::string Find(const VariableRows& rows, std::string_view name) {
        for (const auto& [rowName, value] : rows)
            if (SameTextAnsi(rowName, name))
                return value;
        return {};
    }
};

}  // namespace qs::test
