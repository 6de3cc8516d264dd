/*
 * Tests the designer's rules (unique names, line templates, sizer hit tests, grid snapping, arrow
 * keys, the size frame and the new-object list) and then the designer working on a real script in
 * an editor. The editor tests drive the designer with mouse and key events sent directly, set
 * properties through widgets found by object name, and compare the file's bytes. Adding and
 * removing controls write the file at once, while property edits, drags and keys are read back
 * after the tab is left. Untouched lines, including the [Process] section, are expected to stay
 * byte-identical.
 */
#include "editor/InterfaceDesigner.h"

#include "editor/InterfaceDesignerDialog.h"
#include "editor/InterfaceDesignerRules.h"
#include "editor/ScriptEditor.h"
#include "services/ScriptAttachments.h"
#include "support/TestSupport.h"
#include "ui/ScriptEditorTestSupport.h"
#include "ui/UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

namespace qs {
namespace {

using test::EditorFixture;
using test::readFile;

// ---- the rules --------------------------------------------------------------------

TEST(InterfaceDesignerRulesTest, UniqueNamesFollowTheLargestNumber) {
    struct Case {
        std::vector<std::string> names;
        const char* expected;
    };
    // The number follows the largest numeric suffix among names matching the prefix in any case.
    // "pTextBoxA", "pTextBoxes" and other prefixes are ignored. 2147483647 becomes 2147483648, so
    // the suffix does not wrap.
    const Case cases[] = {
        {{"pTextBox", "pTextBox3", "pTextBoxA"}, "pTextBox4"},
        {{}, "pTextBox1"},
        {{"PTEXTBOX7"}, "pTextBox8"},
        {{"pTextBoxes", "pCheckBox9"}, "pTextBox2"},
        {{"pTextBox2147483647"}, "pTextBox2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeUniqueComponentName("pTextBox", c.names), c.expected);
}

TEST(InterfaceDesignerRulesTest, NewLinesOfEveryTemplate) {
    struct Case {
        std::int32_t type;
        const char* name;
        const char* line;
    };
    // Type 7, the out-of-range type 15 and an empty name all give an empty line, meaning there is
    // no template.
    const Case cases[] = {
        {0, "pTextBox1", "pTextBox1,1,0,0,0,200,18,abc.."},
        {1, "pTextLabel1", "pTextLabel1,1,1,0,0,230,18,8,Normal"},
        {2, "pNumberBox1", "pNumberBox1,1,2,0,0,40,18,1,0,0,\"\""},
        {3, "pCheckBox1", "pCheckBox1,1,3,0,0,200,18,True"},
        {4, "pScrollBox1", "\"\",1,4,0,0,150,18,\"\""},
        {5, "pImage1", "none,1,5,0,0,100,100"},
        {6, "pTextFile1", "none,1,6,0,0,200,200"},
        {8, "pButton1", "Ok,1,8,0,0,80,25,pButton1,0"},
        {9, "pCheckList1", "pCheckList1,1,9,0,0,200,200,\"\""},
        {10, "pWebLabel1", "pWebLabel1,1,10,0,0,200,18,\"\""},
        {11, "pRadioButton1", "pRadioButton1,1,11,0,0,100,20,False"},
        {12, "pBevel1", "pBevel1,1,12,0,0,50,50"},
        {13, "pFileBox1", "\"\",1,13,0,0,200,50"},
        {14, "pRadioGroup1", "pRadioGroup1,1,14,0,0,150,150,Option1,Option2,Option3,1"},
        {7, "pValueEdit1", ""},
        {15, "x", ""},
        {0, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewComponentLine(c.type, c.name), c.line) << c.type;
}

TEST(InterfaceDesignerRulesTest, HitTestSnapAndKeys) {
    // On a 100 by 100 box, points at x or y of 4 or less, or of 96 or more, are border handles:
    // corners give 2, 4, 6 and 8 clockwise from the top left, and edge middles give 1, 3, 5 and 7.
    // Points such as (5,5) and (95,95) are inside, which gives 0.
    const std::pair<QPoint, int> hits[] = {{{0, 0}, 2},  {{4, 50}, 1},  {{4, 96}, 8},  {{50, 0}, 3},
                                           {{50, 96}, 7}, {{96, 0}, 4},  {{96, 50}, 5}, {{96, 96}, 6},
                                           {{50, 50}, 0}, {{5, 5}, 0},   {{95, 95}, 0}};
    for (const auto& [point, hit] : hits)
        EXPECT_EQ(SizerHitTest(point.x(), point.y(), 100, 100), hit) << point.x() << "," << point.y();

    // The edge rounds to the nearest multiple of 20, with exact halves going up: 29 becomes 20, 30
    // becomes 40, -10 becomes 0 and -11 becomes -20.
    const std::pair<int, int> snaps[] = {{29, 20}, {30, 40}, {0, 0}, {-19, -20}, {-10, 0}, {-11, -20}};
    for (const auto& [edge, snapped] : snaps)
        EXPECT_EQ(SnapEdge(edge, 20), snapped) << edge;
    // Moving snaps the top left (29,11 to 20,20). Sizing also snaps the bottom right: x 62 snaps
    // to 60, so the width is 40, and y 14 snaps to 20, which would give a height of 0, so the
    // minimum of 5 is used.
    EXPECT_EQ(SnapRect(QRect(29, 11, 33, 10), 20, true, 5, 5), QRect(20, 20, 33, 10)) << "a move keeps the size";
    EXPECT_EQ(SnapRect(QRect(29, 11, 33, 3), 20, false, 5, 5), QRect(20, 20, 40, 5)) << "a size keeps the minimum";

    // Shift-style sizing cannot shrink below the 5 by 5 minimum, while Down grows the height by 1.
    // A plain move Up lowers the top by 1.
    EXPECT_EQ(ArrowKeyRect(QRect(10, 10, 5, 5), ArrowKey::Left, true, 5, 5), QRect(10, 10, 5, 5));
    EXPECT_EQ(ArrowKeyRect(QRect(10, 10, 5, 5), ArrowKey::Down, true, 5, 5), QRect(10, 10, 5, 6));
    EXPECT_EQ(ArrowKeyRect(QRect(10, 10, 5, 5), ArrowKey::Up, false, 5, 5), QRect(10, 9, 5, 5));
}

TEST(InterfaceDesignerRulesTest, FrameNeedsAnOwnerAndKeepsItsGridInRange) {
    try {
        // Building the frame without an owner throws.
        TSizeControl orphan(nullptr);
        FAIL() << "no exception";
    } catch (const ESizeControlOwner& e) {
        EXPECT_STREQ(e.what(), "TSizeControl.create - Owner must be a TCustomFrom");
    }
    QWidget owner;
    TSizeControl frame(&owner);
    EXPECT_EQ(frame.GridSize(), 8);
    // 20 is accepted, but 51 and -1 are ignored, so the grid stays at 20.
    frame.SetGridSize(20);
    frame.SetGridSize(51);
    frame.SetGridSize(-1);
    EXPECT_EQ(frame.GridSize(), 20);
    EXPECT_EQ(frame.Color, QColor(0xFF, 0x66, 0x33));
}

TEST(InterfaceDesignerRulesTest, TypedLetterPicksTheFirstEntryOfThatCase) {
    TNewObjectDialog dialog;
    // Each typed letter selects the first entry whose caption starts with that letter, matching
    // case exactly. "b" matches nothing, so the previous choice of 10 stays.
    auto type = [&](const char* text) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(text));
        QCoreApplication::sendEvent(dialog.List(), &key);
        return dialog.ChosenType();
    };
    EXPECT_EQ(type("B"), 8) << "Button comes before Bevel";
    EXPECT_EQ(type("W"), 10);
    EXPECT_EQ(type("b"), 10) << "no caption begins with a small b";
    EXPECT_EQ(dialog.List()->count(), 13);
}

// ---- the designer on a real script ----------------------------------------------------

constexpr const char* kHead = "[Main]\r\nTitle=Designer\r\n\r\n[Interface]\r\n";
constexpr const char* kTextBox = "pTextBox1=Name,1,0,20,40,200,18,abc..\r\n";
constexpr const char* kCheckBox = "pCheckBox1=\"Tick me\",1,3,20,80,200,18,True\r\n";
constexpr const char* kHidden = "hidden=Secret,0,1,20,120,100,18\r\n";
constexpr const char* kBevel = "pBevel1=pBevel1,1,12,300,20,50,50\r\n";
// The [Process] section with its comment follows the interface section, so the tests can check
// that text the designer never touches keeps its exact bytes.
constexpr const char* kTail = "\r\n[Process]\r\n; a comment\r\nEcho,hi\r\n";

std::string Lines(std::initializer_list<const char*> lines) {
    std::string text = kHead;
    for (const char* line : lines)
        text += line;
    return text + kTail;
}

class InterfaceDesignerTest : public EditorFixture {
protected:
    // Sizes and shows the editor and switches to the Interface tab before opening the script.
    void Open(const std::string& bytes) {
        script = Script("a.script", bytes);
        editor->resize(1000, 700);
        editor->show();
        editor->ShowTab(EditorTab::Interface);
        editor->OpenScript(script, "");
    }
    InterfaceDesigner& Designer() { return *editor->Designer(); }
    TSizeControl& Frame() { return Designer().Frame(); }
    QWidget* Control(const char* name) { return Designer().Manager().FindControl(name); }
    TComponentData& Data(const char* name) { return *Designer().Manager().FindData(name); }
    std::string Selected() { return Designer().Selected() ? Designer().Selected()->Name : "nil"; }

    void Mouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
        // A move event carries NoButton as its own button. A release holds no buttons, while a
        // press or move holds the given button.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    /// Presses on a control, drags by `delta` and lets go; the control keeps the mouse meanwhile.
    void Drag(QWidget* widget, QPoint at, QPoint delta) {
        Mouse(widget, QEvent::MouseButtonPress, at);
        // A halfway move comes before the final one, so the drag arrives as two steps.
        Mouse(widget, QEvent::MouseMove, at + delta / 2);
        Mouse(widget, QEvent::MouseMove, at + delta);
        Mouse(widget, QEvent::MouseButtonRelease, at + delta);
    }
    // Sends a press and then a release to the frame. As ArrowKeysMoveAndSizeOncePerPress shows,
    // only a release that is not an auto-repeat stores the new bounds.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&Frame(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&Frame(), &release);
    }
    void LeaveTab() { editor->ShowTab(EditorTab::Options); }
    template <class T>
    T* Field(const char* name) {
        T* widget = editor->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void Type(QLineEdit* edit, const QString& text) {
        // setText does not emit textEdited, so the signal is emitted by hand, the way a user's
        // typing would emit it.
        edit->setText(text);
        emit edit->textEdited(text);
    }

    std::string script;
};

TEST_F(InterfaceDesignerTest, ClickSelectsAControlAndShowsItsProperties) {
    const std::string bytes = Lines({kTextBox, kCheckBox, kHidden, kBevel});
    Open(bytes);
    EXPECT_EQ(Field<QComboBox>("cbComponents")->count(), 4);
    // The line's visible field is 0, yet the designer still shows the control.
    EXPECT_TRUE(Control("hidden")->isVisible()) << "hidden controls show in the designer";
    EXPECT_FALSE(Frame().isVisible());

    Mouse(Control("pCheckBox1"), QEvent::MouseButtonPress, QPoint(30, 5));
    Mouse(Control("pCheckBox1"), QEvent::MouseButtonRelease, QPoint(30, 5));
    EXPECT_EQ(Selected(), "pCheckBox1");
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_EQ(Frame().geometry(), Control("pCheckBox1")->geometry());
    EXPECT_EQ(Field<QComboBox>("cbComponents")->currentText(), "pCheckBox1");
    EXPECT_EQ(Field<QStackedWidget>("pgProperties")->currentWidget()->objectName(), "pgCheckBox");
    EXPECT_EQ(Field<QLineEdit>("edCheckBoxTitle")->text(), "Tick me");
    EXPECT_EQ(Field<QComboBox>("cbCheckBoxState")->currentText(), "True");
    EXPECT_TRUE(Field<QCheckBox>("chkComponentVisible")->isChecked());

    // The label above a text box is no control of its own.
    auto* edit = dynamic_cast<TInterfaceLabeledEdit*>(Control("pTextBox1"));
    ASSERT_NE(edit, nullptr);
    // A press on the text box's sublabel changes nothing, so the earlier selection remains.
    const QPoint onLabel = edit->SubLabel()->geometry().center();
    Mouse(Designer().Surface(), QEvent::MouseButtonPress, onLabel);
    EXPECT_EQ(Selected(), "pCheckBox1");

    // Empty space selects the surface: no frame, no name.
    Mouse(Designer().Surface(), QEvent::MouseButtonPress, QPoint(700, 500));
    EXPECT_EQ(Selected(), "nil");
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_EQ(Field<QComboBox>("cbComponents")->currentIndex(), -1);
    EXPECT_EQ(Field<QStackedWidget>("pgProperties")->currentWidget()->objectName(), "pgNone");

    // Choosing a name frames that control; clicks and choices alone write nothing.
    QMetaObject::invokeMethod(Field<QComboBox>("cbComponents"), "activated", Q_ARG(int, 1));
    EXPECT_EQ(Selected(), "pCheckBox1");
    Designer().SelectByName("pBevel1");
    EXPECT_EQ(Frame().geometry(), QRect(300, 20, 50, 50));
    LeaveTab();
    EXPECT_FALSE(Frame().isVisible()) << "a tab change switches the frame off";
    // Selecting, clicking and leaving the tab change no bytes.
    EXPECT_EQ(readFile(script), bytes);
}

TEST_F(InterfaceDesignerTest, DraggingMovesTheControlAndOnlyItsLineChanges) {
    Open(Lines({kTextBox, kCheckBox, kBevel}));
    QWidget* box = Control("pTextBox1");
    // The box moves from (20,40) by (13,7) to (33,47).
    Drag(box, QPoint(10, 5), QPoint(13, 7));
    EXPECT_EQ(Selected(), "pTextBox1") << "one press selects and drags";
    EXPECT_EQ(box->geometry(), QRect(33, 47, 200, 18));
    EXPECT_EQ(Frame().geometry(), box->geometry());

    // Dragged past the surface's corner the pointer stops there.
    Drag(&Frame(), QPoint(10, 5), QPoint(-5000, -5000));
    // The press lands at surface point (43,52). The pointer stops at (0,0), so the box moves by
    // (-43,-52) to (-10,-5).
    EXPECT_EQ(box->pos(), QPoint(33 - 43, 47 - 52));
    // A drag on the frame's inside moves the box by (20,30), from (-10,-5) to (10,25).
    Drag(&Frame(), QPoint(100, 9), QPoint(20, 30));
    EXPECT_EQ(box->pos(), QPoint(10, 25)) << "the frame drags its control";
    LeaveTab();
    EXPECT_EQ(readFile(script), Lines({"pTextBox1=Name,1,0,10,25,200,18,abc..\r\n", kCheckBox, kBevel}));
}

TEST_F(InterfaceDesignerTest, GridSnapsDraggedEdgesButNotKeys) {
    Open(Lines({kBevel}));
    QMenu* menu = Field<QMenu>("mnuInterfaceGrid");
    for (QAction* action : menu->actions())
        if (action->text() == "Grid 20px")
            action->trigger();
    EXPECT_EQ(Designer().GridSize(), 20);
    EXPECT_TRUE(Frame().SnapToGrid);
    // aboutToShow refreshes the check marks, leaving only the chosen size checked.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        EXPECT_EQ(action->isChecked(), action->text() == "Grid 20px") << action->text().toStdString();

    QWidget* bevel = Control("pBevel1");
    // With the grid at 20, an edge 9 past a line snaps back: 309 becomes 300.
    Drag(bevel, QPoint(25, 25), QPoint(9, 0));
    EXPECT_EQ(bevel->geometry(), QRect(300, 20, 50, 50)) << "9 past a line goes back";
    Drag(&Frame(), QPoint(25, 25), QPoint(10, 0));
    EXPECT_EQ(bevel->geometry(), QRect(320, 20, 50, 50)) << "10 past a line goes on; the size stays";
    // Dragging the bottom-right handle by (13,2) moves the right edge from 370 to 383, which snaps
    // to 380 (width 60), and the bottom from 70 to 72, which snaps to 80 (height 60).
    Drag(&Frame(), QPoint(48, 48), QPoint(13, 2));
    EXPECT_EQ(bevel->geometry(), QRect(320, 20, 60, 60)) << "sizing snaps the edges";
    Key(Qt::Key_Right);
    EXPECT_EQ(bevel->pos(), QPoint(321, 20)) << "keys never snap";

    // Drawn grid: dots on the lines only.
    const QImage picture = Designer().Surface()->grab(QRect(0, 0, 30, 30)).toImage();
    EXPECT_EQ(picture.pixelColor(20, 20), QColor(0x80, 0x80, 0x80));
    EXPECT_NE(picture.pixelColor(10, 10), QColor(0x80, 0x80, 0x80));
    LeaveTab();
    EXPECT_EQ(readFile(script), Lines({"pBevel1=pBevel1,1,12,321,20,60,60\r\n"}));
}

TEST_F(InterfaceDesignerTest, ArrowKeysMoveAndSizeOncePerPress) {
    Open(Lines({kTextBox, kCheckBox, kHidden, kBevel}));
    Designer().SelectByName("pCheckBox1");
    int moves = 0;
    auto stored = Frame().OnMoved;
    // Wraps the frame's handler so each stored move is counted, while still passing it on to the
    // original handler.
    Frame().OnMoved = [&](TSizeControl& frame, const QRect& rect) {
        ++moves;
        stored(frame, rect);
    };
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Right);
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(Data("pCheckBox1").Left, 23);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&Frame(), &press);
    // The lone press moves the control to 81, but the auto-repeat release does not store it. The
    // following Key moves it to 82 and stores that.
    QCoreApplication::sendEvent(&Frame(), &repeat);
    EXPECT_EQ(moves, 3) << "a repeated release stores nothing";
    EXPECT_EQ(Data("pCheckBox1").Top, 80);
    Key(Qt::Key_Down);
    EXPECT_EQ(Data("pCheckBox1").Top, 82);

