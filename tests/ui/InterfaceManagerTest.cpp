// The interface manager: what users change flows back into the script file
// exactly, sections run through the owner, the engine's changes show, and
// the designer gets the input in design mode.
#include "ui/InterfaceTestSupport.h"

#include "services/ScriptIniFile.h"

#include <QDir>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace qs {
namespace {

using InterfaceManagerTest = test::InterfaceFixture;

// The script every test starts from: CRLF line ends, a leading comment, a padded process line and
// a "; keep me" line that saving must leave byte for byte, plus interface lines for many control
// kinds. pNowhere and pBadList name sections the file lacks, and pRadio3 has no checked option.
constexpr const char* kScript =
    "; settings of the test\r\n"
    "[Main]\r\n"
    "Title=Interface test\r\n"
    "\r\n"
    "[Process]\r\n"
    "  Echo,hello   \r\n"
    "; keep me\r\n"
    "[Interface]\r\n"
    "pEdit=\"Your name\",1,0,10,40,150,21,John,\"__Type your name\"\r\n"
    "pNumber=pNumber,1,2,10,120,50,21,5,1,20,2\r\n"
    "pCheck=\"Tick me\",1,3,10,150,120,18,True,Go_Section\r\n"
    "pCombo=beta,1,4,10,180,120,21,Alpha,Beta,Gamma\r\n"
    "pButton=Go,1,8,10,210,80,25,Go_Section,,True\r\n"
    "pNowhere=Go,1,8,100,210,80,25,Missing_Section\r\n"
    "pList=Items,1,9,300,200,150,80\r\n"
    "pBadList=NoSuchSection,1,9,300,300,150,80\r\n"
    "pRadio1=One,1,11,10,280,60,20,True\r\n"
    "pRadio2=Two,1,11,80,280,60,20,False\r\n"
    "pRadio3=Three,0,11,150,280,60,20\r\n"
    "pFile=/tmp/x.txt,1,13,10,320,200,22\r\n"
    "pDir=/tmp,1,13,10,360,200,22,dir\r\n"
    "pGroup=Choose,1,14,200,320,150,100,A,B,C,1\r\n"
    "pLabel=Label,1,1,10,400,100,18\r\n"
    "\r\n"
    "[Items]\r\n"
    "first=True\r\n"
    "second=0\r\n"
    "[Go_Section]\r\n"
    "Echo,go\r\n";

// Sends a press and a release per character straight to the widget, so the text arrives as user
// input rather than through setText. That is what the change tracking reacts to. Key code 0 leaves
// the character to the event's text alone.
void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Point (3,3) lies inside even the smallest controls here. The release reports no buttons held, as
// a real release does. sendEvent delivers synchronously, so the click's effects have happened when
// this returns.
void Click(QWidget* widget) {
    const QPointF point(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

/// The script with one key line's value replaced, every other byte kept.
std::string WithLine(std::string bytes, const std::string& key, const std::string& value) {
    // start points at the line break before "key=", so the key only matches at a line start and
    // the key must exist after some line break. end is that line's "\r\n". The replaced span runs
    // from just after "\n" up to, but not including, "\r\n", so the line end survives.
    const std::size_t start = bytes.find("\n" + key + "=");
    const std::size_t end = bytes.find("\r\n", start + 1);
    bytes.replace(start + 1, end - start - 1, key + "=" + value);
    return bytes;
}

// Edits stay in memory: the record and the manager are marked changed, yet the file keeps its
// bytes until Save writes only that line.
TEST_F(InterfaceManagerTest, TypedTextReachesTheFileOnSaveAndNothingElseChanges) {
    Load(kScript);
    auto* edit = Find<TInterfaceLabeledEdit>("pEdit");
    // Position 4 is just after "John", so typing "ny" appends and gives "Johnny".
    edit->setCursorPosition(4);
    Type(edit, "ny");
    EXPECT_TRUE(Data("pEdit").Changed);
    EXPECT_TRUE(manager->Changed());
    EXPECT_EQ(ScriptBytes(), kScript) << "nothing is written before Save";

    manager->Save();
    EXPECT_FALSE(manager->Changed());
    EXPECT_EQ(ScriptBytes(), WithLine(kScript, "pEdit", "\"Your name\",1,0,10,40,150,21,Johnny,\"__Type your name\""));

    // A second save without changes writes nothing.
    test::writeFile(script, kScript);
    // The file was just rewritten with the original bytes, so anything this second Save wrote
    // would show as a difference; none must, because the first Save cleared the changed state.
    manager->Save();
    EXPECT_EQ(ScriptBytes(), kScript);
}

TEST_F(InterfaceManagerTest, TypedTextKeepsTheScriptsEncoding) {
    // The lone high byte in Title makes this script non-UTF-8, so each typed character is expected
    // back as a single byte.
    const std::string ansi = "[Main]\r\nTitle=Caf\xE9\r\n[Interface]\r\npEdit=e,1,0,0,0,100,20,x\r\n";
    Load(ansi);
    Type(Find<QLineEdit>("pEdit"), QString::fromUtf16(u"\u00E9\u20AC"));
    manager->Save();
    EXPECT_EQ(IniRead(script, "Interface", "pEdit"), "e,1,0,0,0,100,20,x\xE9\x80");

    const std::string utf8 = "[Main]\r\nTitle=Caf\xC3\xA9\r\n[Interface]\r\npEdit=e,1,0,0,0,100,20,x\r\n";
    Load(utf8);
    // The form is judged from the file's bytes at Load. In this UTF-8 script the same two typed
    // characters come back as five bytes.
    EXPECT_EQ(manager->Form(), TextForm::Utf8);
    Type(Find<QLineEdit>("pEdit"), QString::fromUtf16(u"\u00E9\u4E2D"));
    manager->Save();
    EXPECT_EQ(IniRead(script, "Interface", "pEdit"), "e,1,0,0,0,100,20,x\xC3\xA9\xE4\xB8\xAD");
}

TEST_F(InterfaceManagerTest, AnAnsiScriptsFieldsThatLookLikeUtf8KeepTheirBytes) {
    // Windows-1252 throughout ("\xE9" alone is no UTF-8), yet two fields hold
    // the bytes C3 A9, which UTF-8 would read as one character.
    const std::string ansi = "[Main]\r\nTitle=Caf\xC3\xA9 \xE9t\xE9\r\n[Interface]\r\n"
                             "pLabel=\xC3\xA9t\xE9,1,1,0,0,100,20\r\n"
                             "pFile=/tmp/Caf\xC3\xA9,1,13,0,30,200,22\r\n";
    // ASSERT rather than EXPECT, because every later check depends on the script being read as
    // ANSI.
    Load(ansi);
    ASSERT_EQ(manager->Form(), TextForm::Ansi);
    // Read as ANSI, each of the four bytes becomes its own character; none are merged into one.
    EXPECT_EQ(Find<QLabel>("pLabel")->text(), QString::fromUtf16(u"\u00C3\u00A9t\u00E9"));
    QLineEdit* path = Find<TInterfaceFileBox>("pFile")->Edit();
    EXPECT_EQ(path->text(), QString::fromUtf16(u"/tmp/Caf\u00C3\u00A9"));

    // end(false) moves the cursor to the end without selecting, so the typed "x" appends.
    path->end(false);
    Type(path, "x");
    manager->Save();
    // Only pFile's line changes. Its original C3 A9 bytes survive the round trip, and the saved
    // line gains a trailing "file" option. The label's line is untouched.
    EXPECT_EQ(ScriptBytes(), WithLine(ansi, "pFile", "/tmp/Caf\xC3\xA9x,1,13,0,30,200,22,file"));
}

TEST_F(InterfaceManagerTest, EveryKindOfValueFlowsBack) {
    Load(kScript);
    // The fake dialogs return these answers; the ask fields record what the manager asked with.
    ui.fileAnswer = "/home/user/my file.iso";
    ui.folderAnswer = "/home/user/target";

    Find<TInterfaceSpinEdit>("pNumber")->stepUp();
    Find<TInterfaceComboBox>("pCombo")->activated(2);
    auto* file = Find<TInterfaceFileBox>("pFile");
    // Choosing a file through the dialog must leave the process's current directory as it was.
    const QString folderBefore = QDir::currentPath();
    file->Button()->click();
    EXPECT_EQ(ui.askedTitle, "Open file..");
    EXPECT_EQ(ui.askedFilter, "All Files|*");
    EXPECT_EQ(ui.askedInitial, "/tmp/x.txt");
    EXPECT_EQ(file->Edit()->text(), "/home/user/my file.iso");
    EXPECT_EQ(file->Edit()->toolTip(), "/home/user/my file.iso");
    EXPECT_EQ(QDir::currentPath(), folderBefore);
    Find<TInterfaceFileBox>("pDir")->Button()->click();
    EXPECT_EQ(ui.askedTitle, "Folder");
    EXPECT_EQ(ui.askedInitial, "/tmp");
    auto* group = Find<TInterfaceRadioGroup>("pGroup");
    // Moving the group after Load shows that Save reads the bounds from the widget, not from the
    // line.
    group->move(210, 330);
    group->Items()[2]->click();

    manager->Save();
    // One stepUp takes the value field from 5 to 7; the other fields stay.
    EXPECT_EQ(IniRead(script, "Interface", "pNumber"), "pNumber,1,2,10,120,50,21,7,1,20,2");
    // Index 2 is Gamma, and the line's first field takes the chosen text in place of the original
    // "beta".
    EXPECT_EQ(IniRead(script, "Interface", "pCombo"), "Gamma,1,4,10,180,120,21,Alpha,Beta,Gamma");
    // A value with a space is written in quotes.
    EXPECT_EQ(IniRead(script, "Interface", "pFile"), "\"/home/user/my file.iso\",1,13,10,320,200,22,file")
        << "the box keeps its height of 30 on screen; the line keeps its own";
    // A chosen folder is written with a trailing slash.
    EXPECT_EQ(IniRead(script, "Interface", "pDir"), "/home/user/target/,1,13,10,360,200,22,dir");
    EXPECT_EQ(IniRead(script, "Interface", "pGroup"), "Choose,1,14,210,330,150,100,A,B,C,2")
        << "the group takes its bounds as they now are";
    EXPECT_EQ(IniRead(script, "Interface", "pLabel"), "Label,1,1,10,400,100,18");

    // Typing into the file box, and a cancelled dialog that changes nothing.
    Type(file->Edit(), "x");
    // With no answer the dialog counts as cancelled, so the typed "x" stays and is what gets
    // saved.
    ui.fileAnswer.reset();
    file->Button()->click();
    manager->Save();
    EXPECT_EQ(IniRead(script, "Interface", "pFile"), "\"/home/user/my file.isox\",1,13,10,320,200,22,file");
}

// pRadio1 and pRadio3 stand apart, yet choosing one unticks the other. Save writes False to
// pRadio1 and appends True to pRadio3, which had no such option. pRadio2 was already False, so its
// record is not marked changed.
TEST_F(InterfaceManagerTest, OneRadioButtonOfTheInterfaceIsChosenWhereverItStands) {
    Load(kScript);
    auto* one = Find<TInterfaceRadioButton>("pRadio1");
    auto* three = Find<TInterfaceRadioButton>("pRadio3");
    three->click();
    EXPECT_TRUE(three->isChecked());
    EXPECT_FALSE(one->isChecked());
    manager->Save();
    EXPECT_EQ(IniRead(script, "Interface", "pRadio1"), "One,1,11,10,280,60,20,False");
    EXPECT_EQ(IniRead(script, "Interface", "pRadio2"), "Two,1,11,80,280,60,20,False")
        << "already False: not rewritten";
    EXPECT_EQ(IniRead(script, "Interface", "pRadio3"), "Three,0,11,150,280,60,20,True");
    EXPECT_FALSE(Data("pRadio2").Changed);

    // Clicking a chosen radio button again must not untick it, and its option stays True.
    three->click();
    EXPECT_TRUE(three->isChecked()) << "a chosen radio button stays chosen";
    EXPECT_EQ(Data("pRadio3").Option(0), "True");
}

TEST_F(InterfaceManagerTest, ButtonRunsItsSectionThroughTheOwnerAfterSaving) {
    Load(kScript);
    state.options.ViewLogAfterProcess = true;
    state.WarningsSuppressed = true;
    std::string editLineDuringRun;
    // The handler takes its snapshots while the run is under way. They show the state the owner
    // sees, not the state restored afterwards.
    manager->SetRunSectionHandler([&](const SectionRun& run) {
        runs.push_back(run);
        logOptionDuringRun = state.options.ViewLogAfterProcess;
        editLineDuringRun = IniRead(script, "Interface", "pEdit");
    });
    Type(Find<QLineEdit>("pEdit"), "!");

    // The click saves the interface first, since the handler already reads "John!" from the file.
    // It then hands the section, the stay flag from the last option and the sender record to the
    // owner. During the run the log option is off; afterwards it is restored, and
    // WarningsSuppressed ends up false.
    Find<TInterfaceBitBtn>("pButton")->click();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].section, "Go_Section");
    EXPECT_TRUE(runs[0].stayOnPage) << "last option True";
    EXPECT_EQ(runs[0].sender, &Data("pButton"));
    EXPECT_FALSE(logOptionDuringRun) << "the log does not open after a section of the interface";
    EXPECT_TRUE(state.options.ViewLogAfterProcess) << "and the option is back afterwards";
    EXPECT_FALSE(state.WarningsSuppressed);
    EXPECT_EQ(editLineDuringRun, "\"Your name\",1,0,10,40,150,21,John!,\"__Type your name\"");

    // A section missing from the script gives an info message and no run.
    Find<TInterfaceBitBtn>("pNowhere")->click();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(ui.events.back(), std::string("info: ") + kNoSectionMessage);
}

TEST_F(InterfaceManagerTest, TheLogOptionComesBackWhenTheRunFails) {
    Load(kScript);
    state.options.ViewLogAfterProcess = true;
    // A throwing handler must still get the log option back, and the exception's text is shown as
    // an error.
    manager->SetRunSectionHandler([](const SectionRun&) { throw std::runtime_error("build broke"); });
    Find<TInterfaceBitBtn>("pButton")->click();
    EXPECT_TRUE(state.options.ViewLogAfterProcess);
    EXPECT_EQ(ui.events.back(), "error: build broke");
}

TEST_F(InterfaceManagerTest, SectionsRunOnlyInTheMainWindowsMode) {
    Load(kScript);
    // Outside the main window's mode a button click still saves but runs no section.
    state.Mode = AppMode::Editor;
    Type(Find<QLineEdit>("pEdit"), "!");
    Find<TInterfaceBitBtn>("pButton")->click();
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(manager->Changed()) << "the interface is saved all the same";
}

TEST_F(InterfaceManagerTest, CheckBoxRunsItsSectionWithTheStayOptionReadAsBoolean) {
    struct Case {
        std::string options;
        int runs;
        bool stay;
        std::string lastEvent;
    };
    // Each case is the options after the caption; the checkbox starts ticked, so the click unticks
    // it. A third option is read as a boolean: "1" means stay, "FALSE" means leave, and "maybe"
    // gives an error and no run. A missing section gives the info message. With no section at all
    // nothing runs and nothing is shown.
    const Case cases[] = {
        {"True,Go_Section", 1, false, ""},
        {"True,Go_Section,1", 1, true, ""},
        {"True,Go_Section,FALSE", 1, false, ""},
        {"True,Go_Section,maybe", 0, false, "error: 'maybe' is not a valid boolean value"},
        {"True,Missing_Section", 0, false, std::string("info: ") + kNoSectionMessage},
        {"True", 0, false, ""},
    };
    for (const Case& c : cases) {
        // runs and events are cleared per case, so each case's counts and last event are its own.
        runs.clear();
        ui.events.clear();
        Load("[Interface]\r\npCheck=c,1,3,0,0,100,20," + c.options + "\r\n[Go_Section]\r\nEcho,x\r\n");
        Find<TInterfaceCheckBox>("pCheck")->Box()->click();
        EXPECT_EQ(Data("pCheck").Option(0), "False") << c.options;
        ASSERT_EQ(static_cast<int>(runs.size()), c.runs) << c.options;
        if (c.runs) {
            EXPECT_EQ(runs[0].stayOnPage, c.stay) << c.options;
        }
        // back() on an empty vector is undefined, hence the empty-string guard.
        EXPECT_EQ(ui.events.empty() ? "" : ui.events.back(), c.lastEvent) << c.options;
    }
    // The text of the check box ticks it as well.
    Load(kScript);
    auto* check = Find<TInterfaceCheckBox>("pCheck");
    // Clicking the caption toggles the box and runs the section just as the box does.
    Click(check->Text());
    EXPECT_FALSE(check->Box()->isChecked());
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(InterfaceManagerTest, CheckListWritesTheTickedItemIntoItsSection) {
    Load(kScript);
    auto* list = Find<TInterfaceCheckListBox>("pList");
    // A check list writes at once, without Save: ticking "second" writes 1 over 0, and unticking
    // "first" writes 0 over True.
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(IniRead(script, "Items", "second"), "1");
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(IniRead(script, "Items", "first"), "0");
    EXPECT_EQ(IniRead(script, "Interface", "pLabel"), "Label,1,1,10,400,100,18") << "the rest stays readable";

    // A list whose section is missing says so and writes nothing.
    test::writeFile(script, kScript);
    // Rewriting the original bytes and reloading gives the byte comparison below a clean start.
    Reload();
    // pBadList's section is missing, so it loads no items. An item added by hand and ticked only
    // brings the info message, and the file is left as it was.
    auto* bad = Find<TInterfaceCheckListBox>("pBadList");
    EXPECT_EQ(bad->count(), 0);
    bad->addItem("ghost");
    bad->item(0)->setFlags(bad->item(0)->flags() | Qt::ItemIsUserCheckable);
    bad->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(ui.events.back(), std::string("info: ") + kNoCheckListSectionMessage);
    EXPECT_EQ(ScriptBytes(), kScript);
}

TEST_F(InterfaceManagerTest, TheLanguagesSectionIsUsedWhenTheScriptHasIt) {
    const std::string bytes =
        "[Main]\r\nTitle=t\r\n"
        "[Interface]\r\npEdit=e,1,0,0,0,100,20,english\r\n"
        "[Interface-German]\r\npEdit=e,1,0,0,0,100,20,deutsch\r\n";
    // German has its own section, so that section is loaded and saved. The base Interface line
    // keeps "english".
    state.LanguageName = "German";
    Load(bytes);
    EXPECT_EQ(manager->InterfaceSection(), "Interface-German");
    EXPECT_EQ(state.InterfaceSection, "Interface-German");
    EXPECT_EQ(state.ScriptInterfaceSection, "Interface");
    EXPECT_EQ(state.LanguageInterfaceSection, "Interface-German");
    EXPECT_EQ(Find<QLineEdit>("pEdit")->text(), "deutsch");
    Type(Find<QLineEdit>("pEdit"), "!");
    manager->Save();
    EXPECT_EQ(IniRead(script, "Interface-German", "pEdit"), "e,1,0,0,0,100,20,deutsch!");
    EXPECT_EQ(IniRead(script, "Interface", "pEdit"), "e,1,0,0,0,100,20,english");

    // No French section exists, so the base section is used, though the language name is still
    // formed.
    state.LanguageName = "French";
    Load(bytes);
    EXPECT_EQ(manager->InterfaceSection(), "Interface");
    EXPECT_EQ(manager->Sections().language, "Interface-French");

    state.LanguageName = "_default";
    // The Main Interface key renames the base section to Setup. The "_default" language then uses
    // Setup itself.
    Load("[Main]\r\nInterface=Setup\r\n[Setup]\r\npEdit=e,1,0,0,0,100,20,own\r\n[Setup-German]\r\n");
    EXPECT_EQ(manager->InterfaceSection(), "Setup");
    EXPECT_EQ(manager->Sections().language, "Setup");
    EXPECT_EQ(Find<QLineEdit>("pEdit")->text(), "own");

    state.LanguageName = "German";
    // An empty Setup-German header is still chosen, leaving zero controls.
    Load("[Main]\r\nInterface=Setup\r\n[Setup]\r\npEdit=e,1,0,0,0,100,20,own\r\n[Setup-German]\r\n");
    EXPECT_EQ(manager->InterfaceSection(), "Setup-German");
    EXPECT_EQ(manager->Count(), 0u);
}

TEST_F(InterfaceManagerTest, ValuesAndVisibilitySetByTheScriptShowWithoutDirtyingIt) {
    Load(kScript);
    // Values set by the engine are matched against the script path and the exact control name. The
    // other file and the wrong-case "pedit" change nothing. A combo value is matched to its items
    // ignoring case ("gamma" shows Gamma) and also becomes the record's caption.
    manager->InterfaceValueChanged(script, "pEdit", "Jane");
    manager->InterfaceValueChanged(script, "pNumber", "7");
    manager->InterfaceValueChanged(script, "pCheck", "False");
    manager->InterfaceValueChanged(script, "pCombo", "gamma");
    manager->InterfaceValueChanged(script, "pFile", "/srv/a.iso");
    manager->InterfaceValueChanged(script, "pLabel", "New text");
    manager->InterfaceValueChanged(script, "pRadio2", "True");
    manager->InterfaceValueChanged(dir.file("other.script"), "pEdit", "Other");
    manager->InterfaceValueChanged(script, "pedit", "wrong case");
    EXPECT_EQ(Find<QLineEdit>("pEdit")->text(), "Jane");
    EXPECT_EQ(Find<QSpinBox>("pNumber")->value(), 7);
    EXPECT_FALSE(Find<TInterfaceCheckBox>("pCheck")->Box()->isChecked());
    EXPECT_EQ(Find<QComboBox>("pCombo")->currentText(), "Gamma");
    EXPECT_EQ(Find<TInterfaceFileBox>("pFile")->Edit()->text(), "/srv/a.iso");
    EXPECT_EQ(Find<QLabel>("pLabel")->text(), "New text");
    EXPECT_TRUE(Find<QRadioButton>("pRadio2")->isChecked());
    // Delta is no item of the combo, so both the shown text and the caption stay Gamma.
    manager->InterfaceValueChanged(script, "pCombo", "Delta");
    EXPECT_EQ(Find<QComboBox>("pCombo")->currentText(), "Gamma") << "no such item: unchanged";
    EXPECT_EQ(Data("pCombo").Caption, "Gamma");

    manager->InterfaceVisibilityChanged(script, "pRadio3", true);
    // Hiding a labeled edit hides its label too.
    manager->InterfaceVisibilityChanged(script, "pEdit", false);
    EXPECT_FALSE(Find<QWidget>("pRadio3")->isHidden());
    EXPECT_TRUE(Find<TInterfaceLabeledEdit>("pEdit")->isHidden());
    EXPECT_TRUE(Find<TInterfaceLabeledEdit>("pEdit")->SubLabel()->isHidden());

    // None of these updates mark anything changed, so Save writes nothing.
    EXPECT_FALSE(manager->Changed());
    manager->Save();
    EXPECT_EQ(ScriptBytes(), kScript);
}

TEST_F(InterfaceManagerTest, DesignModeShowsEverythingKeepsInputAndStoresNewBounds) {
    Load(kScript, true);
    std::vector<std::pair<std::string, QEvent::Type>> seen;
    // In design mode every input event reaches this handler with the record of the control it hit.
    // Clicks and typing never act on the controls: no run, the text stays John, and the box stays
    // ticked.
    manager->SetDesignEventHandler([&](TComponentData& data, QWidget*, QEvent* event) {
        seen.emplace_back(data.Name, event->type());
    });
    EXPECT_FALSE(Find<QWidget>("pRadio3")->isHidden()) << "hidden controls show in the designer";
    // The file box's edit gets the box's width less 50.
    EXPECT_EQ(Find<TInterfaceFileBox>("pFile")->Edit()->width(), 200 - 50);

    Click(Find<QWidget>("pButton"));
    Type(Find<QLineEdit>("pEdit"), "x");
    Click(Find<TInterfaceCheckBox>("pCheck")->Text());
    Click(Find<TInterfaceCheckBox>("pCheck")->Box());
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(Find<QLineEdit>("pEdit")->text(), "John");
    EXPECT_TRUE(Find<TInterfaceCheckBox>("pCheck")->Box()->isChecked());
    EXPECT_FALSE(manager->Changed());
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("pButton"), QEvent::MouseButtonPress));
    EXPECT_EQ(seen.back().first, "pCheck") << "a part of a control reports as the control";

