/*
 * Finds and replaces text in a QTextDocument, and holds the dialogs and the per-editor code that
 * drive it. EditorSearch shows a search or replace dialog and copies its choices into the shared
 * SearchState, then builds SearchOptions and calls SearchReplace. SearchReplace walks a
 * MatchWalker over a copy of the text and, when asked to prompt, calls back into EditorSearch,
 * which puts the TConfirmReplaceDialog up near the match. The answers steer the loop, and
 * replacements reach the document through an Editing object so they undo as one step. Histories
 * travel as one text with CRLF between entries.
 */
#include "editor/SearchReplace.h"

#include "engine/LanguageManager.h"
#include "engine/UiHost.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace qs {

// --- Plain values ---------------------------------------------------------

QStringList HistoryEntries(const QString& history) {
    // Both CRLF and LF separators are accepted: CRLF is first turned into LF so one split serves
    // both, and no stray carriage return ends up in an entry.
    QString text = history;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Empty lines in the middle stay as empty entries; an empty history splits into one empty
    // entry, which the next step removes, giving an empty list.
    QStringList entries = text.split(u'\n');
    if (!entries.isEmpty() && entries.last().isEmpty())
        entries.removeLast();  // a final line end adds no entry
    return entries;
}

QString HistoryText(const QStringList& entries) {
    // Only the first kSearchHistoryLength entries are kept, so the oldest drop off; the CRLF join
    // is the form HistoryEntries reads back.
    return entries.mid(0, kSearchHistoryLength).join(QLatin1String("\r\n"));
}

// Every copy of the text is removed before it goes in front, so the history holds no duplicates
// and the newest use comes first.
void MoveToTop(QStringList& entries, const QString& text) {
    entries.removeAll(text);
    entries.prepend(text);
}

// Returns the top-left corner for a box of width by height near a match, in the same coordinates
// as the editor rectangle.
ScreenPoint PlaceNearMatch(const ScreenRect& editor, int matchX, int matchTop, int matchBottom, int width,
                           int height) {
    ScreenPoint place;
    const int editorWidth = editor.Right - editor.Left;
    // A box narrower than the editor starts at the match and is pulled left to end at the editor's
    // right edge: with editor Left 100, Right 500, width 300 and matchX 350, 350+300 = 650 passes
    // 500, so X = 200.
    if (editorWidth > width) {
        place.X = matchX;
        if (place.X + width > editor.Right)
            place.X = editor.Right - width;
    } else {
        // A box at least as wide as the editor is centred over it: editor 100..300 and width 300
        // give X = 100 - (300-200)/2 = 50.
        place.X = editor.Left - (width - editorWidth) / 2;
    }
    // A match whose bottom lies in the editor's lower third gets the box above it, otherwise
    // below, each with a 4-pixel gap: editor Top 0 and Bottom 300 give a bound of 200, so
    // matchBottom 250 puts Y at matchTop - height - 4.
    if (matchBottom > editor.Top + (editor.Bottom - editor.Top) * 2 / 3)
        place.Y = matchTop - height - 4;
    else
        place.Y = matchBottom + 4;
    return place;
}

// Replace mode turns on replace-all and prompting together, so a replace run walks every match and
// asks about each; a plain search leaves all three off and stops at the first match.
SearchOptions BuildSearchOptions(const SearchState& state, bool replace, bool backwards, bool fromCaret) {
    SearchOptions options;
    options.Replace = replace;
    options.ReplaceAll = replace;
    options.Prompt = replace;
    options.Backwards = backwards;
    options.MatchCase = state.SearchCaseSensitive;
    // Searching from the caret is the opposite of covering the whole scope.
    options.EntireScope = !fromCaret;
    options.WholeWord = state.SearchWholeWords;
    return options;
}

// --- The search itself ----------------------------------------------------

namespace {

// Letters, digits and the underscore count as word characters for the whole-word test.
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// One match in the text as it was when the run began.
struct Match {
    // Offsets are into the walker's copy of the text, not into the document as it is being edited.
    int start = 0;
    int length = 0;
    QStringList groups;  // the expression's groups, kept only when the replacement uses them

