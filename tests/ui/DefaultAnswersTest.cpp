// While the program ends on a stop signal its dialogs answer themselves as a
// run without windows would, so no question holds the end up.
#include "app/DefaultAnswers.h"
#include "widgets/QtUiHost.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qs {
namespace {

/// Runs `ask`; a dialog that still waits after a few seconds is closed by
/// the test (and reported), so a fault fails the test instead of hanging it.
bool AnswersItself(const std::function<void()>& ask) {
    bool waited = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&waited] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->inherits("QDialog")) {
                waited = true;
                window->close();
            }
    });
    rescue.start(3000);
    ask();
    return !waited;
}

TEST(DefaultDialogAnswersTest, EveryQuestionTakesTheAnswerOfARunWithoutWindows) {
    QtUiHost host;
    DefaultDialogAnswers answers;

    struct Case {
        const char* what;
        std::function<bool()> answeredAsHeadless;
    };
    const Case cases[] = {
        {"a yes/no question: Yes", [&] { return host.AskYesNo("Save?"); }},
        {"a count-down whose default is No",
         [&] { return !host.TimedMessageDialog(DialogType::Confirmation, true, "Go on?", 30, false); }},
        {"a count-down whose default is Yes",
         [&] { return host.TimedMessageDialog(DialogType::Confirmation, true, "Go on?", 30, true); }},
        {"a plain message: OK", [&] { return host.TimedMessageDialog(DialogType::Warning, false, "Note", 0, true); }},
        {"a message box", [&] {
             host.ShowError("Failed");
             return true;
         }},
        {"an input box: the text it offers", [&] { return host.InputBox("Name", "Name:", "kept") == "kept"; }},
        {"a file picker: cancelled", [&] { return !host.PickFile("File", "All|*", "", false).has_value(); }},
        {"a folder picker: cancelled", [&] { return !host.PickFolder("Folder", "").has_value(); }},
    };
    for (const Case& c : cases) {
        bool answer = false;
        EXPECT_TRUE(AnswersItself([&] { answer = c.answeredAsHeadless(); })) << c.what << " waited for a user";
        EXPECT_TRUE(answer) << c.what;
    }
}

TEST(DefaultDialogAnswersTest, AQuestionAlreadyOpenIsAnsweredToo) {
    QtUiHost host;
    std::unique_ptr<DefaultDialogAnswers> answers;
    QTimer::singleShot(100, [&answers] { answers = std::make_unique<DefaultDialogAnswers>(); });
    bool answer = false;
    EXPECT_TRUE(AnswersItself([&] { answer = host.AskYesNo("Close?"); }));
    EXPECT_TRUE(answer);
}

}  // namespace
}  // namespace qs
