/*
 * Tests the word tables that map script command words to enum values, and the syntax checker that
 * counts a line's comma-separated items. ExpectListOrder ties each enum's ordinal to a list
 * position. The lookup tests check case folding and the rejection of near misses. The CheckSyntax
 * cases cover plain counts, trailing flags, and per-operation counts for If, RegWrite, StrFormat
 * and System. Most syntax cases are built by splitting a written line on commas, with the command
 * word as the first item. The last tests call CheckSyntax directly, to pass items that such a
 * split could not produce; the tests share no state and need no call order.
 */
#include "engine/CommandLists.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qs {
namespace {

using Items = std::vector<std::string>;

// Checks that a word list and an enum agree position by position: equal length, each enum ordinal
// equal to its index, the right word at that index, and IndexOf leading back to it; e.g.
// Cmd::AddVariables must be 0 with "addvariables" at position 0.
template <class Enum>
void ExpectListOrder(const WordList& list, const std::vector<std::pair<Enum, std::string>>& expected) {
    // ASSERT rather than EXPECT: with a wrong count, the loop below would index positions the list
    // may not hold.
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& [value, word] = expected[i];
        // Comparing ordinals ties each enum value to its word, so adding a word to the list
        // without the matching enum entry, or the reverse, shifts every later pair and fails here.
        EXPECT_EQ(static_cast<int>(value), static_cast<int>(i)) << word;
        EXPECT_EQ(list[static_cast<int>(i)], word) << "position " << i;
        // IndexOf is checked with the exact lowercase word; mixed case is covered by
        // LookupIgnoresCase.
        EXPECT_EQ(list.IndexOf(word), static_cast<int>(i)) << word;
    }
}

// The expected commands are in alphabetical order, matching the list; a new command must go into
// both the list and Cmd at the same position.
TEST(CommandListsTest, CommandsStandInDispatchOrder) {
    ExpectListOrder<Cmd>(CommandList(), {
        {Cmd::AddVariables, "addvariables"}, {Cmd::Beep, "beep"}, {Cmd::Begin, "begin"},
        {Cmd::CopyOrExpand, "copyorexpand"}, {Cmd::DirCopy, "dircopy"}, {Cmd::DirDelete, "dirdelete"},
        {Cmd::DirMake, "dirmake"}, {Cmd::DirMove, "dirmove"}, {Cmd::Echo, "echo"}, {Cmd::Else, "else"},
        {Cmd::Encode, "encode"}, {Cmd::End, "end"}, {Cmd::Exec, "exec"}, {Cmd::Exit, "exit"},
        {Cmd::Expand, "expand"}, {Cmd::ExtractAllFiles, "extractallfiles"},
        {Cmd::ExtractAllFilesIfNotExist, "extractallfilesifnotexist"}, {Cmd::ExtractAndRun, "extractandrun"},
        {Cmd::ExtractFile, "extractfile"}, {Cmd::FileByteExtract, "filebyteextract"}, {Cmd::FileCopy, "filecopy"},
        {Cmd::FileCreateBlank, "filecreateblank"}, {Cmd::FileDelete, "filedelete"},
        {Cmd::FileRename, "filerename"}, {Cmd::GetParam, "getparam"}, {Cmd::Halt, "halt"}, {Cmd::Hive, "hive"},
        {Cmd::If, "if"}, {Cmd::IniAddLine, "iniaddline"}, {Cmd::IniAddSection, "iniaddsection"},
        {Cmd::IniDelete, "inidelete"}, {Cmd::IniDeleteSection, "inideletesection"}, {Cmd::IniMerge, "inimerge"},
        {Cmd::IniRead, "iniread"}, {Cmd::IniWrite, "iniwrite"}, {Cmd::IniWriteTextLine, "iniwritetextline"},
        {Cmd::Loop, "loop"}, {Cmd::Message, "message"}, {Cmd::PackParam, "packparam"},
        {Cmd::RegDelete, "regdelete"}, {Cmd::RegGetNext, "reggetnext"}, {Cmd::RegHiveLoad, "reghiveload"},
        {Cmd::RegHiveUnload, "reghiveunload"}, {Cmd::RegImport, "regimport"}, {Cmd::RegRead, "regread"},
        {Cmd::RegWrite, "regwrite"}, {Cmd::RegWriteNext, "regwritenext"}, {Cmd::Retrieve, "retrieve"},
        {Cmd::Run, "run"}, {Cmd::Set, "set"}, {Cmd::ShellExecute, "shellexecute"},
        {Cmd::ShellExecuteDelete, "shellexecutedelete"}, {Cmd::ShellExecuteEx, "shellexecuteex"},
        {Cmd::StrFormat, "strformat"}, {Cmd::System, "system"}, {Cmd::TxtAddLine, "txtaddline"},
        {Cmd::TxtDelEmptyLines, "txtdelemptylines"}, {Cmd::TxtDelLine, "txtdelline"},
        {Cmd::TxtDelSpaces, "txtdelspaces"}, {Cmd::TxtReplace, "txtreplace"}, {Cmd::Visible, "visible"},
        {Cmd::Wait, "wait"}, {Cmd::WebGet, "webget"}, {Cmd::WebGetIfNotExist, "webgetifnotexist"},
    });
}

