#include "convert/PluginName.h"

#include "services/ParamEscapes.h"
#include "services/qsIni.h"

namespace qs {

std::string ReadPluginName(std::string_view file) {
    return StripEnclosingChar(IniRead(file, "PEBuilder", "Name"), '"');
}

}  // namespace qs