    // pButton covers x 10 to 90 and y 210 to 235, so (20,215) falls on it, while (1000,1000) hits
    // no control.
    EXPECT_EQ(manager->DataAt(QPoint(20, 215)), &Data("pButton"));
    EXPECT_EQ(manager->DataAt(QPoint(1000, 1000)), nullptr);
    manager->SetBounds(Data("pEdit"), QRect(20, 50, 160, 25));
    // A 5 by 5 request is stored as 18 by 18, the label's smallest size.
    manager->SetBounds(Data("pLabel"), QRect(0, 0, 5, 5));
    EXPECT_EQ(Find<QWidget>("pEdit")->geometry(), QRect(20, 50, 160, 25));
    manager->Save();
    EXPECT_EQ(IniRead(script, "Interface", "pEdit"), "\"Your name\",1,0,20,50,160,25,John,\"__Type your name\"");
    EXPECT_EQ(IniRead(script, "Interface", "pLabel"), "Label,1,1,0,0,18,18") << "no smaller than the control can be";
}

// A text box's label stands above the box: for a box at the top of the
// interface the build window moves the whole interface down by the room the
// label needs, and what the controls write back keeps the lines' positions.
TEST_F(InterfaceManagerTest, ATextBoxAtTheTopKeepsItsLabelInsideTheBuildWindowsPanel) {
    // pEdit sits at y 0, so the interface shifts down by its label's height plus 3. Every control
    // moves by that reserve: pGroup goes from 60 to 60 plus reserve. Save subtracts it again, so
    // pGroup's line keeps 60.
    const std::string atTop = "[Interface]\r\n"
                              "pEdit=Name,1,0,10,0,150,21,x\r\n"
                              "pLabel=Label,1,1,200,0,100,18\r\n"
                              "pGroup=G,1,14,10,60,150,80,A,B,0\r\n";
    // Shown, as a build window's panel is: shown controls hear of moves at once.
    panel.resize(400, 300);
    panel.show();
    Load(atTop);
    auto* edit = Find<TInterfaceLabeledEdit>("pEdit");
    ASSERT_NE(edit, nullptr);
    const int reserve = manager->TopReserve();
    EXPECT_EQ(reserve, edit->SubLabel()->height() + 3);
    EXPECT_EQ(edit->SubLabel()->y(), 0) << "the label is not cut off by the panel's top edge";
    EXPECT_EQ(edit->geometry(), QRect(10, reserve, 150, 21));
    EXPECT_EQ(Find<QWidget>("pLabel")->pos(), QPoint(200, reserve)) << "the controls keep their places to each other";
    EXPECT_EQ(Find<QWidget>("pGroup")->pos(), QPoint(10, 60 + reserve));

    Find<TInterfaceRadioGroup>("pGroup")->Items()[1]->click();
    manager->Save();
    EXPECT_EQ(IniRead(script, "Interface", "pGroup"), "G,1,14,10,60,150,80,A,B,1") << "the line keeps its position";

    // A box at y 40 has room for its label, so there is no reserve.
    Load("[Interface]\r\npEdit=Name,1,0,10,40,150,21,x\r\n");
    EXPECT_EQ(manager->TopReserve(), 0) << "a box lower down has room for its label";
    EXPECT_EQ(Find<QWidget>("pEdit")->y(), 40);
    // Design mode shows the written positions, even for a box at the top.
    Load(atTop, true);
    EXPECT_EQ(manager->TopReserve(), 0) << "the designer shows the positions as written";
    EXPECT_EQ(Find<QWidget>("pEdit")->y(), 0);
}

