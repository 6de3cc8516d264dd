/*
 * Tests search and replace at three levels: the plain helpers that place the confirmation dialog
 * and keep the search history, the SearchReplace function run on a QTextDocument, and EditorSearch
 * bound to a QPlainTextEdit with its dialogs. Document cases are written in a marked notation that
 * Parse turns into text plus a cursor and Render turns back, so each case compares one string.
 * EditorSearch reads and writes a shared SearchState and reports beeps and questions through the
 * host, whose recorded events the tests check. Dialogs are driven by callbacks registered with
 * WhenDialogShows before the call that opens them, finding widgets by object name.
 */
#include "editor/SearchReplace.h"

#include "engine/LanguageManager.h"
#include "engine/UiHost.h"
#include "ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>

// Texts in failures as text, not as code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace qs {
namespace {

// --- Plain values -------------------------------------------------------------

TEST(SearchPlacementTest, TheQuestionGoesBesideTheMatchAndAboveItInTheLowerThird) {
    // Each case gives the editor rectangle, the match's x and its line's top and bottom, and the
    // expected top-left corner of a 300 by 120 dialog.
    struct Case {
        ScreenRect editor;
        int x, top, bottom;
        ScreenPoint place;
    };
    // The rectangle reads as left, top, right, bottom, as the cases show: the editor spans 100 to
    // 700 across and 100 to 400 down, so its two-thirds line is at 300.
    const ScreenRect wide{100, 100, 700, 400};
    // Traced: at x 600 the dialog would end at 900, past the right edge 700, so x becomes 700 -
    // 300 = 400. Below a match the dialog starts 4 pixels under its bottom (250 gives 254); above,
    // it ends 4 pixels over its top (350 - 120 - 4 = 226). A bottom of 300 still goes below, 301
    // goes above. The 200-wide editor centres it at 100 + (200 - 300) / 2 = 50.
    const Case cases[] = {
        {wide, 600, 350, 366, {400, 226}},  // would reach past the right edge; lower third: above
        {wide, 150, 234, 250, {150, 254}},  // upper part: below
        {wide, 150, 284, 300, {150, 304}},  // exactly at two thirds still counts as above the line
        {wide, 150, 285, 301, {150, 161}},
        {{100, 100, 300, 400}, 150, 234, 250, {50, 254}},  // narrower than the dialog: centred
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceNearMatch(c.editor, c.x, c.top, c.bottom, 300, 120), c.place)
            << c.x << "," << c.top << "," << c.bottom;
    }
}