    // Shift+Down grows the height from 18 to 19. The 300 Shift+Left presses shrink the width from
    // 200 until it stops at 10.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Data("pCheckBox1").Height, 19);
    for (int i = 0; i < 300; ++i)
        Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Data("pCheckBox1").Width, 10) << "the control's minimum width";

    // Tab walks the controls in line order, Escape drops the selection.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Selected(), "hidden");
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Selected(), "pTextBox1");
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "pBevel1");
    Key(Qt::Key_Escape);
    EXPECT_EQ(Selected(), "nil");
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_EQ(Field<QComboBox>("cbComponents")->currentIndex(), -1);

    LeaveTab();
    EXPECT_EQ(readFile(script), Lines({kTextBox, "pCheckBox1=\"Tick me\",1,3,23,82,10,19,True\r\n", kHidden, kBevel}));
}

TEST_F(InterfaceDesignerTest, ResizingKeepsTheMinimumSizes) {
    Open(Lines({kTextBox, kBevel}));
    QWidget* bevel = Control("pBevel1");
    Designer().SelectByName("pBevel1");
    // Shrinking from the bottom-right handle stops at the bevel's minimum of 40 by 18.
    Drag(&Frame(), QPoint(48, 48), QPoint(-200, -200));
    EXPECT_EQ(bevel->geometry(), QRect(300, 20, 40, 18)) << "a bevel is at least 40 by 18";
    Drag(&Frame(), QPoint(1, 1), QPoint(20, 10));
    EXPECT_EQ(bevel->geometry(), QRect(300, 20, 40, 18)) << "dragging the top-left corner inwards stops at the minimum";
    // Dragging the left edge by -30 moves the left from 300 to 270 and widens the bevel from 40 to
    // 70.
    Drag(&Frame(), QPoint(1, 9), QPoint(-30, 0));
    EXPECT_EQ(bevel->geometry(), QRect(270, 20, 70, 18));
    LeaveTab();
    EXPECT_EQ(readFile(script), Lines({kTextBox, "pBevel1=pBevel1,1,12,270,20,70,18\r\n"}));
}

