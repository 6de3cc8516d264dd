// An archive of zlib-compressed files in one file: the stored file data, then
// a compressed directory of fixed-size entries, then a 36-byte trailer. All
// numbers are little-endian and every offset counts from the archive's base
// position, so an archive appended to another file still opens.
//
// Everything read from an archive is checked before it is used: the trailer
// must describe a directory inside the file, the directory must inflate to
// exactly its entries, each entry's data must lie inside the data area, and
// entry names must be plain names. A bad archive raises EZLBArchive with
// "The archive appears to be corrupted"; nothing is written for it.
//
// Files are replaced, never patched: a change writes a temporary file and
// renames it over the archive; an extracted file appears only when complete.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FolderIndex.h"
#include "platform/QSException.h"

namespace qs {

/// Every failure of the archive, with one of the fixed texts below.
class EZLBArchive : public QSException {
public:
    using QSException::QSException;
    const char* className() const noexcept override { return "EZLBArchive"; }
};

namespace zlb {
inline constexpr const char* kAlreadyExists = "%s already exists in the archive";
inline constexpr const char* kNotFound = "Archive file not found";
inline constexpr const char* kOtherVersion = "The archive was created with a different version of ZLBArchive (v%d)";
inline constexpr const char* kCorrupted = "The archive appears to be corrupted";
inline constexpr const char* kOlderVersion =
    "The specified archive file was created by an older version of ZLBArchive.\r\n"
    "Please convert this archive before trying to modify/update it";
inline constexpr const char* kExtractError = "Error extracting file to %s";
inline constexpr const char* kCrcFailed = "%s failed CRC check";
inline constexpr const char* kUnableToOpen = "Unable to open archive %s";
inline constexpr const char* kUnknownPosition = "Unknown file position marker";
inline constexpr const char* kNotOpen = "No archive is currently open";
inline constexpr const char* kIndexOutOfBounds = "Index out of bounds";
inline constexpr const char* kNoPassword = "No password given for encrypted file";
inline constexpr const char* kNoDecryption = "No decryption algorithm found";
inline constexpr const char* kUnsafeName = "%s is not a plain file name";

inline constexpr std::size_t kTrailerSize = 36;
inline constexpr std::size_t kEntrySize = 550;
inline constexpr std::size_t kOldEntrySize = 532;
}  // namespace zlb

/// One file of the archive. Sizes and offsets are 64-bit in the current
/// layout; entries of the older layout are widened when read.
struct TZLBEntry {
    std::string name;            ///< file name, at most 255 bytes
    std::string path;            ///< folder path without drive; empty when paths are not stored
    std::uint64_t originalSize = 0;
    std::uint64_t storedSize = 0;
    std::uint64_t encryptedSize = 0;
    std::int64_t offset = 0;     ///< of the stored data, from the base position
    std::uint32_t crc = 0;       ///< CRC-32 of the original file
    std::uint8_t method = 0;     ///< 0 zlib, 1 stored, 2 and 3 encrypted (never written)
    std::uint8_t level = 0;
};

struct TZLBTrailer {
    std::uint32_t crc = 0;
    std::uint32_t count = 0;
    std::uint32_t version = 0;
    std::uint32_t directorySize = 0;
    std::int64_t directoryOffset = 0;
    std::uint8_t compressed = 0;
};

class TZLBArc2 {
public:
    using ProgressHandler = std::function<void(const std::string& text, int percent)>;
    /// Asked before an existing file is overwritten; false keeps the file.
    using FileExistsHandler = std::function<bool(const std::string& path)>;
    using FileExtractedHandler = std::function<void(const std::string& path)>;

    TZLBArc2() = default;
    ~TZLBArc2();
    TZLBArc2(const TZLBArc2&) = delete;
    TZLBArc2& operator=(const TZLBArc2&) = delete;

    /// 0 none, 1 fastest, 2 zlib's default, 3 maximum; the directory uses it too.
    int CompressionLevel = 2;
    bool StorePaths = false;
    bool RecreatePaths = false;
    bool CheckFileCrc = false;
    bool VerifyOnOpen = true;

    /// The target folder of ExtractAll read once, for callers that extract
    /// many archives into one folder: names are found in it instead of by
    /// reading the folder for each file, and the files written join it.
    FolderIndex* TargetIndex = nullptr;

    ProgressHandler OnProgress;
    FileExistsHandler OnFileExists;
    FileExtractedHandler OnFileExtracted;
    std::function<void()> OnArchiveCreated;

    /// Starts a new, empty archive of that name; an existing file raises
    /// "<name> already exists in the archive". An empty name only closes.
    void CreateNew(std::string_view fileName);
    /// Opens and checks an archive; false for an empty name.
    bool Open(std::string_view fileName);
    /// Adds one file (compressed when that makes it smaller, else stored).
    void AddFile(std::string_view file);
    /// Adds every file below the folder.
    void AddFolder(std::string_view folder);
    /// Extracts every entry into the folder; the entry names are checked first,
    /// so an archive with one unsafe name extracts nothing.
    void ExtractAll(std::string_view folder);
    /// Writes one entry's original bytes to the stream; false when the stream fails.
    bool Extract(int index, std::ostream& out);
    /// Hands one entry's original bytes to the sink in pieces.
    void Extract(int index, const std::function<void(const char*, std::size_t)>& sink);
    int Count() const;
    const TZLBEntry& GetEntry(int index) const;
    /// The entry of that file (compared by name, and by folder path when
    /// paths are stored, ignoring case); -1 when there is none.
    int IndexOf(std::string_view fileName) const;
    void Close();

    const std::string& FileName() const { return fileName_; }
    const TZLBTrailer& Trailer() const { return trailer_; }
    std::int64_t BasePosition() const { return base_; }
    bool IsOldLayout() const { return oldLayout_; }
    bool IsNew() const { return isNew_; }

private:
    void RequireOpen() const;
    void ReadDirectory(int fd);
    void WriteWithNewEntry(const std::string& sourceHost, TZLBEntry entry);
    void ExtractEntryToFolder(int fd, int index, const std::string& folder);
    void ExtractFrom(int fd, const TZLBEntry& entry, const std::function<void(const char*, std::size_t)>& sink);
    void Progress(const std::string& text, int percent) const;
    int ZlibLevel() const;

    std::string fileName_;
    TZLBTrailer trailer_;
    std::vector<TZLBEntry> entries_;
    std::int64_t base_ = -1;
    bool oldLayout_ = false;
    bool isNew_ = false;
};

/// The standard CRC-32 (reflected 0xEDB88320) continued over more bytes; start with 0.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace qs
