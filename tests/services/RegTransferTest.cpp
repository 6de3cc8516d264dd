/*
 * Tests the .reg text import, the TRegFile model and the export against an in-memory Registry, and
 * once against a hive file read back by the hivexsh tool. Results are compared in three ways: by
 * the registry an import leaves, by the reports a checking import hands to its callback, and by
 * the exact text the model or the export writes. Bad input is checked for both its return code and
 * its error message.
 */
#include "platform/HiveRegistryBackend.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "services/RegTransfer.h"
#include "support/HiveTools.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using test::RunCapture;
using test::ScopedTempDir;
using test::writeFile;

// Opens with KEY_READ and returns the stored bytes as they are, so text values keep their
// terminating NUL. Any nonzero result from the open or the query gives "<missing>".
std::string Value(Registry& reg, HKEY root, std::string_view key, std::string_view name, unsigned* type = nullptr) {
    ScopedRegKey handle(reg);
    std::string data;
    if (reg.RegOpenKeyEx(root, key, 0, KEY_READ, handle.out()) != 0 ||
        reg.RegQueryValueEx(handle.get(), name, type, &data) != 0)
        return "<missing>";
    return data;
}

// Covers every value form: a string with an escaped quote and backslash, the default value "@", a
// dword, a hex list continued on a second line, qword, expand-string and multi-string data in
// UTF-16LE, and a deletion with "-".
const char* const kVersion5File =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\T]\r\n"
    "\"s\"=\"a\\\"b\\\\c\"\r\n"
    "@=\"d\"\r\n"
    "\"n\"=dword:0000000a\r\n"
    "\"bin\"=hex:01,02,\\\r\n"
    "  03\r\n"
    "\"q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\"x\"=hex(2):25,00,41,00,25,00,00,00\r\n"
    "\"m\"=hex(7):41,00,00,00,42,00,00,00,00,00\r\n"
    "\"gone\"=-\r\n";

