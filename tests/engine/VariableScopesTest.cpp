/*
 * Tests the variable scopes of a run: the program, project and script stores that RunVariables
 * builds from the settings file, the project file and a script's own rows, and how lines expand
 * against them. The fixture points ProgramState and the project at a fresh temporary directory and
 * fixes today's date. StartScript repeats what a section runner does before each script: refill
 * ScriptVarsOri, clear ScriptVars, then RebuildVariables. GlobalVariableStores outlives any one
 * RunVariables, so BuildStores, ReleaseStores and a second RunVariables can be checked against the
 * same stores.
 */
#include "engine/RunVariables.h"

#include "engine/LineExpansion.h"
#include "MemoryExpansionScope.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace qs {
namespace {

using test::MemoryExpansionScope;
using test::ScopedTempDir;
using test::writeFile;

class VariableScopesTest : public ::testing::Test {
protected:
    VariableScopesTest() {
        // BaseDir keeps its trailing slash here; the %BaseDir% constant drops it, as
        // ProgramConstants shows for "/opt/a,b/".
        state.BaseDir = dir.path().string() + "/";
        state.SettingsFile = dir.file("quillstack.ini");
        run.Project.ProjectTitle = "P";
        run.Project.ProjectFile = dir.file("Projects/P/script.project");
        run.Project.ProjectDir = dir.file("Projects/P");
        // A fixed date keeps %Day%, %Month% and %Year% predictable: 2009-3-5 gives "5", "3" and
        // "2009", with no leading zero.
        run.Today = [] { return EncodeDateTime(2009, 3, 5); };
    }

    // What the section runner does before a script's lines: the script's own
    // variables as written, then the rebuild.
    void StartScript(const VariableRows& scriptVariables) {
        // Clearing first means rows of an earlier StartScript, such as Mac or %late%, do not reach
        // the next script.
        run.ScriptVarsOri.Clear();
        for (const auto& [name, value] : scriptVariables) run.ScriptVarsOri.SetVar(name, value);
        // ScriptVars is emptied before the rebuild, so afterwards it holds only what the layered
        // stores and ScriptVarsOri give it.
        run.ScriptVars.Clear();
        run.RebuildVariables();
    }

