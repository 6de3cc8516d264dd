/*
 * Checks decoding and re-encoding of text files in every encoding and line-end style,
 * case-insensitive replacement, and the TXTAddLine, TXTDelLine, TXTDelEmptyLines, TXTDelSpaces and
 * TXTReplace script commands. The command fixture adds a capturing appender to the root logger, so
 * developer log lines can be checked alongside the build log. Run returns only the build log
 * entries made by the given lines. Cases write exact bytes to files in a temporary folder, run one
 * or more lines, and compare the resulting bytes and log entries.
 */
#include "EngineFixture.h"

#include "engine/TextFile.h"
#include "engine/TextFileCommands.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "services/DeveloperLogger.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Logged = std::vector<std::pair<std::string, int>>;

// LogKind values held as int, to match the second member of the Logged pairs.
constexpr int kSuccess = LogKind::Success;
constexpr int kError = LogKind::Error;

/// UTF-16 LE bytes of ASCII text (each byte followed by a zero byte).
std::string Utf16LE(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}
// The UTF-16 little-endian byte order mark.
const std::string kLEMark = "\xFF\xFE";

// Keeps every developer log line in order, so a test can count the "TxtAddLine error" lines.
struct CaptureAppender : TLogAppender {
    std::vector<std::string> lines;
    void Append(const std::string& line) override { lines.push_back(line); }
};

// ---- Reading and writing text files ---------------------------------------

TEST(TextFileTest, EveryEncodingAndLineEndComesBackByteForByte) {
    struct Case {
        std::string name;
        std::string bytes;
        TextEncoding encoding;
        std::size_t lines;
        // Whether the file's line end is CR LF; an empty file reports true.
        bool crlf;
        // Whether the last line ends with a line end; an empty file reports true.
        bool finalLineEnd;
    };
    // A lone CR is not a line end ("a\rb" is one line). UTF-8 that does not decode after a mark
    // falls back to Ansi, keeping the mark as bytes. A UTF-16 text ending in a lone surrogate
    // still decodes, and the file has 2 lines.
    const std::vector<Case> cases = {
        {"empty", "", TextEncoding::Ansi, 0, true, true},
        {"crlf", "a\r\nb\r\n", TextEncoding::Ansi, 2, true, true},
        {"lf without final end", "a\nb", TextEncoding::Ansi, 2, false, false},
        {"lone cr stays in its line", "a\rb\r\nc\r\n", TextEncoding::Ansi, 2, true, true},
        {"empty lines", "\r\n\r\n", TextEncoding::Ansi, 2, true, true},
        {"nul and high bytes", std::string("\0\x81\x8D\x8F\x90\x9D\xFF\r\n", 9), TextEncoding::Ansi, 1, true, true},
        {"utf-16 le", kLEMark + Utf16LE("a\r\nb\r\n"), TextEncoding::Utf16LE, 2, true, true},
        {"utf-16 le, lf, lone surrogate", kLEMark + Utf16LE("a\n") + "\x00\xD8"s, TextEncoding::Utf16LE, 2, false,
         false},
        {"utf-16 be", "\xFE\xFF" + std::string("\0a\0\n", 4), TextEncoding::Utf16BE, 1, false, true},
        {"utf-8 with mark", "\xEF\xBB\xBF\xC3\x84\r\n", TextEncoding::Utf8Bom, 1, true, true},
        {"broken utf-8 after a mark is bytes", "\xEF\xBB\xBF\xC3(\r\n", TextEncoding::Ansi, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TextFile> file = DecodeTextFile(c.bytes);
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->encoding, c.encoding);
        EXPECT_EQ(file->lines.size(), c.lines);
        EXPECT_EQ(file->crlf, c.crlf);
        EXPECT_EQ(file->finalLineEnd, c.finalLineEnd);
        // Each decoded file must re-encode to exactly the bytes it came from.
        EXPECT_EQ(EncodeTextFile(*file), c.bytes);
    }
}

