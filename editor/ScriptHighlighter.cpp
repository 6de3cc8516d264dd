/*
 * Colours script text one line at a time: a hash-bucketed keyword table and a character dispatch
 * table drive TSynQuillstackSyn's lexer, which turns a line into tokens whose kinds point into its
 * list of attributes. LoadHighlighterOptions restyles those attributes from the settings file's
 * [HighLighter] section, turning colour names or blue-green-red numbers into 0xRRGGBB. Each
 * ScriptHighlighter turns the shared attributes into Qt character formats once, then in
 * highlightBlock runs the lexer over the block and paints runs of tokens that look alike. A
 * process-wide set of live highlighters lets StylesChanged repaint every document that uses one
 * lexer after its attributes are edited.
 */
#include "editor/ScriptHighlighter.h"

#include "engine/CommandLists.h"
#include "platform/CommaText.h"
#include "platform/Numbers.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <QColor>
#include <QFont>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <set>

namespace qs {

namespace {

using Kind = TScriptTokenKind;

// --- Keyword table --------------------------------------------------------

// Words of parameters that several commands take; "wait" is here rather than
// among the commands, so it shows like the other parameter words.
constexpr std::string_view kOtherWords =
    "append,asterisk,confirmation,dir,error,explore,fast,file,filesize,fileversion,foldersize,global,hide,"
    "information,md5,nil,norec,normal,not,nowarn,off,ok,on,open,out,permanent,place,prepend,preserve,print,show,"
    "wait,warn,warning";
constexpr std::string_view kBooleanWords = "True,False";

// The largest hash any keyword reaches ("extractallfilesifnotexist"); longer
// sums can never be a keyword.
constexpr int kHighestKeywordHash = 308;

// Letters weigh 1 to 26 in either case and underscore weighs 31; digits and every other character
// weigh 0, which is why a digit in a keyword matches any digit. For example "on" sums to 15 + 14 =
// 29.
int HashOf(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 1;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 1;
    if (c == u'_')
        return 31;
    return 0;
}

struct Keyword {
    std::string word;
    Kind kind;
};

// Keywords grouped by the hash sum of their letters, so a lookup is one sum
// and a jump to the few words that share it.
class KeywordTable {
public:
    // The order of these calls matters because Lookup returns the first match in a bucket, and Add
    // appends each set after the ones before it.
    KeywordTable() {
        // The first word that matches wins: parameter words go in first so
        // that "wait" shows as one of them and not as a command.
        Add(kOtherWords, Kind::OtherItems);
        Add(kBooleanWords, Kind::BooleanItems);
        Add(kCommandWords, Kind::CommandItems);
        Add(kIfConditionWords, Kind::IfCommandItems);
        Add(kStrFormatOperationWords, Kind::StrFormatItems);
        Add(kSystemCommandWords, Kind::SystemCommandItems);
    }

    // The sum is kept in a long long so that a very long word cannot overflow before the bound
    // check.
    Kind Lookup(std::u16string_view word) const {
        long long sum = 0;
        for (char16_t c : word)
            sum += HashOf(c);
        // Words that sum past the largest keyword sum are rejected here, before the sum is used as
        // a bucket index.
        if (sum > kHighestKeywordHash)
            return Kind::Identifier;
        // Only the words in the bucket for this sum are compared, each through KeyComp, so a word
        // can match only a keyword of the same length.
        for (const Keyword& keyword : buckets_[static_cast<size_t>(sum)])
            if (KeyComp(word, keyword.word))
                return keyword.kind;
        return Kind::Identifier;
    }

private:
    // Each keyword's sum is used directly as the bucket index, so every word added must sum to at
    // most kHighestKeywordHash.
    void Add(std::string_view commaText, Kind kind) {
        for (const std::string& word : SplitString(commaText, ',')) {
            int sum = 0;
            for (char c : word)
                sum += HashOf(static_cast<unsigned char>(c));
            buckets_[static_cast<size_t>(sum)].push_back({word, kind});
        }
    }

