/*
 * Tests the language table compiled into the program. Fixed ids must resolve to exact texts
 * through a TLangMan. The raw bytes must have the "!#NNNN=text" CRLF line form with strictly
 * rising numbers. Each fixed id must appear once. The bytes and their export must match
 * resources/lang/_default.txt. Each test gets a fresh fixture whose SetUp loads the table twice:
 * into a TLangMan, and through the static loader into a plain vector of rows. The tests compare
 * the row view against the byte view, so the loader can neither split nor merge lines without a
 * failure.
 */
#include "engine/BuiltinLanguage.h"
#include "engine/LanguageManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <utility>

namespace qs {
namespace {

// Every text whose wording is fixed elsewhere in the program (log lines that
// other code parses, texts users and scripts rely on), exactly as it must
// read, misspellings included.
const std::pair<const char*, const char*> kFixedTexts[] = {
    {"!#1030", "Minimum"},
    {"!#1031", "Recommended"},
    {"!#1032", "Complete"},
    {"!#1033", "Beta"},
    {"!#1048", "Download disabled by Quillstack Option"},
    {"!#1049", "Download cancelled by user"},
    {"!#1401", "Play"},
    {"!#1406", "Close edit mode"},
    {"!#1411", "Replace this occurence of \"%s\"?"},
    {"!#1412", "Yes"},
    {"!#1413", "No"},
    {"!#1414", "Cancel"},
    {"!#1415", "Replace all"},
    {"!#1416", "Confirm replace"},
    {"!#1417", "Search text"},
    {"!#1418", "Replace text"},
    {"!#1478", "Version"},
    {"!#1509", "Removing, please wait.."},
    {"!#1510", "Filename"},
    {"!#1511", "Size uncompressed"},
    {"!#1512", "Encoded size"},
    {"!#1521", "Calculate MD5"},
    {"!#1640", "read specified key from"},
    {"!#1641", "Failed to read specified key from"},
    {"!#1650", "Save script and launch another editor window"},
    {"!#1660", "Interface-Editor"},
    {"!#1661", "Description"},
    {"!#1662", "Attachments"},
    {"!#1663", "Options"},
    {"!#1664", "Source"},
    {"!#1665", "Mandatory"},
    {"!#1682", "No Warning"},
    {"!#1694", "Save source before leaving?"},
    {"!#2003", "You need to select a valid Source for your project"},
    {"!#2020", "Running the project"},
    {"!#2021", "This project is running, please wait until it is completed."},
    {"!#2023", "File"},
    {"!#2024", "Version"},
    {"!#2025", "Finished processing script:"},
    {"!#2026", "Script time:"},
    {"!#2027", "Script has been sucessfully processed!"},
    {"!#2028", "Processing section:"},
    {"!#2029", "in file:"},
    {"!#2030", "Project time:"},
    {"!#2040", "Processing section:"},
    {"!#2041", "From file:"},
    {"!#2045", "No matching file found"},
    {"!#2046", "ReadOnly"},
    {"!#2047", "File exists"},
    {"!#2048", "Preserved"},
    {"!#2049", "Overwritten"},
    {"!#2050", "Copied"},
    {"!#2051", "to:"},
    {"!#2052", "Failed to copy"},
    {"!#2053", "Created a new file:"},
    {"!#2054", "Failed to create a new file:"},
    {"!#2055", "Successfully renamed file:"},
    {"!#2056", "Failed to rename file:"},
    {"!#2058", "Failed to delete"},
    {"!#2059", "Sucessfully deleted"},
    {"!#2061", "Invalid byte sequence to find!"},
    {"!#2062", "was not found! Please check if this path is valid.."},
    {"!#2064", "bytes were extracted from:"},
    {"!#2065", "to:"},
    {"!#2066", "Failed to find a match to:"},
    {"!#2067", "Copied directory"},
    {"!#2068", "Failed to copy directory"},
    {"!#2069", "Moved directory"},
    {"!#2070", "Failed to move directory"},
    {"!#2071", "Deleted directory"},
    {"!#2072", "Failed to delete directory"},
    {"!#2073", "Directory already exists, ignoring:"},
    {"!#2074", "Created directory:"},
    {"!#2075", "Failed to create directory:"},
    {"!#2076", "Wrote INI key in file:"},
    {"!#2077", "Failed to write INI file:"},
    {"!#2078", "Section"},
    {"!#2080", "Failed to find file:"},
    {"!#2082", "Key"},
    {"!#2083", "to variable:"},
    {"!#2084", "with value"},
    {"!#2085", "Deleted INI section in file:"},
    {"!#2086", "Failed to delete INI section in file:"},
    {"!#2087", "Created section in file:"},
    {"!#2088", "Failed to find file:"},
    {"!#2089", "Deleted INI key in"},
    {"!#2090", "Failed to write INI file:"},
    {"!#2091", "Wrote INI text line in"},
    {"!#2092", "Error adding line on INI file:"},
    {"!#2093", "line"},
    {"!#2117", "Overwrote existing key"},
    {"!#2118", "Preserved existing key"},
    {"!#2119", "with different data"},
    {"!#2120", "root key:"},
    {"!#2121", "Type:"},
    {"!#2122", "Failed to write REG key in root key:"},
    {"!#2123", "Deleted registry key in:"},
    {"!#2124", "Failed to delete registry key in:"},
    {"!#2125", "Failed to load registry hive:"},
    {"!#2126", "Unloaded registry hive:"},
    {"!#2127", "Failed to unload registry hive:"},
    {"!#2128", "Imported registry file:"},
    {"!#2129", "Failed to import registry file:"},
    {"!#2130", "Processed section"},
    {"!#2131", "Failed to find section"},
    {"!#2132", "ReScanning all scripts after finishing processing"},
    {"!#2133", "Refreshing interface after finishing processing"},
    {"!#2134", "Refreshing all variables"},
    {"!#2135", "Unrecognized setting"},
    {"!#2136", "Waiting"},
    {"!#2137", "seconds"},
    {"!#2138", "value is not valid:"},
    {"!#2139", "Downloaded file:"},
    {"!#2140", "MD5 not matching from file:"},
    {"!#2141", "to directory:"},
    {"!#2143", "(md5 check was not available)"},
    {"!#2144", "already exists"},
    {"!#2145", "Type not recognized:"},
    {"!#2146", "Syntax was not valid:"},
    {"!#2147", "File exists:"},
    {"!#2148", "executing command:"},
    {"!#2149", "File does not exist:"},
    {"!#2150", "evaluated string:"},
    {"!#2153", "Directory exists:"},
    {"!#2154", "Directory does not exist:"},
    {"!#2155", "Section exists"},
    {"!#2156", ""},
    {"!#2158", "No reply from:"},
    {"!#2159", "is equal to:"},
    {"!#2160", "is not equal to:"},
    {"!#2161", "Unrecognized command:"},
    {"!#2162", "is smaller than"},
    {"!#2163", "is not smaller than"},
    {"!#2165", "is bigger than"},
    {"!#2166", "is not bigger than"},
    {"!#2167", "unrecognized clause:"},
    {"!#2168", "Sucessfuly changed the value of"},
    {"!#2169", "with result:"},
    {"!#2170", "converted"},
    {"!#2171", "Failed to convert"},
    {"!#2172", "because"},
    {"!#2173", "Failed to retrieve the directory size from:"},
    {"!#2174", "Sucessfully retrieved the directory size from:"},
    {"!#2175", "Failed to retrieve the file size from:"},
    {"!#2176", "Sucessfully retrieved the file size from:"},
    {"!#2177", "A file was chosen from:"},
    {"!#2178", "A file was not chosen from:"},
    {"!#2190", "A path was chosen from:"},
    {"!#2191", "A path was not chosen from:"},
    {"!#2192", "Failed to retrieve informations of"},
    {"!#2194", "using:"},
    {"!#2195", "with parameters:"},
    {"!#2196", "Failed to expand file:"},
    {"!#2197", "Skipped extracting attachments from file:"},
    {"!#2198", "Failed to encode files on:"},
    {"!#2199", "Files to encode:"},
    {"!#2200", "Added line:"},
    {"!#2201", "Failed to add line to file:"},
    {"!#2202", "line:"},
    {"!#2203", "Replaced strings in file:"},
    {"!#2204", "Deleted all empty lines in file:"},
    {"!#2205", "Deleted all corresponding lines in file:"},
    {"!#2206", "Deleted all blank spaces in file:"},
    {"!#2207", "string"},
    {"!#2208", "with string:"},
    {"!#2250", "Warn if manual extract will overwrite existing file"},
    {"!#2251", "Extract will overwrite an existing file. Continue?"},
    {"!#2252", "Confirm"},
    {"!#2300", "hour"},
    {"!#2301", "hours"},
    {"!#2302", "minute"},
    {"!#2303", "minutes"},
    {"!#2304", "second"},
    {"!#2305", "seconds"},
    {"!#2306", "and"},
    {"!#2307", "milisecond"},
    {"!#2308", "miliseconds"},
    {"!#2330", "Updating list from"},
    {"!#2331", "please wait.."},
    {"!#2333", "selected files and"},
    {"!#2334", "to download"},
    {"!#2335", "file selected, sized in"},
    {"!#2336", "Key exists"},
    {"!#2337", "Key does not exist"},
    {"!#2338", "Ping got answer"},
    {"!#2339", "Ping got no answer"},
    {"!#2340", "Process is running"},
    {"!#2341", "Process is not running"},
    {"!#2400", "Download will automatically start in"},
    {"!#2401", "seconds"},
    {"!#2402", "Do you allow Quillstack to download this file?"},
    {"!#2403", "To:"},
    {"!#2404", "Yes"},
    {"!#2405", "No"},
    {"!#2406", "URL:"},
    {"!#2407", "Browse ..."},
    {"!#2420", "Search for:"},
    {"!#2421", "OK"},
    {"!#2422", "Options"},
    {"!#2423", "Case sensitivity"},
    {"!#2424", "Whole words only"},
    {"!#2425", "Search from cursor"},
    {"!#2426", "Selected text only"},
    {"!#2427", "Regular expression"},
    {"!#2428", "Direction"},
    {"!#2429", "Forward"},
    {"!#2430", "Backward"},
    {"!#2431", "Replace with:"},
    {"!#2432", "Cancel"},
};

// Texts fixed only by their beginning.
const std::pair<const char*, const char*> kFixedBeginnings[] = {
    {"!#1027", "Warning - This option selects all newer scripts including the ones under beta development. "
               "Take caution on the scripts marked for download."},
};

// Builds the table's path from the directory of this source file as the compiler records it in
// __FILE__, going two levels up from tests/engine; if __FILE__ is a relative path, the result is
// relative to the working directory.
std::string SourceTableFile() {
    return (std::filesystem::path(__FILE__).parent_path() / "../../resources/lang/_default.txt").string();
}

// Fixture giving each test two views of the built-in table: a TLangMan for lookups by id, and the
// table's lines as raw rows for the form and count checks.
class BuiltinLanguageTest : public ::testing::Test {
protected:
    // Both loads run before every test, so each test starts from a freshly loaded table and a
    // freshly filled rows vector.
    void SetUp() override {
        lang.LoadDefaultLanguage();
        TLangMan::LoadDefaultLanguage(rows);
    }
    // options must stay declared above lang: members are constructed in declaration order, and
    // lang is built from options, so moving it below would hand lang an object not yet
    // constructed.
    Options options;
    TLangMan lang{options};
    std::vector<std::string> rows;
};

// Each failed comparison streams its id, so a failure names the exact row; beginnings use
// starts_with because only the front of those texts is fixed.
TEST_F(BuiltinLanguageTest, FixedTextsReadExactly) {
    for (const auto& [id, text] : kFixedTexts) EXPECT_EQ(lang.Lang(id), text) << id;
    for (const auto& [id, beginning] : kFixedBeginnings) EXPECT_TRUE(lang.Lang(id).starts_with(beginning)) << id;
}

// Each line is "!#" + four digits + "=" + text, ends with CR LF, and the
// numbers rise strictly within 1000..2432.
TEST_F(BuiltinLanguageTest, EveryLineHasTheLanguageFileForm) {
    // The first pass walks the raw bytes from CRLF to CRLF, counting lines; e.g.
    // "!#1030=Minimum\r\n!#1031=Recommended\r\n" yields two lines, and pos then equals size(),
    // which ends the loop.
    const std::string_view bytes = BuiltinLanguageBytes();
    // Requiring a final CRLF means the last line is terminated like the others, so the loop below
    // ends exactly at the end of the bytes.
    ASSERT_TRUE(bytes.ends_with("\r\n"));
    size_t lineCount = 0;
    for (size_t pos = 0; pos < bytes.size(); ++lineCount) {
        const size_t end = bytes.find("\r\n", pos);
        // A missing CRLF after pos would mean an unterminated fragment; the assertion stops the
        // test rather than slicing with npos.
        ASSERT_NE(end, std::string_view::npos);
        const std::string_view line = bytes.substr(pos, end - pos);
        // A lone CR or LF inside a line would be a break that the CRLF split does not see, so any
        // such byte fails here.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos) << line;
        // Skips both bytes of the CRLF.
        pos = end + 2;
    }
    // The loader must give one row per CRLF line; a mismatch means it split or merged lines, and
    // the row checks below would then run over the wrong text.
    ASSERT_EQ(rows.size(), lineCount);

    // Starting at 999 makes 1000 the smallest number the first row may carry, and the strict
    // comparison below forbids repeats as well as steps backwards.
    int previous = 999;
    for (const std::string& row : rows) {
        // Seven characters are "!#", four digits and "=", so a row with empty text such as !#2156
        // still passes; the reads of row[6] and the digits below need these seven characters.
        ASSERT_GE(row.size(), 7u) << row;
        EXPECT_EQ(row.substr(0, 2), "!#") << row;
        EXPECT_EQ(row[6], '=') << row;
        const std::string digits = row.substr(2, 4);
        // All four characters are checked as digits before stoi, which would otherwise accept a
        // leading space or sign or stop at the first non-digit; "!#2045=..." gives "2045" and the
        // number 2045, which must exceed the previous number and not exceed 2432.
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << row;
        const int number = std::stoi(digits);
        EXPECT_GT(number, previous) << row;
        EXPECT_LE(number, 2432) << row;
        previous = number;
    }
}

// Every fixed number is in the table once, so no text is shadowed by another row.
TEST_F(BuiltinLanguageTest, FixedNumbersArePresentOnce) {
    // A multiset keyed on the first six characters, the "!#" and four digits, counts how often
    // each id occurs among the rows.
    std::multiset<std::string> names;
    for (const std::string& row : rows) names.insert(row.substr(0, 6));
    // A count of zero means the fixed text is missing; a count above one means several rows carry
    // that id.
    for (const auto& [id, text] : kFixedTexts) EXPECT_EQ(names.count(id), 1u) << id;
}

TEST_F(BuiltinLanguageTest, ExportIsTheSourceFileByteForByte) {
    // If nothing was read, the assertion stops the test and prints the path that was looked up, so
    // the comparisons below never run against an empty text.
    const std::string source = test::readFile(SourceTableFile());
    ASSERT_FALSE(source.empty()) << SourceTableFile();
    // The compiled-in bytes must equal the file exactly, CRLF endings included, so any edit to one
    // needs the same edit to the other.
    EXPECT_EQ(std::string(BuiltinLanguageBytes()), source);

    // The export goes into a temporary directory so the test writes nothing beside the source
    // table; the written file must again match the source byte for byte.
    test::ScopedTempDir dir;
    const std::string file = dir.file("_default.txt");
    ASSERT_TRUE(TLangMan::ExportDefaultLanguage(file));
    EXPECT_EQ(test::readFile(file), source);
}

}  // namespace
}  // namespace qs
