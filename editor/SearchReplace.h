// Search and replace in a source view (the script editor's source text, the
// code box): the Find, Replace, Find Next and Find Previous actions, their
// dialogs and the question asked before each replacement.
//
// Three layers:
//  - plain values: the search state kept for the whole run, its histories,
//    and where the replace question goes on the screen;
//  - SearchReplace, which works on a QTextDocument and a cursor and needs no
//    widget: plain or regular-expression matching, a scope (the whole text or
//    the selection), from the caret or the whole scope, forwards or
//    backwards, replace with a question per match. There is no wrap-around:
//    a search that runs off the end of its scope has found nothing;
//  - the dialogs and EditorSearch, which ties them to one QPlainTextEdit.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTextCursor>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextDocument;

namespace qs {

class TLangMan;
class UiHost;

/// How many entries a search or replace history keeps.
inline constexpr int kSearchHistoryLength = 10;

/// The question asked when "selected text only" is on but nothing usable is selected.
inline constexpr const char* kNoSelectionQuestion = "The is no selection available, search whole text?";

// --- Plain values ---------------------------------------------------------

/// What the user chose last, kept from one search to the next. A history
/// holds its entries joined by CR LF, newest first.
struct SearchState {
    bool SearchBackwards = false;
    bool SearchCaseSensitive = false;
    bool SearchFromCaret = false;
    bool SearchSelectionOnly = false;
    bool SearchWholeWords = false;
    bool SearchRegex = false;
    QString SearchText;
    QString SearchTextHistory;
    QString ReplaceText;
    QString ReplaceTextHistory;
};

/// The entries of a history text (lines split at CR LF or LF).
QStringList HistoryEntries(const QString& history);
/// At most the first kSearchHistoryLength entries joined by CR LF.
QString HistoryText(const QStringList& entries);
/// Puts the text first, removing it from where it stood.
void MoveToTop(QStringList& entries, const QString& text);

struct ScreenRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

struct ScreenPoint {
    int X = 0;
    int Y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

/// Where the replace question goes: at the match, inside the editor when it
/// is wide enough (else centred on it), above the match when the match is
/// in the editor's lower third, else below it.
ScreenPoint PlaceNearMatch(const ScreenRect& editor, int matchX, int matchTop, int matchBottom, int width,
                           int height);

// --- The search itself ----------------------------------------------------

enum class ReplaceAction { Replace, Skip, ReplaceAll, Cancel };

struct SearchOptions {
    bool Replace = false;
    bool ReplaceAll = false;
    bool Prompt = false;
    bool Backwards = false;
    bool MatchCase = false;
    /// Search the whole scope (from its start, or its end backwards), not from the caret.
    bool EntireScope = false;
    bool WholeWord = false;
    /// The scope is the selection instead of the whole text.
    bool SelectedOnly = false;
    bool RegularExpression = false;
};

/// The options of one run from the state: replacing replaces every match
/// with a question for each; a search not yet run from the caret covers the
/// whole scope. Selected-only and the regular expression are added by the caller.
SearchOptions BuildSearchOptions(const SearchState& state, bool replace, bool backwards, bool fromCaret);

/// Asked before each replacement: the found text, what replaces it, and the
/// match (a cursor that selects it).
using ReplaceQuestion =
    std::function<ReplaceAction(const QString& found, const QString& replacement, const QTextCursor& match)>;

/// Searches (and replaces) in the document; `cursor` gives the caret and the
/// selection and receives the result: the match selected when a search
/// finds one (the caret at its end, or at its start backwards); after
/// replacing, the caret after the last match dealt with; unchanged when
/// nothing was found. Returns the number of matches met.
///
/// Regular expressions are Perl-compatible and match within one line; in a
/// replacement "$0" to "$9" stand for the match and its groups. An invalid
/// expression finds nothing. Whole words are bounded by characters that are
/// no letter, digit or "_".
int SearchReplace(QTextDocument& document, QTextCursor& cursor, const QString& search, const QString& replace,
                  const SearchOptions& options, const ReplaceQuestion& ask = {});

// --- Dialogs --------------------------------------------------------------

class TTextSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextSearchDialog(const TLangMan& lang, QWidget* parent = nullptr);

