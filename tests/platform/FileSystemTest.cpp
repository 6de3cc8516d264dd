/*
 * Tests the file-system layer that gives Windows-style calls on a POSIX host. Paths with
 * backslashes and any letter case resolve to the entry on disk, attributes come from the mode bits
 * and a leading dot, and failures set GetLastError codes that separate, for example, a missing
 * file from a missing folder. Much of the file fixes the whole-file write path. FileReplacement
 * and WriteFileAtomic write into a hidden temporary file beside the target and rename it over the
 * target on commit, keeping the mode, refusing read-only targets and folders, and leaving no
 * temporary file after a failure. Further tests cover private folders, folder creation, wildcard
 * masks, folder listing, and TemporaryFileBeside with MoveFileOver.
 */
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

// Masks with 07777 to keep the permission, setuid, setgid and sticky bits and drop the file-type
// bits. If stat fails, the test is marked failed and the zeroed struct gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Clears only the owner write bit; the tests treat a file in that state as read-only.
void MakeReadOnly(const std::string& path) { fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove); }

std::vector<std::string> Names(const fs::path& folder) { return test::FolderNames(folder.string()); }

class FileSystemTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
    // Names may hold backslashes or any letter case; they are passed through unchanged so the
    // layer under test has to resolve them.
    std::string at(const std::string& name) const { return dir.file(name); }
};

