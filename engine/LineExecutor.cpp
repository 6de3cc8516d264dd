// One script line from text to its command's worker; see ScriptRunner.h.
#include "engine/CommandTable.h"
#include "engine/LinePipeline.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/InternetUtils.h"

#include <exception>
#include <new>

namespace qs {

namespace {

constexpr std::string_view kBeginWord = "begin";

bool IsComment(std::string_view line) { return line.starts_with("//") || line.starts_with('#'); }

// While the build is stopped only what lets a script release its hives may act.
bool RunsWhileStopped(std::optional<Cmd> command) {
    return command == Cmd::RegHiveUnload || command == Cmd::Run || command == Cmd::Exec;
}

class LineExecution {
public:
    // The items live in the runner's storage while the line runs; a line run
    // by a command of this one finds it lent and uses storage of its own.
    LineExecution(TScriptRunner& run, std::string_view line)
        : run_(run), line_(line), parts_(Borrow(run.LineStorage, ownParts_)) {}
    ~LineExecution() { GiveBack(); }
    LineExecution(const LineExecution&) = delete;
    LineExecution& operator=(const LineExecution&) = delete;

    void Execute();

private:
    /// False when the line ends before its command is dispatched.
    bool Prepare();
    void Dispatch();
    void Tail();
    void LowerIfCounter();
    static LineItems& Borrow(LineItemsStorage& storage, LineItems& own);
    void GiveBack();

    TScriptRunner& run_;
    std::string_view line_;
    LineItems ownParts_;
    LineItems& parts_;
    std::optional<Cmd> command_;
};

void LineExecution::Execute() {
    if (!Prepare())
        return;
    if (command_ && *command_ != Cmd::Begin)
        Dispatch();
    else
        Tail();
    LowerIfCounter();
}

bool LineExecution::Prepare() {
    ProgramState& state = run_.State();
    const Options& options = run_.Opts();
    BuildLineItems(line_, run_.Vars, parts_);
    if (parts_.ignored)
        return false;
    const std::string& word = parts_.ExpandedItems()[0];
    command_ = FindCommand(word);

    if ((options.ParameterCount || options.ForceWarning) && !CheckSyntax(word, parts_.writtenItems))
        run_.Log(run_.LangLog("!#2146") + " [" + std::string(line_) + "]", LogKind::Warning);

    state.Block.lineOpensBlock = SameTextAnsi(parts_.ExpandedItems().back(), kBeginWord);

    if (state.StopRequested && !RunsWhileStopped(command_))
        return false;
    if (state.Block.insideBlock && !state.Block.blockExecutes && command_ != Cmd::End) {
        run_.Log("[" + std::string(line_) + "]", LogKind::Skipped);
        // A nested block of a skipped block stays skipped; its own End closes it.
        if (state.Block.lineOpensBlock)
            run_.OpenBlock();
        return false;
    }
    return true;
}

void LineExecution::Dispatch() {
    CommandWorker worker = run_.Commands->Find(*command_);
    if (!worker) {
        run_.Log(parts_.Items()[0] + " - command not available in this version", LogKind::Error);
        return;
    }
    CommandCall call{run_, line_, parts_, parts_.Items()};
    worker(call);
}

void LineExecution::Tail() {
    const Options& options = run_.Opts();
    if (IsComment(line_)) {
        if (!options.LogOriginal && options.LogComment)
            run_.Log("[" + std::string(line_) + "]", LogKind::Comment);
    } else if (options.SyntaxWarn) {
        run_.Log(run_.LangLog("!#2161") + " [" + std::string(line_) + "]", LogKind::Warning);
    }
}

LineItems& LineExecution::Borrow(LineItemsStorage& storage, LineItems& own) {
    if (storage.lent)
        return own;
    storage.lent = true;
    return storage.items;
}

// A line far longer than most would keep its large buffers for the rest of
// the run; such storage goes instead.
void LineExecution::GiveBack() {
    LineItemsStorage& storage = run_.LineStorage;
    if (&parts_ != &storage.items)
        return;
    storage.lent = false;
    constexpr std::size_t kLargeText = 4096;
    constexpr std::size_t kManyItems = 256;
    if (parts_.writtenText.capacity() > kLargeText || parts_.writtenItems.capacity() > kManyItems ||
        parts_.expanded.capacity() > kManyItems || parts_.unescaped.capacity() > kManyItems)
        parts_ = LineItems();
}

void LineExecution::LowerIfCounter() {
    int& counter = run_.State().Block.ifCounter;
    if (counter > 0)
        --counter;
}

}  // namespace

void TScriptRunner::ExecuteLine(std::string_view line) {
    if (line.empty())
        return;
    // A line is logged as written; the log hides the passwords of its addresses.
    if (Opts().LogOriginal)
        Log("[" + std::string(line) + "]", LogKind::Plain);
    const std::string_view trimmed = TrimLeftView(line);
    if (trimmed.empty())
        return;
    std::string message;
    try {
        LineExecution(*this, trimmed).Execute();
        return;
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown exception";
    }
    const std::string shown = HideAddressPasswords(trimmed);
    message = HideAddressPasswords(message);
    Ui().ShowError(message + ": " + shown);
    Log(message + ": " + " [" + shown + "]", LogKind::Error);
    if (Opts().ErrorStop) {
        State().ScriptStatus = kStatusException;
        State().BuildStatus = kStatusException;
    }
}

}  // namespace qs