// These lists are not alphabetical, so the order written here is the enum order and cannot be
// re-sorted without changing the enums.
TEST(CommandListsTest, SubCommandListsStandInDispatchOrder) {
    ExpectListOrder<HiveOp>(HiveOperationList(), {{HiveOp::Load, "load"}, {HiveOp::Unload, "unload"},
                                                  {HiveOp::Write, "write"}, {HiveOp::Delete, "delete"},
                                                  {HiveOp::Read, "read"}});
    ExpectListOrder<IfCondition>(IfConditionList(), {
        {IfCondition::Question, "question"}, {IfCondition::ExistFile, "existfile"},
        {IfCondition::ExistDir, "existdir"}, {IfCondition::ExistSection, "existsection"},
        {IfCondition::ExistVar, "existvar"}, {IfCondition::ExistRegSection, "existregsection"},
        {IfCondition::ExistRegKey, "existregkey"}, {IfCondition::Online, "online"}, {IfCondition::Ping, "ping"},
        {IfCondition::Equal, "equal"}, {IfCondition::EqualX, "equalx"}, {IfCondition::Smaller, "smaller"},
        {IfCondition::Bigger, "bigger"}, {IfCondition::Runs, "runs"},
    });
    ExpectListOrder<StrFormatOp>(StrFormatOperationList(), {
        {StrFormatOp::Date, "date"}, {StrFormatOp::Inc, "inc"}, {StrFormatOp::Dec, "dec"},
        {StrFormatOp::Div, "div"}, {StrFormatOp::Mult, "mult"}, {StrFormatOp::Ceil, "ceil"},
        {StrFormatOp::Floor, "floor"}, {StrFormatOp::Bytes, "bytes"}, {StrFormatOp::Hex, "hex"},
        {StrFormatOp::Path, "path"}, {StrFormatOp::Ext, "ext"}, {StrFormatOp::FileName, "filename"},
        {StrFormatOp::RTrim, "rtrim"}, {StrFormatOp::Len, "len"}, {StrFormatOp::LTrim, "ltrim"},
        {StrFormatOp::UCase, "ucase"}, {StrFormatOp::LCase, "lcase"}, {StrFormatOp::CTrim, "ctrim"},
        {StrFormatOp::NTrim, "ntrim"}, {StrFormatOp::Pos, "pos"}, {StrFormatOp::PosX, "posx"},
        {StrFormatOp::Left, "left"}, {StrFormatOp::CharToOem, "chartooem"}, {StrFormatOp::OemToChar, "oemtochar"},
        {StrFormatOp::Right, "right"}, {StrFormatOp::Mid, "mid"}, {StrFormatOp::Split, "split"},
        {StrFormatOp::Replace, "replace"}, {StrFormatOp::ReplaceX, "replacex"},
        {StrFormatOp::LongPath, "longpath"}, {StrFormatOp::ShortPath, "shortpath"},
    });
    ExpectListOrder<SystemCmd>(SystemCommandList(), {
        {SystemCmd::RescanScripts, "rescanscripts"}, {SystemCmd::ErrorOff, "erroroff"},
        {SystemCmd::RegRedirect, "regredirect"}, {SystemCmd::FileRedirect, "fileredirect"},
        {SystemCmd::OnScriptExit, "onscriptexit"}, {SystemCmd::OnBuildExit, "onbuildexit"},
        {SystemCmd::SaveLog, "savelog"}, {SystemCmd::RefreshInterface, "refreshinterface"},
        {SystemCmd::RebuildVars, "rebuildvars"}, {SystemCmd::GetFreeDrive, "getfreedrive"},
        {SystemCmd::GetFreeSpace, "getfreespace"}, {SystemCmd::GetFileSystem, "getfilesystem"},
        {SystemCmd::Cursor, "cursor"}, {SystemCmd::IsAdmin, "isadmin"}, {SystemCmd::GetEnv, "getenv"},
        {SystemCmd::SplitParameters, "splitparameters"},
    });
}

