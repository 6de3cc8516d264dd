/*
 * Converts booleans to the text the program stores in settings and scripts, and back.
 */
#include "services/BoolText.h"

#include "platform/Text.h"

namespace qs {

std::string BoolToText(bool value) { return value ? "True" : "false"; }

bool TextToBool(std::string_view text) { return AsciiUpperCase(text) == "TRUE"; }

}  // namespace qs
