/*
 * Checks the script lexer, the highlighter built on it, and the loading of highlighter styles from
 * a settings file. The lexer is driven two ways: LexLine returns a whole line's tokens, while
 * SetLine, GetEol and Next step token by token, with GetRange naming the construct the current
 * token belongs to. IdentKind sorts words into the six keyword sets, ScriptHighlighter paints a
 * QTextDocument using the lexer's attributes, and one shared lexer can repaint every attached
 * editor once its styles change. LoadHighlighterOptions reads the [HighLighter] section into those
 * attributes, adds default entries to the file when Comment is absent, and stops at the first
 * colour it cannot read.
 */
#include "editor/ScriptHighlighter.h"

#include "support/TestSupport.h"
#include "widgets/QtText.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace qs {
namespace {

using K = TScriptTokenKind;

// Maps a token kind to its name for failure messages.
const char* KindName(K kind) {
    // The array is indexed by the enum's numeric value, so its 16 entries must follow the order of
    // TScriptTokenKind.
    static const char* const names[] = {
        "BooleanItems", "CommandItems", "Comment", "Escapes",        "Identifier", "IfCommandItems",
        "Null",         "Number",       "OtherItems", "Params",      "Space",      "StrFormatItems",
        "String",       "SystemCommandItems", "Unknown", "Variable",
    };
    return names[static_cast<int>(kind)];
}

// An expected token given as its text, so test tables can be written without counting offsets.
struct TextToken {
    std::u16string text;
    K kind;
};

// The tokens of a line as "text:Kind" items, which reads better in a failure
// than start and length.
std::string Describe(std::u16string_view line, const std::vector<ScriptToken>& tokens) {
    std::string out;
    for (const ScriptToken& token : tokens) {
        // Start and Length are UTF-16 offsets into the line, so substr picks exactly the code
        // units the lexer reported.
        const QString text =
            QString::fromUtf16(line.substr(static_cast<size_t>(token.Start), static_cast<size_t>(token.Length)).data(),
                               token.Length);
        out += "[" + text.toStdString() + ":" + KindName(token.Kind) + "]";
    }
    return out;
}

std::string Describe(const std::vector<TextToken>& tokens) {
    std::string out;
    for (const TextToken& token : tokens)
        out += "[" + QString::fromStdU16String(token.text).toStdString() + ":" + KindName(token.kind) + "]";
    return out;
}

// Each case lists the expected tokens in order; both sides become "[text:Kind]" strings, so a
// failure shows the whole line's split at once.
TEST(ScriptLexerTest, LinesSplitIntoTheTokensOfTheLanguage) {
    struct Case {
        std::u16string line;
        std::vector<TextToken> tokens;
    };
    const Case cases[] = {
        // Comments only at the first column; elsewhere each character stands alone.
        {u"##c", {{u"##c", K::Comment}}},
        {u" ##x", {{u" ", K::Space}, {u"#", K::Identifier}, {u"#", K::Identifier}, {u"x", K::Identifier}}},
        {u"//x, y", {{u"//x, y", K::Comment}}},
        {u"a//b", {{u"a", K::Identifier}, {u"/", K::Identifier}, {u"/", K::Identifier}, {u"b", K::Identifier}}},
        // A quoted text interrupted by a variable and a parameter.
        {u"Echo,\"Size %s% of #1 files\"",
         {{u"Echo", K::CommandItems},
          {u",", K::Unknown},
          {u"\"Size ", K::String},
          {u"%s%", K::Variable},
          {u" ", K::Space},
          {u"of", K::String},
          {u" ", K::Space},
          {u"#1", K::Params},
          {u" ", K::Space},
          {u"files", K::String},
          {u"\"", K::String}}},
        // Everything after an interruption is String up to the closing quote.
        {u"\"%v%/1.5\u00E9\" x",
         {{u"\"", K::String},
          {u"%v%", K::Variable},
          {u"/", K::String},
          {u"1.5", K::String},
          {u"\u00E9", K::String},
          {u"\"", K::String},
          {u" ", K::Space},
          {u"x", K::Identifier}}},
        {u"\"a#c\"", {{u"\"a", K::String}, {u"#c", K::Params}, {u"\"", K::String}}},
        {u"\"open", {{u"\"open", K::String}}},
        // Variables end after a blank, "#" or "%", or at the line's end.
        {u"%abc", {{u"%abc", K::Variable}}},
        {u"%a b", {{u"%a ", K::Variable}, {u"b", K::Identifier}}},
        {u"%a#1", {{u"%a#", K::Variable}, {u"1", K::Number}}},
        // Parameters and escapes.
        {u"a#$xb", {{u"a", K::Identifier}, {u"#$x", K::Escapes}, {u"b", K::Identifier}}},
        {u"a##$qb", {{u"a", K::Identifier}, {u"##$q", K::Escapes}, {u"b", K::Identifier}}},
        {u"#c#9", {{u"#c", K::Params}, {u"#9", K::Params}}},
        {u"x#C", {{u"x", K::Identifier}, {u"#", K::Identifier}, {u"C", K::Identifier}}},
        {u"x#$", {{u"x", K::Identifier}, {u"#$", K::Escapes}}},
        {u"x#", {{u"x", K::Identifier}, {u"#", K::Identifier}}},
        // Numbers run over digits, "." and "x".
        {u"0x1F", {{u"0x1", K::Number}, {u"F", K::Identifier}}},
        {u"3.14", {{u"3.14", K::Number}}},
        // Keywords anywhere on the line, in any case.
        {u"If,Not,ExistFile,%x%,Halt",
         {{u"If", K::CommandItems},
          {u",", K::Unknown},
          {u"Not", K::OtherItems},
          {u",", K::Unknown},
          {u"ExistFile", K::IfCommandItems},
          {u",", K::Unknown},
          {u"%x%", K::Variable},
          {u",", K::Unknown},
          {u"Halt", K::CommandItems}}},
        {u"System,RescanScripts", {{u"System", K::CommandItems}, {u",", K::Unknown}, {u"RescanScripts", K::SystemCommandItems}}},
        {u"StrFormat,REPLACEX", {{u"StrFormat", K::CommandItems}, {u",", K::Unknown}, {u"REPLACEX", K::StrFormatItems}}},
        {u"wait true", {{u"wait", K::OtherItems}, {u" ", K::Space}, {u"true", K::BooleanItems}}},
        {u"md5 MD7 m5d", {{u"md5", K::OtherItems}, {u" ", K::Space}, {u"MD7", K::OtherItems}, {u" ", K::Space},
                          {u"m5d", K::Identifier}}},
        {u"extractallfilesifnotexistx regwrite_", {{u"extractallfilesifnotexistx", K::Identifier}, {u" ", K::Space},
                                                   {u"regwrite_", K::Identifier}}},
        // Blanks, tabs and line ends are Space; a NUL ends the line.
        {u"\tEcho\r\n", {{u"\t", K::Space}, {u"Echo", K::CommandItems}, {u"\r\n", K::Space}}},
        {u"a\rb\nc", {{u"a", K::Identifier}, {u"\r", K::Space}, {u"b", K::Identifier}, {u"\n", K::Space},
                      {u"c", K::Identifier}}},
        {std::u16string(u"Echo\0Halt", 9), {{u"Echo", K::CommandItems}}},
        {std::u16string(u"\0Echo", 5), {}},
        // A character outside the basic plane is one token; other letters are Unknown.
        {u"\U0001F600x\u00E9", {{u"\U0001F600", K::Unknown}, {u"x", K::Identifier}, {u"\u00E9", K::Unknown}}},
    };
    TSynQuillstackSyn lexer;
    for (const Case& c : cases) {
        // LexLine lexes a single line with nothing carried over from earlier calls.
        const std::vector<ScriptToken> tokens = lexer.LexLine(c.line);
        EXPECT_EQ(Describe(c.line, tokens), Describe(c.tokens)) << QString::fromStdU16String(c.line).toStdString();
    }
}

// GetRange reports the open construct of the current token: a token inside an unclosed string or
// variable gives that range, while a closed "%a%" or "\"abc\"" gives RangeNone.
TEST(ScriptLexerTest, RangeTellsTheConstructOfTheLastTokenOnly) {
    struct Case {
        std::u16string line;
        int range;
    };
    const Case cases[] = {
        {u"##c", RangeHashComment}, {u"//c", RangeSlashComment}, {u"x %abc", RangeVariable},
        {u"x \"abc", RangeString},  {u"x %a%", RangeNone},       {u"\"abc\"", RangeNone},
        {u"\"abc\" x", RangeNone},
    };
    TSynQuillstackSyn lexer;
    for (const Case& c : cases) {
        int lastRange = -1;
        // Stepping until GetEol leaves lastRange as the range of the final real token, not of the
        // end-of-line state.
        for (lexer.SetLine(c.line); !lexer.GetEol(); lexer.Next())
            lastRange = lexer.GetRange();
        EXPECT_EQ(lastRange, c.range) << QString::fromStdU16String(c.line).toStdString();
        EXPECT_EQ(lexer.GetRange(), RangeNone) << "the end of the line is a token of its own";
    }
    // Nothing carries into the next line: an open string does not go on.
    EXPECT_EQ(Describe(u"Halt", lexer.LexLine(u"Halt")), "[Halt:CommandItems]");
}

// Every word of each keyword set is tried as written, in upper case and in lower case; counts
// guard against a word dropped or misspelt in the list.
TEST(ScriptLexerTest, EveryWordOfTheSixSetsShowsAsItsSet) {
    struct Set {
        K kind;
        const char* words;
        int count;
    };
    const Set sets[] = {
        {K::CommandItems,
         "addvariables beep begin copyorexpand dircopy dirdelete dirmake dirmove echo else encode end exec exit "
         "expand extractallfiles extractallfilesifnotexist extractandrun extractfile filebyteextract filecopy "
         "filecreateblank filedelete filerename getparam halt hive if iniaddline iniaddsection inidelete "
         "inideletesection inimerge iniread iniwrite iniwritetextline loop message packparam regdelete reggetnext "
         "reghiveload reghiveunload regimport regread regwrite regwritenext retrieve run set shellexecute "
         "shellexecutedelete shellexecuteex strformat system txtaddline txtdelemptylines txtdelline txtdelspaces "
         "txtreplace visible webget webgetifnotexist",
         63},
        {K::IfCommandItems,
         "bigger equal equalx existdir existfile existregkey existregsection existsection existvar online ping "
         "question runs smaller",
         14},
        {K::StrFormatItems,
         "bytes ceil chartooem ctrim date dec div ext filename floor hex inc lcase left len longpath ltrim mid mult "
         "ntrim oemtochar path pos posx replace replacex right rtrim shortpath split ucase",
         31},
        {K::SystemCommandItems,
         "cursor erroroff fileredirect getenv getfilesystem getfreedrive getfreespace isadmin onbuildexit "
         "onscriptexit rebuildvars refreshinterface regredirect rescanscripts savelog splitparameters",
         16},
        {K::OtherItems,
         "append asterisk confirmation dir error explore fast file filesize fileversion foldersize global hide "
         "information md5 nil norec normal not nowarn off ok on open out permanent place prepend preserve print "
         "show wait warn warning",
         34},
        {K::BooleanItems, "True False", 2},
    };
    for (const Set& set : sets) {
        // Splitting on single blanks relies on the lists having exactly one blank between words
        // and none at either end.
        const QStringList words = QString::fromLatin1(set.words).split(u' ');
        EXPECT_EQ(words.size(), set.count) << KindName(set.kind);
        for (const QString& word : words) {
            for (const QString& spelling : {word, word.toUpper(), word.toLower()}) {
                EXPECT_EQ(IdentKind(spelling.toStdU16String()), set.kind)
                    << spelling.toStdString() << " should be " << KindName(set.kind);
            }
        }
    }
    // Neither a longer nor a shorter form of "beep" counts as a keyword: only the whole word
    // matches.
    EXPECT_EQ(IdentKind(u"beeps"), K::Identifier);
    EXPECT_EQ(IdentKind(u"bee"), K::Identifier);
}

// Stresses the lexer with about four million UTF-16 units of random text, a long word, an open
// variable and string, and a run of "#", checking that tokens are contiguous and never empty.
TEST(ScriptLexerTest, HugeLinesAndAnyCharacterEndInTime) {
    // Every byte value as the editor shows it, an endless word, an open
    // variable and an open string: the tokens still cover the line exactly.
    QString line = ToQString(test::RandomBytes(1 << 20, 7));
    line += QString(1 << 21, u'w');
    line += QStringLiteral("\"open %var and more ");
    line += QString(1 << 20, u'#');
    const std::u16string text = line.toStdU16String();
    // The lexer stops at the first NUL, so coverage is measured up to it when one is present.
    const size_t nul = text.find(u'\0');

    TSynQuillstackSyn lexer;
    size_t covered = 0;
    size_t count = 0;
    for (lexer.SetLine(text); !lexer.GetEol(); lexer.Next()) {
        // Each token must start exactly where the previous one ended; ASSERT stops at the first
        // gap instead of flooding the log.
        ASSERT_EQ(static_cast<size_t>(lexer.GetTokenPos()), covered);
        ASSERT_GT(lexer.GetTokenLength(), 0);
        covered += static_cast<size_t>(lexer.GetTokenLength());
        ++count;
    }
    EXPECT_EQ(covered, nul == std::u16string::npos ? text.size() : nul);
    EXPECT_GT(count, 0u);

    std::u16string noNul = text;
    // With every NUL replaced, the tokens must cover the full text.
    std::replace(noNul.begin(), noNul.end(), u'\0', u'x');
    covered = 0;
    for (lexer.SetLine(noNul); !lexer.GetEol(); lexer.Next())
        covered += static_cast<size_t>(lexer.GetTokenLength());
    EXPECT_EQ(covered, noNul.size());
}

// --- Formats in a document -------------------------------------------------

struct Look {
    // An absent foreground means the format sets no colour, which differs from any colour value.
    std::optional<HighlighterColour> foreground;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    // The defaulted comparison checks all four fields, so a style that adds bold where none was
    // expected fails.
    bool operator==(const Look&) const = default;
};

std::string Describe(const Look& look) {
    // QColor::name gives "#rrggbb", so a failure prints the colour in the same form as the
    // constants below.
    std::string out = look.foreground ? QColor(static_cast<QRgb>(*look.foreground)).name().toStdString() : "none";
    if (look.bold)
        out += " bold";
    if (look.italic)
        out += " italic";
    if (look.underline)
        out += " underline";
    return out;
}

// The highlighter paints a document it is given once events run.
Look LookAt(const QTextDocument& document, int blockNumber, int position) {
    // Letting events run gives the highlighter its chance to paint before the formats are read.
    QCoreApplication::processEvents();
    const QTextBlock block = document.findBlockByNumber(blockNumber);
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length) {
            Look look;
            if (range.format.hasProperty(QTextFormat::ForegroundBrush))
                look.foreground = range.format.foreground().color().rgb() & 0xFFFFFF;
            look.bold = range.format.fontWeight() == QFont::Bold;
            look.italic = range.format.fontItalic();
            look.underline = range.format.fontUnderline();
            return look;
        }
    }
    // No format range covering the position means the character is unstyled, which compares equal
    // to an empty Look.
    return {};
}