TEST(TextFileTest, Utf16WithAnOddByteCountIsRefused) {
    // Cleared first, so an error code left over from earlier cannot make the check below pass.
    SetLastError(0);
    // 2 mark bytes + 4 text bytes + "x" makes 5 bytes after the mark, an odd count, which is
    // refused with ERROR_INVALID_DATA.
    EXPECT_FALSE(DecodeTextFile(kLEMark + Utf16LE("ab") + "x").has_value());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST(TextFileTest, ScriptTextBecomesTextOfTheFilesEncoding) {
    // A default-constructed TextFile acts as ANSI and encodes with CR LF and a final line end, as
    // the expected "\xC3\x84\r\n" shows.
    TextFile ansi;
    EXPECT_EQ(ansi.FromScript("\xC4"), u"\u00C4");
    ansi.lines = ansi.LinesFromScript("\xC3\x84");  // an ANSI file takes the bytes as they are
    EXPECT_EQ(EncodeTextFile(ansi), "\xC3\x84\r\n");

    // For UTF-16 files, script bytes that form valid UTF-8 are decoded as UTF-8, and other bytes
    // are read as Windows-1252; for example 0x80 becomes the euro sign U+20AC.
    TextFile wide;
    wide.encoding = TextEncoding::Utf16LE;
    EXPECT_EQ(wide.FromScript("\xC3\x84"), u"\u00C4");  // valid UTF-8
    EXPECT_EQ(wide.FromScript("\xC4"), u"\u00C4");      // Windows-1252
    EXPECT_EQ(wide.FromScript("\x80"), u"\u20AC");
}

TEST(TextFileTest, ReplacingIgnoresCaseOfWindows1252LettersAndNeverRescans) {
    struct Case {
        std::u16string text, pattern, replacement, expected;
    };
    // É/é and Š/š match across case, and CJK text matches only itself. Replacements are not
    // searched again ("aA" with a→aa gives "aaaa"). An empty pattern, or one longer than the text,
    // changes nothing.
    const std::vector<Case> cases = {
        {u"ABCabc", u"abc", u"x", u"xx"},
        {u"aA", u"a", u"aa", u"aaaa"},
        {u"CAF\u00C9 caf\u00E9", u"caf\u00E9", u"tea", u"tea tea"},
        {u"\u0160\u0161", u"\u0161", u"s", u"ss"},
        {u"\u4E2D\u4E2D", u"\u4E2D", u"z", u"zz"},
        {u"abc", u"", u"x", u"abc"},
        {u"ab", u"abc", u"x", u"ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceTextIgnoringCase(c.text, c.pattern, c.replacement), c.expected);
}

// ---- The commands ---------------------------------------------------------

class TextFileCommandsTest : public EngineFixture {
protected:
    // Errors must not halt the build: tests run several failing lines.
    TextFileCommandsTest() {
        options.ErrorStop = false;
        // The appender is a member, so the destructor takes it off the root logger before it is
        // destroyed.
        GetRootLogger().AddAppender(&devLog);
    }
    ~TextFileCommandsTest() override { GetRootLogger().RemoveAppender(&devLog); }

    // Outside the program folder, so log lines show the paths as written.
    std::string W(const std::string& name) const { return work.file(name); }

    /// Writes the fixture, runs the lines and returns the log lines they made.
    Logged Run(const std::vector<std::string>& lines) {
        // The count before the run, so only entries made by these lines are returned.
        const std::size_t first = log.Count();
        RunProcess(lines);
        return LogFrom(first);
    }
    // Writing to a read-only file is refused, which the failure tests expect as "Access is
    // denied.".
    void MakeReadOnly(const std::string& path) { ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_READONLY)); }

    ScopedTempDir work;
    CaptureAppender devLog;
};

// Ten lines, L0 to L9, each ending in CR LF.
const std::string kTenLines = "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9\r\n";

TEST_F(TextFileCommandsTest, TxtAddLinePutsTheLineWhereItsActionSays) {
    struct Case {
        std::string before;
        std::string arguments;  // after the file
        std::string after;
    };
    // append,n inserts at line count minus n: append,2 on ten lines lands at index 8, before L8.
    // prepend ignores its number, place,2 on two lines is the end, and "$1" is taken as 1.
    const std::vector<Case> cases = {
        {kTenLines, "N,append,2", "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nN\r\nL8\r\nL9\r\n"},
        {"a\r\nb\r\n", "N,append", "a\r\nb\r\nN\r\n"},
        {"a\r\nb\r\n", "N,APPEND,-3", "a\r\nb\r\nN\r\n"},
        {"a\r\nb\r\n", "N,place,0", "N\r\na\r\nb\r\n"},
        {"a\r\nb\r\n", "N,Place,2", "a\r\nb\r\nN\r\n"},
        {"a\r\nb\r\n", "N,place,$1", "a\r\nN\r\nb\r\n"},
        {"a\r\nb\r\n", "N,prepend,7", "N\r\na\r\nb\r\n"},
        {"", "N,prepend", "N\r\n"},
        {"", "N,append", "N\r\n"},
        // The file keeps its line end, and a last line without one stays so.
        {"a\nb\n", "N,append", "a\nb\nN\n"},
        {"a\nb", "N,append", "a\nb\nN"},
        {"a", "N,prepend", "N\r\na"},
        // Escapes are undone; an escaped line break adds two lines.
        {"a\r\n", "\"x#$cy#$sz\",append", "a\r\nx,y z\r\n"},
        {"a\n", "one#$xtwo,append", "a\none\ntwo\n"},
        {std::string("\0\xFF\r\n", 4), "\xE9,append", std::string("\0\xFF\r\n\xE9\r\n", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " on " + c.before);
        writeFile(W("f.txt"), c.before);
        const Logged logged = Run({"TXTAddLine," + W("f.txt") + "," + c.arguments});
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].second, kSuccess) << logged[0].first;
        EXPECT_EQ(readFile(W("f.txt")), c.after);
    }
}