// Words match in any mix of case, both for the main list and for each sub-command list.
TEST(CommandListsTest, LookupIgnoresCase) {
    EXPECT_EQ(FindCommand("FILECOPY"), Cmd::FileCopy);
    EXPECT_EQ(FindCommand("FileCopy"), Cmd::FileCopy);
    EXPECT_EQ(FindCommand("wEbGeTiFnOtExIsT"), Cmd::WebGetIfNotExist);
    EXPECT_EQ(FindHiveOperation("UNLOAD"), HiveOp::Unload);
    EXPECT_EQ(FindIfCondition("ExistRegKey"), IfCondition::ExistRegKey);
    EXPECT_EQ(FindStrFormatOperation("ReplaceX"), StrFormatOp::ReplaceX);
    EXPECT_EQ(FindSystemCommand("SplitParameters"), SystemCmd::SplitParameters);
}

// The same word looked up again, in any order with others, gets the same answer.
TEST(CommandListsTest, RepeatedLookupsAgree) {
    // Pairs recur with other words between them; std::nullopt marks a word FindCommand must not
    // find, such as the near miss echox or the empty word.
    const std::pair<const char*, std::optional<Cmd>> lookups[] = {
        {"FileCopy", Cmd::FileCopy}, {"FileCopy", Cmd::FileCopy}, {"filecopy", Cmd::FileCopy},
        {"Echo", Cmd::Echo},         {"echox", std::nullopt},     {"echox", std::nullopt},
        {"", std::nullopt},          {"", std::nullopt},          {"FILECOPY", Cmd::FileCopy},
    };
    for (const auto& [word, command] : lookups) EXPECT_EQ(FindCommand(word), command) << word;
}

TEST(CommandListsTest, UnknownWordsHaveNoPosition) {
    // Near misses include prefixes, extensions, padding and separators. There is also an embedded
    // NUL, kept in the string by the explicit length 5, plus non-ASCII bytes, a 10000-character
    // word and script markers. "\xC9" "cho" is split into two literals because c is a hex digit
    // and would otherwise extend the escape.
    const std::vector<std::string> unknown = {
        "", "file", "filecopyx", " filecopy", "filecopy ", "file copy", "file,copy", std::string("echo\0", 5),
        "\xC9" "cho", "ech\xD6", std::string(10000, 'a'), "%cmd%", "//", "#", ";echo",
    };
    for (const auto& word : unknown) {
        EXPECT_FALSE(FindCommand(word).has_value()) << word;
        // IndexOf reports a missing word as -1 and must agree with FindCommand on every one of
        // these words.
        EXPECT_EQ(CommandList().IndexOf(word), -1) << word;
    }
    // A word of one list is not found in another.
    EXPECT_FALSE(FindSystemCommand("filecopy").has_value());
    // notequal is no IfCondition word; a negated comparison puts Not before the operands instead,
    // as the If cases below show.
    EXPECT_FALSE(FindIfCondition("notequal").has_value());
}

// Splits on every comma with no quoting and keeps empty items: "Wait," gives {"Wait", ""}, which
// the cases below rely on.
Items Split(const std::string& line) { return SplitString(line, ','); }

// Case lines start with the command word, so items[0] names the command and every count includes
// it; this helper cannot build an item that holds a comma.
bool Check(const std::string& line) {
    Items items = Split(line);
    return CheckSyntax(items[0], items);
}

// One syntax case: a line as written and whether CheckSyntax must accept it.
struct SyntaxCase {
    const char* line;
    bool passes;
};

void ExpectSyntax(const std::vector<SyntaxCase>& cases) {
    // Each failure prints its line, so a failing table entry is named directly.
    for (const auto& [line, passes] : cases) EXPECT_EQ(Check(line), passes) << line;
}

