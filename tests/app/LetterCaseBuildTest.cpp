// Names in any letter case, through the real program: a name that exists
// exactly is that file; only a name that does not is looked up ignoring case;
// and a command that names one file never takes its name as a pattern.
#include "ProgramRunFixture.h"
#include "platform/Text.h"
#include "services/ScriptAttachments.h"
#include "support/ArchiveTools.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qs::test {
namespace {

class LetterCaseBuildTest : public ProgramRunFixture {
protected:
    LetterCaseBuildTest() { Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n"); }

    ProgramRun Build(const std::vector<std::string>& lines) {
        const std::string script = Script("Projects/P/case.script", "Title=Case", lines);
        return Start({"/run=" + script}, {}, std::chrono::minutes(1));
    }
};

TEST_F(LetterCaseBuildTest, EncodeAttachesTheFileItNames) {
    Write("src/A.txt", "upper");
    Write("src/a.txt", "lower");
    Write("src/B.txt", "only upper");
    struct Case {
        std::string written;   // the name the line gives
        std::string attached;  // the key it is attached under
        std::string content;
    };
    const std::vector<Case> cases = {
        {"A.txt", "A.txt", "upper"},
        {"a.txt", "a.txt", "lower"},
        {"b.TXT", "B.txt", "only upper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string carrier = Write("carrier.script", "[Main]\r\nTitle=Carrier\r\n");
        const ProgramRun run = Build({"Encode," + carrier + ",Files," + Home() + "/src/" + c.written});

        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const std::optional<std::vector<std::string>> files = AttachedFiles(carrier, "Files");
        ASSERT_TRUE(files.has_value());
        EXPECT_EQ(*files, std::vector<std::string>{c.attached});
        ASSERT_TRUE(ExtractFile(carrier, "Files", c.attached, temp.file("out")));
        EXPECT_EQ(readFile(temp.file("out/" + c.attached)), c.content);
        std::filesystem::remove_all(temp.file("out"));
    }
}

// FileByteExtract names one file to search the same way: beside "A.bin",
// "a.bin" is searched alone.
TEST_F(LetterCaseBuildTest, FileByteExtractSearchesTheFileItNames) {
    Write("src/A.bin", "xxAAHEADupper-part");
    Write("src/a.bin", "xxAAHEADlower-part");
    const ProgramRun run =
        Build({"FileByteExtract," + Home() + "/src/a.bin," + Home() + "/out.bin,41414845,14"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(temp.file("out.bin")), "AAHEADlower-pa");
}

// Every file below a folder as "relative/path=contents", sorted.
std::vector<std::string> FilesBelow(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), root).string() + "=" +
                            readFile(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

// The text commands edit the one file a plain name stands for, never each
// file whose name equals it ignoring case; a pattern still takes every
// file it matches.
TEST_F(LetterCaseBuildTest, TextCommandsEditTheFileTheyName) {
    struct Case {
        std::string line;                   // "<src>" stands for the folder
        std::vector<std::string> expected;  // the files afterwards, as FilesBelow lists them
    };
    const std::vector<Case> cases = {
        {"TXTReplace,<src>/A.txt,x,y", {"A.txt=y upper", "B.txt=x only\r\n", "a.txt=x lower"}},
        {"TXTReplace,<src>/a.txt,x,y", {"A.txt=x upper", "B.txt=x only\r\n", "a.txt=y lower"}},
        {"TXTReplace,<src>/b.TXT,x,y", {"A.txt=x upper", "B.txt=y only\r\n", "a.txt=x lower"}},
        {"TXTDelLine,<src>/a.txt,x", {"A.txt=x upper", "B.txt=x only\r\n", "a.txt="}},
        {"TXTReplace,<src>/?.txt,x,y", {"A.txt=y upper", "B.txt=y only\r\n", "a.txt=y lower"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove_all(temp.file("src"));
        Write("src/A.txt", "x upper");
        Write("src/a.txt", "x lower");
        Write("src/B.txt", "x only\r\n");
        std::string line = c.line;
        line.replace(line.find("<src>"), 5, Home() + "/src");

        const ProgramRun run = Build({line});

        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(FilesBelow(temp.file("src")), c.expected);
    }
}

// A folder copied or moved onto one that holds the same names in another case
// puts each entry onto the one its name stands for: the existing entry that
// differs in case only (of two such, the first in byte order), and of two
// source names that differ in case only, the one copied first; never a
// second entry beside it.
TEST_F(LetterCaseBuildTest, FolderCopiesAndMovesLandOnTheEntriesTheirNamesStandFor) {
    const std::string src = Home() + "/src";
    const std::string dst = Home() + "/dst";
    const std::vector<std::string> lines = {"DirCopy," + src + "," + dst, "DirCopy," + src + "\\*," + dst + "\\SRC",
                                            "DirMove," + src + "," + dst, "DirMove," + src + "\\*," + dst + "\\SRC"};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        std::filesystem::remove_all(src);
        std::filesystem::remove_all(dst);
        Write("dst/SRC/A.TXT", "old a");
        Write("dst/SRC/B.txt", "old B");
        Write("dst/SRC/b.TXT", "old b");
        Write("dst/SRC/Sub/keep.txt", "K");
        Write("src/a.txt", "new a");
        Write("src/b.txt", "new b");
        Write("src/sub/c.txt", "C");
        Write("src/twice.txt", "T");
        Write("src/TWICE.TXT", "T");

        const ProgramRun run = Build({line});

        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::vector<std::string> files = FilesBelow(dst);
        // Which of the two names came first depends on the source folder's order.
        for (std::string& file : files)
            if (SameTextAnsi(file, "SRC/twice.txt=T"))
                file = "SRC/twice.txt=T";
        EXPECT_EQ(files, (std::vector<std::string>{"SRC/A.TXT=new a", "SRC/B.txt=new b", "SRC/Sub/c.txt=C",
                                                   "SRC/Sub/keep.txt=K", "SRC/b.TXT=old b", "SRC/twice.txt=T"}));
    }
}

// New names made one line at a time land on the entries made before them in
// another case, whether the build made those or a program it ran did, also
// when the build has rewritten a file of the folder since.
TEST_F(LetterCaseBuildTest, NewNamesLandOnTheEntriesMadeBeforeThemWhoeverMadeThem) {
    const std::string dst = Home() + "/dst";
    const std::string other = Write("other.sh", "printf theirs > '" + dst + "/Theirs.TXT'\n");
    const ProgramRun run = Build({"DirMake," + dst, "FileCreateBlank," + dst + "\\New.txt", "DirMake," + dst + "\\Sub",
                                  "IniWrite," + dst + "\\Set.ini,S,k,1", "ShellExecute,Hide,/bin/sh," + other,
                                  "IniWrite," + dst + "\\Set.ini,S,k,2",
                                  "FileCreateBlank," + dst + "\\theirs.txt",
                                  "TXTAddLine," + dst + "\\NEW.TXT,again,Append",
                                  "FileCreateBlank," + dst + "\\SUB\\x.txt"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> names;
    for (const std::string& file : FilesBelow(dst)) names.push_back(file.substr(0, file.find('=')));
    EXPECT_EQ(names, (std::vector<std::string>{"New.txt", "Set.ini", "Sub/x.txt", "Theirs.TXT"})) << run.out;
    EXPECT_EQ(readFile(dst + "/Theirs.TXT"), "") << "written over";
}

// The members of a cabinet land on the files and folders their names stand
// for, those the cabinet itself made included: a member that differs in case
// only from one before it replaces it, a folder is one folder in any case, and
// a file member named like a folder is refused while the others are written.
TEST_F(LetterCaseBuildTest, CabinetMembersLandOnTheEntriesTheirNamesStandFor) {
    if (!ToolAvailable("gcab"))
        GTEST_SKIP() << "gcab is not installed; install it to run this test";
    Write("in/Doc.txt", "first doc");
    Write("in/sub/m3.txt", "third");
    Write("in/DOC.TXT", "second doc");
    Write("in/SUB/m4.txt", "fourth");
    Write("in/Sub", "a file named like the folder");
    Write("in/README.txt", "new readme");
    const std::string cab = temp.file("pack.cab");
    ASSERT_TRUE(MakeCabinet(cab, temp.file("in"),
                            {"Doc.txt", "sub/m3.txt", "DOC.TXT", "SUB/m4.txt", "Sub", "README.txt"}));
    Write("out/readme.TXT", "old readme");

    const ProgramRun run = Build({"Expand," + cab + "," + Home() + "/out"});

    EXPECT_TRUE(run.Printed("Expand - Failed to copy [%BaseDir%/pack.cab] to: [%BaseDir%/out/*]: Access is denied."))
        << run.out;
    EXPECT_EQ(FilesBelow(temp.file("out")), (std::vector<std::string>{"Doc.txt=second doc", "readme.TXT=new readme",
                                                                      "sub/m3.txt=third", "sub/m4.txt=fourth"}));
}

// The script text with the attached data left out: each "<number>=" line of
// an attachment's section becomes "<data>".
std::string WithoutAttachedData(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const size_t digits = line.find_first_not_of("0123456789");
        out += (digits > 0 && digits != std::string::npos && line[digits] == '=') ? "<data>\r" : line;
        out += "\n";
    }
    return out;
}

// Encode of a folder's files gives the script what attaching them one at a
// time gives: a file whose name differs in case only from an attachment
// replaces it and goes to the end, keys already listed keep their place, the
// folder is listed before a line the reader takes for a header, and every
// file comes out again as it went in.
TEST_F(LetterCaseBuildTest, EncodeOfManyFilesGivesTheScriptThatOneFileAtATimeGives) {
    const std::string carrier = Write("carrier.script",
                                      "; comment before\r\njunk before\r\n[Main]\r\nTitle=C\r\n  Indented = value  \r\n"
                                      "[process]\r\nEcho,hi\r\n\r\n; comment\r\n[Folder]\r\nb.txt=1,2\r\nother line\r\n"
                                      "[EncodedFolders]\r\nOther\r\n[Broken\r\n[EncodedFile-Folder-A.TXT]\r\nlines=0\r\n"
                                      "0=abc\r\n[EncodedFile-Folder-keep.txt]\r\nlines=0\r\n0=xyz\r\n[Main]\r\nDup=1\r\n");
    Write("src/a.txt", std::string(250, 'a'));
    Write("src/b.txt", "beta");
    Write("src/c.txt", "");
    std::filesystem::create_directories(temp.file("out"));

    const ProgramRun run = Build({"Encode," + carrier + ",Folder," + Home() + "/src/*.txt",
                                  "ExtractAllFiles," + carrier + ",Folder," + Home() + "/out"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(WithoutAttachedData(readFile(carrier)),
              "[Main]\r\nTitle=C\r\nIndented=value\r\n\r\n[process]\r\nEcho,hi\r\n\r\n[Folder]\r\nb.txt=69,92\r\n"
              "other line\r\na.txt=79,106\r\nc.txt=58,78\r\n\r\n[EncodedFolders]\r\nOther\r\nFolder\r\n[Broken\r\n\r\n"
              "[EncodedFile-Folder-keep.txt]\r\nlines=0\r\n<data>\r\n\r\n[Main]\r\nDup=1\r\n\r\n"
              "[EncodedFile-Folder-a.txt]\r\nlines=0\r\n<data>\r\n\r\n[EncodedFile-Folder-b.txt]\r\nlines=0\r\n<data>\r\n"
              "\r\n[EncodedFile-Folder-c.txt]\r\nlines=0\r\n<data>\r\n\r\n");
    EXPECT_EQ(FilesBelow(temp.file("out")),
              (std::vector<std::string>{"a.txt=" + std::string(250, 'a'), "b.txt=beta", "c.txt="}));
}

// Two files whose names differ in case only are one attachment: the one
// encoded last, under its own name, in the place of the first.
TEST_F(LetterCaseBuildTest, EncodeOfNamesThatDifferInCaseOnlyKeepsTheLastFile) {
    const std::string carrier = Write("carrier.script", "[Main]\r\nTitle=C\r\n");
    Write("src/X.txt", "upper");
    Write("src/x.txt", "lower");
    Write("src/y.txt", std::string(10000, 'y'));

    const ProgramRun run = Build({"Encode," + carrier + ",Folder," + Home() + "/src/*.txt",
                                  "ExtractFile," + carrier + ",Folder,X.TXT," + Home() + "/out"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(WithoutAttachedData(readFile(carrier)),
              "[Main]\r\nTitle=C\r\n\r\n[EncodedFolders]\r\nFolder\r\n\r\n[Folder]\r\nx.txt=70,94\r\ny.txt=101,135\r\n\r\n"
              "[EncodedFile-Folder-x.txt]\r\nlines=0\r\n<data>\r\n\r\n[EncodedFile-Folder-y.txt]\r\nlines=0\r\n<data>\r\n"
              "\r\n");
    EXPECT_EQ(FilesBelow(temp.file("out")), std::vector<std::string>{"x.txt=lower"});
}

}  // namespace
}  // namespace qs::test