TEST_F(InterfaceManagerTest, RecordsAndControlsFindEachOther) {
    Load(kScript);
    // Names are matched exactly. DataOfControl throws for a widget that is no interface control
    // and for null, and the message names the widget if there is one.
    QWidget* edit = manager->FindControl("pEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(manager->FindControl("pedit"), nullptr) << "names are compared exactly";
    EXPECT_EQ(&manager->DataOfControl(edit), &Data("pEdit"));
    QLabel stranger(&panel);
    stranger.setObjectName("stranger");
    try {
        manager->DataOfControl(&stranger);
        ADD_FAILURE();
    } catch (const ENotAnInterfaceComponentException& e) {
        EXPECT_STREQ(e.what(), "Control: stranger");
    }
    try {
        manager->DataOfControl(nullptr);
        ADD_FAILURE();
    } catch (const ENotAnInterfaceComponentException& e) {
        EXPECT_STREQ(e.what(), "Control is undefined");
    }

    // Deleting a control clears its record's link. CreateControls(false) then makes only the
    // missing control and keeps the others; CreateControls(true) makes them all again.
    delete manager->FindControl("pLabel");
    EXPECT_EQ(Data("pLabel").Control, nullptr) << "a control that goes clears its record's link";
    manager->CreateControls(false);
    EXPECT_EQ(manager->FindControl("pEdit"), edit) << "kept without recreate";
    EXPECT_NE(manager->FindControl("pLabel"), nullptr) << "made again";
    manager->CreateControls(true);
    EXPECT_NE(manager->FindControl("pEdit"), edit);
    manager->FreeControls();
    for (std::size_t i = 0; i < manager->Count(); ++i)
        EXPECT_EQ(manager->Items(i).Control, nullptr);
}

TEST_F(InterfaceManagerTest, AddedAndRemovedLines) {
    Load(kScript);
    test::CapturedDeveloperLog log;
    // Add marks the script dirty once and returns the new record's index. A value too short for an
    // interface line throws instead. The added line is written on Save, which logs it at trace
    // level.
    const std::size_t index = manager->Add("pNew", "New,1,1,5,5,50,20", true);
    EXPECT_EQ(manager->IndexOf(&manager->Items(index)), static_cast<int>(index));
    EXPECT_EQ(log.Count("DEBUG", "Script is dirty: " + script), 1);
    EXPECT_THROW(manager->Add("pBad", "a,b", true), EInvalidInterfaceValueException);
    manager->Save();
    EXPECT_EQ(IniRead(script, "Interface", "pNew"), "New,1,1,5,5,50,20");
    EXPECT_EQ(log.Count("TRACE", "Saving interface: pNew = New,1,1,5,5,50,20"), 1);

    TComponentData* data = manager->FindData("pNew");
    manager->CreateControls(false);
    ASSERT_NE(manager->FindControl("pNew"), nullptr);
    // Remove takes the pointer by reference and sets it to null. It also drops the record and its
    // control.
    manager->Remove(data);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(manager->FindData("pNew"), nullptr);
    EXPECT_EQ(manager->FindControl("pNew"), nullptr);
}

TEST_F(InterfaceManagerTest, WebLabelsOpenOnlyWebAndMailAddresses) {
    Load("[Interface]\r\n"
         "pWeb=Web,1,10,0,0,100,20,https://example.org/a?b=1\r\n"
         "pWww=Www,1,10,0,30,100,20,www.example.org\r\n"
         "pMail=Mail,1,10,0,60,100,20,someone@example.org\r\n"
         "pFile=File,1,10,0,90,100,20,file:///etc/passwd\r\n"
         "pPath=Path,1,10,0,120,100,20,/usr/bin/xterm\r\n"
         "pShell=Shell,1,10,0,150,100,20,smb://host/share\r\n");
    std::vector<std::string> opened;
    manager->SetOpenAddressHandler([&](const QString& address) { opened.push_back(address.toStdString()); });
    for (const char* name : {"pFile", "pPath", "pShell", "pWeb", "pWww", "pMail"})
        Click(manager->FindControl(name));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a?b=1", "http://www.example.org",
                                                "mailto:someone@example.org"}));
}

