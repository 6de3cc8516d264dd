#include "engine/LinePipeline.h"
#include "engine/SplitSub.h"
#include "engine/LineExpansion.h"

#include "MemoryExpansionScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::MemoryExpansionScope;
using Items = std::vector<std::string>;
using namespace std::string_literals;

class LinePipelineTest : public ::testing::Test {
protected:
    LinePipelineTest() {
        scope.languageTexts = {{"!#2045", "Hello World"}, {"!#2046", "x $#2046"}};
        scope.scriptVariables = {
            {"%SourceDir%", "/src"}, {"%TargetDir%", "/media/target"}, {"%a%", "x"}, {"%List%", "x,y"},
            {"%Escaped%", "x#$cy"},  {"%Said%", "he said \"hi\""},    {"%Spaced%", "C:\\My Dir"},
        };
        MemoryExpansionScope::Set(scope.runParameters, "#5", "fifth");
    }

    Items ItemsOf(const std::string& line) { return BuildLineItems(line, scope).Items(); }

    MemoryExpansionScope scope;
};

TEST_F(LinePipelineTest, TurnsLinesIntoUnescapedItems) {
    const std::vector<std::pair<std::string, Items>> cases = {
        {R"(FileCopy,"C:\a, b.txt",%TargetDir%)", {"FileCopy", "C:\\a, b.txt", "/media/target"}},
        {"Echo,a#$cb", {"Echo", "a,b"}},
        {"Echo,a,b", {"Echo", "a", "b"}},
        {R"(Echo,"say ""hi""")", {"Echo", "say \"hi\""}},
        {"Echo,100#$p", {"Echo", "100%"}},
        {"Echo,##$p", {"Echo", "#$p"}},
        {"  Echo,hi", {"Echo", "hi"}},
        {"Echo,", {"Echo", ""}},
        {"Echo,a b $#2045", {"Echo", "a b Hello World"}},
        {"Echo,$#abc1", {"Echo", "$#abc1"}},
        {"Echo,#1,#5,#10", {"Echo", "", "fifth", "0"}},
        {"Echo,%Unknown%", {"Echo", "%Unknown%"}},
        // Values: commas add items, escaped commas do not; blanks and quotes survive.
        {"Echo,%List%", {"Echo", "x", "y"}},
        {"Echo,%Escaped%", {"Echo", "x,y"}},
        {"Echo,%Said%", {"Echo", "he said \"hi\""}},
        {"Echo,%Spaced%\\x", {"Echo", "C:\\My Dir\\x"}},
        // An inserted language text is not searched for language references
        // again, but the later steps read it: here "#2" is an empty Run parameter.
        {"Echo,$#2046", {"Echo", "x $046"}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(ItemsOf(line), expected) << "line: " << line;
}

TEST_F(LinePipelineTest, IgnoresEmptyAndBlankLines) {
    for (const std::string line : {"", "   ", "\t \r\n"}) {
        const LineItems result = BuildLineItems(line, scope);
        EXPECT_TRUE(result.ignored);
        EXPECT_TRUE(result.Items().empty());
    }
    EXPECT_FALSE(BuildLineItems(",", scope).ignored);
}

TEST_F(LinePipelineTest, KeepsTheLineAsWrittenBeforeExpansion) {
    const LineItems result = BuildLineItems("If,%List%,Equal,\"a, b\",Echo,#5", scope);
    EXPECT_EQ(result.writtenItems, (Items{"If", "%List%", "Equal", "a@$$$@#$sb", "Echo", "#5"}));
    EXPECT_EQ(result.writtenText, "If,%List%,Equal,a@$$$@#$sb,Echo,#5");
    EXPECT_EQ(result.ExpandedItems(), (Items{"If", "x", "y", "Equal", "a@$$$@#$sb", "Echo", "fifth"}));
    EXPECT_EQ(result.Items(), (Items{"If", "x", "y", "Equal", "a, b", "Echo", "fifth"}));
}

// Every form of a line, for lines that take the short ways (no quote, no
// blank, nothing to expand, nothing to unescape) and lines that do not.
TEST_F(LinePipelineTest, GivesEachFormOfTheLine) {
    struct Case {
        std::string line;
        Items written;
        std::string writtenText;
        Items expanded;
        Items items;
    };
    const std::vector<Case> cases = {
        {"Echo,a,,b", {"Echo", "a", "", "b"}, "Echo,a,,b", {"Echo", "a", "", "b"}, {"Echo", "a", "", "b"}},
        {"Echo , a\t,  b c ", {"Echo", "a", "b#$sc"}, "Echo,a,b#$sc", {"Echo", "a", "b#$sc"}, {"Echo", "a", "b c"}},
        {"Echo,a\tb", {"Echo", "a\tb"}, "Echo,\"a\tb\"", {"Echo", "a\tb"}, {"Echo", "a\tb"}},
        {"Echo,#$c,#$Q,##$q,@,a@$$$@b", {"Echo", "#$c", "#$Q", "##$q", "@", "a@$$$@b"},
         "Echo,#$c,#$Q,##$q,@,a@$$$@b", {"Echo", "#$c", "#$Q", "##$q", "@", "a@$$$@b"},
         {"Echo", ",", "\"", "#$q", "@", "a,b"}},
        {"Echo,\"x\"y\",z", {"Echo", "x#$qy", "z"}, "Echo,x#$qy,z", {"Echo", "x#$qy", "z"}, {"Echo", "x\"y", "z"}},
        {"Echo,%Unknown%,#7", {"Echo", "%Unknown%", "#7"}, "Echo,%Unknown%,#7", {"Echo", "%Unknown%", ""},
         {"Echo", "%Unknown%", ""}},
        {"Echo,%List%", {"Echo", "%List%"}, "Echo,%List%", {"Echo", "x", "y"}, {"Echo", "x", "y"}},
        {"Echo,%Said%", {"Echo", "%Said%"}, "Echo,%Said%", {"Echo", "he#$ssaid#$s#$qhi#$q"},
         {"Echo", "he said \"hi\""}},
    };
    for (const Case& c : cases) {
        const LineItems parts = BuildLineItems(c.line, scope);
        EXPECT_EQ(parts.writtenItems, c.written) << c.line;
        EXPECT_EQ(parts.writtenText, c.writtenText) << c.line;
        EXPECT_EQ(parts.ExpandedItems(), c.expanded) << c.line;
        EXPECT_EQ(parts.Items(), c.items) << c.line;
    }
}

TEST_F(LinePipelineTest, SubstitutesMacrosBeforeTheLinesOwnParameters) {
    scope.scriptMacros = {{"MyCopy", "FileCopy,%SourceDir%\\x,%TargetDir%"}};
    const LineItems result = BuildLineItems("MyCopy,NOWARN", scope);
    EXPECT_EQ(result.Items(), (Items{"FileCopy", "/src\\x", "/media/target", "NOWARN"}));
    // Macro items are expanded as they are inserted; the syntax check sees them so.
    EXPECT_EQ(result.writtenItems, (Items{"FileCopy", "/src\\x", "/media/target", "NOWARN"}));

    scope.globalMacros = {{"MyCopy", "Echo#$cglobal"}};
    EXPECT_EQ(ItemsOf("MyCopy,NOWARN"), (Items{"Echo", "global", "NOWARN"}));
}

TEST_F(LinePipelineTest, KeepsBlanksCommasAndQuotesOfMacroItems) {
    scope.scriptMacros = {
        {"Greet", "Echo#$chello world"},
        {"Pair", "Echo#$c\"a,b\"#$c%List%"},
        {"Quoted", "Echo,x\"y,\"a,b\""},
        {"Tabbed", "Echo#$c\"a\tb\""},
    };
    const std::vector<std::pair<std::string, Items>> cases = {
        {"Greet", {"Echo", "hello world"}},
        // A macro item is expanded as it is inserted and then quoted as one item.
        {"Pair,z", {"Echo", "a,b", "x,y", "z"}},
        // A bare quote in one item must not pair with the quotes of the next.
        {"Quoted,z", {"Echo", "x\"y", "a,b", "z"}},
        {"Tabbed", {"Echo", "a\tb"}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(ItemsOf(line), expected) << "line: " << line;
}

TEST_F(LinePipelineTest, JoinsAMacroOutItemWithTheItemAfterIt) {
    scope.scriptMacros = {
        {"Len", "StrFormat#$cLEN#$cabc#$cOUT:"},
        {"Mid", "Retrieve#$cout:#$c%Result%#$cmore"},
        {"Last", "Echo#$cOUT:"},
    };
    const std::vector<std::pair<std::string, Items>> cases = {
        {"Len,%Result%", {"StrFormat", "LEN", "abc", "OUT:%Result%"}},
        {"Mid", {"Retrieve", "out:%Result%", "more"}},
        {"Last", {"Echo", "OUT:"}},
        // Only the macro's own items are joined.
        {"Echo,OUT:,x", {"Echo", "OUT:", "x"}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(ItemsOf(line), expected) << "line: " << line;
}

TEST_F(LinePipelineTest, CarriesNulAndHighBytes) {
    scope.scriptVariables.emplace_back("%\xC4ra%", "\xFC\x80");
    const std::string line = "Echo,a\0b,%\xE4RA%,\xFF \x81"s;
    EXPECT_EQ(ItemsOf(line), (Items{"Echo", "a\0b"s, "\xFC\x80", "\xFF \x81"}));
}

TEST_F(LinePipelineTest, HandlesMegabyteLines) {
    std::string value;
    for (int i = 0; i < 100'000; ++i)
        value += "%a% #$c$#2046";
    const LineItems result = BuildLineItems("Echo," + value + ",end", scope);
    ASSERT_EQ(result.Items().size(), 3u);
    // "$#2046" is "x $#2046": inserted once, never searched again; its "#2"
    // is then read as an empty Run parameter.
    EXPECT_EQ(result.Items()[1].size(), 100'000u * 9);
    EXPECT_EQ(result.Items()[1].substr(0, 11), "x ,x $046x ");
    EXPECT_EQ(result.Items()[2], "end");
}

// A line whose expansion changes nothing is split once: its expanded items
// must be what splitting the joined items again would give. Random lines of
// the characters that matter (quotes, commas, blanks, escapes, control and
// high bytes) check that the shortcut never differs from the long way.
TEST_F(LinePipelineTest, ALineSplitOnceGivesWhatSplittingItAgainWould) {
    const std::string alphabet = "ab,\" \t#$@%qcs\x01\xE9=";
    // Macros bring items that hold what a split never leaves: blanks, quotes,
    // control characters at either end.
    scope.scriptMacros = {{"Blank", "Echo#$c a b "}, {"Quote", "Echo#$cx\"y"}, {"Ctl", "Echo#$c\x01z\x02"}};
    const char* const starts[] = {"Echo,", "Blank,", "Quote,", "Ctl,", "Blank", "Quote", "Ctl"};
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string line = starts[next() % std::size(starts)];
        const std::size_t length = next() % 24;
        for (std::size_t i = 0; i < length; ++i) line += alphabet[next() % alphabet.size()];
        const LineItems parts = BuildLineItems(line, scope);
        if (parts.ignored)
            continue;
        Items expanded;
        SplitParameters(ExpandParameter(parts.writtenText, scope), ',', expanded);
        EXPECT_EQ(parts.ExpandedItems(), expanded) << line;
    }
}

}  // namespace
}  // namespace qs
