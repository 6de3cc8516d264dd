/*
 * Tests for the script commands that attach files to a script and take them back out: Encode,
 * ExtractFile, ExtractAllFiles, ExtractAllFilesIfNotExist and ExtractAndRun. Each test runs single
 * lines through the engine fixture against a small carrier script. It compares the log rows with
 * exact expectations, then checks the files on disk and the script's EncodedFolders section.
 * Further groups cover names that could leave the target folder, codec plug-ins found by name, and
 * ExtractAndRun's temporary folder.
 */
#include "engine/AttachedFileCommands.h"

#include "EngineFixture.h"
#include "engine/CodecPlugIn.h"
#include "platform/LastError.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"
#include "services/ScriptIniFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::RandomBytes;

namespace fs = std::filesystem;
using LogRows = std::vector<std::pair<std::string, int>>;

// ErrorStop is off so that one test can run several failing lines in a row. The in and out folders
// hold source files and extraction targets, and the carrier script starts with a Title that later
// checks confirm survives encoding.
class AttachedFileTest : public test::EngineFixture {
protected:
    AttachedFileTest() {
        options.ErrorStop = false;
        fs::create_directories(temp.file("in"));
        fs::create_directories(temp.file("out"));
        script = WriteScript("s.script", "[Main]\r\nTitle=Carrier\r\n\r\n[Process]\r\nEcho,hi\r\n");
    }

    /// Log lines show the program folder as "%BaseDir%\".
    std::string Shown(const std::string& text) const {
        // Messages built from temp paths are turned into the form the log uses, so expected rows
        // can be compared exactly.
        return ReplaceAll(text, temp.path().string() + "/", "%BaseDir%/");
    }
    /// Runs one line and returns what it logged.
    LogRows Run(const std::string& line) {
        // Counting before the run lets LogFrom return only the rows that this one line produced.
        const std::size_t first = log.Count();
        Runner().ExecuteLine(line);
        return LogFrom(first);
    }
    std::string Input(const std::string& name, const std::string& bytes) {
        const std::string path = temp.file("in/" + name);
        test::writeFile(path, bytes);
        return path;
    }
    std::vector<std::string> EncodedFolders() {
        std::vector<std::string> lines;
        ReadSection(script, "EncodedFolders", lines, false);
        return lines;
    }

    std::string script;
};

// ---- Encode and extract ------------------------------------------------------

TEST_F(AttachedFileTest, EncodedFilesComeBackByteForByte) {
    struct Case {
        std::string name, bytes;
    };
    // The cases cover an empty file, NUL and high bytes with CR LF, and 300000 random bytes, each
    // of which must come back unchanged.
    const Case cases[] = {
        {"empty.bin", ""},
        {"small.txt", "one line\r\n"},
        {"binary.bin", std::string("\0\x7f\x80\xff\r\n\0", 7)},
        {"large.bin", RandomBytes(300000, 7)},
    };
    for (const Case& c : cases) {
        const std::string input = Input(c.name, c.bytes);
        EXPECT_EQ(Run("Encode," + script + ",Files," + input),
                  (LogRows{{Shown("Encode -  [" + script + "] Section [Files] Files to encode: [" + input + "]"),
                            LogKind::Success}}))
            << c.name;
        EXPECT_EQ(Run("ExtractFile," + script + ",Files," + c.name + "," + temp.file("out")),
                  (LogRows{{Shown("ExtractFile -  [" + c.name + "] to: [" + temp.file("out") + "]"), LogKind::Success}}))
            << c.name;
        EXPECT_EQ(test::readFile(temp.file("out/" + c.name)), c.bytes) << c.name;
    }
    // The folder is listed once however many files it holds; the script's own lines stay.
    EXPECT_EQ(EncodedFolders(), std::vector<std::string>{"Files"});
    // Encoding must not disturb the script's own sections.
    EXPECT_EQ(IniRead(script, "Main", "Title"), "Carrier");
}

