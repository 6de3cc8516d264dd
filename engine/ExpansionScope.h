// What a script line can refer to while it is expanded: language texts, the
// Run parameters of the current Run level, the script's variables, its
// interface values and the command macros. The run context provides it; tests
// provide small in-memory ones.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs {

class TVariablesManager;

/// Name/value rows of a store in row order. Names keep their markers
/// ("%TargetDir%", "#1"); values are as stored (escaped).
using VariableRows = std::vector<std::pair<std::string, std::string>>;

class ExpansionScope {
public:
    virtual ~ExpansionScope() = default;

    /// The log-language text of an id such as "!#2045"; empty when unknown.
    virtual std::string LangLog(std::string_view id) const = 0;
    /// The current Run parameter store: "#1" to "#9" at least (empty values
    /// when not given), possibly "#c".
    virtual const VariableRows& RunParameters() const = 0;
    virtual const VariableRows& ScriptVariables() const = 0;
    virtual const VariableRows& InterfaceValues() const = 0;
    /// A macro's value by name (ignoring case); empty when there is none.
    virtual std::string ScriptMacro(std::string_view name) const = 0;
    virtual std::string GlobalMacro(std::string_view name) const = 0;

    /// The stores behind RunParameters, ScriptVariables and InterfaceValues,
    /// when the scope keeps them in stores with a name index: a line is then
    /// expanded by looking up the names it holds instead of trying every row,
    /// which keeps the cost of a line independent of the number of variables.
    /// nullptr: the rows are tried one by one.
    virtual const TVariablesManager* RunParameterStore() const { return nullptr; }
    virtual const TVariablesManager* ScriptVariableStore() const { return nullptr; }
    virtual const TVariablesManager* InterfaceValueStore() const { return nullptr; }
};

}  // namespace qs