// Twelve texts are pushed, then t5 again: it moves to the front instead of being added twice, and
// only ten are kept, so t1 and t2 drop out. HistoryText joins with CRLF, while HistoryEntries
// splits on either CRLF or LF and yields no empty trailing entry.
TEST(SearchHistoryTest, TheNewestTextGoesFirstAndOnlyTenAreKept) {
    QStringList entries;
    for (int i = 1; i <= 12; ++i)
        MoveToTop(entries, QString("t%1").arg(i));
    MoveToTop(entries, "t5");
    EXPECT_EQ(HistoryText(entries), "t5\r\nt12\r\nt11\r\nt10\r\nt9\r\nt8\r\nt7\r\nt6\r\nt4\r\nt3");
    EXPECT_EQ(HistoryEntries("a\r\nb\nc\r\n"), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(HistoryEntries("").isEmpty());
}

// --- The search on a document ---------------------------------------------------

// A text with its caret and selection marked: "|" is the caret without a
// selection; "[" is the selection's anchor and "]" its caret, so "]one["
// is a selection made backwards.
struct Marked {
    QString text;
    int anchor = 0;
    int position = 0;
};

// Markers are not added to the text, so each position is the index into the text built so far: for
// "]one[", the caret gets 0 and the anchor 3.
Marked Parse(const QString& marked) {
    Marked result;
    for (QChar c : marked) {
        const int here = static_cast<int>(result.text.size());
        if (c == u'|')
            result.anchor = result.position = here;
        else if (c == u'[')
            result.anchor = here;
        else if (c == u']')
            result.position = here;
        else
            result.text += c;
    }
    return result;
}

// Inverse of Parse. The marker at the selection end is inserted first so that the start index,
// which lies before it, stays correct. When the caret lies before the anchor, the markers are
// swapped to show a backwards selection.
QString Render(const QTextDocument& document, const QTextCursor& cursor) {
    QString text = document.toPlainText();
    if (!cursor.hasSelection())
        return text.insert(cursor.position(), u'|');
    const bool reversed = cursor.position() < cursor.anchor();
    text.insert(cursor.selectionEnd(), reversed ? u'[' : u']');
    text.insert(cursor.selectionStart(), reversed ? u']' : u'[');
    return text;
}

// result is the document and cursor in marked notation, found is SearchReplace's return value, and
// asked holds one "found>replacement" entry per question.
struct Outcome {
    QString result;
    int found = 0;
    QStringList asked;
};

// ask stays empty unless answers are given, so the Find and plain ReplaceAll cases run without any
// question.
Outcome RunSearch(const QString& marked, const QString& search, const QString& replace, const SearchOptions& options,
              std::deque<ReplaceAction> answers = {}) {
    const Marked input = Parse(marked);
    QTextDocument document;
    document.setPlainText(input.text);
    QTextCursor cursor(&document);
    cursor.setPosition(input.anchor);
    cursor.setPosition(input.position, QTextCursor::KeepAnchor);
    Outcome run;
    ReplaceQuestion ask;
    if (!answers.empty()) {
        // The lambda captures run and answers by reference; both outlive the SearchReplace call
        // that invokes it. It also checks that the cursor handed to the question selects the match
        // being asked about, and answers Cancel once the scripted answers run out.
        ask = [&](const QString& found, const QString& replacement, const QTextCursor& match) {
            EXPECT_EQ(match.selectedText(), found);
            run.asked << found + ">" + replacement;
            if (answers.empty())
                return ReplaceAction::Cancel;
            const ReplaceAction answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
    run.found = SearchReplace(document, cursor, search, replace, options, ask);
    run.result = Render(document, cursor);
    return run;
}

// fromCaret false maps to EntireScope, so Find(false) searches the whole text regardless of where
// the caret is.
SearchOptions Find(bool fromCaret = true, bool backwards = false) {
    SearchOptions options;
    options.EntireScope = !fromCaret;
    options.Backwards = backwards;
    return options;
}

// Replace-all runs cover the entire text by default; prompt makes each match ask first.
SearchOptions ReplaceAll(bool prompt = false) {
    SearchOptions options;
    options.Replace = options.ReplaceAll = true;
    options.Prompt = prompt;
    options.EntireScope = true;
    return options;
}

// Takes the options by value and returns the changed copy, so With calls can be nested to combine
// several changes.
template <typename Change>
SearchOptions With(SearchOptions options, Change change) {
    change(options);
    return options;
}

TEST(SearchReplaceTest, FindingSelectsTheNextMatchInTheChosenDirectionWithoutWrapping) {
    struct Case {
        const char* text;
        const char* search;
        SearchOptions options;
        const char* result;
        int found;
    };
    const auto matchCase = [](SearchOptions& o) { o.MatchCase = true; };
    const auto wholeWord = [](SearchOptions& o) { o.WholeWord = true; };
    const auto regex = [](SearchOptions& o) { o.RegularExpression = true; };
    const auto selectedOnly = [](SearchOptions& o) { o.SelectedOnly = true; };
    // A found match becomes the selection; going backwards leaves the caret at the match's start.
    // When nothing is found the cursor stays as it was and found is 0.
    const Case cases[] = {
        {"|one two one", "one", Find(), "[one] two one", 1},
        {"[one] two one", "one", Find(), "one two [one]", 1},
        {"one two [one]", "one", Find(), "one two [one]", 0},  // no wrap-around
        {"one two [one]", "one", Find(false), "[one] two one", 1},
        {"one two [one]", "one", Find(true, true), "]one[ two one", 1},
        {"]one[ two one", "one", Find(true, true), "]one[ two one", 0},
        {"one two one|", "one", Find(false, true), "one two ]one[", 1},
        {"on|e one", "one", Find(true, true), "on|e one", 0},  // a match must lie before the caret
        {"|One one", "one", Find(), "[One] one", 1},
        {"|One one", "one", With(Find(), matchCase), "One [one]", 1},
        {"|bone one_x oNe", "one", With(Find(), wholeWord), "bone one_x [oNe]", 1},
        {"bone one_x one|", "one", With(Find(true, true), wholeWord), "bone one_x ]one[", 1},
        {"|first\nsecond one", "one", Find(), "first\nsecond [one]", 1},
        {"|a1 b22 B3", "b\\d+", With(Find(), regex), "a1 [b22] B3", 1},
        {"|a1 b22 B3", "B\\d", With(With(Find(), regex), matchCase), "a1 b22 [B3]", 1},
        {"|a1 (b", "(b", With(Find(), regex), "|a1 (b", 0},  // an invalid expression finds nothing
        {"one [two one] one", "one", With(Find(), selectedOnly), "one two [one] one", 1},
        {"one [two one] one", "one", With(Find(true, true), selectedOnly), "one two ]one[ one", 1},
        {"one [two] one", "one", With(Find(), selectedOnly), "one [two] one", 0},
    };
    for (const Case& c : cases) {
        const Outcome run = RunSearch(c.text, c.search, "", c.options);
        EXPECT_EQ(run.result, c.result) << c.text << " / " << c.search;
        EXPECT_EQ(run.found, c.found) << c.text << " / " << c.search;
    }
}

// The answers are consumed in order, one per question. The asked lists show that a ReplaceAll
// answer still counts its own question and then changes the remaining matches without asking.
TEST(SearchReplaceTest, ReplacingAsksForEachMatchAndDoesWhatTheAnswerSays) {
    using A = ReplaceAction;
    struct Case {
        const char* text;
        const char* search;
        const char* replace;
        SearchOptions options;
        std::deque<A> answers;
        const char* result;
        QStringList asked;
    };
    const auto backwards = [](SearchOptions& o) { o.Backwards = true; };
    const auto fromCaret = [](SearchOptions& o) { o.EntireScope = false; };
    // Cancel leaves the match under question selected. After a forward run the caret ends behind
    // the last match; after a backwards run it ends at the start of the last match handled. With
    // EntireScope turned off, the run starts at the caret, so the first "a" is untouched.
    const Case cases[] = {
        {"|a a a", "a", "b", ReplaceAll(true), {A::Replace, A::Skip, A::ReplaceAll}, "b a b|", {"a>b", "a>b", "a>b"}},
        {"|a a a", "a", "b", ReplaceAll(true), {A::Replace, A::Cancel}, "b [a] a", {"a>b", "a>b"}},
        {"|a a a", "a", "b", ReplaceAll(true), {A::Skip, A::Skip, A::Skip}, "a a a|", {"a>b", "a>b", "a>b"}},
        {"x a a|", "a", "b", With(ReplaceAll(true), backwards), {A::Skip, A::Replace}, "x |b a",
         {"a>b", "a>b"}},
        {"a |a a", "a", "b", With(ReplaceAll(true), fromCaret), {A::ReplaceAll}, "a b b|", {"a>b"}},
    };
    for (const Case& c : cases) {
        const Outcome run = RunSearch(c.text, c.search, c.replace, c.options, c.answers);
        EXPECT_EQ(run.result, c.result) << c.text;
        EXPECT_EQ(run.asked, c.asked) << c.text;
    }
}

TEST(SearchReplaceTest, ReplaceAllGivesTheExactText) {
    struct Case {
        const char* text;
        const char* search;
        const char* replace;
        SearchOptions options;
        const char* result;
    };
    const auto regex = [](SearchOptions& o) { o.RegularExpression = true; };
    const auto wholeWord = [](SearchOptions& o) { o.WholeWord = true; };
    const auto matchCase = [](SearchOptions& o) { o.MatchCase = true; };
    const auto selectedOnly = [](SearchOptions& o) { o.SelectedOnly = true; };
    const auto backwards = [](SearchOptions& o) { o.Backwards = true; };
    // Expected results, traced: "$9" names no group and becomes empty while the lone trailing "$"
    // stays literal; without MatchCase "echo" matches "Echo" and "$" anchors at each line end;
    // "a*" on "bbb" matches empty at four positions; "^" matches every line start.
    const Case cases[] = {
        {"|a A a", "a", "b", ReplaceAll(), "b b b|"},
        {"|a A a", "a", "b", With(ReplaceAll(), matchCase), "b A b|"},
        {"|one bone one", "one", "1", With(ReplaceAll(), wholeWord), "1 bone 1|"},
        {"|--- --", "--", "X", With(ReplaceAll(), wholeWord), "X- X|"},  // matches never overlap
        {"|a a", "a", "aa", ReplaceAll(), "aa aa|"},  // a replacement is never searched again
        {"|a a", "a", "", ReplaceAll(), " |"},
        {"x a a|", "a", "bb", With(ReplaceAll(), backwards), "x |bb bb"},
        {"a [a a] a", "a", "bb", With(ReplaceAll(), selectedOnly), "a bb bb| a"},
        {"|a\nb\nc", "^", "> ", With(ReplaceAll(), regex), "> a\n> b\n> |c"},
        {"|bbb", "a*", "-", With(ReplaceAll(), regex), "-b-b-b-|"},
        {"|k=v\nx=y", "(\\w+)=(\\w+)", "$2=$1 $9$", With(ReplaceAll(), regex), "v=k $\ny=x $|"},
        {"|Echo,A\nEcho,b", "echo,(.)$", "Halt,$1", With(ReplaceAll(), regex), "Halt,A\nHalt,b|"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunSearch(c.text, c.search, c.replace, c.options);
        EXPECT_EQ(run.result, c.result) << c.text << " / " << c.search;
    }
}

// The first question is answered Replace and the second ReplaceAll, which changes the last two
// together. All three changes must form one edit block, since a single undo restores the original
// text.
TEST(SearchReplaceTest, OneUndoTakesBackAWholeReplaceRun) {
    QTextDocument document;
    document.setPlainText("a a a");
    QTextCursor cursor(&document);
    int questions = 0;
    const auto ask = [&](const QString&, const QString&, const QTextCursor&) {
        return ++questions == 1 ? ReplaceAction::Replace : ReplaceAction::ReplaceAll;
    };
    EXPECT_EQ(SearchReplace(document, cursor, "a", "b", ReplaceAll(true), ask), 3);
    EXPECT_EQ(document.toPlainText(), "b b b");
    document.undo();
    EXPECT_EQ(document.toPlainText(), "a a a");
}

// 20000 chunks of five characters each, containing NUL, 0xFF and 0x81, are followed by a
// 300000-character line.
TEST(SearchReplaceTest, HugeLinesAndBinaryCharactersEndInTime) {
    QString line;
    for (int i = 0; i < 20000; ++i)
        line += QString::fromUtf16(u"a\u0000\u00FF\u0081 ", 5);
    QTextDocument document;
    document.setPlainText(line + "\n" + QString(300000, u'x'));
    QTextCursor cursor(&document);
    EXPECT_EQ(SearchReplace(document, cursor, "a", "bb", ReplaceAll()), 20000);
    EXPECT_EQ(document.toPlainText().count("bb"), 20000);

    cursor.setPosition(0);
    SearchOptions emptyMatches = ReplaceAll();
    emptyMatches.RegularExpression = true;
    // "z*" matches empty at every position, and the expected count equals QTextDocument's
    // characterCount, which is one more than the plain text length.
    EXPECT_EQ(SearchReplace(document, cursor, "z*", "", emptyMatches), document.characterCount());
    cursor.setPosition(0);
    // Nothing matches, so the result is 0.
    EXPECT_EQ(SearchReplace(document, cursor, "y", "", ReplaceAll()), 0);
}

// --- One editor -----------------------------------------------------------------

// A host that answers the warning question as told and records it.
class AnsweringHost : public HeadlessUiHost {
public:
    // What the next timed question returns; the tests set it before each search.
    bool answer = true;
    // The base class call records the event; the scripted answer then replaces both the user's
    // choice and defaultAnswer.
    bool TimedMessageDialog(DialogType type, bool yesNo, const std::string& text, int seconds,
                            bool defaultAnswer) override {
        HeadlessUiHost::TimedMessageDialog(type, yesNo, text, seconds, defaultAnswer);
        return answer;
    }
};

// The language manager loads its default texts, which the dialogs and questions use. Members are
// built in declaration order, so search_, declared last, binds to an editor, language, host and
// state that already exist.
class EditorSearchTest : public ::testing::Test {
protected:
    EditorSearchTest() : lang_(options_) {
        lang_.LoadDefaultLanguage();
        editor_.resize(600, 300);
        editor_.show();
    }

    // Same marked notation as RunSearch, applied to the shown editor's cursor.
    void SetText(const QString& marked) {
        const Marked input = Parse(marked);
        editor_.setPlainText(input.text);
        QTextCursor cursor = editor_.textCursor();
        cursor.setPosition(input.anchor);
        cursor.setPosition(input.position, QTextCursor::KeepAnchor);
        editor_.setTextCursor(cursor);
    }
    QString Shown() const { return Render(*editor_.document(), editor_.textCursor()); }

    Options options_;
    TLangMan lang_;
    AnsweringHost host_;
    SearchState state_;
    QPlainTextEdit editor_;
    EditorSearch search_{editor_, lang_, host_, state_};
};

// Searching forward collapses the old selection to its end; searching backward collapses it to its
// start. Each failed search beeps once.
TEST_F(EditorSearchTest, ASearchThatFindsNothingBeepsAndLeavesNoSelection) {
    state_.SearchText = "zzz";
    SetText("x [abc] def");
    search_.DoSearchReplaceText(false, false);
    EXPECT_EQ(Shown(), "x abc| def");
    SetText("x [abc] def");
    search_.DoSearchReplaceText(false, true);
    EXPECT_EQ(Shown(), "x |abc def");
    EXPECT_EQ(host_.events, (std::vector<std::string>{"beep: asterisk", "beep: asterisk"}));
}

// With SearchSelectionOnly set and no selection there is no scope, so the host is asked first.
// Answering No leaves the caret and the option unchanged.
TEST_F(EditorSearchTest, SelectedTextOnlyWithoutAUsableSelectionAsksFirst) {
    state_.SearchText = "abc";
    state_.SearchSelectionOnly = true;
    const std::vector<std::string> asked = {std::string("timed: ") + kNoSelectionQuestion};

    host_.answer = false;
    SetText("x a|bc abc");
    search_.DoSearchReplaceText(false, false);
    EXPECT_EQ(Shown(), "x a|bc abc") << "No leaves the caret";
    EXPECT_EQ(host_.events, asked);
    EXPECT_TRUE(state_.SearchSelectionOnly);

    // A selection that is only the search text again is no scope either.
    host_.events.clear();
    host_.answer = true;
    // The selection "ABC" matches the search text without case, so it counts as no scope.
    // Answering Yes turns the option off, and the selection is left as shown.
    SetText("x [ABC] abc");
    search_.DoSearchReplaceText(false, false);
    EXPECT_EQ(host_.events, asked);
    EXPECT_FALSE(state_.SearchSelectionOnly) << "Yes searches the whole text from now on";
    EXPECT_EQ(Shown(), "x [ABC] abc");

    // A real selection is the scope, and nothing is asked.
    host_.events.clear();
    state_.SearchSelectionOnly = true;
    // The selection holds more than the search text, so it is the scope and the match inside it is
    // selected.
    SetText("abc [x abc y] abc");
    search_.DoSearchReplaceText(false, false);
    EXPECT_TRUE(host_.events.empty());
    EXPECT_EQ(Shown(), "abc x [abc] y abc");
}

TEST_F(EditorSearchTest, ReplacingATextByItselfAsksNothingAndChangesNothing) {
    state_.SearchText = "a";
    state_.ReplaceText = "a";
    SetText("|a a a");
    bool questionShown = false;
    // Any dialog that appears is recorded and closed. The events are then processed past that
    // wait, so a late question would still be seen before the checks.
    test::WhenDialogShows(
        [&](QWidget* dialog) {
            questionShown = true;
            dialog->close();
        },
        300);
    search_.DoSearchReplaceText(true, false);
    test::ProcessEventsUntil([] { return false; }, 350);
    EXPECT_FALSE(questionShown);
    EXPECT_EQ(editor_.toPlainText(), "a a a");
    // No undo step means the document was not edited at all, not even by a replacement with the
    // same text.
    EXPECT_FALSE(editor_.document()->isUndoAvailable());
}

// Both depend only on SearchText being non-empty; the read-only flag turns off replacing but not
// searching again.
TEST_F(EditorSearchTest, NextPreviousAndReplaceAreEnabledOnlyWithASearchText) {
    EXPECT_FALSE(search_.CanSearchAgain());
    EXPECT_FALSE(search_.CanReplace());
    state_.SearchText = "x";
    EXPECT_TRUE(search_.CanSearchAgain());
    EXPECT_TRUE(search_.CanReplace());
    editor_.setReadOnly(true);
    EXPECT_FALSE(search_.CanReplace());
}

// --- The dialogs ------------------------------------------------------------------

template <typename T>
T* Child(QWidget* dialog, const char* name) {
    // A missing child records a failure naming it and returns null.
    T* child = dialog->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The dialog is preset with the selected text and an unchecked expression box. The first search
// covers the whole text even though FromCaret is true afterwards. Next and previous then go on
// from the caret; a previous from the first "alpha" finds nothing, beeps once and collapses the
// selection to its start.
TEST_F(EditorSearchTest, TheFindDialogStartsFromTheSelectionAndNextAndPreviousGoOnFromTheCaret) {
    SetText("alpha [beta] alpha beta");
    QString preset;
    bool regexPreset = true;
    QString caption;
    test::WhenDialogShows([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        preset = Child<QComboBox>(dialog, "cbSearchText")->currentText();
        regexPreset = Child<QCheckBox>(dialog, "cbRegularExpression")->isChecked();
        Child<QComboBox>(dialog, "cbSearchText")->setEditText("alpha");
        Child<QPushButton>(dialog, "btnOK")->click();
    });
    search_.ShowSearchReplaceDialog(false);
    EXPECT_EQ(caption, "Search text");
    EXPECT_EQ(preset, "beta");
    EXPECT_FALSE(regexPreset);
    EXPECT_EQ(Shown(), "[alpha] beta alpha beta") << "the first search covers the whole text";
    EXPECT_TRUE(search_.FromCaret());
    EXPECT_EQ(state_.SearchTextHistory, "alpha");

    search_.DoSearchReplaceText(false, false);
    EXPECT_EQ(Shown(), "alpha beta [alpha] beta");
    search_.DoSearchReplaceText(false, true);
    EXPECT_EQ(Shown(), "]alpha[ beta alpha beta");
    search_.DoSearchReplaceText(false, true);
    EXPECT_EQ(Shown(), "|alpha beta alpha beta");
    EXPECT_EQ(host_.events, std::vector<std::string>{"beep: asterisk"});
}

TEST_F(EditorSearchTest, TheReplaceDialogAsksAtEachMatchWithTheConfirmationButtons) {
    state_.SearchText = "a";
    SetText("|a a a");
    QStringList questions;
    std::deque<const char*> buttons = {"btnReplace", "btnSkip", "btnReplaceAll"};
    // Clicking a button shows the next confirmation, so each answer registers the following one
    // before clicking. Registration stops when only the last button is left.
    std::function<void(QWidget*)> answer = [&](QWidget* confirm) {
        questions << confirm->windowTitle() + ": " + Child<QLabel>(confirm, "lblConfirmation")->text();
        const char* button = buttons.front();
        buttons.pop_front();
        if (!buttons.empty())
            test::WhenDialogShows(answer);
        Child<QPushButton>(confirm, button)->click();
    };
    QString preset;
    // The main dialog's callback fills the replace box and arms the first confirmation before
    // clicking OK, which starts the run.
    test::WhenDialogShows([&](QWidget* dialog) {
        preset = Child<QComboBox>(dialog, "cbSearchText")->currentText();
        Child<QComboBox>(dialog, "cbReplaceText")->setEditText("b");
        test::WhenDialogShows(answer);
        Child<QPushButton>(dialog, "btnOK")->click();
    });
    search_.ShowSearchReplaceDialog(true);
    EXPECT_EQ(preset, "a") << "the replace dialog starts with the last search text";
    EXPECT_EQ(editor_.toPlainText(), "b a b");
    // All three matches produce the same caption and label text, spelled as the code shows it.
    EXPECT_EQ(questions, QStringList(3, "Confirm replace: Replace this occurence of \"a\"?"));
    EXPECT_EQ(state_.ReplaceText, "b");
    EXPECT_EQ(state_.ReplaceTextHistory, "b");
}

TEST_F(EditorSearchTest, TheTwelfthSearchLeavesTheTenMostRecentInTheHistory) {
    SetText("|text");
    // Each search opens the dialog, types a new text and presses OK; each OK adds that text to the
    // front of the history.
    for (int i = 1; i <= 12; ++i) {
        test::WhenDialogShows([i](QWidget* dialog) {
            Child<QComboBox>(dialog, "cbSearchText")->setEditText(QString("t%1").arg(i));
            Child<QPushButton>(dialog, "btnOK")->click();
        });
        search_.ShowSearchReplaceDialog(false);
    }
    // Of the twelve entries, t1 and t2 fall off.
    EXPECT_EQ(HistoryEntries(state_.SearchTextHistory),
              QStringList({"t12", "t11", "t10", "t9", "t8", "t7", "t6", "t5", "t4", "t3"}));

    // Cancel keeps everything as it was.
    test::WhenDialogShows([](QWidget* dialog) {
        Child<QComboBox>(dialog, "cbSearchText")->setEditText("other");
        Child<QCheckBox>(dialog, "cbSearchCaseSensitive")->setChecked(true);
        Child<QPushButton>(dialog, "btnCancel")->click();
    });
    search_.ShowSearchReplaceDialog(false);
    EXPECT_EQ(state_.SearchText, "t12");
    EXPECT_FALSE(state_.SearchCaseSensitive);
}

// Every option except the regular expression box is preset from the state. The expression box
// starts unchecked, and checking it writes SearchRegex back. The case-sensitive, whole-word search
// for "O.e", run backwards from the end, selects "One" backwards.
TEST_F(EditorSearchTest, TheDialogTakesItsOptionsFromTheStateAndGivesThemBack) {
    state_.SearchBackwards = true;
    state_.SearchWholeWords = true;
    state_.SearchCaseSensitive = true;
    state_.SearchFromCaret = true;
    state_.SearchRegex = true;
    SetText("one One one|");
    bool backwards = false, whole = false, caseSensitive = false, fromCursor = false, regex = true;
    test::WhenDialogShows([&](QWidget* dialog) {
        backwards = Child<QRadioButton>(dialog, "rbBackward")->isChecked();
        whole = Child<QCheckBox>(dialog, "cbSearchWholeWords")->isChecked();
        caseSensitive = Child<QCheckBox>(dialog, "cbSearchCaseSensitive")->isChecked();
        fromCursor = Child<QCheckBox>(dialog, "cbSearchFromCursor")->isChecked();
        regex = Child<QCheckBox>(dialog, "cbRegularExpression")->isChecked();
        Child<QComboBox>(dialog, "cbSearchText")->setEditText("O.e");
        Child<QCheckBox>(dialog, "cbRegularExpression")->setChecked(true);
        Child<QPushButton>(dialog, "btnOK")->click();
    });
    search_.ShowSearchReplaceDialog(false);
    EXPECT_TRUE(backwards && whole && caseSensitive && fromCursor);
    EXPECT_FALSE(regex) << "the expression box starts unchecked every time";
    EXPECT_TRUE(state_.SearchRegex);
    EXPECT_EQ(Shown(), "one ]One[ one") << "backwards from the caret, with case, as an expression";
}

}  // namespace
}  // namespace qs