TEST_F(TextFileCommandsTest, TxtAddLineLogsTheLineAsWrittenAndItsAction) {
    writeFile(W("f.txt"), "");
    // The log shows the line with its escapes as written and the action in its own case.
    EXPECT_EQ(Run({"TXTAddLine," + W("f.txt") + ",x#$cy,Append"}),
              (Logged{{"TxtAddLine - Added line: [" + W("f.txt") + "] line: [x#$cy] Option:\"Append\"", kSuccess}}));
}

TEST_F(TextFileCommandsTest, TxtAddLineFailuresLeaveTheFileAndTheBuildGoesOn) {
    const std::string f = W("f.txt");
    struct Case {
        std::string arguments;
        std::string devMessage;
    };
    // Each message must appear both at the end of the build log entry and, exactly once, in the
    // developer log. For append,3 on two lines the index is 2 − 3 = −1.
    const std::vector<Case> cases = {
        {"N,foo", "Unknown action: foo"},
        {"N,place,abc", "'abc' is not a valid integer value"},
        {"N,place,3", "List index out of bounds (3)"},
        {"N,place,-1", "List index out of bounds (-1)"},
        {"N,append,3", "List index out of bounds (-1)"},
        // A place that is no number must not pass for an added line.
        {"N,append,abc", "'abc' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        writeFile(f, "a\nb\n");
        // Cleared so only this case's developer lines are counted.
        devLog.lines.clear();
        // The Echo after the failing line checks that the build goes on.
        const Logged logged = Run({"TXTAddLine," + f + "," + c.arguments, "Echo,next"});
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_EQ(logged[0], (std::pair<std::string, int>{
                                 "TxtAddLine - Failed to add line to file: [" + f + "] line: [N]: " + c.devMessage,
                                 kError}));
        EXPECT_EQ(logged[1].first, "next");
        std::vector<std::string> errors;
        for (const std::string& line : devLog.lines)
            if (line.find("TxtAddLine error") != std::string::npos)
                errors.push_back(line);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].ends_with("TxtAddLine error: " + c.devMessage)) << errors[0];
        EXPECT_EQ(readFile(f), "a\nb\n");
    }
}

