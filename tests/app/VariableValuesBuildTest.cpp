// Values that reach script lines through variables, in console builds of the
// real program: folders, interface values and a script's own settings.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

class VariableValuesBuildTest : public ProgramRunFixture {
protected:
    ProgramRun Run(const std::vector<std::string>& args) { return Start(args, {}, std::chrono::minutes(2)); }

    /// Runs the build with "/log=" and returns the page.
    std::string BuildLog(const std::vector<std::string>& args, ProgramRun& run) {
        const std::string logFile = Home() + "/log.html";
        std::vector<std::string> withLog = args;
        withLog.push_back("/log=" + logFile);
        run = Run(withLog);
        return readFile(logFile);
    }
};

bool LogWarns(const std::string& html) { return html.find("[Warning]") != std::string::npos; }

TEST_F(VariableValuesBuildTest, ScriptsNoWarningQuietsItsOwnLinesAndEndsWithIt) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    Write("Projects/P/a.txt", "a");
    Write("Projects/P/b.txt", "b");
    // Copying over an existing file with PRESERVE keeps the target: a warning.
    const std::string keep = "FileCopy,%ProjectDir%\\a.txt,%ProjectDir%\\b.txt,PRESERVE";
    Script("Projects/P/quiet.script", "Title=Quiet\r\nNoWarning=True", {keep});
    Script("Projects/P/loud.script", "Title=Loud", {keep});
    // A quiet script called with Exec must not quiet the lines of its caller.
    Script("Projects/P/caller.script", "Title=Caller", {"Exec,%ProjectDir%\\quiet.script", keep});

    struct Case {
        std::string script;
        bool warns;
    } const cases[] = {{"quiet", false}, {"loud", true}, {"caller", true}};
    for (const Case& c : cases) {
        ProgramRun run;
        const std::string html = BuildLog({"/run=" + Home() + "/Projects/P/" + c.script + ".script"}, run);
        EXPECT_EQ(run.status, 0) << c.script << run.out << run.err;
        ASSERT_FALSE(html.empty()) << c.script << run.out << run.err;
        EXPECT_EQ(LogWarns(html), c.warns) << c.script << "\n" << run.out;
        EXPECT_EQ(readFile(Home() + "/Projects/P/b.txt"), "b") << c.script;
    }
}

// Variables removed one by one (Set to NIL) leave the others in their order:
// a value that names a later variable is still expanded by it, a name set
// again after its removal comes last, and the log lists what is left.
TEST_F(VariableValuesBuildTest, VariablesRemovedOneByOneLeaveTheRestInOrder) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 8; ++i) lines.push_back("Set,%v" + std::to_string(i) + "%," + std::to_string(i));
    for (const char* line : {"Set,%a%,%b%", "Set,%b%,B", "Set,%v2%,NIL", "Set,%v4%,NIL",
                             "Echo,first [%a%] [%v1%%v2%%v3%%v4%%v5%]", "Set,%v2%,again"})
        lines.push_back(line);
    // More than half the rows gone: the gaps are closed on the way.
    for (const char* name : {"%v1%", "%v3%", "%v5%", "%v6%", "%v7%"})
        lines.push_back(std::string("Set,") + name + ",NIL");
    lines.push_back("Echo,second [%a%] [%v2%%v8%%v6%]");
    const std::string script = Script("Projects/P/gaps.script", "Title=Gaps", lines);

    ProgramRun run;
    const std::string html = BuildLog({"/run=" + script}, run);

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.Printed("first [B] [1%v2%3%v4%5]")) << run.out;
    EXPECT_TRUE(run.Printed("second [B] [again8%v6%]")) << run.out;
    for (const char* kept : {"<td>%v2%</td><td>again</td>", "<td>%v8%</td><td>8</td>", "<td>%a%</td><td>%b%</td>"})
        EXPECT_NE(html.find(kept), std::string::npos) << kept;
    for (const char* gone : {"<td>%v1%</td>", "<td>%v4%</td>", "<td>%v7%</td>"})
        EXPECT_EQ(html.find(gone), std::string::npos) << gone;
}