TEST_F(InterfaceDesignerTest, PropertyChangesWriteExactlyTheirLine) {
    constexpr const char* kLabel = "pTextLabel1=Hello,1,1,20,200,230,18,8,Normal\r\n";
    constexpr const char* kNumber = "pNumberBox1=pNumberBox1,1,2,20,240,40,18,1,0,0,\"\"\r\n";
    constexpr const char* kCombo = "pScrollBox1=b,1,4,20,280,150,18,a,b\r\n";
    constexpr const char* kFileBox = "pFileBox1=\"\",1,13,20,320,200,50\r\n";
    Open(Lines({kTextBox, kCheckBox, kLabel, kNumber, kCombo, kFileBox}));

    Designer().SelectByName("pCheckBox1");
    Type(Field<QLineEdit>("edCheckBoxTitle"), "Tick it");
    // Unticking Visible writes 0 into the line. The no-progress box becomes the third option, and
    // the missing second option is padded empty. The tooltip is written last with the "__" prefix.
    Field<QCheckBox>("chkComponentVisible")->click();
    Field<QCheckBox>("chkCheckBoxNoProgress")->click();
    Type(Field<QLineEdit>("edComponentTooltip"), "A hint");
    EXPECT_TRUE(Control("pCheckBox1")->isVisible()) << "an invisible control still shows in the designer";
    EXPECT_EQ(Control("pCheckBox1")->toolTip(), "A hint");
    EXPECT_TRUE(Frame().isVisible());
    // The property edit replaces the control object, and the frame has to follow the new one.
    EXPECT_EQ(Frame().Target(), Control("pCheckBox1")) << "the frame follows the remade control";

    Designer().SelectByName("pTextLabel1");
    Field<QPlainTextEdit>("memLabelText")->setPlainText("Two\nlines");
    Field<QComboBox>("cbLabelSize")->setCurrentText("12");
    QMetaObject::invokeMethod(Field<QComboBox>("cbLabelStyle"), "textActivated", Q_ARG(QString, "Bold"));
    EXPECT_EQ(dynamic_cast<QLabel*>(Control("pTextLabel1"))->text(), "Two\nlines");

    Designer().SelectByName("pNumberBox1");
    // The rejected "x9" is overwritten by "99", so only 99 reaches the line.
    Type(Field<QLineEdit>("edNumberMax"), "x9");
    Type(Field<QLineEdit>("edNumberMax"), "99");
    Type(Field<QLineEdit>("edNumberStep"), "5");

    Designer().SelectByName("pScrollBox1");
    // The blank line is dropped, and "c d" is quoted because an unquoted blank would end the
    // field.
    Field<QPlainTextEdit>("memComboItems")->setPlainText("a\n\nb\nc d");

    Designer().SelectByName("pFileBox1");
    // Directory becomes the option "dir". The empty caption is rewritten with nothing in it rather
    // than as "".
    QMetaObject::invokeMethod(Field<QComboBox>("cbFileBoxKind"), "textActivated", Q_ARG(QString, "Directory"));

    LeaveTab();
    EXPECT_EQ(readFile(script),
              Lines({kTextBox, "pCheckBox1=\"Tick it\",0,3,20,80,200,18,True,,True,\"__A hint\"\r\n",
                     "pTextLabel1=Two#$xlines,1,1,20,200,230,18,12,Bold\r\n",
                     "pNumberBox1=pNumberBox1,1,2,20,240,40,18,1,0,99,5\r\n",
                     "pScrollBox1=b,1,4,20,280,150,18,a,b,\"c d\"\r\n", "pFileBox1=,1,13,20,320,200,50,dir\r\n"}));
}