    bool SearchBackwards() const;
    void SetSearchBackwards(bool on);
    bool SearchCaseSensitive() const;
    void SetSearchCaseSensitive(bool on);
    bool SearchWholeWords() const;
    void SetSearchWholeWords(bool on);
    bool SearchFromCursor() const;
    void SetSearchFromCursor(bool on);
    bool SearchInSelection() const;
    void SetSearchInSelection(bool on);
    bool SearchRegularExpression() const;
    QString SearchText() const;
    void SetSearchText(const QString& text);
    QString SearchTextHistory() const;
    void SetSearchTextHistory(const QString& history);

    void done(int result) override;

protected:
    TTextSearchDialog(const TLangMan& lang, bool withReplace, QWidget* parent);

    QComboBox* cbSearchText = nullptr;
    QComboBox* cbReplaceText = nullptr;  // only in the replace dialog

private:
    QGroupBox* rgSearchDirection = nullptr;
    QRadioButton* rbForward = nullptr;
    QRadioButton* rbBackward = nullptr;
    QCheckBox* cbSearchCaseSensitive = nullptr;
    QCheckBox* cbSearchWholeWords = nullptr;
    QCheckBox* cbSearchFromCursor = nullptr;
    QCheckBox* cbSearchSelectedOnly = nullptr;
    QCheckBox* cbRegularExpression = nullptr;
};

class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT
public:
    explicit TTextReplaceDialog(const TLangMan& lang, QWidget* parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString& text);
    QString ReplaceTextHistory() const;
    void SetReplaceTextHistory(const QString& history);
};

class TConfirmReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConfirmReplaceDialog(const TLangMan& lang, QWidget* parent = nullptr);

    /// Sets the question for the found text and places the dialog near the match.
    void PrepareShow(const ScreenRect& editor, int matchX, int matchTop, int matchBottom, const QString& found);
    /// Shows the question modally; closing it any other way than by a button cancels.
    ReplaceAction Ask();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const TLangMan& lang_;
    QLabel* lblConfirmation = nullptr;
    ReplaceAction answer_ = ReplaceAction::Cancel;
};

// --- One source view ------------------------------------------------------

/// Search and replace for one QPlainTextEdit. The editor window calls
/// ShowSearchReplaceDialog for Find (false) and Replace (true), and
/// DoSearchReplaceText(false, false) / (false, true) for Find Next and Find
/// Previous; CanSearchAgain and CanReplace say when those actions are enabled.
class EditorSearch : public QObject {
    Q_OBJECT
public:
    EditorSearch(QPlainTextEdit& editor, const TLangMan& lang, UiHost& ui, SearchState& state);
    ~EditorSearch() override;

    void ShowSearchReplaceDialog(bool replace);
    void DoSearchReplaceText(bool replace, bool backwards);
    /// The question before one replacement; a match equal to its replacement
    /// is skipped without asking.
    ReplaceAction SynEditorReplaceText(const QString& found, const QString& replacement, const QTextCursor& match);

    /// Find Next and Find Previous: while there is a search text.
    bool CanSearchAgain() const;
    /// Replace: while there is a search text and the text may be changed.
    bool CanReplace() const;
    /// Whether Next and Previous go on from the caret (true after the dialog's first search).
    bool FromCaret() const { return fromCaret_; }
    SearchState& State() { return state_; }

signals:
    /// The search text or options changed; the enabling of the actions may change.
    void searchStateChanged();

private:
    QPlainTextEdit& editor_;
    const TLangMan& lang_;
    UiHost& ui_;
    SearchState& state_;
    bool fromCaret_ = false;
    std::unique_ptr<TConfirmReplaceDialog> confirm_;
};

}  // namespace qs
