/*
 * Tests the path helpers. The text functions split, join and test paths written with either
 * separator. ResolvePath turns a Windows-style path into a host path by matching each component
 * against the real tree without regard to case. The ResolvePathTest fixture builds a small tree in
 * a temporary folder, and its TearDown empties the drive table so a mapping set in one test cannot
 * reach the next. Tests that change the working folder set it back before returning, because
 * relative results depend on it. Failures are checked through GetLastError after SetLastError(0).
 */
#include "platform/LastError.h"
#include "platform/Path.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qs {
namespace {

using test::ScopedTempDir;
using test::writeFile;

// Both '/' and '\\' count as separators. ExtractFileDir drops every trailing separator except one
// that follows a drive or forms the root: 'C:\\file' gives 'C:\\' and '/top' gives '/'. The
// extension starts at the last dot of the name, so '.hidden' is all extension.
TEST(PathText, SplitsAtEitherSeparator) {
    struct Case {
        const char* path;
        const char* name;
        const char* filePath;
        const char* dir;
        const char* ext;
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", "b.txt", "C:\\a\\", "C:\\a", ".txt"},
        {"/x/y/z.tar.gz", "z.tar.gz", "/x/y/", "/x/y", ".gz"},
        {"a/b\\c", "c", "a/b\\", "a/b", ""},
        {"C:\\file", "file", "C:\\", "C:\\", ""},
        {"C:file.ini", "file.ini", "C:", "C:", ".ini"},
        {"/top", "top", "/", "/", ""},
        {"dir.d\\noext", "noext", "dir.d\\", "dir.d", ""},
        {"a//b", "b", "a//", "a", ""},
        {"plain", "plain", "", "", ""},
        {".hidden", ".hidden", "", "", ".hidden"},
        {"folder\\", "", "folder\\", "folder", ""},
    };
    // Failure messages then name the row's path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
        EXPECT_EQ(ExtractFileDir(c.path), c.dir);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    }
}

// The extension is sought in the last name only, so 'a.b\\c' has none and '.txt' is appended. An
// empty new extension removes only the last one: 'y.tar.gz' becomes 'y.tar'.
TEST(PathText, ChangesExtensionOfTheNameOnly) {
    EXPECT_EQ(ChangeFileExt("a.b\\c", ".txt"), "a.b\\c.txt");
    EXPECT_EQ(ChangeFileExt("x/y.ini", ".bak"), "x/y.bak");
    EXPECT_EQ(ChangeFileExt("x/y.tar.gz", ""), "x/y.tar");
}

// A '/' is added only when no separator of either kind ends the text. A run of mixed separators is
// stripped, but a lone root stays. At the seam of a join the separators collapse to one, and an
// empty first part gives the second unchanged.
TEST(PathText, TrailingSeparatorsAndJoins) {
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a/\\/"), "a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(JoinPath("a\\", "\\b"), "a\\b");
    EXPECT_EQ(JoinPath("a", "b/c"), "a/b/c");
    EXPECT_EQ(JoinPath("", "b"), "b");
}

// A drive needs an ASCII letter before the colon, so a digit or a byte above 127 is refused. A
// drive-relative path such as 'D:x' still counts as absolute, and an empty path is not absolute.
TEST(PathText, DriveLettersAndAbsolutePaths) {
    EXPECT_TRUE(HasDriveLetter("c:\\x"));
    EXPECT_TRUE(HasDriveLetter("Z:"));
    EXPECT_FALSE(HasDriveLetter("1:\\x"));
    EXPECT_FALSE(HasDriveLetter("\xC9:\\x"));
    EXPECT_TRUE(IsAbsolutePath("\\x"));
    EXPECT_TRUE(IsAbsolutePath("/x"));
    EXPECT_TRUE(IsAbsolutePath("D:x"));
    EXPECT_FALSE(IsAbsolutePath("x\\y"));
    EXPECT_FALSE(IsAbsolutePath(""));
}