TEST_F(InterfaceDesignerTest, AWindows1252ScriptKeepsItsBytesWhereAFieldLooksLikeUtf8) {
    // "\xE9t\xE9" makes the file Windows-1252; "\xC3\xA9" is two characters of it, not one.
    constexpr const char* kLabel = "pTextLabel1=\xE9t\xE9,1,1,20,200,230,18,8,Normal\r\n";
    Open(Lines({"pCheckBox1=\xC3\xA9,1,3,20,80,200,18,True\r\n", kLabel,
                "pScrollBox1=b,1,4,20,280,150,18,\xC3\xA9,b\r\n"}));

    Designer().SelectByName("pCheckBox1");
    // The two bytes show as the two characters Ã and ©. Appending x and saving puts the original
    // bytes back followed by x, and the untouched label line keeps its 0xE9 bytes.
    EXPECT_EQ(Field<QLineEdit>("edCheckBoxTitle")->text(), QString::fromUtf8("\xC3\x83\xC2\xA9"));
    Type(Field<QLineEdit>("edCheckBoxTitle"), Field<QLineEdit>("edCheckBoxTitle")->text() + "x");
    Designer().SelectByName("pScrollBox1");
    Field<QPlainTextEdit>("memComboItems")->setPlainText(Field<QPlainTextEdit>("memComboItems")->toPlainText() + "\nc");

    LeaveTab();
    EXPECT_EQ(readFile(script), Lines({"pCheckBox1=\xC3\xA9x,1,3,20,80,200,18,True\r\n", kLabel,
                                       "pScrollBox1=b,1,4,20,280,150,18,\xC3\xA9,b,c\r\n"}));
}

