// The ini files IniMerge benchmarks merge, in process and as whole runs.
#pragma once

#include <string>

namespace qs::bench {

/// An ini of the sections with the keys; `half` keeps every other key, so a
/// merge into it both replaces and adds.
inline std::string MergeIni(int sections, int keys, bool half, const std::string& value) {
    std::string text;
    for (int s = 0; s < sections; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = half ? 1 : 0; k < keys; k += half ? 2 : 1)
            text += "Key" + std::to_string(k) + "=" + value + std::to_string(s * keys + k) + "\r\n";
        text += "\r\n";
    }
    return text;
}

}  // namespace qs::bench