// Counts include the command word: "Wait,1" is two items and passes, while "Wait" and "Wait,1,2"
// miss by one. Message takes a range of 2 to 4 items, and Run and Else set only a minimum. Hive
// and Loop count by their first argument, and an unknown Hive word such as foo passes.
TEST(CheckSyntaxTest, CountsItemsOfPlainCommands) {
    ExpectSyntax({
        {"Wait,1", true}, {"Wait", false}, {"Wait,1,2", false}, {"Wait,", true},  // an empty item counts
        {"DirMove,a,b", true}, {"DirMove,a", false}, {"DirMove,a,b,c", false},
        {"Else", true}, {"Else,Echo,a,b,c", true},
        {"End", true}, {"End,x", false},
        {"Run,f,s", true}, {"Run,f,s,1,2,3,4,5,6,7,8,9,10", true}, {"Run,f", false}, {"Exec,f", true}, {"Exec", false},
        {"Hive,load,f", true}, {"Hive,load", false}, {"Hive,Unload", true}, {"Hive,unload,f", false},
        {"Hive,write,1,k", true}, {"Hive,write,1,k,v,d1,d2", true}, {"Hive,write,1", false},
        {"Hive,delete,k", true}, {"Hive,delete,k,v", true}, {"Hive,delete,k,v,x", false}, {"Hive,read", true},
        {"Hive,foo", true},
        {"IniRead,f,s,k,%v%,d", true}, {"IniRead,f,s,k,%v%,d,x", false},
        {"TxtAddLine,f,l,append", true}, {"TxtAddLine,f,l,place,1", true}, {"TxtAddLine,f,l,place,1,unicode", true},
        {"TxtAddLine,f,l", false}, {"TxtAddLine,f,l,place,1,unicode,x", false},
        {"Encode,s,d,f", true}, {"Encode,s,d,f,CodecQSZip", true}, {"Encode,s,d", false},
        {"RegWriteNext,HKLM,0x1,k", true}, {"RegWriteNext,HKLM,0x7,k,a,b", true}, {"RegWriteNext,HKLM,0x1", false},
        {"TxtReplace,f,a,b", true}, {"TxtReplace,f,a", false}, {"TxtReplace,f,a,b,c", false},
        {"IniRead,f,s,k,%v%", true}, {"IniRead,f,s,k", false}, {"RegRead,HKLM,k,v,%r%,x", false},
        {"ExtractAndRun,f,s,a", true}, {"ExtractAndRun,f,s,a,b", true}, {"ExtractAndRun,f,s", false},
        {"ExtractAndRun,f,s,a,b,c", false},
        {"Message,t", true}, {"Message", false}, {"Message,t,i", true}, {"Message,t,i,5", true}, {"Message,t,i,5,x", false},
        {"Set,%x%", false}, {"Set,%x%,1", true}, {"Set,%x%,1,GLOBAL", true}, {"Set,%x%,1,GLOBAL,PERMANENT", false},
        {"ShellExecute,Open,f", true}, {"ShellExecute,Open,f,a,b,c", true}, {"ShellExecute,Open,f,a,b,c,d", false},
        {"WebGetIfNotExist,u", false},
        {"ShellExecuteEx,Open,f,a,b", true}, {"ShellExecuteEx,Open,f,a,b,c", false},
        {"Loop,Break", true}, {"Loop,a,b", false}, {"Loop,f,s,1", false}, {"Loop,f,s,1,3", true},
        {"Loop,f,s,1,3,x,y", true}, {"Loop", false},
    });
}

// Trailing flags such as NOWARN, PRESERVE, SHOW and NOREC are stripped from the end before
// counting, in any case and even when repeated, so "FileCopy,a,b,PRESERVE,NOWARN" counts as three
// items. A flag that stands before a plain item, or one the command does not take, stays in place
// and breaks the count. Echo takes WARN but not NOWARN.
TEST(CheckSyntaxTest, RemovesTrailingFlagsInAnyOrder) {
    ExpectSyntax({
        {"FileCopy,a,b", true}, {"FileCopy,a,b,NOWARN,PRESERVE", true}, {"FileCopy,a,b,PRESERVE,NOWARN", true},
        {"FileCopy,a,b,nowarn", true}, {"FileCopy,a,b,NOWARN,NOWARN", true},
        // All four flags, written against the order in which a round tries them.
        {"FileCopy,a,b,PRESERVE,SHOW,NOREC,NOWARN", true}, {"FileCopy,a,b,NOWARN,NOREC,SHOW,PRESERVE", true},
        {"FileCopy,a,b,c", false}, {"FileCopy,a,NOWARN,b", false}, {"FileCopy,a,b,WARN", false},
        {"CopyOrExpand,a,b,PRESERVE,NOWARN", true}, {"CopyOrExpand,a,b,SHOW", false},
        {"DirCopy,a,b,SHOW", true}, {"DirCopy,a,b,NOWARN,NOREC,PRESERVE", true}, {"DirCopy,a,b,c", false},
        {"DirDelete,a,FAST", true}, {"DirDelete,a,SHOW", false},
        {"Echo,x", true}, {"Echo,x,WARN", true}, {"Echo,x,NOWARN", false}, {"Echo,x,y", false},
        {"Expand,a,b", true}, {"Expand,a,b,c,NOWARN,PRESERVE", true}, {"Expand,a,b,c,d", false},
        {"FileCreateBlank,f,PRESERVE,NOWARN", true}, {"FileCreateBlank,f,x", false},
        {"IniWriteTextLine,f,s,l,APPEND", true}, {"IniWriteTextLine,f,s,APPEND", false},
        {"AddVariables,f,s,PERMANENT,GLOBAL", true}, {"AddVariables,f,s,x", false},
    });
}

