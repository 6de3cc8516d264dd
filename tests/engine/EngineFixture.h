// A complete engine for tests: a temporary program folder, the headless
// windows, the built-in language table, the program-wide stores, an in-memory
// registry, answerable host queries, a build log and a run context. Tests
// write real script files into the folder and run their sections.
#pragma once

#include "engine/GlobalVariableStores.h"
#include "engine/HostQueries.h"
#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/ScriptLogger.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qs {

/// Log lines read as text and kind in test failures.
inline void PrintTo(const LogLine& line, std::ostream* out) { *out << "{\"" << line.text << "\", " << line.kind << "}"; }

}  // namespace qs

namespace qs::test {

/// Host queries answered from sets the test fills.
class TestHostQueries : public HostQueries {
public:
    std::set<std::string> registryKeys;    ///< "ROOT\key"
    std::set<std::string> registryValues;  ///< "ROOT\key\value"
    std::set<std::string> reachable;
    std::set<std::string> processes;
    bool online = false;

    bool RegistryKeyExists(const std::string& root, const std::string& key) override {
        return registryKeys.count(root + "\\" + key) > 0;
    }
    bool RegistryValueExists(const std::string& root, const std::string& key, const std::string& value) override {
        return registryValues.count(root + "\\" + key + "\\" + value) > 0;
    }
    bool AddressReachable(const std::string& address) override { return reachable.count(address) > 0; }
    bool CheckOnline() override { return online; }
    bool IsProcessRunning(const std::string& nameOrPath) override { return processes.count(nameOrPath) > 0; }
};

/// The headless windows, also recording each count-down dialog's type and seconds.
class TestUiHost : public HeadlessUiHost {
public:
    struct TimedDialog {
        DialogType type;
        std::string text;
        int seconds;
        bool operator==(const TimedDialog&) const = default;
    };
    std::vector<TimedDialog> timedDialogs;

    bool TimedMessageDialog(DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                            bool defaultAnswer) override {
        timedDialogs.push_back({type, text, seconds});
        return HeadlessUiHost::TimedMessageDialog(type, yesNoButtons, text, seconds, defaultAnswer);
    }
};

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() {
        state.BaseDir = temp.path().string() + "/";
        state.BaseDirNoSlash = temp.path().string();
        state.SettingsFile = temp.file("Quillstack.ini");
        lang.LoadDefaultLanguage();
        globals.Host.TempDir = temp.file("tmp");
        globals.Host.WindowsDir = temp.file("Windows");
        globals.Host.SystemDir = temp.file("Windows/System32");
        globals.Host.ProgramFilesDir = temp.file("Program Files");
        globals.Host.ProgramFiles64Dir = temp.file("Program Files");
        globals.Host.Wow64 = "False";
        settings.projectFileOrFolder = temp.file("Projects/Test");
        settings.projectTitle = "Test";
        settings.sourceDir = temp.file("Source");
        settings.targetDir = temp.file("Target");
    }

    /// The run context, made on first use so a test can set options and
    /// settings before it is prepared.
    TScriptRunner& Runner() {
        if (!runner)
            runner = std::make_unique<TScriptRunner>(services, log, settings);
        return *runner;
    }
    /// Releases the run context (the next Runner() prepares a fresh one).
    void ReleaseRunner() { runner.reset(); }

    /// Writes a script file below the program folder; returns its path.
    std::string WriteScript(const std::string& name, const std::string& text) {
        std::string path = temp.file(name);
        writeFile(path, text);
        return path;
    }

    /// Writes "test.script" with a [process] section holding the lines (plus
    /// any further sections given as text) and runs that section.
    bool RunProcess(const std::vector<std::string>& lines, const std::string& moreSections = {}) {
        std::string text = "[Main]\r\nTitle=Test script\r\n\r\n[process]\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        text += moreSections;
        scriptFile = WriteScript("test.script", text);
        return Runner().RunSection(scriptFile, "process");
    }

    /// Runs the section of a script file.
    bool RunSection(const std::string& file, const std::string& section) { return Runner().RunSection(file, section); }

    /// The build log so far.
    LogLines Lines() const { return log.Lines(); }
    /// Runs the lines as a script and returns the log lines that begin with
    /// the word (and, when asked, the error lines: an exception line names
    /// the script line, not the command).
    std::vector<std::pair<std::string, int>> RunAndLog(const std::vector<std::string>& lines, const std::string& word,
                                                       bool withErrors = false) {
        const std::size_t first = log.Count();
        RunProcess(lines);
        std::vector<std::pair<std::string, int>> result;
        for (auto& line : LogFrom(first))
            if (line.first.starts_with(word) || (withErrors && line.second == LogKind::Error))
                result.push_back(std::move(line));
        return result;
    }
    /// The log as (text, kind) pairs, from the given line on.
    std::vector<std::pair<std::string, int>> LogFrom(std::size_t first = 0) const {
        std::vector<std::pair<std::string, int>> lines;
        for (std::size_t i = first; i < log.Count(); ++i)
            lines.emplace_back(log[i].text, log[i].kind);
        return lines;
    }
    /// The texts of the build log lines so far.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const LogLine& line : log.Lines())
            texts.push_back(line.text);
        return texts;
    }
    /// The lines of one kind.
    std::vector<std::string> TextsOfKind(int kind) const {
        std::vector<std::string> texts;
        for (const LogLine& line : log.Lines())
            if (line.kind == kind)
                texts.push_back(line.text);
        return texts;
    }
    /// A value of the running script's variables, e.g. "%x%".
    std::string ScriptVar(const std::string& name) { return Runner().Vars.ScriptVars.GetVar(name); }

    ScopedTempDir temp;
    ProgramState state;
    Options& options = state.options;
    TestUiHost ui;
    TLangMan lang{state.options};
    GlobalVariableStores globals;
    Registry registry{MakeMemoryRegistryBackend()};
    TestHostQueries host;
    TLogList log;
    EngineServices services{state, ui, lang, globals, registry, host};
    RunSettings settings;
    std::unique_ptr<TScriptRunner> runner;
    /// The file RunProcess wrote.
    std::string scriptFile;
};

}  // namespace qs::test
