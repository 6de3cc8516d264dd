#include "engine/SplitSub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

using Items = std::vector<std::string>;
using namespace std::string_literals;

struct SplitCase {
    std::string text;
    Items expected;
};

TEST(SplitParametersTest, GivesCleanedItems) {
    const std::vector<SplitCase> cases = {
        // A quoted name keeps its comma (guarded) and its blank (escaped).
        {R"(FileCopy,"C:\a, b.txt",%TargetDir%)", {"FileCopy", R"(C:\a@$$$@#$sb.txt)", "%TargetDir%"}},
        {"Echo,a#$cb", {"Echo", "a#$cb"}},
        {"Echo,a,b", {"Echo", "a", "b"}},
        // Doubled quotes inside an outer pair.
        {R"(Echo,"say ""hi""")", {"Echo", "say#$s#$qhi#$q"}},
        // Blanks inside quotes survive the trim.
        {R"(Echo," a ")", {"Echo", "#$sa#$s"}},
        {"Echo,a b", {"Echo", "a#$sb"}},
        {"Echo,  a  ", {"Echo", "a"}},
        {"Echo,\ta\t", {"Echo", "a"}},
        {"Echo,x\"y", {"Echo", "x#$qy"}},
        {R"(Echo,"")", {"Echo", ""}},
        {R"(Echo,")", {"Echo", "#$q"}},
        // An unmatched opening quote guards nothing.
        {R"(Echo,"a,b)", {"Echo", "#$qa", "b"}},
        // Quotes that do not enclose the whole item are kept as escapes.
        {R"(Echo,a"b,c"d)", {"Echo", "a#$qb@$$$@c#$qd"}},
        // What follows the last quote is trimmed, gluing the quote to the next word.
        {R"("a"  b,c)", {"#$qa#$qb", "c"}},
        {"", {""}},
        {"   ", {""}},
        {"Echo,", {"Echo", ""}},
        {",,", {"", "", ""}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitParameters(c.text, ','), c.expected) << "text: " << c.text;
}

TEST(SplitParametersTest, ClearsTheListItFills) {
    std::vector<std::string> list{"old", "items"};
    SplitParameters("a,b", ',', list);
    EXPECT_EQ(list, (Items{"a", "b"}));
}

TEST(SplitParametersTest, CutsAtTheGivenDelimiter) {
    EXPECT_EQ(SplitParameters("a;b c;\"d;e\"", ';'), (Items{"a", "b#$sc", "#$qd", "e#$q"}));
}

TEST(SplitParametersTest, KeepsNulAndHighBytesInsideItems) {
    const std::string text = "Echo,\xE4\0\xFF,\"\x80,\x01\""s;
    EXPECT_EQ(SplitParameters(text, ','), (Items{"Echo", "\xE4\0\xFF"s, "\x80@$$$@\x01"}));
}

TEST(SplitParametersTest, HandlesMegabyteLinesOfQuotesAndCommas) {
    std::string text;
    for (int i = 0; i < 200'000; ++i)
        text += "\",a ";
    const Items items = SplitParameters(text, ',');
        // Quotes pair up in order, so only every other comma is guarded.
    ASSERT_EQ(items.size(), 100'001u);
    EXPECT_EQ(items[0], "@$$$@a#$s");
    EXPECT_EQ(items[1], "a#$s#$q@$$$@a#$s#$q");
    EXPECT_EQ(items.back(), "a");
}

}  // namespace
}  // namespace qs