// Only a whole '..' component is a parent, so '..a\\b..' is a plain name. The three-byte
// std::string keeps the NUL that a plain literal would end at.
TEST(PathText, SafeRelativeNames) {
    const std::pair<std::string, bool> cases[] = {
        {"a.txt", true},          {"sub\\a.txt", true},      {"sub/../../a", false}, {"..", false},
        {"a\\..\\b", false},      {"\\abs", false},          {"/abs", false},        {"C:\\x", false},
        {"x:y", false},           {"", false},               {"..a\\b..", true},     {std::string("a\0b", 3), false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeRelativeName(name), safe) << name;
}

// A small tree with mixed case, two names that differ only in case and a
// Windows-1252 name, resolved from paths written the Windows way.
class ResolvePathTest : public ::testing::Test {
protected:
    // root has no trailing separator, so every written path in the tests starts with one. 'link'
    // points at Data/inner for the symbolic-link test.
    void SetUp() override {
        root = dir.path().string();
        writeFile(dir.file("sub/File.TXT"), "x");
        writeFile(dir.file("Data/Readme.md"), "r");
        writeFile(dir.file("Data/inner/x.bin"), "b");
        writeFile(dir.file("twin/abc"), "lower");
        writeFile(dir.file("twin/ABC"), "upper");
        writeFile(dir.file("caf\xE9.txt"), "c");
        std::filesystem::create_directory_symlink(dir.path() / "Data/inner", dir.path() / "link");
    }
    void TearDown() override { SetDriveTable({}); }

    ScopedTempDir dir;
    std::string root;
};

// Components found on disk take the disk's spelling, and missing ones such as 'new.TXT' and
// 'NewDir' keep the written one. Repeated separators collapse, '.' drops, and '..' is applied to
// the text even after a missing folder. A trailing separator is kept. Of the twins that differ
// only in case, 'Abc' resolves to 'ABC'.
TEST_F(ResolvePathTest, MatchesComponentsIgnoringCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"\\Sub\\FILE.txt", "/sub/File.TXT"},
        {"/sub/File.TXT", "/sub/File.TXT"},
        {"\\SUB\\new.TXT", "/sub/new.TXT"},
        {"\\SUB\\NewDir\\Deep.Txt", "/sub/NewDir/Deep.Txt"},
        {"\\data\\\\INNER//X.BIN", "/Data/inner/x.bin"},
        {"\\data\\.\\inner\\..\\readme.MD", "/Data/Readme.md"},
        {"\\DATA\\missing\\..\\README.md", "/Data/Readme.md"},
        {"\\twin\\Abc", "/twin/ABC"},
        {"\\SUB\\", "/sub/"},
        {"\\CAF\xC9.TXT", "/caf\xE9.txt"},
    };
    for (const auto& [written, expected] : cases)
        EXPECT_EQ(ResolvePath(root + written), root + expected) << written;
}

// Names are read as on the platform the scripts come from: the last name
// without trailing dots and blanks, a folder name without one trailing dot.
TEST_F(ResolvePathTest, ReadsNamesWithoutTheirTrailingDotsAndBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"\\sub\\File.TXT.", "/sub/File.TXT"},
        {"\\SUB\\file.txt. . ", "/sub/File.TXT"},
        {"\\sub\\new. ", "/sub/new"},
        {"\\sub\\a.b.", "/sub/a.b"},
        {"\\Data.\\Readme.md", "/Data/Readme.md"},
        {"\\Data.\\inner.\\", "/Data/inner/"},
        {"\\Data..\\x", "/Data./x"},      // only one dot goes from a folder name
        {"\\Data \\x", "/Data /x"},       // and no blank
        {"\\Data. \\x", "/Data. /x"},
        {"\\Data\\...", "/Data/"},        // a last name of dots and blanks names its folder
        {"\\Data\\ . ", "/Data/"},
        {"\\Data\\.. ", "/Data/"},        // ".. " is no parent
        {"\\Data\\inner\\..", "/Data"},
        {"\\Data\\inner\\.", "/Data/inner"},
        {"\\...\\x", "/.../x"},           // a folder name of dots only stays as written
        {"\\Data\\*.", "/Data/*."},         // a mask keeps its dots
        {"\\Data\\re?dme. ", "/Data/re?dme. "},
    };
    for (const auto& [written, expected] : cases)
        EXPECT_EQ(ResolvePath(root + written), root + expected) << written;

    // With drive c mapped to root, the same trimming happens after a drive, and 'C:...' names the
    // drive's folder itself.
    SetDriveTable({{'c', root + "/"}});
    EXPECT_EQ(ResolvePath("C:\\SUB\\FILE.TXT ."), root + "/sub/File.TXT");
    EXPECT_EQ(ResolvePath("C:..."), root + "/");
    // A relative name is trimmed and matched in the working folder, and the result stays relative.
    auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path() / "Data");
    EXPECT_EQ(ResolvePath("README.MD."), "Readme.md");
    std::filesystem::current_path(saved);
}