TEST_F(VariableValuesBuildTest, ScriptInNoProjectHasItsFolderAsProjectFolder) {
    const std::string folder = Home() + "/Loose";
    const std::string script = Script("Loose/one.script", "Title=One",
                                      {"DirMake,%ProjectDir%\\made", "Set,%kept%,7,PERMANENT",
                                       "If,ExistDir,%ProjectDir%\\made,Echo,made where it belongs"});

    const ProgramRun run = Run({"/run=" + script});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::is_directory(folder + "/made")) << run.out;
    EXPECT_FALSE(fs::exists(folder + "/script.project/made")) << run.out;
    EXPECT_TRUE(run.Printed("made where it belongs")) << run.out;
    // The value is kept for the next run of the script.
    EXPECT_NE(readFile(folder + "/script.project").find("%kept%=7"), std::string::npos) << run.out;
}

TEST_F(VariableValuesBuildTest, PermanentValueThatCannotBeWrittenFailsTheLine) {
    // Where the project file would be there is a folder: nothing can be written.
    fs::create_directories(Home() + "/Loose/script.project");
    const std::string script = Script("Loose/one.script", "Title=One", {"Set,%kept%,7,PERMANENT"});

    const ProgramRun run = Run({"/run=" + script});

    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_FALSE(run.Printed("SetVar - Sucessfuly changed the value of [%kept%] to: [7]")) << run.out;
    EXPECT_TRUE(run.Printed("Cannot write file \"%BaseDir%/Loose/script.project\". Access is denied.:  "
                            "[Set,%kept%,7,PERMANENT]"))
        << run.out;
}

TEST_F(VariableValuesBuildTest, ProjectFolderNamesKeepTheLinesThatUseThem) {
    const std::string names[] = {"dq \"x\" y", "comma,name", "hash#$qmark", "per%ProjectTitle%cent", "\"lead"};
    for (const std::string& name : names) {
        const std::string project = Home() + "/Projects/" + name;
        Write("Projects/" + name + "/script.project", "[Main]\r\nTitle=T\r\nTargetDir=%ProjectDir%\\Target\r\n");
        Script("Projects/" + name + "/s.script", "Title=S",
               {"FileCreateBlank,%ProjectDir%\\project.txt", "FileCreateBlank,%ScriptDir%\\script.txt",
                "DirMake,%TargetDir%", "FileCreateBlank,%TargetDir%\\target.txt",
                "If,ExistFile,%ScriptFile%,Echo,found myself"});

        const ProgramRun run = Run({"/run=" + project + "/s.script"});

        EXPECT_EQ(run.status, 0) << name << "\n" << run.out << run.err;
        for (const char* made : {"/project.txt", "/script.txt", "/Target/target.txt"})
            EXPECT_TRUE(fs::exists(project + made)) << name << made << "\n" << run.out;
        EXPECT_TRUE(run.Printed("found myself")) << name << "\n" << run.out;
        // Nothing lands beside the project folder.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Home() + "/Projects"))
            ++entries;
        EXPECT_EQ(entries, static_cast<std::size_t>(&name - names + 1)) << name << "\n" << run.out;
    }
}

TEST_F(VariableValuesBuildTest, InterfaceValueReachesTheCommandAsOneItem) {
    struct Case {
        std::string saved;  ///< the value field as the interface section holds it
        std::string value;  ///< what the command receives
    } const cases[] = {
        {"\"one,two\"", "one,two"},
        {"\"say \"\"hi\"\", twice\"", "say \"hi\", twice"},
        {"\"%scripttitle%,2\"", "Box,2"},
        {"line#$cescaped", "line,escaped"},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::string folder = "Projects/P" + std::to_string(++number);
        Write(folder + "/script.project", "[Main]\r\nTitle=P\r\n");
        const std::string script =
            Write(folder + "/box.script", "[Main]\r\nTitle=Box\r\n[Interface]\r\nbox=Name,1,0,10,10,200,21," +
                                              c.saved + "\r\n[process]\r\nFileCreateBlank,%ScriptDir%\\%box%.txt\r\n" +
                                              "Echo,[%box%]\r\n");

        const ProgramRun run = Run({"/run=" + script});

        EXPECT_EQ(run.status, 0) << c.saved << "\n" << run.out << run.err;
        EXPECT_TRUE(fs::exists(Home() + "/" + folder + "/" + c.value + ".txt")) << c.saved << "\n" << run.out;
        EXPECT_TRUE(run.Printed("[" + c.value + "]")) << c.saved << "\n" << run.out;
    }
}

}  // namespace
}  // namespace qs::test
