/*
 * Drives the server index page through its named widgets over a temporary program folder that
 * holds a settings file and one project script. The tests check what the create button writes
 * under Projects, which messages the headless host records, and which folder the page asks to
 * open. The fixture's members are built in declaration order, so the temporary folder exists
 * before the paths and the page that use it. SetUp then fills the files and swaps in an opener
 * that only records the folder.
 */
#include "app/ServerIndexPage.h"

#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <gtest/gtest.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

class ServerIndexPageTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
    std::string programFolder = dir.path().string() + "/";
    std::string settings = dir.file("Quillstack.ini");
    HeadlessUiHost host;
    // The page is built before SetUp writes the settings file, so the stored title must be read
    // after construction; the first test shows the page before checking it.
    ServerIndexPage page{settings, programFolder, host};
    std::vector<std::string> opened;

    void SetUp() override {
        writeFile(settings, "[FTP_Upload]\r\nWebServer_Title=Stored title\r\n");
        writeFile(dir.file("Projects/P/a.script"), "[Main]\r\nTitle=A\r\n");
        page.SetFolderOpener([this](const std::string& folder) { opened.push_back(folder); });
    }

    template <class T>
    T* control(const char* name) {
        // A non-fatal check, so a missing widget is reported by its object name.
        T* widget = page.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void type(const char* box, const QString& text) {
        control<QLineEdit>(box)->setText(text);
    }
};

TEST_F(ServerIndexPageTest, CreateWritesTheTypedHeaderAndOpensTheFolder) {
    page.show();
    EXPECT_EQ(control<QLineEdit>("edtWebServerTitle")->text(), "Stored title");
    EXPECT_TRUE(control<QCheckBox>("chkOpenProjectsFolder")->isChecked());
    // The two-byte UTF-8 sequence typed here is expected as a single byte in updates.ini, so the
    // index is not written as UTF-8.
    type("edtWebServerTitle", QString::fromUtf8("Caf\xC3\xA9 scripts"));
    type("edtWebServerSite", "http://example.test");

    control<QPushButton>("btnCreateUpdates")->click();

    const std::string index = readFile(dir.file("Projects/updates.ini"));
    EXPECT_NE(index.find("\r\n[info]\r\nTitle=Caf\xE9 scripts\r\nVersion=078\r\nWebsite=http://example.test\r\n"),
              std::string::npos)
        << index;
    // Each project folder gets an Updates section listing its scripts by path relative to
    // Projects, with further fields after the comma.
    EXPECT_NE(index.find("\r\n[Updates\\P]\r\na.script=P/a.script,"), std::string::npos) << index;
    EXPECT_TRUE(fs::exists(dir.file("Projects/index.html")));
    EXPECT_EQ(host.events, (std::vector<std::string>{
                               "info: Newly created updates.ini and index.html were placed on the Projects directory"
                               "\n\nYou should upload them as quickly as possible to avoid any changes.."}));
    EXPECT_EQ(opened, (std::vector<std::string>{dir.file("Projects")}));
}

TEST_F(ServerIndexPageTest, WithoutOpeningTheFolderItSoundsAndSaysSo) {
    // The box starts checked, so one click turns folder opening off and the page answers with a
    // sound and a short message instead.
    control<QCheckBox>("chkOpenProjectsFolder")->click();
    control<QPushButton>("btnCreateUpdates")->click();
    EXPECT_EQ(host.events, (std::vector<std::string>{"beep: asterisk", "info: Sucessfully created updates.ini!"}));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(fs::exists(dir.file("Projects/updates.ini")));
}

TEST_F(ServerIndexPageTest, AFailedWriteIsReportedAndKeepsTheOldIndex) {
    writeFile(dir.file("Projects/updates.ini"), "old\r\n");
    // Without write permission, writing updates.ini fails; the old contents stay, and no
    // index.html is made and no folder opened, so the failure ends the run before the second file.
    fs::permissions(dir.file("Projects/updates.ini"), fs::perms::owner_write, fs::perm_options::remove);
    control<QPushButton>("btnCreateUpdates")->click();
    EXPECT_EQ(host.events, (std::vector<std::string>{"error: Could not write " + dir.file("Projects/updates.ini") +
                                                     ": Access is denied."}));
    EXPECT_EQ(readFile(dir.file("Projects/updates.ini")), "old\r\n");
    EXPECT_FALSE(fs::exists(dir.file("Projects/index.html")));
    EXPECT_TRUE(opened.empty());
}

TEST_F(ServerIndexPageTest, WithoutAProjectsFolderNothingHappens) {
    // With no Projects folder the click does nothing: no message, no folder opened, and the folder
    // is not recreated.
    fs::remove_all(dir.file("Projects"));
    control<QPushButton>("btnCreateUpdates")->click();
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(dir.file("Projects")));
}

}  // namespace
}  // namespace qs
