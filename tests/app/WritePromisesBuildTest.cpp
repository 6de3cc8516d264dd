// The promises every write keeps, seen through the real program: a read-only
// file stays as it is, a file of another letter case is the file meant, and a
// full disk fails the command while the old file keeps its content and no
// temporary file stays behind.
#include "ProgramRunFixture.h"
#include "services/ScriptAttachments.h"
#include "support/ArchiveTools.h"
#include "support/LoopbackHttpServer.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

// Keeps only the permission bits, including set-user, set-group and sticky, and gives 0 when stat
// fails, so a missing file never passes as read-only 0444.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class WritePromisesBuildTest : public ProgramRunFixture {
protected:
    // Runs before every test body, so each script later written under Projects/P belongs to
    // project P.
    WritePromisesBuildTest() { Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n"); }

    // With no name this is the target folder itself; otherwise a path inside it.
    std::string Target(const std::string& name = "") const {
        return name.empty() ? temp.file("Target") : temp.file("Target/" + name);
    }

    /// A script that carries the files (name, bytes) in its folder "Files".
    std::string Carrier(const std::map<std::string, std::string>& files) {
        // Each file is first written under attach/ and then encoded into the carrier's "Files"
        // folder; a failed encode is reported but the loop goes on with the next file.
        const std::string carrier = Write("carrier.script", "[Main]\r\nTitle=Carrier\r\n");
        for (const auto& [name, bytes] : files) {
            const std::string source = Write("attach/" + name, bytes);
            EXPECT_TRUE(EncodeFile(source, carrier, "Files")) << name;
        }
        return carrier;
    }

    // Every call rewrites the same write.script, so cases in a loop each build only their own
    // line; "/target=" sends %TargetDir% into the test's Target folder.
    ProgramRun Build(const std::vector<std::string>& lines) {
        const std::string script = Script("Projects/P/write.script", "Title=Write", lines);
        return Start({"/run=" + script, "/target=" + Target()}, {}, std::chrono::minutes(2));
    }

    /// The printed line that begins with the text; empty when none does.
    static std::string LineStarting(const ProgramRun& run, const std::string& head) {
        // The first matching line wins, and callers test the empty result to see that no failure
        // line was printed.
        for (const std::string& line : run.OutLines())
            if (line.starts_with(head))
                return line;
        return {};
    }
};

// Each case covers one writer: extracting one attached file, extracting all of them, and
// downloading from the local HTTP server.
TEST_F(WritePromisesBuildTest, NoWriterReplacesAReadOnlyFile) {
    const std::string carrier = Carrier({{"data.txt", "the attached content"}});
    LoopbackHttpServer server(std::map<std::string, std::string>{{"/data.txt", "the downloaded content"}});
    struct Case {
        std::string line;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"ExtractFile," + carrier + ",Files,data.txt,%TargetDir%", "ExtractFile - Failed to expand file: [data.txt]"},
        {"ExtractAllFiles," + carrier + ",Files,%TargetDir%", "ExtractAllFiles - Failed to expand file: ["},
        {"WebGet," + server.base() + "/data.txt,%TargetDir%\\data.txt", "WebGet - Access is denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Wiping and recreating the target for every case keeps one writer's result from leaking
        // into the next.
        fs::remove_all(Target());
        writeFile(Target("data.txt"), "the user's own file");
        // Replace sets exactly 0444, with no write bit for anyone, so only a writer that deletes
        // or renames over the file could change it.
        fs::permissions(Target("data.txt"), fs::perms(0444), fs::perm_options::replace);

        const ProgramRun run = Build({c.line});

        EXPECT_EQ(run.status, 1) << run.out << run.err;
        const std::string failure = LineStarting(run, c.failure);
        EXPECT_FALSE(failure.empty()) << run.out;
        EXPECT_NE(failure.find("Access is denied."), std::string::npos) << failure;
        EXPECT_EQ(readFile(Target("data.txt")), "the user's own file");
        EXPECT_EQ(ModeOf(Target("data.txt")), 0444u);
        // A single entry shows that no temporary or second copy was left beside the protected
        // file.
        EXPECT_EQ(FolderNames(Target()), std::vector<std::string>{"data.txt"});
    }
}

