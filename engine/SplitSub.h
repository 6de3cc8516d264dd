// Splitting a script line into its items. Items come out still escaped: a
// split item never holds a blank or a double quote (both travel as escapes)
// and a comma that stood inside quotes travels as the comma guard, until
// DecodeParam turns the item into the text a command works with.
#pragma once

#include "services/ParamEscapes.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// Clears the list and fills it with the cleaned items of the text cut at the
/// delimiter. An empty text gives one empty item; a trailing delimiter gives a
/// trailing empty item.
void SplitParameters(std::string_view text, char delimiter, std::vector<std::string>& list);
/// The same, returning the list.
std::vector<std::string> SplitParameters(std::string_view text, char delimiter = ',');
/// SplitParameters for a text without blanks, control bytes and double
/// quotes, which leave nothing to clean: each item is its piece as it stands.
void SplitPlainText(std::string_view text, char delimiter, std::vector<std::string>& list);

}  // namespace qs
