// The rich-text reader of the interface's text box.
#include "widgets/RtfText.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>

namespace qs {
namespace {

// Joins the text of every run in order and drops all formatting, so a case can be compared as one
// string.
QString PlainText(const std::vector<RtfRun>& runs) {
    QString text;
    for (const RtfRun& run : runs)
        text += run.text;
    return text;
}

// Each case pairs an input with the plain text expected once font and colour tables, info and
// picture groups, and binary data have been skipped.
TEST(InterfaceRtfTextTest, TextOfCommonFilesWithoutTheirTables) {
    struct Case {
        std::string rtf;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier;}}"
         "{\\colortbl ;\\red255\\green0\\blue0;}"
         "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\\pard\\f0\\fs20 Hello\\par World\\par}",
         "Hello\nWorld\n"},
        {"{\\rtf1 caf\\'e9 \\'80 end}", QString::fromUtf16(u"caf\u00E9 \u20AC end")},
        {"{\\rtf1 \\u20013?x \\uc2\\u-3912ab y}", QString::fromUtf16(u"\u4E2Dx \uF0B8 y")},
        {"{\\rtf1 a\\tab b\\line c\\~d\\{\\}\\\\}", QString::fromUtf16(u"a\tb\nc\u00A0d{}\\")},
        {"{\\rtf1 {\\info{\\title secret}}{\\pict\\pngblip 89504e47}shown}", "shown"},
        {"{\\rtf1 raw\r\nline}", "rawline"},
        {"{\\rtf1 \\bin4 {}}}x}", "x"},
    };
    // The RTF source is streamed as the failure message, so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(PlainText(ReadRtf(c.rtf)), c.text) << c.rtf;
}

TEST(InterfaceRtfTextTest, FormatsOfTheRuns) {
    const std::vector<RtfRun> runs = ReadRtf(
        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "plain \\b bold\\b0  {\\i italic} \\ul under\\ulnone  \\fs32 big\\fs0  \\cf1 red\\cf2 blue\\cf9 none\\plain end}");
    // Returns the first run whose text contains the needle, or null; the ASSERT on "bold" guards
    // the later dereferences only for that run.
    auto runWith = [&](const QString& text) -> const RtfRun* {
        for (const RtfRun& run : runs)
            if (run.text.contains(text))
                return &run;
        return nullptr;
    };
    ASSERT_NE(runWith("bold"), nullptr);
    EXPECT_TRUE(runWith("bold")->bold);
    EXPECT_FALSE(runWith("plain")->bold);
    EXPECT_TRUE(runWith("italic")->italic);
    EXPECT_FALSE(runWith("italic")->bold);
    EXPECT_TRUE(runWith("under")->underline);
    // \fs counts half-points, so \fs32 is expected to give a 16-point run.
    EXPECT_EQ(runWith("big")->pointSize, 16);
    EXPECT_EQ(runWith("red")->color, QColor(255, 0, 0));
    EXPECT_EQ(runWith("blue")->color, QColor(0, 0, 255));
    EXPECT_FALSE(runWith("none")->color.isValid()) << "a colour the table lacks is the default";
    EXPECT_FALSE(runWith("end")->underline);

    QTextDocument document;
    FillDocument(document, runs);
    // The source has two spaces after \b0: the first ends the control word and the second is text,
    // which gives the single space in "bold italic".
    EXPECT_TRUE(document.toPlainText().startsWith("plain bold italic under big red"));
}

// Every damaged input only has to be read and put into a document without a crash or hang; two of
// them also have their recovered text checked.
TEST(InterfaceRtfTextTest, DamagedFilesGiveWhatCouldBeRead) {
    // The literal holds an embedded NUL, so its length comes from sizeof minus the terminator, not
    // from strlen.
    const char nulText[] = "{\\rtf1 nul\0inside\xff}";
    const std::string damaged[] = {
        "",
        "{\\rtf",
        "{\\rtf1 text",
        "{\\rtf1 }}}}} after",
        std::string(100000, '{') + "deep",
        "{\\rtf1 \\'",
        "{\\rtf1 \\'zz",
        "{\\rtf1 \\u",
        "{\\rtf1 \\u99999999999999999999 x}",
        "{\\rtf1 \\fs-99999999999999 x\\cf-5 y}",
        "{\\rtf1 \\bin999999999",
        "{\\rtf1 \\" + std::string(5000, 'a') + " tail}",
        std::string(nulText, sizeof nulText - 1),
    };
    for (const std::string& bytes : damaged) {
        std::vector<RtfRun> runs = ReadRtf(bytes);
        QTextDocument document;
        FillDocument(document, runs);
    }
    // Surplus closing braces are ignored, and the text after them is kept, including its leading
    // space.
    EXPECT_EQ(PlainText(ReadRtf("{\\rtf1 }}}}} after")), " after");
    // 100000 unclosed groups must neither exhaust the stack nor lose the text.
    EXPECT_EQ(PlainText(ReadRtf(std::string(100000, '{') + "deep")), "deep");
    // The signature must be at the very first byte; leading whitespace rejects the input.
    EXPECT_TRUE(LooksLikeRtf("{\\rtf1"));
    EXPECT_FALSE(LooksLikeRtf(" {\\rtf1"));
    EXPECT_FALSE(LooksLikeRtf("plain"));
}

}  // namespace
}  // namespace qs