TEST_F(AttachedFileTest, TheTargetFolderIsExpandedAgainAndCreatedWhenMissing) {
    const std::string input = Input("a.txt", "alpha");
    Run("Encode," + script + ",F," + input);
    // %target% holds "#$pwhere#$p", which turns into %where% only when expanded. ExtractFile must
    // expand it once more to reach made/deeper, and then create that missing folder.
    RunProcess({"Set,%where%," + temp.file("made/deeper"), "Set,%target%,#$pwhere#$p",
                "ExtractFile," + script + ",F,a.txt,%target%"});
    EXPECT_EQ(Lines().back().text, Shown("ExtractFile -  [a.txt] to: [" + temp.file("made/deeper") + "]"));
    EXPECT_EQ(test::readFile(temp.file("made/deeper/a.txt")), "alpha");
}

TEST_F(AttachedFileTest, AMaskEncodesEveryMatchAndExtractAllBringsThemBack) {
    // Twelve files of different lengths, 100 to 507 bytes, with a different seed each. other.txt
    // does not match *.dat and must not be extracted.
    for (int i = 0; i < 12; ++i)
        Input("part" + std::to_string(i) + ".dat", RandomBytes(100 + i * 37, i));
    Input("other.txt", "not matched");
    EXPECT_EQ(Run("Encode," + script + ",Parts," + temp.file("in/*.dat")).back().second, LogKind::Success);

    EXPECT_EQ(Run("ExtractAllFiles," + script + ",Parts," + temp.file("out")),
              (LogRows{{Shown("ExtractAllFiles -  [" + script + "] Section [Parts] to: [" + temp.file("out") + "]"),
                        LogKind::Success}}));
    for (int i = 0; i < 12; ++i) {
        const std::string name = "part" + std::to_string(i) + ".dat";
        EXPECT_EQ(test::readFile(temp.file("out/" + name)), test::readFile(temp.file("in/" + name))) << name;
    }
    EXPECT_FALSE(fs::exists(temp.file("out/other.txt")));
}

TEST_F(AttachedFileTest, ExtractAllFilesIfNotExistKeepsFilesThatAreThere) {
    Input("keep.txt", "attached");
    Input("new.txt", "attached too");
    Run("Encode," + script + ",F," + temp.file("in/*.txt"));
    // The local edit stands in for a file that already exists in the target.
    test::writeFile(temp.file("out/keep.txt"), "local edit");
    EXPECT_EQ(Run("ExtractAllFilesIfNotExist," + script + ",F," + temp.file("out")),
              (LogRows{{Shown("ExtractAllFilesIfNotExist -  [" + script + "] Section [F] to: [" + temp.file("out") + "]"),
                        LogKind::Success}}));
    EXPECT_EQ(test::readFile(temp.file("out/keep.txt")), "local edit");
    EXPECT_EQ(test::readFile(temp.file("out/new.txt")), "attached too");
}

// A mask that matches nothing still logs Success, but it must leave the script byte for byte as it
// was and add no folder entry.
TEST_F(AttachedFileTest, AMaskWithoutMatchesSucceedsAndLeavesTheScriptAlone) {
    const std::string before = test::readFile(script);
    const std::string mask = temp.file("in/*.none");
    EXPECT_EQ(Run("Encode," + script + ",F," + mask),
              (LogRows{{Shown("Encode -  [" + script + "] Section [F] Files to encode: [" + mask + "]"),
                        LogKind::Success}}));
    EXPECT_EQ(test::readFile(script), before);
}

TEST_F(AttachedFileTest, AFolderNamedLikeThePrefixOfAListedOneIsListedToo) {
    const std::string input = Input("x.txt", "x");
    for (const char* folder : {"Folder", "Fold", "folder", "Fold"})
        Run("Encode," + script + "," + folder + "," + input);
    // The duplicate check compares whole names regardless of case: "folder" and the second "Fold"
    // are not added, while "Fold" is listed even though it is a prefix of "Folder".
    EXPECT_EQ(EncodedFolders(), (std::vector<std::string>{"Folder", "Fold"}));
}

