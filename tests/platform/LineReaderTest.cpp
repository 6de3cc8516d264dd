#include "platform/LineReader.h"

#include "platform/LastError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace qs {
namespace {

using test::ScopedTempDir;
using test::writeFile;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

Lines readAll(const std::string& path) {
    LineReader reader(path);
    Lines lines;
    std::string line;
    while (reader.next(line)) lines.push_back(line);
    return lines;
}

TEST(LineReaderTest, LineEndsAndByteOrderMark) {
    ScopedTempDir dir;
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\r\n", {"a\r"}},          // only one CR belongs to the line end
        {"a\rb\n", {"a\rb"}},          // a lone CR is no line end
        {"last\r", {"last"}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBFx\n\xEF\xBB\xBFy", {"x", "\xEF\xBB\xBFy"}},  // only at the very start
        {"\xEF\xBB", {"\xEF\xBB"}},
        {"\0\n\xFF"s, {"\0"s, "\xFF"}},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        writeFile(dir.file("f.txt"), bytes);
        EXPECT_EQ(readAll(dir.file("f.txt")), expected);
    }
}

// Lines of every length, some longer than a read block, come back whole
// whatever block boundary they straddle.
TEST(LineReaderTest, LinesAcrossBlockBoundaries) {
    ScopedTempDir dir;
    Lines expected;
    std::string bytes;
    unsigned seed = 12345;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        size_t length = (i % 97 == 0) ? 300000 + seed % 5000 : seed % 200;
        std::string line(length, static_cast<char>('a' + i % 26));
        expected.push_back(line);
        bytes += line + (i % 2 ? "\r\n" : "\n");
    }
    writeFile(dir.file("big.txt"), bytes);
    Lines lines = readAll(dir.file("big.txt"));
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_TRUE(lines == expected);
}

TEST(LineReaderTest, OnlyRegularFilesOpen) {
    ScopedTempDir dir;
    LineReader missing(dir.file("missing.txt"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::string_view line;
    EXPECT_FALSE(missing.next(line));

    LineReader folder(dir.path().string());
    EXPECT_FALSE(folder.isOpen());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Neither a pipe without a writer nor an endless device may hang the reader.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(LineReader(dir.file("pipe")).isOpen());
    EXPECT_FALSE(LineReader("/dev/zero").isOpen());

    writeFile(dir.file("sub/x.txt"), "x");
    std::string windowsStyle = dir.path().string() + "\\sub\\x.txt";
    EXPECT_EQ(readAll(windowsStyle), (Lines{"x"}));
}

}  // namespace
}  // namespace qs
