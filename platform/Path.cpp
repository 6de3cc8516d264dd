#include "platform/Path.h"

#include "platform/FolderNameCache.h"
#include "platform/LastError.h"
#include "platform/Text.h"

#include <sys/stat.h>
#include <vector>

namespace qs {

namespace {

std::map<char, std::string>& Drives() {
    static std::map<char, std::string> table;
    return table;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Index just past the last separator or the drive colon; 0 when none.
size_t NameStart(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (IsPathDelimiter(path[i - 1]))
            return i;
    }
    return HasDriveLetter(path) ? 2 : 0;
}

// Where a path starts: the host folder it is taken from and the text after it.
struct PathStart {
    bool valid = true;
    std::string root;  // "" = the current folder, "/" = the host root, else a drive's folder
    std::string_view rest;
};

PathStart SplitStart(std::string_view path) {
    PathStart start;
    if (HasDriveLetter(path)) {
        auto folder = DriveFolder(path[0]);
        if (!folder || folder->empty()) {
            start.valid = false;
            return start;
        }
        start.root = ExcludeTrailingPathDelimiter(*folder);
        start.rest = path.substr(2);
    } else if (!path.empty() && IsPathDelimiter(path[0])) {
        start.root = "/";
        start.rest = path;
    } else {
        start.rest = path;
    }
    return start;
}

bool IsDotsOnly(std::string_view name) { return !name.empty() && name.find_first_not_of('.') == std::string_view::npos; }

// A folder name followed by a separator loses one trailing dot ("abc.\x" is
// "abc\x"), as the platform the scripts come from reads it. A name of dots
// only is no folder that platform could make and stays as written.
std::string_view FolderName(std::string_view part) {
    if (part.size() > 1 && part.back() == '.' && !IsDotsOnly(part))
        part.remove_suffix(1);
    return part;
}

// The components of a path, "." and empty ones dropped, each name read as the
// platform reads it. `namesFolder` becomes true when the last name trims
// away entirely ("x\..." and "x\ " name the folder x).
std::vector<std::string_view> SplitComponents(std::string_view rest, bool& namesFolder) {
    std::vector<std::string_view> parts;
    size_t begin = 0;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || IsPathDelimiter(rest[i])) {
            std::string_view part = rest.substr(begin, i - begin);
            begin = i + 1;
            if (part == "." || part == "..") {
                if (part == "..")
                    parts.push_back(part);
                continue;
            }
            if (i < rest.size()) {
                part = FolderName(part);
            } else if (part.find_first_of("*?") == std::string_view::npos) {
                // A mask keeps its dots: "*." finds the names without one.
                part = TrimNameEnd(part);
                namesFolder = namesFolder || (part.empty() && !rest.empty());
            }
            if (!part.empty())
                parts.push_back(part);
        }
    }
    return parts;
}

void Append(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    path.append(name);
}