TEST_F(AttachedFileTest, FailuresLogTheirOwnLines) {
    const std::string input = Input("a.txt", "alpha");
    Run("Encode," + script + ",F," + input);
    const std::string out = temp.file("out");
    const std::string missingScript = temp.file("none.script");
    struct Case {
        std::string line;
        LogRows expected;
    };
    // Each failure logs exactly one row. A missing target folder is an Error for ExtractAllFiles,
    // but for ExtractAllFilesIfNotExist it is a Done "Skipped" row. Neither command creates the
    // folder.
    const Case cases[] = {
        {"ExtractFile," + script + ",F,b.txt," + out,
         {{Shown("ExtractFile - Failed to expand file: [b.txt] to: [" + out + "]"), LogKind::Error}}},
        {"ExtractFile," + missingScript + ",F,a.txt," + out,
         {{Shown("ExtractFile - Failed to expand file: [a.txt] to: [" + out + "]"), LogKind::Error}}},
        {"ExtractAllFiles," + script + ",F," + temp.file("no-folder"),
         {{Shown("ExtractAllFiles - Failed to expand file: [" + script + "] Section [F] to: [" +
                 temp.file("no-folder") + "]"),
           LogKind::Error}}},
        {"ExtractAllFilesIfNotExist," + script + ",F," + temp.file("no-folder"),
         {{Shown("ExtractAllFilesIfNotExist - Skipped extracting attachments from file: [" + script +
                 "] Section [F] to: [" + temp.file("no-folder") + "]"),
           LogKind::Done}}},
        {"ExtractAndRun," + script + ",F,b.txt",
         {{Shown("ExtractAndRun - File does not exist: [" + script + " F]"), LogKind::Error}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.line), c.expected) << c.line;
    EXPECT_FALSE(fs::exists(temp.file("no-folder")));
}

TEST_F(AttachedFileTest, ADamagedAttachmentFailsAndLeavesTheFileThereAlone) {
    const std::string input = Input("a.txt", RandomBytes(5000, 3));
    Run("Encode," + script + ",F," + input);
    const std::string intact = test::readFile(script);
    // The first data line of the attachment; the damage is placed just after it.
    const std::size_t line = intact.find("\r\n0=");
    ASSERT_NE(line, std::string::npos);
    struct Case {
        std::string what, text;
    };
    // Damage of three kinds: cut off, eight characters overwritten, and two stray bytes inserted.
    const Case cases[] = {
        {"truncated text", intact.substr(0, line + 40) + "\r\n"},
        {"flipped characters", ReplaceAll(intact, intact.substr(line + 20, 8), "AAAAAAAA")},
        {"stray characters", intact.substr(0, line + 30) + "\x01\xff" + intact.substr(line + 30)},
    };
    const std::string out = temp.file("out");
    for (const Case& c : cases) {
        test::writeFile(script, c.text);
        // A file already in the target must survive a failed extraction.
        test::writeFile(temp.file("out/a.txt"), "kept");
        for (const std::string& command : {std::string("ExtractFile,"), std::string("ExtractAndRun,")}) {
            const std::string suffix = command == "ExtractFile," ? ",F,a.txt," + out : ",F,a.txt";
            EXPECT_EQ(Run(command + script + suffix).back().second, LogKind::Error) << c.what << " " << command;
        }
        EXPECT_EQ(Run("ExtractAllFiles," + script + ",F," + out).back().second, LogKind::Error) << c.what;
        EXPECT_EQ(test::readFile(temp.file("out/a.txt")), "kept") << c.what;
    }
    // ExtractAndRun's folders start with "qs-", and a failed extraction must not leave one behind
    // in the program's temp folder.
    for (const auto& entry : fs::directory_iterator(ProgramTempFolder()))
        EXPECT_NE(entry.path().filename().string().rfind("qs-", 0), 0u) << entry.path();
}

TEST_F(AttachedFileTest, AFolderListingAHostileNameExtractsNothingOutsideTheTarget) {
    const std::string input = Input("a.txt", "alpha");
    Run("Encode," + script + ",F," + input);
    // The folder's key and section renamed to a path that climbs out.
    std::string text = ReplaceAll(test::readFile(script), "a.txt", "../evil.txt");
    test::writeFile(script, text);
    fs::create_directories(temp.file("out/deep"));
    EXPECT_EQ(Run("ExtractAllFiles," + script + ",F," + temp.file("out/deep")).back().second, LogKind::Error);
    EXPECT_FALSE(fs::exists(temp.file("out/evil.txt")));
    EXPECT_TRUE(fs::is_empty(temp.file("out/deep")));
}

// ---- Hostile names -------------------------------------------------------------

TEST_F(AttachedFileTest, NamesThatCouldLeaveTheTargetFolderAreRefused) {
    const std::string input = Input("a.txt", "alpha");
    Run("Encode," + script + ",F," + input);
    // A crafted script whose sections name paths instead of plain names.
    const std::string section = "EncodedFile-F-a.txt";
    std::string text = test::readFile(script);
    for (const char* hostile : {"../evil.txt", "sub/evil.txt", "..\\evil.txt"})
        text += "\r\n[" + ReplaceAll(section, "a.txt", hostile) + "]\r\n" + "lines=0\r\n0=AAAA\r\n";
    test::writeFile(script, text);

    const std::string out = temp.file("out");
    // Every refused line logs one Error row of the form "Command - [name]: message" with this
    // system message.
    const std::string invalid = SysErrorMessage(ERROR_INVALID_NAME);
    struct Case {
        std::string line, name;
        std::string command;
    };
    // Refused names include separators, "..", absolute paths and a drive prefix, in the file name
    // and in the folder name alike. Encode to "../F" is refused too, which is why EncodedFolders
    // still lists only F.
    const Case cases[] = {
        {"ExtractFile," + script + ",F,../evil.txt," + out, "../evil.txt", "ExtractFile"},
        {"ExtractFile," + script + ",F,sub/evil.txt," + out, "sub/evil.txt", "ExtractFile"},
        {"ExtractFile," + script + ",F,..\\evil.txt," + out, "..\\evil.txt", "ExtractFile"},
        {"ExtractFile," + script + ",F,/etc/passwd," + out, "/etc/passwd", "ExtractFile"},
        {"ExtractFile," + script + ",F,C:evil.txt," + out, "C:evil.txt", "ExtractFile"},
        {"ExtractFile," + script + ",F,..," + out, "..", "ExtractFile"},
        {"ExtractFile," + script + ",../F,a.txt," + out, "../F", "ExtractFile"},
        {"ExtractAllFiles," + script + ",F/..," + out, "F/..", "ExtractAllFiles"},
        {"ExtractAllFilesIfNotExist," + script + ",/tmp," + out, "/tmp", "ExtractAllFilesIfNotExist"},
        {"ExtractAndRun," + script + ",F,../evil.txt", "../evil.txt", "ExtractAndRun"},
        {"Encode," + script + ",../F," + input, "../F", "Encode"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.line), (LogRows{{Shown(c.command + " - [" + c.name + "]: " + invalid), LogKind::Error}}))
            << c.line;
    EXPECT_FALSE(fs::exists(temp.file("evil.txt")));
    EXPECT_FALSE(fs::exists(temp.file("out/sub")));
    EXPECT_EQ(EncodedFolders(), std::vector<std::string>{"F"});
}

// ---- Codec plug-ins --------------------------------------------------------------

class CodecPlugInTest : public AttachedFileTest {
protected:
    // The test plug-in is placed in the program folder as CodecT.so. It notes each call in the
    // script's ".calls" file.
    CodecPlugInTest() { fs::copy_file(QS_TEST_CODEC_PLUGIN, temp.file("CodecT.so")); }
    /// The calls the plug-in noted, one "file|folder" per line.
    std::string Calls() { return fs::exists(script + ".calls") ? test::readFile(script + ".calls") : std::string(); }
};

TEST_F(CodecPlugInTest, TheCodecNameFindsTheSamePlugInWithOrWithoutItsPrefix) {
    const std::string input = Input("a.txt", "alpha");
    // Four spellings, with and without the Codec prefix and in either case, all reach CodecT.so,
    // as the four noted calls show.
    for (const char* codec : {"T", "CodecT", "codecT", "t"})
        EXPECT_EQ(Run("Encode," + script + ",F," + input + "," + codec).back().second, LogKind::Success) << codec;
    EXPECT_EQ(Calls(), ReplaceAll("#|F\n#|F\n#|F\n#|F\n", "#", input));
    EXPECT_EQ(EncodedFolders(), std::vector<std::string>{"F"});
    // What another codec wrote cannot be read back by the built-in one.
    EXPECT_EQ(Run("ExtractFile," + script + ",F,a.txt," + temp.file("out")).back().second, LogKind::Error);
    EXPECT_FALSE(fs::exists(temp.file("out/a.txt")));
}

TEST_F(CodecPlugInTest, TheFirstFailureEndsTheEncodingAndTheFolderStaysUnlisted) {
    const std::string first = Input("fail1.txt", "1");
    Input("fail2.txt", "2");
    // The plug-in is called for the first matching file only, the command logs one Error, and no
    // EncodedFolders section appears.
    const std::string mask = temp.file("in/fail*.txt");
    EXPECT_EQ(Run("Encode," + script + ",F," + mask + ",T"),
              (LogRows{{Shown("Encode - Failed to encode files on: [" + script + "] Section [F] Files to encode: [" +
                              mask + "]"),
                        LogKind::Error}}));
    EXPECT_EQ(Calls(), first + "|F\n");
    EXPECT_FALSE(SectionExists(script, "EncodedFolders"));
}

TEST_F(CodecPlugInTest, AMissingOrOutsidePlugInWarnsAndFailsWithoutLoadingAnything) {
    const std::string input = Input("a.txt", "alpha");
    // A library outside the program folder must never be reached by a name.
    fs::create_directories(temp.file("elsewhere"));
    fs::copy_file(QS_TEST_CODEC_PLUGIN, temp.file("elsewhere/CodecX.so"));
    // A name that does not exist, and names that point outside the program folder by relative or
    // absolute path. An empty Calls result afterwards shows that the CodecX copy was never loaded.
    const std::string codecs[] = {"Zz", "../elsewhere/CodecX", "elsewhere/CodecX", temp.file("elsewhere/CodecX")};
    for (const std::string& codec : codecs) {
        // Cleared so that each case sees only its own warning.
        ui.events.clear();
        EXPECT_EQ(Run("Encode," + script + ",F," + input + "," + codec).back(),
                  std::make_pair(Shown("Encode - Failed to encode files on: [" + script +
                                       "] Section [F] Files to encode: [" + input + "]"),
                                 LogKind::Error))
            << codec;
        // The warning names the codec with ".so" appended.
        EXPECT_EQ(ui.events, std::vector<std::string>{"warning: Library " + codec + ".so not found!"}) << codec;
    }
    EXPECT_EQ(Calls(), "");
}

TEST_F(CodecPlugInTest, ALibraryWithoutTheExportFailsSilently) {
    // Any shared library without FileEncode will do; zlib's is at hand.
    fs::remove(temp.file("CodecT.so"));
    // The last candidate that exists is used, and the test is skipped when none does.
    const char* candidates[] = {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1",
                                "/lib/aarch64-linux-gnu/libz.so.1"};
    std::string library;
    for (const char* candidate : candidates)
        if (fs::exists(candidate))
            library = candidate;
    if (library.empty())
        GTEST_SKIP() << "no zlib shared library to stand in";
    fs::copy_file(library, temp.file("CodecZ.so"));
    const std::string input = Input("a.txt", "alpha");
    // A library that loads but lacks the export fails without a "not found" warning.
    EXPECT_EQ(Run("Encode," + script + ",F," + input + ",Z").back().second, LogKind::Error);
    EXPECT_TRUE(ui.events.empty());
}

// ---- ExtractAndRun ----------------------------------------------------------------

class ExtractAndRunTest : public AttachedFileTest {
protected:
    /// Attaches a shell program that notes its own path and arguments in "ran".
    void AttachProgram(const std::string& name, const std::string& body) {
        const std::string marker = temp.file("ran");
        // The program writes its own path and then each argument on its own line into "ran", then
        // runs the given body.
        Input(name, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + marker + "'\n" + body + "\n");
        Run("Encode," + script + ",Tools," + temp.file("in/" + name));
    }
    std::vector<std::string> Marker() { return SplitLines(test::readFile(temp.file("ran"))); }
    // Only pieces ended by a newline are kept, so a trailing fragment without one is dropped.
    static std::vector<std::string> SplitLines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
};

TEST_F(ExtractAndRunTest, RunsTheAttachedProgramWithItsParametersAndRemovesItsFolder) {
    AttachProgram("tool.sh", "exit 3");
    // #$q and #$s stand for a quote and a space here: "two words" arrives as a single argument and
    // "plain" as the next. The program's exit code 3 still logs Success.
    EXPECT_EQ(Run("ExtractAndRun," + script + ",Tools,tool.sh,#$qtwo#$swords#$q#$splain"),
              (LogRows{{Shown("ExtractAndRun: [" + script + " Tools]"), LogKind::Success}}));
    const std::vector<std::string> seen = Marker();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "two words");
    EXPECT_EQ(seen[2], "plain");
    // The program was run from a "qs-" folder, which must be gone once the command returns.
    const fs::path folder = fs::path(seen[0]).parent_path();
    EXPECT_EQ(folder.filename().string().rfind("qs-", 0), 0u) << folder;
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ExtractAndRunTest, StopEndsTheProgramAndStillRemovesItsFolder) {
    AttachProgram("long.sh", "exec sleep 60");
    // Asks to stop once the program has written its marker. Without this, sleep 60 would hold the
    // command for a minute. The line still logs Success and the folder is removed.
    ui.onPump = [this] {
        if (fs::exists(temp.file("ran")))
            state.StopRequested = true;
    };
    EXPECT_EQ(Run("ExtractAndRun," + script + ",Tools,long.sh"),
              (LogRows{{Shown("ExtractAndRun: [" + script + " Tools]"), LogKind::Success}}));
    EXPECT_FALSE(fs::exists(fs::path(Marker().at(0)).parent_path()));
}

TEST_F(ExtractAndRunTest, AProgramThatCannotStartIsAnErrorAndLeavesNothingBehind) {
    Input("setup.cmd", "echo would need the Windows interpreter");
    Run("Encode," + script + ",Tools," + temp.file("in/setup.cmd"));
    // A .cmd file cannot be started here, so the command logs the ERROR_NOT_SUPPORTED message and
    // must leave no "qs-" folder behind.
    EXPECT_EQ(Run("ExtractAndRun," + script + ",Tools,setup.cmd"),
              (LogRows{{Shown("ExtractAndRun - [" + script + " Tools]: " + SysErrorMessage(ERROR_NOT_SUPPORTED)),
                        LogKind::Error}}));
    for (const auto& entry : fs::directory_iterator(ProgramTempFolder()))
        EXPECT_NE(entry.path().filename().string().rfind("qs-", 0), 0u) << entry.path();
}

}  // namespace
}  // namespace qs
