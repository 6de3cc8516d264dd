#include "engine/LineExpansion.h"

#include "MemoryExpansionScope.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qs {
namespace {

using test::MemoryExpansionScope;
using Pair = std::pair<std::string, std::string>;

class ExpandParameterTest : public ::testing::Test {
protected:
    ExpandParameterTest() {
        scope.languageTexts = {{"!#2045", "Hello World"}, {"!#1000", "%a% and #1"}};
        scope.scriptVariables = {{"%a%", "x"}, {"%b%", "y"}, {"%HasHash%", "#1"}, {"%\xC4ra%", "high"}};
        scope.interfaceValues = {{"%Choice%", "picked"}, {"%a%", "shadowed"}};
    }

    void ExpectAll(const std::vector<Pair>& cases) {
        for (const auto& [text, expanded] : cases)
            EXPECT_EQ(ExpandParameter(text, scope), expanded) << "text: " << text;
    }

    MemoryExpansionScope scope;
};

TEST_F(ExpandParameterTest, ReplacesVariablesIgnoringCaseAndKeepsUnknownOnes) {
    ExpectAll({
        {"%a%%b%", "xy"},
        {"%A%-%B%", "x-y"},
        {"%\xE4RA%", "high"},  // Windows-1252 letters fold too
        {"%Unknown%", "%Unknown%"},
        {"%Choice%", "picked"},  // interface values after the script's own
        {"100%", "100%"},
        {"", ""},
    });
}

TEST_F(ExpandParameterTest, ReplacesRunParameters) {
    ExpectAll({{"#1", ""}, {"[#9]", "[]"}});
    MemoryExpansionScope::Set(scope.runParameters, "#1", "a");
    MemoryExpansionScope::Set(scope.runParameters, "#2", "b");
    MemoryExpansionScope::Set(scope.runParameters, "#c", "7");
    ExpectAll({{"#1,#2", "a,b"}, {"#10", "a0"}, {"#C", "7"}, {"#$c#1", "#$ca"}});
}

TEST_F(ExpandParameterTest, ReplacesLanguageReferences) {
    ExpectAll({
        {"$#2045", "Hello World"},
        {"a b $#2045", "a b Hello World"},
        {"$#2045/$#2045", "Hello World/Hello World"},
        {"$#9999", ""},       // unknown number: empty text
        {"$#12ab", ""},       // a number by its first character
        {"$#abc1", "$#abc1"},  // no number
        {"$#\xE4" "bcd", "$#\xE4" "bcd"},
        {"$#a$#2045", "$#aHello World"},  // a reference starting inside one that is no number
    });
}

TEST_F(ExpandParameterTest, AppliesTheStepsInOrder) {
    MemoryExpansionScope::Set(scope.runParameters, "#1", "%b%");
    ExpectAll({
        {"$#1000", "x and y"},  // a language text may use Run parameters and variables
        {"#1", "y"},            // a Run parameter may use variables
        {"%HasHash%", "#1"},    // variables come after Run parameters
        {"%a%", "x"},           // the script's variable wins over an interface value
    });
}

TEST_F(ExpandParameterTest, MakesOnePassPerStoreInRowOrder) {
    scope.scriptVariables = {{"%first%", "%second%"}, {"%second%", "2"}, {"%third%", "%first%"}};
    ExpectAll({{"%first%", "2"}, {"%third%", "%first%"}});
    scope.runParameters = {{"#1", "#2"}, {"#2", "z"}, {"#3", "#1"}};
    ExpectAll({{"#1", "z"}, {"#3", "#1"}});
}

TEST_F(ExpandParameterTest, NeverRescansInsertedLanguageTexts) {
    // Language files are edited by users; texts that refer to themselves or to
    // each other must not hang or grow.
    scope.languageTexts = {{"!#2045", "x $#2045"}, {"!#0001", "$#0002"}, {"!#0002", "$#0001"}};
    const std::vector<Pair> cases = {{"$#2045", "x $#2045"}, {"$#0001", "$#0002"}, {"$#0001$#0002", "$#0002$#0001"}};
    for (const auto& [text, expanded] : cases)
        EXPECT_EQ(ExpandLanguageReferences(text, scope), expanded) << "text: " << text;

    std::string line;
    for (int i = 0; i < 170'000; ++i)
        line += "$#2045";
    EXPECT_EQ(ExpandLanguageReferences(line, scope).size(), 170'000u * 8);
}

TEST_F(ExpandParameterTest, LeavesEscapesAloneWhenSettingAsideReferences) {
    // "#$c" is an escaped comma; "$#cdef" is a reference that is no number.
    ExpectAll({{"$#cdef a#$cdef", "$#cdef a#$cdef"}, {"#$s$#2045", "#$sHello World"}});
}

// A text said to expand to itself must do so; one with a reference that
// changes it must not be said to.
TEST_F(ExpandParameterTest, TellsTextsThatExpandToThemselves) {
    MemoryExpansionScope::Set(scope.runParameters, "#5", "fifth");
    const std::pair<const char*, bool> cases[] = {
        {"Echo,plain", true},       {"Echo,%zz%,#$s,##$q,@$$$@", true}, {"Echo,#$c##$", true},
        {"Echo,%A%", false},        {"Echo,%choice%", false},           {"Echo,#5", false},
        {"Echo,$#2045", false},     {"Echo,%\xE4RA%", false},          {"Echo,#$c%b%", false},
        {"Echo,%a%%zz%", false},    {"", true},
    };
    for (const auto& [text, itself] : cases) {
        EXPECT_EQ(ExpandsToItself(text, scope), itself) << text;
        if (ExpandsToItself(text, scope))
            EXPECT_EQ(ExpandParameter(text, scope), text) << text;
        else
            EXPECT_NE(ExpandParameter(text, scope), text) << text;
    }
}

TEST(LookupMacroTest, GlobalMacroWinsOverTheScriptOne) {
    MemoryExpansionScope scope;
    EXPECT_EQ(LookupMacro("MyCopy", scope), "MyCopy");
    scope.scriptMacros = {{"MyCopy", "FileCopy#$cs#$ct"}};
    EXPECT_EQ(LookupMacro("mycopy", scope), "FileCopy#$cs#$ct");
    scope.globalMacros = {{"MyCopy", "Echo#$cglobal"}};
    EXPECT_EQ(LookupMacro("MyCopy", scope), "Echo#$cglobal");
    EXPECT_EQ(LookupMacro("Other", scope), "Other");
    EXPECT_EQ(LookupMacro("", scope), "");
}

}  // namespace
}  // namespace qs
