#include "platform/Path.h"

#include "platform/Text.h"

#include <cctype>

namespace qs {

namespace {
std::map<char, std::string>& Drives() {
    static std::map<char, std::string> table;
    return table;
}

// Index just past the last separator or the drive colon; 0 when none.
size_t NameStart(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i) {
        char c = path[i - 1];
        if (IsPathDelimiter(c) || (c == ':' && i == 2))
            return i;
    }
    return 0;
}
}  // namespace

void SetDriveTable(std::map<char, std::string> table) {
    std::map<char, std::string> upper;
    for (auto& [letter, folder] : table) upper[AsciiUpper(letter)] = folder;
    Drives() = std::move(upper);
}

const std::map<char, std::string>& DriveTable() { return Drives(); }

std::optional<std::string> DriveFolder(char letter) {
    auto it = Drives().find(AsciiUpper(letter));
    if (it == Drives().end())
        return std::nullopt;
    return it->second;
}

std::string ResolvePath(std::string_view path) {
    std::string out;
    if (HasDriveLetter(path)) {
        auto folder = DriveFolder(path[0]);
        if (!folder)
            return {};
        out = ExcludeTrailingPathDelimiter(*folder);
        std::string_view rest = path.substr(2);
        if (!rest.empty() && !IsPathDelimiter(rest[0]))
            out += '/';
        out += rest;
    } else {
        out.assign(path);
    }
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

bool HasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

bool IsAbsolutePath(std::string_view path) {
    return (!path.empty() && IsPathDelimiter(path[0])) || HasDriveLetter(path);
}

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileDir(std::string_view path) {
    std::string dir = ExtractFilePath(path);
    if (dir.size() > 1 && IsPathDelimiter(dir.back()) && !(dir.size() == 3 && HasDriveLetter(dir)))
        dir.pop_back();
    return dir;
}

std::string ExtractFileExt(std::string_view path) {
    size_t start = NameStart(path);
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < start)
        return {};
    return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    size_t start = NameStart(path);
    size_t dot = path.rfind('.');
    std::string out(path.substr(0, (dot == std::string_view::npos || dot < start) ? path.size() : dot));
    out += ext;
    return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (out.empty() || !IsPathDelimiter(out.back()))
        out += '/';
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    while (out.size() > 1 && IsPathDelimiter(out.back())) out.pop_back();
    return out;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty())
        return std::string(name);
    while (!name.empty() && IsPathDelimiter(name.front())) name.remove_prefix(1);
    return IncludeTrailingPathDelimiter(folder) + std::string(name);
}

bool IsSafeRelativeName(std::string_view name) {
    if (name.empty() || IsAbsolutePath(name) || name.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || IsPathDelimiter(name[i])) {
            if (name.substr(start, i - start) == "..")
                return false;
            start = i + 1;
        }
    }
    return true;
}

}  // namespace qs
