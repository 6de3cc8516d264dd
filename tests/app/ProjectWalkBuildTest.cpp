// The real program walking a project whose folder list reaches outside the
// user's files: the file-system root is refused aloud, and the kernel's own
// folders (/proc, /sys, /dev) are never entered, so no script found through
// them is run.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace qs::test {
namespace {

class ProjectWalkBuildTest : public ProgramRunFixture {
protected:
    /// Runs the project with the program's working folder in `workingFolder`.
    ProgramRun RunProjectIn(const std::string& workingFolder) {
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(workingFolder);
        ProgramRun run = Start({"/run=" + Home() + "/Projects/P"}, {}, std::chrono::minutes(2));
        std::filesystem::current_path(before);
        return run;
    }
};

TEST_F(ProjectWalkBuildTest, TheWalkRefusesTheRootAndNeverEntersTheSystemsOwnFolders) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    Script("Projects/P/a.script", "Title=A\r\nLevel=1\r\nSelected=True", {"Echo,in a"});
    // A ticked script in the program's working folder: reached only through
    // /proc/self/cwd, the way to any process's working folder.
    Script("Outside/evil.script", "Title=Evil\r\nLevel=1\r\nSelected=True", {"Echo,in evil"});
    const struct {
        const char* listed;
        bool refusedAloud;
    } cases[] = {
        {"/", true},
        {"\\", true},
        {"/.", true},
        {"/proc/self/root", true},
        {"/proc/self/cwd", false},
        {"/proc/self/cwd/", false},
        {"/sys", false},
        {"/dev", false},
    };
    for (const auto& c : cases) {
        Write("Projects/P/folder.project", "[Links]\r\n" + std::string(c.listed) + "\r\n");
        const ProgramRun run = RunProjectIn(temp.file("Outside"));
        EXPECT_FALSE(run.timedOut) << c.listed;
        EXPECT_TRUE(run.Printed("in a")) << c.listed << "\n" << run.out << run.err;
        EXPECT_FALSE(run.Printed("in evil")) << c.listed << "\n" << run.out;
        EXPECT_EQ(run.out.find("is the root of the file system") != std::string::npos, c.refusedAloud)
            << c.listed << "\n" << run.out;
    }

    // A folder of the project that is a link into /proc leads nowhere either.
    std::filesystem::remove(temp.file("Projects/P/folder.project"));
    std::filesystem::create_directory_symlink("/proc/self/cwd", temp.file("Projects/P/Linked"));
    const ProgramRun run = RunProjectIn(temp.file("Outside"));
    EXPECT_TRUE(run.Printed("in a")) << run.out << run.err;
    EXPECT_FALSE(run.Printed("in evil")) << run.out;
}

}  // namespace
}  // namespace qs::test
