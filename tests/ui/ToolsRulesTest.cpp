// The decisions of the Tools, paths and source pages that need no widget.
#include "app/ToolsPageRules.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

// The rows check that placeholders replace whole path components only. The project folder, with or
// without a trailing slash, becomes %ProjectDir%. Other folders below the base become %BaseDir%.
// "/opt/qs/Projects/P2/x" starts with the project's text but is not inside it, so it falls to
// %BaseDir%. "/opt/qs2/x" starts with the base's text but is not inside it, so it stays as typed.
TEST(ProjectPaths, ChosenFoldersAreStoredWithPlaceholdersAtWholeComponentsOnly) {
    const std::string base = "/opt/qs/";
    const std::string project = "/opt/qs/Projects/P";
    struct Case {
        const char* folder;
        const char* stored;
    } cases[] = {
        {"/opt/qs/Projects/P/src", "%ProjectDir%/src"},
        {"/opt/qs/Projects/P", "%ProjectDir%"},
        {"/opt/qs/Projects/P/", "%ProjectDir%"},
        {"/opt/qs/other", "%BaseDir%/other"},
        {"/opt/qs/Projects/P2/x", "%BaseDir%/Projects/P2/x"},
        {"/opt/qs2/x", "/opt/qs2/x"},
        {"/srv/source", "/srv/source"},
    };
    // Streaming the folder into the failure message lets a failing row name itself.
    for (const Case& c : cases)
        EXPECT_EQ(StoreProjectPath(c.folder, base, project), c.stored) << c.folder;
}

// Expansion takes either slash after a placeholder and ignores the placeholder's case, so
// "%basedir%\\Source" gives "/opt/qs/Source". The loop checks that storing and then expanding
// gives each folder back unchanged.
TEST(ProjectPaths, StoredPathsExpandBackForTheFolderPicker) {
    const std::string base = "/opt/qs/";
    const std::string project = "/opt/qs/Projects/P";
    EXPECT_EQ(ExpandProjectPath("%BaseDir%\\Source", base, project), "/opt/qs/Source");
    EXPECT_EQ(ExpandProjectPath("%basedir%\\Source", base, project), "/opt/qs/Source");
    EXPECT_EQ(ExpandProjectPath("%ProjectDir%/src", base, project), "/opt/qs/Projects/P/src");
    for (const char* folder : {"/opt/qs/Projects/P/src", "/opt/qs/other", "/opt/qs2/x"})
        EXPECT_EQ(ExpandProjectPath(StoreProjectPath(folder, base, project), base, project), folder);
}