    int End() const { return start + length; }
};

// Finds the matches of one run, one after the other, in a copy of the text
// taken when the run began. Replacements change the document, never the
// copy, so a replacement is never searched again and every step goes on
// from where the last one ended: no step looks at the same text twice.
class MatchWalker {
public:
    // keepGroups makes LineMatches record every captured group, which costs a string per group and
    // is only needed for "$n" replacements.
    MatchWalker(QString text, const QString& search, const SearchOptions& options, bool keepGroups)
        : text_(std::move(text)), search_(search), options_(options), keepGroups_(keepGroups) {
        if (options.RegularExpression) {
            QRegularExpression::PatternOptions patternOptions = QRegularExpression::NoPatternOption;
            if (!options.MatchCase)
                patternOptions |= QRegularExpression::CaseInsensitiveOption;
            regex_ = QRegularExpression(search, patternOptions);
        }
        // lineStarts_ holds the offset of each line's first character: "ab\ncd" gives {0, 3}.
        // LineOf and LineEnd read it, and the expression search works through it line by line.
        lineStarts_.push_back(0);
        for (qsizetype i = 0; i < text_.size(); ++i)
            if (text_.at(i) == u'\n')
                lineStarts_.push_back(static_cast<int>(i) + 1);
    }

    // An empty search text or an expression that does not compile finds nothing, so the run ends
    // with zero matches.
    bool Usable() const {
        if (search_.isEmpty())
            return false;
        // Matches never cross a line end.
        return options_.RegularExpression ? regex_.isValid() : !search_.contains(u'\n');
    }

    const QString& Text() const { return text_; }

    /// Starts at `position`: forwards the first match starting there or
    /// later, backwards the last one ending there or earlier.
    void Start(int position) {
        // Both the plain and the expression search read the position, but only the plain search
        // moves it afterwards; the expression search moves through its list of line matches
        // instead.
        position_ = position;
        line_ = LineOf(position);
        lineMatches_.reset();
    }

    // Loops until a candidate passes the whole-word test or the text runs out.
    std::optional<Match> Next() {
        for (;;) {
            if (options_.RegularExpression) {
                std::optional<Match> match = NextExpressionMatch();
                if (!match || WholeWordHolds(*match))
                    return match;
                // An expression match that fails the whole-word test is dropped; the next one in
                // the line's list comes up, so no position needs moving.
                continue;
            }
            std::optional<Match> match = NextPlainMatch();
            if (!match)
                return match;
            // A match goes on after itself; one that is no whole word lets
            // the next candidate overlap it.
            const bool whole = WholeWordHolds(*match);
            // Backwards, the next plain search takes matches ending at or before position_, so a
            // whole match sets it to the match's start and a failed one to one before its end.
            if (options_.Backwards)
                position_ = whole ? match->start : match->End() - 1;
            else
                position_ = whole ? match->End() : match->start + 1;
            if (whole)
                return match;
        }
    }

private:
    int LineOf(int position) const {
        const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
        return static_cast<int>(after - lineStarts_.begin()) - 1;
    }
    int LineEnd(int line) const {
        return static_cast<size_t>(line + 1) < lineStarts_.size() ? lineStarts_[static_cast<size_t>(line) + 1] - 1
                                                                   : static_cast<int>(text_.size());
    }

    // Backwards, lastIndexOf starting at position_ - length finds the last match that starts there
    // or earlier, and so ends at or before position_. If fewer than length characters lie before
    // position_, nothing can fit and none is found.
    std::optional<Match> NextPlainMatch() const {
        const Qt::CaseSensitivity sensitivity = options_.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const int length = static_cast<int>(search_.size());
        qsizetype found = -1;
        if (!options_.Backwards)
            found = text_.indexOf(search_, position_, sensitivity);
        else if (position_ - length >= 0)
            found = text_.lastIndexOf(search_, position_ - length, sensitivity);
        if (found < 0)
            return std::nullopt;
        return Match{static_cast<int>(found), length, {}};
    }

