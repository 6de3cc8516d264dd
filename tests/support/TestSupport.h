// Shared test helpers: a temporary folder that removes itself, and whole-file
// read/write of raw bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qs::test {

/// A fresh private folder under the system temporary folder, removed with
/// everything in it when the object goes out of scope.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// The folder joined with a relative name, as a string.
    std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

/// Writes the bytes to the file, creating missing parent folders.
void writeFile(const std::string& path, const std::string& bytes);
/// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
/// `n` bytes of every value, the same for the same seed.
std::string RandomBytes(std::size_t n, unsigned seed);
/// The names in a folder, hidden ones included, in byte order.
std::vector<std::string> FolderNames(const std::string& folder);
/// The bytes of a UTF-16LE file with its mark.
std::string Utf16File(std::u16string_view text);
/// What the descriptors of this process hold open, as the system names it
/// (a removed file ends in " (deleted)").
std::vector<std::string> OpenDescriptorTargets();

}  // namespace qs::test