TEST(RegTransferTest, ImportsEveryValueForm) {
    Registry reg;
    HKEY key = HKEY_NULL;
    ASSERT_EQ(reg.RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\T", 0, KEY_ALL_ACCESS, &key), 0u);
    // Made beforehand so the "gone"=- line has a value to delete.
    reg.RegSetValueEx(key, "gone", REG_SZ, "x");
    reg.RegCloseKey(key);
    std::string error;
    ASSERT_EQ(ImportRegText(kVersion5File, reg, {}, false, &error), 0u) << error;
    // Version 5 UTF-16 data is stored single-byte: the hex(2) bytes "25,00,41,00,25,00,00,00"
    // become the 4 bytes "%A%\0". The dword:0000000a becomes the bytes 0a 00 00 00.
    const struct {
        const char* name;
        unsigned type;
        std::string data;
    } cases[] = {
        {"s", REG_SZ, std::string("a\"b\\c\0", 6)},
        {"", REG_SZ, std::string("d\0", 2)},
        {"n", REG_DWORD, std::string("\x0a\0\0\0", 4)},
        {"bin", REG_BINARY, "\x01\x02\x03"},
        {"q", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8)},
        {"x", REG_EXPAND_SZ, std::string("%A%\0", 4)},
        {"m", REG_MULTI_SZ, std::string("A\0B\0\0", 5)},
    };
    for (const auto& c : cases) {
        unsigned type = 0;
        EXPECT_EQ(Value(reg, HKEY_CURRENT_USER, "Software\\T", c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    EXPECT_EQ(Value(reg, HKEY_CURRENT_USER, "Software\\T", "gone"), "<missing>");
}

TEST(RegTransferTest, EncodingsAndFormsGiveTheSameRegistry) {
    // Runs a checking import (fourth argument true) and flattens each report into one string, so
    // the results of two encodings compare as plain vectors.
    auto reports = [](std::string_view bytes) {
        Registry reg;
        std::vector<std::string> seen;
        std::string error;
        const unsigned rc = ImportRegText(bytes, reg, [&](const RegReport& r) {
            seen.push_back(std::to_string(r.kind) + "|" + r.root + "|" + r.path + "|" + r.valueName + "|" +
                           std::to_string(r.type) + "|" + r.data);
            return true;
        }, true, &error);
        EXPECT_EQ(rc, 0u) << error;
        return seen;
    };
    const std::string ansi = std::string(kVersion5File) + "\"\xE9\"=\"\x80\"\r\n";
    const auto expected = reports(ansi);
    // One key line plus nine value lines, counting "gone" and the added non-ASCII name, make the
    // 10 reports.
    ASSERT_EQ(expected.size(), 10u);
    EXPECT_EQ(reports("\xFF\xFE" + AnsiToUtf16Le(ansi)), expected) << "UTF-16LE with its mark";
    EXPECT_EQ(reports("\xEF\xBB\xBF" + AnsiToUtf8(ansi)), expected) << "UTF-8 with its mark";

    // REGEDIT4 text data are single-byte; version 5 data are UTF-16LE.
    Registry reg;
    // In REGEDIT4 the hex(2) and hex(7) bytes are already single-byte, so "25,41,25,00" gives the
    // same "%A%\0" that version 5 gets from twice as many bytes.
    ASSERT_EQ(ImportRegText("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\F]\r\n\"x\"=hex(2):25,41,25,00\r\n"
                            "\"m\"=hex(7):41,00,42,00,00\r\n", reg, {}, false), 0u);
    EXPECT_EQ(Value(reg, HKEY_CURRENT_USER, "F", "x"), std::string("%A%\0", 4));
    EXPECT_EQ(Value(reg, HKEY_CURRENT_USER, "F", "m"), std::string("A\0B\0\0", 5));
}

TEST(RegTransferTest, BadInputGivesClearErrorsAndTheRightCodes) {
    // Files without a key line, empty files and deleting a missing key all give 0. An empty
    // message always matches, because find("") is 0. The NUL case is 24 bytes long: the key line,
    // the written NUL and the literal's own terminating NUL.
    const struct {
        const char* what;
        std::string text;
        unsigned code;
        const char* message;
    } cases[] = {
        {"no key line", "REGEDIT4\r\nnothing here", 0, ""},
        {"empty", "", 0, ""},
        {"deleting a missing key", "REGEDIT4\r\n[-HKEY_LOCAL_MACHINE\\Nope]\r\n", 0, ""},
        {"short root name", "REGEDIT4\r\n\r\n[HKLM\\X]\r\n", ERROR_BAD_FORMAT, "line 3: \"HKLM\" is not a root key"},
        {"no closing bracket", "[HKEY_CURRENT_USER\\X\r\n", ERROR_BAD_FORMAT, "line 1: a key line without"},
        {"deleting a root", "[-HKEY_CURRENT_USER]\r\n", ERROR_BAD_FORMAT, "line 1: a whole root key"},
        {"bare word", "[HKEY_CURRENT_USER\\X]\r\nvalue=1\r\n", ERROR_BAD_FORMAT, "line 2: a value line must"},
        {"open string", "[HKEY_CURRENT_USER\\X]\r\n\"v\"=\"abc\r\n", ERROR_BAD_FORMAT, "line 2: a string without"},
        {"long dword", "[HKEY_CURRENT_USER\\X]\r\n\"v\"=dword:123456789\r\n", ERROR_BAD_FORMAT, "line 2: \"dword:\""},
        {"bad byte", "[HKEY_CURRENT_USER\\X]\n\"v\"=hex:01,2g\n", ERROR_BAD_FORMAT, "line 2: \"2g\" is not"},
        {"endless list", "[HKEY_CURRENT_USER\\X]\n\"v\"=hex:01,\\", ERROR_BAD_FORMAT, "continued past the end"},
        {"odd UTF-16 data", "[HKEY_CURRENT_USER\\X]\n\"v\"=hex(1):41\n", ERROR_BAD_FORMAT, "odd number of bytes"},
        {"unknown data", "[HKEY_CURRENT_USER\\X]\n\"v\"=qword:1\n", ERROR_BAD_FORMAT, "line 2: unknown value data"},
        {"NUL byte", std::string("[HKEY_CURRENT_USER\\X]\n\0", 24), ERROR_BAD_FORMAT, "line 2: a NUL character"},
        {"big-endian UTF-16", "\xFE\xFF\0[", ERROR_BAD_FORMAT, "big-endian"},
        {"half a UTF-16 character", "\xFF\xFE[\0H", ERROR_BAD_FORMAT, "half a character"},
        {"a long line", "[HKEY_CURRENT_USER\\" + std::string(100000, 'k') + "]", ERROR_INVALID_PARAMETER, ""},
    };
    for (const auto& c : cases) {
        Registry reg;
        std::string error;
        EXPECT_EQ(ImportRegText(c.text, reg, {}, false, &error), c.code) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        TRegFile model;
        // LoadFromText only fills the model, so it is expected to give the same code, except that
        // it accepts the 100000-character key line that ImportRegText refuses with
        // ERROR_INVALID_PARAMETER.
        EXPECT_EQ(model.LoadFromText(c.text, &error), c.code == ERROR_INVALID_PARAMETER ? 0u : c.code) << c.what;
    }
    Registry reg;
    // A checking import with no handler to receive reports gives ERROR_INVALID_PARAMETER, even for
    // empty text that otherwise imports with 0.
    EXPECT_EQ(ImportRegText("", reg, {}, true), ERROR_INVALID_PARAMETER) << "checking without a handler";
    ScopedTempDir temp;
    // A file that does not exist gives ERROR_FILE_NOT_FOUND rather than a parse error.
    EXPECT_EQ(ImportRegFile(temp.file("missing.reg"), reg, {}, false), ERROR_FILE_NOT_FOUND);
}

TEST(RegTransferTest, ModelSortsKeysAndWritesTheTextForm) {
    TRegFile model;
    // The deletion of A comes after A\B in the text. Apply must order the keys so A is deleted
    // before A\B is made, or "v" would be lost along with A.
    ASSERT_EQ(model.LoadFromText("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A\\B]\r\n\"v\"=\"1\"\r\n[-HKEY_LOCAL_MACHINE\\A]\r\n"), 0u);
    Registry reg;
    ASSERT_EQ(model.Apply(reg), 0u);
    EXPECT_EQ(Value(reg, HKEY_LOCAL_MACHINE, "A\\B", "v"), std::string("1\0", 2)) << "sorted: A goes first, then A\\B";

    TRegFile out;
    out.format = RegFileFormat::Version5;
    TRegFile::Key& key = out.AddKey("HKEY_CURRENT_USER", "K");
    key.written = true;
    // Each value has a name, type, data and deletion flag. The 40 bytes of binary data wrap after
    // 20 bytes onto a continuation line indented by two blanks.
    key.values = {{"0123456789", REG_BINARY, std::string(40, '\x11'), false},
                  {"d", REG_DWORD, std::string("\xAB\0\0\x80", 4), false},
                  {"be", REG_DWORD_BIG_ENDIAN, "\x01", false},
                  {"m", REG_MULTI_SZ, std::string("A\0\0", 3), false},
                  {"q\"\\", REG_SZ, std::string("x\"\\\0", 4), false},
                  {"", REG_NONE, "", false},
                  {"del", REG_SZ, "", true}};
    out.AddKey("HKEY_CURRENT_USER", "Gone").deleted = true;
    std::string line1 = "\"0123456789\"=hex:";
    for (int i = 0; i < 20; ++i) line1 += "11,";
    std::string line2 = "  ";
    for (int i = 0; i < 20; ++i) line2 += i < 19 ? "11," : "11";
    // The dword bytes ab 00 00 80 read little-endian give 800000ab. A big-endian dword and
    // REG_NONE are written as hex(5) and hex(0). The multi-string "A\0\0" is widened to six
    // UTF-16LE bytes, the trailing NUL of "x\"\\" is dropped, and the empty name is written as
    // "@".
    EXPECT_EQ(out.SaveToText(),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\K]\r\n" +
                  line1 + "\\\r\n" + line2 +
                  "\r\n"
                  "\"d\"=dword:800000ab\r\n"
                  "\"be\"=hex(5):01\r\n"
                  "\"m\"=hex(7):41,00,00,00,00,00\r\n"
                  "\"q\\\"\\\\\"=\"x\\\"\\\\\"\r\n"
                  "@=hex(0):\r\n"
                  "\"del\"=-\r\n\r\n"
                  "[-HKEY_CURRENT_USER\\Gone]\r\n\r\n");

    // What is written reads back to the same values, in both forms.
    for (RegFileFormat format : {RegFileFormat::Version5, RegFileFormat::Regedit4}) {
        out.format = format;
        Registry back;
        std::string error;
        // RegTextFileBytes gives the bytes of a file in the chosen format, so the import reads the
        // text as such a file would hold it.
        ASSERT_EQ(ImportRegText(RegTextFileBytes(out.SaveToText(), format), back, {}, false, &error), 0u) << error;
        EXPECT_EQ(Value(back, HKEY_CURRENT_USER, "K", "m"), std::string("A\0\0", 3));
        EXPECT_EQ(Value(back, HKEY_CURRENT_USER, "K", "0123456789"), std::string(40, '\x11'));
        EXPECT_EQ(Value(back, HKEY_CURRENT_USER, "K", "q\"\\"), std::string("x\"\\\0", 4));
    }
}

TEST(RegTransferTest, ExportOfALoadedHiveMatchesHivexAndImportsIntoAHive) {
    // Skips the test when hivexsh is not available, since the last step reads the hive with it.
    if (std::string missing = test::MissingHiveTool({"hivexsh"}); !missing.empty())
        GTEST_SKIP() << missing;
    ScopedTempDir temp;
    Registry reg;
    // With the hive opener set, RegLoadKey can mount h.hiv under HKEY_LOCAL_MACHINE\H.
    reg.SetHiveOpener(OpenHiveRegistryBackend);
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "H", temp.file("h.hiv")), 0u);
    const std::string file = temp.file("in.reg");
    writeFile(file, "\xFF\xFE" + AnsiToUtf16Le("Windows Registry Editor Version 5.00\r\n\r\n"
                                               "[HKEY_LOCAL_MACHINE\\H\\Sub]\r\n"
                                               "\"m\"=hex(7):41,00,00,00,42,00,00,00,00,00\r\n"
                                               "\"s\"=\"text\"\r\n"));
    TRegFile model;
    ASSERT_EQ(model.LoadFromFile(file), 0u);
    ASSERT_EQ(model.Apply(reg), 0u);

    std::string exported;
    // The export accepts the short root name "HKLM", which the import refuses inside a key line.
    // It writes the key H itself as an empty block before its subkey.
    ASSERT_EQ(ExportRegKey(reg, "HKLM\\H", RegFileFormat::Version5, exported), 0u);
    EXPECT_EQ(exported,
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\H]\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\H\\Sub]\r\n"
              "\"m\"=hex(7):41,00,00,00,42,00,00,00,00,00\r\n"
              "\"s\"=\"text\"\r\n\r\n");
    const std::string exportFile = temp.file("out.reg");
    ASSERT_EQ(ExportRegKeyToFile(reg, "HKEY_LOCAL_MACHINE\\H", exportFile), 0u);
    EXPECT_EQ(test::readFile(exportFile), RegTextFileBytes(exported, RegFileFormat::Version5));
    // The hive is unloaded before hivexsh opens h.hiv on its own.
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "H"), 0u);

    // hivexsh reads its commands from standard input: change to Sub, then list its values.
    const test::ToolRun listed = RunCapture({"hivexsh", temp.file("h.hiv")}, temp.path().string(), "cd Sub\nlsval\n");
    EXPECT_EQ(listed.out, "\"m\"=hex(7):41,00,00,00,42,00,00,00,00,00\n\"s\"=\"text\"\n");
}

}  // namespace
}  // namespace qs
