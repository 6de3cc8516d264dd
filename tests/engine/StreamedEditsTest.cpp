// The streamed readers and editors of large files against the whole-file
// models they stand in for: the same answer and the same bytes, on files
// built from the pieces where the two could part (line ends of every kind,
// comments, blanks, repeated names, lines longer than a read block,
// matches across line ends and block boundaries).
#include "engine/IniCommands.h"
#include "engine/PlainLineFile.h"
#include "engine/TextFile.h"
#include "engine/TextFileStream.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/ProfileText.h"
#include "platform/Text.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace qs::test {
namespace {

/// The in-memory ini's lines read by the profile rule, as IniRead answers: the
/// first key line of the first section of the name, where a line that begins
/// with "[" without its "]" is one more line of the section.
std::string MemIniAnswer(const std::string& path, const std::string& section, const std::string& key) {
    const std::optional<PlainLineFile> text = PlainLineFile::Load(path);
    MemIni ini;
    for (const std::string& line : text->lines) ini.addLine(line);
    return ini.readValue(section, key, "<default>");
}

/// A random ini text of pieces that the two readers could disagree on.
std::string RandomIni(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "[S]", "[s]", " [ S ] ; note", "[S]x", "[T]", "[S", "[]", "k=1", "K = 2 ", "k=", "k", " k\t=\tv w ",
        ";k=3", "  ;[S]", "=4", "k==5", "x=[S]", "kk=6", "\x01k=7\x01", "", "   ", "\xE9=8", "\xC9=9", "k;=10",
    };
    static const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    std::string text = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
    const int lines = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < lines; ++i) {
        text += pieces[random() % pieces.size()];
        if (i + 1 < lines || random() % 2 == 0)
            text += ends[random() % ends.size()];
    }
    return text;
}

TEST(StreamedIniReadTest, AnswersAsTheInMemoryIniOnEveryShapeOfFile) {
    ScopedTempDir dir;
    const std::string path = dir.file("f.ini");
    std::mt19937 random(19);
    const std::vector<std::pair<std::string, std::string>> lookups = {
        {"S", "k"}, {"s", "K"}, {"T", "k"}, {"S", "kk"}, {"S", ""}, {"S", " k"}, {"", "k"}, {"S", "\xC9"},
        {"S", "k;"}, {"S", "k="}, {"S", "\x01k"},
    };
    for (int round = 0; round < 1500; ++round) {
        std::string text = RandomIni(random);
        if (round % 5 == 0)
            text = Utf16File(std::u16string(reinterpret_cast<const unsigned char*>(text.data()),
                                            reinterpret_cast<const unsigned char*>(text.data()) + text.size()));
        writeFile(path, text);
        for (const auto& [section, key] : lookups) {
            SCOPED_TRACE(::testing::PrintToString(text) + " [" + section + "] " + key);
            const std::optional<std::string> streamed = IniReadValue(path, section, key, "<default>");
            ASSERT_TRUE(streamed.has_value());
            ASSERT_EQ(*streamed, MemIniAnswer(path, section, key));
        }
    }
}

TEST(StreamedIniReadTest, LinesLongerThanAReadBlockAndLineEndsAcrossBlocks) {
    ScopedTempDir dir;
    const std::string path = dir.file("f.ini");
    const std::string longLine(700 * 1024, 'x');
    for (const size_t crAt : {size_t{256 * 1024 - 1}, size_t{256 * 1024}, size_t{512 * 1024 - 1}}) {
        // A CR LF whose CR ends one read block must stay one line end.
        std::string text = "[A]\r\n";
        text += std::string(crAt - text.size(), 'y') + "\r\n";
        text += "[S]\r\n" + longLine + "\r\nk=" + longLine + "\r\n";
        writeFile(path, text);
        EXPECT_EQ(IniReadValue(path, "S", "k", "").value_or("<failed>"), longLine);
    }
}

