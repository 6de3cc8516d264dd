/*
 * Tests TZLBArc2, an archive whose file holds the entry data, stored or deflated, then a deflated
 * directory of fixed-size entries, then a 36-byte trailer at the very end. BuildArchive writes
 * that layout by hand with zlib, so Open and the extract calls are checked against bytes the class
 * did not write. Tests edit trailer or directory fields to make damaged archives. Errors are
 * thrown as EZLBArchive, and ErrorOf returns their text. An archive must be opened or created
 * first; Count, GetEntry, Extract and AddFile act on the one currently open.
 */
#include "services/ZlbArchive.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <sstream>

namespace qs {
namespace {

using test::RandomBytes;
using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

// Numbered repeating lines compress well; the text is cut to exactly n bytes, possibly mid-line.
std::string TextBytes(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "line " + std::to_string(s.size()) + " of a compressible text\r\n";
    s.resize(n);
    return s;
}

// Writes the lowest bytes of value, lowest first, at existing positions, so out must already be
// long enough.
void PutLE(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i, value >>= 8) out[at + i] = static_cast<char>(value & 0xFF);
}
std::uint64_t GetLE(const std::string& in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    // Walks from the highest byte down, so in[at] ends up as the lowest byte.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
}

std::string Deflate(const std::string& data, bool zlibHeader) {
    z_stream z{};
    // Window bits 15 add a zlib header and checksum, and -15 gives a raw deflate stream; the level
    // is 6.
    deflateInit2(&z, 6, Z_DEFLATED, zlibHeader ? 15 : -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for one Z_FINISH call, and total_out then trims the unused tail.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Inflate(const std::string& data) {
    z_stream z{};
    inflateInit(&z);
    // Output is cut at 1 MiB, far above the two 550-byte directory entries it inflates here.
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

/// Builds an archive by hand from the documented layout, so the reader is
/// checked against the format rather than against our own writer.
struct HandEntry {
    std::string name;
    std::string data;
    // false keeps the data as-is and sets the stored flag in the directory entry.
    bool deflated = true;
    std::string path = {};
};
struct HandOptions {
    int version = 2;
    bool zlibHeader = true;
    // A value of 0 or more replaces the entry count written in the trailer.
    std::int64_t countOverride = -1;
    // Runs on the raw directory before it is deflated and before the trailer CRC is taken, so an
    // edited archive still passes the body checksum.
    std::function<void(std::string& directory)> editDirectory = nullptr;
};

std::string BuildArchive(const std::vector<HandEntry>& entries, const HandOptions& options = {}) {
    const bool v1 = options.version == 1;
    // Each entry holds a name with a length byte at 0, a path with a length byte at 256, then
    // numeric fields from 512.
    const std::size_t entrySize = v1 ? 532 : 550;
    std::string data, directory(entries.size() * entrySize, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HandEntry& e = entries[i];
        std::string stored = e.deflated ? Deflate(e.data, options.zlibHeader) : e.data;
        std::size_t p = i * entrySize;
        directory[p] = static_cast<char>(e.name.size());
        directory.replace(p + 1, e.name.size(), e.name);
        directory[p + 256] = static_cast<char>(e.path.size());
        directory.replace(p + 257, e.path.size(), e.path);
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                             static_cast<uInt>(e.data.size())));
        // Version 1 uses 4-byte fields: original size 512, stored size 516, data offset 520, CRC
        // 524, flag 528 (1 for stored).
        if (v1) {
            PutLE(directory, p + 512, e.data.size(), 4);
            PutLE(directory, p + 516, stored.size(), 4);
            // Offsets count from the start of the data area, not the file, so an archive after a
            // prefix still reads.
            PutLE(directory, p + 520, data.size(), 4);
            PutLE(directory, p + 524, crc, 4);
            directory[p + 528] = e.deflated ? 0 : 1;
        } else {
            // Version 2 uses 8-byte sizes at 512 and 520, an offset at 536, the CRC at 544 and the
            // flag at 548; bytes 528 to 535 stay zero.
            PutLE(directory, p + 512, e.data.size(), 8);
            PutLE(directory, p + 520, stored.size(), 8);
            PutLE(directory, p + 536, data.size(), 8);
            PutLE(directory, p + 544, crc, 4);
            directory[p + 548] = e.deflated ? 0 : 1;
        }
        data += stored;
    }
    if (options.editDirectory) options.editDirectory(directory);
    std::string packed = Deflate(directory, options.zlibHeader);
    std::string body = data + packed;
    std::string trailer(36, '\0');
    // Trailer: CRC of everything before it at 0, count at 4, version at 8 and packed directory
    // size at 12. The directory offset at 16 equals the data size, since the directory follows the
    // data directly. A flag byte set to 1 follows at 20 or 24.
    PutLE(trailer, 0, crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())), 4);
    PutLE(trailer, 4, options.countOverride >= 0 ? options.countOverride : entries.size(), 4);
    PutLE(trailer, 8, options.version, 4);
    PutLE(trailer, 12, packed.size(), 4);
    PutLE(trailer, 16, data.size(), v1 ? 4 : 8);
    trailer[v1 ? 20 : 24] = 1;
    return body + trailer;
}

