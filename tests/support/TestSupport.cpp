/*
 * Implements the shared test helpers: a temporary folder that removes itself, whole-file byte read
 * and write, seeded random bytes, sorted folder listings, the targets of this process's open
 * descriptors, and the bytes of a UTF-16LE file. The free functions share no state with each
 * other; ScopedTempDir owns its folder from construction to destruction.
 */
#include "support/TestSupport.h"

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace qs::test {

ScopedTempDir::ScopedTempDir() {
    // mkdtemp swaps the trailing six X's in place for a unique suffix and creates the folder with
    // owner-only permissions, so the pattern must be a writable buffer that ends in exactly those
    // six characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "qstest-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    // The path is stored only once mkdtemp has succeeded; a failed constructor throws before any
    // folder exists.
    path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    // Tests may leave read-only files behind; permissions do not stop root or
    // remove_all, so nothing else is needed.
    std::filesystem::remove_all(path_, ec);
}

std::string ScopedTempDir::file(const std::string& name) const { return (path_ / name).string(); }

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check after the write catches both a file that could not be opened and a short write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields the same empty string as an empty file.
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    // Each byte keeps the low 8 bits of one engine draw; mt19937 is fully specified by the
    // standard, so a seed gives the same bytes everywhere.
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // std::string compares bytes, so "B" sorts before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> OpenDescriptorTargets() {
    std::vector<std::string> targets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        // A descriptor closed before its link is read is skipped instead of failing the listing.
        if (!error)
            targets.push_back(target.string());
    }
    return targets;
}

std::string Utf16File(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        // Low byte first: the unit 0x00E9 becomes the bytes E9 then 00.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace qs::test
