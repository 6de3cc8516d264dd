/*
 * Tests the Hive command, which loads a registry hive file, writes and deletes keys and values in
 * it, and unloads it. Before each test the fixture writes a minimal hive into a temporary folder
 * outside the program folder. Tests run script lines through RunProcess and keep only the log
 * lines whose text starts with "Hive", in their logged order. They then reopen the file with a
 * separate TRegistryHive reader to check what was stored. Log kinds are compared as the plain
 * numbers the engine records.
 */
#include "EngineFixture.h"
#include "services/HiveFile.h"
#include "support/HiveTools.h"

namespace qs::test {
namespace {

using Log = std::vector<std::pair<std::string, int>>;

class HiveCommandTest : public EngineFixture {
protected:
    // Every test starts from a fresh minimal hive named SYSTEM, so changes from one test never
    // reach another.
    HiveCommandTest() {
        hiveFile = outside.file("SYSTEM");
        writeFile(hiveFile, MinimalHive());
    }
    // The script line that loads the fixture's hive file.
    std::string Load() const { return "Hive,Load," + hiveFile; }
    // Opens the file afresh with its own reader and parses it, then returns the values under the
    // key. A failed open is recorded as a test failure, but the lookup still runs.
    std::optional<std::vector<TRegistryValue>> ValuesOf(const std::string& key) {
        TRegistryHive reader;
        EXPECT_TRUE(OpenHiveFile(reader, hiveFile, HiveReadParse));
        return HiveValues(reader, key);
    }

    /// The log lines of the Hive command.
    Log HiveLines() const {
        // Filters on the text prefix alone. Refusal texts such as "Hive,Foo,x: unrecognized
        // clause" also begin with "Hive" and are kept, while other engine lines are dropped.
        Log lines;
        for (const auto& line : LogFrom())
            if (line.first.starts_with("Hive"))
                lines.push_back(line);
        return lines;
    }

