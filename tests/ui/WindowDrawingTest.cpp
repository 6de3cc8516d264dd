// What the windows draw where a person looks: the count-down dialog keeps its
// bar and number apart from its buttons, an input box is as wide as the line
// it offers, a single-script run shows no count of scripts, and a script
// without a logo shows the same picture on the script page and in the editor.
#include "MainWindowFixture.h"

#include "widgets/QtUiHost.h"
#include "editor/ScriptEditor.h"
#include "services/ScriptAttachments.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace qs::test {
namespace {

// The widget's rectangle in the dialog's coordinates: its top-left corner mapped into the dialog,
// with the widget's own size, so widgets nested at different depths can be compared.
QRect InDialog(QWidget* widget, QWidget* dialog) { return {widget->mapTo(dialog, QPoint(0, 0)), widget->size()}; }

TEST(WindowDrawingTest, TheCountDownBarAndNumberLieBetweenTheTextAndTheButtons) {
    QtUiHost host;
    // Yes/No and a single OK give the box different buttons, and the bar and number must clear
    // each set.
    for (const bool yesNo : {true, false}) {
        SCOPED_TRACE(yesNo ? "Yes/No" : "OK");
        bool checked = false;
        // The check runs inside the shown dialog because TimedMessageDialog returns only once the
        // box is answered; `checked` proves the check ran at all.
        WhenDialogShows([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_TRUE(box);
            // The predicate never turns true, so events are pumped for the whole timeout and the
            // box is laid out before anything is measured.
            ProcessEventsUntil([] { return false; }, 50);
            auto* bar = box->findChild<QProgressBar*>("Progress");
            auto* number = box->findChild<QLabel*>("Remaining");
            auto* text = box->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_TRUE(bar && number && text);
            // The count starts at the 30 seconds passed below and is read before it has ticked
            // down.
            EXPECT_EQ(number->text(), "30");
            const QRect barAt = InDialog(bar, box);
            const QRect numberAt = InDialog(number, box);
            // bottom() is the text's last pixel row, so the bar's top may be no higher than that
            // row.
            EXPECT_GE(barAt.top(), InDialog(text, box).bottom()) << "below the text";
            for (QAbstractButton* button : box->buttons()) {
                const QRect buttonAt = InDialog(button, box);
                EXPECT_FALSE(barAt.intersects(buttonAt)) << button->text().toStdString();
                EXPECT_FALSE(numberAt.intersects(buttonAt)) << button->text().toStdString();
                EXPECT_LT(barAt.bottom(), buttonAt.top()) << "above the buttons";
            }
            EXPECT_TRUE(box->rect().contains(barAt));
            checked = true;
            // Answering with the first button ends the dialog, so the call below returns and the
            // next round can start.
            box->buttons().front()->click();
        });
        host.TimedMessageDialog(DialogType::Confirmation, yesNo,
                                "A question that waits for thirty seconds before it answers itself", 30, true);
        EXPECT_TRUE(checked);
    }
}

TEST(WindowDrawingTest, AnInputBoxIsAsWideAsTheLineItOffers) {
    QtUiHost host;
    // The line is far wider than a default input box, so a box kept at its default width would
    // show only a few words of it.
    const std::string line = "Error in line 12 of %BaseDir%/Projects/Demo/Tools/a-long-script-name.script: "
                             "the file C:/some/place/far/away/in/the/tree/setup.inf could not be found";
    int shown = 0, needed = 0, screen = 0;
    WhenDialogShows([&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        ProcessEventsUntil([] { return false; }, 50);
        shown = edit->width();
        needed = edit->fontMetrics().horizontalAdvance(edit->text());
        screen = dialog->screen()->availableGeometry().width();
        // Rejecting the box makes InputBox return no value, which the next line expects.
        qobject_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(host.InputBox("View log line", "Line", line).has_value());
    // A line wider than the screen needs to fill only three quarters of it. For example, with
    // needed at 1400 and a 1024-wide screen, the box must be at least 768 pixels wide.
    EXPECT_GE(shown, std::min(needed, screen * 3 / 4)) << "the box shows the line, not a few words of it";
}

class ProgressAndLogoTest : public MainWindowFixture {};

TEST_F(ProgressAndLogoTest, ASingleScriptRunShowsNoCountOfScripts) {
    Open();
    auto* of = window->findChild<QLabel*>("lblProgressOf");
    ASSERT_TRUE(of);
    Select("Alpha");
    const struct {
        const char* button;
        bool countShown;
    } runs[] = {{"btnPlayScript", false}, {"tbProjectPlay", true}, {"btnPlayScript", false}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.button);
        bool sawCount = false, sawSlash = false;
        // The hook passes the name on first so the labels are set for this script, then samples
        // the slash and the total while the script is still running.
        ui.scriptRunning = [&](const std::string& name) {
            window->ProgressViews().scriptRunning(name);
            sawSlash = !of->isHidden();
            sawCount = !window->findChild<QLabel*>("lblProgressAll")->isHidden();
        };
        QAbstractButton* button = window->findChild<QAbstractButton*>(run.button);
        ASSERT_TRUE(button);
        button->click();
        EXPECT_EQ(sawSlash, run.countShown);
        EXPECT_EQ(sawCount, run.countShown);
    }
}

TEST_F(ProgressAndLogoTest, AScriptWithoutLogoShowsOnePictureOnItsPageAndInTheEditor) {
    Open();
    Select("Beta");
    QLabel* page = nullptr;
    QLabel* editor = nullptr;
    // Two labels share the name imgScriptLogo: the one inside the editor's tab sheet is the
    // editor's, the other is the script page's.
    for (QLabel* label : window->findChildren<QLabel*>("imgScriptLogo"))
        (window->findChild<QWidget*>("tshEditor")->isAncestorOf(label) ? editor : page) = label;
    ASSERT_TRUE(page && editor);
    window->findChild<QPushButton*>("tbEditDescription")->click();
    ASSERT_FALSE(page->pixmap().isNull());
    ASSERT_FALSE(editor->pixmap().isNull());
    // Comparing images compares pixels, so both labels must show the same picture, not just
    // pictures of the same size.
    EXPECT_EQ(page->pixmap().toImage(), editor->pixmap().toImage());
}

TEST_F(ProgressAndLogoTest, ThePathsPageNamesEachOfItsRuleBoxesAboveIt) {
    Open();
    Select("Alpha");
    auto* tabs = window->findChild<QTabWidget*>("pcProject");
    tabs->setCurrentWidget(window->findChild<QWidget*>("tshProjectPaths"));
    ProcessEventsUntil([] { return false; }, 20);
    const struct {
        const char* label;
        const char* box;
        const char* text;
    } named[] = {{"lblNeedFiles1", "memNeedFiles1", "Files that identify a valid source"},
                 {"lblNeedFiles2", "memNeedFiles2", "Else these files"},
                 {"lblRulesText", "memRulesText", "Help shown when the source is refused"}};
    for (const auto& n : named) {
        SCOPED_TRACE(n.label);
        auto* label = window->findChild<QLabel*>(n.label);
        auto* box = window->findChild<QPlainTextEdit*>(n.box);
        ASSERT_TRUE(label && box);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), n.text);
        // The buddy ties each caption to its box for keyboard focus as well as for placement.
        EXPECT_EQ(label->buddy(), box);
        const QPoint labelAt = label->mapTo(window.get(), QPoint(0, 0));
        const QPoint boxAt = box->mapTo(window.get(), QPoint(0, 0));
        EXPECT_LE(labelAt.y() + label->height(), boxAt.y()) << "above its box";
        // Left edges within 10 pixels of each other count as aligned.
        EXPECT_LT(std::abs(labelAt.x() - boxAt.x()), 10) << "over its box";
    }
}

