/*
 * Tests the file commands as scripts run them. Each command line is written into a [process]
 * section and run. Tests compare the log lines that begin with the command word, by exact text and
 * kind, and also check the %ExitCode% script variable and the files left on disk. Trailing option
 * words are parsed from the end only. FileCopy is exercised on single files, masks, targets whose
 * names differ only in case, and a stop request. CopyOrExpand and Expand are exercised on
 * compressed twins and cabinets, and those tests skip when the external tool is absent.
 * FileCreateBlank, FileDelete, FileRename and FileByteExtract with its hex patterns are covered
 * last.
 */
#include "EngineFixture.h"

#include "engine/FileCommands.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "support/ArchiveTools.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;
using Logged = std::vector<std::pair<std::string, int>>;

// Log kinds paired with the text in each Logged entry.
constexpr int kSuccess = LogKind::Success;
constexpr int kWarning = LogKind::Warning;
constexpr int kError = LogKind::Error;

// Compressed and then expanded again by the Expand tests, which expect these exact bytes back.
const std::string kPacked = "text that goes into a compressed file, long enough for the tool\r\n";

// Skips rather than fails when an external archive tool is missing. GTEST_SKIP returns from the
// test body, so the macro must come first in the test.
#define REQUIRE_TOOL(name)                                                   \
    if (!ToolAvailable(name))                                                \
    GTEST_SKIP() << name << " is not installed; install it to run this test"

class FileCommandsTest : public EngineFixture {
protected:
    // Errors must not halt the build: each test runs several failing lines.
    FileCommandsTest() { options.ErrorStop = false; }

    // Outside the program folder, so log lines show the paths as written.
    std::string W(const std::string& name) const { return work.file(name); }
    // With no name these give the src and tgt folders; with a name, a path inside them. For
    // example, S("d/b.txt") is work/src/d/b.txt.
    std::string S(const std::string& name = {}) const { return W(name.empty() ? "src" : "src/" + name); }
    std::string T(const std::string& name = {}) const { return W(name.empty() ? "tgt" : "tgt/" + name); }

    // Keeps only log lines that begin with the word, not error lines.
    Logged Run(const std::vector<std::string>& lines, const std::string& word) { return RunAndLog(lines, word); }
    // 0 on success and the system error number on failure. The tests below expect -1 for
    // Preserved, -2 for Overwritten, -3 for ReadOnly and -4 for no matching file.
    std::string ExitCode() { return ScriptVar("%ExitCode%"); }
    // The ASSERT returns from this helper only; the calling test goes on.
    void MakeReadOnly(const std::string& path) { ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_READONLY)); }

    ScopedTempDir work;
};

// Exact log texts for a copy, an existing target with its reason after the colon, and a failure
// with the system text.
std::string Copied(const std::string& cmd, const std::string& s, const std::string& t) {
    return cmd + " - Copied [" + s + "] to: [" + t + "]";
}
std::string Exists(const std::string& cmd, const std::string& s, const std::string& t, const std::string& extra) {
    return cmd + " - File exists [" + s + "] to: [" + t + "]: " + extra;
}
std::string Failed(const std::string& cmd, const std::string& s, const std::string& t, const std::string& why) {
    return cmd + " - Failed to copy [" + s + "] to: [" + t + "]: " + why;
}

// ---- Option words ---------------------------------------------------------

TEST_F(FileCommandsTest, TrailingOptionWordsAreTakenFromTheEndOnly) {
    struct Case {
        std::vector<std::string> items;
        std::vector<std::string> left;
        bool noWarn, preserve, show, recurse;
    };
    // Words are removed only while they are last, in any letter case and order. "NOWARN" between
    // "a" and "b" stays an ordinary item. A lone "nowarn" is kept because it is the first item.
    // Recurse is on unless NOREC is given.
    const std::vector<Case> cases = {
        {{"FileCopy", "a", "b", "show", "NOREC", "nowarn", "Preserve"}, {"FileCopy", "a", "b"},
         true, true, true, false},
        {{"FileCopy", "a", "NOWARN", "b"}, {"FileCopy", "a", "NOWARN", "b"}, false, false, false, true},
        {{"RegWrite", "HKLM", "SHOW", "NOWARN"}, {"RegWrite", "HKLM", "SHOW"}, true, false, false, true},
        {{"nowarn"}, {"nowarn"}, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.back());
        std::vector<std::string> items = c.items;
        // Removes the recognized words from items in place and returns them as flags.
        const TrailingFlags flags = ParseTrailingFlags(Runner(), items);
        EXPECT_EQ(items, c.left);
        EXPECT_EQ(flags.NoWarn, c.noWarn);
        EXPECT_EQ(flags.Preserve, c.preserve);
        EXPECT_EQ(flags.Show, c.show);
        EXPECT_EQ(flags.Recurse, c.recurse);
    }
}