TEST_F(TextFileCommandsTest, TxtAddLineNeverCreatesAFile) {
    // A name that is no file is a mask of its folder; when nothing matches there is nothing to do.
    const Logged logged = Run({"TXTAddLine," + W("missing.txt") + ",x,append", "TXTAddLine," + W("*.log") + ",x,append"});
    EXPECT_EQ(logged, (Logged{
                          {"TxtAddLine - Added line: [" + W("missing.txt") + "] line: [x] Option:\"append\"", kSuccess},
                          {"TxtAddLine - Added line: [" + W("*.log") + "] line: [x] Option:\"append\"", kSuccess},
                      }));
    // The work folder stays empty, so no file was created and no temporary file was left.
    EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST_F(TextFileCommandsTest, TxtAddLineWithAMaskEditsTheMatchingFilesOfThatFolderOnly) {
    writeFile(W("d/a.txt"), "1\r\n");
    writeFile(W("d/B.TXT"), "2\r\n");
    writeFile(W("d/c.ini"), "3\r\n");
    writeFile(W("d/sub/d.txt"), "4\r\n");
    // The mask matches file names in any case (B.TXT) but not other extensions, and it does not
    // enter subfolders.
    Run({"TXTAddLine," + W("d") + "\\*.txt,x,prepend"});
    EXPECT_EQ(readFile(W("d/a.txt")), "x\r\n1\r\n");
    EXPECT_EQ(readFile(W("d/B.TXT")), "x\r\n2\r\n");
    EXPECT_EQ(readFile(W("d/c.ini")), "3\r\n");
    EXPECT_EQ(readFile(W("d/sub/d.txt")), "4\r\n");
}

TEST_F(TextFileCommandsTest, UnicodeFilesKeepTheirMarkEncodingAndLineEnds) {
    struct Case {
        std::string before;
        std::string line;
        std::string after;
    };
    const std::string f = W("u.txt");
    // A script line in ANSI (\xC4) or in valid UTF-8 (\xC3\x84) becomes U+00C4 in a UTF-16 file,
    // and the file keeps its LF ends. In a file with a UTF-8 mark the line is written as UTF-8.
    // TXTReplace matches "CAFÉ" against caf\xE9 across case.
    const std::vector<Case> cases = {
        // "unicode" as the fifth item, or in place of the place.
        {kLEMark + Utf16LE("a\r\n"), "TXTAddLine," + f + ",\xC4,append,,unicode",
         kLEMark + Utf16LE("a\r\n") + "\xC4\0\r\0\n\0"s},
        {kLEMark + Utf16LE("a\n"), "TXTAddLine," + f + ",\xC3\x84,append,UNICODE",
         kLEMark + Utf16LE("a\n") + "\xC4\0\n\0"s},
        {kLEMark + Utf16LE("a\r\nb"), "TXTAddLine," + f + ",x,prepend,unicode", kLEMark + Utf16LE("x\r\na\r\nb")},
        {kLEMark + Utf16LE("a\r\nb\r\n"), "TXTAddLine," + f + ",x,place,1,unicode",
         kLEMark + Utf16LE("a\r\nx\r\nb\r\n")},
        // The plain commands edit Unicode files as Unicode too.
        {kLEMark + Utf16LE("a\r\n"), "TXTAddLine," + f + ",x,append", kLEMark + Utf16LE("a\r\nx\r\n")},
        {kLEMark + Utf16LE("  a \r\n\r\nrem\r\n"), "TXTDelSpaces," + f, kLEMark + Utf16LE("a\r\n\r\nrem\r\n")},
        {kLEMark + Utf16LE("a\r\n\r\nrem\r\n"), "TXTDelEmptyLines," + f, kLEMark + Utf16LE("a\r\nrem\r\n")},
        {kLEMark + Utf16LE("a\r\nrem x\r\n"), "TXTDelLine," + f + ",rem", kLEMark + Utf16LE("a\r\n")},
        {kLEMark + "C\0A\0F\0\xC9\0\n\0"s, "TXTReplace," + f + ",caf\xE9,tea", kLEMark + Utf16LE("tea\n")},
        {"\xEF\xBB\xBF\xC3\x84\n", "TXTAddLine," + f + ",\xC4,append,,unicode", "\xEF\xBB\xBF\xC3\x84\n\xC3\x84\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeFile(f, c.before);
        const Logged logged = Run({c.line});
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].second, kSuccess) << logged[0].first;
        EXPECT_EQ(readFile(f), c.after);
    }
}

