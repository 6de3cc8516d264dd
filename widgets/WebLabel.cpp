/*
 * Turns a label's address text into an allowed URL and opens it when a left click is released
 * inside the label: mouseReleaseEvent checks the text through WebLabelAddress at click time,
 * passes any non-empty result to Opener, then emits Opened.
 */
#include "widgets/WebLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPalette>
#include <QRegularExpression>

namespace qs {

QUrl WebLabelAddress(const QString& urlOrEmail) {
    const QString address = urlOrEmail.trimmed();
    if (address.isEmpty())
        return {};
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(address);
    if (match.hasMatch()) {
        const QString name = match.captured(1).toLower();
        if (name != QLatin1String("http") && name != QLatin1String("https") && name != QLatin1String("ftp") &&
            name != QLatin1String("mailto"))
            return {};
        QUrl url(address, QUrl::StrictMode);
        return url.isValid() ? url : QUrl();
    }
    static const QRegularExpression mail(QStringLiteral("^[^@\\s/\\\\:]+@[^@\\s/\\\\:]+$"));
    if (mail.match(address).hasMatch())
        return QUrl(QStringLiteral("mailto:") + address);
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
        QUrl url(QStringLiteral("http://") + address, QUrl::StrictMode);
        return url.isValid() ? url : QUrl();
    }
    return {};
}

TjanWebLabel::TjanWebLabel(QWidget* parent)
    : QLabel(parent), Opener([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
}

void TjanWebLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release outside the label's rect opens nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const QUrl url = WebLabelAddress(urlOrEmail_);
    if (url.isEmpty())
        return;
    if (Opener)
        Opener(url);
    emit Opened(url);
}

}  // namespace qs