// ProjectNoWarning turns NoWarn on without the word and marks WarningsSuppressed. ForceWarning
// then wins, even over an explicit NOWARN.
TEST_F(FileCommandsTest, NoWarningSettingsSuppressWarningsUnlessForced) {
    std::vector<std::string> items{"FileCopy", "a", "b"};
    EXPECT_FALSE(ParseTrailingFlags(Runner(), items).NoWarn);
    EXPECT_FALSE(state.WarningsSuppressed);
    state.ProjectNoWarning = true;
    EXPECT_TRUE(ParseTrailingFlags(Runner(), items).NoWarn);
    EXPECT_TRUE(state.WarningsSuppressed);
    options.ForceWarning = true;
    items.push_back("NOWARN");
    EXPECT_FALSE(ParseTrailingFlags(Runner(), items).NoWarn);
}

// ---- FileCopy of one file -------------------------------------------------

TEST_F(FileCommandsTest, FileCopyOverAnExistingTargetFollowsItsFlags) {
    struct Case {
        std::string flags;
        bool sameContent;
        bool readOnly;
        std::string extra;  // empty: the "Copied" line
        int kind;
        std::string exitCode;
        std::string targetAfter;
    };
    // PRESERVE keeps the old file with -1, and NOWARN turns its warning into a success. Without
    // PRESERVE a differing target is overwritten with a warning and -2. An identical target is
    // copied silently with 0. A read-only target is kept with -3.
    const std::vector<Case> cases = {
        {",PRESERVE,NOWARN", false, false, "Preserved", kSuccess, "-1", "old"},
        {",nowarn,Preserve", false, false, "Preserved", kSuccess, "-1", "old"},
        {",PRESERVE", false, false, "Preserved", kWarning, "-1", "old"},
        {"", false, false, "Overwritten", kWarning, "-2", "new"},
        // Without warnings the old content is not even compared.
        {",NOWARN", false, false, "", kSuccess, "0", "new"},
        {"", true, false, "", kSuccess, "0", "new"},
        {"", false, true, "ReadOnly", kWarning, "-3", "old"},
        // An option word that is not last is an ordinary item.
        {",PRESERVE,x", false, false, "Overwritten", kWarning, "-2", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags '" + c.flags + "'" + (c.readOnly ? " read-only" : ""));
        // Cleared on each pass so no earlier case's file or read-only attribute carries over.
        fs::remove_all(T());
        writeFile(S("a.txt"), "new");
        writeFile(T("a.txt"), c.sameContent ? "new" : "old");
        if (c.readOnly)
            MakeReadOnly(T("a.txt"));
        const std::string line = c.extra.empty() ? Copied("FileCopy", S("a.txt"), T("a.txt"))
                                                 : Exists("FileCopy", S("a.txt"), T("a.txt"), c.extra);
        // The target is the folder T(), so the file lands under its source name.
        EXPECT_EQ(Run({"FileCopy," + S("a.txt") + "," + T() + c.flags}, "FileCopy"), (Logged{{line, c.kind}}));
        EXPECT_EQ(ExitCode(), c.exitCode);
        EXPECT_EQ(readFile(T("a.txt")), c.targetAfter);
    }
}

TEST_F(FileCommandsTest, FileCopyToAFileNameOrIntoAFolder) {
    writeFile(S("a.txt"), "alpha");
    fs::create_directories(T());
    EXPECT_EQ(Run({"FileCopy," + S("a.txt") + "," + T("b.txt")}, "FileCopy"),
              (Logged{{Copied("FileCopy", S("a.txt"), T("b.txt")), kSuccess}}));
    EXPECT_EQ(readFile(T("b.txt")), "alpha");
    // A folder as target, written with a trailing separator and another case.
    fs::create_directories(T("Sub"));
    Run({"FileCopy," + S("A.TXT") + "," + T("sub/")}, "FileCopy");
    EXPECT_EQ(readFile(T("Sub/A.TXT")), "alpha");
    EXPECT_EQ(ExitCode(), "0");
}

TEST_F(FileCommandsTest, FileCopyFailuresAreErrorsWithTheSystemText) {
    writeFile(S("a.txt"), "alpha");
    fs::create_directories(T());
    struct Case {
        std::string source;
        std::string target;
        std::string shown;  // the target as logged
        std::string why;
        std::string exitCode;
    };
    // A missing source gives exit 2, and the target is shown with the source name appended. A
    // target below a missing folder gives 267. Neither case creates the missing folders, as
    // checked after the loop.
    const std::vector<Case> cases = {
        {S("missing.txt"), T(), T("missing.txt"), "The system cannot find the file specified.", "2"},
        {S("a.txt"), T("nodir/b.txt"), T("nodir/b.txt"), "The directory name is invalid.", "267"},
        {S("a.txt"), W("nofolder/nodir/"), W("nofolder/nodir/"), "The directory name is invalid.", "267"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        EXPECT_EQ(Run({"FileCopy," + c.source + "," + c.target}, "FileCopy"),
                  (Logged{{Failed("FileCopy", c.source, c.shown, c.why), kError}}));
        EXPECT_EQ(ExitCode(), c.exitCode);
    }
    EXPECT_FALSE(fs::exists(T("nodir")));
    EXPECT_FALSE(fs::exists(W("nofolder")));
}

// A cabinet is copied as a plain file by both FileCopy and CopyOrExpand. No member and no "*"
// entry appear in the target.
TEST_F(FileCommandsTest, FileCopyOfACabinetCopiesItUnderItsOwnName) {
    REQUIRE_TOOL("gcab");
    writeFile(W("in/m1.txt"), "member");
    fs::create_directories(S());
    ASSERT_TRUE(MakeCabinet(S("pack.cab"), W("in"), {"m1.txt"}));
    fs::create_directories(T("again"));
    Run({"FileCopy," + S("pack.cab") + "," + T(), "CopyOrExpand," + S("pack.cab") + "," + T("again")}, "");
    EXPECT_EQ(readFile(T("pack.cab")), readFile(S("pack.cab")));
    EXPECT_EQ(readFile(T("again/pack.cab")), readFile(S("pack.cab")));
    EXPECT_FALSE(fs::exists(T("*")));
    EXPECT_FALSE(fs::exists(T("m1.txt")));
}

// ---- FileCopy of a mask ---------------------------------------------------

class MaskCopyTest : public FileCommandsTest {
protected:
    // Shared tree: "f.txt" is a folder whose name matches *.txt, ".hidden.txt" is a dot name, and
    // "e" holds no .txt file.
    MaskCopyTest() {
        writeFile(S("a.txt"), "a");
        writeFile(S("d/b.txt"), "b");
        writeFile(S("e/c.bin"), "c");
        writeFile(S(".hidden.txt"), "h");
        writeFile(S("f.txt/g.txt"), "g");  // a folder whose name matches too
        fs::create_directories(T());
    }
    // The target tree as sorted relative paths, folders included, so whole results compare at
    // once.
    std::vector<std::string> TargetTree() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(T()))
            names.push_back(fs::relative(entry.path(), T()).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// *.txt copies matches from every level and recreates their folders, but gives "e" no folder
// because it holds no match. ".hidden.txt" is skipped. "f.txt" appears because g.txt inside it
// matches. A single summary line names the mask.
TEST_F(MaskCopyTest, CopiesMatchingFilesBelowAndSkipsDotNames) {
    EXPECT_EQ(Run({"FileCopy," + S("*.txt") + "," + T()}, "FileCopy"),
              (Logged{{Copied("FileCopy", S("*.txt"), T()), kSuccess}}));
    EXPECT_EQ(TargetTree(), (std::vector<std::string>{"a.txt", "d", "d/b.txt", "f.txt", "f.txt/g.txt"}));
    EXPECT_EQ(ExitCode(), "0");
}

TEST_F(MaskCopyTest, NorecCopiesTheTopFolderOnly) {
    Run({"FileCopy," + S("*.txt") + "," + T() + ",NOREC"}, "FileCopy");
    // With NOREC neither d/b.txt nor anything under f.txt is copied.
    EXPECT_EQ(TargetTree(), std::vector<std::string>{"a.txt"});
}

TEST_F(MaskCopyTest, AMaskThatMatchesNothingIsAWarning) {
    fs::create_directories(S("empty"));
    struct Case {
        std::string mask;
        std::string flags;
        int kind;
    };
    // An empty folder has nothing to copy either.
    for (const Case& c : {Case{S("*.xyz"), "", kWarning}, Case{S("*.xyz"), ",NOWARN", kSuccess},
                          Case{S("empty/*.*"), "", kWarning}}) {
        SCOPED_TRACE(c.mask + c.flags);
        EXPECT_EQ(Run({"FileCopy," + c.mask + "," + T() + c.flags}, "FileCopy"),
                  (Logged{{"FileCopy [" + c.mask + "] to: [" + T() + "]: No matching file found", c.kind}}));
        // Exit code -4 with and without NOWARN; NOWARN changes only the kind.
        EXPECT_EQ(ExitCode(), "-4");
    }
    EXPECT_TRUE(TargetTree().empty());
}

TEST_F(MaskCopyTest, AMaskAimedAtAFileNameFailsAloud) {
    Run({"FileCopy," + S("a.txt") + "," + T()}, "FileCopy");
    ASSERT_EQ(ExitCode(), "0");
    // A mask copied to a folder that does not exist is refused with 267. The name is neither
    // created as a folder nor taken as a file name.
    EXPECT_EQ(Run({"FileCopy," + S("*.txt") + "," + T("newdir")}, "FileCopy"),
              (Logged{{Failed("FileCopy", S("*.txt"), T("newdir"), "The directory name is invalid."), kError}}));
    EXPECT_EQ(ExitCode(), "267");
    EXPECT_FALSE(fs::exists(T("newdir")));
}

TEST_F(MaskCopyTest, EachFileThatCannotBeCopiedIsTold) {
    writeFile(T("a.txt"), "locked");
    MakeReadOnly(T("a.txt"));
    // The read-only a.txt is reported as a warning with the system text. The copy goes on, so
    // d/b.txt arrives, and the summary is still a success.
    EXPECT_EQ(Run({"FileCopy," + S("*.txt") + "," + T()}, "FileCopy"),
              (Logged{{Failed("FileCopy", S("a.txt"), T("a.txt"), "Access is denied."), kWarning},
                      {Copied("FileCopy", S("*.txt"), T()), kSuccess}}));
    EXPECT_EQ(readFile(T("a.txt")), "locked");
    EXPECT_EQ(readFile(T("d/b.txt")), "b");
}

// Media made on Windows mix cases: a file or folder already in the target under
// another case is the one written, never a second entry beside it.
TEST_F(MaskCopyTest, NamesInTheTargetAreMatchedIgnoringCase) {
    // Existing target entries differ from the source names only in case, and the copy must write
    // into them.
    writeFile(T("A.TXT"), "old a");
    writeFile(T("D/B.TXT"), "old b");
    writeFile(T("F.Txt/keep.bin"), "k");
    writeFile(S("e/C.bin"), "second c");  // "c.bin" and "C.bin" both land on one file
    EXPECT_EQ(Run({"FileCopy," + S("*.*") + "," + T()}, "FileCopy"),
              (Logged{{Copied("FileCopy", S("*.*"), T()), kSuccess}}));
    std::vector<std::string> tree = TargetTree();
    // Eight entries: the seven listed plus one file in "e". Its case depends on which of c.bin and
    // C.bin was copied first.
    ASSERT_EQ(tree.size(), 8u);
    EXPECT_TRUE(SameTextAnsi(tree.back(), "e/c.bin")) << tree.back();  // whichever of the two came first
    tree.pop_back();
    EXPECT_EQ(tree, (std::vector<std::string>{"A.TXT", "D", "D/B.TXT", "F.Txt", "F.Txt/g.txt", "F.Txt/keep.bin", "e"}));
    // Both files now hold the source bytes, so the differently cased originals were overwritten in
    // place.
    EXPECT_EQ(readFile(T("A.TXT")), "a");
    EXPECT_EQ(readFile(T("D/B.TXT")), "b");
}

// Folders made for matches below that then hold none are removed again; a folder
// of the same name in another case made after that must be made anew.
TEST_F(MaskCopyTest, AFolderRemovedForLackOfMatchesIsNotTakenForItsTwin) {
    // Each lowercase folder p, q, r and s holds only none.bin, and its uppercase twin holds the
    // .log file. Only the uppercase folders may remain, each with its log. A lowercase folder that
    // was made and then removed must not be taken as the twin's folder.
    const std::vector<std::string> twins{"p", "q", "r", "s"};
    for (const std::string& name : twins) {
        writeFile(S("deep/" + name + "/none.bin"), "-");
        writeFile(S("deep/" + AsciiUpperCase(name) + "/" + name + ".log"), name);
    }
    EXPECT_EQ(Run({"FileCopy," + S("deep/*.log") + "," + T()}, "FileCopy"),
              (Logged{{Copied("FileCopy", S("deep/*.log"), T()), kSuccess}}));
    std::vector<std::string> expected;
    for (const std::string& name : twins) {
        expected.push_back(AsciiUpperCase(name));
        expected.push_back(AsciiUpperCase(name) + "/" + name + ".log");
    }
    EXPECT_EQ(TargetTree(), expected);
}

TEST_F(MaskCopyTest, ACopyIntoItsOwnSourceEnds) {
    writeFile(S("x/y.txt"), "y");
    // The target lies inside the source. The copy must not walk into what it wrote, so no x/x
    // appears.
    Run({"FileCopy," + S("*.*") + "," + S("x")}, "FileCopy");
    EXPECT_EQ(readFile(S("x/a.txt")), "a");
    EXPECT_FALSE(fs::exists(S("x/x")));
}

TEST_F(MaskCopyTest, StopEndsTheCopyBetweenFiles) {
    for (int i = 0; i < 20; ++i)
        writeFile(S("many/f" + std::to_string(i) + ".dat"), "x");
    // Every step is past the pump interval, and the first pump presses Stop.
    auto now = std::chrono::steady_clock::now();
    // Each call moves the fake clock one second forward, so every file step is past the pump
    // interval and pumps the UI.
    Runner().Clock = [&now] { return now += std::chrono::seconds(1); };
    // Requests a stop on the first pump after anything reaches the target, so exactly one file is
    // copied.
    ui.onPump = [this] { state.StopRequested = state.StopRequested || !fs::is_empty(T()); };
    Run({"FileCopy," + S("many/*.dat") + "," + T() + ",SHOW"}, "FileCopy");
    EXPECT_EQ(std::distance(fs::directory_iterator(T()), fs::directory_iterator()), 1);
    // The status text that SHOW puts up is cleared when the copy stops.
    EXPECT_EQ(ui.status, "");
}

// ---- CopyOrExpand and Expand ----------------------------------------------

class ExpandCommandsTest : public FileCommandsTest {
protected:
    ExpandCommandsTest() { fs::create_directories(T()); }

    /// "src/foo.dl_": the compressed twin of foo.dll, as setup media keep it.
    void MakeTwin() {
        // CompressFile writes "foo.dll_". Renaming it to "foo.dl_" and removing the plain file
        // leaves only the twin.
        writeFile(S("foo.dll"), kPacked);
        ASSERT_TRUE(CompressFile(S("foo.dll")));
        fs::rename(S("foo.dll_"), S("foo.dl_"));
        fs::remove(S("foo.dll"));
    }
    void MakePack() {
        fs::create_directories(S());
        writeFile(W("in/m1.txt"), "first member");
        writeFile(W("in/m2.txt"), "second member");
        ASSERT_TRUE(MakeCabinet(S("pack.cab"), W("in"), {"m1.txt", "m2.txt"}));
    }
};

TEST_F(ExpandCommandsTest, CopyOrExpandCopiesThePlainFileOrExpandsItsTwin) {
    REQUIRE_TOOL("mscompress");
    MakeTwin();
    // With no foo.dll the twin foo.dl_ is expanded to foo.dll, and the log names the twin as the
    // source.
    EXPECT_EQ(Run({"CopyOrExpand," + S("foo.dll") + "," + T()}, "CopyOrExpand"),
              (Logged{{Copied("CopyOrExpand", S("foo.dl_"), T("foo.dll")), kSuccess}}));
    EXPECT_EQ(readFile(T("foo.dll")), kPacked);

    // The plain file wins when it is there; a missing folder is created.
    writeFile(S("foo.dll"), "plain");
    // The missing folders new/deep are created, and the target's own name bar.dll is used.
    Run({"CopyOrExpand," + S("foo.dll") + "," + T("new/deep/bar.dll")}, "CopyOrExpand");
    EXPECT_EQ(readFile(T("new/deep/bar.dll")), "plain");

    // When neither the file nor its twin exists, the failure names the twin, with exit 2.
    EXPECT_EQ(Run({"CopyOrExpand," + S("none.dll") + "," + T()}, "CopyOrExpand"),
              (Logged{{Failed("CopyOrExpand", S("none.dl_"), T("none.dll"),
                              "The system cannot find the file specified."),
                       kError}}));
    EXPECT_EQ(ExitCode(), "2");
}

TEST_F(ExpandCommandsTest, ExpandWritesTheExpandedNameAndNeverCompressedBytes) {
    REQUIRE_TOOL("mscompress");
    MakeTwin();
    writeFile(S("setup.inf"), kPacked);
    ASSERT_TRUE(CompressFile(S("setup.inf")));
    Run({"Expand," + S("setup.inf_") + "," + T(),
         // A target name with an extension still receives the expanded bytes.
         "Expand," + S("foo.dl_") + "," + T("named.dll")},
        "Expand");
    // Expanding setup.inf_ into a folder writes setup.inf with the original bytes.
    EXPECT_EQ(readFile(T("setup.inf")), kPacked);
    EXPECT_EQ(readFile(T("named.dll")), kPacked);
}

TEST_F(ExpandCommandsTest, ADamagedCompressedFileIsAFailureNotACopy) {
    REQUIRE_TOOL("mscompress");
    MakeTwin();
    const std::string whole = readFile(S("foo.dl_"));
    // Dropping the last 8 bytes damages the data. The result is exit 13 and no partial target.
    writeFile(S("bad.dl_"), whole.substr(0, whole.size() - 8));
    EXPECT_EQ(Run({"CopyOrExpand," + S("bad.dll") + "," + T()}, "CopyOrExpand"),
              (Logged{{Failed("CopyOrExpand", S("bad.dl_"), T("bad.dll"), "The data is invalid."), kError}}));
    EXPECT_EQ(ExitCode(), "13");
    EXPECT_FALSE(fs::exists(T("bad.dll")));
}

TEST_F(ExpandCommandsTest, ExpandOverAnExistingTarget) {
    REQUIRE_TOOL("mscompress");
    MakeTwin();
    writeFile(T("foo.dll"), "old");
    // Expand follows the same PRESERVE, overwrite and read-only rules, and exit codes, as
    // FileCopy.
    EXPECT_EQ(Run({"Expand," + S("foo.dl_") + "," + T("foo.dll") + ",PRESERVE"}, "Expand"),
              (Logged{{Exists("Expand", S("foo.dl_"), T("foo.dll"), "Preserved"), kWarning}}));
    EXPECT_EQ(readFile(T("foo.dll")), "old");
    EXPECT_EQ(Run({"Expand," + S("foo.dl_") + "," + T("foo.dll")}, "Expand"),
              (Logged{{Exists("Expand", S("foo.dl_"), T("foo.dll"), "Overwritten"), kWarning}}));
    EXPECT_EQ(readFile(T("foo.dll")), kPacked);
    EXPECT_EQ(ExitCode(), "-2");
    writeFile(T("ro.dll"), "keep");
    MakeReadOnly(T("ro.dll"));
    EXPECT_EQ(Run({"Expand," + S("foo.dl_") + "," + T("ro.dll")}, "Expand"),
              (Logged{{Exists("Expand", S("foo.dl_"), T("ro.dll"), "ReadOnly"), kWarning}}));
    EXPECT_EQ(ExitCode(), "-3");
    EXPECT_EQ(readFile(T("ro.dll")), "keep");
}

TEST_F(ExpandCommandsTest, ExpandTakesOneMemberOrAllOfACabinet) {
    REQUIRE_TOOL("gcab");
    MakePack();
    writeFile(T("m1.txx"), "unrelated");
    writeFile(T("x"), "one-letter file");
    EXPECT_EQ(Run({"Expand," + S("pack.cab") + "," + T() + ",m1.txt"}, "Expand"),
              (Logged{{Copied("Expand", S("pack.cab"), T() + "/m1.txt"), kSuccess}}));
    EXPECT_EQ(readFile(T("m1.txt")), "first member");
    EXPECT_FALSE(fs::exists(T("m2.txt")));

    EXPECT_EQ(Run({"Expand," + S("pack.cab") + "," + T("all")}, "Expand"),
              (Logged{{Copied("Expand", S("pack.cab"), T("all") + "/*"), kSuccess}}));
    EXPECT_EQ(readFile(T("all/m2.txt")), "second member");
    // Files that only look like the expected names are never touched.
    EXPECT_EQ(readFile(T("m1.txx")), "unrelated");
    EXPECT_EQ(readFile(T("x")), "one-letter file");

    EXPECT_EQ(Run({"Expand," + S("pack.cab") + "," + T() + ",m9.txt"}, "Expand"),
              (Logged{{Failed("Expand", S("pack.cab"), T() + "/m9.txt",
                              "The system cannot find the file specified."),
                       kError}}));
}

TEST_F(ExpandCommandsTest, ACabinetMemberLeavingTheTargetIsRefused) {
    REQUIRE_TOOL("gcab");
    writeFile(W("in/good.txt"), "good");
    writeFile(W("in/zz/evil"), "evil");
    fs::create_directories(S());
    ASSERT_TRUE(MakeCabinet(S("evil.cab"), W("in"), {"good.txt", "zz/evil"}));
    std::string bytes = readFile(S("evil.cab"));
    // Cabinet names use backslashes. Replacing "zz" with ".." keeps the length the same and makes
    // the member leave the target. That member fails, the summary fails too, but good.txt is still
    // extracted and nothing is written beside the target.
    const std::size_t at = bytes.find("zz\\evil");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 2, "..");
    writeFile(S("evil.cab"), bytes);

    const std::string invalid = "The filename, directory name, or volume label syntax is incorrect.";
    EXPECT_EQ(Run({"Expand," + S("evil.cab") + "," + T()}, "Expand"),
              (Logged{{Failed("Expand", S("evil.cab"), "..\\evil", invalid), kError},
                      {Failed("Expand", S("evil.cab"), T() + "/*", invalid), kError}}));
    EXPECT_EQ(readFile(T("good.txt")), "good");
    EXPECT_FALSE(fs::exists(W("evil")));
}

// ---- FileCreateBlank ------------------------------------------------------

TEST_F(FileCommandsTest, FileCreateBlankStates) {
    struct Case {
        std::string existing;  // empty: no file
        bool readOnly;
        std::string flags;
        std::string line;
        int kind;
        std::string exitCode;
        std::string after;
    };
    const std::string f = T("deep/new.txt");
    // A new file is created along with its missing folders, with exit 0. An existing file follows
    // PRESERVE and NOWARN as FileCopy does. Overwriting empties it with -2. A read-only file is
    // kept with -3.
    const std::vector<Case> cases = {
        {"", false, "", "FileCreateBlank - Created a new file: [" + f + "] ", kSuccess, "0", ""},
        {"x", false, ",PRESERVE", "FileCreateBlank - File exists [" + f + "] : Preserved", kWarning, "-1", "x"},
        {"x", false, ",PRESERVE,NOWARN", "FileCreateBlank - File exists [" + f + "] : Preserved", kSuccess, "-1",
         "x"},
        {"x", false, "", "FileCreateBlank - Created a new file: [" + f + "] : Overwritten", kWarning, "-2", ""},
        {"x", true, "", "FileCreateBlank - File exists [" + f + "] : ReadOnly", kWarning, "-3", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fs::remove_all(T());
        if (!c.existing.empty())
            writeFile(f, c.existing);
        if (c.readOnly)
            MakeReadOnly(f);
        EXPECT_EQ(Run({"FileCreateBlank," + f + c.flags}, "FileCreateBlank"), (Logged{{c.line, c.kind}}));
        EXPECT_EQ(ExitCode(), c.exitCode);
        // Every case leaves a regular file at the path.
        EXPECT_TRUE(fs::is_regular_file(f));
        EXPECT_EQ(readFile(f), c.after);
    }
    // A file standing where a folder is needed makes the create fail with code 183.
    writeFile(T("file"), "a file, not a folder");
    EXPECT_EQ(Run({"FileCreateBlank," + T("file/x.txt")}, "FileCreateBlank"),
              (Logged{{"FileCreateBlank - Failed to create a new file: [" + T("file/x.txt") + "] : " +
                           "Cannot create a file when that file already exists.",
                       kError}}));
    EXPECT_EQ(ExitCode(), "183");
}

// ---- FileDelete and FileRename --------------------------------------------

TEST_F(FileCommandsTest, FileDeleteOfAFileAMaskAndNothing) {
    writeFile(T("a.tmp"), "a");
    writeFile(T("b.tmp"), "b");
    writeFile(T("keep.txt"), "k");
    writeFile(T("one.txt"), "1");
    options.ForceWarning = false;
    // The mask deletes each .tmp and nothing else. A missing file is an error that carries the
    // system text.
    EXPECT_EQ(Run({"FileDelete," + T("one.txt"), "FileDelete," + T("*.tmp"), "FileDelete," + T("none.txt")},
                  "FileDelete"),
              (Logged{{"FileDelete - Sucessfully deleted [" + T("one.txt") + "]", kSuccess},
                      {"FileDelete - Sucessfully deleted [" + T("*.tmp") + "]", kSuccess},
                      {"FileDelete - Failed to delete [" + T("none.txt") +
                           "]: The system cannot find the file specified.",
                       kError}}));
    EXPECT_FALSE(fs::exists(T("a.tmp")));
    EXPECT_FALSE(fs::exists(T("b.tmp")));
    EXPECT_TRUE(fs::exists(T("keep.txt")));
}

TEST_F(FileCommandsTest, FileRenameLines) {
    writeFile(T("a.txt"), "a");
    writeFile(T("taken.txt"), "t");
    // Renaming to the same name in another case logs no line beginning with FileRename and leaves
    // a.txt, so the second rename finds it. The third rename refuses to replace an existing
    // target.
    EXPECT_EQ(Run({"FileRename," + T("a.txt") + "," + T("A.TXT"), "FileRename," + T("a.txt") + "," + T("b.txt"),
                   "FileRename," + T("b.txt") + "," + T("taken.txt")},
                  "FileRename"),
              (Logged{{"FileRename - Successfully renamed file: [" + T("a.txt") + "] to:[" + T("b.txt") + "]",
                       kSuccess},
                      {"FileRename - Failed to rename file: [" + T("b.txt") + "] to:[" + T("taken.txt") +
                           "] :Cannot create a file when that file already exists.",
                       kError}}));
    EXPECT_EQ(readFile(T("b.txt")), "a");
    EXPECT_EQ(readFile(T("taken.txt")), "t");
}

// ---- FileByteExtract ------------------------------------------------------

TEST(HexPatternTest, PairsFromTheStartAndALastSingleDigit) {
    // Hex pairs become bytes from the left, and a last single digit is a byte of its own value, so
    // "414" gives 'A' then 0x04. "zz" gives one zero byte. FindPattern returns the offset of the
    // first match or nullopt.
    EXPECT_EQ(HexPatternBytes("4142"), "AB");
    EXPECT_EQ(HexPatternBytes("414"), std::string("A\x04"));
    EXPECT_EQ(HexPatternBytes("zz"), std::string(1, '\0'));
    EXPECT_EQ(HexPatternBytes(""), "");
    EXPECT_EQ(FindPattern("ABCD", "AB"), 0u);
    EXPECT_EQ(FindPattern("xxABAB", "AB"), 2u);
    EXPECT_EQ(FindPattern("xx", "AB"), std::nullopt);
}

TEST_F(FileCommandsTest, FileByteExtractCases) {
    struct Case {
        std::string content;
        std::string pattern;
        std::string count;
        std::string line;
        int kind;
        std::string extracted;  // the target's bytes; empty: no target
    };
    const std::string f = S("data.bin");
    const std::string t = T("out.bin");
    // The count is taken from the start of the match, so "xxABCDyy" with 4142 and 3 gives "ABC". A
    // count past the end copies what is left but logs the count asked for. No match is a success
    // with no target. An empty pattern, or a count that is not a number or is negative, is an
    // error.
    const std::vector<Case> cases = {
        {"xxABCDyy", "4142", "3", "FileByteExtract - [3] bytes were extracted from: [" + f + "] to: [" + t + "]",
         kSuccess, "ABC"},
        {"ABCD", "41", "2", "FileByteExtract - [2] bytes were extracted from: [" + f + "] to: [" + t + "]", kSuccess,
         "AB"},
        {"xxAB", "4142", "10", "FileByteExtract - [10] bytes were extracted from: [" + f + "] to: [" + t + "]",
         kSuccess, "AB"},
        {"none here", "4142", "2", "FileByteExtract - Failed to find a match to: [4142] from: [" + f + "]", kSuccess,
         ""},
        {"ABCD", "", "2", "FileByteExtract - Invalid byte sequence to find!", kError, ""},
        {"ABCD", "41", "x", "FileByteExtract - Invalid number of bytes to extract!", kError, ""},
        {"ABCD", "41", "-1", "FileByteExtract - Invalid number of bytes to extract!", kError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content + " / " + c.pattern + " / " + c.count);
        fs::remove_all(T());
        fs::create_directories(T());
        writeFile(f, c.content);
        EXPECT_EQ(Run({"FileByteExtract," + f + "," + t + "," + c.pattern + "," + c.count}, "FileByteExtract"),
                  (Logged{{c.line, c.kind}}));
        EXPECT_EQ(fs::exists(t), !c.extracted.empty());
        if (!c.extracted.empty()) {
            EXPECT_EQ(readFile(t), c.extracted);
        }
    }
}

TEST_F(FileCommandsTest, FileByteExtractSearchesTheFilesOfAMask) {
    writeFile(S("a.bin"), "nothing");
    writeFile(S("b.bin"), "--\x7F" "ELF--");
    writeFile(temp.file("Windows/sys.bin"), "\x7F" "ELF");
    fs::create_directories(T());
    // Only b.bin holds the pattern, so only it is named. The Windows folder lies inside the
    // program folder, so the log writes that part back as %BaseDir%. A mask that matches no file
    // is an error.
    EXPECT_EQ(Run({"FileByteExtract," + S("*.bin") + "," + T("x") + ",7F454C46,4",
                   "FileByteExtract,%WindowsDir%\\sys.bin," + T("y") + ",7F,1",
                   "FileByteExtract," + S("*.none") + "," + T("z") + ",41,1"},
                  "FileByteExtract"),
              (Logged{{"FileByteExtract - [4] bytes were extracted from: [" + S("b.bin") + "] to: [" + T("x") + "]",
                       kSuccess},
                      {"FileByteExtract - [1] bytes were extracted from: [%BaseDir%/Windows\\sys.bin] to: [" +
                           T("y") + "]",
                       kSuccess},
                      {"FileByteExtract - [" + S("*.none") + "] was not found! Please check if this path is valid..",
                       kError}}));
    EXPECT_EQ(readFile(T("x")), "\x7F" "ELF");
    EXPECT_EQ(readFile(T("y")), "\x7F");
}

}  // namespace
}  // namespace qs::test
