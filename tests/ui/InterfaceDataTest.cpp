// Interface lines as records: parsing, the fallbacks of bad fields, and
// rebuilding a line after a change.
#include "widgets/InterfaceControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

// The expected fields for one value: the options are the fields after the seventh, and the tooltip
// is the "__" field without its prefix.
struct ParseCase {
    std::string value;
    std::string caption;
    bool visible;
    std::int32_t type;
    std::int32_t left, top, width, height;
    std::vector<std::string> options;
    std::string tooltip;
};

TEST(InterfaceDataTest, LinesParseIntoFieldsWithTheirFallbacks) {
    // Worked fallbacks: a non-numeric type ("abc") becomes 1, and empty bounds become 10, 10, 100,
    // 18. Visible is true only for "1", so "True" is false. "$10" is read as hex 16. The
    // out-of-range 99999999999 falls back to 100, and "1e3" to 18. In "Hello World" the unquoted
    // blank ends the caption, so "World" lands in the visible field. Two trailing commas make two
    // empty options. Inside quotes, a doubled quote is a literal quote and a comma does not split
    // the field.
    const ParseCase cases[] = {
        {"\"Hello World\",1,1,20,30,150,18,12,bold,\"__My tip\"", "Hello World", true, 1, 20, 30, 150, 18,
         {"12", "bold"}, "My tip"},
        // An unquoted blank ends a field too, so every later field moves on by one.
        {"Hello World,1,1,10,10,100,18", "Hello", false, 1, 1, 10, 10, 100, {"18"}, ""},
        {"x,1,abc,,,,", "x", true, 1, 10, 10, 100, 18, {}, ""},
        {"x,0,4,1,2,3,4", "x", false, 4, 1, 2, 3, 4, {}, ""},
        {"x,True,0,-5,$10,99999999999,1e3,a", "x", false, 0, -5, 16, 100, 18, {"a"}, ""},
        // The seventh field taken as tooltip leaves the height to its default.
        {"x,1,2,5,6,7,__tip", "x", true, 2, 5, 6, 7, 18, {}, "tip"},
        {"x,1,2,5,6,7,8,__", "x", true, 2, 5, 6, 7, 8, {}, ""},
        {"x,1,300,5,6,7,8,,", "x", true, 300, 5, 6, 7, 8, {"", ""}, ""},
        {"\"a \"\"b\"\"\",1,1,1,1,1,1,\"c,d\"", "a \"b\"", true, 1, 1, 1, 1, 1, {"c,d"}, ""},
    };
    for (const ParseCase& c : cases) {
        TComponentData data(nullptr, "pName", c.value);
        EXPECT_EQ(data.Name, "pName");
        EXPECT_EQ(data.Caption, c.caption) << c.value;
        EXPECT_EQ(data.Visible, c.visible) << c.value;
        EXPECT_EQ(data.ControlType, c.type) << c.value;
        EXPECT_EQ(data.Left, c.left) << c.value;
        EXPECT_EQ(data.Top, c.top) << c.value;
        EXPECT_EQ(data.Width, c.width) << c.value;
        EXPECT_EQ(data.Height, c.height) << c.value;
        EXPECT_EQ(data.Options, c.options) << c.value;
        EXPECT_EQ(data.Tooltip, c.tooltip) << c.value;
        EXPECT_FALSE(data.Changed);
    }
}

TEST(InterfaceDataTest, TooFewFieldsAreRefusedWithTheLineInTheMessage) {
    // Fewer than seven fields throws, as does an empty value, a lone comma, or a whole line
    // wrapped in quotes (which counts as one field). The message starts with the name and also
    // contains "Value: " followed by the line.
    for (const std::string value : {"a,1,1,10,10,100", "", ",", "\"a,1,1,10,10,100,18\""}) {
        try {
            TComponentData data(nullptr, "pBad", value);
            ADD_FAILURE() << "accepted: " << value;
        } catch (const EInvalidInterfaceValueException& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Invalid interface component definition: Name:  pBad", 0), 0u) << message;
            EXPECT_NE(message.find("Value: " + value), std::string::npos) << message;
        }
    }
}

