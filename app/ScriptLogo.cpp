/*
 * Paints the shared no-logo picture afresh on each call: a 64 by 64 pale square with a one-pixel
 * frame and a bold centred "Q".
 */
#include "app/ScriptLogo.h"

#include <QColor>
#include <QFont>
#include <QPainter>

namespace qs {

QPixmap DefaultScriptLogo() {
    QPixmap picture(64, 64);
    picture.fill(QColor(230, 230, 240));
    QPainter painter(&picture);
    painter.setPen(QColor(90, 90, 130));
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    QFont font = painter.font();
    font.setPointSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Q"));
    return picture;
}

}  // namespace qs
