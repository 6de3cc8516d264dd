/*
 * Turns command and sub-command words into their enum positions and checks whether a script line
 * has an acceptable number of items for its command. Each list is a WordList built once from its
 * comma text, and the Find functions turn a word's index into the enum member of the same
 * position. CheckSyntax looks up the command and takes its CommandRule from RuleFor. It narrows
 * the items through CountedItems by dropping trailing flags, and for If, RegWrite, StrFormat,
 * System and Hive it replaces the fixed count with one chosen from the line's own sub-command
 * word. The line passes only if its count fits and no item holds a comma.
 */
#include "engine/CommandLists.h"

#include "engine/FoldedByte.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <span>

namespace qs {

namespace {

// A list's word count is one more than its commas, so "a,b,c" gives 3; an empty text still counts
// as one word.
constexpr int CountWords(std::string_view commaText) {
    return static_cast<int>(std::count(commaText.begin(), commaText.end(), ',')) + 1;
}

// Only counts are checked here; the order of each text must still match its enum by hand, since
// Find casts a position straight to a member.
static_assert(CountWords(kCommandWords) == kCommandCount && kCommandCount == 64);
static_assert(CountWords(kHiveOperationWords) == static_cast<int>(HiveOp::Read) + 1);
static_assert(CountWords(kIfConditionWords) == static_cast<int>(IfCondition::Runs) + 1);
static_assert(CountWords(kStrFormatOperationWords) == static_cast<int>(StrFormatOp::ShortPath) + 1);
static_assert(CountWords(kSystemCommandWords) == static_cast<int>(SystemCmd::SplitParameters) + 1);

// Casts the word's list position to the member at that position, e.g. "hive" at index 26 of the
// command list becomes Cmd::Hive; -1 becomes nothing.
template <class Enum>
std::optional<Enum> Find(const WordList& list, std::string_view word) {
    int index = list.IndexOf(word);
    if (index < 0)
        return std::nullopt;
    return static_cast<Enum>(index);
}

}  // namespace

// words_ keeps the text as split for operator[] and Words(), and the keys are lower-cased copies.
// A word listed twice keeps its first position, since emplace does not replace an existing key.
WordList::WordList(std::string_view commaText) {
    words_ = SplitString(commaText, ',');
    folded_.reserve(words_.size());
    for (const auto& word : words_) {
        folded_.push_back(AnsiLowerCase(word));
        longest_ = std::max(longest_, word.size());
    }
    // Built after folded_ is complete so the views stay valid.
    for (size_t i = 0; i < folded_.size(); ++i)
        positions_.emplace(folded_[i], static_cast<int>(i));
}

int WordList::IndexOf(std::string_view word) const {
    // The executor looks up every line's command word: fold into a small
    // buffer instead of allocating a lower-case copy.
    std::array<char, 64> buffer;
    // Nothing can match an empty word or one longer than the longest entry: against the command
    // list, whose longest word "extractallfilesifnotexist" has 25 letters, a 26-letter word fails
    // before folding; the buffer bound keeps writes inside 64 bytes.
    if (word.empty() || word.size() > longest_ || word.size() > buffer.size())
        return -1;
    // Keys were folded with AnsiLowerCase and the word with FoldedLower, so a word is found only
    // where both fold its bytes alike.
    for (size_t i = 0; i < word.size(); ++i)
        buffer[i] = static_cast<char>(FoldedLower(word[i]));
    // The view covers only the folded bytes, so the buffer needs no terminator.
    auto found = positions_.find(std::string_view(buffer.data(), word.size()));
    return found == positions_.end() ? -1 : found->second;
}

// Each list is built on its first call; C++ initializes a function-local static once, even when
// threads call concurrently.
const WordList& CommandList() {
    static const WordList list(kCommandWords);
    return list;
}

const WordList& HiveOperationList() {
    static const WordList list(kHiveOperationWords);
    return list;
}

const WordList& IfConditionList() {
    static const WordList list(kIfConditionWords);
    return list;
}

const WordList& StrFormatOperationList() {
    static const WordList list(kStrFormatOperationWords);
    return list;
}

const WordList& SystemCommandList() {
    static const WordList list(kSystemCommandWords);
    return list;
}

// Consecutive lines mostly run the same command: the last word looked up and
// its answer are kept. The list never changes, so the answer cannot go stale.
std::optional<Cmd> FindCommand(std::string_view word) {
    struct LastLookup {
        bool valid = false;
        std::string word;
        std::optional<Cmd> command;
    };
    // The cache is per thread, so no locking is needed; a miss is cached too, as an empty answer.
    thread_local LastLookup last;
    // The compare is byte for byte, so "Echo" after "echo" misses the cache, yet the list lookup
    // then gives the same answer.
    if (last.valid && word == last.word)
        return last.command;
    last.command = Find<Cmd>(CommandList(), word);
    last.word.assign(word);
    last.valid = true;
    return last.command;
}
std::optional<HiveOp> FindHiveOperation(std::string_view word) { return Find<HiveOp>(HiveOperationList(), word); }
std::optional<IfCondition> FindIfCondition(std::string_view word) {
    return Find<IfCondition>(IfConditionList(), word);
}
std::optional<StrFormatOp> FindStrFormatOperation(std::string_view word) {
    return Find<StrFormatOp>(StrFormatOperationList(), word);
}
std::optional<SystemCmd> FindSystemCommand(std::string_view word) {
    return Find<SystemCmd>(SystemCommandList(), word);
}

// ---------------------------------------------------------------------------
// Syntax check

namespace {

// Stands for no upper limit on the item count.
constexpr int kMany = INT_MAX;
// Hive,Write takes at most this many items, data items included.
constexpr int kMaxHiveWriteItems = 1000;

/// Accepted item counts: min..max, or exactly `alternative`.
struct CountRule {
    int min = 0;
    int max = kMany;
    // -1 leaves the alternative unused, since an item count is never negative.
    int alternative = -1;