    ScopedTempDir dir;
    ProgramState state;
    GlobalVariableStores globals;
    // The language-text lookup answers only "!#2045"; a line's "$#2045" expands to "Text" through
    // it, and a RunVariables built without it yields "".
    RunVariables run{globals, state, [](std::string_view id) { return id == "!#2045" ? "Text" : ""; }};
};

TEST_F(VariableScopesTest, ProgramConstants) {
    state.BaseDir = "/opt/a,b/";
    state.Mode = AppMode::Unattended;
    // Host values become constants with trailing slashes dropped ("/win/Windows/" to
    // "/win/Windows", "/tmp/qs-1/" to "/tmp/qs-1") and commas escaped as "#$c" ("u,v" to "u#$cv").
    globals.Host = {"/win/Windows/", "/win/Windows/System32", "/win/Program Files", "/win/P,64", "False",
                    "/win/wow/", "x86", "Windows XP", "/tmp/qs-1/", "/home/u", "u,v"};
    // The constants come in a fixed order, which the row comparison checks along with the version
    // and build values that do not depend on the fixture.
    run.BuildProgramStores(true);
    EXPECT_EQ(globals.ProgramConst.Rows(), (VariableRows{
                                               {"%BaseDir%", "/opt/a#$cb"},
                                               {"%Tools%", "/opt/a#$cb/Projects/Tools"},
                                               {"%TempDir%", "/tmp/qs-1"},
                                               {"%WindowsDir%", "/win/Windows"},
                                               {"%WindowsSystemDir%", "/win/Windows/System32"},
                                               {"%ProgramFilesDir%", "/win/Program Files"},
                                               {"%Programs64%", "/win/P#$c64"},
                                               {"%UserProfile%", "/home/u"},
                                               {"%UserName%", "u#$cv"},
                                               {"%Wow64%", "False"},
                                               {"%Wow64Dir%", "/win/wow"},
                                               {"%ProcessorType%", "x86"},
                                               {"%HostOS%", "Windows XP"},
                                               {"%Day%", "5"},
                                               {"%Month%", "3"},
                                               {"%Year%", "2009"},
                                               {"%Version%", "078"},
                                               {"%Build%", "2009-Sep-01 09:00"},
                                               {"%AppMode%", "qsaUnattended"},
                                           }));
    // Each mode's name is "qsa" followed by the mode; Unattended is already checked through
    // %AppMode% above.
    for (auto [mode, name] : {std::pair{AppMode::Normal, "qsaNormal"}, {AppMode::Editor, "qsaEditor"},
                              {AppMode::Read, "qsaRead"}, {AppMode::Open, "qsaOpen"}})
        EXPECT_EQ(AppModeName(mode), name);
}

TEST_F(VariableScopesTest, ProjectConstantsExpandTheOnesBeforeThem) {
    TVariablesManager store("ProjectConsts");
    // Each value is expanded by the rows stored before it, so "/out/%ProjectTitle%" becomes
    // "/out/My#$cBuild" with the title's comma already escaped, while %IsoDir% is stored before
    // %IsoFileName% and keeps the reference unexpanded.
    FillProjectConstants(store, {"My,Build", "/p/script.project", "/p", "/out/%ProjectTitle%", "%TargetDir%/src",
                                 "%ProjectDir%/%ProjectTitle%.iso", "%IsoFileName%", });
    EXPECT_EQ(store.Rows(), (VariableRows{
                                {"%ProjectTitle%", "My#$cBuild"},
                                {"%ProjectDir%", "/p"},
                                {"%TargetDir%", "/out/My#$cBuild"},
                                {"%SourceDir%", "/out/My#$cBuild/src"},
                                {"%IsoFile%", "/p/My#$cBuild.iso"},
                                {"%IsoDir%", "%IsoFileName%"},  // set after it: stays
                                {"%IsoFileName%", "%ProjectTitle%.iso"},
                            }));
}

// Settings, project and script variables build on each other, and editing the
// settings file between two scripts of one build reaches the second script.
TEST_F(VariableScopesTest, LayeredVariablesFollowTheirFiles) {
    // Only the [Variables] section counts, so [Main]'s %s% is ignored; "a#$cb" is unescaped to
    // "a,b", and Cp, a name without percent signs, is a macro that moves to GlobalMacros with its
    // blank escaped as "#$s".
    writeFile(state.SettingsFile, "[Main]\r\n%s%=ignored\r\n[Variables]\r\n%s%=one\r\n%e%=a#$cb\r\nCp=FileCopy,a b\r\n");
    writeFile(run.Project.ProjectFile, "[Variables]\r\n%t%=%s%-two\r\n");
    // TargetDir holds an unexpanded reference that becomes "P/out" once the script's variables are
    // layered.
    run.Project.TargetDir = "%ProjectTitle%/out";
    run.BuildStores();
    // BuildStores leaves no global merge pending.
    EXPECT_FALSE(run.GlobalMergePending);
    EXPECT_EQ(globals.ProgramVars.GetVar("%e%"), "a,b");
    EXPECT_FALSE(globals.ProgramVars.key.empty());  // the file read is remembered
    EXPECT_TRUE(globals.ProgramVars.built && globals.ProjectVars.built);
    EXPECT_EQ(run.GlobalMacros.GetVar("cp"), "FileCopy,a#$sb");
    EXPECT_FALSE(run.GlobalVars.Exists("Cp"));

    // Trace: %u% is "%t%!", %t% is "%s%-two" and %s% is "one", giving "one-two!"; %late% names
    // %later%, defined below it, so it stays; Mac becomes "Echo,one-two!" in the script macros.
    StartScript({{"%u%", "%t%!"}, {"Mac", "Echo,%u%"}, {"%late%", "%later%"}, {"%later%", "x"}});
    EXPECT_EQ(run.ScriptVars.GetVar("%t%"), "one-two");
    EXPECT_EQ(run.ScriptVars.GetVar("%TargetDir%"), "P/out");
    EXPECT_EQ(run.ScriptVars.GetVar("%u%"), "one-two!");
    EXPECT_EQ(run.ScriptVars.GetVar("%late%"), "%later%");  // defined below it
    EXPECT_EQ(run.ScriptMacros.GetVar("Mac"), "Echo,one-two!");
    // ScriptVarsOri keeps values as written and gains %QSLanguage%, "_default" while the fixture
    // sets no language.
    EXPECT_EQ(run.ScriptVarsOri.GetVar("%QSLanguage%"), "_default");
    EXPECT_EQ(run.ScriptVarsOri.GetVar("%u%"), "%t%!");

    // Rewriting the settings file between scripts is seen by the next StartScript: %s% is now
    // "uno", and %e%, gone from the file, is gone from the script.
    writeFile(state.SettingsFile, "[Variables]\r\n%s%=uno\r\n");
    StartScript({{"%u%", "%t%!"}});
    EXPECT_EQ(run.ScriptVars.GetVar("%t%"), "uno-two");
    EXPECT_EQ(run.ScriptVars.GetVar("%u%"), "uno-two!");
    EXPECT_FALSE(run.ScriptVars.Exists("%e%"));

    // A project file edit is picked up the same way, giving "uno-dos".
    writeFile(run.Project.ProjectFile, "[Variables]\r\n%t%=%s%-dos\r\n");
    StartScript({});
    EXPECT_EQ(run.ScriptVars.GetVar("%t%"), "uno-dos");
}

// The merge expands each value once, in place, by every row in order: a value
// may use rows below it and sees the rows above it already expanded. Project
// variables replace program ones of the same name where they stand.
TEST_F(VariableScopesTest, GlobalMergeExpandsInPlace) {
    // Trace: %a% is "<%b%>" and the later row %b% expands it to "<x>"; %c% sees %a% already
    // expanded and the TargetDir constant "/t", giving "<x>/t".
    writeFile(state.SettingsFile, "[Variables]\r\n%a%=<%b%>\r\n%b%=x\r\n%c%=%a%%TargetDir%\r\n%p%=program\r\n");
    // %P% matches %p% without regard to case, so the project row replaces the program row in its
    // place, with value "project <x>".
    writeFile(run.Project.ProjectFile, "[Variables]\r\n%P%=project %a%\r\n");
    run.Project.TargetDir = "/t";
    run.BuildStores();
    EXPECT_EQ(run.GlobalVars.GetVar("%a%"), "<x>");
    EXPECT_EQ(run.GlobalVars.GetVar("%c%"), "<x>/t");
    EXPECT_EQ(run.GlobalVars.GetVar("%p%"), "project <x>");
    // Program constants come first, so row 0 is %BaseDir%.
    EXPECT_EQ(run.GlobalVars.Names(0), "%BaseDir%");
    // The settings give 4 rows (%a%, %b%, %c%, %p%); the project's %P% replaces one of them rather
    // than adding a fifth.
    EXPECT_EQ(run.GlobalVars.Count(),
              globals.ProgramConst.Count() + 4 + globals.ProjectConsts.Count());
}

// A single script or an Exec outside a project has no project file; neither
// that nor an unreadable settings file may stop the build.
TEST_F(VariableScopesTest, UnreadableFilesGiveEmptyStores) {
    // A directory at the settings path makes the file unreadable.
    std::filesystem::create_directories(state.SettingsFile);  // a folder cannot be read as a file
    EXPECT_NO_THROW(run.BuildStores());
    EXPECT_EQ(globals.ProgramVars.Count(), 0u);
    EXPECT_EQ(globals.ProjectVars.Count(), 0u);
    // With no project file the project store still counts as built, with an empty key.
    EXPECT_TRUE(globals.ProjectVars.built);
    EXPECT_EQ(globals.ProjectVars.key, "");
    EXPECT_NO_THROW(StartScript({{"%u%", "1"}}));
    EXPECT_EQ(run.ScriptVars.GetVar("%u%"), "1");

    // A project file written later is read at the next StartScript.
    writeFile(run.Project.ProjectFile, "[Variables]\r\n%t%=now\r\n");
    StartScript({});
    EXPECT_EQ(run.ScriptVars.GetVar("%t%"), "now");
}

// Ending a run clears the built flags, so the next run refills everything,
// constants included; GLOBAL values of the build reach every later script.
TEST_F(VariableScopesTest, NextRunRefillsAndBuildVariablesOverride) {
    run.BuildStores();
    EXPECT_EQ(globals.ProgramConst.GetVar("%AppMode%"), "qsaNormal");
    // ReleaseStores clears both built flags, so the next BuildStores refills the constants, here
    // with the new mode.
    run.ReleaseStores();
    EXPECT_FALSE(globals.ProgramVars.built || globals.ProjectVars.built);

    state.Mode = AppMode::Editor;
    state.LanguageName = "Deutsch";
    // GLOBAL values of the build override a script's own row of the same name, so %g% reads
    // "global".
    state.BuildVars = std::make_shared<TVariablesManager>("buildVars");
    state.BuildVars->SetVar("%g%", "global");
    RunVariables next(globals, state);
    next.BuildStores();
    EXPECT_EQ(globals.ProgramConst.GetVar("%AppMode%"), "qsaEditor");
    next.ScriptVarsOri.SetVar("%g%", "script's own");
    next.RebuildVariables();
    EXPECT_EQ(next.ScriptVars.GetVar("%g%"), "global");
    // %QSLanguage% follows state.LanguageName.
    EXPECT_EQ(next.ScriptVars.GetVar("%QSLanguage%"), "Deutsch");
}

TEST_F(VariableScopesTest, MakeVarNameExpandsTheInside) {
    run.ScriptVars.SetVar("%i%", "2");
    // Parameters expand inside a name as variables do.
    run.ScriptParams().SetVar("#1", "7");
    const std::pair<const char*, const char*> cases[] = {
        {"%v%", "%v%"}, {"%Dir_%i%%", "%Dir_2%"}, {"%Dir_#1%", "%Dir_7%"}, {"%%", "%%"}, {"x", "%%"}, {"", "%%"},
    };
    // Only the inside between the outer percent signs is expanded; text not wrapped in them, or
    // empty text, gives "%%".
    for (const auto& [name, expected] : cases) EXPECT_EQ(run.MakeVarName(name), expected) << name;
}

TEST_F(VariableScopesTest, SetResultStoresExpandedAndAsGiven) {
    run.ScriptVars.SetVar("%p%", "q");
    run.ScriptVars.SetVar("%i%", "3");
    // Name and value are both expanded for ScriptVars, but ScriptVarsOri keeps the value as given
    // under the expanded name %r_3%.
    run.SetResult("%r_%i%%", "a%p%");
    EXPECT_EQ(run.ScriptVars.GetVar("%r_3%"), "aq");
    EXPECT_EQ(run.ScriptVarsOri.GetVar("%r_3%"), "a%p%");

    // A Run parameter is set as given, and only at the current Run level.
    run.ScriptParams().SetVar("#3", "caller");
    // Each push opens a level named "scriptParams" above the base store "ScriptParams"; the depth
    // counts pushed levels only.
    run.PushScriptParams();
    EXPECT_EQ(run.ScriptParams().Name(), "scriptParams");
    // A "#" name goes unexpanded to the current parameter level, not to ScriptVars.
    run.SetResult("#3", "a%p%");
    EXPECT_EQ(run.ScriptParams().GetVar("#3"), "a%p%");
    EXPECT_EQ(run.ScriptParamsDepth(), 1u);
    run.PopScriptParams();
    EXPECT_EQ(run.ScriptParams().GetVar("#3"), "caller");
    EXPECT_FALSE(run.ScriptVars.Exists("#3"));
    // Popping at the base level throws and leaves the base store in place.
    EXPECT_THROW(run.PopScriptParams(), QSException);
    EXPECT_EQ(run.ScriptParams().Name(), "ScriptParams");
}

// Lines of the run expand against its stores and its language texts.
TEST_F(VariableScopesTest, RunIsTheExpansionScopeOfItsLines) {
    run.ScriptParams().SetVar("#1", "one");
    run.ScriptVars.SetVar("%v%", "var");
    run.InterfaceVars.SetVar("%box%", "ticked");
    run.ScriptMacros.SetVar("Mac", "script");
    run.GlobalMacros.SetVar("Glob", "global");
    // Trace: "$#2045" gives "Text", #1 gives "one", %V% finds %v% regardless of case, %box% comes
    // from InterfaceVars, and the unknown %none% stays.
    EXPECT_EQ(ExpandParameter("$#2045 #1 %V% %box% %none%", run), "Text one var ticked %none%");
    // Macro lookup ignores case and checks script macros, then global ones.
    EXPECT_EQ(LookupMacro("mac", run), "script");
    EXPECT_EQ(LookupMacro("Glob", run), "global");
    RunVariables silent(globals, state);
    EXPECT_EQ(ExpandParameter("$#2045", silent), "");
}

// Run parameters are one pass in row order that ends once no "#" is left,
// whether the line is expanded by the parameter store or row by row.
TEST_F(VariableScopesTest, RunParametersExpandInRowOrderUntilNoMarkerIsLeft) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"#1#2", "a-bb"},  // a later row expands an earlier value
        {"#3", "#1"},      // an earlier row does not
        {"#4#4", "xx"},
        {"#10,#$s,##$", "a-b0,#$s,##$"},
        {"text#$s0,%x%4", "text#$s0,%x%4"},
    };
    run.ScriptParams().SetVar("#1", "a-#2");
    run.ScriptParams().SetVar("#2", "b");
    run.ScriptParams().SetVar("#3", "#1");
    run.ScriptParams().SetVar("#4", "x");
    run.ScriptParams().SetVar("#5", "unused");
    // The same parameters as plain rows let both expansion paths be compared case by case.
    MemoryExpansionScope rows;
    rows.runParameters = run.ScriptParams().Rows();
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandParameter(c.text, run), c.expected) << c.text;
        EXPECT_EQ(ExpandParameter(c.text, rows), c.expected) << c.text;
        // The stores tell the same as the rows whether a name occurs.
        EXPECT_EQ(ExpandsToItself(c.text, run), ExpandsToItself(c.text, rows)) << c.text;
        // For these cases ExpandsToItself is true exactly when expansion changes nothing.
        EXPECT_EQ(ExpandsToItself(c.text, run), std::string(c.text) == c.expected) << c.text;
    }
}

