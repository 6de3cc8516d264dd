// The hive files a build edits and the program's own registry file, through
// the real program: one writer per hive, read-only and damaged hives left
// alone, and every file either old or new when the disk is full, the build is
// killed or the terminal is closed.
#include "ProgramRunFixture.h"
#include "platform/FileLock.h"
#include "platform/LastError.h"
#include "services/HiveFile.h"
#include "support/HiveTools.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

const std::string kInUse = SysErrorMessage(ERROR_SHARING_VIOLATION);
const std::string kDenied = SysErrorMessage(ERROR_ACCESS_DENIED);
const std::string kDiskFull = SysErrorMessage(ERROR_DISK_FULL);

class HiveAndRegistryFilesTest : public ProgramRunFixture {
protected:
    HiveAndRegistryFilesTest() {
        hive = outside.file("SYSTEM");
        writeFile(hive, MinimalHive());
        Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
        WriteSettings(Home());
    }

    /// Error lines do not halt the builds: the lines after a refusal show what it left.
    static void WriteSettings(const std::string& programFolder) {
        const std::string program = QS_TEST_PROGRAM;
        writeFile(programFolder + "/" + program.substr(program.find_last_of('/') + 1) + ".ini",
                  "[Main]\r\nErrorStop=False\r\n");
    }

    ProgramRun Build(const std::vector<std::string>& lines, const std::function<void(pid_t)>& whileRunning = {},
                     const std::string& tag = "", const std::vector<std::string>& environment = {}) {
        const std::string script = Script("Projects/P/s" + tag + ".script", "Title=S", lines);
        return Start({"/run=" + script}, environment, std::chrono::minutes(2), whileRunning, tag);
    }

    /// Waits until the run started under the tag printed the text.
    void AwaitOutput(const std::string& text, const std::string& tag = "") {
        for (int i = 0; i < 1000 && readFile(temp.file("stdout" + tag + ".txt")).find(text) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    /// A value of the hive as hivexget prints it; empty when it cannot be read.
    std::string HiveValue(const std::string& key, const std::string& name) {
        const ToolRun run = RunCapture({"hivexget", hive, key, name}, outside.path().string());
        return run.status == 0 ? run.out : std::string();
    }
    bool HivexAccepts() { return RunCapture({"hivexml", hive}, outside.path().string()).status == 0; }

    ScopedTempDir outside;  // outside the program folder, so log lines show the paths themselves
    std::string hive;
};

bool Has(const ProgramRun& run, const std::string& text) { return run.out.find(text) != std::string::npos; }

/// The hidden names below a folder: temporary files a failed write left.
std::vector<std::string> HiddenNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name != ".filler")
            names.push_back(entry.path().string());
    }
    return names;
}