TEST_F(FileSystemTest, AttributesFollowModeAndName) {
    writeFile(at("plain.txt"), "x");
    writeFile(at("ro.txt"), "x");
    MakeReadOnly(at("ro.txt"));
    writeFile(at(".hidden"), "x");
    fs::create_directory(at("folder"));
    fs::create_directory(at(".hdir"));
    // Regular files carry ARCHIVE, folders carry DIRECTORY without ARCHIVE, a leading dot adds
    // HIDDEN and a missing owner write bit adds READONLY. The last two cases resolve a different
    // letter case and a trailing backslash.
    const std::pair<const char*, unsigned> cases[] = {
        {"plain.txt", FILE_ATTRIBUTE_ARCHIVE},
        {"ro.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
        {".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
        {"folder", FILE_ATTRIBUTE_DIRECTORY},
        {".hdir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {"FOLDER\\", FILE_ATTRIBUTE_DIRECTORY},
        {"PLAIN.TXT", FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& [name, attributes] : cases) EXPECT_EQ(GetFileAttributes(at(name)), attributes) << name;
    EXPECT_TRUE(FileExists(at("Plain.Txt")));
    // FileExists is false for a folder, and DirectoryExists is the check for one.
    EXPECT_FALSE(FileExists(at("folder")));
    EXPECT_TRUE(DirectoryExists(at("Folder")));
}

TEST_F(FileSystemTest, MissingEntryAndMissingFolderAreToldApart) {
    EXPECT_EQ(GetFileAttributes(at("none.txt")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing parent folder gives a different code than a missing entry in an existing folder.
    EXPECT_EQ(GetFileAttributes(at("nodir\\none.txt")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(ReadFileBytes(at("none.txt")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemTest, SetFileAttributesTogglesReadOnly) {
    writeFile(at("f.txt"), "x");
    ASSERT_TRUE(SetFileAttributes(at("F.TXT"), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributes(at("f.txt")) & FILE_ATTRIBUTE_READONLY);
    // NORMAL clears the read-only state that the call above set.
    ASSERT_TRUE(SetFileAttributes(at("f.txt"), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributes(at("f.txt")) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(SetFileAttributes(at("none"), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Tests and CI run as root, where the kernel lets anything through; the layer
// must refuse on its own.
TEST_F(FileSystemTest, ReadOnlyFileCannotBeDeletedOrReplaced) {
    writeFile(at("ro.txt"), "original");
    MakeReadOnly(at("ro.txt"));

    // The upper-case name must still resolve to ro.txt before the read-only check refuses it.
    EXPECT_FALSE(DeleteFile(at("RO.TXT")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(WriteFileAtomic(at("ro.txt"), "replaced"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_EQ(readFile(at("ro.txt")), "original");
    // Only ro.txt remains, so the refused atomic write left no temporary file behind.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"ro.txt"});
}

TEST_F(FileSystemTest, DeleteFileCases) {
    writeFile(at("Doomed.TXT"), "x");
    fs::create_directory(at("folder"));
    EXPECT_TRUE(DeleteFile(at("doomed.txt")));
    EXPECT_FALSE(fs::exists(at("Doomed.TXT")));

    // The first entry repeats the delete that just succeeded, and a folder is refused rather than
    // removed.
    const std::pair<const char*, unsigned> failures[] = {
        {"doomed.txt", ERROR_FILE_NOT_FOUND},
        {"nodir\\x.txt", ERROR_PATH_NOT_FOUND},
        {"folder", ERROR_ACCESS_DENIED},
    };
    for (const auto& [name, code] : failures) {
        EXPECT_FALSE(DeleteFile(at(name))) << name;
        EXPECT_EQ(GetLastError(), code) << name;
    }
    EXPECT_TRUE(fs::exists(at("folder")));
}

TEST_F(FileSystemTest, RemoveDirCases) {
    fs::create_directories(at("Empty"));
    fs::create_directories(at("full/x"));
    fs::create_directories(at("locked"));
    MakeReadOnly(at("locked"));
    writeFile(at("file.txt"), "x");

    EXPECT_TRUE(RemoveDir(at("EMPTY\\")));
    EXPECT_FALSE(fs::exists(at("Empty")));

    // "Empty" was removed above, so it is now missing. "locked" is an empty folder whose own owner
    // write bit is cleared, and the layer refuses to remove it even though the tests run as root.
    const std::pair<const char*, unsigned> failures[] = {
        {"full", ERROR_DIR_NOT_EMPTY},
        {"file.txt", ERROR_DIRECTORY},
        {"Empty", ERROR_FILE_NOT_FOUND},
        {"locked", ERROR_ACCESS_DENIED},
    };
    for (const auto& [name, code] : failures) {
        EXPECT_FALSE(RemoveDir(at(name))) << name;
        EXPECT_EQ(GetLastError(), code) << name;
    }
    EXPECT_TRUE(fs::exists(at("full/x")));
    EXPECT_TRUE(fs::exists(at("locked")));
}

// Only regular files are read: a pipe would block the reader forever and a
// folder has no bytes.
TEST_F(FileSystemTest, ReadsRegularFilesOnly) {
    writeFile(dir.file("a.txt"), std::string("x\0y", 3));
    EXPECT_EQ(ReadFileBytes(dir.file("A.TXT")), std::string("x\0y", 3));

    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // The empty name covers the folder case named in the comment above.
    for (const std::string& name : {std::string("pipe"), std::string("")}) {
        // Reset so a code left by the previous pass cannot make the check succeed.
        SetLastError(0);
        EXPECT_FALSE(ReadFileBytes(dir.file(name))) << name;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name;
    }
    EXPECT_FALSE(ReadFileBytes(dir.file("missing.txt")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemTest, AtomicWriteReplacesKeepsModeAndLeavesNoTemporaryFile) {
    // The old contents are longer than the new ones, so any leftover tail from writing in place
    // would show in the read below.
    writeFile(at("Conf.ini"), "old contents that are longer");
    fs::permissions(at("Conf.ini"), fs::perms(0640), fs::perm_options::replace);

    ASSERT_TRUE(WriteFileAtomic(at("conf.INI"), std::string("new\0data", 8)));
    EXPECT_EQ(readFile(at("Conf.ini")), std::string("new\0data", 8));
    EXPECT_EQ(ModeOf(at("Conf.ini")), 0640u);

    ASSERT_TRUE(WriteFileAtomic(at("Fresh.txt"), ""));
    EXPECT_EQ(readFile(at("Fresh.txt")), "");
    // Only "Conf.ini" is listed, so the write to "conf.INI" replaced the existing entry instead of
    // adding a second file.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Conf.ini", "Fresh.txt"}));
}

TEST_F(FileSystemTest, AtomicWriteThroughALinkKeepsTheLink) {
    writeFile(at("real.txt"), "old");
    fs::create_symlink(at("real.txt"), at("link.txt"));
    // Renaming over the link itself would turn it into a regular file; the test requires the link
    // to stay and its target to get the new bytes.
    ASSERT_TRUE(WriteFileAtomic(at("link.txt"), "new"));
    EXPECT_TRUE(fs::is_symlink(at("link.txt")));
    EXPECT_EQ(readFile(at("real.txt")), "new");
}

TEST_F(FileSystemTest, AtomicWriteFailures) {
    fs::create_directory(at("folder"));
    EXPECT_FALSE(WriteFileAtomic(at("folder"), "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(WriteFileAtomic(at("nodir\\x.txt"), "x"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // No temporary file is left in the folder or beside it after either failure.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(at("folder")));
}

// The gate every whole-file writer goes through: the name as the platform
// resolves it, read-only kept, one rename, nothing left behind.
TEST_F(FileSystemTest, AReplacementReplacesTheFileOfAnyLetterCaseUnderItsOwnName) {
    writeFile(at("DATA.TXT"), "old");
    fs::permissions(at("DATA.TXT"), fs::perms(0604), fs::perm_options::replace);
    FileReplacement replacement(at("data.txt"));
    ASSERT_TRUE(replacement.ok());
    ASSERT_TRUE(replacement.Write("new content"));
    // Write only fills the temporary file; the target changes at Commit.
    EXPECT_EQ(readFile(at("DATA.TXT")), "old") << "nothing changes before the commit";
    ASSERT_TRUE(replacement.Commit());
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"DATA.TXT"});
    EXPECT_EQ(readFile(at("DATA.TXT")), "new content");
    EXPECT_EQ(ModeOf(at("DATA.TXT")), 0604u);
    EXPECT_FALSE(replacement.Write("more")) << "a committed replacement takes no more writes";
}

TEST_F(FileSystemTest, AReplacementRefusesReadOnlyFilesAndFoldersBeforeWriting) {
    writeFile(at("ro.txt"), "keep");
    fs::permissions(at("ro.txt"), fs::perms(0444), fs::perm_options::replace);
    fs::create_directory(at("Folder"));
    for (const char* name : {"RO.TXT", "folder"}) {
        SCOPED_TRACE(name);
        FileReplacement replacement(at(name));
        // The refusal happens at construction, before any bytes are written, and every later Write
        // or Commit repeats the same error.
        EXPECT_FALSE(replacement.ok());
        EXPECT_EQ(replacement.error(), static_cast<unsigned>(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(replacement.Write("x"));
        EXPECT_FALSE(replacement.Commit());
        EXPECT_EQ(GetLastError(), static_cast<unsigned>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(readFile(at("ro.txt")), "keep");
    EXPECT_EQ(ModeOf(at("ro.txt")), 0444u);
    EXPECT_TRUE(fs::is_empty(at("Folder")));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Folder", "ro.txt"}));

    // A file made read-only while the new content was written is kept too.
    writeFile(at("late.txt"), "late");
    FileReplacement replacement(at("late.txt"));
    ASSERT_TRUE(replacement.Write("new"));
    // The target becomes read-only between Write and Commit, so Commit checks the target again.
    MakeReadOnly(at("late.txt"));
    EXPECT_FALSE(replacement.Commit());
    EXPECT_EQ(GetLastError(), static_cast<unsigned>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFile(at("late.txt")), "late");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Folder", "late.txt", "ro.txt"}));
}

TEST_F(FileSystemTest, AReplacementNotCommittedLeavesTheOldFileAndNoTemporaryFile) {
    writeFile(at("a.bin"), "old");
    {
        // Destroyed at the brace without Commit, which must delete the temporary file.
        FileReplacement replacement(at("a.bin"));
        ASSERT_TRUE(replacement.Write("partial"));
        EXPECT_EQ(Names(dir.path()).size(), 2u) << "the hidden temporary file lies beside the target";
        EXPECT_EQ(ExtractFileName(Names(dir.path())[0]).rfind(".a.bin.", 0), 0u);
    }
    EXPECT_EQ(readFile(at("a.bin")), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.bin"});

    // Cutting back drops what was written after the cut.
    FileReplacement replacement(at("a.bin"));
    // Worked example: ten bytes are written, the cut at 4 leaves "0123", and "ab" then lands at
    // offset 4, not 10, giving the six bytes "0123ab".
    ASSERT_TRUE(replacement.Write("0123456789"));
    ASSERT_TRUE(replacement.Truncate(4));
    ASSERT_TRUE(replacement.Write("ab"));
    EXPECT_EQ(replacement.size(), 6u);
    ASSERT_TRUE(replacement.Commit());
    EXPECT_EQ(readFile(at("a.bin")), "0123ab");
}

TEST_F(FileSystemTest, AReplacementOnAFullDiskFailsAndKeepsTheOldFile) {
    test::SmallFileSystem small(at("small"), 64 * 1024);
    // The test is skipped, with the reason given, on hosts where the small file system cannot be
    // mounted.
    if (!small.mounted())
        GTEST_SKIP() << small.reason();
    const std::string file = small.folder() + "/Big.dat";
    writeFile(file, "old content");
    small.Fill(4096);
    {
        FileReplacement replacement(file);
        ASSERT_TRUE(replacement.ok());
        // 256 KiB cannot fit in a 64 KiB file system, so this write fails with ERROR_DISK_FULL.
        EXPECT_FALSE(replacement.Write(std::string(256 * 1024, 'n')));
        EXPECT_EQ(replacement.error(), static_cast<unsigned>(ERROR_DISK_FULL));
        EXPECT_EQ(Names(small.folder()), (std::vector<std::string>{".filler", "Big.dat"}))
            << "the partial file goes at once, freeing its space";
        // After one failure, every later Write and Commit on the same replacement fails too.
        EXPECT_FALSE(replacement.Write("x")) << "the first failure sticks";
        EXPECT_FALSE(replacement.Commit());
        EXPECT_EQ(GetLastError(), static_cast<unsigned>(ERROR_DISK_FULL));
    }
    // WriteFileAtomic takes the same path and also leaves the old content and no temporary file.
    EXPECT_FALSE(WriteFileAtomic(file, std::string(256 * 1024, 'w')));
    EXPECT_EQ(GetLastError(), static_cast<unsigned>(ERROR_DISK_FULL));
    EXPECT_EQ(readFile(file), "old content");
    EXPECT_EQ(Names(small.folder()), (std::vector<std::string>{".filler", "Big.dat"}));
}

TEST_F(FileSystemTest, PrivateFoldersAreTheUsersOwnAndGoWithEverythingInThem) {
    // Each call makes a new folder whose name starts with the prefix and whose mode is 0700. A
    // missing parent gives an empty string and ERROR_PATH_NOT_FOUND.
    const std::string made = CreatePrivateFolder(dir.path().string(), "work-");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(ExtractFileName(made).rfind("work-", 0), 0u);
    EXPECT_EQ(ModeOf(made), 0700u);
    EXPECT_NE(CreatePrivateFolder(dir.path().string(), "work-"), made);
    EXPECT_TRUE(CreatePrivateFolder(at("missing"), "x").empty());
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    writeFile(made + "/sub/ro.txt", "x");
    MakeReadOnly(made + "/sub/ro.txt");
    fs::permissions(made + "/sub", fs::perms(0555), fs::perm_options::replace);
    writeFile(at("outside.txt"), "stays");
    fs::create_symlink(at("outside.txt"), made + "/link");
    // The tree holds a read-only file inside a 0555 folder and a link that points outside. The
    // tree must go anyway, and the link's target outside it must stay.
    EXPECT_TRUE(RemovePrivateTree(made));
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(readFile(at("outside.txt")), "stays");

    writeFile(at("tool"), "#!/bin/sh\n");
    fs::permissions(at("tool"), fs::perms(0644), fs::perm_options::replace);
    // Adds only the owner execute bit, so 0644 becomes 0744, and the name resolves in any case.
    EXPECT_TRUE(SetExecutable(at("TOOL")));
    EXPECT_EQ(ModeOf(at("tool")), 0744u);
}

TEST_F(FileSystemTest, CreatesFolders) {
    fs::create_directory(at("Top"));
    // The parent "top" resolves to the existing "Top", so the new folder lands inside it.
    EXPECT_TRUE(CreateDir(at("top\\New")));
    EXPECT_TRUE(fs::is_directory(at("Top/New")));
    // A folder that already exists in a different letter case counts as existing.
    EXPECT_FALSE(CreateDir(at("TOP")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDir(at("none\\child")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // Every missing level is made, a trailing separator is accepted, and calling again on a path
    // that already exists still succeeds.
    EXPECT_TRUE(ForceDirectories(at("TOP\\a\\b\\c\\")));
    EXPECT_TRUE(fs::is_directory(at("Top/a/b/c")));
    EXPECT_TRUE(ForceDirectories(at("top/a")));

    writeFile(at("blocker"), "x");
    // A regular file standing where a folder is needed makes the call fail with some nonzero code.
    EXPECT_FALSE(ForceDirectories(at("blocker\\sub")));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

TEST(MatchesMask, WindowsWildcardRules) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    // Matching ignores case. "*." matches only names without an extension, "*.*" and "a.*" also
    // match names with no dot, "?" needs exactly one character, and an empty mask matches nothing.
    const Case cases[] = {
        {"*", "noext", true},          {"*.*", "noext", true},        {"*.*", "a.b.c", true},
        {"*.", "noext", true},         {"*.", "a.txt", false},        {"a*.txt", "A1.TXT", true},
        {"a*.txt", "b1.txt", false},   {"*.txt", "a.txt.bak", false}, {"*.txt", "x.txt", true},
        {"*.txt", "readme", false},    {"a*.*", "abc", true},         {"a.*", "a", true},
        {"file?.txt", "file1.txt", true}, {"file?.txt", "file.txt", false}, {"?", "", false},
        {"*txt", "a.txt", true},       {"*.t?t", "a.TXT", true},      {"caf\xC9*", "caf\xE9.txt", true},
        {"*a*b*c*", "xaybzc", true},   {"*a*b*c*", "xaybz", false},   {"", "a", false},
        {"*.ini", ".ini", true},       {"readme", "README", true},    {"readme", "readme2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.mask << " vs " << c.name;
}

TEST(MatchesMask, LongNamesWithManyStarsStayFast) {
    // Backtracking matchers blow up on this shape; the table matcher does not.
    std::string name(5000, 'a');
    // 5000 letters against eight stars with no "b" in the name, which must fail quickly.
    EXPECT_FALSE(MatchesMask(name, "*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(MatchesMask(name + ".b", "*a*a*a*a*a*a*a*a*.b"));
}

TEST_F(FileSystemTest, ListsAFolderWithAttributes) {
    writeFile(at("Sub/a.txt"), "12345");
    writeFile(at("Sub/.h"), "");
    fs::create_directory(at("Sub/inner"));
    // The folder was made as "Sub" and is listed as "sub". The entries are sorted because the
    // listing order is not fixed.
    auto entries = ListFolder(at("sub"));
    ASSERT_TRUE(entries);
    std::sort(entries->begin(), entries->end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].name, ".h");
    // Listed entries get the same attribute rules as GetFileAttributes, a leading dot giving
    // HIDDEN.
    EXPECT_EQ((*entries)[0].attributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ((*entries)[1].name, "a.txt");
    EXPECT_EQ((*entries)[1].size, 5u);
    EXPECT_TRUE((*entries)[2].isDirectory());
}

TEST_F(FileSystemTest, ListFolderErrors) {
    writeFile(at("file.txt"), "x");
    EXPECT_FALSE(ListFolder(at("missing")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(ListFolder(at("missing\\deeper")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(ListFolder(at("file.txt")));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    // With an empty drive table, "Q:\\" maps to no folder and gives ERROR_PATH_NOT_FOUND.
    SetDriveTable({});
    EXPECT_FALSE(ListFolder("Q:\\"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSystemTest, AFileMadeBesideATargetReplacesItInOneStepAndKeepsItsMode) {
    writeFile(at("target.bin"), "old");
    fs::permissions(at("target.bin"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read);
    std::string made;
    {
        const TemporaryFileBeside temp(at("target.bin"));
        ASSERT_FALSE(temp.path().empty());
        made = temp.path();
        EXPECT_EQ(ExtractFileName(made).rfind(".target.bin.", 0), 0u) << "hidden, beside the target";
        writeFile(made, "new");
        // The temporary file is made and written after the target's 0644 mode is set, and
        // MoveFileOver must keep that mode on the target.
        ASSERT_TRUE(MoveFileOver(made, at("target.bin")));
    }
    EXPECT_EQ(readFile(at("target.bin")), "new");
    EXPECT_EQ(ModeOf(at("target.bin")), 0644u);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target.bin"});

    // Not moved: the file goes with its owner; a read-only target stays.
    {
        const TemporaryFileBeside temp(at("target.bin"));
        made = temp.path();
        // The target becomes read-only after the temporary file exists, so the move is refused and
        // the temporary file is deleted when its owner goes out of scope.
        MakeReadOnly(at("target.bin"));
        EXPECT_FALSE(MoveFileOver(made, at("target.bin")));
        EXPECT_EQ(GetLastError(), static_cast<unsigned>(ERROR_ACCESS_DENIED));
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(readFile(at("target.bin")), "new");

    // A bare name lies in the working folder.
    const fs::path before = fs::current_path();
    // The working folder is process-wide, so it is put back once the bare-name case is done.
    fs::current_path(dir.path());
    {
        const TemporaryFileBeside temp("bare.bin");
        ASSERT_FALSE(temp.path().empty());
        EXPECT_EQ(fs::canonical(fs::path(temp.path()).parent_path()), fs::canonical(dir.path()));
    }
    fs::current_path(before);
}

}  // namespace
}  // namespace qs