// Colours are written as 0xRRGGBB, the form LookAt and the attributes produce.
constexpr HighlighterColour kRed = 0xFF0000;
constexpr HighlighterColour kGreen = 0x008000;
constexpr HighlighterColour kBlue = 0x0000FF;
constexpr HighlighterColour kGray = 0x808080;
constexpr HighlighterColour kTeal = 0x008080;
constexpr HighlighterColour kMaroon = 0x800000;
constexpr HighlighterColour kNavy = 0x000080;

struct LookCase {
    int block;
    int position;
    Look look;
};

// One document with a line per construct; positions name a character.
const char* const kSample =
    "Echo,\"Size %s% of #1\",0x1F\n"       // 0
    "If,ExistFile,%x%,Halt\n"              // 1
    "StrFormat,Len,a#$qb,False\n"          // 2
    "System,RescanScripts,wait\n"          // 3
    "## comment, Echo\n"                   // 4
    "x ## not a comment";                  // 5

// Each case names a line, a character position on it and the look expected there.
void ExpectLooks(const QTextDocument& document, const std::vector<LookCase>& cases) {
    for (const LookCase& c : cases) {
        const Look look = LookAt(document, c.block, c.position);
        EXPECT_EQ(look, c.look) << "line " << c.block << " position " << c.position << ": " << Describe(look)
                                << " instead of " << Describe(c.look);
    }
}

