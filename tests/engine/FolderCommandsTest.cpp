/*
 * Exercises the DirMake, DirCopy, DirMove and DirDelete script commands through the engine
 * fixture. Each test runs a set of script lines, then compares the log lines for that command
 * word, with their kinds, against expected text built from the same absolute paths. After that it
 * checks the folders on disk. All work happens inside a fresh temporary folder. ErrorStop is off,
 * so a failing line is logged as an error with the system's message and the lines after it still
 * run.
 */
#include "EngineFixture.h"

#include "platform/FileOperations.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;
using Logged = std::vector<std::pair<std::string, int>>;

class FolderCommandsTest : public EngineFixture {
protected:
    // With ErrorStop off, a failed line does not halt the run, so one Run call can hold a success,
    // an ignore and a failure in sequence.
    FolderCommandsTest() { options.ErrorStop = false; }

    // Absolute path of a name inside the temporary work folder. The commands log exactly this
    // text, so expected lines are built with the same call.
    std::string W(const std::string& name) const { return work.file(name); }

    // Hands the lines and the command word to RunAndLog. The tests compare its result, a list of
    // text and kind pairs, with the expected log.
    Logged Run(const std::vector<std::string>& lines, const std::string& word) { return RunAndLog(lines, word); }

    ScopedTempDir work;
};

// A nested path is created in one step. An existing folder is reported as Ignored, not as an
// error. A path under a regular file fails with the system's own message.
TEST_F(FolderCommandsTest, DirMakeCreatesReportsAndFails) {
    writeFile(W("file"), "not a folder");
    fs::create_directories(W("there"));
    EXPECT_EQ(Run({"DirMake," + W("a/b/c"), "DirMake," + W("there"), "DirMake," + W("file/sub")}, "DirMake"),
              (Logged{{"DirMake - Created directory: [" + W("a/b/c") + "]", LogKind::Success},
                      {"DirMake - Directory already exists, ignoring: [" + W("there") + "]", LogKind::Ignored},
                      {"DirMake - Failed to create directory: [" + W("file/sub") +
                           "]: Cannot create a file when that file already exists.",
                       LogKind::Error}}));
    // The single DirMake line made every missing parent of a/b/c.
    EXPECT_TRUE(fs::is_directory(W("a/b/c")));
}

// The first line copies into an existing folder, so d lands as tgt/d. The second targets a folder
// that does not exist, so the contents of d become "new" itself. The trailing separators on the
// second line's paths do not appear in its log line.
TEST_F(FolderCommandsTest, DirCopyIntoAnExistingFolderOrAsANewOne) {
    writeFile(W("src/d/a.txt"), "a");
    writeFile(W("src/d/sub/b.txt"), "b");
    fs::create_directories(W("tgt"));
    EXPECT_EQ(Run({"DirCopy," + W("src/d") + "," + W("tgt"), "DirCopy," + W("src/d\\") + "," + W("new/") + ",SHOW"},
                  "DirCopy"),
              (Logged{{"DirCopy - Copied directory [" + W("src/d") + "] to: [" + W("tgt") + "]", LogKind::Success},
                      {"DirCopy - Copied directory [" + W("src/d") + "] to: [" + W("new") + "]", LogKind::Success}}));
    EXPECT_EQ(readFile(W("tgt/d/sub/b.txt")), "b");
    EXPECT_EQ(readFile(W("new/a.txt")), "a");
    // The status text is empty after the run, even with the SHOW flag on the second line.
    EXPECT_EQ(ui.status, "");

    // A missing source is logged as an error carrying the system's "cannot find" message, and
    // nothing is copied.
    EXPECT_EQ(Run({"DirCopy," + W("missing") + "," + W("tgt")}, "DirCopy"),
              (Logged{{"DirCopy - Failed to copy directory [" + W("missing") + "] to: [" + W("tgt") +
                           "]: The system cannot find the file specified.",
                       LogKind::Error}}));
}

// The second move reuses the source that the first move already took away, so it fails with
// "cannot find".
TEST_F(FolderCommandsTest, DirMoveLines) {
    writeFile(W("src/d/a.txt"), "a");
    EXPECT_EQ(Run({"DirMove," + W("src/d") + "," + W("moved"), "DirMove," + W("src/d") + "," + W("again")},
                  "DirMove"),
              (Logged{{"DirMove - Moved directory [" + W("src/d") + "] to: [" + W("moved") + "]", LogKind::Success},
                      {"DirMove - Failed to move directory [" + W("src/d") + "] to: [" + W("again") +
                           "]: The system cannot find the file specified.",
                       LogKind::Error}}));
    EXPECT_EQ(readFile(W("moved/a.txt")), "a");
    EXPECT_FALSE(fs::exists(W("src/d")));
}

// The fast variant logs the same success text as a normal delete. A missing folder is an error,
// not an ignore.
TEST_F(FolderCommandsTest, DirDeleteNormalFastAndMissing) {
    writeFile(W("one/a.txt"), "a");
    writeFile(W("two/sub/b.txt"), "b");
    EXPECT_EQ(Run({"DirDelete," + W("one"), "DirDelete," + W("two") + ",fast", "DirDelete," + W("none")},
                  "DirDelete"),
              (Logged{{"DirDelete - Deleted directory [" + W("one") + "]", LogKind::Success},
                      {"DirDelete - Deleted directory [" + W("two") + "]", LogKind::Success},
                      {"DirDelete - Failed to delete directory [" + W("none") +
                           "]: The system cannot find the file specified.",
                       LogKind::Error}}));
    // Waits before checking the disk, so whatever the fast delete leaves to background work has
    // finished when the folder is examined.
    WaitForBackgroundDeletes();
    EXPECT_FALSE(fs::exists(W("one")));
    EXPECT_FALSE(fs::exists(W("two")));
    // Nothing at all may remain in the work folder after both deletes.
    EXPECT_TRUE(fs::is_empty(work.path()));
}

}  // namespace
}  // namespace qs::test
