// The real program in console builds: how a script finds its sections, how
// a script started by Exec hands its outcome to its caller, and which lines
// the parameter-count check calls not valid.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace qs::test {
namespace {

// Every complaint of the parameter-count check starts with this text, followed by the line as
// written and a closing "]"; the tests append both, so a match names one exact line.
constexpr const char* kNotValid = "Syntax was not valid: [";

// Each test runs the real program with "/run=" on one script under Projects/P; an optional
// settings file beside it changes how errors and parameter counts are treated.
class ScriptCallsBuildTest : public ProgramRunFixture {
protected:
    // Each script sits in Projects/P, so each test first needs that folder's script.project with a
    // [Main] title.
    void SetUp() override { Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n"); }

    // Gives each run up to two minutes before the fixture treats it as timed out.
    ProgramRun Run(const std::string& script) { return Start({"/run=" + script}, {}, std::chrono::minutes(2)); }

    /// The settings file, named after the executable.
    void Settings(const std::string& text) {
        // The settings file must carry the executable's base name plus ".ini", so any folder part
        // of the path is cut off here.
        const std::string program = QS_TEST_PROGRAM;
        // If the path had no "/", find_last_of would return npos; npos + 1 wraps to 0, so the
        // whole name would be kept.
        Write(program.substr(program.find_last_of('/') + 1) + ".ini", text);
    }
};

// The caller registers an exit command that runs its own [Report] section, then Execs
// called.script. The status the caller's Report prints shows how the called script's end reached
// the caller.
TEST_F(ScriptCallsBuildTest, ExecHandsAnErrorOrStopOfTheCalledScriptToItsCaller) {
    // The caller's script-exit command receives the caller's status as its
    // last Run parameter.
    const std::string caller = Write("Projects/P/caller.script",
                                     "[Main]\r\nTitle=Caller\r\n"
                                     "[process]\r\n"
                                     "System,OnScriptExit,Run,%ScriptFile%,Report\r\n"
                                     "Exec,%ScriptDir%\\called.script\r\n"
                                     "Echo,caller went on\r\n"
                                     "[Report]\r\n"
                                     "Echo,caller status #1\r\n");
    // Each case gives the called script's first line, the status the caller's Report should print,
    // and whether each script goes past the point where that line ran.
    const struct {
        const char* calledLine;
        const char* status;
        bool calledGoesOn;
        bool callerGoesOn;
    } cases[] = {
        {"Echo,fine", "DONE", true, true},
        // Exit ends only the called script: a normal end for the caller.
        {"Exit,leaving", "DONE", false, true},
        {"Run,%ScriptFile%,NoSuchSection", "ERROR", false, false},
        {"Halt,halting", "COMMAND", false, false},
    };
    // called.script is rewritten before each case, while caller.script is written once and reused.
    for (const auto& c : cases) {
        Script("Projects/P/called.script", "Title=Called", {c.calledLine, "Echo,called went on"});
        const ProgramRun run = Run(caller);
        // #1 in [Report] receives the status, so "Echo,fine" must print "caller status DONE".
        // "Halt,halting" must print "caller status COMMAND" and stop both scripts.
        EXPECT_TRUE(run.Printed(std::string("caller status ") + c.status)) << c.calledLine << "\n" << run.out;
        EXPECT_EQ(run.Printed("caller went on"), c.callerGoesOn) << c.calledLine << "\n" << run.out;
        EXPECT_EQ(run.Printed("called went on"), c.calledGoesOn) << c.calledLine << "\n" << run.out;
    }
}

// Both scripts register an exit command of the same name. The called one then runs a section that
// does not exist, so a shared exit command or a leaked error status would show up here.
TEST_F(ScriptCallsBuildTest, CalledScriptKeepsItsOwnExitCommandAndTheCallersStatusAfterANormalEnd) {
    const std::string caller = Write("Projects/P/caller.script",
                                     "[process]\r\n"
                                     "System,OnScriptExit,Run,%ScriptFile%,Report\r\n"
                                     "Exec,%ScriptDir%\\called.script\r\n"
                                     "[Report]\r\n"
                                     "Echo,caller status #1\r\n");
    Write("Projects/P/called.script",
          "[process]\r\n"
          "System,OnScriptExit,Run,%ScriptFile%,Report\r\n"
          "Run,%ScriptFile%,NoSuchSection\r\n"
          "[Report]\r\n"
          "Echo,called status #1\r\n");
    // With ErrorStop off, the failed Run prints its error but lets both scripts end normally.
    Settings("[Main]\r\nErrorStop=False\r\n");

    const ProgramRun run = Run(caller);

    // Without ErrorStop the error halts nothing: both scripts end normally,
    // each running its own exit command once.
    EXPECT_TRUE(run.Printed("called status DONE")) << run.out;
    EXPECT_TRUE(run.Printed("caller status DONE")) << run.out;
    // Even though both scripts report DONE, the program's exit status must still be 1, so the
    // error counts toward the final result.
    EXPECT_EQ(run.status, 1);
}

// Section headers with trailing blanks, a ";" note, leading blanks and a tab, mixed case, or
// blanks inside the brackets must still name "process". [Main] and [Variables] are written with
// their own note and blanks too.
TEST_F(ScriptCallsBuildTest, SectionHeadersAreReadTrimmedAndNamedUpToTheirBracket) {
    const struct {
        const char* header;
    } cases[] = {{"[process] "}, {"[Process] ;note"}, {"  [PROCESS]\t"}, {"[ process ]"}};
    for (const auto& c : cases) {
        const std::string script = Write("Projects/P/one.script",
                                         "[Main] ;the header\r\nTitle=One\r\n"
                                         "[Variables]  \r\n%greeting%=hello\r\n" +
                                             std::string(c.header) +
                                             "\r\n"
                                             "Echo,%greeting% from process\r\n"
                                             "If,ExistSection,%ScriptFile%,Sub,Run,%ScriptFile%,Sub\r\n"
                                             "Exec,%ScriptFile%,Sub\r\n"
                                             "  [Sub] ; called\r\n"
                                             "Echo,in sub\r\n"
                                             "[Other]\r\n"
                                             "Echo,never\r\n");
        // The checks below need [Variables] to have been read ("hello"). They also need Sub to be
        // found by ExistSection, run by Run and run by Exec, which gives "in sub" exactly twice.
        // The section after Sub must never run.
        const ProgramRun run = Run(script);
        EXPECT_EQ(run.status, 0) << c.header << "\n" << run.out;
        EXPECT_TRUE(run.Printed("hello from process")) << c.header << "\n" << run.out;
        const std::vector<std::string> out = run.OutLines();
        EXPECT_EQ(std::count(out.begin(), out.end(), "in sub"), 2) << c.header << "\n" << run.out;
        EXPECT_FALSE(run.Printed("never")) << c.header << "\n" << run.out;
    }
}

// "[process" has no closing bracket, so it names no section. The process section cannot be found,
// and a warning quotes the raw header inside its own brackets.
TEST_F(ScriptCallsBuildTest, HeaderWithoutItsBracketIsNamedInAWarning) {
    const std::string script = Write("Projects/P/one.script",
                                     "[Main]\r\nTitle=One\r\n"
                                     "[process\r\n"
                                     "Echo,never\r\n");

    const ProgramRun run = Run(script);

    EXPECT_FALSE(run.Printed("never")) << run.out;
    EXPECT_NE(run.out.find("Section header cannot be read: [[process] in file: ["), std::string::npos) << run.out;

    // A Run of a section the file cannot name says so too, before its error.
    const std::string caller = Script("Projects/P/caller.script", "Title=Caller", {"Run,%ScriptDir%\\one.script,process"});
    const ProgramRun called = Run(caller);
    EXPECT_NE(called.out.find("Section header cannot be read: [[process]"), std::string::npos) << called.out;
    EXPECT_EQ(called.status, 1);
}

// Each line in valid must pass the parameter-count check, and each line in notValid must be named
// in a complaint.
TEST_F(ScriptCallsBuildTest, ParameterCountAcceptsEveryDocumentedFormAndNamesTheOthers) {
    Settings("[Main]\r\nParameterCount=True\r\n");
    // The lines are checked as they are met; a block that never runs keeps
    // them from acting.
    const std::vector<std::string> valid = {
        "Message,hello",
        "Message,hello,warning",
        "Message,hello,warning,5",
        "IniRead,a.ini,Section,Key,%v%",
        "IniRead,a.ini,Section,Key,%v%,default",
        "TxtAddLine,a.txt,line,Append",
        "TxtAddLine,a.txt,line,Place,2",
        "TxtAddLine,a.txt,line,Place,2,unicode",
        "StrFormat,INC,%n%",
        "StrFormat,INC,%n%,2",
        "StrFormat,FLOOR,%n%,4",
        "StrFormat,DATE,%d%,yyyy",
        "StrFormat,MID,abc,1,2,%v%",
        "Hive,Load,a.hiv",
        "Hive,Unload",
        "Hive,Write,0x1,Key",
        "Hive,Write,0x7,Key,Name,a,b,c",
        "Hive,Delete,Key",
        "Hive,Delete,Key,Name",
        "Hive,Read",
        "Exec,other.script",
        "Exec,other.script,Sub,p1",
        "Encode,x.script,Folder,a.txt",
        "Encode,x.script,Folder,a.txt,CodecQSZip",
        "DirCopy,a,b,NOWARN,PRESERVE",
        "DirCopy,a,b,NOREC,SHOW",
        "RegWrite,HKLM,0x0,Key",
        "RegWrite,HKLM,0x0,Key,Name",
        "RegWrite,HKLM,0x3,Key",
        "RegWrite,HKLM,0x3,Key,Name",
        "RegWrite,HKLM,0x3,Key,Name,0a,0b",
        "RegWrite,HKLM,0x7,Key",
        "RegWrite,HKLM,0x4,Key,Name,1",
        "RegWriteNext,HKLM,0x1,Key",
        "RegWriteNext,HKLM,0x7,Key,a,b",
        "FileCopy,a,b,PRESERVE,NOWARN",
        "Loop,Break",
        "If,Not,ExistFile,x,Echo,y",
    };
    const std::vector<std::string> notValid = {
        "Message",
        "IniRead,a.ini,Section,Key",
        "TxtAddLine,a.txt,line",
        "StrFormat,INC",
        "StrFormat,INC,%n%,2,3",
        "Hive,Unload,a.hiv",
        "Hive,Load",
        "Hive,Delete,Key,Name,More",
        "Exec",
        "Encode,x.script,Folder",
        "DirCopy,a,b,c",
        "RegWrite,HKLM,0x0,Key,Name,data",
        "RegWrite,HKLM,0x4,Key,Name",
        "RegWriteNext,HKLM,0x1",
        "FileCopy,a,b,c",
    };
    // The lines sit inside an If whose condition (1 equal to 2) is false. They are checked as they
    // are met but never act, so nothing touches the registry or files.
    std::vector<std::string> lines = {"If,1,Equal,2,Begin"};
    lines.insert(lines.end(), valid.begin(), valid.end());
    lines.insert(lines.end(), notValid.begin(), notValid.end());
    lines.push_back("End");
    lines.push_back("Echo,done");
    const std::string script = Script("Projects/P/one.script", "Title=One", lines);

    const ProgramRun run = Run(script);

    // Reaching "Echo,done" shows that the whole block was walked and that no complaint halted the
    // script.
    ASSERT_TRUE(run.Printed("done")) << run.out;
    for (const std::string& line : valid)
        EXPECT_FALSE(run.Printed(kNotValid + line + "]")) << line;
    for (const std::string& line : notValid)
        EXPECT_TRUE(run.Printed(kNotValid + line + "]")) << line;
    // The opening If line itself has a valid form and must not be named.
    EXPECT_FALSE(run.Printed(std::string(kNotValid) + "If,1,Equal,2,Begin]"));
}

}  // namespace
}  // namespace qs::test
