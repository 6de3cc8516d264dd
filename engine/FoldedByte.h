// Case folding of one byte by the Windows-1252 table, cheap enough for the
// per-line lookups (command words, macro and variable names). The table folds
// ASCII letters to ASCII letters and bytes above 0x7F to bytes above 0x7F, so
// ASCII is folded here and only the rest goes to the shared table.
#pragma once

#include "platform/Text.h"

#include <array>

namespace qs {

inline unsigned char FoldedUpper(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80)
        return static_cast<unsigned char>(AnsiUpper(c));
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

inline unsigned char FoldedLower(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80)
        return static_cast<unsigned char>(AnsiLower(c));
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

/// One flag per byte value.
using ByteFlags = std::array<bool, 256>;

/// Flags every byte that folds like the given one, so that a scan can test
/// the bytes of a text as they stand instead of folding each.
inline void MarkFoldVariants(ByteFlags& bytes, char c) {
    const unsigned char folded = FoldedUpper(c);
    if (folded < 0x80) {
        bytes[folded] = true;
        bytes[FoldedLower(c)] = true;
        return;
    }
    for (int byte = 0x80; byte < 0x100; ++byte)
        if (FoldedUpper(static_cast<char>(byte)) == folded)
            bytes[static_cast<size_t>(byte)] = true;
}

}  // namespace qs
