// Joining a handful of pieces into one text, as log lines are built.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qs {

/// The pieces one after another, in one allocation (a chain of `+` or
/// `append` grows and copies the text once per piece).
inline std::string Concat(std::initializer_list<std::string_view> pieces) {
    std::size_t length = 0;
    for (std::string_view piece : pieces) length += piece.size();
    std::string text(length, '\0');
    char* out = text.data();
    for (std::string_view piece : pieces) {
        if (!piece.empty())
            std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    }
    return text;
}

}  // namespace qs
