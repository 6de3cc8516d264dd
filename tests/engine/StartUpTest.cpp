/*
 * Tests how the engine starts up: how the program folder and settings file come from the
 * executable path and an optional home value, how a command name is found on a search path, how
 * command-line parameters choose the application mode, and what StartUp leaves in a
 * ProgramContext. The StartUpTest fixture points home at a fresh temporary folder. Each test
 * writes the settings file there before calling Start. The fixture's destructor turns off the
 * developer log and empties the drive table, so this process-wide state does not carry into the
 * next test.
 */
#include "engine/StartUp.h"

#include "engine/ProgramUtilities.h"
#include "engine/UiHost.h"
#include "platform/Path.h"
#include "services/DeveloperLogger.h"
#include "services/WindowsUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace qs::test {
namespace {

// A non-empty home wins; a null or empty home falls back to the executable's folder. Either way
// the result ends in exactly one slash, so "/srv/home" and "/srv/home/" both give "/srv/home/".
// The settings file is the executable's base name plus ".ini" inside that folder.
TEST(StartUpPathsTest, ProgramFolderComesFromHomeElseTheExecutable) {
    EXPECT_EQ(ProgramFolderFor("/opt/qs/quillstack", nullptr), "/opt/qs/");
    EXPECT_EQ(ProgramFolderFor("/opt/qs/quillstack", ""), "/opt/qs/");
    EXPECT_EQ(ProgramFolderFor("/opt/qs/quillstack", "/srv/home"), "/srv/home/");
    EXPECT_EQ(ProgramFolderFor("/opt/qs/quillstack", "/srv/home/"), "/srv/home/");
    EXPECT_EQ(SettingsFileFor("/srv/home/", "/opt/qs/quillstack"), "/srv/home/quillstack.ini");
}

TEST(StartUpPathsTest, AProgramStartedByNameIsFoundOnItsSearchPathNotInTheCurrentFolder) {
    // Without /proc the command line is all that tells where the program
    // lies; its folder is where the window library is loaded from.
    ScopedTempDir temp;
    // Both files share one name; the decoy sits in the folder that becomes current, so a bare name
    // must not resolve to it.
    const std::string install = temp.file("install/quillstack");
    const std::string decoy = temp.file("work/quillstack");
    writeFile(install, "#!/bin/sh\n");
    writeFile(decoy, "#!/bin/sh\n");
    // Only install and decoy get owner permissions below; per the first expectation, this file in
    // bin is passed over even though its folder comes earlier on the search path.
    writeFile(temp.file("bin/not-executable/quillstack"), "");
    std::filesystem::permissions(install, std::filesystem::perms::owner_all);
    std::filesystem::permissions(decoy, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(temp.file("links"));
    std::filesystem::create_symlink(install, temp.file("links/qs"));
    const std::string bin = temp.file("bin/not-executable");
    // Comparisons use canonical paths because the function's answer is compared against a fully
    // resolved path, even when reached through the link.
    const std::string installed = std::filesystem::canonical(install).string();
    const std::string previous = std::filesystem::current_path().string();
    // Moved so that a bare name could reach the decoy; EXPECT rather than ASSERT keeps the test
    // running to the restore at the end.
    std::filesystem::current_path(temp.file("work"));
    // Search path entries are split at colons and tried in order: a missing folder, a folder whose
    // file is not runnable, then install.
    EXPECT_EQ(ProgramFileOfCommand("quillstack", temp.file("nowhere") + ":" + bin + ":" + temp.file("install")),
              installed)
        << "the first folder that holds a runnable file of the name";
    EXPECT_EQ(ProgramFileOfCommand("qs", temp.file("links")), installed) << "a link leads to the program's folder";
    // A name with a slash is not searched for, so an empty search path still works, and the link
    // is followed to the installed file.
    EXPECT_EQ(ProgramFileOfCommand(temp.file("links/qs"), ""), installed);
    EXPECT_EQ(ProgramFileOfCommand("quillstack", temp.file("nowhere")), "")
        << "not the file of that name in the current folder";
    // A leading "./" makes the name a path relative to the current folder, so here the decoy is
    // the right answer.
    EXPECT_EQ(ProgramFileOfCommand("./quillstack", ""), std::filesystem::canonical(decoy).string())
        << "a path is taken as written";
    std::filesystem::current_path(previous);
}

// The file in a folder named "run=odd" shows that a bare file path is never read as a switch;
// folder ends in a slash because ChooseAppMode takes it as the program folder.
class ModeChoiceTest : public ::testing::Test {
protected:
    ModeChoiceTest() {
        writeFile(temp.file("here.script"), "[Main]\r\n");
        writeFile(temp.file("Projects/P/a.script"), "[Main]\r\n");
        writeFile(temp.file("run=odd/b.script"), "[Main]\r\n");
        folder = temp.path().string() + "/";
    }
    ScopedTempDir temp;
    std::string folder;
};

// Switch names match in any case, and /run outranks /edit and /target to give Unattended. A bare
// file that exists, absolute or below the folder, gives Open; a missing file, or words that are
// not switches, leave Normal.
TEST_F(ModeChoiceTest, SwitchesAndBareFilesChooseTheMode) {
    const std::string here = temp.file("here.script");
    // Rebuilt below as "/" plus the rest, this path begins with a slash like a switch and contains
    // "run=", yet it must still choose Open.
    const std::string odd = temp.file("run=odd/b.script");
    const struct {
        std::vector<std::string> params;
        AppMode mode;
    } cases[] = {
        {{}, AppMode::Normal},
        {{"/EDIT=x.script"}, AppMode::Editor},
        {{"/Read=a"}, AppMode::Read},
        {{"/oPeN=a"}, AppMode::Open},
        {{"/edit=a", "/run=b"}, AppMode::Unattended},
        {{"/target=t", "/RUN=p"}, AppMode::Unattended},
        {{here}, AppMode::Open},
        {{"Projects/P/a.script"}, AppMode::Open},
        {{"missing.txt"}, AppMode::Normal},
        {{"restore", "1", "script", "p", "f"}, AppMode::Normal},
        // A bare file is opened, whatever its path looks like.
        {{"/" + odd.substr(1)}, AppMode::Open},
    };
    for (const auto& c : cases) {
        const ModeChoice choice = ChooseAppMode(c.params, folder);
        EXPECT_EQ(choice.mode, c.mode) << (c.params.empty() ? "(none)" : c.params.front());
    }
}

// For a bare file the first parameter becomes "/open=" plus the text as given, while file holds
// the resolved path: an absolute one unchanged, a relative one joined to the program folder. A
// /edit switch also fills file from its value.
TEST_F(ModeChoiceTest, BareFileGetsTheOpenPrefixAndItsFile) {
    ModeChoice choice = ChooseAppMode({temp.file("here.script")}, folder);
    EXPECT_EQ(choice.params.front(), "/open=" + temp.file("here.script"));
    EXPECT_EQ(choice.file, temp.file("here.script"));

    choice = ChooseAppMode({"Projects/P/a.script"}, folder);
    EXPECT_EQ(choice.params.front(), "/open=Projects/P/a.script");
    EXPECT_EQ(choice.file, folder + "Projects/P/a.script") << "found below the program folder";

    choice = ChooseAppMode({"/edit=" + temp.file("here.script")}, folder);
    EXPECT_EQ(choice.file, temp.file("here.script"));
}

class StartUpTest : public ::testing::Test {
protected:
    ~StartUpTest() override {
        DisableDeveloperLog();
        SetDriveTable({});
    }

    // The executable path names a folder that does not exist, so every folder the tests check must
    // come from home; home is a member, so its c_str stays valid during the call.
    void Start(std::vector<std::string> params = {}) {
        StartUpInput input;
        input.executablePath = "/nowhere/bin/quillstack";
        input.home = home.c_str();
        input.params = std::move(params);
        StartUp(program, input, errors);
    }

    ScopedTempDir temp;
    // Members initialise in declaration order: home reads temp, and program takes ui, so each must
    // be declared after what it uses.
    std::string home = temp.path().string();
    HeadlessUiHost ui;
    ProgramContext program{ui};
    std::ostringstream errors;
};

TEST_F(StartUpTest, PreparesFoldersOptionsLanguageHostAndMode) {
    // The settings file maps drive Q to home, and the /run value uses a Q: path, so the drive
    // table must be filled before the mode parameters are handled.
    writeFile(temp.file("quillstack.ini"), "[Main]\r\nErrorStop=False\r\nLogAuto=1\r\n[Drives]\r\nQ=" + home + "\r\n");
    Start({"/run=Q:\\Projects\\P"});
    const ProgramState& state = program.state;
    EXPECT_EQ(state.BaseDir, home + "/");
    EXPECT_EQ(state.BaseDirNoSlash, home);
    EXPECT_EQ(state.SettingsFile, home + "/quillstack.ini");
    EXPECT_FALSE(state.options.ErrorStop) << "console builds read the user's options too";
    EXPECT_TRUE(state.options.LogAuto);
    EXPECT_EQ(state.Mode, AppMode::Unattended);
    EXPECT_EQ(program.lang.LangLog("!#2026"), "Script time:");
    EXPECT_EQ(state.LanguageName, "_default");
    const HostValues& host = program.globals.Host;
    EXPECT_EQ(host.WindowsDir, home + "/Windows");
    EXPECT_EQ(host.Wow64, "False");
    EXPECT_FALSE(host.TempDir.empty());
    EXPECT_EQ(DriveFolder('Q').value_or(""), home) << "the drive table is in place before any script path";
    // LogAuto alone does not create the developer log; that needs the debug setting shown in the
    // last test.
    EXPECT_FALSE(std::filesystem::exists(temp.file("Quillstack.log")));
}

// Nothing of one program leaks into the next: a test or a second program
// starts from an empty registry and the default host.
TEST_F(StartUpTest, EachProgramOwnsItsRegistryAndItsDetectedSystem) {
    // The Wow64 setting applies only to the program that started with it.
    writeFile(temp.file("quillstack.ini"), "[Host]\r\nWow64=True\r\n");
    Start();
    ASSERT_TRUE(RegWriteValue("HKCU", "Software\\Test", "0x1", "v", {"", "", "", "", "", "first"}, program.registry));
    ASSERT_TRUE(program.state.System.SwitchWow64Redirection(true));

    // A second context built without StartUp sees neither the registry value nor the changed
    // system state of the first.
    HeadlessUiHost otherUi;
    ProgramContext other{otherUi};
    EXPECT_EQ(RegReadValue(other.registry, "HKCU", "Software\\Test", "v"), std::nullopt);
    EXPECT_EQ(other.state.System.RunningUnderWow64, "False");
    EXPECT_FALSE(other.state.System.RedirectionDisabled);

    EXPECT_EQ(RegReadValue(program.registry, "HKCU", "Software\\Test", "v"), "first");
    // Reset keeps the redirection switch, because the detected system belongs to the program.
    program.state.Reset();
    EXPECT_TRUE(program.state.System.RedirectionDisabled) << "the detected system belongs to the program, not to a build";
}

TEST_F(StartUpTest, DeveloperLogIsWrittenInTheProgramFolderWhenAskedFor) {
    // Blanks around the value and upper case are still read as true.
    writeFile(temp.file("quillstack.ini"), "[Main]\r\nDebugLogEnabled= TRUE \r\n");
    Start({"/run=x", "/debug"});
    // The log is turned off before its file is read.
    DisableDeveloperLog();
    const std::string text = readFile(temp.file("Quillstack.log"));
    EXPECT_NE(text.find("Quillstack 078 - "), std::string::npos);
    // The header and each parameter end with CRLF, one parameter per line.
    EXPECT_NE(text.find("Parameters: \r\n/run=x\r\n/debug\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qs::test
