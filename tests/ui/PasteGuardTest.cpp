// A paste from a clipboard that holds nothing, or nothing that is text, must
// leave every text view as it was and keep the program alive; a real text
// paste still lands.
#include "editor/ScriptEditor.h"
#include "ui/MainWindowFixture.h"
#include "ui/ScriptEditorTestSupport.h"
#include "widgets/PasteSafeTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace qs {
namespace {

struct ClipboardState {
    const char* name;
    std::function<void()> fill;
};

// What a person may have on the clipboard when pressing Paste without text.
const ClipboardState kNothingToPaste[] = {
    {"cleared", [] { QGuiApplication::clipboard()->clear(); }},
    {"empty mime data", [] { QGuiApplication::clipboard()->setMimeData(new QMimeData); }},
    {"a picture only",
     [] {
         auto* data = new QMimeData;
         data->setData("image/png", QByteArray("\x89PNG\r\n\x1a\n", 8));
         QGuiApplication::clipboard()->setMimeData(data);
     }},
    {"an empty text",
     [] {
         auto* data = new QMimeData;
         data->setText(QString());
         QGuiApplication::clipboard()->setMimeData(data);
     }},
};

void PressCtrlV(QWidget* view) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCoreApplication::sendEvent(view, &press);
}

/// Every view under the root that a person can type (and so paste) into.
std::vector<QPlainTextEdit*> EditableTextViews(const QObject& root) {
    std::vector<QPlainTextEdit*> views;
    for (QPlainTextEdit* view : root.findChildren<QPlainTextEdit*>())
        if (!view->isReadOnly())
            views.push_back(view);
    return views;
}

std::set<QString> NamesOf(const std::vector<QPlainTextEdit*>& views) {
    std::set<QString> names;
    for (const QPlainTextEdit* view : views)
        names.insert(view->objectName());
    return names;
}

/// Ctrl+V with each text-less clipboard leaves the view's text alone; a text
/// on the clipboard is then pasted as usual.
void ExpectOnlyTextIsPasted(QPlainTextEdit* view) {
    SCOPED_TRACE(view->objectName().toStdString());
    EXPECT_NE(dynamic_cast<PasteSafeTextEdit*>(view), nullptr) << "an editable text view without the paste guard";
    view->setPlainText("kept");
    for (const ClipboardState& clipboard : kNothingToPaste) {
        clipboard.fill();
        PressCtrlV(view);
        EXPECT_EQ(view->toPlainText(), "kept") << clipboard.name;
    }
    QGuiApplication::clipboard()->setText("pasted");
    view->moveCursor(QTextCursor::End);
    PressCtrlV(view);
    EXPECT_EQ(view->toPlainText(), "keptpasted");
}

class EditorPasteTest : public test::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        script = Script("a.script", "[Main]\r\nTitle=A\r\n[Process]\r\nEcho,x\r\n");
        editor->OpenScript(script, "");
        editor->ShowTab(EditorTab::Source);
    }
    std::string script;
};

TEST_F(EditorPasteTest, EveryEditableViewOfTheEditorIgnoresATextlessClipboard) {
    const std::vector<QPlainTextEdit*> views = EditableTextViews(*editor);
    const std::set<QString> names = NamesOf(views);
    for (const char* expected : {"SynEdit1", "memDepends", "memDisable"})
        EXPECT_TRUE(names.count(expected)) << expected;
    EXPECT_GE(views.size(), 5u);
    for (QPlainTextEdit* view : views)
        ExpectOnlyTextIsPasted(view);
}

TEST_F(EditorPasteTest, PasteButtonWithATextlessClipboardChangesNothing) {
    auto* source = Child<QPlainTextEdit>("SynEdit1");
    auto* paste = Child<QPushButton>("btnPaste");
    const QString before = source->toPlainText();
    for (const ClipboardState& clipboard : kNothingToPaste) {
        clipboard.fill();
        paste->click();
        EXPECT_EQ(source->toPlainText(), before) << clipboard.name;
        EXPECT_FALSE(editor->SourceModified()) << clipboard.name;
    }
    QGuiApplication::clipboard()->setText("Echo,pasted\n");
    source->moveCursor(QTextCursor::Start);
    paste->click();
    EXPECT_EQ(source->toPlainText(), "Echo,pasted\n" + before);
    EXPECT_TRUE(editor->SourceModified());
}

class MainWindowPasteTest : public test::MainWindowFixture {};

TEST_F(MainWindowPasteTest, EveryEditableViewOfTheMainWindowIgnoresATextlessClipboard) {
    TForm1& form = Open();
    const std::vector<QPlainTextEdit*> views = EditableTextViews(form);
    const std::set<QString> names = NamesOf(views);
    for (const char* expected : {"SynEdit1", "memCodeBox", "memNeedFiles1", "memNeedFiles2", "memRulesText",
                                 "memCreateScript", "memConvertOutput"})
        EXPECT_TRUE(names.count(expected)) << expected;
    for (QPlainTextEdit* view : views)
        ExpectOnlyTextIsPasted(view);
    // No editable rich-text view exists that the guard above would miss.
    for (const QTextEdit* rich : form.findChildren<QTextEdit*>())
        EXPECT_TRUE(rich->isReadOnly()) << rich->objectName().toStdString();
}

}  // namespace
}  // namespace qs
