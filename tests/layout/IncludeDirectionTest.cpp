// Every source folder is a layer, and a layer includes only the layers below
// it. The order is written once, here; a unit that needs something from a
// higher layer has that piece moved down instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// From the bottom up: the platform stand-ins, the services, the converters,
/// the engine, the window pieces both window folders share, the script
/// editor, and the program's own windows.
constexpr std::array<std::string_view, 7> kLayersFromTheBottom = {"platform", "services", "convert", "engine",
                                                                  "widgets",  "editor",   "app"};

/// Folders whose code no layer may include.
constexpr std::array<std::string_view, 3> kNeverIncluded = {"tests", "bench", "fuzz"};

std::optional<size_t> LayerIndex(std::string_view folder) {
    auto it = std::find(kLayersFromTheBottom.begin(), kLayersFromTheBottom.end(), folder);
    if (it == kLayersFromTheBottom.end())
        return std::nullopt;
    return static_cast<size_t>(it - kLayersFromTheBottom.begin());
}

std::string_view FirstComponent(std::string_view path) { return path.substr(0, path.find('/')); }

/// The quoted include of a line ("#  include \"a/b.h\"" gives a/b.h); nothing
/// for other lines and for includes in angle brackets.
std::optional<std::string> QuotedInclude(std::string_view line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] != '#')
        return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string_view::npos || line.substr(i, 7) != "include")
        return std::nullopt;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string_view::npos || line[i] != '"')
        return std::nullopt;
    const size_t end = line.find('"', i + 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    return std::string(line.substr(i + 1, end - i - 1));
}

/// What is wrong with the includes of one file, one line per include that
/// points up or into test code. `file` is relative to the source folder.
std::vector<std::string> WrongIncludes(const std::string& file, const std::string& text) {
    std::vector<std::string> problems;
    const std::optional<size_t> own = LayerIndex(FirstComponent(file));
    if (!own)
        return problems;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::optional<std::string> included = QuotedInclude(line);
        if (!included || included->find('/') == std::string::npos)
            continue;
        const std::string_view folder = FirstComponent(*included);
        const std::string where = file + ":" + std::to_string(number) + ": " + *included;
        if (std::find(kNeverIncluded.begin(), kNeverIncluded.end(), folder) != kNeverIncluded.end()) {
            problems.push_back(where + " (test code)");
            continue;
        }
        const std::optional<size_t> target = LayerIndex(folder);
        if (target && *target > *own)
            problems.push_back(where + " (" + std::string(folder) + " is above " +
                               std::string(kLayersFromTheBottom[*own]) + ")");
    }
    return problems;
}

std::string ReadSource(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsSource(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h";
}

TEST(IncludeDirection, EveryLayerIncludesOnlyTheLayersBelowIt) {
    const fs::path root = QS_SOURCE_DIR;
    std::vector<std::string> problems;
    for (std::string_view layer : kLayersFromTheBottom) {
        const fs::path folder = root / std::string(layer);
        ASSERT_TRUE(fs::is_directory(folder)) << folder << " is missing: the layer list and the folders disagree";
        size_t sources = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path()))
                continue;
            ++sources;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            for (std::string& problem : WrongIncludes(file, ReadSource(entry.path())))
                problems.push_back(std::move(problem));
        }
        EXPECT_GT(sources, 0u) << layer << " holds no source";
    }
    std::ostringstream report;
    for (const std::string& problem : problems)
        report << "\n  " << problem;
    EXPECT_TRUE(problems.empty()) << "move what the lower layer needs down instead:" << report.str();
}

TEST(IncludeDirection, EveryFolderWithSourcesIsALayer) {
    const fs::path root = QS_SOURCE_DIR;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.starts_with(".") || name.starts_with("build") || LayerIndex(name) ||
            std::find(kNeverIncluded.begin(), kNeverIncluded.end(), name) != kNeverIncluded.end())
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(top.path()))
            EXPECT_FALSE(entry.is_regular_file() && IsSource(entry.path()))
                << fs::relative(entry.path(), root).generic_string()
                << " is in no layer: put it in one or add its folder to the order";
    }
}

// The checker itself: what it must report and what it must leave alone.
TEST(IncludeDirection, TheCheckerReportsUpwardIncludesAndNothingElse) {
    struct Case {
        const char* file;
        const char* code;
        size_t problems;
    };
    const std::vector<Case> cases = {
        {"services/A.cpp", "#include \"engine/B.h\"", 1},
        {"services/A.cpp", "#include \"services/B.h\"\n#include \"platform/C.h\"", 0},
        {"platform/A.h", "  #  include \"services/B.h\"", 1},
        {"convert/A.cpp", "#include \"engine/NodeData.h\"", 1},
        {"engine/A.cpp", "#include \"convert/B.h\"", 0},
        {"widgets/A.cpp", "#include \"editor/B.h\"\n#include \"app/C.h\"", 2},
        {"editor/A.cpp", "#include \"widgets/B.h\"\n#include \"engine/C.h\"", 0},
        {"app/A.cpp", "#include \"editor/B.h\"\n#include \"widgets/C.h\"", 0},
        {"app/A.cpp", "#include \"tests/support/TestSupport.h\"", 1},
        {"engine/A.cpp", "#include <QString>\n#include \"ui_form.h\"\n// #include \"app/B.h\" in words", 0},
        {"tools/A.cpp", "#include \"app/B.h\"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrongIncludes(c.file, c.code).size(), c.problems) << c.file << ": " << c.code;
}

}  // namespace
