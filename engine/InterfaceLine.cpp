/*
 * Reads and replaces the value field of a script's interface definition line. Both functions split
 * the line into comma fields through SplitDefinition, which sets a trailing "__" tooltip field
 * aside. ValueFieldOfType then picks the value's field from the type number in the third field.
 * InterfaceValue only reads that field; DefinitionWithValue writes the new value, puts the tooltip
 * back last and joins the fields again.
 */
#include "engine/InterfaceLine.h"

#include "platform/CommaText.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qs {

namespace {

constexpr std::string_view kTooltipPrefix = "__";
constexpr std::size_t kFixedFields = 7;        // caption, visible, type, left, top, width, height
constexpr std::size_t kValueOption = 7;        // the eighth field, the first option
// Only InterfaceValue checks this limit; in DefinitionWithValue, 15 and above fall to the switch's
// default and give None anyway.
constexpr std::int32_t kTypeLimit = 15;
// DefinitionWithValue reads a type field that is no number as this type, so such a line gets its
// value in the first field.
constexpr std::int32_t kDefaultControlType = 1;

enum class ValueField { None, First, Eighth, Last };

ValueField ValueFieldOfType(std::int32_t type) {
    switch (type) {
        case 0: case 2: case 3: case 11: return ValueField::Eighth;
        case 1: case 4: case 13: return ValueField::First;
        case 14: return ValueField::Last;
        default: return ValueField::None;
    }
}

/// The fields of a definition with a trailing tooltip field taken off.
std::vector<std::string> SplitDefinition(std::string_view definition, std::optional<std::string>& tooltip) {
    std::vector<std::string> fields = SplitCommaText(definition);
    // Only the last field is tested, so a "__" field before it stays an ordinary field.
    if (!fields.empty() && fields.back().starts_with(kTooltipPrefix)) {
        tooltip = std::move(fields.back());
        fields.pop_back();
    }
    return fields;
}

}  // namespace

std::optional<std::string> InterfaceValue(std::string_view definition) {
    std::optional<std::string> tooltip;
    std::vector<std::string> fields = SplitDefinition(definition, tooltip);
    std::int32_t type = 0;
    // Eight fields are needed whatever the type, so the seven-field line "a,1,4,0,0,10,10" of type
    // 4 gives nothing although its value is the first field.
    if (fields.size() <= kValueOption || !TryStrToInt(fields[2], type) || type >= kTypeLimit)
        return std::nullopt;
    switch (ValueFieldOfType(type)) {
        case ValueField::Eighth: return fields[kValueOption];
        case ValueField::First: return fields[0];
        case ValueField::Last: return fields.back();
        case ValueField::None: break;
    }
    return std::nullopt;
}

std::optional<std::string> DefinitionWithValue(std::string_view definition, std::string_view value) {
    std::optional<std::string> tooltip;
    std::vector<std::string> fields = SplitDefinition(definition, tooltip);
    if (fields.size() < kFixedFields)
        return std::nullopt;
    switch (ValueFieldOfType(StrToIntDef(fields[2], kDefaultControlType))) {
        case ValueField::First:
            fields[0] = value;
            break;
        case ValueField::Eighth:
            // A seven-field line grows to eight so index 7 exists; longer lines keep their
            // options.
            fields.resize(std::max(fields.size(), kValueOption + 1));
            fields[kValueOption] = value;
            break;
        case ValueField::Last:
            // A line of the fixed fields only has no value field yet; its
            // last field is the height.
            if (fields.size() == kFixedFields)
                fields.emplace_back(value);
            else
                fields.back() = value;
            break;
        case ValueField::None:
            return std::nullopt;
    }
    if (tooltip)
        fields.push_back(std::move(*tooltip));
    return JoinCommaText(fields);
}

}  // namespace qs
