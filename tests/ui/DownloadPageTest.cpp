/*
 * Drives the download page widget against the fixture's local server and Center, finding widgets
 * by object name. The tests check that tree ticks, the report label, the information view, the
 * Download and Stop buttons and the server list stay in step with the center's nodes and with the
 * files under projects. SetUp makes the fixture's waits pump Qt events, so the page's slots run
 * during a transfer as they do in the program. The page is created lazily on first use, and each
 * downloadFinished flag it emits is recorded in pageFinished. Widgets are handled as a user would,
 * or their signals are emitted directly.
 */
#include "app/DownloadPage.h"
#include "ui/DownloadTestFixture.h"
#include "ui/UiTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <filesystem>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

class DownloadPageTest : public DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        // The transfers wait the way the program does: window events keep running.
        ui.onPump = [] { QCoreApplication::processEvents(); };
    }

    // Built on the first call rather than in SetUp, so each test can Serve and set up servers
    // before the page first reads the center. The connection appends each finished flag in the
    // order emitted.
    DownloadPage& Page() {
        if (!page) {
            page = std::make_unique<DownloadPage>(Center());
            QObject::connect(page.get(), &DownloadPage::downloadFinished,
                             [this](bool stopped) { pageFinished.push_back(stopped); });
        }
        return *page;
    }
    template <typename T>
    T* Child(const char* name) {
        // Searches the page's descendants by object name. A missing widget fails the test with its
        // name, but null is still returned to the caller.
        T* child = Page().findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Iterates every tree item depth-first and returns the first whose first-column text begins
    // with textStart. This lets a name match an item whose text carries more after it. Returns
    // null when nothing matches.
    QTreeWidgetItem* Item(const QString& textStart) {
        for (QTreeWidgetItemIterator it(Child<QTreeWidget>("DownloadProjectTree")); *it; ++it)
            if ((*it)->text(0).startsWith(textStart))
                return *it;
        return nullptr;
    }

    // Empty until Page() is first called.
    std::unique_ptr<DownloadPage> page;
    std::vector<bool> pageFinished;
};

// One body serves both scripts, so the checksum written into each index line matches what the
// server sends.
const std::string kScript = ScriptBody(4);

std::map<std::string, std::string> Server() {
    // The title looks like markup, to show it is displayed as text. a.script carries a name, a
    // description with "#$x" inside, an author and a link. The test below expects a.script to
    // start ticked and later.script not.
    const std::string index = "[Info]\r\nTitle=<b>Srv</b>\r\n[Updates]\r\nP=Folder\r\n[Updates\\P]\r\n" +
                              ScriptLine("a.script", "P/a.script", kScript, "4", "1", "Alpha", "first#$xline",
                                         "Ann", "http://a.example/") +
                              "\r\n" + ScriptLine("later.script", "P/later.script", kScript, "4", "2") + "\r\n";
    return {{"/updates.ini", index}, {"/P/a.script", kScript}, {"/P/later.script", kScript}};
}

TEST_F(DownloadPageTest, TheTreeShowsTicksAndAClickOnATickBoxPassesItOn) {
    Serve(Server());
    // Open reads the served index through the center and fills the tree.
    Page().Open();

    auto* tree = Child<QTreeWidget>("DownloadProjectTree");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "<b>Srv</b>");
    QTreeWidgetItem* later = Item("later.script");
    ASSERT_TRUE(later && Item("a.script"));
    EXPECT_EQ(Item("a.script")->checkState(0), Qt::Checked);
    EXPECT_EQ(later->checkState(0), Qt::Unchecked);
    auto* report = Child<QLabel>("lblDownloadReport");
    // The label shows the center's report string unchanged.
    EXPECT_EQ(report->text().toStdString(), Center().Updates_GetReport());
    EXPECT_TRUE(Child<QPushButton>("DownloadButton")->isEnabled());
    EXPECT_FALSE(Child<QLabel>("DownloadInProgressImage")->isVisibleTo(&Page()));

    // Unticking the only ticked file also unticks folder P and empties the report. Ticking
    // later.script then ticks its way back up to the server item.
    Item("a.script")->setCheckState(0, Qt::Unchecked);  // the user unticks the only ticked file
    EXPECT_FALSE(Node("a.script")->IsTicked());
    EXPECT_EQ(Item("P")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(report->text(), "");
    later->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(Node("later.script")->IsTicked());
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(report->text().startsWith("1 file selected, sized in "));

    // A profile chosen in the list ticks by level.
    auto* profiles = Child<QComboBox>("DownloadProfilesCombo");
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand, as a
    // user's choice would emit it.
    EXPECT_EQ(profiles->currentIndex(), 1);
    profiles->setCurrentIndex(2);
    emit profiles->activated(2);
    EXPECT_EQ(Item("a.script")->checkState(0), Qt::Checked);

    // A click on a label shows the entry's header, escaped.
    emit tree->itemClicked(Item("a.script"), 0);
    // The "#$x" in the description is shown as a line break. Clicking the server item below shows
    // its title with the tags visible as text.
    const QString shown = Child<QTextBrowser>("DownloadInformation")->toPlainText();
    EXPECT_TRUE(shown.contains("Alpha") && shown.contains("Ann") && shown.contains("Version 4") &&
                shown.contains("first\nline"))
        << shown.toStdString();
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_TRUE(Child<QTextBrowser>("DownloadInformation")->toPlainText().contains("<b>Srv</b>"));

    // Each file fetched is shown while it comes and unticked once in place,
    // and so are its folders once they hold no ticked file.
    ASSERT_EQ(later->checkState(0), Qt::Checked);
    // The click returns only after the transfer, since the pumped events run inside it. Both
    // scripts are ticked at this point, and later.script is expected to be fetched last.
    Child<QPushButton>("DownloadButton")->click();
    EXPECT_EQ(readFile(projects + "/P/later.script"), kScript);
    for (const char* text : {"a.script", "later.script", "P"})
        EXPECT_EQ(Item(text)->checkState(0), Qt::Unchecked) << text;
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(tree->currentItem(), later) << "the file fetched last is the one shown";
}