TEST_F(ResolvePathTest, ParentOfSymbolicLinkIsLeftToTheHost) {
    // "link/.." is the link target's parent on the host, not the link's folder.
    std::string resolved = ResolvePath(root + "\\LINK\\..\\README.MD");
    // A different case still leaves 'link/..' unresolved, and 'README.MD' takes the spelling found
    // under the link target's parent, Data.
    EXPECT_EQ(resolved, root + "/link/../Readme.md");
    // exists() follows the link, so this path reaches Data/Readme.md.
    resolved = ResolvePath(root + "\\link\\..\\Readme.md");
    EXPECT_TRUE(std::filesystem::exists(resolved)) << resolved;
}

// A '..' at the root stays at the root, whichever separator is used.
TEST_F(ResolvePathTest, NeverClimbsAboveTheRoot) {
    EXPECT_EQ(ResolvePath("\\..\\..\\"), "/");
    EXPECT_EQ(ResolvePath("/../tmp/.."), "/");
}

// Table keys match either case of the letter. 'D:readme.md' is read inside the mapped folder. A
// bare 'C:' gives root without the table's trailing '/'. '..' stops at the mapped folder, so
// '\\..\\..\\sub' stays under Data and keeps its written case, because no sub exists there.
TEST_F(ResolvePathTest, MapsDriveLettersThroughTheTable) {
    SetDriveTable({{'c', root + "/"}, {'D', root + "/Data"}});
    EXPECT_EQ(ResolvePath("C:\\SUB\\file.txt"), root + "/sub/File.TXT");
    EXPECT_EQ(ResolvePath("c:/twin/abc"), root + "/twin/abc");
    EXPECT_EQ(ResolvePath("d:\\INNER"), root + "/Data/inner");
    EXPECT_EQ(ResolvePath("D:readme.md"), root + "/Data/Readme.md");
    EXPECT_EQ(ResolvePath("C:"), root);
    EXPECT_EQ(ResolvePath("D:\\..\\..\\sub"), root + "/Data/sub");

    // An unmapped drive gives an empty string; resetting the error first shows that this call set
    // it.
    SetLastError(0);
    EXPECT_EQ(ResolvePath("Q:\\sub\\File.TXT"), "");
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Relative results keep any '..' that leaves the working folder, and a path that cancels out
// entirely gives '.'.
TEST_F(ResolvePathTest, RelativePathsStayRelative) {
    auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path() / "Data");
    EXPECT_EQ(ResolvePath("INNER\\X.bin"), "inner/x.bin");
    EXPECT_EQ(ResolvePath(".\\readme.md"), "Readme.md");
    EXPECT_EQ(ResolvePath("..\\SUB\\file.txt"), "../sub/File.TXT");
    EXPECT_EQ(ResolvePath("."), ".");
    EXPECT_EQ(ResolvePath("inner\\..\\.."), "..");
    std::filesystem::current_path(saved);
}

TEST_F(ResolvePathTest, RefusesEmptyPathsAndNulBytes) {
    // An empty path fails with ERROR_PATH_NOT_FOUND, and a path with a NUL inside fails with
    // ERROR_INVALID_NAME.
    SetLastError(0);
    EXPECT_EQ(ResolvePath(""), "");
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // "sub/File.TXT\0.evil" must not reach a file under its cut-short name.
    EXPECT_EQ(ResolvePath(root + std::string("/sub/File.TXT") + '\0' + ".evil"), "");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

// 20000 '\\Data\\..' pairs cancel out. In the 20000-level missing tree each '\\Dir' becomes
// '/Dir', so the result is 20000 * 4 = 80000 bytes longer than root.
TEST_F(ResolvePathTest, HugePathsResolveWithoutBlowingUp) {
    std::string upAndDown;
    for (int i = 0; i < 20000; ++i) upAndDown += "\\Data\\..";
    EXPECT_EQ(ResolvePath(root + upAndDown + "\\SUB"), root + "/sub");

    std::string deep = root;
    for (int i = 0; i < 20000; ++i) deep += "\\Dir";
    std::string resolved = ResolvePath(deep);
    EXPECT_EQ(resolved.size(), root.size() + 20000 * 4);
    EXPECT_EQ(resolved.substr(root.size(), 8), "/Dir/Dir");
}

}  // namespace
}  // namespace qs