TEST_F(InterfaceDesignerTest, EveryTemplateAddsItsLineWithAFreeName) {
    Open(Lines({kTextBox}));
    std::string expected = std::string(kHead) + kTextBox;
    // Each add writes the file at once and selects the new control. Type 0 gets pTextBox2 because
    // pTextBox1 already exists.
    for (const NewComponentChoice& choice : NewComponentChoices()) {
        ASSERT_TRUE(Designer().AddComponentOfType(choice.type)) << choice.caption;
        const std::string name = choice.type == 0 ? "pTextBox2" : std::string(ComponentPrefix(choice.type)) + "1";
        expected += name + "=" + NewComponentLine(choice.type, name) + "\r\n";
        EXPECT_EQ(readFile(script), expected + kTail) << choice.caption;
        EXPECT_EQ(Selected(), name) << "the new control is selected";
        EXPECT_TRUE(Frame().isVisible());
    }
    // Type 7 has no template and is refused. The 14 controls are the one loaded plus 13 added.
    EXPECT_FALSE(Designer().AddComponentOfType(7));
    EXPECT_EQ(Designer().Manager().Count(), 14u);
    EXPECT_EQ(Field<QComboBox>("cbComponents")->count(), 14);
}

TEST_F(InterfaceDesignerTest, TheDialogAddsTheChosenType) {
    Open(Lines({kTextBox}));
    // The hook types W into the list, which selects the web label entry, and then accepts the
    // dialog.
    test::WhenDialogShows([](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("lvNewObjects");
        QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "W");
        QCoreApplication::sendEvent(list, &key);
        static_cast<QDialog*>(dialog)->accept();
    });
    Field<QPushButton>("btnAddComponent")->click();
    EXPECT_EQ(Selected(), "pWebLabel1");
    EXPECT_EQ(readFile(script), Lines({kTextBox, "pWebLabel1=pWebLabel1,1,10,0,0,200,18,\"\"\r\n"}));

    // A rejected dialog adds nothing, so the count stays at 2.
    test::WhenDialogShows([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    Field<QPushButton>("btnAddComponent")->click();
    EXPECT_EQ(Designer().Manager().Count(), 2u);
}

TEST_F(InterfaceDesignerTest, RemoveDeletesTheLineAndSelectsTheNextControl) {
    Open(Lines({kTextBox, kCheckBox, kHidden, kBevel}));
    Designer().SelectByName("pCheckBox1");
    // Removing a control selects the one that moved into its place, or the previous one when it
    // was last. With nothing left, the remove button is disabled and the [Interface] section is
    // empty.
    Field<QPushButton>("btnRemoveComponent")->click();
    EXPECT_EQ(readFile(script), Lines({kTextBox, kHidden, kBevel}));
    EXPECT_EQ(Selected(), "hidden") << "the control now at the removed place";
    Designer().SelectByName("pBevel1");
    Designer().RemoveComponent();
    EXPECT_EQ(Selected(), "hidden") << "the last one before";
    Designer().RemoveComponent();
    Designer().RemoveComponent();
    EXPECT_EQ(Selected(), "nil");
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_FALSE(Field<QPushButton>("btnRemoveComponent")->isEnabled());
    EXPECT_EQ(readFile(script), Lines({}));
}

// The designer writes into the script: a read-only one keeps its bytes, the
// user is told why, and the designer keeps what the script still holds.
TEST_F(InterfaceDesignerTest, AReadOnlyScriptIsNotChangedAndTheUserIsTold) {
    const std::string bytes = Lines({kTextBox, kCheckBox});
    Open(bytes);
    // The file is made read-only (0444). Each failed write should report "Access is denied." once,
    // leave the bytes and the permissions unchanged, and leave no dot-named file behind in the
    // folder.
    std::filesystem::permissions(script, std::filesystem::perms(0444), std::filesystem::perm_options::replace);
    auto deniedErrors = [&] {
        return std::count_if(ui.events.begin(), ui.events.end(), [](const std::string& e) {
            return e.starts_with("error: ") && e.find("Access is denied.") != std::string::npos;
        });
    };

    Designer().SelectByName("pCheckBox1");
    Designer().RemoveComponent();
    EXPECT_EQ(deniedErrors(), 1) << ::testing::PrintToString(ui.events);
    EXPECT_NE(Control("pCheckBox1"), nullptr) << "a control that stays in the script stays in the designer";

    Designer().SelectByName("pCheckBox1");
    Type(Field<QLineEdit>("edCheckBoxTitle"), "Tick it");
    LeaveTab();
    EXPECT_EQ(deniedErrors(), 2) << ::testing::PrintToString(ui.events);
    EXPECT_EQ(readFile(script), bytes);
    EXPECT_EQ(std::filesystem::status(script).permissions(), std::filesystem::perms(0444));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path();
}

TEST_F(InterfaceDesignerTest, PicturesAreAttachedReplacedAndRemovedWithTheirControl) {
    Open(Lines({kTextBox}));
    QImage red(12, 7, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::string first = dir.file("first.png");
    const std::string second = dir.file("second.png");
    ASSERT_TRUE(red.save(QString::fromStdString(first)));
    ASSERT_TRUE(red.scaled(30, 40).save(QString::fromStdString(second)));

    // ui.file supplies the path that the file picker returns. Loading attaches the picture under
    // InterfaceEncoded and sets the caption to its name. Loading another picture deletes the old
    // attachment, and reloading the same name keeps it.
    ASSERT_TRUE(Designer().AddComponentOfType(5));
    ui.file = first;
    Field<QPushButton>("btnImageLoad")->click();
    EXPECT_EQ(Data("pImage1").Caption, "first.png");
    EXPECT_TRUE(AttachedFileExists(script, "InterfaceEncoded", "first.png"));
    ui.file = second;
    Field<QPushButton>("btnImageLoad")->click();
    EXPECT_TRUE(AttachedFileExists(script, "InterfaceEncoded", "second.png"));
    EXPECT_FALSE(AttachedFileExists(script, "InterfaceEncoded", "first.png")) << "the replaced picture goes";
    ui.file = second;
    Field<QPushButton>("btnImageLoad")->click();
    EXPECT_TRUE(AttachedFileExists(script, "InterfaceEncoded", "second.png")) << "reloading the same name keeps it";

    // Fit sets the control's size to the picture's 30 by 40.
    Field<QPushButton>("btnImageFit")->click();
    EXPECT_EQ(QSize(Data("pImage1").Width, Data("pImage1").Height), QSize(30, 40));

    ui.file = dir.file("missing.png");
    // A path that does not exist reports the error and keeps the earlier caption.
    Field<QPushButton>("btnImageLoad")->click();
    EXPECT_EQ(ui.events.back(), "error: An error ocurred when trying to write image on file");
    EXPECT_EQ(Data("pImage1").Caption, "second.png");

    // Removing the control also deletes its attachment.
    Designer().RemoveComponent();
    EXPECT_FALSE(AttachedFileExists(script, "InterfaceEncoded", "second.png"));
    EXPECT_EQ(Designer().Manager().Count(), 1u);
    LeaveTab();
    const std::string bytes = readFile(script);
    EXPECT_EQ(bytes.find("pImage1"), std::string::npos);
    EXPECT_NE(bytes.find("[Interface]\r\n" + std::string(kTextBox)), std::string::npos);
    // Attaching rewrites the whole script in normalised form, so only its lines stay.
    EXPECT_NE(bytes.find("[Process]\r\nEcho,hi\r\n"), std::string::npos) << bytes;
}

TEST_F(InterfaceDesignerTest, HugeAndNegativeBoundsDoNotBreakTheDesigner) {
    constexpr const char* kHuge = "big=Big,1,12,2147483647,-2147483648,2147483647,2147483647\r\n";
    constexpr const char* kNegative = "neg=Neg,1,1,-50,-10,100,18\r\n";
    constexpr const char* kNoNumbers = "odd=Odd,1,x,y,z,w,h\r\n";
    Open(Lines({kHuge, kNegative, kNoNumbers, kTextBox}));
    // Bounds at the limits of int must not make the surface impossibly large.
    EXPECT_LE(Designer().Surface()->minimumWidth(), 300000);
    EXPECT_LE(Designer().Surface()->minimumHeight(), 300000);

    Designer().SelectByName("big");
    EXPECT_TRUE(Frame().isVisible());
    // Three Tabs walk big, neg, odd and then pTextBox1, in line order.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Selected(), "pTextBox1");
    Designer().SelectByName("neg");
    Key(Qt::Key_Right);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Designer().Surface()->grab(QRect(0, 0, 50, 50));
    Key(Qt::Key_Escape);
    EXPECT_EQ(Selected(), "nil");
    // neg covers -50 to 50 across and -10 to 9 down after the Shift+Down, so the point (5,5) falls
    // on its visible part.
    Mouse(Designer().Surface(), QEvent::MouseButtonPress, QPoint(5, 5));
    Mouse(Designer().Surface(), QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_EQ(Selected(), "neg") << "the visible part of a control off the corner can be picked";
    LeaveTab();
    // One Right press moves neg's left from -50 to -49, and Shift+Down grows its height from 18 to
    // 19. The big and odd lines keep their bytes.
    EXPECT_EQ(readFile(script), Lines({kHuge, "neg=Neg,1,1,-49,-10,100,19\r\n", kNoNumbers, kTextBox}));
}

}  // namespace
}  // namespace qs
