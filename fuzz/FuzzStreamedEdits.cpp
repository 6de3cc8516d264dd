// Feeds arbitrary bytes as a file to the readers and editors that stream a
// large file, and checks each against the whole-file model it stands in for:
// IniRead's scan against the in-memory ini, TXTReplace's and TXTAddLine's
// streamed rewrite against the list of lines, and the line filters of
// TXTDelLine, TXTDelEmptyLines and TXTDelSpaces against the same edits of
// the list. The first byte chooses a
// pattern length and a line number, the pattern follows, the rest is the file.
#include "FuzzSupport.h"

#include "engine/IniCommands.h"
#include "engine/PlainLineFile.h"
#include "engine/TextFile.h"
#include "engine/TextFileStream.h"
#include "services/ScriptIniFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

using qs::fuzz::Check;

std::string MemIniValue(const std::string& path, std::string_view key) {
    const std::optional<qs::PlainLineFile> text = qs::PlainLineFile::Load(path);
    Check(text.has_value());
    qs::MemIni ini;
    for (const std::string& line : text->lines) ini.addLine(line);
    return ini.readValue("S", key, "<default>");
}

std::u16string JoinedLines(const qs::TextFile& file) {
    std::u16string text;
    for (size_t i = 0; i < file.lines.size(); ++i) text += (i > 0 ? u"\r\n" : u"") + file.lines[i];
    return text;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qs::fuzz::Workspace workspace;
    if (size == 0)
        return 0;
    const size_t patternSize = std::min<size_t>(data[0] % 8, size - 1);
    const size_t lineNumber = data[0] / 8;
    const std::string pattern(reinterpret_cast<const char*>(data) + 1, patternSize);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1 + patternSize, size - 1 - patternSize);
    const std::string path = workspace.file("f.txt");

    qs::fuzz::WriteBytes(path, bytes);
    const std::optional<std::string> value = qs::IniReadValue(path, "S", pattern, "<default>");
    Check(value.has_value() && *value == MemIniValue(path, pattern));

    const std::optional<qs::TextFile> model = qs::DecodeTextFile(bytes);
    if (!model || model->encoding != qs::TextEncoding::Ansi || !qs::IsPlainTextFile(path).value_or(false))
        return 0;

    // Replacing: the same bytes as replacing in the lines joined by CR LF.
    const qs::StreamEdit replaced = qs::ReplaceTextInFile(path, pattern, "#");
    qs::TextFile edited = *model;
    const std::u16string joined = JoinedLines(edited);
    const std::u16string result = qs::ReplaceTextIgnoringCase(joined, edited.FromScript(pattern), u"#");
    const bool changed = !pattern.empty() && !edited.lines.empty() && result != joined;
    Check(replaced == (changed ? qs::StreamEdit::Done : qs::StreamEdit::Unchanged));
    if (changed)
        edited.lines = qs::SplitLines(result);
    Check(ReadBytes(path) == (changed ? qs::EncodeTextFile(edited) : bytes));  // an unchanged file is not rewritten

    // Filtering lines: dropping those that begin with the pattern (or are
    // empty, without one), or trimming the blanks around every line.
    const bool dropping = lineNumber % 2 == 0;
    qs::fuzz::WriteBytes(path, bytes);
    const qs::StreamEdit filtered = qs::FilterTextLines(path, [&](std::string_view line) {
        if (!dropping) {
            const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
            while (!line.empty() && blank(line.front())) line.remove_prefix(1);
            while (!line.empty() && blank(line.back())) line.remove_suffix(1);
            return std::optional<std::string_view>(line);
        }
        const bool drop = pattern.empty() ? line.empty() : line.starts_with(pattern);
        return drop ? std::nullopt : std::optional<std::string_view>(line);
    });
    qs::TextFile kept = *model;
    if (dropping) {
        const std::u16string prefix = kept.FromScript(pattern);
        std::erase_if(kept.lines, [&](const std::u16string& line) {
            return prefix.empty() ? line.empty() : line.starts_with(prefix);
        });
    } else {
        for (std::u16string& line : kept.lines) {
            const auto blank = [](char16_t c) { return c <= u' '; };
            while (!line.empty() && blank(line.front())) line.erase(0, 1);
            while (!line.empty() && blank(line.back())) line.pop_back();
        }
    }
    const bool filteredChanged = kept.lines != model->lines;
    Check(filtered == (filteredChanged ? qs::StreamEdit::Done : qs::StreamEdit::Unchanged));
    Check(ReadBytes(path) == (filteredChanged ? qs::EncodeTextFile(kept) : bytes));

    // Adding a line before a line number, or after the last line past the end.
    qs::fuzz::WriteBytes(path, bytes);
    const qs::StreamEdit added = qs::InsertTextLines(path, lineNumber, {"added"});
    qs::TextFile withLine = *model;
    if (lineNumber > withLine.lines.size()) {
        Check(added == qs::StreamEdit::OutOfRange && ReadBytes(path) == bytes);
        return 0;
    }
    withLine.lines.insert(withLine.lines.begin() + static_cast<std::ptrdiff_t>(lineNumber), u"added");
    Check(added == qs::StreamEdit::Done && ReadBytes(path) == qs::EncodeTextFile(withLine));
    return 0;
}
