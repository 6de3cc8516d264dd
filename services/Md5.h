// MD5 digests (RFC 1321) as 32 lower-case hexadecimal digits: the key that
// tells when a variable store must be refilled from its file, and the value
// scripts ask for.
#pragma once

#include <string>
#include <string_view>

namespace qs {

/// The digest of the file's bytes. Empty (and the last error set) when the
/// file cannot be read; folders, pipes and devices are refused, since a device
/// may never end.
std::string FileMD5(std::string_view file);
/// The digest of the text's bytes.
std::string StringMD5(std::string_view text);

}  // namespace qs