// Only EZLBArchive is caught, so any other exception escapes and fails the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EZLBArchive& e) {
        return e.what();
    }
    return "(no error)";
}

class ZlbArchiveTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
    std::string arc = dir.file("test.arc");

    // Sources are written under src/ and added by full path; only the file name is stored, as the
    // layout test shows.
    void CreateWith(const std::vector<std::pair<std::string, std::string>>& files) {
        TZLBArc2 a;
        a.CreateNew(arc);
        for (const auto& [name, bytes] : files) {
            writeFile(dir.file("src/" + name), bytes);
            a.AddFile(dir.file("src/" + name));
        }
    }
};

TEST_F(ZlbArchiveTest, RoundTripKeepsBytesAndChoosesMethodBySize) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"text.txt", TextBytes(10240)}, {"random.bin", RandomBytes(1024, 1)},
        {"empty.txt", ""},              {"big.bin", TextBytes(3 << 20) + RandomBytes(1 << 20, 2)},
        {"one.txt", "x"},
    };
    CreateWith(files);
    TZLBArc2 a;
    ASSERT_TRUE(a.Open(arc));
    ASSERT_EQ(a.Count(), 5);
    // The text entry is deflated (method 0) with level 2 recorded.
    EXPECT_EQ(a.GetEntry(0).method, 0);
    EXPECT_EQ(a.GetEntry(0).level, 2);
    // Random, empty and one-byte data do not shrink, so they are stored with method 1 and level 0.
    for (int i : {1, 2, 4}) {  // data that does not shrink is stored unchanged
        EXPECT_EQ(a.GetEntry(i).method, 1) << i;
        EXPECT_EQ(a.GetEntry(i).storedSize, a.GetEntry(i).originalSize) << i;
        EXPECT_EQ(a.GetEntry(i).level, 0) << i;
    }
    a.ExtractAll(dir.file("out"));
    for (const auto& [name, bytes] : files) EXPECT_EQ(readFile(dir.file("out/" + name)), bytes) << name;
    std::ostringstream one;
    ASSERT_TRUE(a.Extract(1, one));
    EXPECT_EQ(one.str(), files[1].second);
    // IndexOf matches by file name alone, ignoring the folder and case; an unknown name gives -1.
    EXPECT_EQ(a.IndexOf("/elsewhere/RANDOM.BIN"), 1);
    EXPECT_EQ(a.IndexOf("missing"), -1);
}

