// Only the platform layer writes to the file system. Every creation,
// replacement, rename and deletion elsewhere goes through its functions,
// which resolve the name (letter case), refuse read-only targets, replace
// whole files in one rename and leave no temporary file behind. A direct call
// of the system's writing functions outside platform/ would skip all of that
// unnoticed, so this test reads the sources and fails on each one.
//
// tests/, bench/ and fuzz/ are not read: they make their fixtures as they like.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qs {
namespace {

namespace fs = std::filesystem;

struct Finding {
    std::string file;  ///< relative to the source folder, with "/"
    int line = 0;
    std::string call;  ///< what was found: a function, a flag, a type
};

/// The code with comments removed and, in `bare`, string and character
/// literals blanked too; both keep every line break, so positions agree.
struct CleanCode {
    std::string withLiterals;
    std::string bare;
};

CleanCode Clean(const std::string& code) {
    CleanCode out;
    out.withLiterals.reserve(code.size());
    out.bare.reserve(code.size());
    auto keep = [&](char c, bool literal) {
        out.withLiterals += c;
        out.bare += literal && c != '\n' ? ' ' : c;
    };
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        const std::size_t lineStart = code.rfind('\n', i == 0 ? 0 : i - 1);
        const bool firstOnLine =
            code.find_first_not_of(" \t", lineStart == std::string::npos ? 0 : lineStart + 1) == i;
        if ((c == '/' && i + 1 < code.size() && code[i + 1] == '/') ||
            (c == '#' && firstOnLine && code.compare(i, 8, "#include") == 0)) {
            while (i < code.size() && code[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            const std::size_t end = code.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? code.size() : end + 2;
            for (; i < stop; ++i)
                if (code[i] == '\n')
                    keep('\n', false);
        } else if (c == 'R' && i + 1 < code.size() && code[i + 1] == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(code[i - 1])) || code[i - 1] == '_'))) {
            const std::size_t open = code.find('(', i + 2);
            const std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = code.find(close, open);
            const std::size_t stop = end == std::string::npos ? code.size() : end + close.size();
            for (; i < stop; ++i)
                keep(code[i], true);
        } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(code[i - 1]))))) {
            // A quote after a digit is a digit separator (1'000), not a literal.
            keep(c, false);
            for (++i; i < code.size() && code[i] != c && code[i] != '\n'; ++i) {
                if (code[i] == '\\' && i + 1 < code.size())
                    keep(code[i++], true);
                keep(code[i], true);
            }
            if (i < code.size())
                keep(code[i++], false);
        } else {
            keep(c, false);
            ++i;
        }
    }
    return out;
}

/// The arguments of the call whose "(" stands at `open`, split at top-level commas.
std::vector<std::string> Arguments(const std::string& code, std::size_t open) {
    std::vector<std::string> arguments(1);
    int depth = 0;
    for (std::size_t i = open + 1; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth-- == 0)
                break;
        } else if (c == ',' && depth == 0) {
            arguments.emplace_back();
            continue;
        }
        arguments.back() += c;
    }
    if (arguments.size() == 1 && arguments[0].find_first_not_of(" \t\r\n") == std::string::npos)
        arguments.clear();
    return arguments;
}