    // A count passes inside the range or when it equals the alternative, so {6, 6, 9} accepts 6
    // and 9 only.
    bool Accepts(int n) const { return (n >= min && n <= max) || n == alternative; }
};

// Counts include item 0, the command word: Exactly(2) means the word and one parameter.
constexpr CountRule Exactly(int n) { return {n, n}; }
constexpr CountRule AtLeast(int n) { return {n, kMany}; }
constexpr CountRule Between(int low, int high) { return {low, high}; }
constexpr CountRule Pass() { return {0, kMany}; }

// Unchecked skips the whole check, Count uses the fixed rule, and the other kinds pick their count
// from the line in CheckSyntax.
enum class RuleKind { Unchecked, Count, If, RegWrite, StrFormat, System, Hive };

struct CommandRule {
    RuleKind kind = RuleKind::Count;
    CountRule count;
    // Points at the constant arrays below, which have static storage, so the spans stay valid.
    std::span<const std::string_view> flags;
};

constexpr std::array<std::string_view, 2> kAddVariablesFlags{kFlagGlobal, kFlagPermanent};
constexpr std::array<std::string_view, 2> kNoWarnPreserve{kFlagNoWarn, kFlagPreserve};
constexpr std::array<std::string_view, 2> kPreserveNoWarn{kFlagPreserve, kFlagNoWarn};
constexpr std::array<std::string_view, 1> kFastFlag{kFlagFast};
constexpr std::array<std::string_view, 1> kWarnFlag{kFlagWarn};
constexpr std::array<std::string_view, 1> kAppendFlag{kFlagAppend};
constexpr std::array<std::string_view, 4> kFileCopyFlags{kFlagNoWarn, kFlagNoRec, kFlagShow, kFlagPreserve};

constexpr CommandRule Counted(CountRule count, std::span<const std::string_view> flags = {}) {
    return {RuleKind::Count, count, flags};
}

// No default branch: the compiler then names any command left without a rule.
CommandRule RuleFor(Cmd command) {
    switch (command) {
    case Cmd::Begin:
    case Cmd::Visible:
        // Unchecked also skips the comma test in CheckSyntax.
        return {RuleKind::Unchecked, Pass(), {}};
    case Cmd::AddVariables:
        return Counted(Exactly(3), kAddVariablesFlags);
    case Cmd::Beep:
    case Cmd::DirMake:
    case Cmd::Exit:
    case Cmd::FileDelete:
    case Cmd::Halt:
    case Cmd::RegHiveUnload:
    case Cmd::RegImport:
    case Cmd::TxtDelEmptyLines:
    case Cmd::TxtDelSpaces:
    case Cmd::Wait:
        return Counted(Exactly(2));
    case Cmd::CopyOrExpand:
        return Counted(Exactly(3), kNoWarnPreserve);
    case Cmd::DirCopy:
        // DirCopy reads the same flags as FileCopy, though only SHOW changes it.
        return Counted(Exactly(3), kFileCopyFlags);
    case Cmd::DirDelete:
        return Counted(Exactly(2), kFastFlag);
    case Cmd::DirMove:
    case Cmd::FileRename:
    case Cmd::GetParam:
    case Cmd::IniAddSection:
    case Cmd::IniDeleteSection:
    case Cmd::IniMerge:
    case Cmd::RegHiveLoad:
    case Cmd::TxtDelLine:
        return Counted(Exactly(3));
    case Cmd::Echo:
        return Counted(Exactly(2), kWarnFlag);
    case Cmd::Else:
        return Counted(AtLeast(1));
    case Cmd::Encode:
        return Counted(Between(4, 5));  // an optional codec
    case Cmd::TxtAddLine:
        return Counted(Between(4, 6));  // the place and "unicode" are optional
    case Cmd::RegWriteNext:
        return Counted(AtLeast(4));  // any number of data items
    case Cmd::ExtractAllFiles:
    case Cmd::ExtractAllFilesIfNotExist:
    case Cmd::IniAddLine:
    case Cmd::IniDelete:
    case Cmd::RegGetNext:
    case Cmd::Retrieve:
    case Cmd::TxtReplace:
        return Counted(Exactly(4));
    case Cmd::End:
        // End takes the command word alone.
        return Counted(Exactly(1));
    case Cmd::Exec:
        return Counted(AtLeast(2));  // the section defaults to "Process"
    case Cmd::Run:
        return Counted(AtLeast(3));
    case Cmd::Hive:
        // Hive, If, RegWrite, StrFormat and System carry Pass() only until CheckSyntax replaces it
        // with their line-dependent rule.
        return {RuleKind::Hive, Pass(), {}};
    case Cmd::Expand:
        return Counted(Between(3, 4), kPreserveNoWarn);
    case Cmd::ExtractAndRun:
        return Counted(Between(4, 5));
    case Cmd::IniRead:
        return Counted(Between(5, 6));  // an optional default
    case Cmd::ExtractFile:
    case Cmd::FileByteExtract:
    case Cmd::IniWrite:
    case Cmd::RegRead:
        return Counted(Exactly(5));
    case Cmd::FileCopy:
        return Counted(Exactly(3), kFileCopyFlags);
    case Cmd::FileCreateBlank:
        return Counted(Exactly(2), kNoWarnPreserve);
    case Cmd::IniWriteTextLine:
        return Counted(Exactly(4), kAppendFlag);
    case Cmd::Loop:
        // Loop accepts 2 items, or 5 and more; 3 and 4 fail.
        return Counted({5, kMany, 2});
    case Cmd::Message:
        return Counted(Between(2, 4));  // the type and the time-out are optional
    case Cmd::PackParam:
    case Cmd::RegDelete:
    case Cmd::Set:
        return Counted(Between(3, 4));
    case Cmd::ShellExecute:
    case Cmd::WebGet:
    case Cmd::WebGetIfNotExist:
        return Counted(Between(3, 6));
    case Cmd::ShellExecuteDelete:
    case Cmd::ShellExecuteEx:
        return Counted(Between(3, 5));
    case Cmd::If:
        return {RuleKind::If, Pass(), {}};
    case Cmd::RegWrite:
        // These flags are dropped before RegWriteRule reads the type, so a trailing NOWARN or
        // PRESERVE is never counted.
        return {RuleKind::RegWrite, Pass(), kNoWarnPreserve};
    case Cmd::StrFormat:
        return {RuleKind::StrFormat, Pass(), {}};
    case Cmd::System:
        return {RuleKind::System, Pass(), {}};
    }
    // Reached only for a Cmd value that names no member, and such a line passes unchecked.
    return {RuleKind::Unchecked, Pass(), {}};
}

/// The items still counted: trailing flags and an If's "Not" are dropped by
/// narrowing the view, so no item is copied and none is read past the end.
class CountedItems {
public:
    // Holds a reference to the caller's vector, which must outlive this object; CheckSyntax builds
    // it on its own stack.
    explicit CountedItems(const std::vector<std::string>& items) : items_(items), count_(items.size()) {}