// If skips an optional Not, then counts by condition. File and directory conditions need one
// argument plus a command, ExistSection and ExistRegSection two arguments, ExistRegKey three, and
// Online none. A comparison needs an operand on each side of the operator plus a command, so
// "If,%a%,Equal,%b%" fails.
TEST(CheckSyntaxTest, CountsIfByCondition) {
    ExpectSyntax({
        {"If,Not,ExistFile,x,Echo,y", true}, {"If,NOT,existfile,x,Echo", true}, {"If,ExistFile,x", false},
        {"If,Not,ExistFile,x", false}, {"If,ExistDir,x,Echo", true}, {"If,ExistVar,%v%", false},
        {"If,Question,q,Echo", true}, {"If,Ping,h,Echo", true}, {"If,Runs,p", false},
        {"If,ExistSection,f,s,Echo", true}, {"If,ExistSection,f,Echo", false},
        {"If,ExistRegSection,HKLM,k,Echo", true}, {"If,ExistRegSection,HKLM,Echo", false},
        {"If,ExistRegKey,HKLM,k,v,Echo", true}, {"If,ExistRegKey,HKLM,k,Echo", false},
        {"If,Online", false}, {"If,Online,Echo", true}, {"If,Not,Online,Echo", true},
        {"If,%a%,Equal,%b%,Echo,x", true}, {"If,%a%,Equal,%b%", false}, {"If,%a%,EQUALX,%b%", false},
        {"If,Not,%a%,Smaller,%b%,Echo", true}, {"If,%a%,Bigger,%b%,Echo", true},
        // Other words in the operator's place are left for the If worker to report.
        {"If,%a%,Foo,%b%", true}, {"If,%a%,NotEqual,%b%", true}, {"If,Equal,x", true},
        {"If", true}, {"If,Not", true}, {"If,Not,Not", true},
    });
}

// The type item is matched exactly, so with "0x4" six and nine items pass and seven fail, while
// "0X4" matches no type and passes unchecked. 0x0 takes exactly five items unless trailing flags
// are stripped, and 0x1 and 0x7 need at least four. The unknown 0xB passes, and so do lines too
// short to hold a type.
TEST(CheckSyntaxTest, CountsRegWriteByExactValueType) {
    ExpectSyntax({
        {"RegWrite,HKLM,0x4,k,v,1", true}, {"RegWrite,HKLM,0x4,k,v,1,2", false},
        {"RegWrite,HKLM,0x4,k,v,1,2,3,4", true}, {"RegWrite,HKLM,0X4,k,v,1,2", true}, {"RegWrite,HKLM,0X4", true},
        {"RegWrite,HKLM,0x0,k,v", true}, {"RegWrite,HKLM,0x0,k,v,x", false},
        {"RegWrite,HKLM,0x0,k,v,NOWARN,PRESERVE", true},
        {"RegWrite,HKLM,0x1,k", true}, {"RegWrite,HKLM,0x1", false}, {"RegWrite,HKLM,0x2,k,v,d,e", true},
        {"RegWrite,HKLM,0x3,k,v", true}, {"RegWrite,HKLM,0x3,k,v,00", true},
        {"RegWrite,HKLM,0x7,k", true}, {"RegWrite,HKLM,0x7,k,v", true}, {"RegWrite,HKLM,0x7,k,v,a,b,c", true},
        {"RegWrite,HKLM,0xB,k", true}, {"RegWrite,HKLM", true}, {"RegWrite", true},
        // A flag in the type's place is removed with the others: no type is left to check.
        {"RegWrite,HKLM,NOWARN", true},
    });
}

