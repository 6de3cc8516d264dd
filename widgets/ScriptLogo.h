// The picture a script without a logo of its own shows, wherever a script's
// logo is shown (the script page, the progress page, the editor's Description
// tab): one picture, so the script looks the same in each.
#pragma once

#include <QPixmap>

#include <string>

namespace qs {

QPixmap DefaultScriptLogo();

/// The script's author logo (its AuthorEncoded attachment), else the default picture.
QPixmap ScriptLogoOf(const std::string& scriptFile);

}  // namespace qs
