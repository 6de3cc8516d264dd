// The script files a build has read, kept parsed so that a Loop pass, a Run
// call or a header lookup reads nothing from disk that was read before.
//
// A copy is used only while the file on disk still has the stamp it had when
// it was read (platform/FileStamp.h: identity, size, change times), and only
// once that stamp can be trusted; any other file is read again. So a value a
// command writes into a script, the script itself included, is seen by the
// very next line, as when every lookup read the file.
#pragma once

#include "services/ParsedScript.h"

#include <memory>
#include <string_view>

namespace qs {

/// The file parsed: from memory when the copy there is still the file on
/// disk, else read now. Nothing, with the last error set, when the path is
/// no regular file that can be read.
std::shared_ptr<const ParsedScript> LoadScriptFile(std::string_view file);

/// Drops every kept copy (their memory goes back when the last user lets go).
void ForgetScriptFiles();

}  // namespace qs
