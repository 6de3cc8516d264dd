/*
 * Sorts a file name into a download kind by its extension, testing that extension as a piece of a
 * few fixed word lists in order, and builds the script test on that sorting.
 */
#include "engine/DownloadFileKind.h"

#include "platform/Path.h"
#include "platform/Text.h"

#include <string>
#include <utility>

namespace qs {

DownloadFileKind DownloadFileKindOf(std::string_view name) {
    const std::string withDot = ExtractFileExt(ExtractFileName(name));
    // One-letter extensions keep their dot: ".c" is looked up as ".c", while ".7z" becomes "7z".
    const std::string key = withDot.size() > 2 ? withDot.substr(1) : withDot;
    if (key.empty())
        return DownloadFileKind::Other;
    static const std::pair<const char*, DownloadFileKind> kinds[] = {
        {"script project", DownloadFileKind::Script},   {"zip rar 7z gz cab", DownloadFileKind::Archive},
        {".txt.ini.rtf.doc", DownloadFileKind::Text},   {".html.php.mht.htm", DownloadFileKind::WebPage},
        {".exe.com.bat", DownloadFileKind::Program},
    };
    for (const auto& [texts, kind] : kinds)
        if (ContainsTextAnsi(texts, key))
            return kind;
    return DownloadFileKind::Other;
}

bool IsScriptOrProjectName(std::string_view name) { return DownloadFileKindOf(name) == DownloadFileKind::Script; }

}  // namespace qs
