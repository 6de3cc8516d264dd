// Syntax colouring of script text, shared by the script editor's source view
// and the main window's code box.
//
// TSynQuillstackSyn holds the display attributes and the lexer. The lexer
// works on one line at a time and carries nothing from line to line, which
// is what lets one instance serve every editor: each QTextDocument gets a
// thin ScriptHighlighter (a QSyntaxHighlighter) that asks the shared
// instance for the tokens of a block and paints them with its attributes.
//
// The attributes start with built-in styles and can be restyled from the
// settings file's [HighLighter] section (LoadHighlighterOptions).
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;
class QTextDocument;

namespace qs {

enum class TScriptTokenKind : int {
    BooleanItems = 0,
    CommandItems,
    Comment,
    Escapes,
    Identifier,
    IfCommandItems,
    Null,
    Number,
    OtherItems,
    Params,
    Space,
    StrFormatItems,
    String,
    SystemCommandItems,
    Unknown,
    Variable,
};
inline constexpr int kScriptTokenKindCount = static_cast<int>(TScriptTokenKind::Variable) + 1;

/// What the lexer was inside when its last token began; only the last token
/// of a line sets it, nothing carries into the next line.
enum ScriptRange : int { RangeNone = 0, RangeHashComment = 1, RangeSlashComment = 2, RangeVariable = 3, RangeString = 4 };

/// A colour as red, green and blue in 0xRRGGBB.
using HighlighterColour = std::uint32_t;

/// How one kind of token looks. An unset colour leaves the editor's own.
struct HighlighterAttribute {
    std::string Name;
    std::optional<HighlighterColour> Foreground;
    std::optional<HighlighterColour> Background;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

/// The roles an editor asks a default attribute for.
enum class HighlighterRole { Comment, Identifier, Keyword, String, Whitespace };

/// One token of a line: its start and length in UTF-16 units.
struct ScriptToken {
    int Start = 0;
    int Length = 0;
    TScriptTokenKind Kind = TScriptTokenKind::Null;

    bool operator==(const ScriptToken&) const = default;
};

class TSynQuillstackSyn {
public:
    static constexpr std::string_view kLanguageName = "QS";
    static constexpr std::string_view kDefaultFilter = "All files (*.*)|*.*";

    /// The attributes with their built-in styles, range 0.
    TSynQuillstackSyn();

    // --- The lexer: one line, token after token --------------------------

    /// Starts a line (the text must stay alive while its tokens are read) and
    /// reads its first token. A NUL ends the line.
    void SetLine(std::u16string_view line, int lineNumber = 0);
    void Next();
    bool GetEol() const { return tokenKind_ == TScriptTokenKind::Null; }
    TScriptTokenKind GetTokenKind() const { return tokenKind_; }
    int GetTokenPos() const { return static_cast<int>(tokenStart_); }
    int GetTokenLength() const { return static_cast<int>(run_ - tokenStart_); }
    std::u16string_view GetToken() const { return line_.substr(tokenStart_, run_ - tokenStart_); }
    /// The attribute that paints the current token; none at the end of a line.
    const HighlighterAttribute* GetTokenAttribute() const { return AttributeOf(tokenKind_); }
    int GetRange() const { return range_; }
    void SetRange(int range) { range_ = range; }
    void ResetRange() { range_ = RangeNone; }
    int LineNumber() const { return lineNumber_; }

    /// All tokens of a line, for callers that want them at once.
    std::vector<ScriptToken> LexLine(std::u16string_view line);

    // --- Attributes -------------------------------------------------------

    /// The 14 attributes in the order they were created (BooleanItems first).
    const std::vector<HighlighterAttribute>& Attributes() const { return attributes_; }
    /// The attribute of a token kind: its own; Unknown uses Identifier's; Null has none.
    const HighlighterAttribute* AttributeOf(TScriptTokenKind kind) const;
    HighlighterAttribute* AttributeByName(std::string_view name);
    const HighlighterAttribute* GetDefaultAttribute(HighlighterRole role) const;

    std::string GetLanguageName() const { return std::string(kLanguageName); }
    const std::string& Filter() const { return filter_; }
    void SetFilter(std::string filter) { filter_ = std::move(filter); }
    /// Whether the filter differs from the default one.
    bool IsFilterStored() const { return filter_ != kDefaultFilter; }

    static bool IsIdentChar(char16_t c);

private:
    enum class Handler : unsigned char;