TEST_F(DownloadPageTest, DownloadButtonFetchesAndStopButtonInterrupts) {
    // slow.bin points at "drip", a path the served map does not list, with a size of 1000000 and a
    // checksum of "x".
    const std::string index = "[Updates]\r\n" + FileLine("small.txt", "small.txt", "small") + "\r\n" +
                              "slow.bin=drip," + StringMD5("x") + ",#1000000\r\n";
    Serve({{"/updates.ini", index}, {"/small.txt", "small"}});
    Page().Open();
    auto* download = Child<QPushButton>("DownloadButton");
    auto* stop = Child<QPushButton>("StopDownloadButton");
    auto* fileBar = Child<QProgressBar>("DownloadFileBar");
    EXPECT_FALSE(stop->isEnabled());

    // Press Stop once the small file is in place and the slow one runs, as a
    // user watching the bar would (a busy machine may show the small file's
    // progress first: Stop must not come before it is done).
    bool sawBusy = false;
    bool pressed = false;
    // A 5 ms timer fires while the click pumps events. It notes when the page looks busy (Download
    // disabled and the progress image shown). It presses Stop once, only after small.txt exists
    // and the file bar has moved, so Stop cannot cut the small file short.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        sawBusy = sawBusy || (!download->isEnabled() && Child<QLabel>("DownloadInProgressImage")->isVisibleTo(&Page()));
        if (!pressed && stop->isEnabled() && fileBar->value() > 0 && fs::exists(projects + "/small.txt")) {
            pressed = true;
            stop->click();
        }
    });
    watcher.start(5);
    download->click();
    watcher.stop();

    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(readFile(projects + "/small.txt"), "small");
    // Exactly one entry is left in projects: small.txt, with nothing partial of slow.bin.
    EXPECT_EQ(std::distance(fs::directory_iterator(projects), fs::directory_iterator{}), 1)
        << "the slow file leaves nothing behind";
    // One finished signal is expected, with stopped set to true.
    EXPECT_EQ(pageFinished, std::vector<bool>{true});
    EXPECT_TRUE(download->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(Child<QWidget>("DownloadProgressPanel")->isVisibleTo(&Page()));
    // Listed anew: the fetched file is in place, the slow one still ticked.
    ASSERT_TRUE(Item("small.txt") && Item("slow.bin"));
    EXPECT_EQ(Item("small.txt")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Item("slow.bin")->checkState(0), Qt::Checked);
}

TEST_F(DownloadPageTest, OpeningThePageAgainDuringATransferLeavesTheDownloadAlone) {
    const std::string index = "[Updates]\r\n" + FileLine("small.txt", "small.txt", "small") + "\r\n" +
                              "slow.bin=drip," + StringMD5("x") + ",#1000000\r\n";
    Serve({{"/updates.ini", index}, {"/small.txt", "small"}});
    Page().Open();
    ASSERT_TRUE(Item("slow.bin"));

    // The user comes back to the page while the small file arrives, and
    // presses Stop once the slow file shows progress.
    const auto pageStarted = Center().Events.FileStarted;
    const auto pageProgress = Center().Events.FileProgress;
    std::string current;
    Center().Events.FileStarted = [&](const DownloadNode& node, int position, int count) {
        pageStarted(node, position, count);
        current = node.Text.substr(0, node.Text.find(' '));
    };
    int reopened = 0;
    bool stopped = false;
    Center().Events.FileProgress = [&](std::int64_t received, std::int64_t total, const std::string& label) {
        pageProgress(received, total, label);
        // reopened++ == 0 makes the reopen happen once, on the first progress of small.txt. Stop
        // comes on the first progress of slow.bin.
        if (current == "small.txt" && received > 0 && reopened++ == 0) {
            Page().Open();
        } else if (current == "slow.bin" && received > 0 && !stopped) {
            stopped = true;
            Center().Stop();
        }
    };
    Child<QPushButton>("DownloadButton")->click();

    ASSERT_GT(reopened, 0);
    EXPECT_EQ(pageFinished, std::vector<bool>{true});
    EXPECT_FALSE(Center().Busy());
    EXPECT_EQ(readFile(projects + "/small.txt"), "small");
    EXPECT_EQ(std::distance(fs::directory_iterator(projects), fs::directory_iterator{}), 1);
    int indexFetches = 0;
    // The trailing space in the prefix keeps other paths from being counted. Two fetches are
    // expected: one from the first Open and one after the Stop, none from the reopen during the
    // transfer.
    for (const std::string& request : server->requests())
        indexFetches += request.rfind("GET /updates.ini ", 0) == 0;
    EXPECT_EQ(indexFetches, 2) << "listed when opened and after the Stop, never during a transfer";
    ASSERT_TRUE(Item("small.txt") && Item("slow.bin"));
    EXPECT_EQ(Item("small.txt")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Item("slow.bin")->checkState(0), Qt::Checked);
}

