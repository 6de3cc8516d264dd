// Hive files mounted in the emulated registry (RegLoadKey), read and written
// through libhivex.
//
// The file is opened for writing and read whole into memory; nothing reaches
// the file until the store is flushed (RegUnLoadKey), which writes the whole
// hive to a temporary file beside it and renames it over the original, so a
// failed write leaves the file as it was. A store dropped without a flush
// changes nothing on disk. While the hive is loaded its file is locked
// (platform/FileLock.h), so no other writer, in this program or another copy
// of it, opens it meanwhile.
//
// Values keep the registry's single-byte form: strings, expandable strings
// and multi-strings are Windows-1252 text in the registry and UTF-16LE in the
// file, as the system's single-byte calls convert them; other types are
// stored as they are. Value writes are gathered per key in memory and each
// key's list is written once at the flush.
#pragma once

#include "platform/Registry.h"

#include <memory>
#include <string>

namespace qs {

/// A Registry::HiveOpener: opens the hive file (resolved as every path is).
/// A file that does not exist starts as an empty hive, made on the first
/// flush, as the system does for a hive it is asked to load. A file that is
/// not a hive gives ERROR_BADDB, one that cannot be read its error code, a
/// read-only file ERROR_ACCESS_DENIED and a file another writer holds
/// ERROR_SHARING_VIOLATION.
unsigned OpenHiveRegistryBackend(const std::string& file, std::unique_ptr<RegistryBackend>& store);

/// The bytes of an empty hive: the base block and one bin holding the root
/// key "ROOT" and its security record.
std::string EmptyHiveBytes();

}  // namespace qs