TEST_F(HiveAndRegistryFilesTest, AHiveLoadedOneWayCannotBeOpenedTheOtherWay) {
    if (const std::string missing = MissingHiveTool({"hivexget"}); !missing.empty())
        GTEST_SKIP() << missing;
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::string refused;
        std::string key;
    } cases[] = {
        {"mounted first",
         {"RegHiveLoad,QS-Mounted," + hive, "Hive,Load," + hive, "Hive,Write,1,Second,Name,lost",
          "RegWrite,HKLM,0x1,QS-Mounted\\First,Name,kept", "RegHiveUnload,QS-Mounted"},
         "Hive,Load - Failed to load registry hive: [" + hive + "]: " + kInUse,
         "First"},
        {"opened by the Hive command first",
         {"Hive,Load," + hive, "RegHiveLoad,QS-Mounted," + hive, "RegWrite,HKLM,0x1,QS-Mounted\\Second,Name,lost",
          "Hive,Write,1,First,Name,kept", "Hive,Unload"},
         "RegHiveLoad - Failed to load registry hive: [QS-Mounted] From file: [" + hive + "]: " + kInUse,
         "First"},
    };
    for (const auto& c : cases) {
        writeFile(hive, MinimalHive());
        chmod(hive.c_str(), 0640);
        const ProgramRun run = Build(c.lines);
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.out;
        EXPECT_TRUE(Has(run, c.refused)) << c.what << "\n" << run.out;
        EXPECT_EQ(HiveValue(c.key, "Name"), "kept\n") << c.what;
        EXPECT_EQ(HiveValue("Second", "Name"), "") << c.what;
        struct stat st {};
        ASSERT_EQ(stat(hive.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what << ": the new file keeps the old one's mode";
    }
}

/// A string value's data as a ".reg" file writes it: UTF-16LE with its end, in hex.
std::string RegStringHex(const std::string& text) {
    std::string hex;
    char digits[8];
    for (unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x,00,", c);
        hex += digits;
    }
    return hex + "00,00";
}

TEST_F(HiveAndRegistryFilesTest, AKeyFilledByTheHiveCommandTakesNoMoreRoomThanLibhivexGivesItsValues) {
    if (const std::string missing = MissingHiveTool({"hivexregedit"}); !missing.empty())
        GTEST_SKIP() << missing;
    // Thousands of values in one key, as a build fills a target's hive, and
    // the same values through libhivex.
    std::vector<std::string> lines{"Hive,Load," + hive};
    std::string reg = "Windows Registry Editor Version 5.00\n\n[\\Big]\n";
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        char dword[16];
        std::snprintf(dword, sizeof dword, "%08x", i);
        lines.push_back(i % 2 ? "Hive,Write,4,Big,Value" + n + "," + n : "Hive,Write,1,Big,Value" + n + ",text " + n);
        reg += "\"Value" + n + "\"=" + (i % 2 ? "dword:" + std::string(dword) : "hex(1):" + RegStringHex("text " + n)) + "\n";
    }
    reg += "\n";
    lines.push_back("Hive,Unload");
    const ProgramRun run = Build(lines);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 2000);

    const std::string theirs = outside.file("THEIRS"), regFile = outside.file("same.reg");
    writeFile(theirs, MinimalHive());
    writeFile(regFile, reg);
    ASSERT_EQ(RunCapture({"hivexregedit", "--merge", theirs, regFile}, outside.path().string()).status, 0);
    const auto ours = std::filesystem::file_size(hive), libhivex = std::filesystem::file_size(theirs);
    EXPECT_LE(ours, 2 * libhivex) << "ours " << ours << " bytes, libhivex's " << libhivex;
    EXPECT_EQ(RunCapture({"hivexregedit", "--export", hive, "\\"}, outside.path().string()).out,
              RunCapture({"hivexregedit", "--export", theirs, "\\"}, outside.path().string()).out);
}

TEST_F(HiveAndRegistryFilesTest, TwoBuildsEditingOneHiveLetTheSecondFailCleanly) {
    if (const std::string missing = MissingHiveTool({"hivexget", "hivexml"}); !missing.empty())
        GTEST_SKIP() << missing;
    ProgramRun second;
    const ProgramRun first = Build(
        {"Hive,Load," + hive, "Hive,Write,1,First,Name,kept", "Echo,holding", "Wait,30"}, [&](pid_t pid) {
            AwaitOutput("holding");
            second = Build({"Hive,Load," + hive, "Hive,Write,1,Second,Name,lost", "Hive,Unload"}, {}, "-second");
            // Stopped, the first build still writes what it changed.
            kill(pid, SIGINT);
        });

    EXPECT_EQ(first.status, 2) << first.out;
    EXPECT_EQ(second.status, 1) << second.out;
    EXPECT_TRUE(Has(second, "Hive,Load - Failed to load registry hive: [" + hive + "]: " + kInUse)) << second.out;
    EXPECT_TRUE(HivexAccepts());
    EXPECT_EQ(HiveValue("First", "Name"), "kept\n");
    EXPECT_EQ(HiveValue("Second", "Name"), "");
}

TEST_F(HiveAndRegistryFilesTest, ARegistryFileAnotherCopyIsWritingIsNotWrittenOver) {
    ASSERT_EQ(Build({"RegWrite,HKCU,0x1,Software\\QS-Test,Value,old"}).status, 0);
    const std::string registry = temp.file("Quillstack.registry");
    const std::string before = readFile(registry);
    FileLock otherCopy;
    ASSERT_TRUE(otherCopy.Acquire(registry));

    const ProgramRun run = Build({"RegWrite,HKCU,0x1,Software\\QS-Test,Value,new"});

    EXPECT_EQ(run.status, 1) << run.out;
    const std::vector<std::string> lines = run.OutLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Registry - the registry file could not be written: [%BaseDir%") &&
               line.ends_with("Quillstack.registry]: " + kInUse);
    })) << run.out;
    EXPECT_EQ(readFile(registry), before);
}