TEST_F(DownloadPageTest, LinksOfTheInformationViewOpenOnlyWebAndMailAddresses) {
    // The three scripts differ in their link: a web address, a file URL and a local path.
    const std::string index =
        "[Updates]\r\n" + ScriptLine("web.script", "web.script", kScript, "4", "1", "Web", "", "Ann",
                                       "https://a.example/page") +
        "\r\n" + ScriptLine("file.script", "file.script", kScript, "4", "1", "File", "", "Ann", "file:///etc/passwd") +
        "\r\n" + ScriptLine("path.script", "path.script", kScript, "4", "1", "Path", "", "Ann", "/usr/bin/xterm") +
        "\r\n";
    Serve({{"/updates.ini", index}});
    // The page is shown at a fixed size so the view lays out its text, and cursorRect gives a real
    // position inside the viewport.
    Page().resize(900, 600);
    Page().show();
    Page().Open();
    auto* tree = Child<QTreeWidget>("DownloadProjectTree");
    auto* information = Child<QTextBrowser>("DownloadInformation");
    // Both automatic link openers are off, so the page itself decides what a click on a link does.
    EXPECT_FALSE(information->openLinks());
    EXPECT_FALSE(information->openExternalLinks());

    // Clicks the link the view shows for the entry, where the user sees it.
    auto clickLinkOf = [&](const QString& entry, const QString& link) {
        emit tree->itemClicked(Item(entry), 0);
        const QTextCursor found = information->document()->find(link);
        ASSERT_FALSE(found.isNull()) << link.toStdString();
        QTextCursor inside(information->document());
        inside.setPosition(found.selectionStart() + 1);
        const QPointF at = information->cursorRect(inside).center();
        QWidget* viewport = information->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
    };
    clickLinkOf("file.script", "file:///etc/passwd");
    clickLinkOf("path.script", "/usr/bin/xterm");
    // opened is expected to stay empty for the file URL and the local path; only the https link
    // reaches it.
    EXPECT_TRUE(opened.empty()) << opened.front();
    EXPECT_TRUE(Item("file.script")) << "the view still shows the page, not the file";
    clickLinkOf("web.script", "https://a.example/page");
    EXPECT_EQ(opened, std::vector<std::string>{"https://a.example/page"});
}

TEST_F(DownloadPageTest, TheServerListEditsThroughItsTickBoxesAndButtons) {
    Serve(Server());
    // After this call the list holds two servers, and the tree starts empty with Download
    // disabled, so none of them is listed at first. Ticking the second one lists the served index,
    // and unticking it clears the tree again.
    UseServers({"a.org", Entry()}, {});
    Page().Open();
    auto* servers = Child<QListWidget>("WebServers");
    ASSERT_EQ(servers->count(), 2);
    EXPECT_EQ(Child<QTreeWidget>("DownloadProjectTree")->topLevelItemCount(), 0);
    EXPECT_FALSE(Child<QPushButton>("DownloadButton")->isEnabled());

    servers->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(Child<QTreeWidget>("DownloadProjectTree")->topLevelItemCount(), 1);
    EXPECT_TRUE(Child<QPushButton>("DownloadButton")->isEnabled());
    servers->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Child<QTreeWidget>("DownloadProjectTree")->topLevelItemCount(), 0);

    // A new server is ticked and listed at once (this one answers nothing).
    const std::string dead = "localhost:" + std::to_string(ClosedLoopbackPort());
    ui.typed = {"http://" + dead + "/"};
    QMetaObject::invokeMethod(Child<QWidget>("btnWebNew"), "click");
    ASSERT_EQ(servers->count(), 3);
    // The list shows host and port without the scheme or the trailing slash. The new server is
    // ticked and current, and the tree stays empty because it answers nothing.
    EXPECT_EQ(servers->item(2)->text().toStdString(), dead);
    EXPECT_EQ(servers->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(servers->currentRow(), 2);
    EXPECT_EQ(Child<QTreeWidget>("DownloadProjectTree")->topLevelItemCount(), 0);

    bool closed = false;
    QObject::connect(&Page(), &DownloadPage::closeRequested, [&] { closed = true; });
    // Close emits closeRequested, and no download is left running.
    Child<QPushButton>("btnDownloadClose")->click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Center().DownloadRunning());
}

}  // namespace
}  // namespace qs::test
