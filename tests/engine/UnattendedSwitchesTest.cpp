/*
 * Checks how command-line parameters become an UnattendedSwitches record and how
 * FillProjectDefaults and DebugInfoText complete it from the project file. The fixture builds a
 * temporary tree: project folder P holds a script.project titled P, a script two folders down and
 * an empty folder.project in Sub. Tests cover how a /run value resolves to a project file or a
 * single script, how every switch is searched inside every parameter, and which names a build gets
 * when the command line or the project gives none.
 */
#include "engine/UnattendedBuild.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

class UnattendedSwitchesTest : public ::testing::Test {
protected:
    UnattendedSwitchesTest() {
        // The folder is passed with a trailing "/", so names built from it directly, such as the
        // fixed Target and ISO paths, keep that slash.
        folder = temp.path().string() + "/";
        written = temp.path().string() + "\\";
        // The Title=P here becomes the default title and the name of the target folder and ISO
        // file; the Sub/folder.project file is written empty.
        writeFile(temp.file("Projects/P/script.project"), "[Main]\r\nTitle=P\r\n");
        writeFile(temp.file("Projects/P/Sub/Deep/a.script"), "[Main]\r\n");
        writeFile(temp.file("Projects/P/Sub/folder.project"), "");
    }
    ScopedTempDir temp;
    std::string folder;
    /// The program folder where a path was written "%BaseDir%\\...": the
    /// separator written after it stays.
    std::string written;
};

TEST_F(UnattendedSwitchesTest, RunValueNamesAProjectFolderFileOrSingleScript) {
    // %BaseDir% expands to the folder without its slash, the written "\\Projects\\P" stays, and
    // because the value names a folder "/script.project" is appended, giving written +
    // "Projects\\P/script.project".
    UnattendedSwitches run = ReadUnattendedSwitches({"/RUN=%BaseDir%\\Projects\\P"}, folder);
    EXPECT_EQ(run.projectFile, written + "Projects\\P/script.project");
    EXPECT_FALSE(run.singleScript);

    run = ReadUnattendedSwitches({"/run=" + temp.file("Projects/P/custom.project")}, folder);
    EXPECT_EQ(run.projectFile, temp.file("Projects/P/custom.project"));

    // The extension is matched without regard to case, so a.SCRIPT is a single script; its project
    // is found by walking up from the script's folder to the nearest script.project.
    run = ReadUnattendedSwitches({"/run=" + temp.file("Projects/P/Sub/Deep/a.SCRIPT")}, folder);
    EXPECT_TRUE(run.singleScript);
    EXPECT_EQ(run.scriptFile, temp.file("Projects/P/Sub/Deep/a.SCRIPT"));
    EXPECT_EQ(run.projectFile, temp.file("Projects/P/script.project")) << "folder.project on the way is passed over";
}

TEST_F(UnattendedSwitchesTest, EverySwitchIsSearchedInEveryParameter) {
    // "/title=T/debug" both sets the title and turns on debug, because the text "/debug" inside it
    // counts as a switch; of the two /target values the later one wins; "/showlog" sets showLog
    // and is also kept, like "/x=12" and "/transparency=no", in windowOnly; "stray" matches
    // nothing and lands in unknown.
    const UnattendedSwitches run =
        ReadUnattendedSwitches({"/run=x", "/title=T/debug", "/target=%basedir%/T1", "/target=T2", "/Log=l.html",
                                "/beep", "/x=12", "/transparency=no", "/showlog", "stray"},
                               folder);
    EXPECT_EQ(run.title, "T/debug");
    EXPECT_TRUE(run.debug) << "the title's text holds the switch";
    EXPECT_EQ(run.targetDir, "T2") << "a later parameter wins";
    EXPECT_TRUE(run.writeLog);
    EXPECT_EQ(run.logFile, "l.html");
    EXPECT_TRUE(run.beep);
    EXPECT_TRUE(run.showLog);
    EXPECT_EQ(run.windowOnly, (std::vector<std::string>{"/x=12", "/transparency=no", "/showlog"}));
    EXPECT_EQ(run.unknown, std::vector<std::string>{"stray"});
}

