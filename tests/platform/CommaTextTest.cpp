#include "platform/CommaText.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using namespace std::string_literals;
using Fields = std::vector<std::string>;

TEST(CommaText, SplitFollowsTheStringListRules) {
    const std::pair<std::string, Fields> cases[] = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"a,b,c", {"a", "b", "c"}},
        {"a b", {"a", "b"}},                          // an unquoted blank ends a field
        {"  a  ,  b  ", {"a", "b"}},                  // blanks around fields go
        {"a, ,b", {"a", "", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},                            // a trailing comma adds an empty field
        {"a,,", {"a", "", ""}},
        {"a, ", {"a"}},                               // ...but not when blanks follow it
        {",a", {"", "a"}},
        {"\"a b\",c", {"a b", "c"}},                  // quotes group
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},       // doubled quotes are one quote
        {"\"\"", {""}},
        {"\"a,b\"x,y", {"a,b", "x", "y"}},            // text after a closing quote starts a field
        {"a\"b c", {"a\"b", "c"}},                    // a quote inside a field is text
        {"\"open", {"open"}},                         // an unclosed quote runs to the end
        {"\xE9t\xE9,\xFF", {"\xE9t\xE9", "\xFF"}},    // high bytes are text
        {"a\tb\r\nc", {"a", "b", "c"}},               // control characters separate like blanks
        {"a\0b"s, {"a", "b"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SplitCommaText(text), expected) << "'" << text << "'";
}

TEST(CommaText, JoinQuotesOnlyWhatNeedsIt) {
    const std::pair<Fields, std::string> cases[] = {
        {{}, ""},
        {{""}, "\"\""},                           // a single empty field is two quotes
        {{"a", "b"}, "a,b"},
        {{"a", ""}, "a,"},
        {{"", "a"}, ",a"},
        {{"a b"}, "\"a b\""},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"\xE9t\xE9"}, "\xE9t\xE9"},
    };
    for (const auto& [fields, expected] : cases)
        EXPECT_EQ(JoinCommaText(fields), expected) << expected;
    EXPECT_EQ(QuotedString("a'b", '\''), "'a''b'");
}

TEST(CommaText, JoinedFieldsSplitBackToTheSameFields) {
    const Fields lists[] = {
        {""},
        {"a", "", "b"},
        {"a", ""},
        {"C:\\Program Files\\x", "say \"hi\"", "1,2", " lead", "trail ", "\"", "x\ty"},
        {"\xE9t\xE9", "\xFF\x81"},
    };
    for (const Fields& fields : lists)
        EXPECT_EQ(SplitCommaText(JoinCommaText(fields)), fields) << JoinCommaText(fields);
}

TEST(CommaText, OtherDelimiterAndQuote) {
    EXPECT_EQ(SplitCommaText("a;'b;c';'it''s'", ';', '\''), (Fields{"a", "b;c", "it's"}));
    EXPECT_EQ(JoinCommaText({"a", "b;c", "it's"}, ';', '\''), "a;'b;c';'it''s'");
}

}  // namespace
}  // namespace qs
