// Every window and dialog the program opens, on a small screen: it opens
// inside the screen, its minimum size fits, and its buttons can be reached
// (they lie on the screen, or inside a scroll area that reaches them).
// The suite runs on the offscreen platform's own screen and again on an
// 800x600 and a 1024x768 one (tests/CMakeLists.txt).
#include "app/DefaultAnswers.h"
#include "app/LogViewer.h"
#include "app/ScriptWindow.h"
#include "app/UnattendedWindow.h"
#include "editor/FileEncoderWizard.h"
#include "editor/InterfaceDesignerDialog.h"
#include "editor/ScriptEditor.h"
#include "editor/SearchReplace.h"
#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/SettingsFile.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "widgets/QtUiHost.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::test {
namespace {

/// Whether the widget lies inside a scroll area's viewport, where it is
/// reached by scrolling.
bool Scrolls(const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<const QScrollArea*>(up->parentWidget()); area && area->viewport() == up)
            return true;
    return false;
}

std::string Rect(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

/// What a person on this screen could not reach in the shown window.
std::vector<std::string> OutOfReach(QWidget* window) {
    std::vector<std::string> faults;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A window's layout sets its minimum size, and a message box fixes its size;
    // a window laid out by hand has only its hint.
    const QSize least = window->minimumSize().isEmpty() ? window->minimumSizeHint() : window->minimumSize();
    if (least.width() > screen.width() || least.height() > screen.height())
        faults.push_back("minimum size " + std::to_string(least.width()) + "x" + std::to_string(least.height()));
    if (!screen.contains(window->frameGeometry()))
        faults.push_back("frame " + Rect(window->frameGeometry()));
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || Scrolls(button) || button->window() != window)
            continue;
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!screen.contains(at))
            faults.push_back("button '" + button->text().toStdString() + "' at " + Rect(at));
    }
    return faults;
}

std::string Lines(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + " " + std::to_string(i + 1) + "\n";
    return text;
}

class WindowsFitScreenTest : public ::testing::Test {
protected:
    WindowsFitScreenTest() {
        lang.LoadDefaultLanguage();
        program.state.BaseDir = temp.path().string() + "/";
        program.state.BaseDirNoSlash = temp.path().string();
        program.state.SettingsFile = temp.file("quillstack.ini");
        program.settings = TSettingsFile(program.state.SettingsFile);
        program.lang.LoadDefaultLanguage();
    }

    static QSize Screen() { return QGuiApplication::primaryScreen()->availableGeometry().size(); }

    /// Shows the window as the program does and waits until it is laid out.
    static void Show(QWidget& window) {
        window.show();
        ProcessEventsUntil([] { return false; }, 30);
    }

    /// Runs `open`, which shows a dialog and waits for its answer, and
    /// checks the dialog while it is on the screen.
    static std::vector<std::string> CheckDialog(const std::function<void()>& open) {
        std::vector<std::string> faults{"no dialog showed"};
        WhenDialogShows([&faults](QWidget* dialog) {
            ProcessEventsUntil([] { return false; }, 30);
            faults = OutOfReach(dialog);
            dialog->close();
        });
        open();
        return faults;
    }

    std::string Write(const std::string& name, const std::string& text) {
        writeFile(temp.file(name), text);
        return temp.file(name);
    }

    /// A script whose interface reaches far beyond any screen.
    std::string LargeInterfaceScript() {
        std::string text = "[Main]\r\nTitle=Large\r\nDescription=" + std::string(40, 'x') +
                           "\r\n[Interface]\r\n";
        for (int i = 0; i < 40; ++i)
            text += "pEdit" + std::to_string(i) + "=Field " + std::to_string(i) + ",1,0," + std::to_string(i * 60) +
                    "," + std::to_string(i * 40) + ",150,21,value\r\n";
        text += "pButtonFar=Far,1,8,1900,1500,80,25,Far\r\n[Far]\r\nEcho,far\r\n";
        return Write("Projects/P/large.script", text);
    }

    ScopedTempDir temp;
    ProgramState state;
    TLangMan lang{state.options};
    TSettingsFile settings{temp.file("editor.ini")};
    HeadlessUiHost headless;
    QtUiHost ui;
    ProgramContext program{ui};
};

