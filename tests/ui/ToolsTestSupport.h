// A program over a temporary program folder with one project, and a UI host
// whose pickers and input box answer from queues, for the Tools pages' tests.
#pragma once

#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "platform/Profile.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>

namespace qs::test {

// Each picker or input-box call first goes through HeadlessUiHost, then answers with the front of
// its own queue. An empty queue answers nullopt, the same as a queued nullopt.
class ToolsTestHost : public HeadlessUiHost {
public:
    // There is one queue per kind of dialog, so folder picks, file picks and typed text can be
    // queued separately, each consumed front first.
    std::deque<std::optional<std::string>> folders, files, inputs;

    std::optional<std::string> PickFolder(const std::string& title, const std::string& initial) override {
        HeadlessUiHost::PickFolder(title, initial);
        return Next(folders);
    }
    std::optional<std::string> PickFile(const std::string& title, const std::string& filter,
                                        const std::string& initial, bool save) override {
        HeadlessUiHost::PickFile(title, filter, initial, save);
        return Next(files);
    }
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override {
        HeadlessUiHost::InputBox(caption, prompt, initial);
        return Next(inputs);
    }
    // Returns true when exactly this text is among the events the host has recorded.
    bool Has(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

private:
    // The front is copied before it is popped, so the answer outlives its removal from the queue.
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue) {
        if (queue.empty())
            return std::nullopt;
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// Builds a program on a temporary folder holding one project P. Its script.project has a title, a
// description containing "#$x", a SourceDir with %BaseDir% and a [process] section.
class ToolsFixture : public ::testing::Test {
protected:
    // BaseDir ends in "/" and BaseDirNoSlash does not. settings is rebuilt after SettingsFile is
    // set, so it points at the temp file.
    ToolsFixture() {
        base = temp.path().string() + "/";
        program.state.BaseDir = base;
        program.state.BaseDirNoSlash = temp.path().string();
        program.state.SettingsFile = temp.file("quillstack.ini");
        program.settings = TSettingsFile(program.state.SettingsFile);
        projectDir = temp.file("Projects/P");
        projectFile = Write("Projects/P/script.project",
                            "[Main]\r\nTitle=Proj\r\nDescription=About#$xthe project\r\nSourceDir=%BaseDir%\\Source\r\n"
                            "[process]\r\nEcho,project process\r\n");
    }

    /// Reads the settings file as the start-up does.
    void ReadSettings() {
        // Options and window state are read first. Then the language is chosen from the base
        // folder and the same settings file.
        program.settings.Read(program.state.options, program.window);
        program.state.LanguageName =
            program.lang.Initial_Language(program.state.BaseDir, program.state.SettingsFile);
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = temp.file(name);
        writeFile(path, text);
        return path;
    }
    // The "<missing>" default lets a test tell a key that is absent from one that is empty.
    std::string Setting(const std::string& section, const std::string& key) const {
        return GetPrivateProfileString(program.state.SettingsFile, section, key, "<missing>");
    }
    // A missing child records a failure but still returns null, so callers must check the result,
    // as Click does.
    template <typename T>
    T* Find(QWidget& root, const char* name) {
        T* found = root.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Click(QWidget& root, const char* name) {
        if (auto* button = Find<QAbstractButton>(root, name))
            button->click();
    }

    // Members are built in declaration order: temp exists before the constructor body uses it, and
    // ui exists before program, which is built with it.
    ScopedTempDir temp;
    ToolsTestHost ui;
    ProgramContext program{ui};
    std::string base, projectDir, projectFile;
};

}  // namespace qs::test