TEST(ScriptHighlighterTest, BuiltInStylesPaintEachKindOfToken) {
    QTextDocument document;
    document.setPlainText(QString::fromLatin1(kSample));
    // The highlighter is constructed after the text is set, so the first paint happens when LookAt
    // runs events.
    ScriptHighlighter highlighter(&document, std::make_shared<TSynQuillstackSyn>());

    ExpectLooks(document, {
                              {0, 0, {std::nullopt, true}},          // Echo
                              {0, 4, {}},                            // ","
                              {0, 6, {kRed}},                        // "Size
                              {0, 11, {kGreen}},                     // %s%
                              {0, 15, {kRed}},                       // of
                              {0, 18, {kMaroon}},                    // #1
                              {0, 22, {kBlue}},                      // 0x1
                              {0, 25, {}},                           // F
                              {1, 3, {kTeal, true}},                 // ExistFile
                              {1, 17, {std::nullopt, true}},         // Halt
                              {2, 10, {kTeal, false, true}},         // Len
                              {2, 15, {kMaroon}},                    // #$q
                              {2, 20, {kNavy, true}},                // False
                              {3, 7, {kTeal, true, true}},           // RescanScripts
                              {3, 21, {kTeal}},                      // wait
                              {4, 12, {kGray, false, true}},         // a comment hides the command
                              {5, 2, {}},                            // "#" after a blank
                          });
}