// With the unicode flag, failures come out as executor errors that quote the script line instead
// of the TxtAddLine message. In the place case there is no fifth item, so "unicode" is read as the
// place number and fails.
TEST_F(TextFileCommandsTest, UnicodeLineAdditionErrorsReachTheExecutor) {
    const std::string f = W("u.txt");
    writeFile(f, kLEMark + Utf16LE("a\r\n"));
    const std::string bad = "TXTAddLine," + f + ",x,foo,,unicode";
    const std::string notANumber = "TXTAddLine," + f + ",x,place,unicode";
    const std::string missing = "TXTAddLine," + W("none.txt") + ",x,append,,unicode";
    const Logged logged = Run({bad, notANumber, missing});
    EXPECT_EQ(logged, (Logged{
                          {"Invalid Action: \"foo\":  [" + bad + "]", kError},
                          {"'unicode' is not a valid integer value:  [" + notANumber + "]", kError},
                          {"Cannot open file \"" + W("none.txt") +
                               "\". The system cannot find the file specified.:  [" + missing + "]",
                           kError},
                      }));
    EXPECT_EQ(readFile(f), kLEMark + Utf16LE("a\r\n"));
    // A missing file is reported, not created.
    EXPECT_FALSE(fs::exists(W("none.txt")));
}

TEST_F(TextFileCommandsTest, DeleteCommandsEditEachLineByTheirRule) {
    const std::string f = W("f.txt");
    // The lines are "rem x", "remark", an empty line, "  ", "REM x" and "\t a b \t".
    const std::string before = "rem x\r\nremark\r\n\r\n  \r\nREM x\r\n\t a b \t\r\n";
    struct Case {
        std::string line;
        std::string after;
    };
    // TXTDelLine deletes only lines starting with the text in the same case (REM x stays), and a
    // longer text deletes nothing. TXTDelEmptyLines keeps a line of spaces. TXTDelSpaces trims
    // spaces and tabs at both ends but keeps the inner space.
    const std::vector<Case> cases = {
        {"TXTDelLine," + f + ",rem", "\r\n  \r\nREM x\r\n\t a b \t\r\n"},
        {"TXTDelLine," + f + ",remark and more", before},
        {"TXTDelEmptyLines," + f, "rem x\r\nremark\r\n  \r\nREM x\r\n\t a b \t\r\n"},
        {"TXTDelSpaces," + f, "rem x\r\nremark\r\n\r\n\r\nREM x\r\na b\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeFile(f, before);
        const Logged logged = Run({c.line});
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].second, kSuccess) << logged[0].first;
        EXPECT_EQ(readFile(f), c.after);
    }
}

