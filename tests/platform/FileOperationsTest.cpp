/*
 * Tests the file functions (CopyFile, CopyHostFile, MoveFile, MoveFolder, CopyFolder, DeletePath,
 * FolderSize, FolderExists) on real files in a scratch folder that each test gets from the
 * fixture. Paths are given with backslashes, masks and other letter cases, and the tests expect
 * them found as the platform would find them. Each failure is checked through GetLastError against
 * a Windows-style error code. The helpers read mode bits and modification times, and Tree flattens
 * a folder into sorted strings so that a whole result is compared in one assertion.
 */
#include "platform/FileOperations.h"
#include "platform/LastError.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

// Takes away only the owner's write bit, the same bit IsReadOnly reads.
void MakeReadOnly(const std::string& path) { fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove); }

// A path that cannot be stat'ed is reported as not read-only.
bool IsReadOnly(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// Uses EXPECT because gtest's ASSERT cannot be used in a function that returns a value; on failure
// the zeroed time is returned.
struct timespec MTimeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
}

// Sets access and modification times alike; the nanoseconds let the tests check that a copy keeps
// sub-second precision.
void SetMTime(const std::string& path, time_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Every file below a folder as "relative/path=contents", sorted; links as "name->target".
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> entries;
    // The iterator does not descend into linked folders by default, so a link is listed once and a
    // link loop cannot recurse.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        // The link test comes first because is_directory follows a link to a folder.
        if (it->is_symlink())
            entries.push_back(rel + "->" + fs::read_symlink(it->path()).string());
        else if (it->is_directory())
            entries.push_back(rel + "/");
        else
            entries.push_back(rel + "=" + readFile(it->path().string()));
    }
    // Iteration order is unspecified; sorting lets results be compared with literal lists, for
    // example "sub/" sorting before "sub/c.txt=C".
    std::sort(entries.begin(), entries.end());
    return entries;
}

class FileOperationsTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
    std::string at(const std::string& name) const { return dir.file(name); }

    // src/a.txt, src/b.log, src/sub/c.txt, src/.hid/d.txt
    void MakeSourceTree() {
        // The dot-named folder checks that hidden entries are copied and moved like any other.
        writeFile(at("src/a.txt"), "A");
        writeFile(at("src/b.log"), "B");
        writeFile(at("src/sub/c.txt"), "C");
        writeFile(at("src/.hid/d.txt"), "D");
    }
};

TEST_F(FileOperationsTest, CopyFileKeepsBytesModeAndTime) {
    std::string bytes(300000, '\0');
    // i * 7 wraps into a char, so every byte value occurs, zeros included; for example i = 37
    // gives 259, stored as 3.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    writeFile(at("one/src.bin"), bytes);
    SetMTime(at("one/src.bin"), 1000000000, 123456789);
    MakeReadOnly(at("one/src.bin"));
    fs::create_directory(at("two"));

    // The source is named in another case than it was written and still resolves; true refuses an
    // existing target, and there is none.
    ASSERT_TRUE(CopyFile(at("one/SRC.BIN"), at("two/copy.bin"), true));
    EXPECT_EQ(readFile(at("two/copy.bin")), bytes);
    EXPECT_EQ(MTimeOf(at("two/copy.bin")).tv_sec, 1000000000);
    EXPECT_EQ(MTimeOf(at("two/copy.bin")).tv_nsec, 123456789);
    EXPECT_TRUE(IsReadOnly(at("two/copy.bin")));
    // No temporary file stays beside the copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(at("two")), fs::directory_iterator()), 1);

    // A file that tells a size of 0 is still read to its end.
    ASSERT_TRUE(CopyFile("/proc/version", at("two/version"), true));
    // procfs files report a size of 0, so a copy that trusted the size would come out empty.
    EXPECT_FALSE(readFile(at("two/version")).empty());
    EXPECT_EQ(readFile(at("two/version")), readFile("/proc/version"));
}

