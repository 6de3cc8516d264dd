// The controls made from a script's interface section: one of every type,
// attached pictures and texts, and lines that describe no usable control.
#include "ui/InterfaceTestSupport.h"

#include "widgets/ScriptLogo.h"

#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolButton>

namespace qs {
namespace {

constexpr const char* kEveryControl =
    "; Interface controls of every kind\r\n"
    "[Main]\r\n"
    "Title=Interface test\r\n"
    "\r\n"
    "[Process]\r\n"
    "  Echo,hello\r\n"
    "; a comment\r\n"
    "[Interface]\r\n"
    "pEdit=\"Your name\",1,0,10,40,150,21,John,\"__Type your name\"\r\n"
    "pLabel=\"Big text#$Xsecond line\",1,1,10,70,200,40,12,bold\r\n"
    "pSmall=small,1,1,10,100,10,10\r\n"
    "pNumber=pNumber,1,2,10,120,50,21,5,1,20,2\r\n"
    "pCheck=\"Tick me\",1,3,10,150,120,18,True\r\n"
    "pCombo=beta,1,4,10,180,120,21,Alpha,Beta,Gamma\r\n"
    "pImage=none,1,5,300,10,60,60\r\n"
    "pText=readme.txt,1,6,300,80,150,100\r\n"
    "pButton=Go,1,8,10,210,80,25,Go_Section,,True\r\n"
    "pList=Items,1,9,300,200,150,80\r\n"
    "pWeb=\"Home page\",1,10,10,250,100,18,http://example.invalid/a#$xb\r\n"
    "pRadio1=One,1,11,10,280,60,20,True\r\n"
    "pRadio2=Two,1,11,80,280,60,20,False\r\n"
    "pRadio3=Three,0,11,150,280,60,20\r\n"
    "pBevel=pBevel,1,12,5,5,400,400\r\n"
    "pFile=/tmp/x.txt,1,13,10,320,200,22\r\n"
    "pGroup=Choose,1,14,200,320,150,100,A,B,C,1\r\n"
    "[Items]\r\n"
    "first=True\r\n"
    "second=0\r\n"
    "third=1\r\n"
    "[Go_Section]\r\n"
    "Echo,go\r\n";

using InterfaceControlsTest = test::InterfaceFixture;

// Loads the script and expects 17 records, one for each [Interface] line, so the three radio lines
// count apiece. A freshly loaded script reports no change, either as a whole or on any record, and
// every record has a control.
TEST_F(InterfaceControlsTest, EveryTypeShowsItsLine) {
    Load(kEveryControl);
    ASSERT_EQ(manager->Count(), 17u);
    EXPECT_FALSE(manager->Changed());
    for (std::size_t i = 0; i < manager->Count(); ++i) {
        EXPECT_FALSE(manager->Items(i).Changed) << manager->Items(i).Name;
        EXPECT_NE(manager->Items(i).Control, nullptr) << manager->Items(i).Name;
    }

    // The eighth field is the edit's text, and the "__" field becomes the tooltip with its prefix
    // removed. The caption goes to a separate sublabel placed above the box rather than into the
    // box itself.
    auto* edit = Find<TInterfaceLabeledEdit>("pEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), QRect(10, 40, 150, 21));
    EXPECT_EQ(edit->text(), "John");
    EXPECT_EQ(edit->toolTip(), "Type your name");
    ASSERT_NE(edit->SubLabel(), nullptr);
    EXPECT_EQ(edit->SubLabel()->text(), "Your name");
    EXPECT_LT(edit->SubLabel()->geometry().bottom(), edit->y()) << "the label stands above the edit box";
    EXPECT_FALSE(edit->isHidden());

    auto* label = Find<TInterfaceLabel>("pLabel");
    ASSERT_NE(label, nullptr);
    // A "#$" marker followed by a capital X still becomes a line break, so the letter is matched
    // regardless of case.
    EXPECT_EQ(label->text(), "Big text\nsecond line");
    // The expected size is worked out through LabelPointSize at the widget's own DPI, so the check
    // holds on any screen. An absent size option gives the default size.
    EXPECT_EQ(label->font().pointSize(), LabelPointSize("12", label->logicalDpiY()));
    EXPECT_TRUE(label->font().bold());
    auto* small = Find<TInterfaceLabel>("pSmall");
    ASSERT_NE(small, nullptr);
    // The line asks for 10 by 10, but the label grows to 18 by 18.
    EXPECT_EQ(small->size(), QSize(18, 18)) << "a label is at least 18 by 18";
    EXPECT_EQ(small->font().pointSize(), LabelPointSize("", small->logicalDpiY()));
    EXPECT_FALSE(small->font().bold());

    // The options after the geometry are read in the order value, minimum, maximum, step: 5, 1,
    // 20, 2.
    auto* number = Find<TInterfaceSpinEdit>("pNumber");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->value(), 5);
    EXPECT_EQ(number->minimum(), 1);
    EXPECT_EQ(number->maximum(), 20);
    EXPECT_EQ(number->singleStep(), 2);

    auto* check = Find<TInterfaceCheckBox>("pCheck");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->Box()->isChecked());
    EXPECT_EQ(check->Text()->text(), "Tick me");
    EXPECT_TRUE(check->Text()->wordWrap());

