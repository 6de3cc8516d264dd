#include "app/DesktopOpener.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

/// Stands in for the desktop: notes each file address it is asked to open.
class DesktopStandIn : public QObject {
    Q_OBJECT
public:
    DesktopStandIn() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~DesktopStandIn() override { QDesktopServices::unsetUrlHandler("file"); }
    std::vector<std::string> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

// The desktop gets the host path of a path written the other platform's way:
// "\", another case and a name ending in ".".
TEST(DesktopOpenerTest, TheDesktopGetsTheHostPath) {
    test::ScopedTempDir dir;
    test::writeFile(dir.file("Docs/Read Me.txt"), "text");
    DesktopStandIn desktop;

    OpenWithDesktop(dir.path().string() + "\\DOCS\\read me.TXT.");
    OpenWithDesktop(dir.path().string() + "\\docs\\");

    EXPECT_EQ(desktop.opened, (std::vector<std::string>{dir.file("Docs/Read Me.txt"), dir.file("Docs/")}));
}

}  // namespace
}  // namespace qs

#include "DesktopOpenerTest.moc"