    int Count() const { return static_cast<int>(Size()); }
    /// Item i of the counted items, or nothing when the line is shorter.
    std::optional<std::string_view> At(size_t i) const {
        // With item 1 skipped, positions from 1 on read one further along: for
        // "If,Not,ExistFile,x" At(1) is "ExistFile".
        size_t index = (i >= 1 && skipFirstParameter_) ? i + 1 : i;
        // The bound is the narrowed size, so index stays below count_ and dropped flags are never
        // read.
        if (i >= Size())
            return std::nullopt;
        return std::string_view(items_[index]);
    }

    /// In as many rounds as there are flags, each flag in turn drops the last
    /// item when it equals that flag: flags may stand in any order.
    void RemoveTrailingFlags(std::span<const std::string_view> flags) {
        // E.g. FileCopy ending "NOWARN,SHOW": in round one NOWARN fails against SHOW and SHOW then
        // drops it; round two drops NOWARN. A single round would leave NOWARN counted.
        for (size_t round = 0; round < flags.size(); ++round)
            for (std::string_view flag : flags)
                if (count_ > 0 && SameTextAnsi(items_[count_ - 1], flag))
                    --count_;
    }

    /// Drops item 1; the items after it move down by one.
    void SkipFirstParameter() {
        // Takes effect once, and only when item 1 exists, so Size() cannot wrap below zero.
        if (!skipFirstParameter_ && count_ >= 2)
            skipFirstParameter_ = true;
    }

private:
    size_t Size() const { return skipFirstParameter_ ? count_ - 1 : count_; }

