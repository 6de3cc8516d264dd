/*
 * Gives a script's logo picture: the author logo attached to the script file when its bytes load
 * as an image, otherwise a drawn 90-pixel grey square with a border and centred text.
 */
#include "widgets/ScriptLogo.h"

#include "services/ScriptAttachments.h"

#include <QColor>
#include <QPainter>

namespace qs {

namespace {
constexpr int kLogoSize = 90;
}

QPixmap DefaultScriptLogo() {
    QPixmap picture(kLogoSize, kLogoSize);
    picture.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&picture);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(0, 0, kLogoSize - 1, kLogoSize - 1);
    painter.drawText(picture.rect(), Qt::AlignCenter, "Quillstack");
    return picture;
}

QPixmap ScriptLogoOf(const std::string& scriptFile) {
    QPixmap picture;
    if (const std::optional<std::string> logo = AuthorLogoBytes(scriptFile))
        if (picture.loadFromData(reinterpret_cast<const uchar*>(logo->data()), static_cast<uint>(logo->size())))
            return picture;
    return DefaultScriptLogo();
}

}  // namespace qs
