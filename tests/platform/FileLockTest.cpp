#include "platform/FileLock.h"
#include "platform/LastError.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

/// Whether another process can take the lock on the file: its exit code is 0
/// when it could, 32 when it was refused as a second writer.
int LockFromAnotherProcess(const std::string& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        FileLock lock;
        _exit(lock.Acquire(path) ? 0 : static_cast<int>(GetLastError()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Entries(const ScopedTempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(FileLockTest, ASecondWriterIsRefusedInThisProcessAndInAnother) {
    ScopedTempDir dir;
    const std::string file = dir.file("hive");
    writeFile(file, "old");
    FileLock first;
    ASSERT_TRUE(first.Acquire(file));
    EXPECT_TRUE(first.Locked());

    FileLock second;
    EXPECT_FALSE(second.Acquire(file));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(LockFromAnotherProcess(file), static_cast<int>(ERROR_SHARING_VIOLATION));

    first.Release();
    EXPECT_EQ(LockFromAnotherProcess(file), 0);
    EXPECT_TRUE(second.Acquire(file));
}

TEST(FileLockTest, AReplacedFileStaysLockedAndKeepsItsMode) {
    ScopedTempDir dir;
    const std::string file = dir.file("hive");
    writeFile(file, "old");
    ::chmod(file.c_str(), 0640);
    FileLock lock;
    ASSERT_TRUE(lock.Acquire(file));

    ASSERT_TRUE(lock.ReplaceContents("new"));

    EXPECT_EQ(readFile(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(LockFromAnotherProcess(file), static_cast<int>(ERROR_SHARING_VIOLATION)) << "the new file is held";
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"hive"});

    // A file made read-only meanwhile is not replaced, and nothing is left beside it.
    ::chmod(file.c_str(), 0444);
    EXPECT_FALSE(lock.ReplaceContents("newer"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"hive"});
}

/// The descriptors of this process that still hold a file of the folder
/// that is no longer there.
long HeldRemovedFiles(const ScopedTempDir& dir) {
    const std::string folder = std::filesystem::canonical(dir.path()).string() + "/";
    const std::vector<std::string> targets = test::OpenDescriptorTargets();
    return std::count_if(targets.begin(), targets.end(), [&](const std::string& target) {
        return target.starts_with(folder) && target.ends_with(" (deleted)");
    });
}

// The replaced file is let go beside the caller's work (its last close may
// wait for the disk), but it is let go: its space comes back.
TEST(FileLockTest, EveryReplacedFileIsLetGo) {
    ScopedTempDir dir;
    const std::string file = dir.file("hive");
    writeFile(file, "old");
    FileLock lock;
    ASSERT_TRUE(lock.Acquire(file));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(lock.ReplaceContents("new " + std::to_string(i)));
    // A large content is sent to the disk while it is written; it is whole all the same.
    const std::string large(6u << 20, 'L');
    ASSERT_TRUE(lock.ReplaceContents(large));
    EXPECT_EQ(readFile(file), large);
    ASSERT_TRUE(lock.ReplaceContents("new 20"));

    for (int wait = 0; wait < 500 && HeldRemovedFiles(dir) > 0; ++wait) ::usleep(10000);
    EXPECT_EQ(HeldRemovedFiles(dir), 0);
    EXPECT_EQ(readFile(file), "new 20");
    EXPECT_EQ(LockFromAnotherProcess(file), static_cast<int>(ERROR_SHARING_VIOLATION)) << "the newest file is held";
}

TEST(FileLockTest, AFreeNameIsNeverWrittenOverAFileAnotherWriterMadeThere) {
    ScopedTempDir dir;
    const std::string file = dir.file("new.hiv");
    FileLock lock;
    ASSERT_TRUE(lock.Acquire(file));
    EXPECT_FALSE(lock.Locked());
    writeFile(file, "theirs");

    EXPECT_FALSE(lock.ReplaceContents("ours"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(readFile(file), "theirs");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"new.hiv"});

    std::filesystem::remove(file);
    ASSERT_TRUE(lock.Acquire(file));
    ASSERT_TRUE(lock.ReplaceContents("ours"));
    EXPECT_EQ(readFile(file), "ours");
    EXPECT_TRUE(lock.Locked());
    EXPECT_EQ(LockFromAnotherProcess(file), static_cast<int>(ERROR_SHARING_VIOLATION));
}

// The new file is written where it is made: on a full disk the write fails,
// the old file stays whole and locked, and the partial file is gone.
TEST(FileLockTest, AReplacementThatDoesNotFitLeavesTheOldFileAndNothingBeside) {
    ScopedTempDir dir;
    test::SmallFileSystem small(dir.file("small"), 64 * 1024);
    if (!small.mounted())
        GTEST_SKIP() << small.reason();
    const std::string file = small.folder() + "/hive";
    writeFile(file, "old content");
    FileLock lock;
    ASSERT_TRUE(lock.Acquire(file));
    small.Fill(4096);

    EXPECT_FALSE(lock.ReplaceContents(std::string(256 * 1024, 'n')));
    EXPECT_EQ(GetLastError(), static_cast<unsigned>(ERROR_DISK_FULL));
    EXPECT_EQ(readFile(file), "old content");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(small.folder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".filler", "hive"}));
    EXPECT_EQ(LockFromAnotherProcess(file), static_cast<int>(ERROR_SHARING_VIOLATION)) << "the old file is still held";
}

}  // namespace
}  // namespace qs
