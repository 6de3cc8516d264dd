/*
 * Tests attaching files to a script and getting them back. EncodeFile and EncodeFiles archive each
 * file, Base64-encode the archive and cut the text into numbered keys of a section named after the
 * folder and file; the file is listed in its folder's section and the folder under EncodedFolders.
 * The decode and extract functions read these sections back, follow link files, and refuse names
 * that are not plain file names. The fixture gives each test a temp folder with a small script
 * whose other sections must survive every change, and ReadKey and SectionCount inspect that script
 * through MemIni.
 */
#include "services/ScriptAttachments.h"

#include "platform/Text.h"
#include "services/Base64.h"
#include "services/ZlbArchive.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace qs {
namespace {

using test::RandomBytes;
using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

// Parses the whole script on each call and returns "(missing)" when the section or key is absent.
std::string ReadKey(const std::string& script, const std::string& section, const std::string& key) {
    MemIni ini;
    ini.loadFile(script);
    return ini.readValue(section, key, "(missing)");
}

// Counts every section with this name in any letter case, so duplicates left by hand edits show up
// as counts above one.
int SectionCount(const std::string& script, const std::string& name) {
    MemIni ini;
    ini.loadFile(script);
    int count = 0;
    for (const auto& s : ini.sections()) count += SameTextAnsi(s.name, name) ? 1 : 0;
    return count;
}

class ScriptAttachmentsTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
    std::string script = dir.file("s.script");
    std::string out = dir.file("out");

    void SetUp() override {
        // The bare line "Echo,hello" in Process is not a key; the tests check that it survives
        // every rewrite unchanged.
        writeFile(script, "[Main]\r\nTitle = Test\r\n[Process]\r\nEcho,hello\r\n");
        std::filesystem::create_directories(out);
    }
    std::string Source(const std::string& name, const std::string& bytes) {
        std::string path = dir.file("src/" + name);
        writeFile(path, bytes);
        return path;
    }
    /// Replaces the text of the script, for sections made or damaged by hand.
    void EditScriptText(const std::function<void(std::string&)>& edit) {
        std::string text = readFile(script);
        edit(text);
        writeFile(script, text);
    }
    // Returns the message of any std::exception the action throws, or "(no error)" when the action
    // returns normally.
    std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST_F(ScriptAttachmentsTest, RoundTripsFilesOfEverySize) {
    // The sizes cover an empty file, short text, 20000 random bytes and 4 MiB, so the encoded text
    // runs to many lines.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.txt", ""},
        {"small.txt", "hello world\r\n"},
        {"random.bin", RandomBytes(20000, 1)},
        {"large.bin", RandomBytes(3 << 20, 2) + std::string(1 << 20, 'z')},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(EncodeFile(Source(name, bytes), script, "Folder"));
        ASSERT_TRUE(DecodeFile(script, "Folder", name, out));
        EXPECT_EQ(readFile(out + "/" + name), bytes);

        const std::string section = EncodedFileSection("Folder", name);
        // The folder section maps each file name to "archive size,character count".
        std::vector<std::string> value = SplitString(ReadKey(script, "Folder", name), ',');
        ASSERT_EQ(value.size(), 2u);
        std::uint64_t archiveSize = std::stoull(value[0]), characters = std::stoull(value[1]);
        // The Base64 text carries no padding: a 1-byte archive gives (8 + 5) / 6 = 2 characters,
        // and a 3-byte archive gives (24 + 5) / 6 = 4.
        EXPECT_EQ(characters, (archiveSize * 8 + 5) / 6);
        // The "lines" key holds the last key's index, not the count. For example, 8181 characters
        // need (8181 + 4089) / 4090 = 3 keys, so "lines" is 2, and key 2 holds the one character
        // left after two full keys of 4090.
        std::uint64_t lines = std::stoull(ReadKey(script, section, "lines")) + 1;
        EXPECT_EQ(lines, (characters + 4089) / 4090);
        for (std::uint64_t i = 0; i + 1 < lines; ++i)
            ASSERT_EQ(ReadKey(script, section, std::to_string(i)).size(), 4090u) << i;
        EXPECT_EQ(ReadKey(script, section, std::to_string(lines - 1)).size(), characters - (lines - 1) * 4090);
        EXPECT_EQ(ReadKey(script, section, std::to_string(lines)), "(missing)");
    }
    EXPECT_EQ(AttachmentFolders(script), std::vector<std::string>{"Folder"});
    EXPECT_EQ(AttachedFiles(script, "Folder")->size(), files.size());
    EXPECT_EQ(ReadKey(script, "Main", "Title"), "Test");
    EXPECT_EQ(ReadKey(script, "Process", "Echo,hello"), "(missing)");  // a bare line, kept as such
    EXPECT_NE(readFile(script).find("[Process]\r\nEcho,hello\r\n"), std::string::npos);
}