/// The value of the key's first line among all the source's sections of the name.
std::string FirstValue(const MemIni& ini, const std::string& section, const std::string& key) {
    for (const MemIni::Section& s : ini.sections())
        for (const std::string& l : s.lines)
            if (const size_t eq = l.find('='); SameTextAnsi(s.name, section) && eq != std::string::npos &&
                                               SameTextAnsi(l.substr(0, eq), key))
                return l.substr(eq + 1);
    return "<none>";
}

/// The target as merging key by key through the in-memory ini leaves it.
std::string MemIniMerge(const std::string& source, const std::string& target) {
    MemIni from, into;
    for (const std::string& line : SplitProfileLines(source)) from.addLine(line);
    for (const std::string& line : SplitProfileLines(target)) into.addLine(line);
    for (const MemIni::Section& s : from.sections())
        for (const std::string& l : s.lines)
            if (const size_t eq = l.find('='); eq != std::string::npos && eq > 0)
                into.setValue(s.name, l.substr(0, eq), FirstValue(from, s.name, l.substr(0, eq)));
    return into.text();
}

TEST(IndexedIniMergeTest, MergesAsTheInMemoryIniDoesKeyByKey) {
    ScopedTempDir dir;
    const std::string source = dir.file("s.ini");
    const std::string target = dir.file("t.ini");
    std::mt19937 random(1121);
    for (int round = 0; round < 800; ++round) {
        const std::string from = RandomIni(random);
        const std::string into = RandomIni(random);
        SCOPED_TRACE(::testing::PrintToString(from) + " into " + ::testing::PrintToString(into));
        writeFile(source, from);
        writeFile(target, into);
        ASSERT_TRUE(IniMerge(source, target));
        // A UTF-8 mark is held apart from the lines and written back before them.
        const bool marked = into.starts_with("\xEF\xBB\xBF");
        const std::string expected = MemIniMerge(from.substr(from.starts_with("\xEF\xBB\xBF") ? 3 : 0),
                                                 into.substr(marked ? 3 : 0));
        ASSERT_EQ(readFile(target), (marked ? "\xEF\xBB\xBF" : "") + expected);
    }
}

// ---- Text files -------------------------------------------------------------

/// The whole-file model's bytes after adding the lines before `index` (the end without one).
std::string ModelInsert(const std::string& bytes, std::optional<size_t> index, const std::string& added) {
    TextFile file = *DecodeTextFile(bytes);
    const std::vector<std::u16string> lines = file.LinesFromScript(added);
    const size_t at = index.value_or(file.lines.size());
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(at), lines.begin(), lines.end());
    return EncodeTextFile(file);
}

/// The whole-file model's bytes after replacing, or the bytes as they were
/// when the text stays the same (`rewritten` false: the file is not written).
std::string ModelReplace(const std::string& bytes, const std::string& find, const std::string& replacement,
                         bool* rewritten = nullptr) {
    TextFile file = *DecodeTextFile(bytes);
    if (rewritten)
        *rewritten = false;
    if (file.lines.empty() || find.empty())
        return bytes;
    std::u16string text;
    for (size_t i = 0; i < file.lines.size(); ++i) text += (i > 0 ? u"\r\n" : u"") + file.lines[i];
    const std::u16string replaced = ReplaceTextIgnoringCase(text, file.FromScript(find), file.FromScript(replacement));
    if (replaced == text)
        return bytes;
    if (rewritten)
        *rewritten = true;
    file.lines = SplitLines(replaced);
    return EncodeTextFile(file);
}

std::string RandomText(std::mt19937& random, size_t length) {
    static const std::string alphabet = "aAbB\r\n\r\n \xE9\xC9\x8A\x9A";
    std::string text;
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
}