    // The matches of an expression, line by line, each line's found at once
    // and then handed out in order (or in reverse order backwards).
    std::optional<Match> NextExpressionMatch() {
        // A line index outside the text means every line in the direction of the search has been
        // used up.
        for (;;) {
            if (line_ < 0 || static_cast<size_t>(line_) >= lineStarts_.size())
                return std::nullopt;
            // A line's matches are gathered once, on first use, and the list is then used up from
            // the front going forwards or from the back going backwards.
            if (!lineMatches_) {
                lineMatches_ = LineMatches(line_);
                next_ = options_.Backwards ? static_cast<int>(lineMatches_->size()) - 1 : 0;
            }
            while (next_ >= 0 && next_ < static_cast<int>(lineMatches_->size())) {
                const Match& match = (*lineMatches_)[static_cast<size_t>(next_)];
                next_ += options_.Backwards ? -1 : 1;
                // Only matches on the far side of the start position count, so within the first
                // line a run from the middle skips the matches behind it. Later lines lie wholly
                // beyond it, so each of their matches passes.
                if (options_.Backwards ? match.End() <= position_ : match.start >= position_)
                    return match;
            }
            // Moving to the next line drops the cached list, so the next pass gathers that line's
            // matches.
            line_ += options_.Backwards ? -1 : 1;
            lineMatches_.reset();
        }
    }

    // The expression sees one line at a time without its line break, so no match can span two
    // lines; capture offsets are made absolute by adding the line's start.
    std::vector<Match> LineMatches(int line) const {
        std::vector<Match> matches;
        const int lineStart = lineStarts_[static_cast<size_t>(line)];
        const QStringView subject = QStringView(text_).mid(lineStart, LineEnd(line) - lineStart);
        QRegularExpressionMatchIterator each = regex_.globalMatch(subject);
        while (each.hasNext()) {
            const QRegularExpressionMatch found = each.next();
            Match match{lineStart + static_cast<int>(found.capturedStart()), static_cast<int>(found.capturedLength()),
                        {}};
            if (keepGroups_)
                for (int group = 0; group <= found.lastCapturedIndex(); ++group)
                    match.groups << found.captured(group);
            matches.push_back(std::move(match));
        }
        return matches;
    }

    // A match is a whole word when the characters on both sides of it, where there are any, are
    // not word characters; the ends of the text count as non-word.
    bool WholeWordHolds(const Match& match) const {
        if (!options_.WholeWord)
            return true;
        const bool wordBefore = match.start > 0 && IsWordChar(text_.at(match.start - 1));
        const bool wordAfter = match.End() < text_.size() && IsWordChar(text_.at(match.End()));
        return !wordBefore && !wordAfter;
    }