TEST_F(ScriptAttachmentsTest, ManyFilesAreSavedOnceAndAllExtracted) {
    std::vector<std::string> sources;
    // File sizes run 0, 97, 194 and so on up to 2328 bytes, each with its own seed, so the check
    // can rebuild the expected bytes.
    for (int i = 0; i < 25; ++i) sources.push_back(Source("f" + std::to_string(i) + ".txt", RandomBytes(i * 97, i)));
    ASSERT_TRUE(EncodeFiles(script, sources, "Many"));
    ASSERT_TRUE(ExtractAllFiles(script, "Many", out));
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(readFile(out + "/f" + std::to_string(i) + ".txt"), RandomBytes(i * 97, i)) << i;

    // A missing file stops the batch and leaves the script as it was.
    const std::string before = readFile(script);
    // x.txt exists, so failing on the second source must not leave the first one written.
    EXPECT_FALSE(EncodeFiles(script, {Source("x.txt", "x"), dir.file("src/missing.txt")}, "Many"));
    EXPECT_EQ(readFile(script), before);
}

// ExtractAllFiles finds every file's section in one pass over the script; it
// must take the same section ExtractFile takes for each name (the first one
// named so, in any letter case, after a byte-order mark, with LF line ends)
// and stop at the same file.
TEST_F(ScriptAttachmentsTest, ExtractAllFilesTakesTheSectionsExtractFileTakes) {
    ASSERT_TRUE(EncodeFiles(script, {Source("a.txt", "alpha"), Source("b.txt", "bravo"), Source("c.txt", "charlie")},
                            "F"));
    EditScriptText([](std::string& t) {
        // Adds a byte-order mark, switches to LF line ends and appends a second a.txt section of
        // garbage. Since the first section with that name is taken, both extractions must still
        // give "alpha".
        t = "\xEF\xBB\xBF" + ReplaceAll(t, "\r\n", "\n") + "[EncodedFile-F-a.txt]\nlines=0\n0=garbage\n";
        // Renames b.txt's section header into another letter case with blanks around it; it must
        // still be found.
        t = ReplaceAll(t, "[EncodedFile-F-b.txt]", "  [encodedfile-f-B.TXT]  ");
    });
    ASSERT_TRUE(ExtractAllFiles(script, "F", out));
    const std::string one = dir.file("one");
    std::filesystem::create_directories(one);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        ASSERT_TRUE(ExtractFile(script, "F", name, one)) << name;
        EXPECT_EQ(readFile(out + "/" + name), readFile(one + "/" + name)) << name;
    }
    EXPECT_EQ(readFile(out + "/a.txt"), "alpha");
    EXPECT_EQ(readFile(out + "/b.txt"), "bravo");

    // The target folder is read once: a file there in another letter case is
    // still the one replaced, and the one kept when only new files are wanted.
    const std::string cased = dir.file("cased");
    writeFile(cased + "/A.TXT", "old a");
    writeFile(cased + "/B.TXT", "old b");
    ASSERT_TRUE(ExtractAllFilesIfNotExist(script, "F", cased));
    EXPECT_EQ(readFile(cased + "/A.TXT"), "old a");
    EXPECT_EQ(readFile(cased + "/c.txt"), "charlie");
    ASSERT_TRUE(ExtractAllFiles(script, "F", cased));
    EXPECT_EQ(readFile(cased + "/A.TXT"), "alpha");
    EXPECT_EQ(readFile(cased + "/B.TXT"), "bravo");
    // Three entries remain: A.TXT and B.TXT overwritten in place, plus c.txt, with no second
    // lower-case copy.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cased), {}), 3);

    // A listed file without a section stops the batch where ExtractFile fails.
    EditScriptText([](std::string& t) { t = ReplaceAll(t, "\nb.txt=", "\nm.txt=1\nb.txt="); });
    ASSERT_EQ(*AttachedFiles(script, "F"), (std::vector<std::string>{"a.txt", "m.txt", "b.txt", "c.txt"}));
    const std::string stopped = dir.file("stopped");
    std::filesystem::create_directories(stopped);
    EXPECT_FALSE(ExtractAllFiles(script, "F", stopped));
    EXPECT_EQ(readFile(stopped + "/a.txt"), "alpha");
    EXPECT_FALSE(std::filesystem::exists(stopped + "/b.txt"));
    EXPECT_FALSE(std::filesystem::exists(stopped + "/c.txt"));
}

