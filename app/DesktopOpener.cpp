#include "app/DesktopOpener.h"

#include "platform/Path.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace qs {

void OpenWithDesktop(const std::string& path) {
    const std::string host = ResolvePath(path);
    if (host.empty())
        return;
    // Host names are bytes: decoded as the system decodes file names, so the
    // desktop reaches the very file.
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(host))).absoluteFilePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(name));
}

}  // namespace qs