    ScopedTempDir outside;  // outside the program folder, so log lines show the path itself
    // Set once in the constructor and used by Load, ValuesOf and the expected log texts.
    std::string hiveFile;
};

// Each Write line is logged by how many items follow the type. With no key name only the section
// is created. A key with no value gets an empty one, one value is shown in full, and several
// values are shown as the first followed by " ..". The type may be hex or decimal, and a lowercase
// "write" is accepted.
TEST_F(HiveCommandTest, WriteFormsByItemCount) {
    RunProcess({Load(), "Hive,Write,0x4,K,N,1", "Hive,Write,1,K\\Sub", "Hive,write,1,K,Empty",
                "Hive,Write,0x1,K,S,a,b", "Hive,Write,0x3,K,B,00,05,f3", "Hive,Write,0x7,K,M,v1,v2",
                "Hive,Write,2,K,E,%Missing%#$c1", "Hive,Unload"});
    EXPECT_EQ(HiveLines(), (Log{
                              {"Hive,Load - From file: [" + hiveFile + "]", 2},
                              {"Hive,Write - Section [K] Key [N] with value [1]", 2},
                              {"Hive,Write - Section [K\\Sub]", 2},
                              {"Hive,Write - Section [K] Key [Empty]", 2},
                              {"Hive,Write - Section [K] Key [S] with value [a] ..", 2},
                              {"Hive,Write - Section [K] Key [B] with value [00] ..", 2},
                              {"Hive,Write - Section [K] Key [M] with value [v1] ..", 2},
                              {"Hive,Write - Section [K] Key [E] with value [%Missing%,1]", 2},
                              {"Hive,Unload - Unloaded registry hive: [" + hiveFile + "]", 2},
                          }));
    using namespace std::string_literals;
    // Stored bytes per type. Type 4 "1" becomes four little-endian bytes. Types 1, 2 and 7 are
    // stored as UTF-16 with a closing NUL, and for type 1 the items are joined with CR LF. Type 3
    // items are hex bytes ("00,05,f3" becomes three bytes). Type 7 ends each item with NUL plus
    // one extra NUL. In type 2, the unknown %Missing% stays as written and #$c becomes a comma.
    const std::vector<TRegistryValue> expected{
        {"N", 4, "\1\0\0\0"s},
        {"Empty", 1, "\0\0"s},
        {"S", 1, "a\0\r\0\n\0b\0\r\0\n\0\0\0"s},
        {"B", 3, "\x00\x05\xf3"s},
        {"M", 7, "v\0001\0\0\0v\0002\0\0\0\0\0"s},
        {"E", 2, "%\0M\0i\0s\0s\0i\0n\0g\0%\0,\0001\0\0\0"s},
    };
    // The run ended with Unload, so reopening the file shows what the Write lines stored; the
    // K\Sub subkey is not among the values.
    EXPECT_EQ(ValuesOf("K"), expected);
}

// The first run writes one value and unloads, and the file's bytes are saved. The second run holds
// only refused lines, and afterwards the bytes must be identical.
TEST_F(HiveCommandTest, RefusedLinesAreWarningsAndChangeNothing) {
    RunProcess({Load(), "Hive,Write,0x4,K,N,1", "Hive,Unload"});
    const std::string before = readFile(hiveFile);
    // Clearing the log leaves HiveLines with only the second run's lines.
    log.Clear();
    // Refused lines include a bad type, too few items, text under type 5, a delete with too many
    // items, a missing value, a missing key and a path with leading backslashes. Also refused are
    // a Read clause, an unknown clause, and Write and Delete after Unload.
    RunProcess({Load(), "Hive,Write,abc,K,N,1", "Hive,Write,1", "Hive,Write,0x5,K,N,1", "Hive,Delete,K,N,X",
                "Hive,Delete,K,Missing", "Hive,Delete,Missing", "Hive,Write,1,\\\\Bad", "Hive,Read,K,N,%v%",
                "Hive,Foo,x", "Hive,Unload", "Hive,Write,1,K", "Hive,Delete,K"});
    // All refusals share one kind, different from Load and Unload. Type and syntax refusals log
    // "Hive,write" in lowercase. The Read line leaves no line starting with "Hive".
    EXPECT_EQ(HiveLines(), (Log{
                                      {"Hive,Load - From file: [" + hiveFile + "]", 2},
                                      {"Hive,write - Type not recognized: [abc]", 5},
                                      {"Hive,write - Syntax was not valid: [Hive,Write,1]", 5},
                                      {"Hive,Write - Section [K] Key [N] with value [1]", 5},
                                      {"Hive,Delete - Failed to delete registry key in: [K]", 5},
                                      {"Hive,Delete - Failed to delete registry key in: [K] Key [Missing]", 5},
                                      {"Hive,Delete - Failed to delete registry key in: [Missing]", 5},
                                      {"Hive,Write - Section [\\\\Bad]", 5},
                                      {"Hive,Foo,x: unrecognized clause: [Foo]", 5},
                                      {"Hive,Unload - Unloaded registry hive: [" + hiveFile + "]", 2},
                                      {"Hive,Write - Section [K]", 5},
                                      {"Hive,Delete - Failed to delete registry key in: [K]", 5},
                                  }));
    // No refused line changed a byte of the hive.
    EXPECT_EQ(readFile(hiveFile), before);
}

// A 9000-byte file of 'x' and a missing file both fail to load. Because ErrorStop is off, the run
// goes on to load the real hive. An uppercase "LOAD" is accepted.
TEST_F(HiveCommandTest, DeletesAndLoadFailures) {
    writeFile(outside.file("notahive.bin"), std::string(9000, 'x'));
    options.ErrorStop = false;
    // A Delete with a value name removes that value. A Delete with only a path removes the whole
    // subkey and is logged as "Section [...]".
    RunProcess({"Hive,LOAD," + outside.file("notahive.bin"), "Hive,Load," + outside.file("missing.hiv"), Load(),
                "Hive,Write,4,K\\L,V,7", "Hive,Write,4,K,W,8", "Hive,Delete,K,W", "Hive,Delete,K\\L"});
    EXPECT_EQ(HiveLines(), (Log{
                              {"Hive,Load - Failed to load registry hive: [" + outside.file("notahive.bin") + "]", 32},
                              {"Hive,Load - Failed to load registry hive: [" + outside.file("missing.hiv") + "]", 32},
                              {"Hive,Load - From file: [" + hiveFile + "]", 2},
                              {"Hive,Write - Section [K\\L] Key [V] with value [7]", 2},
                              {"Hive,Write - Section [K] Key [W] with value [8]", 2},
                              {"Hive,Delete - Deleted registry key in: [K] Key [W]", 2},
                              {"Hive,Delete - Section [K\\L]", 2},
                          }));
    // The changes reach the file when the run ends.
    ReleaseRunner();
    // The runner has been released, so this reader sees the saved file.
    TRegistryHive reader;
    ASSERT_TRUE(OpenHiveFile(reader, hiveFile, HiveReadParse));
    // After both deletes, K has neither subkeys nor values. The reader's last problem is printed
    // if the check fails.
    EXPECT_EQ(HiveSubKeyNames(reader, "K"), std::vector<std::string>{}) << reader.LastProblem();
    EXPECT_EQ(HiveValues(reader, "K"), std::vector<TRegistryValue>{});
}

// With ErrorStop on, the failed load stops the run, so the following Load line never runs and
// exactly one Hive line is logged.
TEST_F(HiveCommandTest, AFailedLoadHaltsTheBuildUnderErrorStop) {
    options.ErrorStop = true;
    RunProcess({"Hive,Load," + outside.file("missing.hiv"), Load()});
    EXPECT_EQ(HiveLines(), (Log{{"Hive,Load - Failed to load registry hive: [" + outside.file("missing.hiv") + "]", 32}}));
}

// The run never calls Unload. Releasing the runner must still close the hive and save the K
// written by the run.
TEST_F(HiveCommandTest, TheHiveClosesWithTheRun) {
    RunProcess({Load(), "Hive,Write,1,K"});
    // The hive is still held open after RunProcess returns; only ReleaseRunner closes it.
    ASSERT_TRUE(Runner().RegistryHive->IsOpen());
    ReleaseRunner();
    // Nothing holds the file any more: another writer can change it.
    ASSERT_EQ(Hivexsh(hiveFile, "add Other\ncommit\n", true, outside.path().string()).status, 0);
    TRegistryHive reader;
    ASSERT_TRUE(OpenHiveFile(reader, hiveFile, HiveReadParse));
    // Both the run's K and the outside writer's Other are at the root, so neither change was lost.
    EXPECT_EQ(HiveSubKeyNames(reader, ""), (std::vector<std::string>{"K", "Other"}));
}

}  // namespace
}  // namespace qs::test
