// The real program on files with a line that begins with "[" and lacks its
// "]": the script reader ends a section there, the profile functions read it
// as a line of the section before. Whatever a build writes into such a
// section lands before that line, where both find it, and the line and the
// lines after it stay as they were.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qs::test {
namespace {

class HeaderWithoutBracketBuildTest : public ProgramRunFixture {
protected:
    void SetUp() override { Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n"); }

    ProgramRun Run(const std::vector<std::string>& args) { return Start(args, {}, std::chrono::minutes(2)); }
};

TEST_F(HeaderWithoutBracketBuildTest, AnAttachmentFolderAddedBeforeSuchALineIsListedAndExtracted) {
    Write("In/data.txt", "attached");
    std::filesystem::create_directories(temp.file("Back"));
    const std::string target =
        Write("Out/target.script", "[Main]\r\nTitle=T\r\n[EncodedFolders]\r\nOld\r\n[Old notes\r\nnot a folder\r\n");
    const std::string script = Script("Projects/P/a.script", "Title=A",
                                      {"Encode," + target + ",New," + temp.file("In/data.txt"),
                                       "ExtractFile," + target + ",New,data.txt," + temp.file("Back"),
                                       "Run," + target + ",EncodedFolders"});

    const ProgramRun run = Run({"/run=" + script});

    // The folder list runs as command lines: each listed folder is one.
    EXPECT_TRUE(run.Printed("Unrecognized command: [Old]")) << run.out;
    EXPECT_TRUE(run.Printed("Unrecognized command: [New]")) << run.out;
    EXPECT_FALSE(run.Printed("Unrecognized command: [not a folder]")) << run.out;
    EXPECT_EQ(readFile(temp.file("Back/data.txt")), "attached") << run.out;
    EXPECT_NE(readFile(target).find("[EncodedFolders]\r\nOld\r\nNew\r\n[Old notes\r\nnot a folder\r\n"),
              std::string::npos)
        << readFile(target);
}

// The settings file is read by the profile functions: keys after such a line
// are keys of the section before, and the line opens no section of its own.
// Here ErrorStop=False lets the build go on after an error.
TEST_F(HeaderWithoutBracketBuildTest, TheSettingsFileReadsItAsALineOfTheSectionBefore) {
    const std::string script =
        Script("Projects/P/a.script", "Title=A", {"Run,%ScriptFile%,NoSuchSection", "Echo,went on"});
    const struct {
        std::string settings;
        bool goesOn;
    } cases[] = {
        {"[Main]\r\n[Old notes\r\nErrorStop=False\r\n", true},
        {"[Other]\r\n[Main\r\nErrorStop=False\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string settings = Write("quillstack.ini", c.settings);

        const ProgramRun run = Run({"/run=" + script});

        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_EQ(run.Printed("went on"), c.goesOn) << run.out;
        EXPECT_EQ(readFile(settings), c.settings);
    }
}

}  // namespace
}  // namespace qs::test
