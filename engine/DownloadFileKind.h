// What a file that a download server offers is, by the extension of its name.
// The index writer and the download center both decide with this one rule
// which index lines are script lines (nine fields) and which are plain file
// lines (three fields), so every line is read with the fields it was written
// with.
#pragma once

#include <string_view>

namespace qs {

enum class DownloadFileKind { Script, Archive, Text, WebPage, Program, Other };

/// The extension without its dot (with its dot when that is at most two
/// characters long) looked up, ignoring case, as a part of "script project",
/// "zip rar 7z gz cab", ".txt.ini.rtf.doc", ".html.php.mht.htm" and
/// ".exe.com.bat", first match winning. No extension is an other file.
DownloadFileKind DownloadFileKindOf(std::string_view name);

/// Whether an index lists the file with a script's fields (version, title,
/// description, author, web site, level).
bool IsScriptOrProjectName(std::string_view name);

}  // namespace qs
