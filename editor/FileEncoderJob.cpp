/*
 * Keeps the list of files picked for attaching, and runs the attaching of them into one script.
 * EncoderFileList reads each file's size with stat when its path is added and keeps the total in
 * step with its entries. FileEncoderJob::Run walks a list of entries in order and re-checks each
 * file in EncodeOne just before encoding it. It reports through the observer's optional callbacks;
 * a failure is counted and the run goes on.
 */
#include "editor/FileEncoderJob.h"

#include "engine/AttachedFileCommands.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "services/ScriptAttachments.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace qs {

namespace {

/// Host paths from dialogs and drops separate their parts with "/" only.
std::pair<std::string, std::string> SplitHostPath(const std::string& path) {
    // The folder keeps its trailing "/": "/home/a/x.bin" gives "/home/a/" and "x.bin". A path
    // without "/" has an empty folder.
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string ErrnoText(int error) { return std::generic_category().message(error); }

/// The entries directly inside a host folder, in byte order of their names.
std::vector<std::string> EntriesOfFolder(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    // A listing error ends the listing quietly with what was read so far. Sub-folders are listed
    // too, and AddFile later drops them because they are not regular files.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        paths.push_back(it->path().string());
    // std::string comparison sorts by byte, so "B.txt" comes before "a.txt".
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string CountPrefix(std::size_t count) {
    return count == 1 ? std::string("1 file selected to encode") : std::to_string(count) + " files selected to encode";
}

}  // namespace

std::size_t EncoderFileList::Add(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a regular file is listed under the link's path. A path stat
    // cannot read adds nothing.
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    if (!S_ISDIR(info.st_mode))
        return AddFile(path) ? 1 : 0;
    std::size_t added = 0;
    for (const std::string& file : EntriesOfFolder(path))
        added += AddFile(file) ? 1 : 0;
    return added;
}

bool EncoderFileList::AddFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // The duplicate check compares whole path strings, so the same file reached by another
    // spelling is listed twice.
    for (const EncoderEntry& entry : entries_)
        if (entry.path == path)
            return false;
    auto [folder, name] = SplitHostPath(path);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    entries_.push_back({size, std::move(name), std::move(folder), path});
    // Every push adds its size, and Remove subtracts the same entry's size, so TotalSize stays the
    // sum of the listed sizes.
    totalSize_ += size;
    return true;
}

bool EncoderFileList::Remove(std::size_t index) {
    if (index >= entries_.size())
        return false;
    totalSize_ -= entries_[index].size;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void EncoderFileList::Clear() {
    entries_.clear();
    totalSize_ = 0;
}

std::string CountTextAfterAdd(std::size_t count, std::uint64_t totalSize) {
    if (count == 0)
        return "no files selected to encode";
    // Two files of 100 and 200 bytes give "2 files selected to encode (300 bytes)".
    return CountPrefix(count) + " (" + std::to_string(totalSize) + " bytes)";
}

std::string CountTextAfterRemove(std::size_t count) {
    return count == 0 ? std::string("No files selected to encode") : CountPrefix(count);
}

std::optional<std::string> WhyNotEncodable(const std::string& path) {
    struct stat info {};
    // The checks run in order and the first that fails gives the reason: existence, regular file,
    // usable file name, then readability.
    if (::stat(path.c_str(), &info) != 0)
        return "File not found: " + path;
    if (!S_ISREG(info.st_mode))
        return "Not a file: " + path;
    if (!IsPlainAttachmentName(SplitHostPath(path).second))
        return "The name cannot be used for an attached file: " + path;
    // Non-blocking, so a file swapped for a pipe since it was listed cannot stall the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The file is opened only to learn whether it can be read; the descriptor is closed at once.
    if (fd < 0)
        return "Cannot read " + path + ": " + ErrnoText(errno);
    ::close(fd);
    return std::nullopt;
}

FileEncoderJob::FileEncoderJob(UiHost& ui, std::string programDir, std::string codec, std::string scriptFile,
                               std::string folder)
    : ui_(ui), programDir_(std::move(programDir)), codec_(std::move(codec)), scriptFile_(std::move(scriptFile)),
      folder_(std::move(folder)) {}

EncoderRunResult FileEncoderJob::Run(const std::vector<EncoderEntry>& files, const EncoderObserver& observer) {
    auto addLine = [&](const std::string& line) {
        if (observer.addLine)
            observer.addLine(line);
    };
    EncoderRunResult result;
    // The result carries the folder actually used, so the caller can keep "Folder" as the script's
    // attachment folder afterwards.
    result.folder = folder_.empty() ? std::string(kDefaultAttachmentFolder) : folder_;
    addLine("Starting to compress and encode files..");
    addLine("");
    if (folder_.empty()) {
        try {
            AddAttachmentFolder(scriptFile_, result.folder);
        } catch (const std::exception&) {
            // The files' own encoding lists the folder as well, and reports what fails.
        }
    }
    const std::size_t count = files.size();
    const std::string quotedScript = "\"" + ExtractFileName(scriptFile_) + "\"";
    addLine(count == 1 ? "1 file to encode inside " + quotedScript
                       : std::to_string(count) + " files to encode inside " + quotedScript);
    addLine("");
    for (std::size_t i = 0; i < count; ++i) {
        const EncoderEntry& entry = files[i];
        addLine("Encoding " + entry.name);
        if (observer.fileStarting)
            observer.fileStarting(i + 1, count, entry.name);
        std::string reason;
        const bool encoded = EncodeOne(entry, result.folder, reason);
        // The run adds no log line between "Encoding <name>" and this call, so the outcome lands
        // on that file's line and any reason follows on a line of its own.
        if (observer.appendToLastLine)
            observer.appendToLastLine(encoded ? " - Completed" : " - Failed!");
        if (!encoded && !reason.empty())
            addLine("  " + reason);
        // Each file raises exactly one of the two counts, so encoded plus failed is the number of
        // files tried.
        ++(encoded ? result.encoded : result.failed);
        if (observer.fileDone)
            observer.fileDone(i + 1);
        // Stop is asked only after a file is done and only while files remain, so a stop asked
        // during the last file leaves stopped false.
        if (observer.stopRequested && observer.stopRequested() && i + 1 < count) {
            result.stopped = true;
            break;
        }
    }
    addLine("");
    addLine("Finished!");
    return result;
}

bool FileEncoderJob::EncodeOne(const EncoderEntry& entry, const std::string& folder, std::string& reason) {
    // These checks turn the expected failures into readable reasons. A false from
    // EncodeFileIntoScript without an exception leaves the reason empty, and Run then prints no
    // reason line.
    if (!IsPlainAttachmentName(folder)) {
        reason = "The folder name cannot be used for attached files: " + folder;
        return false;
    }
    if (!FileExists(scriptFile_)) {
        reason = "Script file not found: " + scriptFile_;
        return false;
    }
    if (std::optional<std::string> why = WhyNotEncodable(entry.path)) {
        reason = std::move(*why);
        return false;
    }
    try {
        return EncodeFileIntoScript(ui_, programDir_, codec_, entry.path, scriptFile_, folder, true);
    } catch (const std::exception& error) {
        reason = error.what();
        return false;
    }
}

}  // namespace qs
