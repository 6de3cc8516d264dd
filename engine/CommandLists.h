// The script language's fixed vocabulary: the command words, the operations
// of Hive, the conditions of If, the operations of StrFormat and the
// sub-commands of System. A word's position in its list is the number the
// executor and the workers dispatch on, so the order of each list is fixed.
//
// The lists are constant tables built once on first use; they need no
// explicit creation or release.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs {

inline constexpr std::string_view kCommandWords =
    "addvariables,beep,begin,copyorexpand,dircopy,dirdelete,dirmake,dirmove,echo,else,encode,end,exec,exit,"
    "expand,extractallfiles,extractallfilesifnotexist,extractandrun,extractfile,filebyteextract,filecopy,"
    "filecreateblank,filedelete,filerename,getparam,halt,hive,if,iniaddline,iniaddsection,inidelete,"
    "inideletesection,inimerge,iniread,iniwrite,iniwritetextline,loop,message,packparam,regdelete,reggetnext,"
    "reghiveload,reghiveunload,regimport,regread,regwrite,regwritenext,retrieve,run,set,shellexecute,"
    "shellexecutedelete,shellexecuteex,strformat,system,txtaddline,txtdelemptylines,txtdelline,txtdelspaces,"
    "txtreplace,visible,wait,webget,webgetifnotexist";

inline constexpr std::string_view kHiveOperationWords = "load,unload,write,delete,read";

inline constexpr std::string_view kIfConditionWords =
    "question,existfile,existdir,existsection,existvar,existregsection,existregkey,online,ping,equal,equalx,"
    "smaller,bigger,runs";

inline constexpr std::string_view kStrFormatOperationWords =
    "date,inc,dec,div,mult,ceil,floor,bytes,hex,path,ext,filename,rtrim,len,ltrim,ucase,lcase,ctrim,ntrim,pos,"
    "posx,left,chartooem,oemtochar,right,mid,split,replace,replacex,longpath,shortpath";

inline constexpr std::string_view kSystemCommandWords =
    "rescanscripts,erroroff,regredirect,fileredirect,onscriptexit,onbuildexit,savelog,refreshinterface,"
    "rebuildvars,getfreedrive,getfreespace,getfilesystem,cursor,isadmin,getenv,splitparameters";

/// Trailing option words that commands accept after their parameters.
inline constexpr std::string_view kFlagGlobal = "GLOBAL";
inline constexpr std::string_view kFlagPermanent = "PERMANENT";
inline constexpr std::string_view kFlagPreserve = "PRESERVE";
inline constexpr std::string_view kFlagNoWarn = "NOWARN";
inline constexpr std::string_view kFlagShow = "SHOW";
inline constexpr std::string_view kFlagFast = "FAST";
inline constexpr std::string_view kFlagWarn = "WARN";
inline constexpr std::string_view kFlagNoRec = "NOREC";
inline constexpr std::string_view kFlagAppend = "APPEND";

/// Command positions in the command list.
enum class Cmd : int {
    AddVariables = 0, Beep, Begin, CopyOrExpand, DirCopy, DirDelete, DirMake, DirMove, Echo, Else,
    Encode, End, Exec, Exit, Expand, ExtractAllFiles, ExtractAllFilesIfNotExist, ExtractAndRun, ExtractFile,
    FileByteExtract, FileCopy, FileCreateBlank, FileDelete, FileRename, GetParam, Halt, Hive, If, IniAddLine,
    IniAddSection, IniDelete, IniDeleteSection, IniMerge, IniRead, IniWrite, IniWriteTextLine, Loop, Message,
    PackParam, RegDelete, RegGetNext, RegHiveLoad, RegHiveUnload, RegImport, RegRead, RegWrite, RegWriteNext,
    Retrieve, Run, Set, ShellExecute, ShellExecuteDelete, ShellExecuteEx, StrFormat, System, TxtAddLine,
    TxtDelEmptyLines, TxtDelLine, TxtDelSpaces, TxtReplace, Visible, Wait, WebGet, WebGetIfNotExist,
};
inline constexpr int kCommandCount = static_cast<int>(Cmd::WebGetIfNotExist) + 1;

enum class HiveOp : int { Load = 0, Unload, Write, Delete, Read };

enum class IfCondition : int {
    Question = 0, ExistFile, ExistDir, ExistSection, ExistVar, ExistRegSection, ExistRegKey, Online, Ping,
    Equal, EqualX, Smaller, Bigger, Runs,
};

enum class StrFormatOp : int {
    Date = 0, Inc, Dec, Div, Mult, Ceil, Floor, Bytes, Hex, Path, Ext, FileName, RTrim, Len, LTrim, UCase,
    LCase, CTrim, NTrim, Pos, PosX, Left, CharToOem, OemToChar, Right, Mid, Split, Replace, ReplaceX,
    LongPath, ShortPath,
};

enum class SystemCmd : int {
    RescanScripts = 0, ErrorOff, RegRedirect, FileRedirect, OnScriptExit, OnBuildExit, SaveLog,
    RefreshInterface, RebuildVars, GetFreeDrive, GetFreeSpace, GetFileSystem, Cursor, IsAdmin, GetEnv,
    SplitParameters,
};

/// An ordered word list with a position lookup that ignores case by the
/// Windows-1252 table.
class WordList {
public:
    explicit WordList(std::string_view commaText);
    WordList(const WordList&) = delete;
    WordList& operator=(const WordList&) = delete;

    /// The word's position, or -1 when the word is not in the list.
    int IndexOf(std::string_view word) const;
    int Count() const { return static_cast<int>(words_.size()); }
    const std::string& operator[](int index) const { return words_[static_cast<size_t>(index)]; }
    const std::vector<std::string>& Words() const { return words_; }

private:
    std::vector<std::string> words_;
    // Keys are the words folded to lower case; they view into folded_.
    std::vector<std::string> folded_;
    std::unordered_map<std::string_view, int> positions_;
    size_t longest_ = 0;
};

const WordList& CommandList();
const WordList& HiveOperationList();
const WordList& IfConditionList();
const WordList& StrFormatOperationList();
const WordList& SystemCommandList();

std::optional<Cmd> FindCommand(std::string_view word);
std::optional<HiveOp> FindHiveOperation(std::string_view word);
std::optional<IfCondition> FindIfCondition(std::string_view word);
std::optional<StrFormatOp> FindStrFormatOperation(std::string_view word);
std::optional<SystemCmd> FindSystemCommand(std::string_view word);

/// Whether the line has an acceptable number of items for its command.
/// `items` are the line's items as written, the command word included as
/// item 0; words that are no command, Begin and Visible always pass.
bool CheckSyntax(std::string_view commandWord, const std::vector<std::string>& items);

}  // namespace qs
