// What the file encoder does without any window: the list of files picked
// to be attached to a script, the texts that describe it, and the run that
// attaches them one after the other and reports on each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qs {

class UiHost;

/// The folder an encoding run uses when the script has no attachment folder yet.
inline constexpr const char* kDefaultAttachmentFolder = "Folder";

/// One file waiting to be attached.
struct EncoderEntry {
    std::uint64_t size = 0;
    std::string name;    ///< the file name, which becomes the attachment's name
    std::string folder;  ///< the folder the file lies in
    std::string path;    ///< the full path, as given
};

/// The files picked for a run, with their count and total size always in step.
class EncoderFileList {
public:
    /// Adds a file unless the same path (exact case) is listed. A folder adds
    /// its own files in name order (not those of its sub-folders), since an
    /// attachment folder holds plain names only. Anything else that is no
    /// regular file (missing, a pipe, a device) is not listed. Returns how
    /// many entries were added.
    std::size_t Add(const std::string& path);
    /// Removes the entry at the index; false when there is none.
    bool Remove(std::size_t index);
    void Clear();

    const std::vector<EncoderEntry>& Entries() const { return entries_; }
    std::size_t Count() const { return entries_.size(); }
    std::uint64_t TotalSize() const { return totalSize_; }

private:
    bool AddFile(const std::string& path);

    std::vector<EncoderEntry> entries_;
    std::uint64_t totalSize_ = 0;
};

/// The count line shown after files were added: "no files selected to
/// encode", "1 file selected to encode (<size> bytes)" or "<n> files selected
/// to encode (<size> bytes)".
std::string CountTextAfterAdd(std::size_t count, std::uint64_t totalSize);
/// The count line shown after a file was removed, without the size.
std::string CountTextAfterRemove(std::size_t count);

/// Why the file cannot be attached as it stands (missing, no regular file,
/// unreadable, a name an attachment cannot carry); nothing when it can.
std::optional<std::string> WhyNotEncodable(const std::string& path);

/// Where a run reports to. Every member may be left empty.
struct EncoderObserver {
    /// A new line of the run's log.
    std::function<void(const std::string& line)> addLine;
    /// Text added to the end of the last log line.
    std::function<void(const std::string& text)> appendToLastLine;
    /// The file at `index` (from 1) of `count` is about to be encoded.
    std::function<void(std::size_t index, std::size_t count, const std::string& name)> fileStarting;
    /// The file at `index` (from 1) is done, whether it succeeded or not.
    std::function<void(std::size_t index)> fileDone;
    /// Asked after each file; true ends the run there.
    std::function<bool()> stopRequested;
};

/// How a run ended.
struct EncoderRunResult {
    std::size_t encoded = 0;
    std::size_t failed = 0;
    bool stopped = false;
    /// The attachment folder the files went into.
    std::string folder;
};

/// One encoding run: every file goes into the script's attachment folder with
/// the chosen codec. A file that fails is reported and the run goes on; what
/// was attached before stays.
class FileEncoderJob {
public:
    /// `folder` is the attachment folder chosen in the editor, empty when the
    /// script has none; `programDir` is where codec plug-ins are looked for.
    FileEncoderJob(UiHost& ui, std::string programDir, std::string codec, std::string scriptFile,
                   std::string folder);

    /// Encodes the files in list order. With no folder chosen, the folder
    /// "Folder" is listed in the script first and used.
    EncoderRunResult Run(const std::vector<EncoderEntry>& files, const EncoderObserver& observer);

private:
    /// Encodes one file; on failure the reason, when one is known, else an empty text.
    bool EncodeOne(const EncoderEntry& entry, const std::string& folder, std::string& reason);

    UiHost& ui_;
    std::string programDir_;
    std::string codec_;
    std::string scriptFile_;
    std::string folder_;
};

}  // namespace qs