TEST_F(ScriptAttachmentsTest, AttachingAgainReplacesEveryCopyOfTheSection) {
    ASSERT_TRUE(EncodeFile(Source("a.txt", "first"), script, "F"));
    // Appends a second garbage section for a.txt. Attaching again must leave one section of each
    // kind, holding the new data.
    EditScriptText([](std::string& t) { t += "[EncodedFile-F-a.txt]\r\nlines=0\r\n0=garbage\r\n"; });
    ASSERT_TRUE(EncodeFile(Source("a.txt", "second version"), script, "F"));
    EXPECT_EQ(SectionCount(script, "EncodedFile-F-a.txt"), 1);
    EXPECT_EQ(SectionCount(script, "F"), 1);
    EXPECT_EQ(SectionCount(script, "EncodedFolders"), 1);
    ASSERT_TRUE(ExtractFile(script, "F", "a.txt", out));
    EXPECT_EQ(readFile(out + "/a.txt"), "second version");
}

TEST_F(ScriptAttachmentsTest, Base64TextIsReadLineByLineWithItsRules) {
    ASSERT_TRUE(EncodeFile(Source("a.bin", RandomBytes(9000, 3)), script, "F"));  // three lines
    // Each case edits a fresh copy of the good script. "decodes" says whether DecodeFile must
    // still give back the 9000 bytes, or must throw instead.
    struct Case {
        const char* what;
        std::function<void(std::string&)> edit;
        bool decodes;
    } cases[] = {
        {"a CR inside a line is skipped",
         [](std::string& t) { t.insert(t.find("\r\n0=") + 10, "\r"); }, true},
        {"anything after a stray character of the last line is ignored",
         [](std::string& t) { t.insert(t.find("\r\n", t.find("\r\n2=") + 2), "!!junk"); }, true},
        {"keys out of order are taken in order",
         [](std::string& t) {
             // Swaps the keys "1=" and "2=", together with their data, so the text holds them in
             // the order 0, 2, 1.
             std::size_t one = t.find("\r\n1=") + 2, two = t.find("\r\n2=") + 2, end = t.find("\r\n", two) + 2;
             std::string lineOne = t.substr(one, two - one), lineTwo = t.substr(two, end - two);
             t.replace(one, end - one, lineTwo + lineOne);
         },
         true},
        {"lines claims far more than there are", [](std::string& t) { t.replace(t.find("lines=2"), 7, "lines=999999999"); },
         true},
        {"a stray character inside the text", [](std::string& t) { t[t.find("\r\n1=") + 100] = '!'; }, false},
        {"lines claims fewer than there are", [](std::string& t) { t.replace(t.find("lines=2"), 7, "lines=1"); }, false},
        {"a line is missing", [](std::string& t) { t.insert(t.find("\r\n1=") + 2, ";"); }, false},
    };
    const std::string good = readFile(script);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(script, good);
        EditScriptText(c.edit);
        // Written before every case so a failing decode can be seen to leave the old file alone.
        writeFile(out + "/a.bin", "kept");
        if (c.decodes) {
            EXPECT_TRUE(DecodeFile(script, "F", "a.bin", out));
            EXPECT_EQ(readFile(out + "/a.bin"), RandomBytes(9000, 3));
        } else {
            // The damage shows wherever the decoded bytes stop making sense: trailer or data.
            EXPECT_THROW(DecodeFile(script, "F", "a.bin", out), EZLBArchive);
            EXPECT_EQ(readFile(out + "/a.bin"), "kept");
        }
    }
}

TEST_F(ScriptAttachmentsTest, ReadsASectionWrittenFromTheFormatAlone) {
    // An archive built by the archive class, encoded and cut by hand.
    writeFile(dir.file("src/h.txt"), "made by hand\r\n");
    // The archive is made with TZLBArc2 directly, without going through the attaching code.
    TZLBArc2 archive;
    archive.CreateNew(dir.file("h.arc"));
    archive.AddFile(dir.file("src/h.txt"));
    archive.Close();
    std::string text = Base64Encode(readFile(dir.file("h.arc")));
    // The text is cut by hand below into the unpadded form the sections hold, so it must contain
    // no '='.
    ASSERT_EQ(text.find('='), std::string::npos);
    EditScriptText([&](std::string& t) {
        // Uses LF line ends, a folder value of "1,1", and keys of 7 characters and the rest, none
        // of which match what EncodeFile writes; extraction must still work.
        t += "[EncodedFolders]\nHand\n[Hand]\nh.txt=1,1\n[EncodedFile-Hand-h.txt]\nlines=1\n0=" + text.substr(0, 7) +
             "\n1=" + text.substr(7) + "\n";
    });
    EXPECT_TRUE(AttachedFileExists(script, "Hand", "h.txt"));
    // Unlike DecodeFile, which fails when the target folder is missing, ExtractFile creates
    // "new/folder".
    ASSERT_TRUE(ExtractFile(script, "Hand", "h.txt", out + "/new/folder"));
    EXPECT_EQ(readFile(out + "/new/folder/h.txt"), "made by hand\r\n");
}