// Attaching twice to the same editor returns the existing highlighter, and one style change made
// on the shared lexer reaches every document attached to it.
TEST(ScriptHighlighterTest, OneSharedHighlighterRepaintsEveryEditorWhenItsStylesChange) {
    auto shared = std::make_shared<TSynQuillstackSyn>();
    QPlainTextEdit editor;
    QPlainTextEdit codeBox;
    editor.setPlainText("Echo,hi");
    codeBox.setPlainText("Halt");
    ScriptHighlighter* first = ScriptHighlighter::Attach(editor, shared);
    EXPECT_EQ(ScriptHighlighter::Attach(editor, shared), first) << "one highlighter per document";
    ScriptHighlighter::Attach(codeBox, shared);

    // Only the colour is replaced; the built-in bold of CommandItems stays, as the expected looks
    // show.
    ASSERT_TRUE(ParseHighlighterStyle(*shared->AttributeByName("CommandItems"), "Foreground:clGreen").Ok);
    // Changing an attribute alone repaints nothing; StylesChanged is what tells the attached
    // documents to repaint.
    ScriptHighlighter::StylesChanged(*shared);
    EXPECT_EQ(LookAt(*editor.document(), 0, 0), (Look{kGreen, true}));
    EXPECT_EQ(LookAt(*codeBox.document(), 0, 0), (Look{kGreen, true}));

    // Typing is coloured as it comes.
    QTextCursor cursor(codeBox.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(",%v%");
    // After inserting ",%v%" the text is "Halt,%v%", so position 6 is the "v", painted green
    // without bold.
    EXPECT_EQ(LookAt(*codeBox.document(), 0, 6), (Look{0x008000}));
}

// A line of half a million random bytes inside an open string must still be painted, and the next
// line must start unaffected.
TEST(ScriptHighlighterTest, AHugeLineWithEveryByteIsColouredWithoutHanging) {
    std::string bytes = test::RandomBytes(1 << 19, 11);
    // Every byte but those that end a line or the string.
    for (char& c : bytes)
        if (c == '\n' || c == '\r' || c == '\0' || c == '"' || c == '#' || c == '%')
            c = 'x';
    QTextDocument document;
    document.setPlainText("Echo,\"" + ToQString(bytes) + "\nHalt");
    ScriptHighlighter highlighter(&document, std::make_shared<TSynQuillstackSyn>());
    EXPECT_EQ(LookAt(document, 0, 0), (Look{std::nullopt, true}));
    // A position well inside the random run is still red, proving the open string spans it.
    EXPECT_EQ(LookAt(document, 0, 6 + (1 << 18)), (Look{kRed})) << "the open string runs to the end";
    EXPECT_EQ(LookAt(document, document.blockCount() - 1, 0), (Look{std::nullopt, true}));
}

// --- Styles from the settings file ------------------------------------------

class HighlighterOptionsTest : public ::testing::Test {
protected:
    // Writes the given content as the settings file in the test's own folder and returns its path.
    std::string Settings(const std::string& content) {
        const std::string file = folder_.file("Quillstack.ini");
        test::writeFile(file, content);
        return file;
    }
    // Reads an attribute's look straight from the lexer, without painting a document.
    Look LookOf(const char* name) {
        const HighlighterAttribute& attribute = *highlighter_.AttributeByName(name);
        return {attribute.Foreground, attribute.Bold, attribute.Italic, attribute.Underline};
    }

    test::ScopedTempDir folder_;
    TSynQuillstackSyn highlighter_;
};

// A file without a [HighLighter] section, and a file that does not exist, both load with success
// and leave the disk as it was.
TEST_F(HighlighterOptionsTest, WithoutTheSectionNothingIsWrittenAndTheBuiltInStylesStay) {
    const std::string content = "[Main]\r\nLanguage=_default\r\n";
    const std::string file = Settings(content);
    EXPECT_TRUE(LoadHighlighterOptions(highlighter_, file).Ok);
    EXPECT_EQ(test::readFile(file), content);
    // The built-in styles stay: IfCommandItems teal bold, Params maroon.
    EXPECT_EQ(LookOf("IfCommandItems"), (Look{kTeal, true}));
    EXPECT_EQ(LookOf("Params"), (Look{kMaroon}));

    EXPECT_TRUE(LoadHighlighterOptions(highlighter_, folder_.file("missing.ini")).Ok);
    EXPECT_FALSE(std::filesystem::exists(folder_.file("missing.ini")));
}

// The section exists but lacks Comment, so the default entries are appended under it, then read
// back and applied like any other values.
TEST_F(HighlighterOptionsTest, ASectionWithoutCommentGetsTheDefaultsWrittenAndApplied) {
    const std::string file = Settings("[Main]\r\nX=1\r\n[HighLighter]\r\nOther=1\r\n");
    EXPECT_TRUE(LoadHighlighterOptions(highlighter_, file).Ok);
    EXPECT_EQ(test::readFile(file),
              "[Main]\r\nX=1\r\n[HighLighter]\r\nOther=1\r\n"
              "Comment=Style:[fsItalic]|Foreground:clGray\r\n"
              "String=Foreground:clRed\r\n"
              "Variable=Foreground:clGreen\r\n"
              "Number=ForeGround:clBlue\r\n"
              "CommandItems=Style:[fsBold]\r\n"
              "IfCommandItems=Foreground:clMaroon|Style:[fsBold]\r\n"
              "StrFormatItems=Foreground:clMaroon|Style:[fsItalic]\r\n"
              "SystemCommandItems=Foreground:clTeal|Style:[fsBold,fsItalic]\r\n"
              "OtherItems=Foreground:clTeal\r\n"
              "BooleanItems=Foreground:clNavy|Style:[fsBold]\r\n"
              "Params=Foreground:clTeal\r\n"
              "Escapes=Foreground:clTeal\r\n");
    // Applied defaults change colours and add styles, so Comment becomes gray italic and
    // IfCommandItems takes maroon while keeping bold.
    EXPECT_EQ(LookOf("Comment"), (Look{kGray, false, true}));
    EXPECT_EQ(LookOf("Number"), (Look{kBlue}));
    EXPECT_EQ(LookOf("IfCommandItems"), (Look{kMaroon, true}));
    EXPECT_EQ(LookOf("StrFormatItems"), (Look{kMaroon, false, true}));
    EXPECT_EQ(LookOf("SystemCommandItems"), (Look{kTeal, true, true})) << "built-in bold and italic stay";
    EXPECT_EQ(LookOf("Params"), (Look{kTeal}));
    EXPECT_EQ(LookOf("Escapes"), (Look{kTeal}));

    // A second load finds "Comment" and writes nothing.
    const std::string written = test::readFile(file);
    EXPECT_TRUE(LoadHighlighterOptions(highlighter_, file).Ok);
    EXPECT_EQ(test::readFile(file), written);
}

// Each value applies its parts onto the built-in style: Style adds flags, Foreground and
// Background replace colours, and keys and part names match in any case.
TEST_F(HighlighterOptionsTest, ValuesAddStylesAndReplaceColours) {
    struct Case {
        const char* key;
        const char* value;
        Look look;
        std::optional<HighlighterColour> background;
    };
    const Case cases[] = {
        {"Comment", "Style:[fsUnderline]", {kGray, false, true, true}, std::nullopt},
        {"String", "Foreground:255", {kRed}, std::nullopt},
        {"Number", "Foreground:$FF0000", {kBlue}, std::nullopt},
        {"Variable", "Background:clYellow|Foreground:clNone", {std::nullopt}, 0xFFFF00},
        {"OtherItems", "Style:[fsBold] Foreground:clPurple", {0x800080, true}, std::nullopt},
        {"Params", "style:[fsItalic],[fsBold]|FOREGROUND:clskyblue", {0xA6CAF0, true, true}, std::nullopt},
        {"Escapes", "Colour:clRed|Foreground:|Style", {kMaroon}, std::nullopt},
        {"BooleanItems", "Style:[fsBold,fsItalic]", {0x000080, true}, std::nullopt},
    };
    std::string content = "[HighLighter]\r\n";
    for (const Case& c : cases)
        content += std::string(c.key) + "=" + c.value + "\r\n";
    const std::string file = Settings(content);
    ASSERT_TRUE(LoadHighlighterOptions(highlighter_, file).Ok);
    // Because this section already has Comment, the load writes no defaults back.
    EXPECT_EQ(test::readFile(file), content) << "the section has Comment: nothing is added";
    for (const Case& c : cases) {
        EXPECT_EQ(LookOf(c.key), c.look) << c.key << "=" << c.value << ": " << Describe(LookOf(c.key));
        EXPECT_EQ(highlighter_.AttributeByName(c.key)->Background, c.background) << c.key;
    }
}

// Keys are applied in file order until one fails: Comment and String before the bad colour change,
// while Number and the keys after it keep their built-in styles.
TEST_F(HighlighterOptionsTest, ABadColourStopsTheLoadAndLeavesTheLaterKeys) {
    const std::string file = Settings(
        "[HighLighter]\r\nComment=Foreground:clBlue\r\nString=Style:[fsBold]\r\nNumber=Foreground:clNope\r\n"
        "CommandItems=Style:[fsItalic]\r\nEscapes=Foreground:clRed\r\n");
    const HighlighterOptionsResult result = LoadHighlighterOptions(highlighter_, file);
    EXPECT_FALSE(result.Ok);
    // The error text quotes the colour name that could not be read as a number.
    EXPECT_EQ(result.Error, "'clNope' is not a valid integer value");
    EXPECT_EQ(LookOf("Comment"), (Look{kBlue, false, true}));
    EXPECT_EQ(LookOf("String"), (Look{kRed, true}));
    EXPECT_EQ(LookOf("Number"), (Look{kBlue}));
    EXPECT_EQ(LookOf("CommandItems"), (Look{std::nullopt, true}));
    EXPECT_EQ(LookOf("Escapes"), (Look{kMaroon}));
}

}  // namespace
}  // namespace qs
