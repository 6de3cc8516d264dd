#include "services/Md5.h"

#include "platform/LastError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace qs {
namespace {

using test::ScopedTempDir;
using test::writeFile;

// The test suite of RFC 1321, appendix A.5.
TEST(Md5Test, StringDigestsMatchTheRfcSuite) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(StringMD5(text), digest) << '"' << text << '"';
}

TEST(Md5Test, FileDigestCoversEveryByte) {
    ScopedTempDir dir;
    std::string file = dir.file("a.bin");
    writeFile(file, std::string("abc\0\xFF\r\n", 7));
    EXPECT_EQ(FileMD5(file), StringMD5(std::string("abc\0\xFF\r\n", 7)));
    writeFile(file, "message digest");
    EXPECT_EQ(FileMD5(file), "f96b697d7cb7938d525a2f31aaf161d0");
    writeFile(file, "");
    EXPECT_EQ(FileMD5(file), "d41d8cd98f00b204e9800998ecf8427e");
}

// Several read blocks and a last partial one, checked against the system's tool.
TEST(Md5Test, LargeFileAgreesWithMd5sum) {
    ScopedTempDir dir;
    std::string file = dir.file("big.bin");
    std::string bytes;
    bytes.reserve(3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < 3 * 1024 * 1024 + 17; ++i) bytes += static_cast<char>((i * 131 + i / 7) & 0xFF);
    writeFile(file, bytes);

    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("md5sum '" + file + "'").c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::array<char, 33> expected{};
    ASSERT_EQ(fread(expected.data(), 1, 32, pipe.get()), 32u);
    EXPECT_EQ(FileMD5(file), std::string(expected.data(), 32));
}

TEST(Md5Test, UnreadableFilesGiveNoDigest) {
    ScopedTempDir dir;
    EXPECT_EQ(FileMD5(dir.file("missing.ini")), "");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FileMD5(dir.path().string()), "");
    EXPECT_EQ(FileMD5(""), "");
    // A pipe with no writer would block a plain read forever.
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(FileMD5(fifo), "");
}

TEST(Md5Test, PathsResolveLikeEveryOtherFileAccess) {
    ScopedTempDir dir;
    writeFile(dir.file("Sub/Data.TXT"), "abc");
    EXPECT_EQ(FileMD5(dir.path().string() + "\\sub\\data.txt"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace qs
