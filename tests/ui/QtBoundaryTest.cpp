/*
 * Checks where the program's byte strings meet Qt widgets. TextFormOf picks a text form for a byte
 * string, ToQString shows the bytes in that form, and FromQString turns edited text back into
 * bytes in that form, so a round trip returns the same bytes. It also checks that QtUiHost turns
 * pipe-separated filters into Qt's dialog filter syntax, scales progress totals that do not fit in
 * an int, and clamps values outside the range. Status and log lines must reach the views given to
 * SetViews, and a timed message dialog must return its default on timeout and the clicked button
 * otherwise.
 */
#include "ui/UiTestSupport.h"
#include "widgets/QtText.h"
#include "widgets/QtUiHost.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace qs {
namespace {

// Each case gives the raw bytes, the QString they should show as and the form TextFormOf should
// detect. The third check reads the bytes, writes them back in the detected form and expects the
// same bytes, even for bytes with no mapped character and for an embedded NUL kept by the explicit
// length of 10.
TEST(QtTextTest, BytesCrossAndComeBackInTheFormTheyWereReadIn) {
    struct Case {
        std::string bytes;
        QString shown;
        TextForm form;
    };
    const Case cases[] = {
        {"plain", "plain", TextForm::Ansi},
        {"caf\xE9", QString::fromUtf8("caf\xC3\xA9"), TextForm::Ansi},
        {"caf\xC3\xA9", QString::fromUtf8("caf\xC3\xA9"), TextForm::Utf8},
        {"\x80 euro", QString::fromUtf8("\xE2\x82\xAC euro"), TextForm::Ansi},
        {"odd \x81\x8D\x8F\x90\x9D", QString::fromUtf16(u"odd \u0081\u008D\u008F\u0090\u009D"), TextForm::Ansi},
        {std::string("nul\0inside", 10), QString::fromUtf16(u"nul\u0000inside", 10), TextForm::Ansi},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextFormOf(c.bytes), c.form) << c.bytes;
        EXPECT_EQ(ToQString(c.bytes), c.shown) << c.bytes;
        EXPECT_EQ(FromQString(ToQString(c.bytes), TextFormOf(c.bytes)), c.bytes) << c.bytes;
    }
    // With no form given, FromQString writes Windows-1252: a character outside that set becomes
    // '?', and one inside it becomes its single byte. With the Utf8 form, the same outside
    // character becomes its three UTF-8 bytes.
    EXPECT_EQ(FromQString(QString::fromUtf16(u"\u4E2D \u00E9")), "? \xE9") << "typed text is Windows-1252";
    EXPECT_EQ(FromQString(QString::fromUtf16(u"\u4E2D"), TextForm::Utf8), "\xE4\xB8\xAD");
}

// An explicit form overrides what the bytes look like, so a field follows its file's form and not
// its own content.
TEST(QtTextTest, AFieldIsDecodedInTheFormOfItsWholeFile) {
    // Every byte of an Ansi file is one character, even where the bytes
    // happen to be valid UTF-8, so each comes back as the byte it was.
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    const QString shown = ToQString(everyByte, TextForm::Ansi);
    // Ansi gives one QString character per byte, so 256 bytes give exactly 256 characters; that is
    // what lets the round trip below return every byte.
    ASSERT_EQ(shown.size(), 256);
    EXPECT_EQ(FromQString(shown, TextForm::Ansi), everyByte);
    // The same two bytes read as Ansi give two characters, while read as Utf8 below they give one.
    EXPECT_EQ(ToQString("\xC3\xA9", TextForm::Ansi), QString::fromUtf16(u"\u00C3\u00A9"));
    EXPECT_EQ(ToQString("\x80", TextForm::Ansi), QString::fromUtf16(u"\u20AC"));
    EXPECT_EQ(ToQString("\xC3\xA9", TextForm::Utf8), QString::fromUtf16(u"\u00E9"));
    // Empty input gives a null QString.
    EXPECT_EQ(ToQString("", TextForm::Utf8), QString());
}

TEST(QtUiHostTest, DialogFiltersAndProgressOfAnyRange) {
    // Each description|pattern pair becomes "description (patterns)", pairs are joined by ";;",
    // and ';' between patterns turns into a space; an empty filter stays empty.
    EXPECT_EQ(DialogFilter("Text files|*.txt;*.ini|All|*"), "Text files (*.txt *.ini);;All (*)");
    EXPECT_EQ(DialogFilter(""), "");

    QProgressBar scriptBar, buildBar;
    QLabel status;
    std::vector<std::pair<std::string, int>> logged;
    QtUiHost host;
    // The host only receives pointers and a callback here; the bars, label and logged vector stay
    // owned by the test.
    QtUiHost::Views views;
    views.scriptBar = &scriptBar;
    views.buildBar = &buildBar;
    views.status = &status;
    views.logLineAdded = [&](const std::string& text, int kind) { logged.emplace_back(text, kind); };
    host.SetViews(views);

    host.SetProgress(ProgressBar::Script, 3, 10);
    EXPECT_EQ(scriptBar.maximum(), 10);
    EXPECT_EQ(scriptBar.value(), 3);
    // A total of 1<<35 does not fit in an int, so the bar gets scaled values. 3<<33 over 1<<35 is
    // three quarters, so value*4 must equal maximum*3 whatever scale was chosen.
    host.SetProgress(ProgressBar::Build, 3LL << 33, 1LL << 35);  // beyond an int: scaled, same share
    EXPECT_EQ(4LL * buildBar.value(), 3LL * buildBar.maximum());
    // 12 of 10 clamps to the maximum, and -1 below clamps to zero.
    host.SetProgress(ProgressBar::Script, 12, 10);
    EXPECT_EQ(scriptBar.value(), 10) << "past the end shows the end";
    host.SetProgress(ProgressBar::Script, -1, 10);
    EXPECT_EQ(scriptBar.value(), 0);
    // The bar keeps its value at once and is drawn with the window's next
    // paint: drawing it for every step made a build wait on the style.
    EXPECT_FALSE(scriptBar.updatesEnabled());
    // The test passes only once running events turns updates back on, which is when the deferred
    // paint has happened.
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return scriptBar.updatesEnabled(); }));
    // Status text goes through the same byte conversion as above, so an Ansi high byte shows as
    // its Windows-1252 character.
    host.SetStatus("caf\xE9");
    EXPECT_EQ(status.text(), QString::fromUtf8("caf\xC3\xA9"));
    host.LogLineAdded("line", 2);
    EXPECT_EQ(logged, (std::vector<std::pair<std::string, int>>{{"line", 2}}));
}

// With no dialog handler, a one-second timeout returns the default given as the last argument.
// With a handler that clicks a button, the clicked answer wins even where the default says
// otherwise.
TEST(QtUiHostTest, TimedDialogTakesTheDefaultWhenTimeRunsOutAndAClickBefore) {
    QtUiHost host;
    EXPECT_FALSE(host.TimedMessageDialog(DialogType::Confirmation, true, "Go on?", 1, false));
    EXPECT_TRUE(host.TimedMessageDialog(DialogType::Confirmation, true, "Go on?", 1, true));

    test::WhenDialogShows([](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        // The countdown is shown as a child QProgressBar named Progress.
        EXPECT_NE(box->findChild<QProgressBar*>("Progress"), nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(host.TimedMessageDialog(DialogType::Confirmation, true, "Go on?", 30, false));
    test::WhenDialogShows([](QWidget* dialog) { qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::No)->click(); });
    EXPECT_FALSE(host.TimedMessageDialog(DialogType::Warning, true, "Go on?", 0, true));
}

}  // namespace
}  // namespace qs