TEST_F(TextFileCommandsTest, EditCommandsLogTheirOperands) {
    const std::string f = W("f.txt");
    writeFile(f, "a\r\n");
    const Logged logged = Run({"TXTDelEmptyLines," + f, "TXTDelLine," + f + ",x#$sy", "TXTDelSpaces," + f,
                               "TXTReplace," + f + ",a,b#$cc"});
    // Operands are logged unescaped: "x#$sy" shows as "x y" and "b#$cc" as "b,c".
    EXPECT_EQ(logged, (Logged{
                          {"TXTDelEmptyLines - Deleted all empty lines in file: [" + f + "]", kSuccess},
                          {"TXTDelLine - Deleted all corresponding lines in file: [" + f + "] string [x y]", kSuccess},
                          {"TXTDelSpaces - Deleted all blank spaces in file: [" + f + "]", kSuccess},
                          {"TXTReplace - Replaced strings in file: [" + f + "] string [a] with string: [b,c]",
                           kSuccess},
                      }));
    EXPECT_EQ(readFile(f), "b,c\r\n");
}

TEST_F(TextFileCommandsTest, TxtDelLineWithAnEmptyBeginningDeletesNothing) {
    const std::string f = W("f.txt");
    writeFile(f, "keep\r\nthese\r\n");
    // The quotes set %prefix% to an empty text, which is refused with the invalid-parameter
    // message, and the file is left untouched.
    const Logged logged = Run({"Set,%prefix%,\"\"", "TXTDelLine," + f + ",%prefix%"});
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), (std::pair<std::string, int>{"TXTDelLine - Failed to find file: [" + f +
                                                              "]: The parameter is incorrect.",
                                                          kError}));
    EXPECT_EQ(readFile(f), "keep\r\nthese\r\n");
}

TEST_F(TextFileCommandsTest, DeleteCommandsWorkOnAMaskInOneFolder) {
    writeFile(W("d/a.txt"), "\r\nx\r\n");
    writeFile(W("d/b.txt"), "y\r\n\r\n");
    writeFile(W("d/sub.txt/c.txt"), "\r\nz\r\n");
    // The folder named sub.txt matches the mask but is not entered by the delete commands.
    Run({"TXTDelEmptyLines," + W("d/*.txt")});
    EXPECT_EQ(readFile(W("d/a.txt")), "x\r\n");
    EXPECT_EQ(readFile(W("d/b.txt")), "y\r\n");
    EXPECT_EQ(readFile(W("d/sub.txt/c.txt")), "\r\nz\r\n");
}

TEST_F(TextFileCommandsTest, TxtReplaceDescendsIntoSubFoldersMatchingTheMask) {
    const std::string line = "ABCabc\r\n";
    for (const char* name : {"d/a.txt", "d/sub.txt/b.txt", "d/sub.txt/deeper.txt/c.txt", "d/other/e.txt",
                             "d/.hidden.txt", "d/f.ini"})
        writeFile(W(name), line);
    // Unlike the delete commands, TXTReplace also edits files in subfolders whose names match the
    // mask (sub.txt, deeper.txt). It leaves other, .hidden.txt and the .ini file as they are.
    const Logged logged = Run({"TXTReplace," + W("d") + "\\*.txt,abc,x"});
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].second, kSuccess);
    for (const char* name : {"d/a.txt", "d/sub.txt/b.txt", "d/sub.txt/deeper.txt/c.txt"})
        EXPECT_EQ(readFile(W(name)), "xx\r\n") << name;
    for (const char* name : {"d/other/e.txt", "d/.hidden.txt", "d/f.ini"})
        EXPECT_EQ(readFile(W(name)), line) << name;
}