TEST_F(UnattendedSwitchesTest, OtherModesSwitchesAreSetAsideWhateverTheirPathsHold) {
    // Parameters for the other modes are kept whole in otherModes, even though their paths contain
    // "/log=" and "/title="; a /run folder that does not exist still gets "/script.project"
    // appended.
    const UnattendedSwitches run = ReadUnattendedSwitches(
        {"/EDIT=/p/x/log=a.script", "/run=x", "/read=/p/b.script", "/open=/p/title=c.script"}, folder);
    EXPECT_EQ(run.otherModes,
              (std::vector<std::string>{"/EDIT=/p/x/log=a.script", "/read=/p/b.script", "/open=/p/title=c.script"}));
    EXPECT_TRUE(run.unknown.empty());
    EXPECT_FALSE(run.writeLog);
    EXPECT_TRUE(run.title.empty());
    EXPECT_EQ(run.projectFile, "x/script.project");
}

TEST_F(UnattendedSwitchesTest, ProjectDefaultsFillWhatWasNotGiven) {
    // With no title or folders given, the target is named after the project title (Target\\P,
    // ISO\\P.iso) and the source folder is the fixed Source.
    UnattendedSwitches run = ReadUnattendedSwitches({"/run=" + temp.file("Projects/P")}, folder);
    FillProjectDefaults(run, folder);
    EXPECT_EQ(run.targetDir, written + "Target\\P") << "named after the project, as Play builds";
    EXPECT_EQ(run.isoFile, written + "ISO\\P.iso");
    EXPECT_EQ(run.sourceDir, written + "Source");
    EXPECT_EQ(run.title, "P");
    // DebugInfoText joins the four lines with a bare "\r".
    EXPECT_EQ(DebugInfoText(run), "Project: " + run.projectFile + "\rTarget: " + written + "Target\\P\rSource: " +
                                      written + "Source\rISO: " + written + "ISO\\P.iso");

    // The title given on the command line names them; a script in no
    // project, without a title, builds into the fixed names.
    run = ReadUnattendedSwitches({"/run=" + temp.file("Projects/P"), "/title=Given"}, folder);
    FillProjectDefaults(run, folder);
    EXPECT_EQ(run.targetDir, written + "Target\\Given");
    EXPECT_EQ(run.isoFile, written + "ISO\\Given.iso");
    writeFile(temp.file("Alone/a.script"), "[Main]\r\n");
    // A script with no project above it and no title falls back to folder + "Target" and folder +
    // "ISO/Image.iso", with forward slashes.
    run = ReadUnattendedSwitches({"/run=" + temp.file("Alone/a.script")}, folder);
    FillProjectDefaults(run, folder);
    EXPECT_EQ(run.targetDir, folder + "Target");
    EXPECT_EQ(run.isoFile, folder + "ISO/Image.iso");

    // Keys in the project file override the derived names even when a /title is given; SourceDir
    // keeps only the first item of the comma list (S1), and a path with no %BaseDir% is taken as
    // written.
    writeFile(temp.file("Projects/P/script.project"),
              "[Main]\r\nTitle=P\r\nTargetDir=%BaseDir%\\Out\r\nISOfile=D:\\p.iso\r\nSourceDir=%BaseDir%\\S1,S2\r\n");
    run = ReadUnattendedSwitches({"/run=" + temp.file("Projects/P"), "/title=Given"}, folder);
    FillProjectDefaults(run, folder);
    EXPECT_EQ(run.targetDir, written + "Out");
    EXPECT_EQ(run.isoFile, "D:\\p.iso");
    EXPECT_EQ(run.sourceDir, written + "S1");
    EXPECT_EQ(run.title, "Given");
}

}  // namespace
}  // namespace qs::test