    // Same length and the same hash for every character: letters match in
    // any case and digits match any digit.
    static bool KeyComp(std::u16string_view word, const std::string& keyword) {
        if (word.size() != keyword.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (HashOf(word[i]) != HashOf(static_cast<unsigned char>(keyword[i])))
                return false;
        return true;
    }

    // One bucket for each possible sum from 0 to kHighestKeywordHash inclusive.
    std::array<std::vector<Keyword>, kHighestKeywordHash + 1> buckets_;
};

// The table is built once, on the first call, as a function-local static; the lexer's constructor
// calls this so that building does not wait for the first line.
const KeywordTable& Keywords() {
    static const KeywordTable table;
    return table;
}

// --- Built-in attributes --------------------------------------------------

constexpr HighlighterColour kNavy = 0x000080;
constexpr HighlighterColour kGray = 0x808080;
constexpr HighlighterColour kTeal = 0x008080;
constexpr HighlighterColour kBlue = 0x0000FF;
constexpr HighlighterColour kMaroon = 0x800000;
constexpr HighlighterColour kRed = 0xFF0000;
constexpr HighlighterColour kGreen = 0x008000;

HighlighterAttribute MakeAttribute(std::string name, std::optional<HighlighterColour> foreground = std::nullopt,
                                   bool bold = false, bool italic = false) {
    HighlighterAttribute attribute;
    attribute.Name = std::move(name);
    attribute.Foreground = foreground;
    attribute.Bold = bold;
    attribute.Italic = italic;
    return attribute;
}

// --- Colours of the settings ----------------------------------------------

struct NamedColour {
    std::string_view name;
    HighlighterColour rgb;
};

// The standard colour names, and the system colours with the values a
// classic desktop gives them.
constexpr NamedColour kNamedColours[] = {
    {"clBlack", 0x000000},         {"clMaroon", 0x800000},          {"clGreen", 0x008000},
    {"clOlive", 0x808000},         {"clNavy", 0x000080},            {"clPurple", 0x800080},
    {"clTeal", 0x008080},          {"clGray", 0x808080},            {"clSilver", 0xC0C0C0},
    {"clRed", 0xFF0000},           {"clLime", 0x00FF00},            {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},          {"clFuchsia", 0xFF00FF},         {"clAqua", 0x00FFFF},
    {"clWhite", 0xFFFFFF},         {"clLtGray", 0xC0C0C0},          {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0},    {"clSkyBlue", 0xA6CAF0},         {"clCream", 0xFFFBF0},
    {"clMedGray", 0xA0A0A4},       {"clScrollBar", 0xC8C8C8},       {"clBackground", 0x000000},
    {"clActiveCaption", 0x99B4D1}, {"clInactiveCaption", 0xBFCDDB}, {"clMenu", 0xF0F0F0},
    {"clWindow", 0xFFFFFF},        {"clWindowFrame", 0x646464},     {"clMenuText", 0x000000},
    {"clWindowText", 0x000000},    {"clCaptionText", 0x000000},     {"clActiveBorder", 0xB4B4B4},
    {"clInactiveBorder", 0xF4F7FC}, {"clAppWorkSpace", 0xABABAB},   {"clHighlight", 0x0078D7},
    {"clHighlightText", 0xFFFFFF}, {"clBtnFace", 0xF0F0F0},         {"clBtnShadow", 0xA0A0A0},
    {"clGrayText", 0x6D6D6D},      {"clBtnText", 0x000000},         {"clInactiveCaptionText", 0x000000},
    {"clBtnHighlight", 0xFFFFFF},  {"cl3DDkShadow", 0x696969},      {"cl3DLight", 0xE3E3E3},
    {"clInfoText", 0x000000},      {"clInfoBk", 0xFFFFE1},
};

// Numbers of the two colour values that mean "no colour of its own".
constexpr std::int32_t kColourNone = 0x1FFFFFFF;
// Either of these two numbers, read from the settings, clears the colour instead of setting one.
constexpr std::int32_t kColourDefault = 0x20000000;

// Section names are compared with SameTextAnsi, so "highlighter" also finds [HighLighter].
bool SectionExists(const std::string& file, std::string_view section) {
    for (const std::string& name : GetPrivateProfileSectionNames(file))
        if (SameTextAnsi(name, section))
            return true;
    return false;
}

bool KeyExists(const std::string& file, std::string_view section, std::string_view key) {
    for (const std::string& name : GetPrivateProfileKeys(file, section))
        if (SameTextAnsi(name, key))
            return true;
    return false;
}

constexpr std::string_view kHighlighterSection = "HighLighter";

// Each item must equal one of the bracketed names exactly; anything else is ignored. Styles are
// only ever switched on here, never off.
void AddStyles(HighlighterAttribute& attribute, std::string_view list) {
    for (const std::string& item : SplitCommaText(list)) {
        if (item == "[fsBold]")
            attribute.Bold = true;
        else if (item == "[fsItalic]")
            attribute.Italic = true;
        else if (item == "[fsUnderline]")
            attribute.Underline = true;
        else if (item == "[fsStrikeOut]")
            attribute.StrikeOut = true;
    }
}

// Splits 0xRRGGBB into its three bytes, so 0x008080 becomes red 0, green 128, blue 128.
QColor ToQColor(HighlighterColour rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// Every highlighter alive, so a change of a shared instance's attributes can
// repaint all documents it colours. Windows live on one thread.
// Per process on purpose: each highlighter leaves it as it goes, so a later window or test inherits nothing.
std::set<ScriptHighlighter*>& LiveHighlighters() {
    // Holds raw pointers that only the constructor and destructor of ScriptHighlighter add and
    // remove.
    static std::set<ScriptHighlighter*> live;
    return live;
}

}  // namespace

// --- The lexer ------------------------------------------------------------

enum class TSynQuillstackSyn::Handler : unsigned char {
    Null, CarriageReturn, LineFeed, Space, Hash, Variable, Slash, Quote, Number, Identifier, Unknown,
};

// The attribute list holds fourteen named entries; the token kinds reach them through
// attributeIndex_, which is filled below by matching names.
TSynQuillstackSyn::TSynQuillstackSyn() {
    // Created in this order; token kinds point into it by name.
    attributes_ = {
        MakeAttribute("BooleanItems", kNavy, true),
        MakeAttribute("CommandItems", std::nullopt, true),
        MakeAttribute("Comment", kGray, false, true),
        MakeAttribute("Escapes", kMaroon),
        MakeAttribute("Identifier"),
        MakeAttribute("IfCommandItems", kTeal, true),
        MakeAttribute("Number", kBlue),
        MakeAttribute("OtherItems", kTeal),
        MakeAttribute("Params", kMaroon),
        MakeAttribute("Space"),
        MakeAttribute("StrFormatItems", kTeal, false, true),
        MakeAttribute("String", kRed),
        MakeAttribute("SystemCommandItems", kTeal, true, true),
        MakeAttribute("Variable", kGreen),
    };
    // One name per token kind in enum order. Null's empty name matches no attribute, so it gets
    // index -1, and Unknown is named "Identifier" so it shares Identifier's look.
    static constexpr std::string_view kKindNames[kScriptTokenKindCount] = {
        "BooleanItems", "CommandItems", "Comment", "Escapes", "Identifier", "IfCommandItems",
        "",             "Number",       "OtherItems", "Params", "Space",  "StrFormatItems",
        "String",       "SystemCommandItems", "Identifier", "Variable",
    };
    // Each kind starts at -1 and takes the index of the attribute whose name equals its entry, so
    // a kind whose name matches nothing keeps -1 and AttributeOf returns null for it.
    for (int kind = 0; kind < kScriptTokenKindCount; ++kind) {
        attributeIndex_[static_cast<size_t>(kind)] = -1;
        for (size_t i = 0; i < attributes_.size(); ++i)
            if (attributes_[i].Name == kKindNames[kind])
                attributeIndex_[static_cast<size_t>(kind)] = static_cast<int>(i);
    }
    Keywords();  // built once, here rather than on the first line
}

bool TSynQuillstackSyn::IsIdentChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

TScriptTokenKind IdentKind(std::u16string_view word) { return Keywords().Lookup(word); }

// Each line starts from a clean state: the position, the range and the interrupted-string flag are
// all reset, so nothing from the previous line affects this one.
void TSynQuillstackSyn::SetLine(std::u16string_view line, int lineNumber) {
    line_ = line;
    // Text after an embedded NUL is never read, because end_ is what every handler and At stop at.
    end_ = line.find(u'\0');
    if (end_ == std::u16string_view::npos)
        end_ = line.size();
    lineNumber_ = lineNumber;
    run_ = 0;
    inString_ = false;
    // The first token is read straight away, so GetEol is already true for an empty line.
    Next();
}

void TSynQuillstackSyn::Next() {
    // Maps every character code below 256 to its handler once. The checks for NUL, CR and LF come
    // before the general "32 or below" test, so those three get their own handlers.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) {
            Handler h = Handler::Unknown;
            if (c == 0)
                h = Handler::Null;
            else if (c == '\r')
                h = Handler::CarriageReturn;
            else if (c == '\n')
                h = Handler::LineFeed;
            else if (c <= 32)
                h = Handler::Space;
            else if (c == '#')
                h = Handler::Hash;
            else if (c == '%')
                h = Handler::Variable;
            else if (c == '/')
                h = Handler::Slash;
            else if (c == '"')
                h = Handler::Quote;
            else if (c >= '0' && c <= '9')
                h = Handler::Number;
            else if (IsIdentChar(static_cast<char16_t>(c)))
                h = Handler::Identifier;
            t[static_cast<size_t>(c)] = static_cast<unsigned char>(h);
        }
        return t;
    }();