TEST(StreamedTextEditTest, AddedLinesGiveTheBytesOfTheWholeFileModel) {
    ScopedTempDir dir;
    const std::string path = dir.file("f.txt");
    std::mt19937 random(122);
    for (int round = 0; round < 1000; ++round) {
        const std::string before = RandomText(random, random() % 14);
        const std::string added = "n" + std::to_string(round % 7);
        writeFile(path, before);
        const size_t count = *CountTextLines(path);
        const std::optional<size_t> index =
            random() % 3 == 0 ? std::nullopt : std::optional<size_t>(random() % (count + 1));
        SCOPED_TRACE(::testing::PrintToString(before) + " + " + ::testing::PrintToString(added));
        ASSERT_EQ(DecodeTextFile(before)->lines.size(), count);
        ASSERT_EQ(InsertTextLines(path, index, {added}), StreamEdit::Done);
        ASSERT_EQ(readFile(path), ModelInsert(before, index, added));
    }
}

TEST(StreamedTextEditTest, ReplacementsGiveTheBytesOfTheWholeFileModel) {
    ScopedTempDir dir;
    const std::string path = dir.file("f.txt");
    std::mt19937 random(121);
    for (int round = 0; round < 1500; ++round) {
        const std::string before = RandomText(random, random() % 16);
        const std::string find = RandomText(random, random() % 4);
        const std::string replacement = RandomText(random, random() % 3);
        writeFile(path, before);
        SCOPED_TRACE(::testing::PrintToString(before) + " " + ::testing::PrintToString(find) + " -> " +
                     ::testing::PrintToString(replacement));
        bool rewritten = false;
        const std::string expected = ModelReplace(before, find, replacement, &rewritten);
        const StreamEdit result = ReplaceTextInFile(path, find, replacement);
        ASSERT_EQ(result, rewritten ? StreamEdit::Done : StreamEdit::Unchanged);
        ASSERT_EQ(readFile(path), expected);
    }
}

TEST(StreamedTextEditTest, LargeFilesAcrossReadBlocks) {
    ScopedTempDir dir;
    const std::string path = dir.file("big.txt");
    std::string before;
    for (int i = 0; before.size() < 3 * 1024 * 1024; ++i) before += "line " + std::to_string(i) + " AbC\r\n";
    before += std::string(1536 * 1024, 'q') + "\nabc";  // a line longer than a block, mixed ends, no last end
    struct Case {
        std::string find, replacement;
    };
    for (const Case& c : std::vector<Case>{{"abc", "x"}, {"c\r\nline 1", "-"}, {"qq", "Q"}, {"\nline", "\r\n"}}) {
        SCOPED_TRACE(c.find);
        writeFile(path, before);
        EXPECT_EQ(ReplaceTextInFile(path, c.find, c.replacement), StreamEdit::Done);
        EXPECT_TRUE(readFile(path) == ModelReplace(before, c.find, c.replacement));
    }
    for (const std::optional<size_t> index :
         {std::optional<size_t>(0), std::optional<size_t>(70000), std::optional<size_t>()}) {
        writeFile(path, before);
        EXPECT_EQ(InsertTextLines(path, index, {"new"}), StreamEdit::Done);
        EXPECT_TRUE(readFile(path) == ModelInsert(before, index, "new"));
    }
}

TEST(StreamedTextEditTest, FailuresLeaveTheFileAsItWas) {
    ScopedTempDir dir;
    const std::string path = dir.file("f.txt");
    writeFile(path, "a\r\nb\r\n");
    EXPECT_EQ(InsertTextLines(path, 3, {"x"}), StreamEdit::OutOfRange);
    EXPECT_EQ(ReplaceTextInFile(path, "z", "y"), StreamEdit::Unchanged);
    ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ReplaceTextInFile(path, "q", "y"), StreamEdit::Unchanged);  // nothing to change: no write refused
    EXPECT_EQ(ReplaceTextInFile(path, "a", "y"), StreamEdit::WriteFailed);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(InsertTextLines(path, 0, {"x"}), StreamEdit::WriteFailed);
    EXPECT_EQ(readFile(path), "a\r\nb\r\n");
    EXPECT_EQ(InsertTextLines(dir.file("none.txt"), 0, {"x"}), StreamEdit::ReadFailed);
    EXPECT_FALSE(FileExists(dir.file("none.txt")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace qs::test
