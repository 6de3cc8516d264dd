// Feeds arbitrary bytes as a script file to every reader of the script ini
// access and to the writer, and checks what must hold for any file: the
// readers never fail on an existing file, a written value reads back, and a
// second identical write changes nothing.
#include "platform/FileSystem.h"
#include "services/IniValueEdit.h"
#include "services/ScriptIniFile.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qs::fuzz::Check;
using qs::fuzz::Workspace;
using qs::fuzz::WriteBytes;

// A section and key taken from the input itself, so that the readers meet
// matching headers and key lines, not only misses.
struct Names {
    std::string section = "Main";
    std::string key = "Key";
};

Names NamesFromInput(std::string_view input) {
    Names names;
    size_t open = input.find('[');
    size_t close = open == std::string_view::npos ? open : input.find(']', open);
    if (close == std::string_view::npos)
        return names;
    names.section.assign(input.substr(open + 1, close - open - 1));
    size_t lineStart = input.find('\n', close);
    if (lineStart == std::string_view::npos)
        return names;
    std::string_view rest = input.substr(lineStart + 1);
    size_t eq = rest.find('=');
    size_t lf = rest.find('\n');
    if (eq != std::string_view::npos && eq < lf)
        names.key.assign(rest.substr(0, eq));
    return names;
}

// A name a caller could pass and a reader could find again: no blanks or
// control characters, and none of the characters that shape a header or a
// key line.
bool PlainName(std::string_view name) {
    if (name.empty())
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || std::string_view("[]=;").find(c) != std::string_view::npos)
            return false;
    return true;
}

void ExerciseReaders(const std::string& file, const std::string& section, const std::string& key) {
    std::string first = qs::IniRead(file, section, key, "default");
    std::string last = qs::IniReadLast(file, section, key);
    bool exists = qs::KeyExists(file, section, key);
    Check(exists || first == "default");
    Check(exists || last.empty());
    bool sectionFound = qs::SectionExists(file, section);
    std::vector<std::string> raw;
    std::vector<std::string> joined;
    qs::ReadSection(file, section, raw, true);
    qs::ReadSection(file, section, joined, false);
    Check(sectionFound || (raw.empty() && joined.empty()));
    (void)qs::ReadDescription(file);
}

// The one-pass edit against the in-memory ini doing the same edit: the
// texts must match byte for byte, for a set and for a removal.
void CompareOnePassEdit(std::string_view input, const std::string& section, const std::string& key) {
    std::vector<std::string_view> lines;
    for (size_t pos = 0; pos < input.size();) {
        const size_t end = std::min(input.find('\n', pos), input.size());
        lines.push_back(input.substr(pos, end - pos));
        pos = end + 1;
    }
    for (const bool set : {true, false}) {
        qs::MemIni ini;
        qs::IniValueEdit edit(section, key, set ? std::optional<std::string_view>("v=1 ") : std::nullopt);
        for (const std::string_view line : lines) {
            ini.addLine(line);
            edit.addLine(line);
        }
        if (set)
            ini.setValue(section, key, "v=1 ");
        else
            ini.deleteKey(section, key);
        Check(edit.finish() == ini.text());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace workspace;
    static const std::string script = workspace.file("input.script");
    static const std::string copy = workspace.file("copy.script");
    std::string_view input(reinterpret_cast<const char*>(data), size);
    WriteBytes(script, input);

    Names names = NamesFromInput(input);
    ExerciseReaders(script, "Main", "Key");
    ExerciseReaders(script, names.section, names.key);

    CompareOnePassEdit(input, names.section, names.key);
    CompareOnePassEdit(input, "Main", "Key");
    CompareOnePassEdit(input, names.section, "[" + names.key);

    WriteBytes(copy, input);
    Check(qs::IniWriteString(copy, "Main", "FuzzKey", "fuzz value"));
    Check(qs::IniRead(copy, "Main", "FuzzKey") == "fuzz value");
    auto once = qs::ReadFileBytes(copy);
    Check(qs::IniWriteString(copy, "Main", "FuzzKey", "fuzz value"));
    Check(once && qs::ReadFileBytes(copy) == once);
    if (PlainName(names.section) && PlainName(names.key)) {
        Check(qs::IniWriteString(copy, names.section, names.key, "own value"));
        Check(qs::IniRead(copy, names.section, names.key) == "own value");
    }
    Check(qs::IniWriteString(copy, names.section, names.key, std::string(input.substr(0, 64))));
    return 0;
}
