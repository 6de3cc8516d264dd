#include "app/ScriptLogo.h"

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

}  // namespace qs
