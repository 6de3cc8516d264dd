// The engine a benchmark runs script lines with: program state, headless
// host, built-in language, stores, an in-memory registry and a run context
// on a program folder of the benchmark's own.
#pragma once

#include "engine/GlobalVariableStores.h"
#include "engine/HostQueries.h"
#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/Registry.h"

#include <memory>
#include <string>

namespace qs::bench {

/// Host queries that answer no to everything: benchmarks touch no network.
class NoHostQueries : public HostQueries {
public:
    bool RegistryKeyExists(const std::string&, const std::string&) override { return false; }
    bool RegistryValueExists(const std::string&, const std::string&, const std::string&) override { return false; }
    bool AddressReachable(const std::string&) override { return false; }
    bool CheckOnline() override { return false; }
    bool IsProcessRunning(const std::string&) override { return false; }
};

struct BenchEngine {
    ProgramState state;
    HeadlessUiHost ui;
    TLangMan lang{state.options};
    GlobalVariableStores globals;
    Registry registry{MakeMemoryRegistryBackend()};
    NoHostQueries host;
    TLogList log;
    EngineServices services{state, ui, lang, globals, registry, host};
    RunSettings settings;

    /// Errors do not stop a benchmark's run.
    explicit BenchEngine(const std::string& folder) {
        state.BaseDir = folder + "/";
        state.BaseDirNoSlash = folder;
        state.SettingsFile = folder + "/Quillstack.ini";
        state.options.ErrorStop = false;
        lang.LoadDefaultLanguage();
        settings.projectFileOrFolder = folder;
    }

    /// A fresh run context on the benchmark's program folder.
    std::unique_ptr<TScriptRunner> NewRunner() { return std::make_unique<TScriptRunner>(services, log, settings); }
};

}  // namespace qs::bench
