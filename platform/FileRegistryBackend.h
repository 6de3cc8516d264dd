// The host's own registry keys, kept in one file of the program folder.
//
// The store works in memory and writes the whole file when it is flushed and
// when it is destroyed (at exit), each time through a temporary file and a
// rename, and only when something changed. The file is locked while it is
// written (platform/FileLock.h), so two copies of the program never write it
// at once: the second waits a moment and then fails with
// ERROR_SHARING_VIOLATION. The file is text, one record a
// line, so it can be read and compared by eye:
//
//   QuillstackRegistry 1
//   K :HKEY_CURRENT_USER :Software :Vendor
//   V :Name 1 610000
//   END 3 0123456789abcdef
//
// "K" starts a key (its whole path, each name after a ":"), "V" adds a value
// to the key above it (name, type in decimal, data in hexadecimal). Bytes of
// a name outside "!".."~", and "%", are written "%XX". The last line counts
// the records and holds a 64-bit FNV-1a sum of every byte before it, so a cut
// or edited file is noticed.
#pragma once

#include "platform/Registry.h"

#include <memory>
#include <string>

namespace qs {

/// The file name of the store in the program folder.
inline constexpr const char* kRegistryFileName = "Quillstack.registry";

/// The store of `file`. A missing file gives an empty store (the file is made
/// on the first flush). A file that cannot be read or fails its checks gives
/// an empty store too, and `error` says why; the bad file is renamed to
/// file + ".bad" so its contents are not overwritten by the next flush.
std::unique_ptr<RegistryBackend> MakeFileRegistryBackend(const std::string& file, std::string* error = nullptr);

/// The text of a store's keys in the file's form, and the reverse; the parser
/// returns an empty text on success, else what is wrong (and `store` is left
/// with whatever was read before the fault).
std::string SerializeRegistryStore(RegistryBackend& store);
std::string ParseRegistryStore(std::string_view text, RegistryBackend& store);

}  // namespace qs