    // The options after the geometry are the items. The caption "beta" selects the item "Beta".
    auto* combo = Find<TInterfaceComboBox>("pCombo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "Beta") << "the caption picks its item without regard to case";
    EXPECT_FALSE(combo->isEditable());

    // A caption of "none" with no author logo shows the default logo. "readme.txt" is never
    // attached, so the text control stays empty and read-only.
    auto* image = Find<TInterfaceImage>("pImage");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixmap().toImage(), DefaultScriptLogo().toImage()) << "no picture and no author logo";
    auto* text = Find<TInterfaceRichEdit>("pText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->document()->isEmpty()) << "the attachment is missing";

    // The button's options are the section to run, an empty glyph name and "True". An empty glyph
    // leaves the icon null.
    auto* button = Find<TInterfaceBitBtn>("pButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Go");
    EXPECT_TRUE(button->icon().isNull());

    // The list's entries are the keys of the [Items] section. "True" and "1" check an entry and
    // "0" leaves it unchecked.
    auto* list = Find<TInterfaceCheckListBox>("pList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "first");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);

    // The "#$x" in the address option expands to a line break, and the tooltip repeats the
    // address.
    auto* web = Find<TInterfaceJanWeblabel>("pWeb");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->text(), "Home page");
    EXPECT_EQ(web->Address(), "http://example.invalid/a\nb");
    EXPECT_EQ(web->toolTip(), web->Address());

    // pRadio3 has no eighth field, so it starts unchecked. Its visible field of 0 hides it.
    auto* radio1 = Find<TInterfaceRadioButton>("pRadio1");
    auto* radio2 = Find<TInterfaceRadioButton>("pRadio2");
    auto* radio3 = Find<TInterfaceRadioButton>("pRadio3");
    ASSERT_TRUE(radio1 && radio2 && radio3);
    EXPECT_TRUE(radio1->isChecked());
    EXPECT_FALSE(radio2->isChecked());
    EXPECT_FALSE(radio3->isChecked());
    EXPECT_TRUE(radio3->isHidden()) << "visible field 0";

    // The bevel lets mouse events pass through to the controls it covers. A lower child index
    // means it is painted earlier, so it sits under the edit even though its line comes later.
    auto* bevel = Find<TInterfaceBevel>("pBevel");
    ASSERT_NE(bevel, nullptr);
    EXPECT_TRUE(bevel->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LT(panel.children().indexOf(bevel), panel.children().indexOf(edit))
        << "a frame made after an edit box still lies beneath it";

    // The box's height is forced to 30 whatever the line says (22 here). Its parts are named by
    // appending "editbox" and "button" to the control's name, and they are placed from the width:
    // the edit is 200 - 36 wide and the button sits at x = 200 - 29.
    auto* file = Find<TInterfaceFileBox>("pFile");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->geometry(), QRect(10, 320, 200, 30)) << "the file box is 30 high";
    EXPECT_EQ(file->Edit()->objectName(), "pFileeditbox");
    EXPECT_EQ(file->Edit()->text(), "/tmp/x.txt");
    EXPECT_EQ(file->Edit()->geometry(), QRect(5, 4, 200 - 36, 18));
    EXPECT_EQ(file->Button()->objectName(), "pFilebutton");
    EXPECT_EQ(file->Button()->geometry(), QRect(200 - 29, 2, 26, 24));
    EXPECT_EQ(file->Button()->toolTip(), "Click to select");
    EXPECT_EQ(Data("pFile").Options, std::vector<std::string>{"file"});
    EXPECT_FALSE(Data("pFile").Changed) << "the added option alone does not change the script";

    // With items A, B, C and a final 1, index 1 selects B.
    auto* group = Find<TInterfaceRadioGroup>("pGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Choose");
    ASSERT_EQ(group->Items().size(), 3);
    EXPECT_EQ(group->Items()[2]->text(), "C");
    EXPECT_EQ(group->ItemIndex(), 1);
}

// The last option is taken as the index. An index of -1, of 7 (past the 2 items) or of "x" selects
// nothing, and so does a line with no options. In pOnly the lone "0" is used as the index, so no
// items remain, and pNone keeps 2 items because its -1 is not counted as an item.
TEST_F(InterfaceControlsTest, RadioGroupIndexOutsideItsItemsChoosesNone) {
    Load("[Interface]\r\n"
         "pNone=a,1,14,0,0,100,100,A,B,-1\r\n"
         "pFar=a,1,14,0,0,100,100,A,B,7\r\n"
         "pWord=a,1,14,0,0,100,100,A,B,x\r\n"
         "pEmpty=a,1,14,0,0,100,100\r\n"
         "pOnly=a,1,14,0,0,100,100,0\r\n");
    for (const char* name : {"pNone", "pFar", "pWord", "pEmpty", "pOnly"}) {
        auto* group = Find<TInterfaceRadioGroup>(name);
        ASSERT_NE(group, nullptr) << name;
        EXPECT_EQ(group->ItemIndex(), -1) << name;
    }
    EXPECT_EQ(Find<TInterfaceRadioGroup>("pNone")->Items().size(), 2);
    EXPECT_TRUE(Find<TInterfaceRadioGroup>("pOnly")->Items().isEmpty());
}

/// Attaches a file made from the bytes to the script's folder.
void Attach(const std::string& script, const test::ScopedTempDir& dir, const std::string& name,
            const std::string& bytes, std::string_view folder = kInterfaceAttachmentFolder) {
    // Writes the bytes under "source/" in the temp folder, then encodes them into the script's
    // attachment folder. A failing ASSERT here ends only this helper, not the calling test.
    const std::string source = dir.file("source/" + name);
    test::writeFile(source, bytes);
    ASSERT_TRUE(EncodeFile(source, script, folder)) << name;
}

// Encodes a red 4 by 4 picture as PNG in memory. The 4 by 4 size is what tells an attached picture
// apart from the default logo.
std::string PngBytes() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Sends a left press and then a release at (2,2) directly to the widget, with no button held
// during the release.
void Click(QWidget* widget) {
    const QPointF point(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

TEST_F(InterfaceControlsTest, AttachedPicturesAndTextsShowAndOpen) {
    // The script is written first, the attachments are encoded into it, and Reload then builds the
    // controls from the combined file.
    test::writeFile(script,
                    "[Interface]\r\n"
                    "pImage=pic.png,1,5,0,0,40,40\r\n"
                    "pNone=none,1,5,0,0,40,40\r\n"
                    "pEscape=../pic.png,1,5,0,0,40,40\r\n"
                    "pRtf=readme.rtf,1,6,0,0,100,100\r\n"
                    "pPlain=plain.txt,1,6,0,0,100,100\r\n"
                    "pMissing=gone.txt,1,6,0,0,100,100\r\n"
                    "pGlyph=Go,1,8,0,0,80,25,Sec,pic.png\r\n"
                    "pNoGlyph=Go,1,8,0,0,80,25,Sec,gone.png\r\n"
                    "pEdit=e,1,0,0,0,100,20,old\r\n"
                    "[Sec]\r\n"
                    "Echo,x\r\n");
    Attach(script, dir, "pic.png", PngBytes());
    // The RTF escape \'e9 must come out as é, and the lone byte 0xE9 in the plain text, which is
    // not valid UTF-8, must still read as é.
    Attach(script, dir, "readme.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\b Bold\\b0  caf\\'e9\\par next}");
    Attach(script, dir, "plain.txt", "plain caf\xE9");
    Reload();

    const QImage noLogo = DefaultScriptLogo().toImage();
    EXPECT_EQ(Find<TInterfaceImage>("pImage")->pixmap().size(), QSize(4, 4));
    EXPECT_EQ(Find<TInterfaceImage>("pNone")->pixmap().toImage(), noLogo);
    // A name that climbs out of the folder with "../" is treated like no picture at all.
    EXPECT_EQ(Find<TInterfaceImage>("pEscape")->pixmap().toImage(), noLogo) << "only plain attachment names are used";
    EXPECT_EQ(Find<TInterfaceRichEdit>("pRtf")->toPlainText(), QString::fromUtf8("Bold caf\xC3\xA9\nnext"));
    EXPECT_EQ(Find<TInterfaceRichEdit>("pPlain")->toPlainText(), QString::fromUtf8("plain caf\xC3\xA9"));
    EXPECT_TRUE(Find<TInterfaceRichEdit>("pMissing")->toPlainText().isEmpty());
    // The fourth button option names an attached picture to use as the icon. A name that is not
    // attached leaves the icon null.
    EXPECT_FALSE(Find<TInterfaceBitBtn>("pGlyph")->icon().isNull());
    EXPECT_TRUE(Find<TInterfaceBitBtn>("pNoGlyph")->icon().isNull());

    std::vector<std::string> opened;
    std::string fileWhenOpened;
    // The handler records "folder/name" and reads pEdit from the script file at the moment the
    // file opens, which shows whether pending edits were already saved.
    manager->SetOpenAttachmentHandler([&](const std::string& file, const std::string& folder, const std::string& name) {
        opened.push_back(folder + "/" + name);
        fileWhenOpened = IniRead(file, "Interface", "pEdit");
        return true;
    });
    // Changes pEdit's text from "old" to "new" and marks the record dirty, so the next save
    // rewrites that line.
    Data("pEdit").SetOption(0, "new");
    Data("pEdit").MarkDirty();
    // Pictures with no attachment, or with an escaping name, never reach the handler.
    Click(Find<TInterfaceImage>("pNone"));
    Click(Find<TInterfaceImage>("pEscape"));
    EXPECT_TRUE(opened.empty());
    Click(Find<TInterfaceImage>("pImage"));
    EXPECT_EQ(opened, std::vector<std::string>{"InterfaceEncoded/pic.png"});
    EXPECT_EQ(fileWhenOpened, "e,1,0,0,0,100,20,new") << "the interface is saved before the file opens";

    // With an author logo, a picture without an attachment shows the logo.
    Attach(script, dir, "authorlogo.jpg", PngBytes(), kAuthorFolder);
    // Once an author logo is attached, pNone shows that 4 by 4 picture instead of the default
    // logo.
    Reload();
    EXPECT_EQ(Find<TInterfaceImage>("pNone")->pixmap().size(), QSize(4, 4));
}

TEST_F(InterfaceControlsTest, LinesThatDescribeNoUsableControlNeitherCrashNorStopTheOthers) {
    test::CapturedDeveloperLog log;
    // A caption 100000 characters long.
    std::string longCaption(100000, 'w');
    std::string script_ = "[Interface]\r\n"
                          "pSix=a,1,1,10,10,100\r\n"
                          "pSeven=a,1,7,10,10,100,18\r\n"
                          "pHigh=a,1,99,10,10,100,18\r\n"
                          "pNegative=a,1,-1,10,10,100,18\r\n"
                          "pHuge=a,1,1,2147483647,-2147483648,2147483647,2147483647\r\n"
                          "pNoNumbers=a,1,x,y,z,w,h\r\n"
                          "pLong=" + longCaption + ",1,1,0,0,50,20\r\n" +
                          std::string("pNul=a\0b,1,1,0,0,50,20\r\n", 24) +
                          "pHigh8=\xE9\xFF\x80,1,4,0,0,50,20,\xE9\xFF\x80\r\n"
                          "no equals sign here\r\n"
                          "pLast=end,1,1,0,0,50,20";  // no line end
    Load(script_);

    // Six fields are too few, so no record is made and exactly one error naming the line is logged
    // (note the two spaces after "Name:").
    EXPECT_EQ(manager->FindData("pSix"), nullptr);
    EXPECT_EQ(log.Count("ERROR", "Invalid interface component definition: Name:  pSix"), 1);
    // Types 7, 99 and -1 keep their record but get no control, and each one logs its type once.
    for (const char* name : {"pSeven", "pHigh", "pNegative"}) {
        ASSERT_NE(manager->FindData(name), nullptr) << name;
        EXPECT_EQ(manager->FindControl(name), nullptr) << name;
    }
    EXPECT_EQ(log.Count("ERROR", "Unsupported interface element type: 7"), 1);
    EXPECT_EQ(log.Count("ERROR", "Unsupported interface element type: 99"), 1);
    EXPECT_EQ(log.Count("ERROR", "Unsupported interface element type: -1"), 1);

    QWidget* huge = manager->FindControl("pHuge");
    ASSERT_NE(huge, nullptr);
    // The record keeps the raw bounds, while the widget is clamped so that its right edge stays
    // within 200000.
    EXPECT_EQ(Data("pHuge").Left, 2147483647) << "the record keeps what the line says";
    EXPECT_LE(huge->geometry().right(), 200000);

    // A non-numeric type falls back to 1, and non-numeric bounds fall back to 10, 10, 100, 18.
    EXPECT_EQ(Data("pNoNumbers").ControlType, 1);
    EXPECT_EQ(Find<QWidget>("pNoNumbers")->geometry(), QRect(10, 10, 100, 18));
    EXPECT_EQ(Find<TInterfaceLabel>("pLong")->text().size(), 100000);
    EXPECT_NE(manager->FindData("pNul"), nullptr);
    // The bytes E9, FF and 80 in both the caption and the item read as é, ÿ and €.
    EXPECT_EQ(Find<TInterfaceComboBox>("pHigh8")->currentText(), QString::fromUtf16(u"\u00E9\u00FF\u20AC"));
    EXPECT_NE(manager->FindControl("pLast"), nullptr);

    // Saving another line leaves the lines without a control as they were.
    const std::string before = ScriptBytes();
    Data("pLast").Caption = "changed";
    Data("pLast").MarkDirty();
    manager->Save();
    std::string expected = before;
    expected.replace(expected.find("pLast=end"), std::string("pLast=end").size(), "pLast=changed");
    EXPECT_EQ(ScriptBytes(), expected);
}

}  // namespace
}  // namespace qs