// Media made on the other platform mix cases: "DATA.TXT" there is the file
// the script means by "data.txt". Every extraction and expansion replaces it
// under its own name, and the one that skips existing files skips it.
TEST_F(WritePromisesBuildTest, ExtractionAndExpansionReplaceTheFileOfAnotherLetterCase) {
    // The mode check in the loop below is not needed here: each case only asks for one file,
    // whatever the letter case of its name.
    const std::string carrier = Carrier({{"data.txt", "the attached content"}});
    const std::string bigText(64, 'e');  // long enough for the compressor
    // "foo.dll_" as the compressor writes it, "foo.dl_" as setup media keep it.
    writeFile(temp.file("src/foo.dll"), "expanded dll " + bigText);
    ASSERT_TRUE(CompressFile(temp.file("src/foo.dll")));
    fs::remove(temp.file("src/foo.dll"));
    fs::copy_file(temp.file("src/foo.dll_"), temp.file("src/foo.dl_"));
    writeFile(temp.file("in/m1.txt"), "cabinet member");
    writeFile(temp.file("in/Sub/m2.txt"), "nested member");
    ASSERT_TRUE(MakeCabinet(temp.file("src/pack.cab"), temp.file("in"), {"m1.txt", "Sub/m2.txt"}));
    // The trailing slash lets the script lines append the source file names directly.
    const std::string src = Home() + "/src/";
    struct Case {
        std::string line;
        std::string existing;  // the file there before, in other letters
        std::string expected;  // its content afterwards
    };
    const std::vector<Case> cases = {
        {"ExtractFile," + carrier + ",Files,data.txt,%TargetDir%", "DATA.TXT", "the attached content"},
        {"ExtractAllFiles," + carrier + ",Files,%TargetDir%", "DATA.TXT", "the attached content"},
        {"ExtractAllFilesIfNotExist," + carrier + ",Files,%TargetDir%", "DATA.TXT", "old"},
        {"Expand," + src + "foo.dll_,%TargetDir%", "FOO.DLL", "expanded dll " + bigText},
        {"CopyOrExpand," + src + "foo.dll,%TargetDir%", "Foo.Dll", "expanded dll " + bigText},
        {"Expand," + src + "pack.cab,%TargetDir%", "M1.TXT", "cabinet member"},
        {"Expand," + src + "pack.cab,%TargetDir%", "SUB/M2.TXT", "nested member"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " onto " + c.existing);
        fs::remove_all(Target());
        // For "SUB/M2.TXT" this also creates the upper-case subfolder, which the cabinet's "Sub"
        // must then resolve to.
        writeFile(Target(c.existing), "old");

        const ProgramRun run = Build({c.line});

        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(readFile(Target(c.existing)), c.expected) << run.out;
        // The count below runs in the folder that holds the existing file, so nested cases are
        // checked in their subfolder.
        const std::string folder = fs::path(Target(c.existing)).parent_path().string();
        const std::string name = fs::path(c.existing).filename().string();
        const std::vector<std::string> names = FolderNames(folder);
        // A case-insensitive count of exactly one means the writer replaced the file under its
        // existing name instead of adding a second file with the script's spelling.
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [&](const std::string& n) { return n.size() == name.size() &&
                                                                   std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                                                                       return std::tolower(a) == std::tolower(b);
                                                                   }); }),
                  1)
            << "one file, never a second one beside it";
    }
}

TEST_F(WritePromisesBuildTest, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    // At 400 KiB the content cannot fit on the 256 KiB file system mounted below, so every write
    // of it must run out of space.
    const std::string big = RandomBytes(400 * 1024, 7);
    const std::string carrier = Carrier({{"big.bin", big}});
    LoopbackHttpServer server(std::map<std::string, std::string>{{"/big.bin", big}});
    SmallFileSystem small(Target(), 256 * 1024);
    // Mounting may not be possible on the host, and the test is skipped with the reason given.
    if (!small.mounted())
        GTEST_SKIP() << small.reason();
    struct Case {
        std::string line;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"ExtractFile," + carrier + ",Files,big.bin,%TargetDir%", "ExtractFile - Failed to expand file: [big.bin]"},
        {"WebGet," + server.base() + "/big.bin,%TargetDir%\\big.bin", "WebGet - "},
    };
    // The old file is written before the disk is filled, so it is already there and keeps its
    // place when space runs out.
    writeFile(Target("big.bin"), "old content");
    small.Fill(4096);
    // The target is not reset between cases, so the second case also confirms that the first left
    // no partial or temporary file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);

        const ProgramRun run = Build({c.line});

        EXPECT_EQ(run.status, 1) << run.out << run.err;
        const std::string failure = LineStarting(run, c.failure);
        EXPECT_NE(failure.find("There is not enough space on the disk."), std::string::npos) << run.out;
        EXPECT_EQ(readFile(Target("big.bin")), "old content");
        // Besides the old file, only ".filler" may remain; a leftover temporary file would appear
        // here as a third name.
        EXPECT_EQ(FolderNames(Target()), (std::vector<std::string>{".filler", "big.bin"}));
    }
}

}  // namespace
}  // namespace qs::test