TEST(InterfaceDataTest, ValueHoldsTheFieldsWithoutTheTooltipAndIsRebuiltOnlyWhenChanged) {
    const std::string line = "\"Hello World\",1,1,20,30,150,18,12,bold,\"__My tip\"";
    TComponentData data(nullptr, "pLabel", line);
    // Value is rebuilt without the tooltip.
    EXPECT_EQ(data.Value, "\"Hello World\",1,1,20,30,150,18,12,bold");

    data.Left = 99;
    data.BuildValue();
    // BuildValue leaves Value alone unless the record is marked dirty, so the change to Left is
    // not written.
    EXPECT_EQ(data.Value, "\"Hello World\",1,1,20,30,150,18,12,bold") << "not changed: not rebuilt";

    data.Left = 20;
    data.MarkDirty();
    data.BuildValue();
    EXPECT_EQ(data.Value, line) << "the same fields give the same line, tooltip last";

    // Every kind of line break (\r\n, \r, \n) becomes "#$x". SetOption(3) pads the missing index 2
    // with an empty option, which gives "12,bold,,x". An empty tooltip adds no field.
    data.Caption = "two\r\nlines\rand\nmore";
    data.Visible = false;
    data.Tooltip = "";
    data.SetOption(3, "x");
    data.BuildValue();
    EXPECT_EQ(data.Value, "two#$xlines#$xand#$xmore,0,1,20,30,150,18,12,bold,,x");
}

TEST(InterfaceDataTest, OptionsGrowWhenSetPastTheirEnd) {
    TComponentData data(nullptr, "pCheck", "c,1,3,1,1,1,1");
    // Reading an option past the end returns an empty string. Setting one past the end pads the
    // gap with empty strings.
    EXPECT_EQ(data.Option(0), "");
    EXPECT_EQ(data.Option(5), "");
    data.SetOption(1, "Section");
    EXPECT_EQ(data.Options, (std::vector<std::string>{"", "Section"}));
}

TEST(InterfaceDataTest, TextHelpers) {
    // Non-numeric text gives 8. The size is scaled by 96 / DPI and truncated: 12 * 96 / 120 = 9.6,
    // which becomes 9. The result is kept between 1 and 1000.
    EXPECT_EQ(LabelPointSize("", 96), 8);
    EXPECT_EQ(LabelPointSize("abc", 96), 8);
    EXPECT_EQ(LabelPointSize("12", 96), 12);
    EXPECT_EQ(LabelPointSize("12", 120), 9) << "12 * 96 / 120, cut";
    EXPECT_EQ(LabelPointSize("0", 96), 1) << "a size Qt can show";
    EXPECT_EQ(LabelPointSize("2147483647", 72), 1000);

    EXPECT_EQ(ExpandLineBreaks("a#$xb#$Xc"), "a\nb\nc");
    // A "\n\r" pair counts as two separate breaks.
    EXPECT_EQ(CollapseLineBreaks("a\r\nb\n\rc"), "a#$xb#$x#$xc");

    // "true" and "false" match in any case. A number is true unless it is zero. Anything else
    // gives no value.
    EXPECT_EQ(TextAsBoolean("TRUE"), std::optional<bool>(true));
    EXPECT_EQ(TextAsBoolean("false"), std::optional<bool>(false));
    EXPECT_EQ(TextAsBoolean("0"), std::optional<bool>(false));
    EXPECT_EQ(TextAsBoolean("-3"), std::optional<bool>(true));
    EXPECT_EQ(TextAsBoolean("yes"), std::nullopt);
    EXPECT_EQ(TextAsBoolean(""), std::nullopt);
}

}  // namespace
}  // namespace qs