TEST_F(ZlbArchiveTest, LayoutMatchesTheDocumentedFormat) {
    CreateWith({{"a.txt", TextBytes(5000)}, {"b.bin", RandomBytes(300, 3)}});
    std::string bytes = readFile(arc);
    ASSERT_GE(bytes.size(), 36u);
    std::string trailer = bytes.substr(bytes.size() - 36);
    EXPECT_EQ(GetLE(trailer, 4, 4), 2u);   // count
    EXPECT_EQ(GetLE(trailer, 8, 4), 2u);   // version
    EXPECT_EQ(trailer[24], 1);             // compressed directory
    EXPECT_EQ(trailer.substr(25), std::string(11, '\0'));
    std::uint64_t dirSize = GetLE(trailer, 12, 4), dirOffset = GetLE(trailer, 16, 8);
    // Offset plus directory size plus the trailer equals the file size, so the archive starts at
    // byte 0.
    ASSERT_EQ(dirOffset + dirSize + 36, bytes.size());  // base 0
    std::string body = bytes.substr(0, bytes.size() - 36);
    EXPECT_EQ(GetLE(trailer, 0, 4), crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
    // 0x78 is the first byte of a zlib-wrapped stream.
    EXPECT_EQ(static_cast<unsigned char>(bytes[dirOffset]), 0x78);  // written with the zlib header
    std::string directory = Inflate(bytes.substr(dirOffset, dirSize));
    ASSERT_EQ(directory.size(), 2 * 550u);
    EXPECT_EQ(directory.substr(0, 6), std::string("\x05" "a.txt"));
    EXPECT_EQ(directory.substr(256, 256), std::string(256, '\0'));  // no path stored
    EXPECT_EQ(GetLE(directory, 512, 8), 5000u);
    EXPECT_EQ(GetLE(directory, 550 + 512, 8), 300u);
    EXPECT_EQ(GetLE(directory, 550 + 520, 8), 300u);
    // The random entry is stored, so its offset equals the text entry's stored size.
    EXPECT_EQ(GetLE(directory, 550 + 536, 8), GetLE(directory, 520, 8));  // second follows the first
    std::string b = RandomBytes(300, 3);
    EXPECT_EQ(GetLE(directory, 550 + 544, 4), crc32(0, reinterpret_cast<const Bytef*>(b.data()), 300));
    EXPECT_EQ(directory[550 + 548], 1);
}

TEST_F(ZlbArchiveTest, ReadsHandBuiltArchivesOfEveryForm) {
    const std::string text = TextBytes(4000), raw = RandomBytes(100, 4);
    const std::vector<HandEntry> entries = {{"t.txt", text, true}, {"r.bin", raw, false}};
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"zlib streams", BuildArchive(entries)},
        {"raw deflate streams", BuildArchive(entries, {.zlibHeader = false})},
        {"older layout", BuildArchive(entries, {.version = 1})},
        {"after a prefix", std::string(777, 'P') + BuildArchive(entries)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(arc, c.bytes);
        std::filesystem::remove_all(dir.file("out"));
        TZLBArc2 a;
        ASSERT_TRUE(a.Open(arc));
        ASSERT_EQ(a.Count(), 2);
        a.ExtractAll(dir.file("out"));
        EXPECT_EQ(readFile(dir.file("out/t.txt")), text);
        EXPECT_EQ(readFile(dir.file("out/r.bin")), raw);
    }
}

TEST_F(ZlbArchiveTest, AddingKeepsWhatStandsBeforeTheArchiveAndRefusesTheOlderLayout) {
    writeFile(arc, std::string(777, 'P') + BuildArchive({{"t.txt", "first", false}}));
    writeFile(dir.file("src/u.txt"), "second");
    TZLBArc2 a;
    ASSERT_TRUE(a.Open(arc));
    a.AddFile(dir.file("src/u.txt"));
    // Adding rewrites only the archive part; the prefix stays, and BasePosition reports where the
    // archive starts.
    EXPECT_EQ(readFile(arc).substr(0, 777), std::string(777, 'P'));
    EXPECT_EQ(a.BasePosition(), 777);
    ASSERT_EQ(a.Count(), 2);
    std::ostringstream out;
    a.Extract(1, out);
    EXPECT_EQ(out.str(), "second");

    // A version 1 archive opens for reading, but AddFile throws.
    writeFile(arc, BuildArchive({{"t.txt", "old", false}}, {.version = 1}));
    ASSERT_TRUE(a.Open(arc));
    EXPECT_EQ(ErrorOf([&] { a.AddFile(dir.file("src/u.txt")); }),
              "The specified archive file was created by an older version of ZLBArchive.\r\n"
              "Please convert this archive before trying to modify/update it");
}