    const std::vector<std::string>& items_;
    size_t count_;
    bool skipFirstParameter_ = false;
};

// An absent item matches nothing.
bool IsOneOf(std::optional<std::string_view> word, std::initializer_list<std::string_view> choices) {
    return word && std::any_of(choices.begin(), choices.end(),
                               [&](std::string_view choice) { return SameTextAnsi(*word, choice); });
}

CountRule IfRule(CountedItems& items) {
    // Taking out a leading "Not" puts the condition and its parameters at the same positions as
    // without it, so the counts below serve both forms.
    if (IsOneOf(items.At(1), {"Not"}))
        items.SkipFirstParameter();
    auto condition = items.At(1);
    auto found = condition ? FindIfCondition(*condition) : std::nullopt;
    if (found) {
        switch (*found) {
        case IfCondition::Question:
        case IfCondition::ExistFile:
        case IfCondition::ExistDir:
        case IfCondition::ExistVar:
        case IfCondition::Ping:
        case IfCondition::Runs:
            // These counts include If and the condition word, so "If,ExistFile,a,b" passes and
            // "If,ExistFile,a" fails.
            return AtLeast(4);
        case IfCondition::ExistSection:
        case IfCondition::ExistRegSection:
            return AtLeast(5);
        case IfCondition::ExistRegKey:
            return AtLeast(6);
        case IfCondition::Online:
            // Online needs just one item after the condition word.
            return AtLeast(3);
        case IfCondition::Equal:
        case IfCondition::EqualX:
        case IfCondition::Smaller:
        case IfCondition::Bigger:
            break;  // a comparison word in the condition's place is a value
        }
    }
    // A comparison sits at item 2, between two values: "If,%a%,Equal,%b%,Echo" has 5 items and
    // passes, while the same line without Echo fails.
    if (IsOneOf(items.At(2), {"equal", "equalx", "smaller", "bigger"}))
        return AtLeast(5);
    // Items 1 and 2 name no known condition or comparison, so any count passes.
    return Pass();
}

CountRule RegWriteRule(const CountedItems& items) {
    // The value type is compared exactly: "0X4" is no known type and passes.
    auto type = items.At(2);
    if (!type)
        return Pass();
    // Every type may name only the key (four items) or also a value without
    // data (five); a number needs its data, as one item or as four bytes.
    if (*type == "0x0")
        return Between(4, 5);
    if (*type == "0x1" || *type == "0x2" || *type == "0x3" || *type == "0x7")
        return AtLeast(4);
    // 0x4 takes exactly 6 or exactly 9 items; 4, 5, 7 and 8 all fail.
    if (*type == "0x4")
        return {6, 6, 9};
    return Pass();
}

CountRule StrFormatRule(const CountedItems& items) {
    auto operation = items.At(1);
    auto found = operation ? FindStrFormatOperation(*operation) : std::nullopt;
    if (!found)
        return Pass();
    switch (*found) {
    case StrFormatOp::Bytes:
        // The counts include the command and operation words: "StrFormat,Bytes,x" has 3 items.
        return Exactly(3);
    case StrFormatOp::RTrim:
    case StrFormatOp::LTrim:
    case StrFormatOp::CTrim:
    case StrFormatOp::Pos:
    case StrFormatOp::PosX:
    case StrFormatOp::Left:
    case StrFormatOp::Right:
        return Exactly(5);
    case StrFormatOp::Mid:
    case StrFormatOp::Split:
    case StrFormatOp::Replace:
    case StrFormatOp::ReplaceX:
        return Exactly(6);
    case StrFormatOp::LongPath:
    case StrFormatOp::ShortPath:
        // Path conversions accept any count.
        return Pass();
    case StrFormatOp::Date:
    case StrFormatOp::Inc:
    case StrFormatOp::Dec:
    case StrFormatOp::Div:
    case StrFormatOp::Mult:
    case StrFormatOp::Ceil:
    case StrFormatOp::Floor:
        return Between(3, 4);  // the format, amount or step is optional
    case StrFormatOp::Hex:
    case StrFormatOp::Path:
    case StrFormatOp::Ext:
    case StrFormatOp::FileName:
    case StrFormatOp::Len:
    case StrFormatOp::UCase:
    case StrFormatOp::LCase:
    case StrFormatOp::NTrim:
    case StrFormatOp::CharToOem:
    case StrFormatOp::OemToChar:
        return Exactly(4);
    }
    return Pass();
}

CountRule HiveRule(const CountedItems& items) {
    auto operation = items.At(1);
    auto found = operation ? FindHiveOperation(*operation) : std::nullopt;
    if (!found)
        return Pass();
    switch (*found) {
    case HiveOp::Load:
        return Exactly(3);
    case HiveOp::Unload:
        return Exactly(2);
    case HiveOp::Write:
        // At least 4 items and at most kMaxHiveWriteItems, so 1001 items fail.
        return Between(4, kMaxHiveWriteItems);
    case HiveOp::Delete:
        return Between(3, 4);
    case HiveOp::Read:
        return Pass();
    }
    return Pass();
}

CountRule SystemRule(const CountedItems& items) {
    auto subCommand = items.At(1);
    auto found = subCommand ? FindSystemCommand(*subCommand) : std::nullopt;
    if (!found)
        return Pass();
    switch (*found) {
    case SystemCmd::RescanScripts:
    case SystemCmd::RefreshInterface:
    case SystemCmd::RebuildVars:
        return Exactly(2);
    case SystemCmd::ErrorOff:
        return Between(2, 3);
    case SystemCmd::OnScriptExit:
    case SystemCmd::OnBuildExit:
        // Any number of items from 3 on.
        return AtLeast(3);
    case SystemCmd::GetFreeSpace:
    case SystemCmd::GetFileSystem:
    case SystemCmd::GetEnv:
        return Exactly(4);
    case SystemCmd::RegRedirect:
    case SystemCmd::FileRedirect:
    case SystemCmd::SaveLog:
    case SystemCmd::GetFreeDrive:
    case SystemCmd::Cursor:
    case SystemCmd::IsAdmin:
    case SystemCmd::SplitParameters:
        return Exactly(3);
    }
    return Pass();
}

}  // namespace

bool CheckSyntax(std::string_view commandWord, const std::vector<std::string>& items) {
    auto command = FindCommand(commandWord);
    // A word that is no command is not judged here and passes.
    if (!command)
        return true;
    CommandRule rule = RuleFor(*command);
    if (rule.kind == RuleKind::Unchecked)
        return true;

    CountedItems counted(items);
    // Flags go first, so every rule below sees the line without them; for If, which has no flags,
    // the "Not" skip inside IfRule is the only narrowing.
    counted.RemoveTrailingFlags(rule.flags);
    // Count kinds keep this fixed rule; the other kinds overwrite it from the line.
    CountRule count = rule.count;
    switch (rule.kind) {
    case RuleKind::If:
        count = IfRule(counted);
        break;
    case RuleKind::RegWrite:
        count = RegWriteRule(counted);
        break;
    case RuleKind::StrFormat:
        count = StrFormatRule(counted);
        break;
    case RuleKind::System:
        count = SystemRule(counted);
        break;
    case RuleKind::Hive:
        count = HiveRule(counted);
        break;
    default:
        break;
    }
    // Counts the narrowed items: "DirDelete,x,FAST" counts 2 once FAST is dropped and passes
    // Exactly(2). The comma test after it still runs over the full vector, flags and command word
    // included.
    if (!count.Accepts(counted.Count()))
        return false;
    // A comma inside an item means a quoted item swallowed what should have
    // been separate parameters.
    return std::none_of(items.begin(), items.end(),
                        [](const std::string& item) { return item.find(',') != std::string::npos; });
}

}  // namespace qs
