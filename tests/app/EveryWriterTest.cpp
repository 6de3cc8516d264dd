// Every script command that creates, replaces, renames or deletes a file, run
// by the real program against the files users' media hold: a read-only file,
// a file or folder whose name differs in letter case from the name a script
// writes, and names written with trailing dots or blanks. Each command either
// does to the file it finds what it does to the file of the exact name, or
// leaves a read-only file as it was and says so; no command leaves a second
// file beside the first or a temporary file behind.
#include "ProgramRunFixture.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "services/ScriptAttachments.h"
#include "support/ArchiveTools.h"
#include "support/HiveTools.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

const std::string kDenied = SysErrorMessage(ERROR_ACCESS_DENIED);

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

/// What a file holds, in a form that two runs of the same command agree on:
/// a hive by the value the cases write (its cells carry times), an HTML log
/// by its being one (it quotes the lines as written), anything else by its bytes.
std::string Content(const std::string& path, const std::string& scratch) {
    const std::string bytes = readFile(path);
    if (bytes.starts_with("regf")) {
        const ToolRun get = RunCapture({"hivexget", path, "\\Key", "Name"}, scratch);
        return "hive value: " + (get.status == 0 ? get.out : "none");
    }
    if (bytes.find("<html") != std::string::npos || bytes.find("<HTML") != std::string::npos)
        return "an HTML log";
    return bytes;
}

/// Every entry below a folder: its path relative to the folder, and what it holds.
using Tree = std::map<std::string, std::string>;
Tree TreeOf(const std::string& folder, const std::string& scratch) {
    Tree tree;
    if (!fs::exists(folder))
        return tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        tree[relative] = entry.is_directory() ? "<folder>" : Content(entry.path().string(), scratch);
    }
    return tree;
}
Tree Folded(const Tree& tree) {
    Tree folded;
    for (const auto& [name, content] : tree)
        folded[Lower(name)] = content;
    return folded;
}
/// Names that only a fault leaves: two names of one folder that differ only in
/// letter case (the second file beside the first), names ending in a dot or a
/// blank, and hidden names (a temporary file left behind).
std::vector<std::string> StrayNames(const Tree& tree) {
    std::vector<std::string> stray;
    std::map<std::string, std::string> seen;
    for (const auto& [name, content] : tree) {
        const std::string last = fs::path(name).filename().string();
        if (last.starts_with(".") || last.ends_with(".") || last.ends_with(" "))
            stray.push_back(name);
        if (!seen.emplace(Lower(name), name).second)
            stray.push_back(name + " beside " + seen[Lower(name)]);
    }
    return stray;
}

/// How a command treats a read-only target.
enum class OnReadOnly {
    Refused,  ///< an error line with "Access is denied."; the file stays as it was
    Warned,   ///< the file result "ReadOnly" (a warning, as the copy commands report it); the file stays
    Skipped,  ///< the command leaves existing files alone anyway
    Removed,  ///< the shell-style deletes remove read-only entries, as the shell does
    Moved,    ///< a rename moves the entry with its content and mode
    Replaced, ///< the shell-style folder copy answers yes to replacing a read-only file
    Ignored,  ///< the command does not touch the file
};

struct Writer {
    std::string name;
    /// The lines; {f} is the target file as written, {d} its folder as the last
    /// name of a path, {D} its folder inside a longer path, {s} the source
    /// folder, {u} the web server, {c} the script that carries attachments.
    std::vector<std::string> lines;
    std::string before;  ///< what the target holds before the build
    OnReadOnly readOnly;
    std::string file = "data.txt";
    mode_t mode = 0644;
    bool changes = true;  ///< the command changes the folder (not one that skips existing files)
};

/// The situation a command meets: how the target's folder and file are named
/// on disk and how the script writes them.
struct Situation {
    std::string name;
    bool upperFileOnDisk = false;
    bool upperFolderWritten = false;
    std::string suffix;  ///< added to the last name as written
    bool readOnly = false;
};

class EveryWriterTest : public ProgramRunFixture {
protected:
    EveryWriterTest() {
        Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
        // Error lines do not halt the builds: the lines after a refusal run too.
        const std::string program = QS_TEST_PROGRAM;
        Write(program.substr(program.find_last_of('/') + 1) + ".ini", "[Main]\r\nErrorStop=False\r\n");
    }