TEST_F(ProgressAndLogoTest, TheAttachmentColumnsAreAsWideAsTheirCaptions) {
    Open();
    Select("Alpha");
    window->findChild<QPushButton*>("btnEditScript")->click();
    window->Editor()->ShowTab(EditorTab::Attachments);
    ProcessEventsUntil([] { return false; }, 20);
    auto* list = window->findChild<QTreeWidget*>("lvAttachments");
    ASSERT_TRUE(list);
    for (int column = 0; column < list->columnCount(); ++column) {
        const QString caption = list->headerItem()->text(column);
        // Each column must be at least 12 pixels wider than its caption's text.
        EXPECT_GE(list->columnWidth(column), list->header()->fontMetrics().horizontalAdvance(caption) + 12)
            << caption.toStdString();
    }
}

TEST_F(ProgressAndLogoTest, TheProgressPageShowsTheRunningScriptsOwnLogo) {
    // The odd 12x7 size lets the checks below tell this logo apart from any other picture by its
    // size alone.
    QImage picture(12, 7, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    std::filesystem::create_directories(temp.file("in"));
    ASSERT_TRUE(picture.save(QString::fromStdString(temp.file("in/me.png")), "PNG"));
    // The picture is stored in scriptA's AuthorEncoded folder and named as its Logo before Open,
    // so the window finds it when it loads the script.
    ASSERT_TRUE(EncodeFile(temp.file("in/me.png"), scriptA, "AuthorEncoded"));
    ASSERT_TRUE(IniWriteString(scriptA, "AuthorEncoded", "Logo", "me.png"));
    Open();
    auto* logo = window->findChild<QLabel*>("imgProgressScript");
    Select("Alpha");
    for (const char* button : {"btnPlayScript", "tbProjectPlay"}) {
        SCOPED_TRACE(button);
        QSize alpha;
        ui.scriptRunning = [&](const std::string& name) {
            window->ProgressViews().scriptRunning(name);
            // The running name is matched either as a path to a.script or as the bare name "a". If
            // Alpha is never seen running, `alpha` stays an empty size and the check below fails.
            if (name.find("a.script") != std::string::npos || name == "a")
                alpha = logo->pixmap().size();
        };
        window->findChild<QAbstractButton*>(button)->click();
        // A size of 12x7 means the progress page shows the logo at its own size, unscaled.
        EXPECT_EQ(alpha, QSize(12, 7));
    }
    QLabel* page = window->findChild<QWidget*>("tshProjectScript")->findChild<QLabel*>("imgScriptLogo");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pixmap().size(), QSize(12, 7)) << "the script page shows it too";
}

}  // namespace
}  // namespace qs::test