// MoveToTop moves an existing entry to the front without duplicating it, and puts a new entry in
// front of the rest. IsoFileInFolder keeps the old image's stem, gives it the .iso extension and
// joins it to the folder. Without an old name it uses Boot.iso.
TEST(ProjectPaths, SourceListMovesTheChosenFolderToTheTopAndIsoKeepsItsName) {
    EXPECT_EQ(MoveToTop({"a", "b", "c"}, "c"), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(MoveToTop({"a", "b"}, "n"), (std::vector<std::string>{"n", "a", "b"}));
    EXPECT_EQ(IsoFileInFolder("%BaseDir%/iso", "%BaseDir%\\Old\\My.img"), "%BaseDir%/iso/My.iso");
    EXPECT_EQ(IsoFileInFolder("/x", ""), "/x/Boot.iso");
}

// Source_Valid takes the base folder, with a trailing slash, as its third argument. An empty first
// and second list is valid. An incomplete first list is rescued only by a complete, non-empty
// second list. A backslashed entry such as "I386\\txtsetup.sif" still finds the file on disk.
TEST(SourceRules, AFolderIsValidWhenTheFirstOrElseTheSecondListIsComplete) {
    ScopedTempDir dir;
    writeFile(dir.file("src/I386/txtsetup.sif"), "x");
    writeFile(dir.file("src/win51"), "x");
    writeFile(dir.file("Source/other.txt"), "x");
    const std::string folder = dir.file("src");
    struct Case {
        std::vector<std::string> first, second;
        bool valid;
    } cases[] = {
        {{}, {}, true},
        {{"I386\\txtsetup.sif", "win51"}, {}, true},
        {{"missing.txt"}, {"win51"}, true},
        {{"missing.txt"}, {"missing2"}, false},
        {{"missing.txt"}, {}, false},
        {{"win51", "missing.txt"}, {"win51", "other"}, false},
    };
    // A fresh SourceRules each round keeps one case's lists out of the next.
    for (const Case& c : cases) {
        SourceRules rules;
        rules.NeedFiles1 = c.first;
        rules.NeedFiles2 = c.second;
        EXPECT_EQ(Source_Valid(folder, rules, dir.path().string() + "/"), c.valid);
    }
    // The placeholder is expanded against the base passed in, the temp folder, so
    // "%BaseDir%\\Source" reaches Source/other.txt.
    SourceRules rules;
    rules.NeedFiles1 = {"other.txt"};
    EXPECT_TRUE(Source_Valid("%BaseDir%\\Source", rules, dir.path().string() + "/"));
}

// The values hold a backslash, a blank, a comma, CR LF and a percent sign. The stored Text may
// contain no CR, LF or comma, yet reading gives every field back exactly.
TEST(SourceRules, RulesRoundTripThroughTheProjectFile) {
    ScopedTempDir dir;
    const std::string project = dir.file("script.project");
    writeFile(project, "[Main]\r\nTitle=P\r\n");
    SourceRules rules;
    rules.CheckRules = true;
    rules.NeedFiles1 = {"I386\\txtsetup.sif", "with blank.txt"};
    rules.NeedFiles2 = {"a,b.txt"};
    rules.Text = "Insert the CD, then\r\npress 100%";
    // ASSERT stops the test here, so nothing is read back after a failed write.
    ASSERT_TRUE(WriteSourceRules(project, rules));
    EXPECT_EQ(IniRead(project, "Path_Rules", "CheckRules"), "1");
    EXPECT_EQ(IniRead(project, "Path_Rules", "Text").find_first_of("\r\n,"), std::string::npos);
    const SourceRules back = ReadSourceRules(project);
    EXPECT_TRUE(back.CheckRules);
    EXPECT_EQ(back.NeedFiles1, rules.NeedFiles1);
    EXPECT_EQ(back.NeedFiles2, rules.NeedFiles2);
    EXPECT_EQ(back.Text, rules.Text);
}

// The path is base + "Projects" + project + name. A name without an extension gets ".script", and
// one with an extension keeps it. An empty project puts the script straight below Projects. An
// empty name gives an empty path.
TEST(NewScripts, NamesWithoutExtensionGetScriptAndLandBelowProjects) {
    EXPECT_EQ(NewScriptPath("/qs/", "P/Sub", "foo"), "/qs/Projects/P/Sub/foo.script");
    EXPECT_EQ(NewScriptPath("/qs/", "P", "foo.txt"), "/qs/Projects/P/foo.txt");
    EXPECT_EQ(NewScriptPath("/qs/", "", "foo"), "/qs/Projects/foo.script");
    EXPECT_EQ(NewScriptPath("/qs/", "P", ""), "");
}

TEST(LanguageNames, CharactersAFileNameCannotCarryAndTheExtensionGo) {
    EXPECT_EQ(CleanLanguageName("My:Lang.txt"), "MyLang");
    EXPECT_EQ(CleanLanguageName("a\\b/c?d*e>f<g|h\"i"), "abcdefghi");
    EXPECT_EQ(CleanLanguageName("Deutsch.TXT"), "Deutsch");
    EXPECT_EQ(CleanLanguageName("::.txt"), "");
}

// gif, JPG and bmp are accepted, the extension's case not mattering, and the path relative to
// "/qs/" is reported. png, "jp" and no extension are rejected as unsupported. "/qs2/" shares the
// text prefix but is outside, and so is "/qs/" itself.
TEST(CustomLogo, OnlyPicturesBelowTheProgramFolderInTheKnownFormats) {
    struct Case {
        const char* picture;
        LogoCheck result;
        const char* relative;
    } cases[] = {
        {"/qs/sub/l.gif", LogoCheck::Accepted, "sub/l.gif"},
        {"/qs/l.JPG", LogoCheck::Accepted, "l.JPG"},
        {"/qs/l.bmp", LogoCheck::Accepted, "l.bmp"},
        {"/qs/l.png", LogoCheck::UnsupportedFormat, ""},
        {"/qs/l.jp", LogoCheck::UnsupportedFormat, ""},
        {"/qs/logo", LogoCheck::UnsupportedFormat, ""},
        {"/other/l.gif", LogoCheck::OutsideProgramFolder, ""},
        {"/qs2/l.gif", LogoCheck::OutsideProgramFolder, ""},
        {"/qs/", LogoCheck::OutsideProgramFolder, ""},
    };
    // relative is declared fresh each round, so the empty expectation for a rejected picture shows
    // it stays empty.
    for (const Case& c : cases) {
        std::string relative;
        EXPECT_EQ(CheckCustomLogo(c.picture, "/qs/", relative), c.result) << c.picture;
        EXPECT_EQ(relative, c.relative) << c.picture;
    }
}

}  // namespace
}  // namespace qs::test
