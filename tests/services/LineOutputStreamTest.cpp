#include "services/LineOutputStream.h"

#include "platform/QSException.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using Lines = std::vector<std::string>;

TEST(LineOutputStreamTest, CutsIntoNumberedLinesAndFlushesTheRest) {
    struct Case {
        std::string data;
        Lines expected;
    };
    const Case cases[] = {
        {"abcdefghij", {"0=abcd", "1=efgh", "2=ij"}},
        {"abcdefgh", {"0=abcd", "1=efgh"}},  // nothing left for Flush
        {"ab", {"0=ab"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Lines lines;
        TStringsOutputStream stream(lines, 4);
        EXPECT_EQ(stream.Write(c.data), c.data.size());
        stream.Flush();
        stream.Flush();  // a second flush has nothing to add
        EXPECT_EQ(lines, c.expected) << c.data;
        EXPECT_EQ(stream.CharCount(), c.data.size());
        EXPECT_EQ(stream.LineCount(), c.expected.size());
    }
}

TEST(LineOutputStreamTest, LinesSpanSeparateWrites) {
    Lines lines;
    TStringsOutputStream stream(lines, 3);
    for (std::string piece : {"a", "bcdef", "", "ghijklmn", "o"}) stream.Write(piece);
    stream.Flush();
    EXPECT_EQ(lines, (Lines{"0=abc", "1=def", "2=ghi", "3=jkl", "4=mno"}));
}

TEST(LineOutputStreamTest, KeepsNulAndHighBytes) {
    Lines lines;
    TStringsOutputStream stream(lines, 2);
    const std::string data("\0\xff" "x", 3);
    stream.Write(data.data(), data.size());
    stream.Flush();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string("0=\0\xff", 4));
    EXPECT_EQ(lines[1], "1=x");
}

TEST(LineOutputStreamTest, ZeroLengthStillMakesProgress) {
    Lines lines;
    TStringsOutputStream stream(lines, 0);
    stream.Write("ab");
    EXPECT_EQ(lines, (Lines{"0=a", "1=b"}));
}

TEST(LineOutputStreamTest, ReadingNamesTheClass) {
    Lines lines;
    TStringsOutputStream stream(lines, 4);
    char buffer[4];
    try {
        stream.Read(buffer, sizeof buffer);
        FAIL() << "the stream is write-only";
    } catch (const QSException& e) {
        EXPECT_STREQ(e.what(), "Method read not available in class TStringsOutputStream");
    }
}

}  // namespace
}  // namespace qs