TEST_F(InterfaceManagerTest, ControlThatRemovesItselfWhileClickedDoesNotCrash) {
    Load(kScript);
    // The handler reloads and recreates every control while the clicked control is still handling
    // its click.
    manager->SetRunSectionHandler([this](const SectionRun&) {
        // The main window reloads the interface after a section ran.
        manager->LoadFromFile(script);
        manager->CreateControls(true);
    });
    Find<TInterfaceBitBtn>("pButton")->click();
    Find<TInterfaceCheckBox>("pCheck")->Box()->click();
    // Flushing deferred deletions frees the old controls; the test passes if no crash follows and
    // a new pButton exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(manager->FindControl("pButton"), nullptr);
}

TEST_F(InterfaceManagerTest, ACheckBoxTextFreedByItsOwnSectionRunIsLeftAlone) {
    Load(kScript);
    // QPointer becomes null once the label is destroyed, so the check below can see whether the
    // old text went.
    QPointer<QLabel> text = Find<TInterfaceCheckBox>("pCheck")->Text();
    // This handler flushes deletions inside the run, so the label being clicked is freed before
    // its click handling returns.
    manager->SetRunSectionHandler([this](const SectionRun&) {
        manager->LoadFromFile(script);
        manager->CreateControls(true);
        // The build lets pending deletions run while the click is still being handled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    Click(text);
    EXPECT_TRUE(text.isNull()) << "the old text went with its check box during the run";
    auto* check = Find<TInterfaceCheckBox>("pCheck");
    ASSERT_NE(check, nullptr);
    // The click saved False before the run, so the recreated check box reads that value and shows
    // unticked.
    EXPECT_FALSE(check->Box()->isChecked()) << "the new check box shows the unticked value";
}

}  // namespace
}  // namespace qs