    std::string Windows(const std::string& relative) const {
        std::string path = Home() + "/" + relative;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    /// The sources the commands copy, expand, merge and extract from; copied
    /// afresh for each run, since some commands move them away.
    void MakeSources() {
        if (!fs::exists(temp.file("pristine")))
            MakePristineSources();
        fs::remove_all(temp.file("src"));
        fs::copy(temp.file("pristine"), temp.file("src"), fs::copy_options::recursive);
    }
    void MakePristineSources() {
        const std::string bigText(64, 'c');  // long enough for the compressor
        Write("pristine/new.txt", "copied content " + bigText + "\r\n");
        Write("pristine/merge.ini", "[Sec]\r\nKey=Merged\r\n");
        Write("pristine/bytes.bin", "xxPATTERN and more");
        Write("pristine/tree/data.txt", "tree content\r\n");
        Write("pristine/zip/data.txt", "expanded content " + bigText + "\r\n");
        ASSERT_TRUE(CompressFile(temp.file("pristine/zip/data.txt")));
        fs::copy_file(temp.file("pristine/zip/data.txt_"), temp.file("pristine/data.tx_"));
        ASSERT_TRUE(MakeCabinet(temp.file("pristine/pack.cab"), temp.file("pristine/zip"), {"data.txt"}));
        fs::remove_all(temp.file("pristine/zip"));
        Write("pristine/carrier.script", "[Main]\r\nTitle=Carrier\r\n");
        Write("attach/data.txt", "attached content\r\n");
        ASSERT_TRUE(EncodeFile(temp.file("attach/data.txt"), temp.file("pristine/carrier.script"), "Files"));
        fs::remove_all(temp.file("attach"));
    }

    struct Outcome {
        ProgramRun run;
        Tree before;    ///< the target folder "T" before the build
        Tree tree;      ///< the target folder "T" afterwards
        Tree sources;   ///< the source folder afterwards
        std::string script;
    };

    Outcome RunIn(const Writer& w, const Situation& s, const std::string& server) {
        fs::remove_all(temp.file("T"));
        MakeSources();
        const std::string diskFile = s.upperFileOnDisk ? Upper(w.file) : w.file;
        const std::string onDisk = Write("T/Sub/" + diskFile, w.before);
        fs::permissions(onDisk, fs::perms(s.readOnly ? w.mode & ~0222 : w.mode), fs::perm_options::replace);
        const std::string folder = Windows(s.upperFolderWritten ? "T/SUB" : "T/Sub");
        std::vector<std::string> lines;
        for (std::string line : w.lines) {
            ReplaceAll(line, "{f}", folder + "\\" + w.file + s.suffix);
            ReplaceAll(line, "{d}", folder + s.suffix);
            ReplaceAll(line, "{D}", folder);
            ReplaceAll(line, "{s}", Windows("src"));
            ReplaceAll(line, "{u}", server);
            ReplaceAll(line, "{c}", Windows("src/carrier.script"));
            lines.push_back(line);
        }
        Outcome outcome;
        outcome.before = TreeOf(temp.file("T"), Home());
        outcome.script = Script("Projects/P/write.script", "Title=Write", lines);
        outcome.run = Start({"/run=" + outcome.script}, {}, std::chrono::minutes(1));
        outcome.tree = TreeOf(temp.file("T"), Home());
        outcome.sources = TreeOf(temp.file("src"), Home());
        return outcome;
    }

    void Check(const std::vector<Writer>& writers, const std::string& server) {
        const std::vector<Situation> situations = {
            {"the file's name in other letters on disk", true},
            {"the folder's name in other letters as written", false, true},
            {"a trailing dot as written", false, false, "."},
            {"trailing dots and blanks as written", false, false, ". . "},
            {"a read-only file", false, false, "", true},
        };
        for (const Writer& w : writers) {
            SCOPED_TRACE(w.name);
            const Outcome reference = RunIn(w, {"the exact names"}, server);
            const std::string target = "Sub/" + w.file;
            ASSERT_EQ(reference.run.status, 0) << reference.run.out << reference.run.err;
            if (w.changes)
                ASSERT_NE(reference.tree, reference.before) << reference.run.out;
            else
                ASSERT_EQ(reference.tree, reference.before) << reference.run.out;
            EXPECT_EQ(StrayNames(reference.tree), std::vector<std::string>{});
            for (const Situation& s : situations) {
                SCOPED_TRACE(s.name);
                const Outcome got = RunIn(w, s, server);
                EXPECT_EQ(StrayNames(got.tree), std::vector<std::string>{}) << got.run.out;
                EXPECT_EQ(StrayNames(got.sources), std::vector<std::string>{}) << got.run.out;
                if (s.readOnly) {
                    CheckReadOnly(w, got, reference);
                    continue;
                }
                EXPECT_EQ(got.run.status, 0) << got.run.out << got.run.err;
                EXPECT_EQ(Folded(got.tree), Folded(reference.tree)) << got.run.out;
                EXPECT_EQ(Folded(got.sources), Folded(reference.sources)) << got.run.out;
                // The file that was there keeps its name: it was the one meant.
                if (s.upperFileOnDisk && reference.tree.count(target))
                    EXPECT_EQ(got.tree.count("Sub/" + Upper(w.file)), 1u) << got.run.out;
            }
        }
    }

    void CheckReadOnly(const Writer& w, const Outcome& got, const Outcome& reference) {
        const std::string path = temp.file("T/Sub/" + w.file);
        const mode_t readOnlyMode = w.mode & ~0222;
        switch (w.readOnly) {
            case OnReadOnly::Refused:
            case OnReadOnly::Warned:
            case OnReadOnly::Skipped:
                EXPECT_EQ(readFile(path), w.before) << got.run.out;
                EXPECT_EQ(got.tree, got.before) << got.run.out;
                EXPECT_EQ(ModeOf(path), readOnlyMode);
                break;
            case OnReadOnly::Removed:
            case OnReadOnly::Moved:
            case OnReadOnly::Replaced:
            case OnReadOnly::Ignored:
                EXPECT_EQ(got.tree, reference.tree) << got.run.out;
                break;
        }
        switch (w.readOnly) {
            case OnReadOnly::Refused:
                EXPECT_EQ(got.run.status, 1) << got.run.out << got.run.err;
                EXPECT_NE(got.run.out.find(kDenied), std::string::npos) << got.run.out;
                break;
            case OnReadOnly::Warned:
                EXPECT_EQ(got.run.status, 0) << got.run.out << got.run.err;
                EXPECT_NE(got.run.out.find("ReadOnly"), std::string::npos) << got.run.out;
                break;
            case OnReadOnly::Moved:
                EXPECT_EQ(ModeOf(temp.file("T/Sub/renamed.txt")), readOnlyMode);
                [[fallthrough]];
            case OnReadOnly::Skipped:
            case OnReadOnly::Removed:
            case OnReadOnly::Replaced:
            case OnReadOnly::Ignored:
                EXPECT_EQ(got.run.status, 0) << got.run.out << got.run.err;
                break;
        }
    }
};

const std::string kText = "line one\r\n  line two  \r\n\r\nline three\r\n";
const std::string kIni = "[Sec]\r\nKey=Old\r\nOther=1\r\n\r\n[More]\r\nx=2\r\n";

TEST_F(EveryWriterTest, FileAndFolderCommands) {
    Check({
              {"FileCopy", {"FileCopy,{s}\\new.txt,{f}"}, kText, OnReadOnly::Warned},
              // A copy by mask passes over the files it cannot copy.
              {"FileCopy by mask", {"FileCopy,{s}\\tree\\*.txt,{d}"}, kText, OnReadOnly::Skipped},
              {"CopyOrExpand", {"CopyOrExpand,{s}\\new.txt,{f}"}, kText, OnReadOnly::Warned},
              {"CopyOrExpand of a compressed twin", {"CopyOrExpand,{s}\\data.txt,{d}"}, kText, OnReadOnly::Warned},
              {"Expand", {"Expand,{s}\\data.tx_,{f}"}, kText, OnReadOnly::Warned},
              {"Expand of a cabinet", {"Expand,{s}\\pack.cab,{d}"}, kText, OnReadOnly::Refused},
              {"FileCreateBlank", {"FileCreateBlank,{f}"}, kText, OnReadOnly::Warned},
              {"FileByteExtract", {"FileByteExtract,{s}\\bytes.bin,{f},5041,6"}, kText, OnReadOnly::Refused},
              {"FileDelete", {"FileDelete,{f}"}, kText, OnReadOnly::Removed},
              {"FileRename", {"FileRename,{f},{D}\\renamed.txt"}, kText, OnReadOnly::Moved},
              {"DirCopy", {"DirCopy,{s}\\tree\\*,{d}"}, kText, OnReadOnly::Replaced},
              {"DirMove", {"DirMove,{s}\\tree\\*,{d}"}, kText, OnReadOnly::Replaced},
              {"DirDelete", {"DirDelete,{d}"}, kText, OnReadOnly::Removed},
              {"DirMake", {"DirMake,{D}\\New"}, kText, OnReadOnly::Ignored},
          },
          "");
}

TEST_F(EveryWriterTest, IniAndTextCommands) {
    Check({
              {"IniWrite", {"IniWrite,{f},Sec,Key,New"}, kIni, OnReadOnly::Refused},
              {"IniDelete", {"IniDelete,{f},Sec,Key"}, kIni, OnReadOnly::Refused},
              {"IniDeleteSection", {"IniDeleteSection,{f},More"}, kIni, OnReadOnly::Refused},
              {"IniAddSection", {"IniAddSection,{f},New"}, kIni, OnReadOnly::Refused},
              {"IniAddLine", {"IniAddLine,{f},Sec,new line"}, kIni, OnReadOnly::Refused},
              {"IniWriteTextLine", {"IniWriteTextLine,{f},Sec,new line"}, kIni, OnReadOnly::Refused},
              {"IniMerge", {"IniMerge,{s}\\merge.ini,{f}"}, kIni, OnReadOnly::Refused},
              {"TXTAddLine", {"TXTAddLine,{f},new line,append"}, kText, OnReadOnly::Refused},
              {"TXTAddLine in Unicode", {"TXTAddLine,{f},new line,prepend,unicode"}, kText, OnReadOnly::Refused},
              {"TXTReplace", {"TXTReplace,{f},line,row"}, kText, OnReadOnly::Refused},
              {"TXTDelLine", {"TXTDelLine,{f},line t"}, kText, OnReadOnly::Refused},
              {"TXTDelSpaces", {"TXTDelSpaces,{f}"}, kText, OnReadOnly::Refused},
              {"TXTDelEmptyLines", {"TXTDelEmptyLines,{f}"}, kText, OnReadOnly::Refused},
          },
          "");
}

TEST_F(EveryWriterTest, AttachmentDownloadRegistryAndLogCommands) {
    const std::string missing = MissingHiveTool({"hivexget"});
    if (!missing.empty())
        GTEST_SKIP() << missing;
    LoopbackHttpServer server(std::map<std::string, std::string>{{"/data.txt", "downloaded content\r\n"}}, 400);
    const std::string script = "[Main]\r\nTitle=T\r\n";
    Check({
              {"Encode", {"Encode,{f},Folder,{s}\\new.txt"}, script, OnReadOnly::Refused, "data.script"},
              {"ExtractFile", {"ExtractFile,{c},Files,data.txt,{d}"}, kText, OnReadOnly::Refused},
              {"ExtractAllFiles", {"ExtractAllFiles,{c},Files,{d}"}, kText, OnReadOnly::Refused},
              {"ExtractAllFilesIfNotExist", {"ExtractAllFilesIfNotExist,{c},Files,{d}"}, kText, OnReadOnly::Skipped,
               "data.txt", 0644, false},
              {"WebGet", {"WebGet,{u}/data.txt,{f}"}, kText, OnReadOnly::Refused},
              {"WebGetIfNotExist", {"WebGetIfNotExist,{u}/data.txt,{f}"}, kText, OnReadOnly::Skipped, "data.txt",
               0644, false},
              {"Hive", {"Hive,Load,{f}", "Hive,Write,0x1,Key,Name,Value", "Hive,Unload"}, MinimalHive(),
               OnReadOnly::Refused, "data.hiv"},
              {"RegHiveLoad",
               {"RegHiveLoad,QS_SWEEP,{f}", "RegWrite,HKLM,0x1,QS_SWEEP\\Key,Name,Value", "RegHiveUnload,QS_SWEEP"},
               MinimalHive(), OnReadOnly::Refused, "data.hiv"},
              {"System,SaveLog", {"System,SaveLog,{f}"}, "the old log", OnReadOnly::Refused, "data.html"},
              {"ShellExecuteDelete", {"ShellExecuteDelete,open,{f}"}, "#!/bin/sh\nexit 0\n", OnReadOnly::Removed,
               "data.sh", 0755},
          },
          server.base());
}

// Files the build names itself: the project file that keeps PERMANENT
// variables, the running script whose interface PERMANENT changes, the log a
// build writes. Read-only, each stays as it was and the build says so.
TEST_F(EveryWriterTest, FilesTheBuildNamesItselfAreNotReplacedWhenReadOnly) {
    const std::string project = "[Main]\r\nTitle=P\r\n[Variables]\r\n%kept%=1\r\n";
    const std::string interface = "[Main]\r\nTitle=U\r\n[Interface]\r\npTextBox1=Caption,1,0,10,10,200,21,Old\r\n";
    struct Case {
        std::string line;
        std::string readOnly;  ///< the file, relative to the program folder
        std::string bytes;     ///< what it holds
        std::string log;       ///< "/log=" and its file, when the case needs one
    };
    const std::vector<Case> cases = {
        {"Set,%x%,hello,PERMANENT", "Projects/P/script.project", project},
        {"Set,%kept%,NIL,PERMANENT", "Projects/P/script.project", project},
        {"Set,%pTextBox1%,New,PERMANENT", "Projects/P/write.script", interface},
        {"Visible,%pTextBox1%,False,PERMANENT", "Projects/P/write.script", interface},
        {"Echo,logged", "Logs/build.html", "the old log", "/log=" + Windows("LOGS/Build.html. ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Write("Projects/P/script.project", project);
        Write("Projects/P/write.script", interface);
        fs::remove_all(temp.file("Logs"));
        const std::string script = Script("Projects/P/write.script", "Title=U",
                                          {"Echo,before", c.line, "Echo,after"});
        if (c.readOnly.ends_with(".script"))
            writeFile(script, c.bytes + readFile(script).substr(readFile(script).find("[process]")));
        else
            Write(c.readOnly, c.bytes);
        const std::string file = temp.file(c.readOnly);
        const std::string bytes = readFile(file);
        fs::permissions(file, fs::perms(0444), fs::perm_options::replace);
        std::vector<std::string> args{"/run=" + script};
        if (!c.log.empty())
            args.push_back(c.log);

        const ProgramRun run = Start(args, {}, std::chrono::minutes(1));

        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(kDenied), std::string::npos) << run.out << run.err;
        EXPECT_TRUE(run.Printed("after")) << run.out;
        EXPECT_EQ(readFile(file), bytes);
        EXPECT_EQ(ModeOf(file), 0444u);
        EXPECT_EQ(StrayNames(TreeOf(temp.file("Projects"), Home())), std::vector<std::string>{});
        EXPECT_EQ(StrayNames(TreeOf(temp.file("Logs"), Home())), std::vector<std::string>{});
        fs::permissions(file, fs::perms(0644), fs::perm_options::replace);
    }
}

// A new file or folder written "new.txt. . " is "new.txt", whichever command
// makes it. (Encode writes only into a script that exists.)
TEST_F(EveryWriterTest, NewNamesLoseTheirTrailingDotsAndBlanks) {
    LoopbackHttpServer server(std::map<std::string, std::string>{{"/data.txt", "downloaded content\r\n"}}, 40);
    const std::vector<std::string> lines = {
        "FileCopy,{s}\\new.txt,{n}",
        "CopyOrExpand,{s}\\new.txt,{n}",
        "Expand,{s}\\data.tx_,{n}",
        "FileCreateBlank,{n}",
        "FileByteExtract,{s}\\bytes.bin,{n},5041,6",
        "FileRename,{s}\\new.txt,{n}",
        "DirMake,{n}",
        "DirCopy,{s}\\tree,{n}",
        "DirMove,{s}\\tree,{n}",
        "IniWrite,{n},Sec,Key,New",
        "IniWriteTextLine,{n},Sec,new line",
        "IniAddSection,{n},Sec",
        "IniMerge,{s}\\merge.ini,{n}",
        "ExtractFile,{c},Files,data.txt,{n}",
        "WebGet,{u}/data.txt,{n}",
        "System,SaveLog,{n}",
        "RegHiveLoad,QS_SWEEP,{n}|RegHiveUnload,QS_SWEEP",
    };
    for (const std::string& pattern : lines) {
        for (const std::string& ending : {".", ". . ", "  "}) {
            SCOPED_TRACE(pattern + " ending in \"" + ending + "\"");
            fs::remove_all(temp.file("T"));
            fs::create_directories(temp.file("T"));
            MakeSources();
            std::vector<std::string> script;
            for (std::string line : SplitString(pattern, '|')) {
                ReplaceAll(line, "{n}", Windows("T/new.txt") + ending);
                ReplaceAll(line, "{s}", Windows("src"));
                ReplaceAll(line, "{u}", server.base());
                ReplaceAll(line, "{c}", Windows("src/carrier.script"));
                script.push_back(line);
            }

            const ProgramRun run = Start({"/run=" + Script("Projects/P/write.script", "Title=Write", script)}, {},
                                         std::chrono::minutes(1));

            EXPECT_EQ(run.status, 0) << run.out << run.err;
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(temp.file("T")))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"new.txt"}) << run.out;
        }
    }
}