int LineAt(const std::string& code, std::size_t position) {
    return 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

/// Every direct use of a writing function of the system, the C and C++
/// libraries, Qt or hivex in one source file.
std::vector<Finding> DirectWrites(const std::string& file, const std::string& source) {
    const CleanCode code = Clean(source);
    const std::string& bare = code.bare;
    std::vector<Finding> found;
    auto add = [&](std::size_t at, const std::string& call) { found.push_back({file, LineAt(bare, at), call}); };

    // Calls that always write, free, qualified or on an object (QDir::mkdir,
    // QFile::rename and the like included).
    static const std::regex writers(
        R"(\b(rename|renameat2?|unlink|unlinkat|mkdir|mkdirat|rmdir|chmod|fchmod|fchmodat|lchmod|chown|fchown|)"
        R"(lchown|fchownat|truncate|ftruncate|mkstemps?|mkostemps?|mkdtemp|mktemp|tmpfile|tmpnam|creat|linkat|)"
        R"(symlink|symlinkat|mkfifo|mknod|utimes?|utimensat|futimens|fallocate|posix_fallocate|remove_all|)"
        R"(create_directory|create_directories|create_hard_link|create_symlink|create_directory_symlink|)"
        R"(copy_file|copy_symlink|permissions|resize_file|hivex_commit|mkpath|rmpath|removeRecursively|)"
        R"(setPermissions|moveToTrash)\s*\()");
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), writers); it != std::sregex_iterator(); ++it)
        add(static_cast<std::size_t>(it->position()), (*it)[1]);

    // remove(path) and std::filesystem's remove delete a file;
    // std::remove(first, last, value) of the algorithms and the containers'
    // own remove(...) on an object do not.
    static const std::regex removes(R"((^|[^\w.>])((?:\w+::)*)remove\s*\()");
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), removes); it != std::sregex_iterator(); ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position() + it->length()) - 1;
        const std::string qualifier = (*it)[2];
        const bool filesystem = qualifier.ends_with("filesystem::") || qualifier.ends_with("fs::");
        if (filesystem || Arguments(bare, open).size() <= 1)
            add(static_cast<std::size_t>(it->position(2)), qualifier + "remove");
    }
    // std::filesystem's copy and the setting form of last_write_time; link()
    // and QFile::copy as free or class calls.
    static const std::regex qualified(R"(\b(?:filesystem|fs)::(copy)\s*\(|\b(QFile::(?:copy|link|resize))\s*\(|)"
                                      R"((?:^|[^\w.>])(?:::)?(link)\s*\()");
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), qualified); it != std::sregex_iterator(); ++it)
        for (int group = 1; group <= 3; ++group)
            if ((*it)[group].matched)
                add(static_cast<std::size_t>(it->position(group)), (*it)[group]);
    static const std::regex setTime(R"(\blast_write_time\s*\()");
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), setTime); it != std::sregex_iterator(); ++it)
        if (Arguments(bare, static_cast<std::size_t>(it->position() + it->length()) - 1).size() >= 2)
            add(static_cast<std::size_t>(it->position()), "last_write_time");

    // Opening for writing: flags, stream types and modes, Qt's open modes and
    // writing classes, a hive opened for writing.
    static const std::regex openers(
        R"(\b(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|O_TMPFILE|w?ofstream|w?fstream|basic_o?fstream|)"
        R"(ios(?:_base)?::(?:out|app|trunc)|(?:QIODevice|QFile|QFileDevice)::(?:WriteOnly|ReadWrite|Append|)"
        R"(Truncate|NewOnly)|QSaveFile|QTemporaryFile|QTemporaryDir|HIVEX_OPEN_WRITE)\b)");
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), openers); it != std::sregex_iterator(); ++it)
        add(static_cast<std::size_t>(it->position()), (*it)[1]);

    // fopen and its kin with a mode that writes, or one that cannot be seen.
    static const std::regex fopens(R"(\b(fopen|fopen64|freopen|fdopen)\s*\()");
    const std::string& literal = code.withLiterals;
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), fopens); it != std::sregex_iterator(); ++it) {
        const auto arguments = Arguments(literal, static_cast<std::size_t>(it->position() + it->length()) - 1);
        const std::string mode = arguments.size() >= 2 ? arguments[1] : std::string();
        static const std::regex readMode(R"re(^\s*"r[be]*"\s*$)re");
        if (!std::regex_match(mode, readMode))
            add(static_cast<std::size_t>(it->position()), (*it)[1]);
    }

    // A decompressor made with the library's own file access writes its
    // output by name, around the platform layer.
    static const std::regex ownFileAccess(R"(\bmspack_create_\w+\s*\(\s*(nullptr|NULL|0)\s*\))");
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), ownFileAccess); it != std::sregex_iterator(); ++it)
        add(static_cast<std::size_t>(it->position()), "mspack default file access");

    std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return found;
}

/// A place outside platform/ allowed to write by itself, and why.
struct Allowed {
    const char* file;
    const char* call;
    const char* reason;
};

// Kept short: each entry is a hole in the gate.
const std::vector<Allowed> kAllowed = {};

bool IsAllowed(const Finding& finding, const std::vector<Allowed>& list) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Allowed& a) { return finding.file == a.file && finding.call == a.call; });
}

std::string ReadSource(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The sources of every folder but platform/ and the ones of tests, benchmarks
/// and fuzzing (and build folders), relative to the source folder.
std::vector<std::string> ScannedSources(const fs::path& root) {
    static const std::vector<std::string> skipped = {"platform", "tests", "bench", "fuzz"};
    std::vector<std::string> files;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.starts_with(".") || name.starts_with("build") ||
            std::find(skipped.begin(), skipped.end(), name) != skipped.end())
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h" || extension == ".cc" ||
                                            extension == ".hpp" || extension == ".c"))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(WriteGate, NoCodeOutsideThePlatformLayerWritesFilesByItself) {
    const fs::path root = QS_SOURCE_DIR;
    const std::vector<std::string> files = ScannedSources(root);
    ASSERT_GT(files.size(), 100u) << "the sources were not found under " << root;

    std::vector<std::string> unexpected;
    std::vector<const Allowed*> used;
    for (const std::string& file : files) {
        for (const Finding& finding : DirectWrites(file, ReadSource(root / file))) {
            for (const Allowed& a : kAllowed)
                if (finding.file == a.file && finding.call == a.call)
                    used.push_back(&a);
            if (!IsAllowed(finding, kAllowed))
                unexpected.push_back(finding.file + ":" + std::to_string(finding.line) + ": " + finding.call);
        }
    }
    std::ostringstream report;
    for (const std::string& line : unexpected)
        report << "\n  " << line;
    EXPECT_TRUE(unexpected.empty()) << "write through platform/FileSystem.h or platform/FileOperations.h instead:"
                                    << report.str();
    // An entry that no longer matches anything is a hole left open for nothing.
    for (const Allowed& a : kAllowed)
        EXPECT_NE(std::find(used.begin(), used.end(), &a), used.end())
            << a.file << " no longer calls " << a.call << ": remove its entry";
}