TEST_F(ScriptAttachmentsTest, ExtractionFailsPlainlyWhenTheSectionCannotBeUsed) {
    ASSERT_TRUE(EncodeFile(Source("a.txt", "data"), script, "F"));
    EXPECT_FALSE(ExtractFile(script, "F", "missing.txt", out));
    EXPECT_FALSE(DecodeFile(script, "F", "a.txt", out + "/no-such-folder"));
    EXPECT_FALSE(ExtractFile(dir.file("none.script"), "F", "a.txt", out));
    EXPECT_FALSE(ExtractAllFiles(script, "F", out + "/no-such-folder"));
    // A folder that was never attached lists no files, so extracting all of it does nothing and
    // succeeds.
    EXPECT_TRUE(ExtractAllFiles(script, "Empty", out));

    // An encoding key naming an unknown codec must make extraction fail before any file is
    // written.
    EditScriptText([](std::string& t) { t.insert(t.find("lines="), "encoding=CodecOther\r\n"); });
    EXPECT_FALSE(ExtractFile(script, "F", "a.txt", out));
    EXPECT_FALSE(std::filesystem::exists(out + "/a.txt"));
}

TEST_F(ScriptAttachmentsTest, AStaleFileDoesNotCountAsExtracted) {
    // The section of a.txt holds an archive of b.txt.
    ASSERT_TRUE(EncodeFile(Source("b.txt", "b"), script, "F"));
    // 19 is the length of "EncodedFile-F-b.txt"; only that section header is changed.
    EditScriptText([](std::string& t) { t.replace(t.find("EncodedFile-F-b.txt"), 19, "EncodedFile-F-a.txt"); });
    writeFile(out + "/a.txt", "stale");
    // DecodeFile must report failure and leave the stale a.txt as it was.
    EXPECT_FALSE(DecodeFile(script, "F", "a.txt", out));
    EXPECT_EQ(readFile(out + "/a.txt"), "stale");
}

TEST_F(ScriptAttachmentsTest, ExtractingFollowsLinksAndAsksBeforeOverwriting) {
    ASSERT_TRUE(EncodeFile(Source("a.txt", "linked"), script, "F"));
    // The link file's Main section names s.script beside it; ExtractFile is given the link and
    // must read the script it names.
    writeFile(dir.file("x.LINK"), "[Main]\r\nlink=s.script\r\n");
    writeFile(out + "/a.txt", "old");
    std::vector<std::string> asked;
    // The overwrite callback receives the full target path and answers false, so the existing
    // a.txt must stay.
    auto no = [&](const std::string& path) { asked.push_back(path); return false; };
    EXPECT_FALSE(ExtractFile(dir.file("x.LINK"), "F", "a.txt", out, no));
    EXPECT_EQ(asked, std::vector<std::string>{out + "/a.txt"});
    EXPECT_EQ(readFile(out + "/a.txt"), "old");
    EXPECT_TRUE(ExtractFile(dir.file("x.LINK"), "F", "a.txt", out, [](const std::string&) { return true; }));
    EXPECT_EQ(readFile(out + "/a.txt"), "linked");

    writeFile(out + "/a.txt", "kept");
    ASSERT_TRUE(EncodeFile(Source("b.txt", "b"), script, "F"));
    // ExtractAllFilesIfNotExist keeps existing files without any callback and writes only b.txt.
    EXPECT_TRUE(ExtractAllFilesIfNotExist(dir.file("x.LINK"), "F", out));
    EXPECT_EQ(readFile(out + "/a.txt"), "kept");
    EXPECT_EQ(readFile(out + "/b.txt"), "b");
}

