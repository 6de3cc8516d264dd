#include "engine/VariablesManager.h"

#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::ScopedTempDir;
using test::writeFile;

struct CaptureAppender : TLogAppender {
    void Append(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

VariableRows RowsOf(const TVariablesManager& store) { return store.Rows(); }

TEST(VariablesManagerTest, RowsKeepOrderAndFirstSpelling) {
    TVariablesManager store("Test");
    store.SetVar("%a%", "1");
    store.SetVar("%b%", "2");
    store.SetVar("%A%", "3");
    store.SetVar("%b%", "");
    store.SetVar("%\xE9t\xE9%", "x");  // Windows-1252 letters fold too
    store.SetVar("%\xC9T\xC9%", "y");
    EXPECT_EQ(RowsOf(store), (VariableRows{{"%a%", "3"}, {"%b%", ""}, {"%\xE9t\xE9%", "y"}}));
    EXPECT_TRUE(store.Exists("%B%"));
    EXPECT_FALSE(store.Exists("%c%"));
    EXPECT_EQ(store.GetVar("%c%"), "");
    EXPECT_EQ(store.Count(), 3u);
    EXPECT_EQ(store.Names(1), "%b%");
    EXPECT_EQ(store.Values(0), "3");
    EXPECT_THROW(store.Names(3), std::out_of_range);
}

// After a row goes, the rows behind it move up and must still be found and
// set in their new places.
TEST(VariablesManagerTest, DeleteKeepsTheOtherRowsReachable) {
    TVariablesManager store("Test");
    for (const char* name : {"%a%", "%b%", "%c%", "%d%"}) store.SetVar(name, name);
    EXPECT_TRUE(store.Delete("%B%"));
    EXPECT_FALSE(store.Delete("%b%"));
    store.SetVar("%d%", "D");
    store.SetVar("%e%", "E");
    EXPECT_EQ(RowsOf(store), (VariableRows{{"%a%", "%a%"}, {"%c%", "%c%"}, {"%d%", "D"}, {"%e%", "E"}}));
    EXPECT_EQ(store.GetVar("%C%"), "%c%");
    EXPECT_TRUE(store.Delete("%a%"));
    EXPECT_TRUE(store.Delete("%e%"));
    EXPECT_EQ(RowsOf(store), (VariableRows{{"%c%", "%c%"}, {"%d%", "D"}}));
}

// Lookups rule most names out by their length and end bytes before hashing;
// that must never hide a row, whatever was set, deleted or cleared before.
TEST(VariablesManagerTest, LookupsFindEveryRowAndOnlyThem) {
    TVariablesManager store("Test");
    for (const char* name : {"Mac", "%\xE9t\xE9%", "\x8A", "", "RegWriteX"}) store.SetVar(name, name);
    for (const char* name : {"mac", "MAC", "%\xC9T\xC9%", "\x9A", "", "regwritex"})
        EXPECT_TRUE(store.Exists(name)) << name;
    for (const char* name : {"Ma", "Macs", "Mab", "Nac", "RegWrite", "%\xE9t\xE9", "x"})
        EXPECT_FALSE(store.Exists(name)) << name;
    EXPECT_EQ(store.GetVar("\x9A"), "\x8A");

    // The only name of its length and ends goes; another of other ends comes.
    EXPECT_TRUE(store.Delete("MAC"));
    EXPECT_FALSE(store.Exists("Mac"));
    store.SetVar("Zip", "z");
    EXPECT_EQ(store.GetVar("zIP"), "z");
    TVariablesManager target("Target");
    store.MoveMacrosTo(target);
    EXPECT_EQ(target.GetVar("ZIP"), "z");
    EXPECT_EQ(target.GetVar("regWRITEx"), "RegWriteX");
    EXPECT_TRUE(store.Exists("%\xE9T\xE9%"));
    EXPECT_FALSE(store.Exists("zip"));
    store.Clear();
    EXPECT_FALSE(store.Exists("%\xE9t\xE9%"));
    store.SetVar("%\xE9t\xE9%", "again");
    EXPECT_EQ(store.GetVar("%\xC9t\xE9%"), "again");
}

TEST(VariablesManagerTest, NumbersAndBooleans) {
    TVariablesManager store("Test");
    struct Case {
        const char* value;
        std::int32_t asInt;
        bool asBoolFromFalse;
        bool asBoolFromTrue;
    };
    const Case cases[] = {
        {"12", 12, true, true},       {"-3", -3, true, true},     {"0", 0, false, false},
        {"12x", 7, false, true},      {"", 7, false, true},       {"TRUE", 7, true, true},
        {"false", 7, false, false},   {"yes", 7, false, true},    {" 5", 5, true, true},
        {"$10", 16, true, true},      {"99999999999", 7, false, true},
    };
    for (const auto& c : cases) {
        store.SetVar("%v%", c.value);
        EXPECT_EQ(store.GetInt("%v%", 7), c.asInt) << c.value;
        EXPECT_EQ(store.GetBool("%v%", false), c.asBoolFromFalse) << c.value;
        EXPECT_EQ(store.GetBool("%v%", true), c.asBoolFromTrue) << c.value;
    }
    EXPECT_EQ(store.GetInt("%missing%", -1), -1);
}

TEST(VariablesManagerTest, SetFromLineSplitsAtTheFirstEquals) {
    TVariablesManager store("Test");
    store.SetFromLine("  %a% =  x=y  ");
    store.SetFromLine("no equals sign");
    store.SetFromLine("=empty name");
    store.SetFromLine("%b%=");
    EXPECT_EQ(RowsOf(store), (VariableRows{{"%a%", "x=y"}, {"", "empty name"}, {"%b%", ""}}));
}

TEST(VariablesManagerTest, ValueTransformations) {
    TVariablesManager store("Test");
    store.SetVar("%a%", "x#$cy#$s#$qz#$p");
    store.SetVar("%b%", "");
    store.UnescapeValues();
    EXPECT_EQ(RowsOf(store), (VariableRows{{"%a%", "x,y \"z%"}, {"%b%", ""}}));
    store.WrapValues("'");
    EXPECT_EQ(RowsOf(store), (VariableRows{{"%a%", "'x,y \"z%'"}, {"%b%", "''"}}));
}

// Macros leave the store last row first with their blanks escaped; variables
// and rows without a name stay, and both stores stay searchable.
TEST(VariablesManagerTest, MoveMacrosTo) {
    TVariablesManager source("Source");
    TVariablesManager target("Target");
    target.SetVar("Cp", "old");
    source.SetVar("%x%", "1");
    source.SetVar("Cp", "FileCopy,a b,c");
    source.SetVar("", "nameless");
    source.SetVar("Mk", "DirMake, d");
    source.SetVar("%y%", "a b");
    source.MoveMacrosTo(target);
    EXPECT_EQ(RowsOf(source), (VariableRows{{"%x%", "1"}, {"", "nameless"}, {"%y%", "a b"}}));
    EXPECT_EQ(RowsOf(target), (VariableRows{{"Cp", "FileCopy,a#$sb,c"}, {"Mk", "DirMake,#$sd"}}));
    EXPECT_FALSE(source.Exists("cp"));
    EXPECT_EQ(source.GetVar("%Y%"), "a b");
    source.SetVar("%z%", "2");
    EXPECT_EQ(source.Names(3), "%z%");
}

TEST(VariablesManagerTest, CopyFromLogsAndMergeFromDoesNot) {
    CaptureAppender capture;
    GetRootLogger().AddAppender(&capture);
    TVariablesManager source("Source");
    TVariablesManager target("ScriptVars");
    source.SetVar("%a%", "1");
    source.SetVar("%b%", "2");
    target.SetVar("%B%", "old");
    capture.lines.clear();

    target.MergeFrom(source);
    EXPECT_TRUE(capture.lines.empty());
    target.CopyFrom(source);
    target.Clear();
    GetRootLogger().RemoveAppender(&capture);

    ASSERT_EQ(capture.lines.size(), 3u);
    EXPECT_NE(capture.lines[0].find("{Var:ScriptVars} Setting var '%a%' to '1'"), std::string::npos);
    EXPECT_NE(capture.lines[1].find("{Var:ScriptVars} Setting var '%b%' to '2'"), std::string::npos);
    EXPECT_NE(capture.lines[2].find("{Var:ScriptVars} Clearing - old variables count: 2"), std::string::npos);
    EXPECT_EQ(target.Count(), 0u);
}

// --- Expand ---------------------------------------------------------------

struct ExpandCase {
    const char* what;
    VariableRows rows;
    const char* text;
    const char* marker;
    const char* expected;
};

// A store with the rows, optionally behind unrelated rows: more rows than the
// sum of the distinct name lengths make the store look names up by index,
// fewer make it search row by row, so both ways are exercised.
void Fill(TVariablesManager& store, const VariableRows& rows, bool padded) {
    if (padded)
        for (int i = 0; i < 120; ++i) store.SetVar("%pad" + std::string(i % 5, 'q') + std::to_string(i) + "%", "P");
    for (const auto& [name, value] : rows) store.SetVar(name, value);
}

TEST(VariablesManagerTest, ExpandReplacesRowByRowInOrder) {
    const ExpandCase cases[] = {
        {"each row once", {{"%a%", "x"}, {"%b%", "y"}}, "%a%%b%", "%", "xy"},
        {"a later row expands an earlier value", {{"%a%", "%b%"}, {"%b%", "y"}}, "%a%", "%", "y"},
        {"an earlier row does not", {{"%b%", "y"}, {"%a%", "%b%"}}, "%a%", "%", "%b%"},
        {"case ignored", {{"%TargetDir%", "/t"}}, "%targetdir%/x %TARGETDIR%", "%", "/t/x /t"},
        {"no rescan of a replacement", {{"%a%", "%a%%a%"}}, "%a%", "%", "%a%%a%"},
        {"unknown names stay", {{"%a%", "x"}}, "%a%%zz%", "%", "x%zz%"},
        {"stops once the marker is gone", {{"%a%", "x"}, {"x", "NO"}}, "%a%", "%", "x"},
        {"without a marker every row runs", {{"%a%", "x"}, {"x", "yes"}}, "%a%", "", "yes"},
        {"text without the marker: only the first row", {{"Mac", "m"}, {"Other", "o"}}, "Mac Other", "%", "m Other"},
        {"first row not found, marker absent", {{"%a%", "x"}, {"Other", "o"}}, "Other", "%", "Other"},
        {"empty text", {{"%a%", "x"}}, "", "%", ""},
        {"value emptied", {{"%a%", ""}, {"%b%", "y"}}, "[%a%]%b%", "%", "[]y"},
        {"high bytes fold", {{"%\xE9%", "e"}}, "%\xC9%\xE9", "%", "e\xE9"},
    };
    for (bool padded : {false, true}) {
        for (const auto& c : cases) {
            TVariablesManager store("Test");
            Fill(store, c.rows, padded && std::string(c.what).find("first row") == std::string::npos);
            EXPECT_EQ(store.Expand(c.text, c.marker), c.expected) << c.what << (padded ? " (large store)" : "");
        }
    }
    TVariablesManager empty("Empty");
    EXPECT_EQ(empty.Expand("%a%", "%"), "%a%");
}

// Stores whose names all begin with one caseless byte search for that byte;
// a name beginning otherwise, a cleared store and names of other bytes must
// still be found.
TEST(VariablesManagerTest, ExpandFindsNamesWhateverTheyBeginWith) {
    TVariablesManager store("Test");
    for (int i = 0; i < 40; ++i) store.SetVar("%v" + std::to_string(i) + "%", "<" + std::to_string(i) + ">");
    EXPECT_EQ(store.Expand("a%V7%b%v39%%x%", "%"), "a<7>b<39>%x%");
    EXPECT_TRUE(store.AnyNameOccurs("..%v1%"));
    EXPECT_FALSE(store.AnyNameOccurs("%v%%x%v1"));
    store.SetVar("Mac", "m");
    EXPECT_EQ(store.Expand("%v1% mAC %x%", "%"), "<1> m %x%");
    EXPECT_TRUE(store.AnyNameOccurs("xmac"));
    store.Clear();
    for (int i = 0; i < 40; ++i) store.SetVar("#" + std::to_string(i), "(" + std::to_string(i) + ")");
    EXPECT_EQ(store.Expand("#3,#$s,%v1%", "#"), "(3),#$s,%v1%");
    EXPECT_FALSE(store.AnyNameOccurs("%v1% #$s"));
    store.Clear();
    for (const char* name : {"\xE9t\xE9", "\xC9x"}) store.SetVar(name, "E");
    EXPECT_TRUE(store.AnyNameOccurs("..\xC9T\xC9"));
    EXPECT_TRUE(store.AnyNameOccurs("\xE9X"));
    EXPECT_FALSE(store.AnyNameOccurs("\xE9\xE9"));
    store.Clear();
    for (const char* name : {"Mac", "Mbc"}) store.SetVar(name, "M");
    EXPECT_TRUE(store.AnyNameOccurs("xmAC"));
    EXPECT_EQ(store.Expand("mbc,MAC"), "M,M");
}

// Large stores look names up by the text's substrings and search again only
// around inserted values; small ones search the text row by row. On random
// rows whose values hold each other's names, overlapping and glued to their
// neighbours, both must agree.
TEST(VariablesManagerTest, ExpandAgreesOnSmallAndLargeStores) {
    std::mt19937 random(20090901);
    const std::string alphabet = "%abAB";
    auto randomText = [&](size_t maxLength) {
        std::string text;
        for (size_t n = random() % (maxLength + 1); n > 0; --n) text += alphabet[random() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        VariableRows rows;
        for (size_t n = 1 + random() % 6; n > 0; --n) rows.emplace_back(randomText(4), randomText(6));
        std::string text = randomText(12);
        const char* marker = round % 2 ? "%" : "";
        TVariablesManager small("Small");
        TVariablesManager large("Large");
        Fill(small, rows, false);
        Fill(large, rows, true);
        // Padding comes first; with the marker missing only that first row would run.
        if (*marker && text.find('%') == std::string::npos)
            continue;
        ASSERT_EQ(large.Expand(text, marker), small.Expand(text, marker)) << "text " << text << " round " << round;
    }
}

// Deleted rows leave gaps that lookups and expansion pass over until the
// rows are next listed: against a store built afresh from the rows that are
// left, every lookup and expansion must agree at every step.
TEST(VariablesManagerTest, DeletedRowsAreNeverSeenWhileTheirGapsStay) {
    std::mt19937 random(20261213);
    const std::vector<std::string> names = {"%a%", "%b%", "%c%", "%d%", "%e%", "%A%", "%ab%", "cd", "E", "f"};
    const std::string alphabet = "%abcdef";
    for (int round = 0; round < 300; ++round) {
        TVariablesManager store("Gaps");
        VariableRows left;
        for (int step = 0; step < 40; ++step) {
            const std::string& name = names[random() % names.size()];
            const auto row = std::find_if(left.begin(), left.end(),
                                          [&](const auto& r) { return SameTextAnsi(r.first, name); });
            if (random() % 3 == 0) {
                EXPECT_EQ(store.Delete(name), row != left.end());
                if (row != left.end())
                    left.erase(row);
            } else {
                std::string value;
                for (size_t n = random() % 4; n > 0; --n) value += alphabet[random() % alphabet.size()];
                store.SetVar(name, value);
                if (row == left.end())
                    left.emplace_back(name, value);
                else
                    row->second = value;
            }
            TVariablesManager fresh("Fresh");
            for (const auto& [n, v] : left) fresh.SetVar(n, v);
            std::string text;
            for (size_t n = random() % 12; n > 0; --n) text += alphabet[random() % alphabet.size()];
            ASSERT_EQ(store.Expand(text, "%"), fresh.Expand(text, "%")) << text << " round " << round;
            ASSERT_EQ(store.Expand(text), fresh.Expand(text)) << text << " round " << round;
            ASSERT_EQ(store.Exists(name), fresh.Exists(name));
            ASSERT_EQ(store.GetVar(name), fresh.GetVar(name));
            ASSERT_EQ(store.Count(), left.size());
        }
        EXPECT_EQ(RowsOf(store), left) << "round " << round;
    }
}

// --- LoadSection ----------------------------------------------------------

class LoadSectionTest : public ::testing::Test {
protected:
    std::string make(const std::string& bytes) {
        std::string path = dir.file("a.script");
        writeFile(path, bytes);
        return path;
    }
    ScopedTempDir dir;
};

TEST_F(LoadSectionTest, ModesPickTheirLines) {
    std::string file = make(
        "[Main]\r\n%no%=1\r\n [variables] ; padded and annotated\r\n %x% = 1 \r\nMac=Echo,hi\r\n;c=1\r\n\r\n"
        "   \r\nplain line\r\n  [Other\r\n%y%=2\r\n[Other]\r\n%z%=3\r\n");
    TVariablesManager store("Test");
    struct Case {
        int mode;
        VariableRows rows;
    };
    const Case cases[] = {
        {lmAll, {{"%x%", "1"}, {"Mac", "Echo,hi"}, {";c", "1"}}},
        {lmVariables, {{"%x%", "1"}}},
        {lmMacros, {{"Mac", "Echo,hi"}, {";c", "1"}}},
        {3, {}},
    };
    for (const auto& c : cases) {
        store.SetVar("%left over%", "1");
        store.built = true;
        EXPECT_TRUE(store.LoadSection(file, "VARIABLES", c.mode)) << c.mode;
        EXPECT_EQ(RowsOf(store), c.rows) << c.mode;
        EXPECT_FALSE(store.built);
    }
    // A header without its bracket ends a section but does not start one.
    EXPECT_TRUE(store.LoadFromSection(file, "Other"));
    EXPECT_EQ(RowsOf(store), (VariableRows{{"%z%", "3"}}));
}

TEST_F(LoadSectionTest, MissingSectionOrFileLeavesTheStoreEmpty) {
    TVariablesManager store("Test");
    store.SetVar("%old%", "1");
    // A header names the section up to its bracket, and one without a bracket
    // names none.
    std::string file = make("[Variables2]\n%a%=1\n [Variable] ; note\n%b%=2\n[Variables\n%c%=3\n");
    EXPECT_FALSE(store.LoadSection(file, "Variables", lmAll));
    EXPECT_EQ(store.Count(), 0u);
    store.SetVar("%old%", "1");
    EXPECT_FALSE(store.LoadSection(dir.file("missing.script"), "Variables", lmAll));
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_FALSE(store.LoadSection(dir.path().string(), "Variables", lmAll));
}

TEST_F(LoadSectionTest, OddBytesAndLastLineWithoutEnd) {
    std::string file = make(std::string("[V]\n%n%=a\0b\xFF\n%long%=", 20) + std::string(100000, 'z'));
    TVariablesManager store("Test");
    EXPECT_TRUE(store.LoadSection(file, "V", lmAll));
    EXPECT_EQ(store.GetVar("%n%"), std::string("a\0b\xFF", 4));
    EXPECT_EQ(store.GetVar("%long%").size(), 100000u);
}

// --- Size -----------------------------------------------------------------

// Tens of thousands of rows must cost about as much per operation as a few:
// this run would take minutes if setting, finding, deleting, expanding or
// moving macros walked the rows per call.
TEST(VariablesManagerTest, LargeStoresStayUsable) {
    constexpr int kRows = 20000;
    TVariablesManager store("Large");
    for (int i = 0; i < kRows; ++i) store.SetVar("%v" + std::to_string(i) + "%", std::to_string(i));
    for (int i = 0; i < kRows; i += 2) store.SetVar("M" + std::to_string(i), "Echo,x y");
    for (int i = 0; i < kRows; ++i) ASSERT_EQ(store.GetVar("%V" + std::to_string(i) + "%"), std::to_string(i));

    std::string text;
    for (int i = 0; i < kRows; i += 97) text += "%v" + std::to_string(i) + "%,";
    std::string expected;
    for (int i = 0; i < kRows; i += 97) expected += std::to_string(i) + ",";
    for (int round = 0; round < 50; ++round) ASSERT_EQ(store.Expand(text, "%"), expected);

    TVariablesManager macros("Macros");
    store.MoveMacrosTo(macros);
    EXPECT_EQ(store.Count(), static_cast<size_t>(kRows));
    EXPECT_EQ(macros.Count(), static_cast<size_t>(kRows / 2));
    EXPECT_EQ(macros.GetVar("m10"), "Echo,x#$sy");
    EXPECT_TRUE(store.Delete("%v0%"));
    EXPECT_EQ(store.Names(0), "%v1%");
    EXPECT_EQ(store.GetVar("%v19999%"), "19999");
}

}  // namespace
}  // namespace qs
