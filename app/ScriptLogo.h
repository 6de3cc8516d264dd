// The picture that stands for a script without a logo of its own: the
// script page, the progress page, the editor's Description tab and an
// interface picture without a file all show this one, so a person sees one
// sign for "no logo" wherever it appears.
#pragma once

#include <QPixmap>

namespace qs {

QPixmap DefaultScriptLogo();

}  // namespace qs