TEST_F(FileOperationsTest, CopyFileRefusalsLeaveTheTargetUntouched) {
    writeFile(at("src.txt"), "new");
    writeFile(at("plain.txt"), "old");
    writeFile(at("ro.txt"), "old");
    MakeReadOnly(at("ro.txt"));
    fs::create_directory(at("folder"));
    struct Case {
        const char* source;
        const char* target;
        bool failIfExists;
        unsigned error;
    };
    const Case cases[] = {
        {"src.txt", "plain.txt", true, ERROR_FILE_EXISTS},
        {"src.txt", "ro.txt", false, ERROR_ACCESS_DENIED},  // refused for root too
        {"src.txt", "folder", false, ERROR_ACCESS_DENIED},
        {"folder", "new.txt", false, ERROR_ACCESS_DENIED},
        {"missing.txt", "new.txt", false, ERROR_FILE_NOT_FOUND},
        {"nodir/missing.txt", "new.txt", false, ERROR_PATH_NOT_FOUND},
        {"src.txt", "nodir/new.txt", false, ERROR_PATH_NOT_FOUND},
        {"src.txt", "SRC.TXT", false, ERROR_SHARING_VIOLATION},  // itself: never truncated
    };
    for (const auto& c : cases) {
        // Clearing the code first keeps a stale error from satisfying the check.
        SetLastError(0);
        EXPECT_FALSE(CopyFile(at(c.source), at(c.target), c.failIfExists)) << c.source << " -> " << c.target;
        EXPECT_EQ(GetLastError(), c.error) << c.source << " -> " << c.target;
    }
    // None of the refused copies touched any target, and the missing-target cases created nothing.
    EXPECT_EQ(readFile(at("plain.txt")), "old");
    EXPECT_EQ(readFile(at("ro.txt")), "old");
    EXPECT_EQ(readFile(at("src.txt")), "new");
    EXPECT_FALSE(fs::exists(at("new.txt")));

    ASSERT_TRUE(CopyFile(at("src.txt"), at("plain.txt"), false));
    EXPECT_EQ(readFile(at("plain.txt")), "new");
}

// A copy that fails half-way, for a new name and over an existing file: the
// kernel's memory file of this process is a regular file whose reading fails
// at its start, after the target has been opened.
TEST_F(FileOperationsTest, AFailedCopyLeavesNoTargetAndNoTemporaryFile) {
    writeFile(at("out/old.bin"), "old");
    // One name is new and one already exists, so both failure paths are covered.
    for (const char* name : {"new.bin", "old.bin"}) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_FALSE(CopyFile("/proc/self/mem", at(std::string("out/") + name), false));
        EXPECT_NE(GetLastError(), 0u);
    }
    // The existing file kept its old bytes and no partial or temporary file was left.
    EXPECT_EQ(Tree(at("out")), std::vector<std::string>{"old.bin=old"});
}

