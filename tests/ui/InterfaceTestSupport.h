// A script with an interface on a panel, for the interface control tests.
#pragma once

#include "engine/ProgramState.h"
#include "engine/UiHost.h"
#include "services/DeveloperLogger.h"
#include "support/TestSupport.h"
#include "widgets/InterfaceManager.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs::test {

/// A host whose file dialogs answer as told and remember how they were asked.
class DialogAnsweringHost : public HeadlessUiHost {
public:
    // Returned unchanged by PickFile; it is unset by default, so the dialog returns no path unless
    // the test sets one.
    std::optional<std::string> fileAnswer;
    std::optional<std::string> folderAnswer;
    // Overwritten on each dialog call, so these fields hold only the last request; PickFolder
    // leaves askedFilter as an earlier PickFile set it.
    std::string askedTitle;
    std::string askedFilter;
    std::string askedInitial;

    std::optional<std::string> PickFile(const std::string& title, const std::string& filter,
                                        const std::string& initial, bool save) override {
        // The base call still runs, so whatever the base host records for the request is kept
        // alongside these fields.
        HeadlessUiHost::PickFile(title, filter, initial, save);
        askedTitle = title;
        askedFilter = filter;
        askedInitial = initial;
        return fileAnswer;
    }
    std::optional<std::string> PickFolder(const std::string& title, const std::string& initial) override {
        HeadlessUiHost::PickFolder(title, initial);
        askedTitle = title;
        askedInitial = initial;
        return folderAnswer;
    }
};

/// Collects the developer log's lines while it lives.
class CapturedDeveloperLog : public TLogAppender {
public:
    // Adding the appender in the constructor and removing it in the destructor limits capture to
    // this object's lifetime; it must be destroyed before the root logger.
    CapturedDeveloperLog() { GetRootLogger().AddAppender(this); }
    ~CapturedDeveloperLog() override { GetRootLogger().RemoveAppender(this); }
    void Append(const std::string& line) override { lines.push_back(line); }
    /// Lines of the level ("ERROR", "DEBUG", ...) that hold the text.
    int Count(const std::string& level, const std::string& text) const {
        int found = 0;
        for (const std::string& line : lines)
            if (line.find("[" + level) != std::string::npos && line.find(text) != std::string::npos)
                ++found;
        return found;
    }
    std::vector<std::string> lines;
};

// Keeps a script file in a temp folder, the program state, a dialog-answering host and a panel for
// the controls; tests call Load or Reload before using Find or Data.
class InterfaceFixture : public ::testing::Test {
protected:
    /// Writes the script, loads its interface and makes the controls.
    void Load(const std::string& bytes, bool designMode = false) {
        writeFile(script, bytes);
        Reload(designMode);
    }
    void Reload(bool designMode = false) {
        // The old manager is released before the new one is made, so two managers never share the
        // panel at once.
        manager.reset();
        manager = std::make_unique<TInterfaceComponentManager>(&panel, designMode, state, ui);
        // Each section run is recorded together with the log option's value at that moment, so a
        // test can check it as it was during the run.
        manager->SetRunSectionHandler([this](const SectionRun& run) {
            runs.push_back(run);
            logOptionDuringRun = state.options.ViewLogAfterProcess;
        });
        // The interface is loaded before the controls are made, because CreateControls builds them
        // from the loaded data.
        manager->LoadFromFile(script);
        manager->CreateControls(true);
    }
    template <class Control>
    Control* Find(const char* name) const {
        // Null both when no control has the name and when it is of another type.
        return dynamic_cast<Control*>(manager->FindControl(name));
    }
    TComponentData& Data(const char* name) const {
        TComponentData* data = manager->FindData(name);
        // Throws instead of returning null, so a missing record fails the test with the record's
        // name.
        if (!data)
            throw std::runtime_error(std::string("no record ") + name);
        return *data;
    }
    std::string ScriptBytes() const { return readFile(script); }

    // Declared before script, whose initialiser calls dir.file; members initialise in declaration
    // order.
    ScopedTempDir dir;
    std::string script = dir.file("test.script");
    ProgramState state;
    DialogAnsweringHost ui;
    QWidget panel;
    std::vector<SectionRun> runs;
    bool logOptionDuringRun = true;
    // Declared last, so it is destroyed first, before the panel, state and host it was given.
    std::unique_ptr<TInterfaceComponentManager> manager;
};

}  // namespace qs::test