TEST_F(HiveAndRegistryFilesTest, RefusedHivesStayByteIdentical) {
    const std::string makeReadOnly = "ShellExecute,Hide,/bin/chmod,444#$s" + hive;
    const struct {
        const char* what;
        bool readOnly;
        std::function<void(std::string&)> damage;
        std::vector<std::string> lines;
        std::vector<std::string> refused;
    } cases[] = {
        {"read-only",
         true,
         {},
         {"Hive,Load," + hive, "RegHiveLoad,QS-Mounted," + hive},
         {"Hive,Load - Failed to load registry hive: [" + hive + "]: " + kDenied,
          "RegHiveLoad - Failed to load registry hive: [QS-Mounted] From file: [" + hive + "]: " + kDenied}},
        {"a wrong base block checksum",
         false,
         [](std::string& bytes) { bytes[508] ^= 1; },
         {"Hive,Load," + hive, "RegHiveLoad,QS-Mounted," + hive},
         {"Hive,Load - Failed to load registry hive: [" + hive + "]\n",
          "RegHiveLoad - Failed to load registry hive: [QS-Mounted] From file: [" + hive + "]: " +
              SysErrorMessage(ERROR_BADDB)}},
        {"made read-only while the Hive command has it open",
         false,
         {},
         {"Hive,Load," + hive, "Hive,Write,1,K,Name,new", makeReadOnly, "Hive,Unload"},
         {"Hive,Unload - Failed to unload registry hive: [" + hive + "]: " + kDenied}},
        {"made read-only while mounted",
         false,
         {},
         {"RegHiveLoad,QS-Mounted," + hive, "RegWrite,HKLM,0x1,QS-Mounted\\K,Name,new", makeReadOnly,
          "RegHiveUnload,QS-Mounted"},
         {"RegHiveUnLoad - Failed to unload registry hive: [QS-Mounted]: " + kDenied}},
    };
    for (const auto& c : cases) {
        chmod(hive.c_str(), 0644);
        std::string bytes = MinimalHive();
        if (c.damage)
            c.damage(bytes);
        writeFile(hive, bytes);
        if (c.readOnly)
            chmod(hive.c_str(), 0444);

        const ProgramRun run = Build(c.lines);

        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.out;
        for (const std::string& line : c.refused)
            EXPECT_TRUE(Has(run, line)) << c.what << ": " << line << "\n" << run.out;
        EXPECT_EQ(readFile(hive), bytes) << c.what;
        EXPECT_EQ(HiddenNames(outside.path().string()), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(HiveAndRegistryFilesTest, AFullDiskKeepsEveryFileAsItWasAndSaysSo) {
    // The program folder, with the registry file and the hives, on a small
    // file system of its own.
    const std::string home = Home() + "/program";
    SmallFileSystem small(home, 1024 * 1024);
    if (!small.mounted())
        GTEST_SKIP() << small.reason();
    const std::vector<std::string> environment{"QUILLSTACK_HOME=" + home};
    writeFile(home + "/Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string hiveFile = home + "/Target/hive.hiv";
    const std::string mounted = home + "/Target/mounted.hiv";
    writeFile(hiveFile, MinimalHive());
    writeFile(mounted, MinimalHive());
    WriteSettings(home);
    const auto script = [&](const std::string& name, const std::vector<std::string>& lines) {
        std::string text = "[Main]\r\nTitle=S\r\n[process]\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        writeFile(home + "/Projects/P/" + name, text);
        return "/run=" + home + "/Projects/P/" + name;
    };
    const std::string first = script("first.script", {"RegWrite,HKCU,0x1,Software\\QS-Test,Value,old"});
    const std::string second = script(
        "second.script",
        {"RegWrite,HKCU,0x1,Software\\QS-Test,Value,new", "Hive,Load," + hiveFile,
         "Hive,Write,1,K,Name," + std::string(3000, 'x'), "Hive,Unload", "RegHiveLoad,QS-Mounted," + mounted,
         "RegWrite,HKLM,0x1,QS-Mounted\\K,Name," + std::string(3000, 'x'), "RegHiveUnload,QS-Mounted"});
    ASSERT_EQ(Start({first}, environment, std::chrono::minutes(2)).status, 0);
    const std::string registry = home + "/Quillstack.registry";
    const std::string oldRegistry = readFile(registry);
    ASSERT_NE(oldRegistry.find("V :Value 1 6f6c64"), std::string::npos) << oldRegistry;

    small.Fill(0);
    const ProgramRun full = Start({second}, environment, std::chrono::minutes(2));

    EXPECT_EQ(full.status, 1) << full.out;
    EXPECT_TRUE(Has(full, "Hive,Unload - Failed to unload registry hive: [")) << full.out;
    EXPECT_TRUE(Has(full, "RegHiveUnLoad - Failed to unload registry hive: [QS-Mounted]: " + kDiskFull)) << full.out;
    EXPECT_TRUE(Has(full, "Registry - the registry file could not be written: [")) << full.out;
    for (const std::string& line : full.OutLines()) {
        if (line.starts_with("Hive,Unload") || line.starts_with("Registry -")) {
            EXPECT_TRUE(line.ends_with(": " + kDiskFull)) << line;
        }
    }
    EXPECT_EQ(readFile(registry), oldRegistry);
    EXPECT_EQ(readFile(hiveFile), MinimalHive());
    EXPECT_EQ(readFile(mounted), MinimalHive());
    EXPECT_EQ(HiddenNames(home), std::vector<std::string>{});
}

TEST_F(HiveAndRegistryFilesTest, ABuildKilledWhileWritingAHiveLeavesItOldOrNew) {
    if (const std::string missing = MissingHiveTool({"hivexget", "hivexml", "strace"}); !missing.empty())
        GTEST_SKIP() << missing;
    // A hive of many full bins, and a value too large for any of them: the
    // writer adds a bin at the end and rewrites the base block and the root
    // key at the start, so the file changes in places far apart.
    {
        TRegistryHive filled;
        ASSERT_TRUE(OpenHiveFile(filled, hive, HiveReadWriteParse));
        for (int i = 0; i < 24; ++i)
            ASSERT_TRUE(HiveWriteValue(filled, "Fill", 1, std::string(1800, 'f'), "V" + std::to_string(i)));
        CloseHiveFile(filled);
    }
    const std::string old = readFile(hive);
    const std::string value(3000, 'v');
    const std::string script = Script("Projects/P/kill.script", "Title=K",
                                      {"Hive,Load," + hive, "Hive,Write,1,Key,Name," + value, "Hive,Unload"});
    // strace kills the build on entering its n-th call that writes into or
    // replaces a file, so every step of the write is cut once.
    for (int call = 1; call <= 4; ++call) {
        writeFile(hive, old);
        const std::string when = "when=" + std::to_string(call);
        RunCapture({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64,ftruncate,rename,renameat,renameat2",
                    "-e", "inject=pwrite64,ftruncate,rename,renameat,renameat2:signal=KILL:" + when, "-E",
                    "QUILLSTACK_HOME=" + Home(), "-E", "PATH=/usr/bin:/bin", QS_TEST_PROGRAM, "/run=" + script},
                   outside.path().string());
        if (readFile(hive) == old)
            continue;
        EXPECT_TRUE(HivexAccepts()) << "killed at call " << call;
        EXPECT_EQ(HiveValue("Key", "Name"), value + "\n") << "killed at call " << call;
    }
    // Not killed at all, the build writes the new hive.
    writeFile(hive, old);
    EXPECT_EQ(Start({"/run=" + script}, {}, std::chrono::minutes(2)).status, 0);
    EXPECT_EQ(HiveValue("Key", "Name"), value + "\n");
}

TEST_F(HiveAndRegistryFilesTest, AClosedTerminalStopsTheBuildAndKeepsTheRegistry) {
    const std::string tempRoot = Home() + "/tmp";
    std::filesystem::create_directories(tempRoot);
    const ProgramRun run = Build({"RegWrite,HKCU,0x1,Software\\QS-Test,Hangup,kept", "Echo,waiting", "Wait,30",
                                  "Echo,after"},
                                 [&](pid_t pid) {
                                     AwaitOutput("waiting");
                                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                     kill(pid, SIGHUP);
                                 },
                                 "", {"TMPDIR=" + tempRoot});

    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_TRUE(run.Printed("STOP")) << run.out;
    EXPECT_FALSE(run.Printed("after"));
    EXPECT_NE(readFile(temp.file("Quillstack.registry")).find("V :Hangup 1 6b657074"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(tempRoot)) << "the private temporary folder is removed";
}

/// The lines of the registry file from the key line that ends in `key` to the next key line.
std::vector<std::string> RegistryKeyLines(const std::string& registry, const std::string& key) {
    std::vector<std::string> lines;
    std::istringstream in(registry);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("K "))
            inside = line.ends_with(key);
        if (inside)
            lines.push_back(line);
    }
    return lines;
}

// Keys and values are found by their names ignoring case, in a ".reg" file as
// in the registry: a name met again in another case is the entry first made
// (its name and place kept, its data the last), a deleted key loses the
// values it had, and values keep the order they were made in after others
// are deleted.
TEST_F(HiveAndRegistryFilesTest, ImportedAndWrittenNamesMeetTheirEntriesInAnyCase) {
    const std::string reg = outside.file("import.reg");
    writeFile(reg,
              "REGEDIT4\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\QS-Case]\r\n\"First\"=\"1\"\r\n\"Second\"=\"2\"\r\n\"Third\"=\"3\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\QS-Again]\r\n\"a\"=\"dropped\"\r\n\r\n"
              "[hkey_current_user\\SOFTWARE\\qs-case]\r\n\"FIRST\"=\"one\"\r\n\"fourth\"=\"4\"\r\n\r\n"
              "[-HKEY_CURRENT_USER\\Software\\qs-again]\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\QS-AGAIN]\r\n\"b\"=\"2\"\r\n\"A\"=\"3\"\r\n");

    const ProgramRun run = Build({"RegImport," + reg, "RegWrite,HKCU,0x1,Software\\QS-Case,SECOND,two",
                                  "RegDelete,HKCU,Software\\QS-Case,first", "RegWrite,HKCU,0x1,Software\\qs-case,third,three",
                                  "RegWrite,HKCU,0x1,Software\\QS-CASE,New,last"});

    EXPECT_EQ(run.status, 0) << run.out;
    const std::string registry = readFile(temp.file("Quillstack.registry"));
    // Data as hexadecimal bytes with the terminating zero.
    EXPECT_EQ(RegistryKeyLines(registry, ":QS-Case"),
              (std::vector<std::string>{"K :HKEY_CURRENT_USER :Software :QS-Case", "V :Second 1 74776f00",
                                        "V :Third 1 746872656500", "V :fourth 1 3400", "V :New 1 6c61737400"}))
        << registry;
    EXPECT_EQ(RegistryKeyLines(registry, ":QS-Again"),
              (std::vector<std::string>{"K :HKEY_CURRENT_USER :Software :QS-Again", "V :b 1 3200", "V :A 1 3300"}))
        << registry;
}

// A key's values are listed in the order they were made; deleting some one
// by one, in the program's registry and in a hive, leaves the others in that
// order, and a name written again after its deletion comes last. Keys of a
// hive deleted one by one are gone with their values, also when one of the
// same name and new keys are made after them.
TEST_F(HiveAndRegistryFilesTest, ValuesAndKeysDeletedOneByOneLeaveTheRestInOrder) {
    if (const std::string missing = MissingHiveTool({"hivexregedit"}); !missing.empty())
        GTEST_SKIP() << missing;
    std::vector<std::string> lines{"RegHiveLoad,Work," + hive};
    for (const std::string& key : {std::string("HKCU,Software\\QS-Gone"), std::string("HKLM,Work\\Gone")}) {
        for (const char* name : {"a", "b", "c", "d", "e", "f"})
            lines.push_back("RegWrite," + key.substr(0, 4) + ",0x1," + key.substr(5) + "," + name + ",1");
        for (const char* name : {"B", "d", "f"}) lines.push_back("RegDelete," + key + "," + name);
        lines.push_back("RegWrite," + key.substr(0, 4) + ",0x1," + key.substr(5) + ",b,again");
        lines.push_back("RegWrite," + key.substr(0, 4) + ",0x1," + key.substr(5) + ",C,3x");
    }
    for (int k = 0; k < 5; ++k)
        lines.push_back("RegWrite,HKLM,0x1,Work\\Keys\\K" + std::to_string(k) + ",v," + std::to_string(k));
    for (const char* key : {"K1", "k3"}) lines.push_back(std::string("RegDelete,HKLM,Work\\Keys\\") + key);
    lines.insert(lines.end(), {"RegWrite,HKLM,0x1,Work\\Keys\\K1,w,new", "RegWrite,HKLM,0x1,Work\\Keys\\K5\\Deep,v,5",
                               "RegWrite,HKLM,0x1,Work\\Keys\\K3,v,3b", "RegHiveUnload,Work"});
    const ProgramRun run = Build(lines);
    ASSERT_EQ(run.status, 0) << run.out;

    EXPECT_EQ(RegistryKeyLines(readFile(temp.file("Quillstack.registry")), ":QS-Gone"),
              (std::vector<std::string>{"K :HKEY_CURRENT_USER :Software :QS-Gone", "V :a 1 3100", "V :c 1 337800",
                                        "V :e 1 3100", "V :b 1 616761696e00"}));
    // hivexsh lists a key's values in the order the hive holds them.
    EXPECT_EQ(Hivexsh(hive, "cd \\Gone\nlsval\n", false, outside.path().string()).out,
              "\"a\"=\"1\"\n\"c\"=\"3x\"\n\"e\"=\"1\"\n\"b\"=\"again\"\n");
    const std::string exported = RunCapture({"hivexregedit", "--export", hive, "\\"}, outside.path().string()).out;
    const auto text = [](const std::string& data) {
        std::string hex;
        for (char c : data + std::string(1, '\0')) {
            char pair[8];
            std::snprintf(pair, sizeof pair, "%02x,00,", static_cast<unsigned char>(c));
            hex += pair;
        }
        return "hex(1):" + hex.substr(0, hex.size() - 1);
    };
    for (const std::string& key : {"[\\Keys\\K0]\n\"v\"=" + text("0") + "\n\n", "[\\Keys\\K1]\n\"w\"=" + text("new") + "\n\n",
                                   "[\\Keys\\K2]\n\"v\"=" + text("2") + "\n\n", "[\\Keys\\K3]\n\"v\"=" + text("3b") + "\n\n",
                                   "[\\Keys\\K4]\n\"v\"=" + text("4") + "\n\n",
                                   "[\\Keys\\K5\\Deep]\n\"v\"=" + text("5") + "\n\n"})
        EXPECT_NE(exported.find(key), std::string::npos) << key << " in\n" << exported;
}

// The same through the program's own hive writer: keys deleted one by one
// leave their siblings, and a key made again under a deleted name or after
// the deletions is a new, empty key.
TEST_F(HiveAndRegistryFilesTest, KeysDeletedOneByOneByTheHiveCommandLeaveTheirSiblings) {
    if (const std::string missing = MissingHiveTool({"hivexsh", "hivexml"}); !missing.empty())
        GTEST_SKIP() << missing;
    std::vector<std::string> lines{"Hive,Load," + hive};
    for (int k = 0; k < 6; ++k)
        lines.push_back("Hive,Write,1,Keys\\K" + std::to_string(k) + ",v," + std::to_string(k));
    lines.insert(lines.end(), {"Hive,Delete,Keys\\K1", "Hive,Delete,Keys\\k3", "Hive,Write,1,Keys\\K1,w,new",
                               "Hive,Write,1,Keys\\K6\\Deep,v,6", "Hive,Delete,Keys\\K5", "Hive,Write,1,Keys\\K3,v,3b",
                               "Hive,Unload"});
    const ProgramRun run = Build(lines);
    ASSERT_EQ(run.status, 0) << run.out;

    ASSERT_TRUE(HivexAccepts());
    const std::string listed =
        Hivexsh(hive, "cd Keys\nls\ncd K1\nlsval\ncd ..\ncd K3\nlsval\ncd ..\ncd K6\\Deep\nlsval\n", false,
                outside.path().string())
            .out;
    EXPECT_EQ(listed, "K0\nK1\nK2\nK3\nK4\nK6\n\"w\"=\"new\"\n\"v\"=\"3b\"\n\"v\"=\"6\"\n");
}

}  // namespace
}  // namespace qs::test