TEST_F(WindowsFitScreenTest, WindowsOpenInsideTheScreenWithTheirButtonsReachable) {
    const std::string large = LargeInterfaceScript();
    const std::string longLine = "The file " + std::string(300, 'a') + " could not be read";
    const struct {
        const char* name;
        std::function<std::vector<std::string>()> check;
    } windows[] = {
        {"editor",
         [&] {
             TPluginEdit editor(state, lang, settings, headless);
             editor.OpenScript(large, "");
             std::vector<std::string> faults;
             for (EditorTab tab : {EditorTab::Interface, EditorTab::Description, EditorTab::Attachments,
                                   EditorTab::Options, EditorTab::Source}) {
                 editor.ShowTab(tab);
                 Show(editor);
                 for (const std::string& fault : OutOfReach(&editor))
                     faults.push_back("tab " + std::to_string(static_cast<int>(tab)) + ": " + fault);
             }
             return faults;
         }},
        {"script window",
         [&] {
             ScriptWindow window(program);
             window.OpenScript(large);
             Show(window);
             return OutOfReach(&window);
         }},
        {"unattended window and its log window",
         [&] {
             // With nothing to build the window says so in a box; the box is answered.
             DefaultDialogAnswers answers;
             UnattendedWindow window(program, ui);
             Show(window);
             std::vector<std::string> faults = OutOfReach(&window);
             window.findChild<QAbstractButton*>("btnShowLog")->click();
             auto* log = window.findChild<LogViewer*>();
             ProcessEventsUntil([log] { return log->isVisible(); }, 1000);
             for (const std::string& fault : OutOfReach(log)) faults.push_back("log window: " + fault);
             return faults;
         }},
        {"file encoder",
         [&] {
             FileEncoderWizard wizard(large, "", temp.path().string(), headless);
             Show(wizard);
             return OutOfReach(&wizard);
         }},
        {"search",
         [&] {
             TTextSearchDialog dialog(lang);
             Show(dialog);
             return OutOfReach(&dialog);
         }},
        {"replace",
         [&] {
             TTextReplaceDialog dialog(lang);
             Show(dialog);
             return OutOfReach(&dialog);
         }},
        {"confirm replace",
         [&] {
             TConfirmReplaceDialog dialog(lang);
             Show(dialog);
             return OutOfReach(&dialog);
         }},
        {"replace question at the screen's corner, long match",
         [&] {
             // An editor in the screen's lower right corner, its match at its bottom edge.
             const QSize screen = Screen();
             TConfirmReplaceDialog dialog(lang);
             dialog.PrepareShow({screen.width() - 200, screen.height() - 150, screen.width(), screen.height()},
                                screen.width() - 20, 10, 30, QString::fromStdString(Lines("matched", 80)));
             Show(dialog);
             return OutOfReach(&dialog);
         }},
        {"new control",
         [&] {
             TNewObjectDialog dialog;
             Show(dialog);
             return OutOfReach(&dialog);
         }},
        {"file picker",
         [&] { return CheckDialog([&] { ui.PickFile("Open", "Scripts|*.script", temp.file("x.script"), false); }); }},
        {"folder picker",
         [&] { return CheckDialog([&] { ui.PickFolder("Find Directory", temp.path().string()); }); }},
        {"long message",
         [&] { return CheckDialog([&] { ui.ShowInfo(Lines("A line of the message", 120)); }); }},
        {"long error", [&] { return CheckDialog([&] { ui.ShowError(Lines(longLine, 40)); }); }},
        {"long question", [&] { return CheckDialog([&] { ui.AskYesNo(Lines("Go on?", 120)); }); }},
        {"download",
         [&] {
             return CheckDialog([&] {
                 ui.ConfirmDownload("http://example.invalid/" + std::string(400, 'd'), "/tmp/" + std::string(300, 'f'));
             });
         }},
        {"count-down message",
         [&] {
             return CheckDialog([&] {
                 ui.TimedMessageDialog(DialogType::Information, true, Lines("Counting", 120), 30, true);
             });
         }},
        {"input box",
         [&] { return CheckDialog([&] { ui.InputBox("Retrieve", Lines(longLine, 60), longLine); }); }},
    };
    for (const auto& window : windows) {
        const std::vector<std::string> faults = window.check();
        std::string all;
        for (const std::string& fault : faults) all += "\n  " + fault;
        EXPECT_TRUE(faults.empty()) << window.name << " on " << Screen().width() << "x" << Screen().height() << ":"
                                    << all;
    }
}

}  // namespace
}  // namespace qs::test
