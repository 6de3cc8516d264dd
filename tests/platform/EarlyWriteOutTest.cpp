#include "platform/EarlyWriteOut.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;

/// The descriptors of this process open on the file.
long HeldDescriptors(const std::string& file) {
    const std::vector<std::string> targets = test::OpenDescriptorTargets();
    return std::count(targets.begin(), targets.end(), std::filesystem::canonical(file).string());
}

// A file filled piece by piece while it is sent on keeps every byte, and the
// watch lets the file go when it ends. (What the early write-out gains is a
// matter of time, which the hive benchmark measures; this guards the file.)
TEST(EarlyWriteOutTest, AFileWrittenWhileItIsSentOnKeepsEveryByte) {
    ScopedTempDir dir;
    const std::string file = dir.file("new.hiv");
    std::string content;
    for (int i = 0; content.size() < (12u << 20); ++i) content += "piece " + std::to_string(i) + "\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    {
        const EarlyWriteOut sendOn(file, static_cast<std::int64_t>(content.size()));
        EXPECT_TRUE(sendOn.Watching());
        EXPECT_EQ(HeldDescriptors(file), 2) << "the writer's and the watch's";
        constexpr std::size_t kPiece = 64 * 1024;
        for (std::size_t at = 0; at < content.size(); at += kPiece) {
            const std::size_t size = std::min(kPiece, content.size() - at);
            ASSERT_EQ(::write(fd, content.data() + at, size), static_cast<ssize_t>(size));
        }
    }
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(HeldDescriptors(file), 0);
    EXPECT_EQ(readFile(file), content);
}

TEST(EarlyWriteOutTest, SmallOrMissingFilesAreLeftToTheSystem) {
    ScopedTempDir dir;
    const std::string file = dir.file("small");
    test::writeFile(file, "x");
    EXPECT_FALSE(EarlyWriteOut(file, 100 * 1024).Watching());
    EXPECT_FALSE(EarlyWriteOut(dir.file("missing"), EarlyWriteOut::kWorthwhileSize).Watching());
    EXPECT_EQ(HeldDescriptors(file), 0);
}

}  // namespace
}  // namespace qs