// Operation words match in any case (REPLACEX, isadmin), and each sets its own count. Mid takes
// six items, and Bytes passes with three but not four. LongPath, ShortPath, unknown operations and
// the bare words StrFormat and System go unchecked. OnBuildExit needs a command after it.
TEST(CheckSyntaxTest, CountsStrFormatAndSystemByOperation) {
    ExpectSyntax({
        {"StrFormat,Mid,a,1,2,%r%", true}, {"StrFormat,Mid,a,1,%r%", false}, {"StrFormat,REPLACEX,a,b,c,%r%", true},
        {"StrFormat,Bytes,%r%", true}, {"StrFormat,Inc,%r%", true}, {"StrFormat,Floor,%r%,4", true},
        {"StrFormat,Inc", false}, {"StrFormat,Bytes,1,%r%", false},
        {"StrFormat,UCase,a,%r%", true}, {"StrFormat,Date,f,%r%,x", false}, {"StrFormat,OemToChar,a,%r%", true},
        {"StrFormat,LTrim,a,1,%r%", true}, {"StrFormat,Right,a,%r%", false},
        {"StrFormat,LongPath", true}, {"StrFormat,ShortPath,a,b,c,d,e,f", true},
        {"StrFormat,Foo", true}, {"StrFormat", true},
        {"System,RescanScripts", true}, {"System,RebuildVars,x", false},
        {"System,ErrorOff", true}, {"System,ErrorOff,3", true}, {"System,ErrorOff,3,x", false},
        {"System,OnBuildExit", false}, {"System,OnBuildExit,Echo,a,b", true},
        {"System,GetEnv,PATH,%r%", true}, {"System,GetFreeSpace,C:", false},
        {"System,SaveLog,f", true}, {"System,SplitParameters,ON,x", false}, {"System,isadmin,%r%", true},
        {"System,Foo,a,b,c", true}, {"System", true},
    });
}

// Begin and Visible, like words in no list, are not counted, so any number of items passes; "//"
// is no command word, so a line beginning with it passes too.
TEST(CheckSyntaxTest, LeavesBeginVisibleAndUnknownWordsUnchecked) {
    ExpectSyntax({{"Begin", true}, {"Begin,a,b,c", true}, {"Visible,%a%", true}, {"Visible", true},
                  {"Foo", true}, {"Foo,1,2", true}, {"//,note", true}});
}

// A comma split cannot produce these items, so they are passed directly; an item holding a comma
// fails a checked command even when the count fits, as with Echo's two items.
TEST(CheckSyntaxTest, FailsWhenAnItemHoldsAComma) {
    EXPECT_FALSE(CheckSyntax("Echo", {"Echo", "a,b"}));
    EXPECT_FALSE(CheckSyntax("FileCopy", {"FileCopy", "a,b", "c"}));
    EXPECT_FALSE(CheckSyntax("If", {"If", "ExistFile", "a,b", "Echo"}));
    // Unchecked commands never fail.
    EXPECT_TRUE(CheckSyntax("Begin", {"Begin", "a,b"}));
    EXPECT_TRUE(CheckSyntax("Foo", {"Foo", "a,b"}));
}

TEST(CheckSyntaxTest, NamesTheCommandByItsWordAndNeverReadsPastTheItems) {
    // The word comes from the expanded line; the items are the line as written.
    EXPECT_TRUE(CheckSyntax("echo", {"%cmd%", "x"}));
    EXPECT_FALSE(CheckSyntax("ECHO", {"%cmd%"}));
    // No items at all: counts fail, lookups of missing items pass.
    EXPECT_FALSE(CheckSyntax("FileCopy", {}));
    EXPECT_TRUE(CheckSyntax("If", {}));
    EXPECT_TRUE(CheckSyntax("RegWrite", {}));
    EXPECT_TRUE(CheckSyntax("System", {}));
    // Every item a flag: the rounds stop at an empty list.
    EXPECT_FALSE(CheckSyntax("FileCopy", {"NOWARN", "NOWARN", "NOWARN", "NOWARN", "NOWARN", "NOWARN"}));
    // Odd bytes are ordinary text.
    EXPECT_TRUE(CheckSyntax("Echo", {"Echo", std::string("a\0b\xFF", 4)}));
    // The 100000-character item and the non-ASCII bytes are taken as plain arguments, so these
    // three items satisfy FileCopy's count.
    EXPECT_TRUE(CheckSyntax("FileCopy", {"FileCopy", std::string(100000, 'x'), "\xE9\xE8"}));
}

}  // namespace
}  // namespace qs