    // The copy of the text taken when the run began; every match offset refers to it.
    QString text_;
    QString search_;
    SearchOptions options_;
    bool keepGroups_;
    QRegularExpression regex_;
    std::vector<int> lineStarts_;
    // Where the next plain search begins.
    int position_ = 0;
    // The line the expression search is working on.
    int line_ = 0;
    // Empty until the current line's matches have been gathered.
    std::optional<std::vector<Match>> lineMatches_;
    // Index into lineMatches_ of the next match to hand out.
    int next_ = 0;
};

// The replacement for a match: as given, or with "$0" to "$9" replaced by
// the expression's groups.
QString Replacement(const QString& replace, const Match& match, bool expression) {
    // Plain searches, and replacements without a '$', are used as they stand.
    if (!expression || !replace.contains(u'$'))
        return replace;
    QString result;
    for (qsizetype i = 0; i < replace.size(); ++i) {
        const QChar c = replace.at(i);
        const QChar digit = i + 1 < replace.size() ? replace.at(i + 1) : QChar();
        // A '$' followed by a digit is swapped for that group, "$0" being the whole match. A '$'
        // followed by anything else, or at the very end, is kept as a literal character.
        if (c == u'$' && digit >= u'0' && digit <= u'9') {
            const int group = digit.unicode() - u'0';
            // A group number past the last captured group inserts nothing, but its digit is still
            // consumed: with two groups, "a$5b" gives "ab".
            if (group < match.groups.size())
                result += match.groups.at(group);
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

// Backwards, the anchor sits at the end and the caret at the start, so a further backward search
// begins before the selected match.
void SelectRange(QTextCursor& cursor, int start, int end, bool backwards) {
    cursor.setPosition(backwards ? end : start);
    cursor.setPosition(backwards ? start : end, QTextCursor::KeepAnchor);
}

// Replacements go into the document through one cursor. They undo as one
// step: while questions are asked each is closed at once, so the view shows
// it before the next question; without questions one edit takes them all,
// so the view lays the text out once.
class Editing {
public:
    // Its own cursor does the edits, so the caller's cursor can be moved freely between
    // replacements.
    explicit Editing(QTextDocument& document) : edit_(&document) {}
    // The block left open by a run without questions is closed here, which ends the single undo
    // step once the run is over.
    ~Editing() {
        if (open_)
            edit_.endEditBlock();
    }
    Editing(const Editing&) = delete;
    Editing& operator=(const Editing&) = delete;

    void Replace(int start, int end, const QString& text, bool showAtOnce) {
        edit_.setPosition(start);
        edit_.setPosition(end, QTextCursor::KeepAnchor);
        if (!open_) {
            // Each later edit joins the block before it, so every replacement of the run undoes in
            // one step.
            if (edited_)
                edit_.joinPreviousEditBlock();
            else
                edit_.beginEditBlock();
            open_ = true;
        }
        edit_.insertText(text);
        edited_ = true;
        // While questions are asked, the block is closed after each edit so the view repaints
        // before the next question comes up.
        if (showAtOnce) {
            edit_.endEditBlock();
            open_ = false;
        }
    }

private:
    QTextCursor edit_;
    // Set after the first replacement, so later edits join that step rather than start a new one.
    bool edited_ = false;
    // True while an edit block is open on edit_.
    bool open_ = false;
};

}  // namespace

// Returns the number of matches reached in scope, counting skipped ones and the one a cancel stops
// at. A search leaves the first match selected in cursor. A replace leaves the caret after the
// last replacement, or the match selected on cancel.
int SearchReplace(QTextDocument& document, QTextCursor& cursor, const QString& search, const QString& replace,
                  const SearchOptions& options, const ReplaceQuestion& ask) {
    // Groups are kept only when a replacement can refer to them.
    const bool keepGroups = options.Replace && options.RegularExpression && replace.contains(u'$');
    MatchWalker walker(document.toPlainText(), search, options, keepGroups);
    if (!walker.Usable())
        return 0;

    // By default the scope is the whole text; selection-only narrows it to the selection, and with
    // no selection it stays whole.
    int scopeStart = 0;
    int scopeEnd = static_cast<int>(walker.Text().size());
    if (options.SelectedOnly && cursor.hasSelection()) {
        scopeStart = cursor.selectionStart();
        scopeEnd = cursor.selectionEnd();
    }
    // Inside a selection the caret always stands at one of its edges, so the
    // search covers the whole selection.
    if (options.EntireScope || options.SelectedOnly)
        walker.Start(options.Backwards ? scopeEnd : scopeStart);
    else
        walker.Start(options.Backwards ? cursor.selectionStart() : cursor.selectionEnd());

    Editing editing(document);
    // Forwards, the replacements made so far move the later text by `shift`;
    // backwards they all lie behind the next match.
    int shift = 0;
    int found = 0;
    // With no question callback the run does not prompt, even when options ask for it.
    bool prompt = options.Prompt && static_cast<bool>(ask);
    std::optional<int> caret;
    while (std::optional<Match> match = walker.Next()) {
        // The walk ends at the first match that reaches past the scope, even by part of its
        // length.
        if (options.Backwards ? match->start < scopeStart : match->End() > scopeEnd)
            break;
        ++found;
        const int start = match->start + shift;
        const int end = match->End() + shift;
        // A plain search selects the first match and stops; caret stays unset, so the selection
        // survives.
        if (!options.Replace) {
            SelectRange(cursor, start, end, options.Backwards);
            break;
        }
        const QString replacement = Replacement(replace, *match, options.RegularExpression);
        ReplaceAction action = ReplaceAction::Replace;
        if (prompt) {
            QTextCursor shown(&document);
            // The question's cursor always selects forwards; it only shows where the match is.
            SelectRange(shown, start, end, false);
            // The matched text comes from the copy, because earlier replacements may have moved or
            // changed the document text.
            action = ask(walker.Text().mid(match->start, match->length), replacement, shown);
        }
        if (action == ReplaceAction::Cancel) {
            SelectRange(cursor, start, end, options.Backwards);
            // On cancel the match stays selected instead of the caret being moved.
            caret.reset();
            break;
        }
        // Turning prompting off before the edit below lets this replacement and every later one
        // share one open edit block.
        if (action == ReplaceAction::ReplaceAll)
            prompt = false;
        // A skipped match leaves the text alone, so the caret goes after it unchanged.
        int newEnd = end;
        if (action != ReplaceAction::Skip) {
            editing.Replace(start, end, replacement, prompt);
            newEnd = start + static_cast<int>(replacement.size());
            // Backwards replacements lie after every later match, so they move nothing the loop
            // still reads.
            if (!options.Backwards)
                shift += newEnd - end;
        }
        // The caret ends after the latest replacement going forwards and at its start going
        // backwards.
        caret = options.Backwards ? start : newEnd;
        if (!options.ReplaceAll)
            break;
    }
    if (caret)
        cursor.setPosition(*caret);
    return found;
}

// --- Dialogs --------------------------------------------------------------

namespace {

// Turns a language-table entry into a QString for Qt widgets.
QString LangText(const TLangMan& lang, const char* id) { return ToQString(lang.Lang(id)); }

QStringList ComboItems(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Clearing the list would also clear the edit field, so the typed text is saved first and put back
// afterwards.
void SetComboItems(QComboBox& combo, const QStringList& items) {
    const QString typed = combo.currentText();
    combo.clear();
    combo.addItems(items);
    combo.setEditText(typed);
}

// A selection as one line: a line-based search cannot look past a line end.
QString FirstLineOf(const QString& selected) {
    // Qt's selected text marks line breaks with Unicode paragraph or line separators; both are
    // made '\n' so the text can be cut at the first of them.
    QString text = selected;
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return text.section(u'\n', 0, 0);
}

QComboBox* MakeHistoryCombo(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // NoInsert keeps Enter from adding entries itself; done() files the text at the top of the
    // history instead.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumContentsLength(30);
    return combo;
}

QCheckBox* MakeOption(const char* name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

// A search dialog is the same dialog without the replace row.
TTextSearchDialog::TTextSearchDialog(const TLangMan& lang, QWidget* parent) : TTextSearchDialog(lang, false, parent) {}

TTextSearchDialog::TTextSearchDialog(const TLangMan& lang, bool withReplace, QWidget* parent) : QDialog(parent) {
    setObjectName(withReplace ? "TTextReplaceDialog" : "TTextSearchDialog");
    setWindowTitle(LangText(lang, withReplace ? "!#1418" : "!#1417"));

    auto* texts = new QGridLayout;
    cbSearchText = MakeHistoryCombo("cbSearchText", this);
    texts->addWidget(new QLabel(LangText(lang, "!#2420"), this), 0, 0);
    texts->addWidget(cbSearchText, 0, 1);
    // Only the replace dialog has a replace combo; done() checks for it before using it.
    if (withReplace) {
        cbReplaceText = MakeHistoryCombo("cbReplaceText", this);
        texts->addWidget(new QLabel(LangText(lang, "!#2431"), this), 1, 0);
        texts->addWidget(cbReplaceText, 1, 1);
    }

    auto* optionsBox = new QGroupBox(LangText(lang, "!#2422"), this);
    optionsBox->setObjectName("gbSearchOptions");
    cbSearchCaseSensitive = MakeOption("cbSearchCaseSensitive", LangText(lang, "!#2423"), optionsBox);
    cbSearchWholeWords = MakeOption("cbSearchWholeWords", LangText(lang, "!#2424"), optionsBox);
    cbSearchFromCursor = MakeOption("cbSearchFromCursor", LangText(lang, "!#2425"), optionsBox);
    cbSearchSelectedOnly = MakeOption("cbSearchSelectedOnly", LangText(lang, "!#2426"), optionsBox);
    cbRegularExpression = MakeOption("cbRegularExpression", LangText(lang, "!#2427"), optionsBox);
    auto* optionsLayout = new QVBoxLayout(optionsBox);
    for (QCheckBox* box :
         {cbSearchCaseSensitive, cbSearchWholeWords, cbSearchFromCursor, cbSearchSelectedOnly, cbRegularExpression})
        optionsLayout->addWidget(box);

    rgSearchDirection = new QGroupBox(LangText(lang, "!#2428"), this);
    rgSearchDirection->setObjectName("rgSearchDirection");
    rbForward = new QRadioButton(LangText(lang, "!#2429"), rgSearchDirection);
    rbForward->setObjectName("rbForward");
    rbBackward = new QRadioButton(LangText(lang, "!#2430"), rgSearchDirection);
    rbBackward->setObjectName("rbBackward");
    // Forward is the starting direction; the two radio buttons share a parent, so checking one
    // clears the other.
    rbForward->setChecked(true);
    auto* directionLayout = new QVBoxLayout(rgSearchDirection);
    directionLayout->addWidget(rbForward);
    directionLayout->addWidget(rbBackward);
    directionLayout->addStretch();

    auto* groups = new QHBoxLayout;
    groups->addWidget(optionsBox);
    groups->addWidget(rgSearchDirection);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(LangText(lang, "!#2421"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    // As the default button, OK is pressed by Enter in the edit fields.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(LangText(lang, "!#2432"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(texts);
    layout->addLayout(groups);
    layout->addWidget(buttons);
}

bool TTextSearchDialog::SearchBackwards() const { return rbBackward->isChecked(); }
// Checking the chosen button unchecks the other, so one call sets either direction.
void TTextSearchDialog::SetSearchBackwards(bool on) { (on ? rbBackward : rbForward)->setChecked(true); }
bool TTextSearchDialog::SearchCaseSensitive() const { return cbSearchCaseSensitive->isChecked(); }
void TTextSearchDialog::SetSearchCaseSensitive(bool on) { cbSearchCaseSensitive->setChecked(on); }
bool TTextSearchDialog::SearchWholeWords() const { return cbSearchWholeWords->isChecked(); }
void TTextSearchDialog::SetSearchWholeWords(bool on) { cbSearchWholeWords->setChecked(on); }
bool TTextSearchDialog::SearchFromCursor() const { return cbSearchFromCursor->isChecked(); }
void TTextSearchDialog::SetSearchFromCursor(bool on) { cbSearchFromCursor->setChecked(on); }
bool TTextSearchDialog::SearchInSelection() const { return cbSearchSelectedOnly->isChecked(); }
void TTextSearchDialog::SetSearchInSelection(bool on) { cbSearchSelectedOnly->setChecked(on); }
bool TTextSearchDialog::SearchRegularExpression() const { return cbRegularExpression->isChecked(); }
QString TTextSearchDialog::SearchText() const { return cbSearchText->currentText(); }
void TTextSearchDialog::SetSearchText(const QString& text) { cbSearchText->setEditText(text); }
QString TTextSearchDialog::SearchTextHistory() const { return HistoryText(ComboItems(*cbSearchText)); }
void TTextSearchDialog::SetSearchTextHistory(const QString& history) {
    SetComboItems(*cbSearchText, HistoryEntries(history));
}

// On accept, each non-empty text moves to the top of its combo's list, so the history getters
// return it first; a cancelled dialog leaves the lists as they were.
void TTextSearchDialog::done(int result) {
    if (result == QDialog::Accepted) {
        for (QComboBox* combo : {cbSearchText, cbReplaceText}) {
            if (!combo || combo->currentText().isEmpty())
                continue;
            QStringList items = ComboItems(*combo);
            MoveToTop(items, combo->currentText());
            SetComboItems(*combo, items);
        }
    }
    QDialog::done(result);
}

TTextReplaceDialog::TTextReplaceDialog(const TLangMan& lang, QWidget* parent) : TTextSearchDialog(lang, true, parent) {}

QString TTextReplaceDialog::ReplaceText() const { return cbReplaceText->currentText(); }
void TTextReplaceDialog::SetReplaceText(const QString& text) { cbReplaceText->setEditText(text); }
QString TTextReplaceDialog::ReplaceTextHistory() const { return HistoryText(ComboItems(*cbReplaceText)); }
void TTextReplaceDialog::SetReplaceTextHistory(const QString& history) {
    SetComboItems(*cbReplaceText, HistoryEntries(history));
}

// lang_ is kept for PrepareShow, which builds a new question text for each match.
TConfirmReplaceDialog::TConfirmReplaceDialog(const TLangMan& lang, QWidget* parent) : QDialog(parent), lang_(lang) {
    setObjectName("TConfirmReplaceDialog");
    setWindowTitle(LangText(lang, "!#1416"));

    auto* icon = new QLabel(this);
    icon->setObjectName("imgQuestion");
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize));
    lblConfirmation = new QLabel(this);
    lblConfirmation->setObjectName("lblConfirmation");
    lblConfirmation->setWordWrap(true);
    lblConfirmation->setMinimumWidth(260);

    auto* question = new QHBoxLayout;
    question->addWidget(icon, 0, Qt::AlignTop);
    question->addWidget(lblConfirmation, 1);

    auto* buttons = new QHBoxLayout;
    // Each button records its answer and then accepts, so Ask can tell the answers apart.
    auto addButton = [&](const char* name, const char* textId, ReplaceAction action) {
        auto* button = new QPushButton(LangText(lang, textId), this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, [this, action] {
            answer_ = action;
            accept();
        });
        buttons->addWidget(button);
        return button;
    };
    addButton("btnReplace", "!#1412", ReplaceAction::Replace)->setDefault(true);
    addButton("btnSkip", "!#1413", ReplaceAction::Skip);
    addButton("btnCancel", "!#1414", ReplaceAction::Cancel);
    addButton("btnReplaceAll", "!#1415", ReplaceAction::ReplaceAll);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(question);
    layout->addLayout(buttons);
}

void TConfirmReplaceDialog::PrepareShow(const ScreenRect& editor, int matchX, int matchTop, int matchBottom,
                                        const QString& found) {
    // The question text has "%s" where the found text goes.
    QString text = LangText(lang_, "!#1411");
    text.replace(QLatin1String("%s"), found);
    lblConfirmation->setText(text);
    // A long match (a pattern can take many lines) scrolls in the question.
    ScrollTextWhenLarge(*lblConfirmation);
    // The size is recomputed for the new text before the position is chosen, since width() and
    // height() feed the placement.
    adjustSize();
    const ScreenPoint place = PlaceNearMatch(editor, matchX, matchTop, matchBottom, width(), height());
    // Near the screen's edge the question would lie partly off it.
    MoveWithinScreen(*this, QPoint(place.X, place.Y));
}

// The frame around the question is known once it shows: the place near the
// match is checked once more with it.
void TConfirmReplaceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    MoveWithinScreen(*this, pos());
}

ReplaceAction TConfirmReplaceDialog::Ask() {
    // Closing the dialog without a button rejects it, which gives Cancel; answer_ is reset so an
    // answer from an earlier question never carries over.
    answer_ = ReplaceAction::Cancel;
    return exec() == QDialog::Accepted ? answer_ : ReplaceAction::Cancel;
}

// --- One source view ------------------------------------------------------

EditorSearch::EditorSearch(QPlainTextEdit& editor, const TLangMan& lang, UiHost& ui, SearchState& state)
    : QObject(&editor), editor_(editor), lang_(lang), ui_(ui), state_(state) {}

EditorSearch::~EditorSearch() = default;

// Searching again needs only a remembered search text.
bool EditorSearch::CanSearchAgain() const { return !state_.SearchText.isEmpty(); }

// Replacing also needs an editor that can be written to.
bool EditorSearch::CanReplace() const { return !state_.SearchText.isEmpty() && !editor_.isReadOnly(); }

void EditorSearch::ShowSearchReplaceDialog(bool replace) {
    // The dialog is owned here; replaceDialog is a second, non-owning pointer to the same object,
    // set only in replace mode.
    std::unique_ptr<TTextSearchDialog> dialog;
    TTextReplaceDialog* replaceDialog = nullptr;
    if (replace) {
        auto made = std::make_unique<TTextReplaceDialog>(lang_, &editor_);
        replaceDialog = made.get();
        dialog = std::move(made);
    } else {
        dialog = std::make_unique<TTextSearchDialog>(lang_, &editor_);
    }

    dialog->SetSearchBackwards(state_.SearchBackwards);
    dialog->SetSearchCaseSensitive(state_.SearchCaseSensitive);
    dialog->SetSearchFromCursor(state_.SearchFromCaret);
    dialog->SetSearchInSelection(state_.SearchSelectionOnly);
    dialog->SetSearchWholeWords(state_.SearchWholeWords);
    dialog->SetSearchTextHistory(state_.SearchTextHistory);
    // Replace mode starts from the remembered texts; search mode starts from the first line of the
    // editor's selection.
    if (replaceDialog) {
        dialog->SetSearchText(state_.SearchText);
        replaceDialog->SetReplaceTextHistory(state_.ReplaceTextHistory);
        replaceDialog->SetReplaceText(state_.ReplaceText);
    } else {
        dialog->SetSearchText(FirstLineOf(editor_.textCursor().selectedText()));
    }

    // A cancelled dialog leaves the shared state and the editor untouched.
    if (dialog->exec() != QDialog::Accepted)
        return;
    state_.SearchBackwards = dialog->SearchBackwards();
    state_.SearchCaseSensitive = dialog->SearchCaseSensitive();
    state_.SearchFromCaret = dialog->SearchFromCursor();
    state_.SearchSelectionOnly = dialog->SearchInSelection();
    state_.SearchWholeWords = dialog->SearchWholeWords();
    state_.SearchRegex = dialog->SearchRegularExpression();
    state_.SearchText = dialog->SearchText();
    state_.SearchTextHistory = dialog->SearchTextHistory();
    if (replaceDialog) {
        state_.ReplaceText = replaceDialog->ReplaceText();
        state_.ReplaceTextHistory = replaceDialog->ReplaceTextHistory();
    }
    // The dialog is closed and gone before the search runs, so it is not on screen while a replace
    // question is shown.
    dialog.reset();
    emit searchStateChanged();

    // The first run uses the dialog's from-caret choice; later runs of DoSearchReplaceText go on
    // from the caret. With no search text the choice is kept as set.
    fromCaret_ = state_.SearchFromCaret;
    if (!state_.SearchText.isEmpty()) {
        DoSearchReplaceText(replace, state_.SearchBackwards);
        fromCaret_ = true;
    }
}

// backwards may differ from the stored direction, so one state serves both next and previous
// searches.
void EditorSearch::DoSearchReplaceText(bool replace, bool backwards) {
    SearchOptions options = BuildSearchOptions(state_, replace, backwards, fromCaret_);
    if (state_.SearchSelectionOnly) {
        const QTextCursor current = editor_.textCursor();
        // A selection that is just the last match is no scope of its own.
        if (current.hasSelection() &&
            current.selectedText().compare(state_.SearchText, Qt::CaseInsensitive) != 0) {
            options.SelectedOnly = true;
        } else {
            // With no usable selection the user is asked whether to go on; if declined nothing
            // runs, and if accepted selection-only is switched off and the change is announced.
            if (!ui_.TimedMessageDialog(DialogType::Warning, true, kNoSelectionQuestion, 0, true))
                return;
            state_.SearchSelectionOnly = false;
            emit searchStateChanged();
        }
    }
    options.RegularExpression = state_.SearchRegex;

    QTextCursor cursor = editor_.textCursor();
    const ReplaceQuestion ask = [this](const QString& found, const QString& replacement, const QTextCursor& match) {
        return SynEditorReplaceText(found, replacement, match);
    };
    const int found = SearchReplace(*editor_.document(), cursor, state_.SearchText, state_.ReplaceText, options, ask);
    // With no match the selection collapses to its edge in the search direction and a beep sounds.
    if (found == 0) {
        ui_.Beep("asterisk");
        cursor.setPosition(backwards ? cursor.selectionStart() : cursor.selectionEnd());
    }
    editor_.setTextCursor(cursor);
    editor_.ensureCursorVisible();
    // The question dialog is made once per run, on the first question, and dropped here once the
    // run is over.
    confirm_.reset();
}

// Gets the user's answer for one match through the confirm dialog, after showing the match in the
// editor.
ReplaceAction EditorSearch::SynEditorReplaceText(const QString& found, const QString& replacement,
                                                 const QTextCursor& match) {
    // A match that already equals its replacement is skipped without asking.
    if (found == replacement)
        return ReplaceAction::Skip;
    // The user sees the match the question is about.
    editor_.setTextCursor(match);
    editor_.ensureCursorVisible();

    // The question is placed by the match's start: its caret rectangle, mapped from the viewport
    // to the screen, gives the match's left, top and bottom.
    QTextCursor start(match);
    start.setPosition(match.selectionStart());
    const QRect caret = editor_.cursorRect(start);
    const QPoint matchTop = editor_.viewport()->mapToGlobal(caret.topLeft());
    const QPoint editorTopLeft = editor_.mapToGlobal(QPoint(0, 0));
    // The editor's rectangle is in screen coordinates, like the match position, as PlaceNearMatch
    // needs.
    const ScreenRect editorRect{editorTopLeft.x(), editorTopLeft.y(), editorTopLeft.x() + editor_.width(),
                                editorTopLeft.y() + editor_.height()};
    if (!confirm_)
        confirm_ = std::make_unique<TConfirmReplaceDialog>(lang_, &editor_);
    confirm_->PrepareShow(editorRect, matchTop.x(), matchTop.y(), matchTop.y() + caret.height(), found);
    return confirm_->Ask();
}

}  // namespace qs
