// A label that looks and acts like a web link: underlined, blue, the hand
// cursor, and a click opens its address.
#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>

#include <functional>

namespace qs {

/// The address a web label may open: http, https, ftp and mailto addresses
/// as written; a bare mail address becomes a mailto address and a name
/// beginning "www." an http one. Anything else (a local file or program,
/// another scheme) gives an empty URL, since a script chooses the address.
QUrl WebLabelAddress(const QString& urlOrEmail);

class TjanWebLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString UrlOrEmail READ UrlOrEmail WRITE SetUrlOrEmail)

public:
    explicit TjanWebLabel(QWidget* parent = nullptr);

    QString UrlOrEmail() const { return urlOrEmail_; }
    void SetUrlOrEmail(const QString& address) { urlOrEmail_ = address; }

    /// Opens an address; the desktop's opener unless replaced (tests).
    std::function<void(const QUrl&)> Opener;

signals:
    /// The address a click opened.
    void Opened(const QUrl& url);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString urlOrEmail_;
};

}  // namespace qs