TEST_F(FileOperationsTest, CopyHostFileTakesResolvedPathsAsTheyStand) {
    writeFile(at("src.txt"), "new");
    writeFile(at("Other.txt"), "keep");
    // Other.txt is a different file here because this call does no case lookup.
    ASSERT_TRUE(CopyHostFile(at("src.txt"), at("other.txt"), true));
    EXPECT_EQ(readFile(at("other.txt")), "new");
    EXPECT_EQ(readFile(at("Other.txt")), "keep");
    EXPECT_FALSE(CopyHostFile(at("src.txt"), at("other.txt"), true));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST_F(FileOperationsTest, CopyFileReplacesALinkInsteadOfWritingThroughIt) {
    writeFile(at("src.txt"), "new");
    writeFile(at("outside.txt"), "keep");
    fs::create_symlink(at("outside.txt"), at("link.txt"));
    ASSERT_TRUE(CopyFile(at("src.txt"), at("link.txt"), false));
    EXPECT_FALSE(fs::is_symlink(at("link.txt")));
    EXPECT_EQ(readFile(at("link.txt")), "new");
    EXPECT_EQ(readFile(at("outside.txt")), "keep");
}

TEST_F(FileOperationsTest, MoveFileRenamesAndRefusesAnExistingTarget) {
    writeFile(at("a.txt"), "A");
    writeFile(at("b.txt"), "B");
    // MoveFile refuses with ERROR_ALREADY_EXISTS, where CopyFile uses ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFile(at("a.txt"), at("b.txt")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(readFile(at("a.txt")), "A");
    EXPECT_EQ(readFile(at("b.txt")), "B");

    EXPECT_FALSE(MoveFile(at("none.txt"), at("c.txt")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFile(at("a.txt"), at("nodir/c.txt")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // A change of case only is a rename of the same file, not a clash.
    ASSERT_TRUE(MoveFile(at("a.txt"), at("A.TXT")));
    EXPECT_EQ(readFile(at("A.TXT")), "A");
    EXPECT_FALSE(fs::exists(at("a.txt")));
    // The new name is read as the platform reads it: "Ab.txt. " is "Ab.txt".
    ASSERT_TRUE(MoveFile(at("A.TXT"), at("Ab.txt. ")));
    // "ab.TXT." finds Ab.txt, and "AB.txt ." loses its trailing dot and blank, so this is a
    // case-only rename to AB.txt.
    ASSERT_TRUE(MoveFile(at("ab.TXT."), at("AB.txt .")));
    EXPECT_EQ(readFile(at("AB.txt")), "A");
    EXPECT_FALSE(fs::exists(at("A.TXT")));
    EXPECT_FALSE(fs::exists(at("Ab.txt. ")));

    MakeSourceTree();
    ASSERT_TRUE(MoveFile(at("src"), at("moved")));
    EXPECT_EQ(readFile(at("moved/sub/c.txt")), "C");
    // A folder cannot be moved into its own subfolder.
    EXPECT_FALSE(MoveFile(at("moved"), at("moved/sub/inner")));
    EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
}

TEST_F(FileOperationsTest, MovesCrossFileSystemsByCopyAndDelete) {
    struct stat here {}, shm {};
    // /dev/shm is used only when it sits on another device than the scratch folder, since only
    // then must a move copy and delete.
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    // The process id keeps parallel runs apart; leftovers of an earlier run are removed first.
    const std::string far = "/dev/shm/qs-move-" + std::to_string(::getpid());
    fs::remove_all(far);
    MakeSourceTree();
    SetMTime(at("src/a.txt"), 1200000000, 0);

    // A single file moved across devices must keep its modification time.
    ASSERT_TRUE(MoveFile(at("src/a.txt"), far + ".txt"));
    EXPECT_EQ(readFile(far + ".txt"), "A");
    EXPECT_EQ(MTimeOf(far + ".txt").tv_sec, 1200000000);
    EXPECT_FALSE(fs::exists(at("src/a.txt")));

    // The target does not exist, so the folder's contents land directly at far, with no src/
    // level.
    ASSERT_TRUE(MoveFolder(at("src"), far));
    EXPECT_EQ(Tree(far), (std::vector<std::string>{".hid/", ".hid/d.txt=D", "b.log=B", "sub/", "sub/c.txt=C"}));
    EXPECT_FALSE(fs::exists(at("src")));
    // far lies outside the scratch folder and has to be removed by hand.
    fs::remove_all(far);
    fs::remove(far + ".txt");
}

TEST_F(FileOperationsTest, CopyFolderFollowsTheShellsTargetRules) {
    MakeSourceTree();
    fs::create_directory(at("existing"));
    // An existing target folder receives the source folder inside it, as src/.
    ASSERT_TRUE(CopyFolder(at("src"), at("existing")));
    EXPECT_EQ(Tree(at("existing")), (std::vector<std::string>{"src/", "src/.hid/", "src/.hid/d.txt=D", "src/a.txt=A",
                                                              "src/b.log=B", "src/sub/", "src/sub/c.txt=C"}));

    // With trailing backslashes and a missing target, all missing parents are made and the
    // contents are copied directly into the target.
    ASSERT_TRUE(CopyFolder(at("src\\"), at("deep\\missing\\")));
    EXPECT_EQ(Tree(at("deep/missing")),
              (std::vector<std::string>{".hid/", ".hid/d.txt=D", "a.txt=A", "b.log=B", "sub/", "sub/c.txt=C"}));

    // The mask selects only top-level entries of src, so sub/c.txt and .hid/d.txt are not copied.
    ASSERT_TRUE(CopyFolder(at("src\\*.txt"), at("masked")));
    EXPECT_EQ(Tree(at("masked")), (std::vector<std::string>{"a.txt=A"}));

    // A mask of "*" copies everything, just as copying the folder into a new name does.
    ASSERT_TRUE(CopyFolder(at("SRC\\*"), at("all")));
    EXPECT_EQ(Tree(at("all")), Tree(at("deep/missing")));
}

TEST_F(FileOperationsTest, CopyFolderReplacesFilesAndMergesFolders) {
    MakeSourceTree();
    writeFile(at("dst/src/a.txt"), "old");
    MakeReadOnly(at("dst/src/a.txt"));
    writeFile(at("dst/src/sub/keep.txt"), "K");
    // The read-only a.txt is replaced, and keep.txt, which the source lacks, stays: folders merge.
    ASSERT_TRUE(CopyFolder(at("src"), at("dst")));
    EXPECT_EQ(readFile(at("dst/src/a.txt")), "A");
    EXPECT_EQ(readFile(at("dst/src/sub/keep.txt")), "K");
    EXPECT_EQ(readFile(at("dst/src/sub/c.txt")), "C");
}

TEST_F(FileOperationsTest, CopyFolderFailures) {
    MakeSourceTree();
    fs::create_symlink("..", at("src/sub/up"));  // a cycle if it were followed

    // Copying a folder into its own subtree is refused before anything is created.
    EXPECT_FALSE(CopyFolder(at("src"), at("src/sub/inside")));
    EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
    EXPECT_FALSE(fs::exists(at("src/sub/inside")));

    // at("") is the scratch folder itself, which already holds src.
    EXPECT_FALSE(CopyFolder(at("src"), at("")));  // the folder it is in: would copy onto itself
    EXPECT_FALSE(CopyFolder(at("nothing"), at("dst")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A mask that matches nothing is reported like a missing source.
    EXPECT_FALSE(CopyFolder(at("src\\*.none"), at("dst")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(CopyFolder(at("src"), at("copy")));
    // The link is copied as a link with its relative target unchanged, not followed.
    EXPECT_TRUE(fs::is_symlink(at("copy/sub/up")));
    EXPECT_EQ(fs::read_symlink(at("copy/sub/up")), "..");
    // Copied again, a link replaces the entry there, a file too, in one step.
    fs::remove(at("copy/sub/up"));
    writeFile(at("copy/sub/up"), "a file where the link goes");
    // Copying sub's contents back puts the link in place of the regular file, and the name list
    // shows nothing else was left behind.
    ASSERT_TRUE(CopyFolder(at("src\\sub\\*"), at("copy/sub")));
    EXPECT_EQ(fs::read_symlink(at("copy/sub/up")), "..");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(at("copy/sub")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"c.txt", "up"}));

    int calls = 0;
    // The callback returns false on its second call; the copy then stops with ERROR_CANCELLED and
    // makes no further calls.
    EXPECT_FALSE(CopyFolder(at("src"), at("stopped"), [&](const std::string&) { return ++calls < 2; }));
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    EXPECT_EQ(calls, 2);
}

TEST_F(FileOperationsTest, MoveFolderRenamesOrMovesInsideAndMerges) {
    MakeSourceTree();
    ASSERT_TRUE(MoveFolder(at("src"), at("renamed")));
    EXPECT_FALSE(fs::exists(at("src")));
    EXPECT_EQ(readFile(at("renamed/sub/c.txt")), "C");

    writeFile(at("into/renamed/sub/old.txt"), "O");
    writeFile(at("into/renamed/a.txt"), "old");
    ASSERT_TRUE(MoveFolder(at("renamed"), at("into")));
    EXPECT_FALSE(fs::exists(at("renamed")));
    EXPECT_EQ(Tree(at("into/renamed")), (std::vector<std::string>{".hid/", ".hid/d.txt=D", "a.txt=A", "b.log=B",
                                                                  "sub/", "sub/c.txt=C", "sub/old.txt=O"}));

    EXPECT_FALSE(MoveFolder(at("into"), at("into/renamed")));
    EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
    EXPECT_FALSE(MoveFolder(at("gone"), at("x")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOperationsTest, DeletePathRemovesTreesReadOnlyEntriesAndMasks) {
    MakeSourceTree();
    MakeReadOnly(at("src/a.txt"));
    MakeReadOnly(at("src/sub"));
    writeFile(at("outside/keep.txt"), "K");
    // A link to a folder outside the tree being deleted.
    fs::create_directory_symlink(at("outside"), at("src/link"));

    writeFile(at("masks/x.tmp"), "");
    writeFile(at("masks/Y.TMP"), "");
    writeFile(at("masks/z.txt"), "");
    fs::create_directory(at("masks/dir.tmp"));
    writeFile(at("masks/dir.tmp/inner.txt"), "");

    // Read-only files and folders inside the tree do not stop the delete.
    ASSERT_TRUE(DeletePath(at("src"), false));
    EXPECT_FALSE(fs::exists(at("src")));
    EXPECT_EQ(readFile(at("outside/keep.txt")), "K");  // the link went, not what it pointed to

    // The mask matches x.tmp, Y.TMP in any case, and the folder dir.tmp with its contents, and
    // leaves z.txt.
    ASSERT_TRUE(DeletePath(at("masks\\*.tmp"), false));
    EXPECT_EQ(Tree(at("masks")), (std::vector<std::string>{"z.txt="}));

    // Once the mask has deleted everything it matches, it finds nothing and fails.
    const std::pair<const char*, unsigned> failures[] = {
        {"masks\\*.tmp", ERROR_FILE_NOT_FOUND},
        {"none.txt", ERROR_FILE_NOT_FOUND},
        {"nodir\\none.txt", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& [path, error] : failures) {
        EXPECT_FALSE(DeletePath(at(path), false)) << path;
        EXPECT_EQ(GetLastError(), error) << path;
    }
}

TEST_F(FileOperationsTest, FastDeleteRenamesAtOnceAndNeverRunsTheName) {
    // A name that a command interpreter would split into a second command.
    const std::string name = "a b&c";
    writeFile(at(name + "/inner/file.txt"), "x");
    writeFile(at("c"), "canary");

    // With fast set, the name is gone on return and the removal goes on in the background.
    ASSERT_TRUE(DeletePath(at(name + "\\"), true));
    EXPECT_FALSE(fs::exists(at(name)));
    // Background removals must finish before the tree is compared; the canary c must still be
    // there, unchanged.
    WaitForBackgroundDeletes();
    EXPECT_EQ(Tree(dir.path()), (std::vector<std::string>{"c=canary"}));

    // A fast delete of a missing path still fails at once with its error code.
    EXPECT_FALSE(DeletePath(at("missing"), true));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOperationsTest, FolderSizeIs64BitAndSkipsDotFolders) {
    const std::string big = at("media/disk.img");
    writeFile(big, "");
    // 5 GiB does not fit in 32 bits, so the sum checks 64-bit arithmetic.
    ASSERT_EQ(::truncate(big.c_str(), 5LL << 30), 0);  // sparse: no 5 GiB on disk
    writeFile(at("media/.hidden-file"), "12345");
    writeFile(at("media/.svn/skipped.txt"), std::string(1000, 'x'));
    writeFile(at("media/sub/counted.txt"), "123");
    // The loop link would make the count endless if it were followed.
    fs::create_directory_symlink(at("media"), at("media/sub/loop"));

    // Without recursion only top-level files count: 5 GiB plus 5 bytes for the hidden file.
    EXPECT_EQ(FolderSize(at("media"), false), (5ULL << 30) + 5);
    // With recursion sub/counted.txt adds 3 bytes, while the .svn folder and the loop link add
    // nothing.
    EXPECT_EQ(FolderSize(at("MEDIA"), true), (5ULL << 30) + 5 + 3);
    EXPECT_EQ(FolderSize(at("none"), true), 0u);
    // A trailing backslash and another letter case still find the folder; a regular file is not a
    // folder.
    EXPECT_TRUE(FolderExists(at("Media\\")));
    EXPECT_FALSE(FolderExists(big));
}

}  // namespace
}  // namespace qs
