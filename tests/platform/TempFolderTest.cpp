/*
 * Checks the per-process temporary folder: ProgramTempFolder gives the same owner-only folder, one
 * level below the system temp folder, on every call until RemoveProgramTempFolder deletes it and
 * its contents, after which the next call makes a fresh one. The folder name carries the process
 * id and an owner file inside it stays locked, and a forked child gets a folder of its own that is
 * removed when it exits.
 */
#include "platform/TempFolder.h"
#include "platform/FileLock.h"
#include "platform/LastError.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qs {
namespace {

namespace fs = std::filesystem;

TEST(ProgramTempFolder, IsPrivateStableAndUnderTheSystemFolder) {
    std::string folder = ProgramTempFolder();
    ASSERT_FALSE(folder.empty());
    // The path ends with a slash, so a file name can be appended directly.
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(ProgramTempFolder(), folder);
    // Because of the trailing slash the first parent_path only drops the empty last part: for
    // "/tmp/x/" it gives "/tmp/x" and the second gives "/tmp".
    EXPECT_TRUE(fs::equivalent(fs::path(folder).parent_path().parent_path(), fs::temp_directory_path()));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Mode 0700: only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// What a later copy needs to tell a killed run's folder from a running one's:
// the process id in the name and an owner file locked while the process runs.
TEST(ProgramTempFolder, NameCarriesTheProcessIdAndTheOwnerFileIsLocked) {
    const std::string folder = ProgramTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::path(folder).parent_path().filename().string().starts_with(
        "quillstack-" + std::to_string(::getpid()) + "-"));
    FileLock other;
    // Since the folder ends with a slash, this names the ".owner" file inside it; a second
    // FileLock in the same process cannot take it, and the failure leaves ERROR_SHARING_VIOLATION
    // as the last error.
    EXPECT_FALSE(other.Acquire(folder + ".owner"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    RemoveProgramTempFolder();
    const std::string next = ProgramTempFolder();
    EXPECT_FALSE(other.Acquire(next + ".owner")) << "a fresh folder is locked again";
}

TEST(ProgramTempFolder, RemovalTakesTheContentsAndTheNextCallMakesAFreshOne) {
    std::string first = ProgramTempFolder();
    test::writeFile(first + "a/b/c.txt", "x");
    // Taking write permission from a/b checks that removal still deletes a file inside a directory
    // that cannot be written to.
    fs::permissions(first + "a/b", fs::perms::owner_write, fs::perm_options::remove);
    RemoveProgramTempFolder();
    EXPECT_FALSE(fs::exists(first));

    std::string second = ProgramTempFolder();
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::is_directory(second));
}

TEST(ProgramTempFolder, ForkedChildUsesItsOwnFolderAndRemovesItAtExit) {
    std::string parentFolder = ProgramTempFolder();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        // The child calls ProgramTempFolder after the fork, and the parent checks below that this
        // gives a folder different from its own.
        std::string mine = ProgramTempFolder();
        test::writeFile(mine + "left.txt", "x");
        ssize_t written = ::write(fds[1], mine.data(), mine.size());
        ::close(fds[1]);
        // std::exit, unlike _exit, runs the exit handlers, which is where the child's folder is
        // removed.
        std::exit(written == static_cast<ssize_t>(mine.size()) ? 0 : 1);  // runs the exit handlers
    }
    ::close(fds[1]);
    std::string childFolder;
    char buf[512];
    // Reads until end of file, which only comes once every write end is closed, including the
    // parent's copy closed above.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) childFolder.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_FALSE(childFolder.empty());
    EXPECT_NE(childFolder, parentFolder);
    // The child wrote a file into its folder, yet the folder is gone after it exited, while the
    // parent's folder is untouched.
    EXPECT_FALSE(fs::exists(childFolder));
    EXPECT_TRUE(fs::is_directory(parentFolder));
}

}  // namespace
}  // namespace qs
