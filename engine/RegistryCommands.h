// The registry commands of scripts: RegWrite, RegRead, RegDelete, RegGetNext,
// RegWriteNext, RegImport, RegHiveLoad and RegHiveUnload, acting on the
// run's registry (mounted hives included). Their workers are added to the
// command table by RegisterRegistryCommands (engine/CommandTable.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// A value as RegRead stores it (escaped): strings with "#$c" for each comma,
/// a 32-bit number in signed decimal, a 64-bit number in decimal, binary data
/// as "#$q0A#$q#$c#$qFF#$q", anything else read as a multi-string, each
/// string in "#$q" and joined by "#$c".
std::string RegReadStoredForm(unsigned type, std::string_view data);

/// The next numbered name after the names: the largest one that reads as a
/// whole number, plus one, padded with "0" to that name's length ("0009" ->
/// "0010"). Without such a name the start is "-001", which gives "0000".
std::string NextNumberedName(const std::vector<std::string>& names);

/// Whether the registry text of a value and the text a RegWrite line makes
/// for it say the same, for type words such as "0x4". Numbers compare by the
/// 32 bits they store, so "-1" and "4294967295" agree; other texts compare
/// ignoring case.
bool SameRegValueText(std::string_view type, std::string_view stored, std::string_view written);

}  // namespace qs