TEST_F(TextFileCommandsTest, TxtReplaceWorksOnTheWholeText) {
    struct Case {
        std::string before, arguments, after;
    };
    // A line break in the search text matches the file's line end, so "a\r\nb" joins into one
    // line. New lines take the file's LF. A file without a final line end keeps it that way, and
    // an empty search text changes nothing.
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", "a#$xb,ab", "ab\r\n"},  // across a line end
        {"a\nb\n", "b,b#$xc", "a\nb\nc\n"},    // new lines take the file's line end
        {"aaa", "a,aa", "aaaaaa"},             // the replacement is not searched again
        {"abc\r\n", "\"\",x", "abc\r\n"},      // nothing to find
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        writeFile(W("f.txt"), c.before);
        Run({"TXTReplace," + W("f.txt") + "," + c.arguments});
        EXPECT_EQ(readFile(W("f.txt")), c.after);
    }
}

TEST_F(TextFileCommandsTest, FilesThatCannotBeWrittenOrDecodedFailCleanly) {
    const std::string ro = W("ro.txt");
    writeFile(ro, " a \r\n");
    MakeReadOnly(ro);
    const std::string odd = W("odd.txt");
    const std::string oddBytes = kLEMark + Utf16LE(" a ") + "x";
    writeFile(odd, oddBytes);

    // Read-only and odd-length UTF-16 files make each command log its own failure with the system
    // message.
    const Logged logged = Run({"TXTDelSpaces," + ro, "TXTReplace," + ro + ",a,b", "TXTAddLine," + ro + ",x,append",
                               "TXTDelSpaces," + odd, "TXTAddLine," + odd + ",x,append"});
    EXPECT_EQ(logged, (Logged{
                          {"TXTDelSpaces - Failed to find file: [" + ro + "]: Access is denied.", kError},
                          {"TXTReplace - Failed to find file: [" + ro + "]: Access is denied.", kError},
                          {"TxtAddLine - Failed to add line to file: [" + ro + "] line: [x]: Access is denied.", kError},
                          {"TXTDelSpaces - Failed to find file: [" + odd + "]: The data is invalid.", kError},
                          {"TxtAddLine - Failed to add line to file: [" + odd + "] line: [x]: The data is invalid.",
                           kError},
                      }));
    EXPECT_EQ(readFile(ro), " a \r\n");
    EXPECT_EQ(readFile(odd), oddBytes);
    // Only ro.txt and odd.txt remain, so no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 2);  // no temporary left
}

TEST_F(TextFileCommandsTest, AFileWithNothingToChangeIsNotRewritten) {
    const std::string ro = W("ro.txt");
    // Every command below finds nothing to change, so none of them writes. Success on a read-only
    // file and the unchanged mixed line ends show that nothing was written.
    writeFile(ro, "a\r\nb\n");  // mixed line ends would be evened out by a rewrite
    MakeReadOnly(ro);
    const Logged logged = Run({"TXTDelEmptyLines," + ro, "TXTDelSpaces," + ro, "TXTDelLine," + ro + ",x",
                               "TXTReplace," + ro + ",x,y"});
    ASSERT_EQ(logged.size(), 4u);
    for (const auto& line : logged)
        EXPECT_EQ(line.second, kSuccess) << line.first;
    EXPECT_EQ(readFile(ro), "a\r\nb\n");
}

TEST_F(TextFileCommandsTest, HugeLinesWithoutAFinalLineEndSurvive) {
    const std::string f = W("big.txt");
    const std::string huge(4 << 20, 'x');
    const std::string withNul = std::string("  y\0z", 5);
    // The first line holds a NUL, and the last line, 4 MiB long, ends in two spaces with no line
    // end.
    writeFile(f, withNul + "\r\n" + huge + "  ");
    Run({"TXTDelSpaces," + f, "TXTAddLine," + f + ",end,append", "TXTReplace," + f + ",z,Z"});
    // Trimming keeps the inner NUL. The added line takes the first line's CR LF: the huge line
    // gains a line end and "end" stays without one. Only the first line contains a z to replace.
    EXPECT_EQ(readFile(f), std::string("y\0Z", 3) + "\r\n" + huge + "\r\nend");
}

}  // namespace
}  // namespace qs::test