    // Each token starts where the previous one stopped, and its range is cleared unless its
    // handler sets one.
    tokenStart_ = run_;
    range_ = RangeNone;
    const char16_t c = At(run_);
    // Characters at 256 and above have no table entry and are all Unknown.
    const Handler handler = c < 256 ? static_cast<Handler>(table[c]) : Handler::Unknown;
    switch (handler) {
    case Handler::Null: tokenKind_ = Kind::Null; break;
    case Handler::CarriageReturn: HandleCarriageReturn(); break;
    case Handler::LineFeed: HandleLineFeed(); break;
    case Handler::Space: HandleSpace(); break;
    case Handler::Hash: HandleHash(); break;
    case Handler::Variable: HandleVariable(); break;
    case Handler::Slash: HandleSlash(); break;
    case Handler::Quote: HandleQuote(); break;
    case Handler::Number: HandleNumber(); break;
    case Handler::Identifier: HandleIdentifier(); break;
    case Handler::Unknown: HandleUnknown(); break;
    }
}

// A CR followed by LF is one Space token of two units; a lone CR is one unit.
void TSynQuillstackSyn::HandleCarriageReturn() {
    tokenKind_ = Kind::Space;
    ++run_;
    if (At(run_) == u'\n')
        ++run_;
}

void TSynQuillstackSyn::HandleLineFeed() {
    tokenKind_ = Kind::Space;
    ++run_;
}

// Takes every control character and space (1 to 32) in one token, including any CR or LF that
// follows.
void TSynQuillstackSyn::HandleSpace() {
    tokenKind_ = Kind::Space;
    while (run_ < end_ && line_[run_] >= 1 && line_[run_] <= 32)
        ++run_;
}

// After the increment run_ points at the character after '#', and At gives NUL past the end, so
// none of the checks below read beyond the line.
void TSynQuillstackSyn::HandleHash() {
    ++run_;
    const char16_t next = At(run_);
    // Only a "##" at column 0 is a comment, and it runs to the line's end. Because this test comes
    // first, "##$" at column 0 is a comment and not an escape.
    if (tokenStart_ == 0 && next == u'#') {
        tokenKind_ = Kind::Comment;
        range_ = RangeHashComment;
        run_ = end_;
    } else if ((next >= u'0' && next <= u'9') || next == u'c') {
        tokenKind_ = Kind::Params;
        ++run_;
    } else if (next == u'$') {
        tokenKind_ = Kind::Escapes;
        // Covers '#', '$' and one more character, so "#$x" is one Escapes token of length 3, cut
        // short at the line's end.
        run_ = std::min(run_ + 2, end_);
    } else if (next == u'#' && At(run_ + 1) == u'$') {
        tokenKind_ = Kind::Escapes;
        // "##$" and the character after it form one Escapes token of four units.
        run_ = std::min(run_ + 3, end_);
    } else {
        // A '#' that starts nothing else is a one-unit token, shown as String inside an
        // interrupted string.
        tokenKind_ = Kind::Identifier;
        StringWhileInString();
    }
}

// A variable runs from '%' up to and including the first space, '#' or '%'. For example "%name% x"
// gives "%name%" and then a space token. If none follows before the line ends, the range stays
// RangeVariable.
void TSynQuillstackSyn::HandleVariable() {
    tokenKind_ = Kind::Variable;
    range_ = RangeVariable;
    ++run_;
    while (run_ < end_) {
        // The post-increment consumes the ending character as part of the variable before it is
        // tested.
        const char16_t c = line_[run_++];
        if (c == u' ' || c == u'#' || c == u'%') {
            range_ = RangeNone;
            break;
        }
    }
}

// "//" counts as a comment only at column 0; elsewhere a slash is a one-unit token.
void TSynQuillstackSyn::HandleSlash() {
    if (tokenStart_ == 0 && At(run_ + 1) == u'/') {
        tokenKind_ = Kind::Comment;
        range_ = RangeSlashComment;
        run_ = end_;
    } else {
        tokenKind_ = Kind::Identifier;
        ++run_;
    }
    StringWhileInString();
}

// A quote either closes a string whose body was interrupted, as a one-unit String token, or opens
// a new string whose body is read at once.
void TSynQuillstackSyn::HandleQuote() {
    tokenKind_ = Kind::String;
    ++run_;
    if (inString_) {
        inString_ = false;  // the quote that closes an interrupted string
        return;
    }
    range_ = RangeString;
    StringBody();
}

// The text of a string up to its closing quote. A parameter, escape or
// variable inside interrupts it so they show in their own colours.
void TSynQuillstackSyn::StringBody() {
    // If the line ends before a closing quote, the token runs to the end and the range stays
    // RangeString.
    while (run_ < end_) {
        const char16_t c = line_[run_];
        if (c == u'"') {
            ++run_;
            range_ = RangeNone;
            inString_ = false;
            return;
        }
        // The string token stops just before '#' or '%' and inString_ stays set. In "\"a #1 b\""
        // this gives the String "\"a ", Params "#1", a Space, "b" shown as String, and then the
        // closing quote.
        if (c == u'#' || c == u'%') {
            inString_ = true;
            return;
        }
        ++run_;
    }
}

// Only reached on a leading digit; a digit after letters stays in the identifier.
void TSynQuillstackSyn::HandleNumber() {
    tokenKind_ = Kind::Number;
    while (run_ < end_) {
        const char16_t c = line_[run_];
        // Digits, '.' and 'x' continue the number, so "3.14" and "0x10" are each one Number token.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'x'))
            break;
        ++run_;
    }
    StringWhileInString();
}

// Reads the whole run of identifier characters and classifies it by keyword lookup, for example
// "wait" as OtherItems because the parameter words are added to the table first.
void TSynQuillstackSyn::HandleIdentifier() {
    size_t wordEnd = run_;
    while (wordEnd < end_ && IsIdentChar(line_[wordEnd]))
        ++wordEnd;
    tokenKind_ = IdentKind(line_.substr(run_, wordEnd - run_));
    run_ = wordEnd;
    StringWhileInString();
}

// Each unknown character is its own token, so any non-identifier punctuation outside the table's
// cases shows with Identifier's attribute.
void TSynQuillstackSyn::HandleUnknown() {
    tokenKind_ = Kind::Unknown;
    const char16_t c = line_[run_++];
    // A character outside the basic plane is one character in two units.
    if (c >= 0xD800 && c <= 0xDBFF && run_ < end_ && line_[run_] >= 0xDC00 && line_[run_] <= 0xDFFF)
        ++run_;
    StringWhileInString();
}

// Reuses this instance's lexer state, so it must not run while another caller is reading tokens
// from the same instance.
std::vector<ScriptToken> TSynQuillstackSyn::LexLine(std::u16string_view line) {
    std::vector<ScriptToken> tokens;
    for (SetLine(line); !GetEol(); Next())
        tokens.push_back({GetTokenPos(), GetTokenLength(), GetTokenKind()});
    return tokens;
}

// Returns null for a kind whose index is -1; only Null is set up that way by the constructor.
const HighlighterAttribute* TSynQuillstackSyn::AttributeOf(TScriptTokenKind kind) const {
    const int index = attributeIndex_[static_cast<size_t>(kind)];
    return index < 0 ? nullptr : &attributes_[static_cast<size_t>(index)];
}

HighlighterAttribute* TSynQuillstackSyn::AttributeByName(std::string_view name) {
    for (HighlighterAttribute& attribute : attributes_)
        if (SameTextAscii(attribute.Name, name))
            return &attribute;
    return nullptr;
}

const HighlighterAttribute* TSynQuillstackSyn::GetDefaultAttribute(HighlighterRole role) const {
    switch (role) {
    case HighlighterRole::Comment: return AttributeOf(Kind::Comment);
    case HighlighterRole::Identifier: return AttributeOf(Kind::Identifier);
    case HighlighterRole::String: return AttributeOf(Kind::String);
    case HighlighterRole::Whitespace: return AttributeOf(Kind::Space);
    // No single attribute stands for keywords here, so the Keyword role gets none.
    case HighlighterRole::Keyword: return nullptr;
    }
    return nullptr;
}

// --- Styles from the settings file ----------------------------------------

const std::vector<std::string>& HighlighterOptionKeys() {
    static const std::vector<std::string> keys = {
        "Comment",        "String",   "Variable",   "Number",       "CommandItems", "IfCommandItems",
        "StrFormatItems", "SystemCommandItems", "OtherItems", "BooleanItems", "Params", "Escapes",
    };
    return keys;
}

const std::vector<std::pair<std::string, std::string>>& DefaultHighlighterOptions() {
    static const std::vector<std::pair<std::string, std::string>> values = {
        {"Comment", "Style:[fsItalic]|Foreground:clGray"},
        {"String", "Foreground:clRed"},
        {"Variable", "Foreground:clGreen"},
        {"Number", "ForeGround:clBlue"},
        {"CommandItems", "Style:[fsBold]"},
        {"IfCommandItems", "Foreground:clMaroon|Style:[fsBold]"},
        {"StrFormatItems", "Foreground:clMaroon|Style:[fsItalic]"},
        {"SystemCommandItems", "Foreground:clTeal|Style:[fsBold,fsItalic]"},
        {"OtherItems", "Foreground:clTeal"},
        {"BooleanItems", "Foreground:clNavy|Style:[fsBold]"},
        {"Params", "Foreground:clTeal"},
        {"Escapes", "Foreground:clTeal"},
    };
    return values;
}

// Named colours are tried first, then the two no-colour names, then a number; only text that is
// none of these returns false, leaving the colour unchanged.
bool ColourFromSetting(std::string_view text, std::optional<HighlighterColour>& colour) {
    for (const NamedColour& named : kNamedColours) {
        if (SameTextAscii(named.name, text)) {
            colour = named.rgb;
            return true;
        }
    }
    if (SameTextAscii(text, "clNone") || SameTextAscii(text, "clDefault")) {
        colour.reset();
        return true;
    }
    std::int32_t number = 0;
    if (!TryStrToInt(text, number))
        return false;
    // The two special numbers clear the colour rather than being read as blue-green-red.
    if (number == kColourNone || number == kColourDefault) {
        colour.reset();
        return true;
    }
    // Stored blue, green, red from the high byte down.
    const auto bgr = static_cast<std::uint32_t>(number);
    // Swaps the outer bytes: a stored 0x0000FF (red in blue-green-red order) becomes 0xFF0000.
    colour = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    return true;
}

// Parts are split on '|' and each is read as name:setting. Names are compared with SameTextAscii,
// so the "ForeGround" of the Number default counts as Foreground; unknown names are ignored.
HighlighterOptionsResult ParseHighlighterStyle(HighlighterAttribute& attribute, std::string_view value) {
    for (const std::string& part : SplitCommaText(value, '|')) {
        const size_t colon = part.find(':');
        const std::string_view name = std::string_view(part).substr(0, colon);
        const std::string_view setting =
            colon == std::string::npos ? std::string_view() : std::string_view(part).substr(colon + 1);
        // A part with no colon, or with nothing after it, changes nothing.
        if (setting.empty())
            continue;
        if (SameTextAscii(name, "Style")) {
            AddStyles(attribute, setting);
        } else if (SameTextAscii(name, "Foreground") || SameTextAscii(name, "Background")) {
            // The same parsing serves both colours; only the target field differs.
            std::optional<HighlighterColour>& target =
                SameTextAscii(name, "Foreground") ? attribute.Foreground : attribute.Background;
            if (!ColourFromSetting(setting, target))
                return {false, "'" + std::string(setting) + "' is not a valid integer value"};
        }
    }
    return {};
}

HighlighterAttribute* HighlighterAttributeByName(TSynQuillstackSyn& highlighter, std::string_view name) {
    return highlighter.AttributeByName(name);
}

bool WriteDefaultHighlighterOptions(const std::string& settingsFile) {
    bool written = true;
    for (const auto& [key, value] : DefaultHighlighterOptions())
        written = WritePrivateProfileString(settingsFile, kHighlighterSection, key, value) && written;
    return written;
}

// Only the names in HighlighterOptionKeys are read, one after another; a key with no value or no
// matching attribute is skipped without error.
HighlighterOptionsResult LoadHighlighterOptions(TSynQuillstackSyn& highlighter, const std::string& settingsFile) {
    // A section that exists but lacks "Comment" is filled with the defaults, and the loop below
    // then reads them back as if the user had written them.
    if (SectionExists(settingsFile, kHighlighterSection) && !KeyExists(settingsFile, kHighlighterSection, "Comment"))
        WriteDefaultHighlighterOptions(settingsFile);
    for (const std::string& key : HighlighterOptionKeys()) {
        HighlighterAttribute* attribute = HighlighterAttributeByName(highlighter, key);
        const std::string value = GetPrivateProfileString(settingsFile, kHighlighterSection, key, "");
        if (!attribute || value.empty())
            continue;
        HighlighterOptionsResult result = ParseHighlighterStyle(*attribute, value);
        // Returns on the first bad colour; attributes restyled before it keep their new look.
        if (!result.Ok)
            return result;
    }
    return {};
}

// --- The Qt side ----------------------------------------------------------

QTextCharFormat FormatOf(const HighlighterAttribute& attribute) {
    // Starts from an empty format and sets only what the attribute asks for, so an attribute with
    // no colour and no style gives an empty format that highlightBlock does not paint.
    QTextCharFormat format;
    if (attribute.Foreground)
        format.setForeground(ToQColor(*attribute.Foreground));
    if (attribute.Background)
        format.setBackground(ToQColor(*attribute.Background));
    if (attribute.Bold)
        format.setFontWeight(QFont::Bold);
    if (attribute.Italic)
        format.setFontItalic(true);
    if (attribute.Underline)
        format.setFontUnderline(true);
    if (attribute.StrikeOut)
        format.setFontStrikeOut(true);
    return format;
}

// The base constructor makes the document this object's Qt parent. The highlighter must not be
// null, since TakeFormats reads it at once.
ScriptHighlighter::ScriptHighlighter(QTextDocument* document, std::shared_ptr<TSynQuillstackSyn> highlighter)
    : QSyntaxHighlighter(document), highlighter_(std::move(highlighter)) {
    TakeFormats();
    LiveHighlighters().insert(this);
}

ScriptHighlighter::~ScriptHighlighter() { LiveHighlighters().erase(this); }

// Keeps one ScriptHighlighter per document. Asking again with a different lexer reuses the
// existing object, swaps the lexer and repaints, instead of stacking a second highlighter on the
// document.
ScriptHighlighter* ScriptHighlighter::Attach(QPlainTextEdit& editor, std::shared_ptr<TSynQuillstackSyn> highlighter) {
    QTextDocument* document = editor.document();
    // Only direct children of the document are searched, which is where the constructor's parent
    // link puts them.
    if (auto* existing = document->findChild<ScriptHighlighter*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (existing->highlighter_ != highlighter) {
            existing->highlighter_ = std::move(highlighter);
            existing->Refresh();
        }
        return existing;
    }
    return new ScriptHighlighter(document, std::move(highlighter));
}

void ScriptHighlighter::StylesChanged(const TSynQuillstackSyn& highlighter) {
    // The set is copied so the loop is not disturbed if the live set changes while documents
    // repaint.
    const std::set<ScriptHighlighter*> live = LiveHighlighters();
    for (ScriptHighlighter* each : live)
        if (each->highlighter_.get() == &highlighter)
            each->Refresh();
}

void ScriptHighlighter::Refresh() {
    TakeFormats();
    rehighlight();
}

// Must run again whenever the shared attributes change, since formats_ is a snapshot taken here
// and highlightBlock never reads the attributes.
void ScriptHighlighter::TakeFormats() {
    for (int kind = 0; kind < kScriptTokenKindCount; ++kind) {
        const HighlighterAttribute* attribute = highlighter_->AttributeOf(static_cast<TScriptTokenKind>(kind));
        formats_[static_cast<size_t>(kind)] = attribute ? FormatOf(*attribute) : QTextCharFormat();
    }
    // Each kind takes the look of the first earlier kind with an equal format. With the built-in
    // styles, Params (9) takes Escapes' 3 (both plain maroon), and Null, Space and Unknown all
    // take Identifier's 4 because their formats are empty.
    for (size_t kind = 0; kind < formats_.size(); ++kind) {
        looks_[kind] = static_cast<int>(kind);
        for (size_t earlier = 0; earlier < kind; ++earlier)
            if (formats_[earlier] == formats_[kind]) {
                looks_[kind] = looks_[earlier];
                break;
            }
    }
}

// Borrows the QString's UTF-16 buffer without copying it. Token positions and lengths are
// therefore the same units setFormat expects.
void ScriptHighlighter::highlightBlock(const QString& text) {
    TSynQuillstackSyn& lexer = *highlighter_;
    const std::u16string_view line(reinterpret_cast<const char16_t*>(text.constData()),
                                   static_cast<size_t>(text.size()));
    // Neighbouring tokens that look the same are painted in one go.
    int runStart = 0;
    int runEnd = 0;
    int runLook = -1;
    // Paints the current run unless none has started or its format is empty; text in an empty
    // format keeps the editor's own look.
    auto paint = [&] {
        if (runLook < 0)
            return;
        const QTextCharFormat& format = formats_[static_cast<size_t>(runLook)];
        if (!format.isEmpty() && runEnd > runStart)
            setFormat(runStart, runEnd - runStart, format);
    };
    // The block number is passed only as the lexer's line number; the lexing itself does not
    // depend on it.
    for (lexer.SetLine(line, currentBlock().blockNumber()); !lexer.GetEol(); lexer.Next()) {
        const int look = looks_[static_cast<size_t>(lexer.GetTokenKind())];
        // A new run starts only when the look changes. For example "a b" is one run from 0 to 3 in
        // Identifier's look, so nothing is painted.
        if (look != runLook) {
            paint();
            runStart = lexer.GetTokenPos();
            runLook = look;
        }
        runEnd = lexer.GetTokenPos() + lexer.GetTokenLength();
    }
    paint();
}

// Created once on first call as a function-local static; each caller gets a copy of the
// shared_ptr, so every editor shares one instance and its attributes.
std::shared_ptr<TSynQuillstackSyn> ProgramScriptHighlighter() {
    static const std::shared_ptr<TSynQuillstackSyn> shared = std::make_shared<TSynQuillstackSyn>();
    return shared;
}

}  // namespace qs