TEST_F(VariableScopesTest, LoadSectionVariablesMergesUnescaped) {
    std::string file = dir.file("a.script");
    writeFile(file, "[Vars]\r\n%a%=x#$sy\r\n%b%=new\r\n");
    TVariablesManager target("Target");
    target.SetVar("%b%", "old");
    target.SetVar("%c%", "kept");
    // A missing section leaves the target untouched, so its 2 rows remain.
    run.LoadSectionVariables(file, "Missing", target);
    EXPECT_EQ(target.Count(), 2u);
    run.LoadSectionVariables(file, "Vars", target);
    // %b% is replaced in place, %c% is kept, and the new %a% is appended with "x#$sy" unescaped to
    // "x y".
    EXPECT_EQ(target.Rows(), (VariableRows{{"%b%", "new"}, {"%c%", "kept"}, {"%a%", "x y"}}));
}

class FreeDriveTest : public VariableScopesTest {
protected:
    // Empties the drive table each test sets, so its mappings do not carry into other tests.
    ~FreeDriveTest() override { SetDriveTable({}); }
};

TEST_F(FreeDriveTest, HighestLetterNeitherMappedNorRemembered) {
    SetDriveTable({{'Z', "/mnt/z"}, {'Y', "/mnt/y"}, {'C', "/"}});
    // Z and Y are mapped and the callback rejects X, so W is the highest free letter; it is stored
    // in both ScriptVars and ScriptVarsOri.
    EXPECT_EQ(run.GetFreeDrive("%d%", [](char letter) { return letter == 'X'; }), "W:");
    EXPECT_EQ(run.ScriptVars.GetVar("%d%"), "W:");
    EXPECT_EQ(run.ScriptVarsOri.GetVar("%d%"), "W:");
    // Without a callback X counts as free again, and it is above W.
    EXPECT_EQ(run.GetFreeDrive("%e%", {}), "X:");

    std::map<char, std::string> all;
    for (char letter = 'F'; letter <= 'Z'; ++letter) all[letter] = "/mnt";
    SetDriveTable(all);
    // With F to Z mapped and E rejected, D is the highest free letter.
    EXPECT_EQ(run.GetFreeDrive("%f%", [](char letter) { return letter == 'E'; }), "D:");
    // With every letter up to E rejected nothing is free: the result is "" and no variable is set.
    EXPECT_EQ(run.GetFreeDrive("%g%", [](char letter) { return letter <= 'E'; }), "");
    EXPECT_FALSE(run.ScriptVars.Exists("%g%"));
    EXPECT_FALSE(run.ScriptVarsOri.Exists("%g%"));
}

}  // namespace
}  // namespace qs
