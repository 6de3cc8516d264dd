// Whether a script still has the content its certification value was issued
// for. The value, [Main] Certification, is a digest of every line outside
// the header and interface sections, so editing a script's header or its
// interface keeps it certified, while any change to its commands, variables
// or attached files does not.
//
// The digest is an unkeyed MD5 with a fixed digit table: it tells that a
// script is unchanged since it was certified, not who certified it.
#pragma once

#include <string>
#include <string_view>

namespace qs {

/// The text the digest is taken of: every line of the file, section headers
/// included and line ends left out, except the sections [Main], [Interface]
/// and [Interface-...] (headers matched as whole lines, ASCII case ignored).
/// Empty for a file that cannot be read.
std::string CertificationText(std::string_view file);
/// The 32-character digest of the file's certification text.
std::string CertificationDigest(std::string_view file);
/// 0 when [Main] has no Certification value, 1 when it equals the file's
/// digest (case matters), 2 when it differs.
int CheckCertification(std::string_view file);

}  // namespace qs
