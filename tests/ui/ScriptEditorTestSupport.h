// The script editor on a temporary program folder: real script files, the
// built-in language table, a settings file of its own and a host whose
// dialogs answer at once.
#pragma once

#include "editor/ScriptEditor.h"
#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/SettingsFile.h"
#include "engine/UiHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace qs::test {

/// A headless host that can also pick a file or folder and answer an input box.
class EditorTestHost : public HeadlessUiHost {
public:
    std::optional<std::string> file;
    std::optional<std::string> folder;
    std::optional<std::string> input;

    std::optional<std::string> PickFile(const std::string& title, const std::string& filter,
                                        const std::string& initial, bool save) override {
        HeadlessUiHost::PickFile(title, filter, initial, save);
        return file;
    }

    std::optional<std::string> PickFolder(const std::string& title, const std::string& initial) override {
        HeadlessUiHost::PickFolder(title, initial);
        return folder;
    }
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override {
        HeadlessUiHost::InputBox(caption, prompt, initial);
        return input ? input : std::optional<std::string>(initial);
    }
};

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        lang.LoadDefaultLanguage();
        editor = std::make_unique<TPluginEdit>(state, lang, settings, ui);
    }

    /// A script file in the temporary folder.
    std::string Script(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        writeFile(path, bytes);
        return path;
    }

    template <class T>
    T* Child(const char* name) {
        T* widget = editor->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ScopedTempDir dir;
    ProgramState state;
    TLangMan lang{state.options};
    TSettingsFile settings{dir.file("quillstack.ini")};
    EditorTestHost ui;
    std::unique_ptr<TPluginEdit> editor;
};

}  // namespace qs::test