std::string Join(std::string path, std::string_view name) {
    Append(path, name);
    return path;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsSymlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Builds the host path one component at a time. The text is kept whole and
// cut back on "..", so even a path of many thousand components costs time in
// proportion to its length.
class Resolver {
public:
    explicit Resolver(std::string root) : root_(std::move(root)), text_(root_) {}

    /// Components already known to exist with their exact case.
    void AddExisting(std::string_view part) { Push(part, true); }

    void Add(std::string_view part) {
        if (part == "..")
            GoUp();
        else
            Descend(part);
    }

    std::string Text() const { return text_.empty() ? std::string(".") : text_; }

private:
    // One component: where it starts in the text and whether it exists on disk.
    struct Component {
        size_t textBefore;
        size_t start;
        bool exists;
    };

    void Push(std::string_view name, bool exists) {
        Component c{text_.size(), 0, exists};
        Append(text_, name);
        c.start = text_.size() - name.size();
        parts_.push_back(c);
    }

    std::string_view LastName() const { return std::string_view(text_).substr(parts_.back().start); }

    void GoUp() {
        if (parts_.empty()) {
            // Above the host root or a drive's folder there is nothing; a
            // relative path may still climb out of the current folder.
            if (root_.empty())
                Push("..", true);
            return;
        }
        const Component& last = parts_.back();
        if (LastName() == ".." || (last.exists && IsSymlink(text_))) {
            Push("..", last.exists);
            return;
        }
        text_.resize(last.textBefore);
        parts_.pop_back();
    }

    void Descend(std::string_view part) {
        if (!parts_.empty() && !parts_.back().exists) {
            Push(part, false);
            return;
        }
        if (Exists(Join(text_, part))) {
            Push(part, true);
        } else if (auto match = FindEntryIgnoringCase(text_, part)) {
            Push(*match, true);
        } else {
            Push(part, false);
        }
    }

    std::string root_;
    std::string text_;
    std::vector<Component> parts_;
};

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
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    // The host's calls end a name at NUL; a name cut short there would
    // address a different file than the one written.
    if (path.find('\0') != std::string_view::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    PathStart start = SplitStart(path);
    if (!start.valid) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    bool trailing = IsPathDelimiter(path.back());
    const auto parts = SplitComponents(start.rest, trailing);

    bool hasParent = false;
    for (auto part : parts) hasParent = hasParent || part == "..";
    Resolver resolver(start.root);
    if (!hasParent && !parts.empty()) {
        // Usually the path exists as written, or only its last name is new or
        // differs in case: one or two lstat calls settle those.
        std::string folder = start.root;
        for (size_t i = 0; i + 1 < parts.size(); ++i) Append(folder, parts[i]);
        std::string exact = Join(folder, parts.back());
        if (Exists(exact))
            return trailing ? exact + '/' : exact;
        if (parts.size() == 1 || Exists(folder)) {
            for (size_t i = 0; i + 1 < parts.size(); ++i) resolver.AddExisting(parts[i]);
            resolver.Add(parts.back());
        } else {
            for (auto part : parts) resolver.Add(part);
        }
    } else {
        for (auto part : parts) resolver.Add(part);
    }
    std::string out = resolver.Text();
    if (trailing && out.back() != '/')
        out += '/';
    return out;
}

std::string_view TrimNameEnd(std::string_view name) {
    if (name == "." || name == "..")
        return name;
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    return name;
}

std::string HostChild(const std::string& hostFolder, std::string_view name) {
    std::string exact = Join(hostFolder, name);
    if (!Exists(exact))
        if (auto match = FindEntryIgnoringCase(hostFolder, name))
            return Join(hostFolder, *match);
    return exact;
}

std::string_view TrimMaskEnd(std::string_view mask) {
    return mask.find_first_of("*?") == std::string_view::npos ? TrimNameEnd(mask) : mask;
}

bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

bool HasDriveLetter(std::string_view path) { return path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0]); }

bool IsAbsolutePath(std::string_view path) {
    return (!path.empty() && IsPathDelimiter(path[0])) || HasDriveLetter(path);
}

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileDir(std::string_view path) {
    std::string dir = ExtractFilePath(path);
    size_t rootLength = HasDriveLetter(dir) ? 2 : 0;
    if (dir.size() > rootLength && IsPathDelimiter(dir[rootLength]))
        ++rootLength;
    while (dir.size() > rootLength && IsPathDelimiter(dir.back())) dir.pop_back();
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
    if (!path.empty() && IsPathDelimiter(path.back()))
        return std::string(path);
    // "x\Sub. " names the folder Sub; followed by a separator it would name a
    // folder "Sub. " instead, so the name loses its ending before one is added.
    const std::string_view name = path.substr(NameStart(path));
    const std::string_view trimmed = TrimMaskEnd(name);
    if (!trimmed.empty())
        path.remove_suffix(name.size() - trimmed.size());
    return std::string(path) + '/';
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
    if (name.empty() || IsAbsolutePath(name) || name.find(':') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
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