// Reading goes by the same names: another letter case or trailing dots and
// blanks find the file for every command that reads one.
TEST_F(EveryWriterTest, ReadersFindTheFileOfTheNameAsWritten) {
    MakeSources();
    Write("T/Sub/Data.ini", "[Sec]\r\nKey=Found\r\n");
    Write("T/Sub/Import.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\QsSweep]\r\n\"Name\"=\"Imported\"\r\n");
    const std::string ini = Windows("T/SUB/data.INI") + ". ";
    const std::string source = Windows("SRC/New.Txt") + ".";
    const std::vector<std::string> lines = {
        "If,ExistFile," + ini + ",Echo,exists",
        "If,ExistDir," + Windows("t/sub") + ". ,Echo,folder exists",
        "IniRead," + ini + ",Sec,Key,%v%",
        "Echo,read=%v%",
        "Retrieve,filesize," + ini + ",%size%",
        "Echo,size=%size%",
        "Retrieve,md5," + source + ",%md5%",
        "Echo,md5=%md5%",
        "FileCopy," + source + "," + Windows("T/copy.txt"),
        "ExtractFile," + Windows("Src/Carrier.Script") + ". ,Files,data.txt," + Windows("T/x"),
        "Encode," + Windows("T/enc.script") + ",F," + source,
        "RegImport," + Windows("T/SUB/import.REG") + ".",
        "RegRead,HKCU,Software\\QsSweep,Name,%reg%",
        "Echo,reg=%reg%",
    };
    Write("T/enc.script", "[Main]\r\nTitle=E\r\n");

    const ProgramRun run =
        Start({"/run=" + Script("Projects/P/read.script", "Title=Read", lines)}, {}, std::chrono::minutes(1));

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const std::string& printed : {"exists", "folder exists", "read=Found", "size=18", "reg=Imported"})
        EXPECT_TRUE(run.Printed(printed)) << printed << "\n" << run.out;
    EXPECT_FALSE(run.Printed("md5=")) << run.out;
    EXPECT_EQ(readFile(temp.file("T/copy.txt")), readFile(temp.file("src/new.txt")));
    EXPECT_EQ(readFile(temp.file("T/x/data.txt")), "attached content\r\n");
    EXPECT_NE(Lower(readFile(temp.file("T/enc.script"))).find("[encodedfile-f-new.txt]"), std::string::npos)
        << readFile(temp.file("T/enc.script"));
}

}  // namespace
}  // namespace qs::test