// The scanner itself: what it must find and what it must leave alone.
TEST(WriteGate, TheScannerFindsDirectWritesAndNothingElse) {
    struct Case {
        const char* code;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"int fd = ::open(p, O_WRONLY | O_CREAT, 0644);", {"O_WRONLY", "O_CREAT"}},
        {"int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);", {}},
        {"FILE* f = std::fopen(name, \"wb\");", {"fopen"}},
        {"FILE* f = fopen(name, \"a\");", {"fopen"}},
        {"FILE* f = fopen(name, \"r+b\");", {"fopen"}},
        {"FILE* f = fopen(name, mode);", {"fopen"}},
        {"FILE* f = fopen(name, \"rb\");", {}},
        {"std::ofstream out(path, std::ios::binary);", {"ofstream"}},
        {"std::fstream io(path, std::ios::in | std::ios::out);", {"fstream", "ios::out"}},
        {"#include <fstream>\nstd::ifstream in(path);", {}},
        {"::rename(a.c_str(), b.c_str());", {"rename"}},
        {"std::filesystem::rename(a, b, ec);", {"rename"}},
        {"unlink(p); ::rmdir(d); mkdir(d, 0700);", {"unlink", "rmdir", "mkdir"}},
        {"std::remove(path.c_str());", {"std::remove"}},
        {"fs::remove(path, ec); std::filesystem::remove(path);", {"fs::remove", "std::filesystem::remove"}},
        {"link(a, b); QFile::copy(a, b);", {"link", "QFile::copy"}},
        {"v.erase(std::remove(v.begin(), v.end(), x), v.end());", {}},
        {"list.remove(x);", {}},
        {"std::filesystem::remove_all(folder, ignored);", {"remove_all"}},
        {"fs::create_directories(p); fs::copy(a, b); fs::copy_file(a, b);",
         {"create_directories", "copy", "copy_file"}},
        {"std::copy(a.begin(), a.end(), out);", {}},
        {"fs::permissions(p, fs::perms::owner_read);", {"permissions"}},
        {"fs::last_write_time(p, t); auto when = fs::last_write_time(p);", {"last_write_time"}},
        {"chmod(p, 0755); fchmod(fd, 0644); ftruncate(fd, 0); truncate(p, 0);",
         {"chmod", "fchmod", "ftruncate", "truncate"}},
        {"mkstemp(t); mkostemp(t, O_CLOEXEC); mkdtemp(t);", {"mkstemp", "mkostemp", "mkdtemp"}},
        {"QFile f(n); f.open(QIODevice::WriteOnly); QFile::remove(n); QDir().mkpath(p);",
         {"QIODevice::WriteOnly", "QFile::remove", "mkpath"}},
        {"QSaveFile file(n);", {"QSaveFile"}},
        {"hivex_open(p, HIVEX_OPEN_WRITE); hivex_commit(h, nullptr, 0);", {"HIVEX_OPEN_WRITE", "hivex_commit"}},
        {"auto* d = mspack_create_cab_decompressor(nullptr);", {"mspack default file access"}},
        {"auto* d = mspack_create_cab_decompressor(&system);", {}},
        {"// ::rename(a, b) in a comment\n/* unlink(p) */ Log(\"rename(a, b) failed\");", {}},
        {"auto text = R\"(fopen(x, \"w\"))\"; int big = 1'000; ::unlink(p);", {"unlink"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        for (const Finding& finding : DirectWrites("x.cpp", c.code))
            calls.push_back(finding.call);
        std::vector<std::string> expected = c.calls;
        std::sort(calls.begin(), calls.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(calls, expected) << c.code;
    }
    const std::vector<Finding> lines = DirectWrites("x.cpp", "int a;\n/* two\nlines */\nunlink(p);\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].line, 4);
}

}  // namespace
}  // namespace qs