TEST_F(ZlbArchiveTest, StateErrorsCarryTheirTexts) {
    TZLBArc2 a;
    // An empty name returns false, while a named missing file throws.
    EXPECT_FALSE(a.Open(""));
    EXPECT_EQ(ErrorOf([&] { a.Count(); }), "No archive is currently open");
    EXPECT_EQ(ErrorOf([&] { a.Open(dir.file("missing.arc")); }), "Archive file not found");
    CreateWith({{"a.txt", "a"}});
    // CreateNew throws on an existing file, and the text names its full path.
    EXPECT_EQ(ErrorOf([&] { a.CreateNew(arc); }), arc + " already exists in the archive");
    ASSERT_TRUE(a.Open(arc));
    EXPECT_EQ(ErrorOf([&] { a.GetEntry(1); }), "Index out of bounds");
    EXPECT_EQ(ErrorOf([&] { a.AddFile(dir.file("src/a.txt")); }), "a.txt already exists in the archive");
}

TEST_F(ZlbArchiveTest, DamagedArchivesAreRefusedWithClearTexts) {
    const std::string good = BuildArchive({{"t.txt", TextBytes(3000), true}, {"r.bin", RandomBytes(50, 5), false}});
    // Byte 10 lies in the first entry's data, so flipping it breaks the body CRC.
    auto withByte = [&](std::size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    // at counts from the start of the 36-byte trailer.
    auto withTrailerField = [&](std::size_t at, std::uint64_t value, int bytes) {
        std::string s = good;
        PutLE(s, s.size() - 36 + at, value, bytes);
        return s;
    };
    const std::string corrupted = "The archive appears to be corrupted";
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"one data byte changed", withByte(10, static_cast<char>(good[10] ^ 1)), corrupted},
        {"shorter than a trailer", good.substr(0, 20), corrupted},
        {"cut at the front", good.substr(5), corrupted},
        {"version 3", withTrailerField(8, 3, 4), "The archive was created with a different version of ZLBArchive (v3)"},
        {"directory offset past the file", withTrailerField(16, 1ull << 40, 8), corrupted},
        {"negative directory offset", withTrailerField(16, static_cast<std::uint64_t>(-5), 8), corrupted},
        {"directory size past the file", withTrailerField(12, 0xFFFFFFF0u, 4), corrupted},
        {"empty file", "", corrupted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(arc, c.bytes);
        TZLBArc2 a;
        EXPECT_EQ(ErrorOf([&] { a.Open(arc); }), c.error);
        // After a refused Open, BasePosition reports -1.
        EXPECT_EQ(a.BasePosition(), -1);
    }
}

TEST_F(ZlbArchiveTest, DirectoriesThatLieAreRefusedEvenWithAValidChecksum) {
    const std::vector<HandEntry> entries = {{"t.txt", TextBytes(3000), true}};
    // Writes an 8-byte field into the directory before it is packed, so only the reader's own
    // range checks can catch it.
    auto field = [](std::size_t at, std::uint64_t value) {
        return [=](std::string& d) { PutLE(d, at, value, 8); };
    };
    struct Case {
        const char* what;
        HandOptions options;
    } cases[] = {
        {"a count far above the directory", {.countOverride = 0x7FFFFFFF}},
        {"a count one above the directory", {.countOverride = 2}},
        {"a count below the directory", {.countOverride = 0}},
        {"data past the directory", {.editDirectory = field(536, 1u << 20)}},
        {"a stored size past the directory", {.editDirectory = field(520, 1ull << 62)}},
        {"a negative data offset", {.editDirectory = field(536, static_cast<std::uint64_t>(-1))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(arc, BuildArchive(entries, c.options));
        TZLBArc2 a;
        EXPECT_EQ(ErrorOf([&] { a.Open(arc); }), "The archive appears to be corrupted");
    }
}

TEST_F(ZlbArchiveTest, EntriesThatDoNotInflateToTheirSizeWriteNothing) {
    const std::string text = TextBytes(3000);
    struct Case {
        const char* what;
        std::uint64_t originalSize;
        std::string error;
    } cases[] = {
        {"bigger than it says", 100, "The archive appears to be corrupted"},
        {"smaller than it says", 5000, "The archive appears to be corrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(arc, BuildArchive({{"t.txt", text, true}},
                                    {.editDirectory = [&](std::string& d) { PutLE(d, 512, c.originalSize, 8); }}));
        writeFile(dir.file("out/t.txt"), "kept");
        TZLBArc2 a;
        ASSERT_TRUE(a.Open(arc));
        EXPECT_EQ(ErrorOf([&] { a.ExtractAll(dir.file("out")); }), c.error);
        // The existing output file is left as it was, and no other file appears in out.
        EXPECT_EQ(readFile(dir.file("out/t.txt")), "kept");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("out")), {}), 1);
    }
    // A wrong file checksum is only noticed when asked for.
    writeFile(arc, BuildArchive({{"t.txt", text, true}}, {.editDirectory = [](std::string& d) { d[544] ^= 1; }}));
    TZLBArc2 a;
    a.CheckFileCrc = true;
    ASSERT_TRUE(a.Open(arc));
    EXPECT_EQ(ErrorOf([&] { a.ExtractAll(dir.file("out")); }), "t.txt failed CRC check");
    EXPECT_EQ(readFile(dir.file("out/t.txt")), "kept");
}