    void HandleSpace();
    void HandleCarriageReturn();
    void HandleLineFeed();
    void HandleHash();
    void HandleVariable();
    void HandleSlash();
    void HandleQuote();
    void HandleNumber();
    void HandleIdentifier();
    void HandleUnknown();
    void StringBody();
    /// Ordinary text inside an interrupted string shows as String.
    void StringWhileInString() {
        if (inString_)
            tokenKind_ = TScriptTokenKind::String;
    }
    char16_t At(size_t position) const { return position < end_ ? line_[position] : u'\0'; }

    std::vector<HighlighterAttribute> attributes_;
    std::array<int, kScriptTokenKindCount> attributeIndex_{};
    std::string filter_{kDefaultFilter};

    std::u16string_view line_;
    size_t end_ = 0;  // the line's end: its length, or its first NUL
    size_t run_ = 0;
    size_t tokenStart_ = 0;
    TScriptTokenKind tokenKind_ = TScriptTokenKind::Null;
    int range_ = RangeNone;
    bool inString_ = false;
    int lineNumber_ = 0;
};

/// The keyword kind of a word made of identifier characters: one of the six
/// keyword sets, else Identifier. Letters match in any case and any digit
/// matches any digit.
TScriptTokenKind IdentKind(std::u16string_view word);

// --- Styles from the settings file ---------------------------------------

/// The keys of [HighLighter] in the order they are applied.
const std::vector<std::string>& HighlighterOptionKeys();
/// The value written for each key when the section lacks "Comment".
const std::vector<std::pair<std::string, std::string>>& DefaultHighlighterOptions();

/// What LoadHighlighterOptions and ParseHighlighterStyle report.
struct HighlighterOptionsResult {
    bool Ok = true;
    std::string Error;  ///< the conversion error of a colour that is neither name nor number
};

/// Restyles the attributes from the settings file's [HighLighter] section.
/// When the section exists without a "Comment" key the defaults are written
/// into it first; without the section nothing is written or changed. A bad
/// colour stops there: the keys after it are not applied.
HighlighterOptionsResult LoadHighlighterOptions(TSynQuillstackSyn& highlighter, const std::string& settingsFile);
/// Writes the twelve default keys into [HighLighter]; false when the file
/// cannot be written.
bool WriteDefaultHighlighterOptions(const std::string& settingsFile);
/// Applies one value ("Foreground:clRed|Style:[fsBold]") to an attribute.
/// Styles are only added; colours are replaced.
HighlighterOptionsResult ParseHighlighterStyle(HighlighterAttribute& attribute, std::string_view value);
HighlighterAttribute* HighlighterAttributeByName(TSynQuillstackSyn& highlighter, std::string_view name);

/// A colour as the settings write it: a colour name ("clTeal", any case) or
/// a number in 0x00BBGGRR order (decimal, "$" or "0x" hexadecimal). "clNone"
/// and "clDefault" give no colour. False when it is neither.
bool ColourFromSetting(std::string_view text, std::optional<HighlighterColour>& colour);

// --- The Qt side ----------------------------------------------------------

/// The character format that paints an attribute; empty for a plain one.
QTextCharFormat FormatOf(const HighlighterAttribute& attribute);

/// Colours one QTextDocument with a shared TSynQuillstackSyn.
class ScriptHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    ScriptHighlighter(QTextDocument* document, std::shared_ptr<TSynQuillstackSyn> highlighter);
    ~ScriptHighlighter() override;

    /// The editor's highlighter: the one already on its document, else a new
    /// one owned by the document.
    static ScriptHighlighter* Attach(QPlainTextEdit& editor, std::shared_ptr<TSynQuillstackSyn> highlighter);
    /// Repaints every document coloured by this instance after its
    /// attributes changed (LoadHighlighterOptions, an options page).
    static void StylesChanged(const TSynQuillstackSyn& highlighter);

    const std::shared_ptr<TSynQuillstackSyn>& Highlighter() const { return highlighter_; }
    /// Takes the attributes again and repaints this document.
    void Refresh();

protected:
    void highlightBlock(const QString& text) override;

private:
    void TakeFormats();

    std::shared_ptr<TSynQuillstackSyn> highlighter_;
    std::array<QTextCharFormat, kScriptTokenKindCount> formats_;
    // Kinds that look alike share the smallest kind number, so runs of them
    // are painted at once.
    std::array<int, kScriptTokenKindCount> looks_{};
};

/// The program's one highlighter, made on first use with built-in styles;
/// whoever creates a source view loads the settings into it.
std::shared_ptr<TSynQuillstackSyn> ProgramScriptHighlighter();

}  // namespace qs
