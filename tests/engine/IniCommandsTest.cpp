/*
 * Tests the script engine's INI commands and a few INI helper functions by writing a file, running
 * script lines through the fixture, and comparing the exact bytes left on disk and the logged text
 * with its kind. Table tests rewrite the same file before every case, so no case sees the output
 * of an earlier one. Failure tests make a file read-only, name a missing file or point into a
 * missing folder. They then check both the logged OS message and that nothing on disk changed or
 * appeared. Run is used where the log matters, and RunProcess where only variables or file
 * contents are checked.
 */
#include "EngineFixture.h"

#include "engine/IniCommands.h"
#include "platform/FileSystem.h"
#include "platform/QSException.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;
using Logged = std::vector<std::pair<std::string, int>>;

// Held as int so they compare directly with the int second item of each Logged pair.
constexpr int kSuccess = LogKind::Success;
constexpr int kError = LogKind::Error;

// Platform error texts that failing commands append after ": " for a missing file and for a
// read-only file.
const std::string kNotFound = "The system cannot find the file specified.";
const std::string kDenied = "Access is denied.";

class IniCommandsTest : public EngineFixture {
protected:
    // A failing line must not stop the script: the multi-line failure tests expect a log entry
    // from every line, including lines after an error.
    IniCommandsTest() { options.ErrorStop = false; }

    // Outside the program folder, so log lines show the paths as written.
    std::string W(const std::string& name) const { return work.file(name); }

    // Passes the lines, the command word and true on to the fixture's RunAndLog, and returns what
    // it logged as text and kind pairs.
    Logged Run(const std::vector<std::string>& lines, const std::string& word) { return RunAndLog(lines, word, true); }
    // ASSERT inside a void helper only leaves the helper, so the calling test goes on even if the
    // attribute could not be set.
    void MakeReadOnly(const std::string& path) { ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_READONLY)); }

    // Temporary folder that holds every file these tests create; W builds paths inside it.
    ScopedTempDir work;
};

// ---- IniWriteTextLine -------------------------------------------------------