TEST_F(ZlbArchiveTest, HostileEntryNamesExtractNothing) {
    // Each bad name stands second, yet fine.txt is not written either, so all names are checked
    // before any extraction.
    for (std::string name : {"..", "../x", "..\\x", "/etc/x", "C:x", "a/b", "."}) {
        SCOPED_TRACE(name);
        ScopedTempDir target;
        writeFile(arc, BuildArchive({{"fine.txt", "ok", false}, {name, "evil", false}}));
        TZLBArc2 a;
        ASSERT_TRUE(a.Open(arc));
        EXPECT_EQ(ErrorOf([&] { a.ExtractAll(target.file("in")); }), name + " is not a plain file name");
        EXPECT_FALSE(std::filesystem::exists(target.file("in/fine.txt")));
        // Nothing is written next to the target folder.
        EXPECT_FALSE(std::filesystem::exists(target.file("x")));
    }
    // Stored paths are only followed when asked for, and never upwards.
    writeFile(arc, BuildArchive({{"x.txt", "evil", false, "\\..\\..\\"}}));
    TZLBArc2 a;
    a.RecreatePaths = true;
    ASSERT_TRUE(a.Open(arc));
    EXPECT_EQ(ErrorOf([&] { a.ExtractAll(dir.file("in")); }), "\\..\\..\\ is not a plain file name");
    a.RecreatePaths = false;
    a.ExtractAll(dir.file("in"));
    EXPECT_EQ(readFile(dir.file("in/x.txt")), "evil");
}

TEST_F(ZlbArchiveTest, ExistingFilesAreAskedAboutAndReplacedWhole) {
    CreateWith({{"a.txt", "new"}});
    writeFile(dir.file("out/a.txt"), "old");
    TZLBArc2 a;
    ASSERT_TRUE(a.Open(arc));
    std::vector<std::string> asked, extracted;
    // Returning false leaves the existing file unchanged and raises no OnFileExtracted.
    a.OnFileExists = [&](const std::string& path) { asked.push_back(path); return false; };
    a.OnFileExtracted = [&](const std::string& path) { extracted.push_back(path); };
    a.ExtractAll(dir.file("out"));
    EXPECT_EQ(asked, std::vector<std::string>{dir.file("out") + "/a.txt"});
    EXPECT_TRUE(extracted.empty());
    EXPECT_EQ(readFile(dir.file("out/a.txt")), "old");
    // With no OnFileExists callback, the existing file is overwritten and OnFileExtracted runs
    // once.
    a.OnFileExists = nullptr;
    a.ExtractAll(dir.file("out"));
    EXPECT_EQ(readFile(dir.file("out/a.txt")), "new");
    EXPECT_EQ(extracted.size(), 1u);
}

}  // namespace
}  // namespace qs
