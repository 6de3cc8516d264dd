// The "/open=" window: one script's header and interface, nothing else.
#include "app/ScriptWindow.h"
#include "engine/SettingsFile.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "widgets/InterfaceManager.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>

namespace qs::test {
namespace {

class ScriptWindowTest : public ::testing::Test {
protected:
    ScriptWindowTest() {
        program.state.BaseDir = temp.path().string() + "/";
        program.state.BaseDirNoSlash = temp.path().string();
        program.state.SettingsFile = temp.file("quillstack.ini");
        program.settings = TSettingsFile(program.state.SettingsFile);
        program.state.Mode = AppMode::Open;
    }

    std::string Write(const std::string& name, const std::string& text) {
        writeFile(temp.file(name), text);
        return temp.file(name);
    }
    QString Text(const char* label) const { return window.findChild<QLabel*>(label)->text(); }

    ScopedTempDir temp;
    HeadlessUiHost ui;
    ProgramContext program{ui};
    ScriptWindow window{program};
};

TEST_F(ScriptWindowTest, ShowsTheHeaderAndTheInterfaceAndWritesTheValuesOnClosing) {
    const std::string script =
        Write("Projects/P/tool.script",
              "[Main]\r\nTitle=Disk tool\r\nDescription=Makes disks#$xof any size\r\nVersion=7\r\n"
              "[Interface]\r\npEdit=Size,1,0,10,10,150,21,100\r\npButton=Go,1,8,10,40,80,25,Go\r\n"
              "[Go]\r\nEcho,go\r\n");
    window.OpenScript(script);
    window.show();
    EXPECT_EQ(window.windowTitle(), "tool.script");
    EXPECT_EQ(Text("lblScriptTitle"), "Disk tool");
    EXPECT_EQ(Text("lblScriptDescription"), "Makes disks\nof any size");
    EXPECT_EQ(Text("lblScriptVersion"), "v.7");
    EXPECT_EQ(window.findChild<QLabel*>("imgScriptLogo")->geometry(), QRect(3, 3, 90, 90));
    EXPECT_EQ(window.findChild<QLabel*>("lblScriptTitle")->x(), 100);
    // No editor tools: no tabs, no text views, no buttons but the script's own.
    EXPECT_EQ(window.findChild<QTabWidget*>(), nullptr);
    EXPECT_EQ(window.findChild<QPlainTextEdit*>(), nullptr);
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->objectName(), "pButton");

    auto* edit = window.findChild<QLineEdit*>("pEdit");
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isVisible());
    edit->setCursorPosition(edit->text().size());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, "0");
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, "0");
    QCoreApplication::sendEvent(edit, &release);
    EXPECT_EQ(IniRead(script, "Interface", "pEdit"), "Size,1,0,10,10,150,21,100");
    // A button saves, but runs nothing without the main window.
    buttons.front()->click();
    EXPECT_EQ(IniRead(script, "Interface", "pEdit"), "Size,1,0,10,10,150,21,1000");
    EXPECT_TRUE(program.log.Empty());

    edit->setCursorPosition(edit->text().size());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
    QCoreApplication::sendEvent(edit, &again);
    window.close();
    EXPECT_EQ(IniRead(script, "Interface", "pEdit"), "Size,1,0,10,10,150,21,10001");
}

TEST_F(ScriptWindowTest, AVersionThatIsNoNumberShowsAsOne) {
    for (const char* version : {"", "Version=\r\n", "Version=1.5\r\n", "Version=abc\r\n"}) {
        const std::string script = Write("s.script", std::string("[Main]\r\nTitle=T\r\n") + version);
        window.OpenScript(script);
        EXPECT_EQ(Text("lblScriptVersion"), "v.1") << version;
    }
}

TEST_F(ScriptWindowTest, AMissingScriptLeavesTheWindowEmpty) {
    window.OpenScript(temp.file("gone.script"));
    EXPECT_EQ(window.windowTitle(), "gone.script");
    EXPECT_EQ(Text("lblScriptTitle"), "");
    EXPECT_EQ(window.Interface().Count(), 0u);
    window.close();
    EXPECT_FALSE(std::filesystem::exists(temp.file("gone.script")));
}

}  // namespace
}  // namespace qs::test