TEST_F(IniCommandsTest, IniWriteTextLinePlacesTheLineInItsSectionAndKeepsEveryOtherByte) {
    struct Case {
        std::string name;
        std::string before;
        std::string operands;  // after the file
        std::string after;
    };
    // Two sections with a blank line between them; most cases start from it so only the inserted
    // line differs.
    const std::string two = "[S]\r\nx=1\r\n\r\n[T]\r\ny=2\r\n";
    // Without a fifth item the line goes right after the header. APPEND, in any case, puts it
    // after the section's last non-empty line, so a blank separator stays below it. A missing
    // section is added at the end after a blank line. LF ends become CR LF, and a final line end
    // is added. Quotes and escapes are undone once: "a##$sb#$cc" turns "##" into "#" and "#$c"
    // into ",", giving "a#$sb,c".
    const std::vector<Case> cases = {
        {"after the header", two, "S,new", "[S]\r\nnew\r\nx=1\r\n\r\n[T]\r\ny=2\r\n"},
        {"append: after the last non-empty line", two, "S,new,APPEND", "[S]\r\nx=1\r\nnew\r\n\r\n[T]\r\ny=2\r\n"},
        {"append in any case", two, "s,new,append", "[S]\r\nx=1\r\nnew\r\n\r\n[T]\r\ny=2\r\n"},
        {"another fifth item is no append", two, "S,new,append2", "[S]\r\nnew\r\nx=1\r\n\r\n[T]\r\ny=2\r\n"},
        {"append to the last section", two, "T,new,APPEND", two + "new\r\n"},
        {"append to an empty section", "[S]\r\n[T]\r\n", "S,new,APPEND", "[S]\r\nnew\r\n[T]\r\n"},
        {"a missing section goes to the end", two, "U,new", two + "\r\n[U]\r\nnew\r\n"},
        {"a header with a note", "[A]\r\na=1\r\n[S] ; note\r\nx=1\r\n", "S,new",
         "[A]\r\na=1\r\n[S] ; note\r\nnew\r\nx=1\r\n"},
        {"a header with trailing blanks", "[A]\r\na=1\r\n[S]  \r\nx=1\r\n[B]\r\n", "S,new,APPEND",
         "[A]\r\na=1\r\n[S]  \r\nx=1\r\nnew\r\n[B]\r\n"},
        {"comments, indents and odd bytes stay", "; top\r\n  [S]\r\n\tk = v \r\n\xE9\xFF\r\n", "S,new",
         "; top\r\n  [S]\r\nnew\r\n\tk = v \r\n\xE9\xFF\r\n"},
        {"LF ends and no final line end", "[S]\nx=1", "S,new,APPEND", "[S]\r\nx=1\r\nnew\r\n"},
        {"a UTF-8 mark before the header", "\xEF\xBB\xBF[S]\r\nx=1\r\n", "S,new", "\xEF\xBB\xBF[S]\r\nnew\r\nx=1\r\n"},
        {"the line is unescaped once", two, "S,\"a = b, c\"", "[S]\r\na = b, c\r\nx=1\r\n\r\n[T]\r\ny=2\r\n"},
        {"escapes in the line", two, "S,a##$sb#$cc", "[S]\r\na#$sb,c\r\nx=1\r\n\r\n[T]\r\ny=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(W("f.ini"), c.before);
        // The work paths hold no commas, so the file operand needs no quotes here.
        Run({"IniWriteTextLine," + W("f.ini") + "," + c.operands}, "IniWriteTextLine");
        EXPECT_EQ(readFile(W("f.ini")), c.after);
    }
}

// Missing folders are created; the new file starts with CR LF before the header, just as a section
// added to the end of an existing file does.
TEST_F(IniCommandsTest, IniWriteTextLineCreatesTheFileAndReportsFailures) {
    EXPECT_EQ(Run({"IniWriteTextLine," + W("new/sub/n.ini") + ",S,L"}, "IniWriteTextLine"),
              (Logged{{"IniWriteTextLine - Wrote INI text line in [" + W("new/sub/n.ini") + "] Section [S] line [L]",
                       kSuccess}}));
    EXPECT_EQ(readFile(W("new/sub/n.ini")), "\r\n[S]\r\nL\r\n");

    writeFile(W("ro.ini"), "[S]\r\nx=1\r\n");
    MakeReadOnly(W("ro.ini"));
    EXPECT_EQ(Run({"IniWriteTextLine," + W("ro.ini") + ",S,L"}, "IniWriteTextLine"),
              (Logged{{"IniWriteTextLine - Error adding line on INI file: [" + W("ro.ini") +
                           "] Section [S] line [L]: " + kDenied,
                       kError}}));
    // After the access error the read-only file must still hold its original bytes.
    EXPECT_EQ(readFile(W("ro.ini")), "[S]\r\nx=1\r\n");
}

// ---- IniAddLine -------------------------------------------------------------

TEST_F(IniCommandsTest, IniAddLineMovesTheWholeSectionToTheEnd) {
    struct Case {
        std::string name;
        std::string before;
        std::string after;
    };
    // The named section is cut from its place, with its comments and blank lines, and written
    // again at the end after a blank line. The header is always written "[B]", whatever its
    // spelling in the file. Repeated blocks are joined in file order, and lines before the first
    // header stay at the top.
    const std::vector<Case> cases = {
        {"a section in the middle", "[A]\r\na1\r\n;c\r\n[B]\r\nb1\r\n[C]\r\nc1\r\n",
         "[A]\r\na1\r\n;c\r\n[C]\r\nc1\r\n\r\n[B]\r\nb1\r\nb2\r\n"},
        {"comments and blank lines of the section move with it", "[B]\r\n; keep\r\n\r\n  b1 \r\n[C]\r\nc1\r\n",
         "[C]\r\nc1\r\n\r\n[B]\r\n; keep\r\n\r\n  b1 \r\nb2\r\n"},
        {"a header with a trailing blank loses no line", "[B] \r\nb1\r\nb0\r\n[C]\r\nc1\r\n",
         "[C]\r\nc1\r\n\r\n[B]\r\nb1\r\nb0\r\nb2\r\n"},
        {"a header spelt otherwise", "[ b ] ; x\r\nb1\r\n[C]\r\n", "[C]\r\n\r\n[B]\r\nb1\r\nb2\r\n"},
        {"repeated blocks are joined in file order", "[B]\r\nb1\r\n[C]\r\nc1\r\n[B]\r\nb9\r\n",
         "[C]\r\nc1\r\n\r\n[B]\r\nb1\r\nb9\r\nb2\r\n"},
        {"a missing section is added", "[A]\r\na1", "[A]\r\na1\r\n\r\n[B]\r\nb2\r\n"},
        {"lines before the first header stay", "top\r\n[B]\r\nb1\r\n", "top\r\n\r\n[B]\r\nb1\r\nb2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(W("f.ini"), c.before);
        EXPECT_EQ(Run({"IniAddLine," + W("f.ini") + ",B,b2"}, "IniAddLine"),
                  (Logged{{"IniAddLine - Wrote INI text line in [" + W("f.ini") + "] Section [B] line [b2]",
                           kSuccess}}));
        EXPECT_EQ(readFile(W("f.ini")), c.after);
    }
}

// Unlike IniWriteTextLine, IniAddLine treats a missing file as an error and does not create it.
TEST_F(IniCommandsTest, IniAddLineFailsOnMissingAndReadOnlyFiles) {
    writeFile(W("ro.ini"), "[B]\r\nb1\r\n[C]\r\n");
    MakeReadOnly(W("ro.ini"));
    EXPECT_EQ(Run({"IniAddLine," + W("none.ini") + ",B,b2", "IniAddLine," + W("ro.ini") + ",B,b2"}, "IniAddLine"),
              (Logged{{"IniAddLine - Error adding line on INI file: [" + W("none.ini") + "]: " + kNotFound, kError},
                      {"IniAddLine - Error adding line on INI file: [" + W("ro.ini") + "]: " + kDenied, kError}}));
    EXPECT_FALSE(fs::exists(W("none.ini")));
    EXPECT_EQ(readFile(W("ro.ini")), "[B]\r\nb1\r\n[C]\r\n");
}

// ---- IniWrite, IniRead, IniDelete -------------------------------------------

TEST_F(IniCommandsTest, IniWriteRewritesTheWholeFileNormalised) {
    // IniWrite rewrites the whole file. Lines before the first header, comments and blank lines
    // are dropped, and spaces are trimmed from headers and around "=". "  Echo,a = b" becomes key
    // "Echo,a" with value "b". A new key goes at the end of its section, and each section is
    // followed by a blank line.
    writeFile(W("f.ini"), "lost=1\r\n[ M ]\r\n; note\r\n\r\nk=v\r\n  Echo,a = b\r\n[N]\r\nn=1");
    EXPECT_EQ(Run({"IniWrite," + W("f.ini") + ",M,z,\"1 2\""}, "IniWrite"),
              (Logged{{"IniWrite - Wrote INI key in file: [" + W("f.ini") + "] Section [M] Key [z=1 2]", kSuccess}}));
    EXPECT_EQ(readFile(W("f.ini")), "[M]\r\nk=v\r\nEcho,a=b\r\nz=1 2\r\n\r\n[N]\r\nn=1\r\n\r\n");

    // Section and key match in any case; the existing key keeps its place but takes the spelling
    // just written ("K=w"). new.ini is created holding one section.
    Run({"IniWrite," + W("f.ini") + ",m,K,w", "IniWrite," + W("new.ini") + ",S,a,b"}, "IniWrite");
    EXPECT_EQ(readFile(W("f.ini")), "[M]\r\nK=w\r\nEcho,a=b\r\nz=1 2\r\n\r\n[N]\r\nn=1\r\n\r\n");
    EXPECT_EQ(readFile(W("new.ini")), "[S]\r\na=b\r\n\r\n");
}

// The read-only error surfaces through the executor, so only the OS text and the quoted script
// line at the end are checked. A missing folder is not created by IniWrite.
TEST_F(IniCommandsTest, IniWriteFailuresLoseNothing) {
    writeFile(W("ro.ini"), "[S]\r\n; keep\r\na=1\r\n");
    MakeReadOnly(W("ro.ini"));
    const Logged logged = Run({"IniWrite," + W("ro.ini") + ",S,a,2", "IniWrite," + W("no/dir/x.ini") + ",S,a,2"},
                              "IniWrite");
    ASSERT_EQ(logged.size(), 2u);
    // The file layer's error reaches the executor, which names the line.
    EXPECT_NE(logged[0].first.find(kDenied), std::string::npos) << logged[0].first;
    EXPECT_TRUE(logged[0].first.ends_with("[IniWrite," + W("ro.ini") + ",S,a,2]")) << logged[0].first;
    EXPECT_EQ(logged[1], (std::pair<std::string, int>{"IniWrite - Failed to write INI file: [" + W("no/dir/x.ini") +
                                                          "]: The system cannot find the path specified.",
                                                      kError}));
    EXPECT_EQ(readFile(W("ro.ini")), "[S]\r\n; keep\r\na=1\r\n");
}

TEST_F(IniCommandsTest, IniReadStoresTheValueOrTheDefault) {
    // A path with a space, quoted as the file operand. Spaces around the key and value are
    // trimmed, while the comma inside the value is kept.
    writeFile(W("my dir/f.ini"), "[S]\r\n k = a,b \r\nempty=\r\n[S]\r\nlater=x\r\n");
    const std::string file = "\"" + W("my dir/f.ini") + "\"";
    struct Case {
        std::string operands;  // after the file
        std::string value;     // unescaped
    };
    // A missing key yields the default, or empty if none is given. An empty value stays empty
    // rather than taking the default. A key found only in a second "[S]" block is not read.
    const std::vector<Case> cases = {
        {"S,k,%v%", "a,b"},
        {"s,K,%v%,def", "a,b"},
        {"S,missing,%v%,def", "def"},
        {"S,missing,%v%", ""},
        {"S,empty,%v%,def", ""},
        {"S,later,%v%,def", "def"},  // the first block of a section only
        {"X,k,%v%,\"d e\"", "d e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands);
        // Setting %v% to "old" first proves that every case wrote the variable.
        RunProcess({"Set,%v%,old", "IniRead," + file + "," + c.operands});
        // The variable holds the value in escaped form ("a,b" has a comma), so it is decoded
        // before comparing.
        EXPECT_EQ(DecodeParam(Runner().Vars.ScriptVarsOri.GetVar("%v%")), c.value);
    }
    // The stored value travels as one item: written back, it is the same text.
    Run({"IniRead," + file + ",S,k,%v%", "IniWrite," + W("out.ini") + ",S,k,%v%"}, "IniRead");
    EXPECT_EQ(readFile(W("out.ini")), "[S]\r\nk=a,b\r\n\r\n");

    // The log shows the plain value, not its escaped form.
    EXPECT_EQ(Run({"IniRead," + file + ",S,k,%v%"}, "IniRead"),
              (Logged{{"IniRead - [" + W("my dir/f.ini") + "] Section [S] Key [k] to variable: [%v%] with value [a,b]",
                       kSuccess}}));
}

// A missing file is an error: the default is not applied and %v% keeps "old".
TEST_F(IniCommandsTest, IniReadOfAMissingFileLeavesTheVariable) {
    EXPECT_EQ(Run({"Set,%v%,old", "IniRead," + W("none.ini") + ",S,k,%v%,def"}, "IniRead"),
              (Logged{{"IniRead - Failed to find file: [" + W("none.ini") + "]", kError}}));
    EXPECT_EQ(ScriptVar("%v%"), "old");
}

TEST_F(IniCommandsTest, IniReadExpandsOperandsOfTheLineAsWritten) {
    writeFile(W("a b.ini"), "[Sec]\r\nKey=found\r\n");
    // The file operand is built from a variable and holds an unquoted space in "a b.ini", yet it
    // is still read as one file name.
    RunProcess({"Set,%d%," + W(""), "Set,%s%,Sec", "IniRead,%d%a b.ini,%s%,Key,%v%"});
    EXPECT_EQ(ScriptVar("%v%"), "found");
}

TEST_F(IniCommandsTest, IniDeleteRemovesTheKeyOrFailsCleanly) {
    // The key line "a#$sx=3" is the target of the escaped delete further down.
    writeFile(W("f.ini"), "[S]\r\n; c\r\na=1\r\nb = 2\r\na#$sx=3\r\n");
    writeFile(W("ro.ini"), "[S]\r\na=1\r\n");
    MakeReadOnly(W("ro.ini"));
    // Section and key match in any case, and the log shows the key as given. A missing file fails
    // rather than being created. The command logs itself as "IniDeleteKey".
    EXPECT_EQ(Run({"IniDelete," + W("f.ini") + ",s,B", "IniDelete," + W("none.ini") + ",S,a",
                   "IniDelete," + W("ro.ini") + ",S,a"},
                  "IniDeleteKey"),
              (Logged{{"IniDeleteKey - Deleted INI key in [" + W("f.ini") + "] Key [B]", kSuccess},
                      {"IniDeleteKey - Failed to write INI file: [" + W("none.ini") + "]: " + kNotFound, kError},
                      {"IniDeleteKey - Failed to write INI file: [" + W("ro.ini") + "]: " + kDenied, kError}}));
    // The key is unescaped once: "##$s" names a key spelt "#$s".
    RunProcess({"IniDelete," + W("f.ini") + ",S,a##$sx"});
    // The rest of the file comes out normalised like IniWrite's output: the comment is dropped and
    // a blank line follows the section.
    EXPECT_EQ(readFile(W("f.ini")), "[S]\r\na=1\r\n\r\n");
    EXPECT_EQ(readFile(W("ro.ini")), "[S]\r\na=1\r\n");
    EXPECT_FALSE(fs::exists(W("none.ini")));
}

// ---- IniDeleteSection, IniAddSection ----------------------------------------

TEST_F(IniCommandsTest, IniDeleteSectionRemovesOnlyThatSection) {
    // Mixed line ends and a header spelt "[ b ] ; x" both count as section B, so both B blocks go.
    // Everything else is kept byte for byte, including the LF after "[A]".
    const std::string before = "[A]\na1\r\n;c\r\n[ b ] ; x\r\nb1\r\n[C]\r\nc1\r\n[B]\r\nb2";
    writeFile(W("f.ini"), before);
    writeFile(W("ro.ini"), "[B]\r\nb1\r\n");
    MakeReadOnly(W("ro.ini"));
    // Deleting an absent section, even in a missing file, still logs success and creates no file;
    // only the read-only file fails.
    EXPECT_EQ(Run({"IniDeleteSection," + W("f.ini") + ",B", "IniDeleteSection," + W("f.ini") + ",B",
                   "IniDeleteSection," + W("none.ini") + ",B", "IniDeleteSection," + W("ro.ini") + ",B"},
                  "IniDeleteSection"),
              (Logged{{"IniDeleteSection - Deleted INI section in file: [" + W("f.ini") + "] Section [B]", kSuccess},
                      {"IniDeleteSection - Deleted INI section in file: [" + W("f.ini") + "] Section [B]", kSuccess},
                      {"IniDeleteSection - Deleted INI section in file: [" + W("none.ini") + "] Section [B]", kSuccess},
                      {"IniDeleteSection - Failed to delete INI section in file: [" + W("ro.ini") +
                           "] Section [B]: " + kDenied,
                       kError}}));
    EXPECT_EQ(readFile(W("f.ini")), "[A]\na1\r\n;c\r\n[C]\r\nc1\r\n");
    EXPECT_EQ(readFile(W("ro.ini")), "[B]\r\nb1\r\n");
    EXPECT_FALSE(fs::exists(W("none.ini")));
}

TEST_F(IniCommandsTest, IniAddSectionAppendsAHeaderOnlyWhenMissing) {
    writeFile(W("f.ini"), "[A]\r\na=1\r\n[B] ; note\r\n");
    // "b" matches the existing "[B] ; note", so the file is left alone though success is logged. A
    // missing folder is reported as a missing file.
    EXPECT_EQ(Run({"IniAddSection," + W("f.ini") + ",N", "IniAddSection," + W("f.ini") + ",b",
                   "IniAddSection," + W("new.ini") + ",S", "IniAddSection," + W("no/dir/x.ini") + ",S"},
                  "IniAddSection"),
              (Logged{{"IniAddSection - Created section in file: [" + W("f.ini") + "] Section [N]", kSuccess},
                      {"IniAddSection - Created section in file: [" + W("f.ini") + "] Section [b]", kSuccess},
                      {"IniAddSection - Created section in file: [" + W("new.ini") + "] Section [S]", kSuccess},
                      {"IniAddSection - Failed to find file: [" + W("no/dir/x.ini") +
                           "]: The system cannot find the path specified.",
                       kError}}));
    // A new header is appended after a blank line (CR LF); a new file therefore starts with that
    // blank line.
    EXPECT_EQ(readFile(W("f.ini")), "[A]\r\na=1\r\n[B] ; note\r\n\r\n[N]\r\n");
    EXPECT_EQ(readFile(W("new.ini")), "\r\n[S]\r\n");
}

// ---- IniMerge ---------------------------------------------------------------

TEST_F(IniCommandsTest, IniMergeCopiesKeyLinesIntoTheTarget) {
    struct Case {
        std::string name;
        std::string source;  // empty: no source file
        std::string target;  // empty: no target file
        std::string after;
    };
    // Only key lines are copied; the process section holding only "Echo,hi" adds nothing. The
    // target is normalised, dropping "; gone". Keys from every source block of a section are
    // merged, unlike IniRead. A duplicate key keeps its first value, and an empty value still
    // replaces the old one. A missing source still creates an empty target.
    const std::vector<Case> cases = {
        {"keys replaced and added; command lines stay out", "[process]\r\nEcho,hi\r\n[S]\r\na = 1\r\nc=3\r\n",
         "[S]\r\na=0\r\nb=2\r\n", "[S]\r\na=1\r\nb=2\r\nc=3\r\n\r\n"},
        {"a new section goes to the end", "[N]\r\nx=1\r\n", "; gone\r\n[S]\r\nb=2\r\n",
         "[S]\r\nb=2\r\n\r\n[N]\r\nx=1\r\n\r\n"},
        {"a key only in a repeated block keeps its value", "[S]\r\na=1\r\n[T]\r\n[S]\r\nb=real\r\n",
         "[S]\r\nb=old\r\n", "[S]\r\nb=real\r\na=1\r\n\r\n"},
        {"a key twice: its first value", "[S]\r\na=1\r\na=2\r\n[S]\r\na=3\r\n", "[S]\r\n", "[S]\r\na=1\r\n\r\n"},
        {"an empty source value is written", "[S]\r\na=\r\n", "[S]\r\na=1\r\n", "[S]\r\na=\r\n\r\n"},
        {"a missing source creates the target", "", "", ""},
        {"a missing target is created", "[S]\r\na=1", "", "[S]\r\na=1\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed so a case with an empty source or target really has no such file.
        fs::remove(W("src.ini"));
        fs::remove(W("tgt.ini"));
        if (!c.source.empty())
            writeFile(W("src.ini"), c.source);
        if (!c.target.empty())
            writeFile(W("tgt.ini"), c.target);
        EXPECT_EQ(Run({"IniMerge," + W("src.ini") + "," + W("tgt.ini")}, "IniMerge"),
                  (Logged{{"IniMerge - Merged INI file: [" + W("src.ini") + "] to: [" + W("tgt.ini") + "]",
                           kSuccess}}));
        EXPECT_EQ(readFile(W("tgt.ini")), c.after);
    }
}

TEST_F(IniCommandsTest, IniMergeFailuresLeaveTheTarget) {
    writeFile(W("src.ini"), "[S]\r\na=1\r\n");
    writeFile(W("ro.ini"), "[S]\r\n; keep\r\na=0\r\n");
    MakeReadOnly(W("ro.ini"));
    // Both failures name the source and target; the missing folder is not created.
    EXPECT_EQ(Run({"IniMerge," + W("src.ini") + "," + W("ro.ini"), "IniMerge," + W("src.ini") + "," + W("no/x.ini")},
                  "IniMerge"),
              (Logged{{"IniMerge - Error adding line on INI file: [" + W("src.ini") + "] [" + W("ro.ini") + "]: " +
                           kDenied,
                       kError},
                      {"IniMerge - Error adding line on INI file: [" + W("src.ini") + "] [" + W("no/x.ini") +
                           "]: The system cannot find the path specified.",
                       kError}}));
    EXPECT_EQ(readFile(W("ro.ini")), "[S]\r\n; keep\r\na=0\r\n");
}

// ---- Helpers other parts call -----------------------------------------------

TEST_F(IniCommandsTest, SectionHelpersCountAndDeleteLines) {
    // Section S holds four lines, one of them blank, and SectionLineCount expects 3 for it; an
    // absent section gives 0, and a missing file throws.
    writeFile(W("f.ini"), "[A]\r\nx\r\n[S]\r\nk=[a]\r\n\r\nX\r\nx\r\n[T]\r\nx\r\n");
    EXPECT_EQ(SectionLineCount(W("f.ini"), "S"), 3);
    EXPECT_EQ(SectionLineCount(W("f.ini"), "none"), 0);
    EXPECT_THROW(SectionLineCount(W("none.ini"), "S"), EFileNotFound);

    // A value that ends in "]" does not end the section.
    EXPECT_TRUE(SectionDeleteLine(W("f.ini"), "s", "x"));
    EXPECT_EQ(readFile(W("f.ini")), "[A]\r\nx\r\n[S]\r\nk=[a]\r\n\r\nx\r\n[T]\r\nx\r\n");
    EXPECT_TRUE(SectionDeleteLine(W("f.ini"), "S", "x"));
    // Returns false once S has no "x" left; the "x" lines in [A] and [T] are never touched.
    EXPECT_FALSE(SectionDeleteLine(W("f.ini"), "S", "x"));
    EXPECT_EQ(readFile(W("f.ini")), "[A]\r\nx\r\n[S]\r\nk=[a]\r\n\r\n[T]\r\nx\r\n");

    // The integer is stored as text, so IniRead returns "-42".
    EXPECT_TRUE(IniWriteInteger(W("f.ini"), "S", "n", -42));
    EXPECT_EQ(IniRead(W("f.ini"), "S", "n"), "-42");
}

// ---- Bad input --------------------------------------------------------------

TEST_F(IniCommandsTest, HugeLinesNulBytesAndOddBytesSurviveLineEditing) {
    // A 1 MiB line, longer than any fixed line buffer of typical size.
    const std::string huge(1 << 20, 'x');
    // The length is given explicitly so the NUL byte stays inside the string.
    const std::string odd = std::string("a\0b\x80\xFF", 5);
    // A lone CR ends a line, as in the profile functions; lines are saved with CR LF.
    writeFile(W("f.ini"), "[S]\r\n" + huge + "\r\n" + odd + "\rc\r\n[T]\r\nt");
    // Both edits rewrite the file: the lone CR becomes CR LF, and [T] is moved to the end after a
    // blank line with "t2" added.
    Run({"IniWriteTextLine," + W("f.ini") + ",S,new,APPEND", "IniAddLine," + W("f.ini") + ",T,t2"}, "Ini");
    EXPECT_EQ(readFile(W("f.ini")),
              "[S]\r\n" + huge + "\r\n" + odd + "\r\nc\r\nnew\r\n\r\n[T]\r\nt\r\nt2\r\n");
}

TEST_F(IniCommandsTest, FoldersAndEmptyNamesAreNoFiles) {
    // A folder with an INI-like name must be rejected by every command rather than opened.
    fs::create_directories(W("dir.ini"));
    const Logged logged = Run({"IniRead," + W("dir.ini") + ",S,k,%v%", "IniAddLine," + W("dir.ini") + ",S,x",
                               "IniWriteTextLine," + W("dir.ini") + ",S,x", "IniDelete,,S,k"},
                              "Ini");
    // Each of the four lines, including IniDelete with an empty file name, must log exactly one
    // error.
    ASSERT_EQ(logged.size(), 4u);
    for (const auto& line : logged)
        EXPECT_EQ(line.second, kError) << line.first;
    EXPECT_TRUE(fs::is_directory(W("dir.ini")));
}

// ---- A build that edits a target --------------------------------------------

TEST_F(IniCommandsTest, AScriptEditsTheIniFilesOfItsTarget) {
    // The target path uses forward slashes here while the script names it with backslashes through
    // %TargetDir%; both must reach the same file.
    writeFile(settings.targetDir + "/I386/winnt.sif",
              "; setup answers\r\n[Data]\r\nMsDosInitiated=0\r\n[Unattended]\r\nOemPreinstall = No\r\n");
    writeFile(W("extra.ini"), "[Unattended]\r\nOemPreinstall=Yes\r\nOemSkipEula=Yes\r\n");
    // IniMerge normalises the file, dropping the top comment and turning OemPreinstall to Yes.
    // IniRead then copies OemSkipEula into %eula% for IniWrite, and IniDelete empties [Data]
    // before IniWriteTextLine adds a line under its header. IniAddLine moves [Unattended] to the
    // end, its trailing blank line included, before adding "Echo,x y".
    RunProcess({"Set,%sif%,%TargetDir%\\I386\\winnt.sif", "IniMerge," + W("extra.ini") + ",%sif%",
                "IniRead,%sif%,Unattended,OemSkipEula,%eula%", "IniWrite,%sif%,GuiUnattended,AutoLogon,%eula%",
                "IniDelete,%sif%,Data,MsDosInitiated", "IniWriteTextLine,%sif%,Data,; added by the build",
                "IniAddLine,%sif%,Unattended,\"Echo,x y\"", "IniAddSection,%sif%,Empty"});
    // No line of the script may have logged an error.
    EXPECT_TRUE(TextsOfKind(kError).empty());
    EXPECT_EQ(readFile(settings.targetDir + "/I386/winnt.sif"),
              "[Data]\r\n; added by the build\r\n\r\n[GuiUnattended]\r\nAutoLogon=Yes\r\n\r\n"
              "\r\n[Unattended]\r\nOemPreinstall=Yes\r\nOemSkipEula=Yes\r\n\r\nEcho,x y\r\n\r\n[Empty]\r\n");
}

}  // namespace
}  // namespace qs::test