TEST_F(ScriptAttachmentsTest, HostileNamesAreRefusedAndNothingIsWrittenOutside) {
    // Parent references, both slash kinds, an absolute path, a drive-relative name, a subfolder
    // and the empty name are each refused with an exception, for file and folder names alike.
    for (std::string name : {"..", "../x.txt", "..\\x.txt", "/tmp/x.txt", "C:x.txt", "a/b.txt", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { ExtractFile(script, "F", name, out); }), name + " is not a plain file name");
        EXPECT_EQ(ErrorOf([&] { ExtractFile(script, name, "a.txt", out); }), name + " is not a plain file name");
        EXPECT_EQ(ErrorOf([&] { EncodeFile(Source("a.txt", "a"), script, name); }), name + " is not a plain file name");
    }
    // A folder section from a downloaded script that names a file outside.
    ASSERT_TRUE(EncodeFile(Source("a.txt", "a"), script, "F"));
    // Puts ../evil.txt into the folder's list, with a section of its own, as a script from
    // elsewhere could.
    EditScriptText([](std::string& t) {
        t.replace(t.find("[F]\r\n"), 5, "[F]\r\n../evil.txt=1,1\r\n");
        t += "[EncodedFile-F-../evil.txt]\r\nlines=0\r\n0=AAAA\r\n";
    });
    EXPECT_EQ(ErrorOf([&] { ExtractAllFiles(script, "F", out); }), "../evil.txt is not a plain file name");
    // The exception must come before anything is written, so no evil.txt appears in the folder
    // above out.
    EXPECT_FALSE(std::filesystem::exists(dir.file("evil.txt")));
}

TEST_F(ScriptAttachmentsTest, DeletingRemovesFilesAndFolders) {
    ASSERT_TRUE(EncodeFiles(script, {Source("a.txt", "a"), Source("b.txt", "b")}, "F"));
    ASSERT_TRUE(EncodeFile(Source("c.txt", "c"), script, "F-G"));
    ASSERT_TRUE(AddAttachmentFolder(script, "Empty"));
    // "empty" matches "Empty" in any letter case, so the list keeps a single Empty.
    ASSERT_TRUE(AddAttachmentFolder(script, "empty"));
    EXPECT_EQ(AttachmentFolders(script), (std::vector<std::string>{"F", "F-G", "Empty"}));

    ASSERT_TRUE(DeleteAttachedFile(script, "F", "a.txt"));
    EXPECT_FALSE(AttachedFileExists(script, "F", "a.txt"));
    EXPECT_EQ(SectionCount(script, "EncodedFile-F-a.txt"), 0);
    EXPECT_TRUE(AttachedFileExists(script, "F", "b.txt"));

    // Deleting folder "F" leaves "F-G", whose sections share its prefix.
    ASSERT_TRUE(DeleteAttachmentFolder(script, "F"));
    // The section "EncodedFile-F-G-c.txt" begins with "EncodedFile-F-" yet must survive the
    // deletion of F.
    EXPECT_EQ(SectionCount(script, "F"), 0);
    EXPECT_EQ(SectionCount(script, "EncodedFile-F-b.txt"), 0);
    EXPECT_TRUE(AttachedFileExists(script, "F-G", "c.txt"));
    ASSERT_TRUE(DeleteAttachmentFolder(script, "F-G"));
    ASSERT_TRUE(DeleteAttachmentFolder(script, "Empty"));
    // Once the last folder is deleted, the EncodedFolders section goes too.
    EXPECT_EQ(SectionCount(script, "EncodedFolders"), 0);
    EXPECT_EQ(ReadKey(script, "Main", "Title"), "Test");
}

TEST_F(ScriptAttachmentsTest, TheAuthorLogoComesFromItsKeyOrItsDefaultName) {
    // Without an AuthorEncoded folder there is no logo.
    EXPECT_FALSE(AuthorLogoBytes(script).has_value());
    ASSERT_TRUE(EncodeFile(Source("authorlogo.jpg", "default logo"), script, "AuthorEncoded"));
    EXPECT_EQ(AuthorLogoBytes(script).value_or("(none)"), "default logo");
    ASSERT_TRUE(EncodeFile(Source("me.png", "named logo"), script, "AuthorEncoded"));
    // Adds a Logo key naming me.png, which must be taken over the default authorlogo.jpg.
    EditScriptText([](std::string& t) { t.replace(t.find("[AuthorEncoded]\r\n"), 17, "[AuthorEncoded]\r\nLogo=me.png\r\n"); });
    EXPECT_EQ(AuthorLogoBytes(script).value_or("(none)"), "named logo");
    // A Logo value that is not a plain file name is ignored, and the default name is used instead.
    EditScriptText([](std::string& t) { t.replace(t.find("Logo=me.png"), 11, "Logo=../x.png"); });
    EXPECT_EQ(AuthorLogoBytes(script).value_or("(none)"), "default logo");
}

}  // namespace
}  // namespace qs
