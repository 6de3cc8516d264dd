// The value a script's interface line holds. An interface line is
// "name=caption,visible,type,left,top,width,height[,options...][,__tooltip]";
// which field is the control's value depends on its type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs {

/// The value a definition gives its variable: types 0, 2, 3 and 11 the eighth
/// field, types 1, 4 and 13 the first, type 14 the last; nothing for other
/// types, for a type that is no number or 15 and above, and for lines of fewer
/// than eight fields. A last field beginning "__" is the control's tooltip and
/// takes no part in this.
std::optional<std::string> InterfaceValue(std::string_view definition);

/// The definition with its value field replaced by `value`; nothing when the
/// control type carries no value. The tooltip field stays last; a line of the
/// seven fixed fields only gets its value field added.
std::optional<std::string> DefinitionWithValue(std::string_view definition, std::string_view value);

}  // namespace qs
