/*
 * Reads and writes a single-file archive laid out as a data area of stored files, a directory of
 * fixed-size entries (usually deflated), then a fixed-size trailer at the very end. Open reads the
 * trailer, checks its offsets against the file size, and works out where the archive starts inside
 * the file (base_). It can then check the CRC from that point, after which ReadDirectory decodes
 * the entries into entries_. Adding never edits in place. WriteWithNewEntry copies the old bytes
 * up to the directory into a FileReplacement, appends the new data, a new directory and a trailer,
 * commits the replacement, and reopens the archive. Extraction streams an entry through inflate or
 * a plain copy into a sink, checking its size and CRC.
 */
#include "services/ZlbArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace qs {

namespace {

// Buffer size, 256 KiB, for every file read, file write and zlib pass.
constexpr std::size_t kChunk = 256 * 1024;
// Deflate never expands data by more than this factor the other way round;
// a directory that claims more entries than its compressed size can hold is a lie.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Replaces only the first "%s"; a format without one comes back unchanged.
std::string WithText(const char* format, std::string_view value) {
    std::string text(format);
    std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

[[noreturn]] void Fail(const char* text) { throw EZLBArchive(text); }
[[noreturn]] void Fail(const char* format, std::string_view value) { throw EZLBArchive(WithText(format, value)); }

// Owns one descriptor and closes it on reset or destruction, with -1 meaning none. Throws in Open
// and the extractors therefore close it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// pread may return fewer bytes than asked, so this loops. EINTR is retried. An end of file before
// the full size counts as failure, which is how a truncated archive is caught.
bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t position) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = ::pread(fd, out, size, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<std::size_t>(got);
        position += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Little-endian read: bytes 01 02 give 0x0201, which is 513. PutLE below writes the same order.
std::uint64_t GetLE(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

void PutLE(unsigned char* p, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i, value >>= 8)
        p[i] = static_cast<unsigned char>(value & 0xFF);
}

// A length byte followed by that many characters. Each field spans 256 bytes, so name and path sit
// at offsets 0 and 256 of an entry.
std::string GetShortString(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void PutShortString(unsigned char* p, std::string_view text) {
    // Longer text is cut to 255 characters without an error; the rest of the field keeps whatever
    // bytes it had.
    std::size_t length = std::min<std::size_t>(text.size(), 255);
    p[0] = static_cast<unsigned char>(length);
    std::memcpy(p + 1, text.data(), length);
}

/// Appends to a new file and keeps the CRC-32 of everything from the base
/// position on; a failed write (a full disk) raises EInOutError with its code.
class ArchiveWriter {
public:
    ArchiveWriter(FileReplacement& out, std::uint64_t base) : out_(out), base_(base) {}

    void Write(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // Only bytes at or past base_ enter the CRC: with base 100, a 50-byte write at position 80
        // checksums its last 30 bytes. This matches the range Open verifies.
        if (position_ + size > base_) {
            std::size_t skip = position_ >= base_ ? 0 : static_cast<std::size_t>(base_ - position_);
            crc_ = Crc32(crc_, bytes + skip, size - skip);
        }
        if (!out_.Write(data, size))
            Failed();
        position_ += size;
    }
    /// Forgets everything written after the mark.
    struct Mark {
        std::uint64_t position;
        std::uint32_t crc;
    };
    Mark Save() const { return {position_, crc_}; }
    // Truncates the output and rolls back the CRC together, so an abandoned compression attempt
    // leaves no trace in the file or the checksum.
    void Restore(const Mark& mark) {
        if (!out_.Truncate(mark.position))
            Failed();
        position_ = mark.position;
        crc_ = mark.crc;
    }
    std::uint64_t Position() const { return position_; }
    std::uint32_t Crc() const { return crc_; }

private:
    [[noreturn]] void Failed() const {
        // Carries the replacement's own error code, such as that of a full disk.
        throw EInOutError("Cannot write " + out_.target() + ": " + SysErrorMessage(out_.error()), out_.error());
    }

    FileReplacement& out_;
    std::uint64_t base_;
    std::uint64_t position_ = 0;
    std::uint32_t crc_ = 0;
};

// Archives written elsewhere may hold raw deflate data or a zlib stream.
int WindowBitsFor(const unsigned char* first, std::size_t size) {
    // Treats the data as a zlib stream (window bits 15) when the low nibble of the first byte is
    // 8, the high nibble at most 7, and the first two bytes read big-endian divide by 31. For
    // example, 78 9C gives 30876 = 31 × 996. Anything else is read as raw deflate (-15).
    if (size >= 2 && (first[0] & 0x0F) == 8 && (first[0] >> 4) <= 7 && ((first[0] << 8) | first[1]) % 31 == 0)
        return 15;
    return -15;
}

// Holds a z_stream and runs inflateEnd on every exit, including a Fail thrown in the middle of
// extraction.
class Inflater {
public:
    explicit Inflater(int windowBits) {
        if (inflateInit2(&z_, windowBits) != Z_OK)
            Fail(zlb::kCorrupted);
    }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream* operator->() { return &z_; }
    z_stream* get() { return &z_; }

private:
    z_stream z_{};
};

class Deflater {
public:
    explicit Deflater(int level) {
        if (deflateInit(&z_, level) != Z_OK)
            throw EZLBArchive("zlib cannot start compressing");
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream* get() { return &z_; }

private:
    z_stream z_{};
};

/// Deflates one buffer entirely onto the writer.
void DeflateBuffer(ArchiveWriter& writer, int level, const std::string& data) {
    Deflater deflater(level);
    z_stream* z = deflater.get();
    std::string out(kChunk, '\0');
    z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z->avail_in = static_cast<uInt>(data.size());
    int rc;
    do {
        z->next_out = reinterpret_cast<Bytef*>(out.data());
        z->avail_out = static_cast<uInt>(out.size());
        rc = deflate(z, Z_FINISH);
        writer.Write(out.data(), out.size() - z->avail_out);
    } while (rc == Z_OK || rc == Z_BUF_ERROR);
    if (rc != Z_STREAM_END)
        throw EZLBArchive("zlib cannot compress the directory");
}

// Refuses names that could leave the target folder: empty, "." or "..", or holding a slash,
// backslash, colon or NUL.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length of 4 keeps the NUL in the set; built from the literal alone, the view
    // would stop before it.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::string_view WithoutLeadingSeparators(std::string_view path) {
    while (!path.empty() && IsPathDelimiter(path.front()))
        path.remove_prefix(1);
    return path;
}

}  // namespace

// crc32 takes a uInt length, so large buffers go in pieces of at most 1 GiB and give the same
// result as a single call. Passing crc 0 starts a new checksum.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const Bytef*>(data);
    while (size > 0) {
        auto piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = static_cast<std::uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        size -= piece;
    }
    return crc;
}

TZLBArc2::~TZLBArc2() = default;

void TZLBArc2::Progress(const std::string& text, int percent) const {
    if (OnProgress)
        OnProgress(text, percent);
}

// Archive levels 0, 1 and 3 map to zlib levels 0, 1 and 9; every other level, 2 included, uses
// zlib's default.
int TZLBArc2::ZlibLevel() const {
    switch (CompressionLevel) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 9;
    default: return Z_DEFAULT_COMPRESSION;
    }
}

void TZLBArc2::RequireOpen() const {
    // A negative base_ is the closed state, and every member that reads or writes the archive
    // checks it first.
    if (base_ < 0)
        Fail(zlb::kNotOpen);
}

// A new archive exists only in memory until the first AddFile writes it. An empty name leaves the
// object closed without an error. A name already used by a file or folder fails and is cleared.
void TZLBArc2::CreateNew(std::string_view fileName) {
    Close();
    fileName_ = std::string(fileName);
    if (fileName.empty())
        return;
    if (FileExists(fileName) || DirectoryExists(fileName)) {
        std::string name = fileName_;
        fileName_.clear();
        Fail(zlb::kAlreadyExists, name);
    }
    base_ = 0;
    isNew_ = true;
    trailer_ = TZLBTrailer{};
    trailer_.version = 2;
    if (OnArchiveCreated)
        OnArchiveCreated();
}

bool TZLBArc2::Open(std::string_view fileName) {
    Close();
    if (fileName.empty())
        return false;
    fileName_ = std::string(fileName);
    // Any throw closes the object before rethrowing, so a failed Open never leaves a half-read
    // state behind.
    try {
        if (!FileExists(fileName))
            Fail(zlb::kNotFound);
        Fd fd(::open(ResolvePath(fileName).c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0)
            Fail(zlb::kUnableToOpen, fileName_);
        auto size = static_cast<std::uint64_t>(info.st_size);
        unsigned char raw[zlb::kTrailerSize];
        if (size < zlb::kTrailerSize || !ReadAt(fd.get(), raw, sizeof raw, size - zlb::kTrailerSize))
            Fail(zlb::kCorrupted);

        TZLBTrailer trailer;
        trailer.crc = static_cast<std::uint32_t>(GetLE(raw, 4));
        trailer.count = static_cast<std::uint32_t>(GetLE(raw + 4, 4));
        trailer.version = static_cast<std::uint32_t>(GetLE(raw + 8, 4));
        trailer.directorySize = static_cast<std::uint32_t>(GetLE(raw + 12, 4));
        // Version 2 keeps a 64-bit directory offset at 16 and the compressed flag at 24; version 1
        // has a signed 32-bit offset and the flag at 20. Other versions are refused with their
        // number in the message.
        if (trailer.version == 2) {
            trailer.directoryOffset = static_cast<std::int64_t>(GetLE(raw + 16, 8));
            trailer.compressed = raw[24];
        } else if (trailer.version == 1) {
            trailer.directoryOffset = static_cast<std::int32_t>(GetLE(raw + 16, 4));
            trailer.compressed = raw[20];
        } else {
            std::string text = zlb::kOtherVersion;
            text.replace(text.find("%d"), 2, std::to_string(trailer.version));
            throw EZLBArchive(text);
        }
        // The directory sits just before the trailer, and its offset counts from the archive
        // start. So base = payload − directorySize − offset: payload 9000, size 500 and offset
        // 8000 put base at 500. The checks run in an order that keeps the unsigned subtractions
        // from going below zero.
        std::uint64_t payload = size - zlb::kTrailerSize;
        if (trailer.directoryOffset < 0 || trailer.directorySize > payload ||
            static_cast<std::uint64_t>(trailer.directoryOffset) > payload - trailer.directorySize)
            Fail(zlb::kCorrupted);
        std::uint64_t base = payload - trailer.directorySize - static_cast<std::uint64_t>(trailer.directoryOffset);

        // The CRC covers base up to the trailer, that is the data area and the directory, but
        // neither the bytes before base nor the trailer.
        if (VerifyOnOpen) {
            Progress("Verifying archive integrity", 0);
            std::string buffer(kChunk, '\0');
            std::uint32_t crc = 0;
            for (std::uint64_t at = base; at < payload;) {
                std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, payload - at));
                if (!ReadAt(fd.get(), buffer.data(), piece, at))
                    Fail(zlb::kCorrupted);
                crc = Crc32(crc, buffer.data(), piece);
                at += piece;
            }
            if (crc != trailer.crc)
                Fail(zlb::kCorrupted);
        }
        // State is set only after every check has passed. ReadDirectory can still throw, in which
        // case the catch closes again.
        trailer_ = trailer;
        oldLayout_ = trailer.version == 1;
        base_ = static_cast<std::int64_t>(base);
        ReadDirectory(fd.get());
    } catch (...) {
        Close();
        throw;
    }
    return true;
}

void TZLBArc2::ReadDirectory(int fd) {
    const std::size_t entrySize = oldLayout_ ? zlb::kOldEntrySize : zlb::kEntrySize;
    const std::uint64_t need = static_cast<std::uint64_t>(trailer_.count) * entrySize;
    const std::uint64_t stored = trailer_.directorySize;
    // Limits the entry count before anything is allocated. Stored directories must hold count ×
    // entrySize bytes. Compressed ones can inflate to at most 1032 times their size plus 64 bytes.
    if (trailer_.compressed ? need > stored * kMaxInflateRatio + 64 : need > stored)
        Fail(zlb::kCorrupted);

    std::string packed(static_cast<std::size_t>(stored), '\0');
    std::uint64_t at = static_cast<std::uint64_t>(base_) + static_cast<std::uint64_t>(trailer_.directoryOffset);
    if (!ReadAt(fd, packed.data(), packed.size(), at))
        Fail(zlb::kCorrupted);

    std::string directory;
    if (trailer_.compressed) {
        Progress("Extracting registry", 0);
        // One byte of room more than needed shows a directory that holds more than it says.
        directory.resize(static_cast<std::size_t>(need) + 1);
        const auto* first = reinterpret_cast<const unsigned char*>(packed.data());
        Inflater inflater(WindowBitsFor(first, packed.size()));
        z_stream* z = inflater.get();
        z->next_in = reinterpret_cast<Bytef*>(packed.data());
        z->avail_in = static_cast<uInt>(packed.size());
        z->next_out = reinterpret_cast<Bytef*>(directory.data());
        z->avail_out = static_cast<uInt>(directory.size());
        // Inflates in one call into the whole buffer. Anything other than a clean stream end with
        // exactly need bytes is corruption.
        if (inflate(z, Z_FINISH) != Z_STREAM_END || z->total_out != need)
            Fail(zlb::kCorrupted);
        directory.resize(static_cast<std::size_t>(need));
    } else {
        // Stored bytes beyond count entries are ignored.
        directory = packed.substr(0, static_cast<std::size_t>(need));
    }

    entries_.clear();
    entries_.reserve(trailer_.count);
    // Entry data must lie entirely between base and the directory. The comparisons are arranged so
    // that no unsigned sum can overflow, and methods above 3 are refused.
    const std::uint64_t dataEnd = static_cast<std::uint64_t>(trailer_.directoryOffset);
    for (std::uint32_t i = 0; i < trailer_.count; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(directory.data()) + i * entrySize;
        TZLBEntry e;
        e.name = GetShortString(p);
        e.path = GetShortString(p + 256);
        // The old layout has 32-bit sizes and offset and no encrypted size; the new layout uses
        // 64-bit fields.
        if (oldLayout_) {
            e.originalSize = GetLE(p + 512, 4);
            e.storedSize = GetLE(p + 516, 4);
            e.offset = static_cast<std::int64_t>(GetLE(p + 520, 4));
            e.crc = static_cast<std::uint32_t>(GetLE(p + 524, 4));
            e.method = p[528];
            e.level = p[529];
        } else {
            e.originalSize = GetLE(p + 512, 8);
            e.storedSize = GetLE(p + 520, 8);
            e.encryptedSize = GetLE(p + 528, 8);
            e.offset = static_cast<std::int64_t>(GetLE(p + 536, 8));
            e.crc = static_cast<std::uint32_t>(GetLE(p + 544, 4));
            e.method = p[548];
            e.level = p[549];
        }
        if (e.offset < 0 || e.storedSize > dataEnd || static_cast<std::uint64_t>(e.offset) > dataEnd - e.storedSize ||
            e.method > 3)
            Fail(zlb::kCorrupted);
        entries_.push_back(std::move(e));
    }
}

int TZLBArc2::Count() const {
    RequireOpen();
    return static_cast<int>(entries_.size());
}

// Throws when the archive is closed or the index is out of range. The reference stays valid until
// entries_ changes (Close, Open, AddFile).
const TZLBEntry& TZLBArc2::GetEntry(int index) const {
    RequireOpen();
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        Fail(zlb::kIndexOutOfBounds);
    return entries_[static_cast<std::size_t>(index)];
}

namespace {
// The folder part of the name; the first two characters are dropped when HasDriveLetter finds a
// drive letter.
std::string StoredFolderOf(std::string_view file) {
    std::string folder = ExtractFilePath(file);
    if (HasDriveLetter(folder))
        folder.erase(0, 2);
    return folder;
}
}  // namespace

// Compares the file name without regard to case, and the folder too only when StorePaths is set.
// The first match wins, and -1 means none matched.
int TZLBArc2::IndexOf(std::string_view fileName) const {
    RequireOpen();
    std::string name = AnsiLowerCase(ExtractFileName(fileName));
    std::string path = StorePaths ? AnsiLowerCase(StoredFolderOf(fileName)) : std::string();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (AnsiLowerCase(entries_[i].name) == name && (!StorePaths || AnsiLowerCase(entries_[i].path) == path))
            return static_cast<int>(i);
    return -1;
}

void TZLBArc2::Close() {
    // Clears everything to the closed state. The progress callback hears the old name only when
    // something was open.
    bool wasOpen = base_ >= 0;
    entries_.clear();
    trailer_ = TZLBTrailer{};
    std::string name = fileName_;
    fileName_.clear();
    base_ = -1;
    oldLayout_ = false;
    isNew_ = false;
    if (wasOpen)
        Progress(name, 0);
}

void TZLBArc2::AddFile(std::string_view file) {
    RequireOpen();
    // Version-1 archives cannot be added to. A duplicate is refused before the source is opened,
    // and name and path are cut to what a directory field holds.
    if (oldLayout_)
        Fail(zlb::kOlderVersion);
    std::string name = ExtractFileName(file);
    if (IndexOf(file) >= 0)
        Fail(zlb::kAlreadyExists, name);
    std::string sourceHost = ResolvePath(file);
    TZLBEntry entry;
    entry.name = name.substr(0, 255);
    if (StorePaths)
        entry.path = StoredFolderOf(file).substr(0, 255);
    WriteWithNewEntry(sourceHost, std::move(entry));
}

namespace {

/// Copies the source unchanged onto the writer; returns its CRC-32 and size.
std::pair<std::uint32_t, std::uint64_t> StoreUnchanged(int source, ArchiveWriter& writer) {
    // Rewinds first, because a failed DeflateSmaller has already read part of the source.
    if (::lseek(source, 0, SEEK_SET) < 0)
        throw EInOutError("Cannot read the file to add", ErrorFromErrno(errno));
    std::string buffer(kChunk, '\0');
    std::uint32_t crc = 0;
    std::uint64_t total = 0;
    for (;;) {
        ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EInOutError("Cannot read the file to add", ErrorFromErrno(errno));
        if (got == 0)
            break;
        crc = Crc32(crc, buffer.data(), static_cast<std::size_t>(got));
        writer.Write(buffer.data(), static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
    }
    return {crc, total};
}

/// Deflates the source onto the writer while the result stays smaller than
/// the limit; false (with part of the output written) when it does not.
bool DeflateSmaller(int source, ArchiveWriter& writer, int level, std::uint64_t limit, std::uint32_t& crc,
                    std::uint64_t& originalSize, std::uint64_t& storedSize) {
    // New input is read only when the previous input is used up and the end has not yet been seen.
    // A read of 0 switches to Z_FINISH, and deflate then runs until Z_STREAM_END. Output is
    // counted before it is written, so once it reaches the limit nothing more is written. An empty
    // file has limit 1, so any output ends the attempt and the file is stored instead.
    Deflater deflater(level);
    z_stream* z = deflater.get();
    std::string in(kChunk, '\0'), out(kChunk, '\0');
    crc = 0;
    originalSize = storedSize = 0;
    int flush = Z_NO_FLUSH;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z->avail_in == 0 && flush == Z_NO_FLUSH) {
            ssize_t got = ::read(source, in.data(), in.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw EInOutError("Cannot read the file to add", ErrorFromErrno(errno));
            if (got == 0)
                flush = Z_FINISH;
            crc = Crc32(crc, in.data(), static_cast<std::size_t>(got));
            originalSize += static_cast<std::uint64_t>(got);
            z->next_in = reinterpret_cast<Bytef*>(in.data());
            z->avail_in = static_cast<uInt>(got);
        }
        z->next_out = reinterpret_cast<Bytef*>(out.data());
        z->avail_out = static_cast<uInt>(out.size());
        rc = deflate(z, flush);
        if (rc == Z_STREAM_ERROR)
            throw EZLBArchive("zlib cannot compress the file");
        std::size_t produced = out.size() - z->avail_out;
        storedSize += produced;
        if (storedSize >= limit)
            return false;
        writer.Write(out.data(), produced);
    }
    return storedSize < originalSize;
}

}  // namespace

void TZLBArc2::WriteWithNewEntry(const std::string& sourceHost, TZLBEntry entry) {
    Fd source(OpenFileForReading(sourceHost));
    if (source.get() < 0)
        throw EInOutError("Cannot open " + sourceHost + ": " + LastErrorText(), GetLastError());
    struct stat info {};
    ::fstat(source.get(), &info);
    // The source size becomes the limit for the compression attempt.
    auto sourceSize = static_cast<std::uint64_t>(info.st_size);

    // The new archive is written beside the old one and replaces it whole.
    FileReplacement replacement(fileName_);
    if (!replacement.ok())
        throw EInOutError("Cannot write " + fileName_ + ": " + SysErrorMessage(replacement.error()),
                          replacement.error());
    const std::uint64_t base = static_cast<std::uint64_t>(base_);
    ArchiveWriter writer(replacement, base);
    const std::string archiveHost = replacement.target();

    // For an existing archive, every byte before the old directory is copied, including bytes
    // before base. The old directory and trailer are rebuilt rather than copied. A new archive has
    // base 0 and starts empty.
    if (!isNew_) {
        // The data area and whatever stands before the archive are kept as they are.
        Fd old(::open(archiveHost.c_str(), O_RDONLY | O_CLOEXEC));
        if (old.get() < 0)
            Fail(zlb::kUnableToOpen, fileName_);
        std::uint64_t keep = base + static_cast<std::uint64_t>(trailer_.directoryOffset);
        std::string buffer(kChunk, '\0');
        for (std::uint64_t at = 0; at < keep;) {
            std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, keep - at));
            if (!ReadAt(old.get(), buffer.data(), piece, at))
                Fail(zlb::kUnableToOpen, fileName_);
            writer.Write(buffer.data(), piece);
            at += piece;
        }
    }

    Progress(WithText("Updating %s", entry.name), 0);
    // Entry offsets count from base.
    entry.offset = static_cast<std::int64_t>(writer.Position() - base);
    ArchiveWriter::Mark mark = writer.Save();
    bool compressed = false;
    // Level 0 skips compression. Method 0 marks deflated data and method 1 stored data.
    if (CompressionLevel != 0) {
        compressed = DeflateSmaller(source.get(), writer, ZlibLevel(), std::max<std::uint64_t>(sourceSize, 1),
                                    entry.crc, entry.originalSize, entry.storedSize);
        if (compressed) {
            entry.method = 0;
            entry.level = static_cast<std::uint8_t>(CompressionLevel);
        }
    }
    if (!compressed) {
        // Discards any partial deflate output and its CRC, then copies the source again from its
        // start.
        writer.Restore(mark);
        auto [crc, size] = StoreUnchanged(source.get(), writer);
        entry.crc = crc;
        entry.originalSize = entry.storedSize = size;
        entry.method = 1;
        entry.level = 0;
    }
    Progress(WithText("Updating %s", entry.name), 100);

    // A copy is extended so that entries_ is unchanged if a later write throws.
    std::vector<TZLBEntry> entries = entries_;
    entries.push_back(std::move(entry));
    Progress("Writing archive registry", 0);
    std::uint64_t directoryOffset = writer.Position() - base;
    // Always written in the new layout; unused bytes, including an empty path field, stay zero.
    std::string directory(entries.size() * zlb::kEntrySize, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* p = reinterpret_cast<unsigned char*>(directory.data()) + i * zlb::kEntrySize;
        const TZLBEntry& e = entries[i];
        PutShortString(p, e.name);
        if (!e.path.empty())
            PutShortString(p + 256, e.path);
        PutLE(p + 512, e.originalSize, 8);
        PutLE(p + 520, e.storedSize, 8);
        PutLE(p + 528, e.encryptedSize, 8);
        PutLE(p + 536, static_cast<std::uint64_t>(e.offset), 8);
        PutLE(p + 544, e.crc, 4);
        p[548] = e.method;
        p[549] = e.level;
    }
    // The directory is always deflated, even at level 0, and the trailer marks it compressed.
    DeflateBuffer(writer, ZlibLevel(), directory);
    std::uint64_t directorySize = writer.Position() - base - directoryOffset;
    // The trailer has only 4 bytes for the directory size.
    if (directorySize > 0xFFFFFFFFull)
        throw EZLBArchive("The archive directory is too large");

    // Trailer: CRC from base through the directory, entry count, version 2, directory size, 64-bit
    // directory offset, and the compressed flag at 24.
    unsigned char trailer[zlb::kTrailerSize] = {};
    PutLE(trailer, writer.Crc(), 4);
    PutLE(trailer + 4, entries.size(), 4);
    PutLE(trailer + 8, 2, 4);
    PutLE(trailer + 12, directorySize, 4);
    PutLE(trailer + 16, directoryOffset, 8);
    trailer[24] = 1;
    writer.Write(trailer, sizeof trailer);

    Progress("Moving and renaming the temporary file", 0);
    // The name is saved because Close clears fileName_. Reopening reads the new trailer and
    // directory, and isNew_ ends false.
    std::string name = fileName_;
    if (!replacement.Commit())
        throw EInOutError("Cannot replace the archive " + name + ": " + SysErrorMessage(replacement.error()),
                          replacement.error());
    Close();
    Open(name);
}

void TZLBArc2::AddFolder(std::string_view folder) {
    RequireOpen();
    std::error_code ec;
    std::vector<std::string> files;
    // Collects regular files first, sorted for a fixed order, then adds each one, so every file
    // rewrites the whole archive. A directory error ends the walk quietly with what was found.
    // Without StorePaths, two files of the same name in different subfolders collide, and the
    // second AddFile throws after the earlier ones are written.
    for (auto it = std::filesystem::recursive_directory_iterator(ResolvePath(folder), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        AddFile(file);
}

void TZLBArc2::ExtractFrom(int fd, const TZLBEntry& entry,
                           const std::function<void(const char*, std::size_t)>& sink) {
    // Methods 2 and above need a password and are refused.
    if (entry.method >= 2)
        Fail(zlb::kNoPassword);
    std::uint64_t at = static_cast<std::uint64_t>(base_) + static_cast<std::uint64_t>(entry.offset);
    std::uint64_t left = entry.storedSize;
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;
    std::string in(kChunk, '\0');
    // Counts every produced byte and fails as soon as output passes originalSize, so a stream that
    // inflates beyond its stated size stops early.
    auto emit = [&](const char* data, std::size_t size) {
        produced += size;
        if (produced > entry.originalSize)
            Fail(zlb::kCorrupted);
        crc = Crc32(crc, data, size);
        sink(data, size);
    };

    if (entry.method == 1) {
        while (left > 0) {
            std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, left));
            if (!ReadAt(fd, in.data(), piece, at))
                Fail(zlb::kCorrupted);
            emit(in.data(), piece);
            at += piece;
            left -= piece;
        }
    } else {
        std::string out(kChunk, '\0');
        std::unique_ptr<Inflater> inflater;
        int rc = Z_OK;
        // The inflater is made from the first chunk read, since the window bits depend on the
        // stream's first bytes. Running out of stored bytes before the stream ends is corruption.
        while (rc != Z_STREAM_END) {
            z_stream* z = inflater ? inflater->get() : nullptr;
            if (!z || z->avail_in == 0) {
                if (left == 0)
                    Fail(zlb::kCorrupted);
                std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, left));
                if (!ReadAt(fd, in.data(), piece, at))
                    Fail(zlb::kCorrupted);
                at += piece;
                left -= piece;
                if (!inflater) {
                    inflater = std::make_unique<Inflater>(
                        WindowBitsFor(reinterpret_cast<const unsigned char*>(in.data()), piece));
                    z = inflater->get();
                }
                z->next_in = reinterpret_cast<Bytef*>(in.data());
                z->avail_in = static_cast<uInt>(piece);
            }
            z->next_out = reinterpret_cast<Bytef*>(out.data());
            z->avail_out = static_cast<uInt>(out.size());
            rc = inflate(z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                Fail(zlb::kCorrupted);
            emit(out.data(), out.size() - z->avail_out);
        }
    }
    // A stream that ends short of originalSize is corrupt. The CRC is compared only when
    // CheckFileCrc is set.
    if (produced != entry.originalSize)
        Fail(zlb::kCorrupted);
    if (CheckFileCrc && crc != entry.crc)
        Fail(zlb::kCrcFailed, entry.name);
}

void TZLBArc2::Extract(int index, const std::function<void(const char*, std::size_t)>& sink) {
    const TZLBEntry& entry = GetEntry(index);
    // The archive file is opened anew for each call, so no descriptor is held between calls.
    Fd fd(::open(ResolvePath(fileName_).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        Fail(zlb::kUnableToOpen, fileName_);
    ExtractFrom(fd.get(), entry, sink);
}

bool TZLBArc2::Extract(int index, std::ostream& out) {
    // The result is the stream's state after all the writes; archive errors still throw.
    Extract(index, [&out](const char* data, std::size_t size) { out.write(data, static_cast<std::streamsize>(size)); });
    return static_cast<bool>(out);
}

void TZLBArc2::ExtractEntryToFolder(int fd, int index, const std::string& folder) {
    // The index is not range-checked here, because ExtractAll supplies it. The stored path goes
    // below the folder only with RecreatePaths, and doubled backslashes are reduced.
    const TZLBEntry& entry = entries_[static_cast<std::size_t>(index)];
    std::string target = folder;
    if (RecreatePaths && !entry.path.empty())
        target = JoinPath(folder, WithoutLeadingSeparators(entry.path));
    target = ExcludeTrailingPathDelimiter(ReplaceAll(target, "\\\\", "\\"));
    ForceDirectories(target);
    if (!DirectoryExists(target))
        Fail(zlb::kExtractError, target);
    const std::string shownPath = JoinPath(target, entry.name);
    // When OnFileExists is set, it is asked before an existing file is replaced; false skips the
    // entry without an error.
    if (OnFileExists && FileExists(shownPath) && !OnFileExists(shownPath))
        return;

    Progress(WithText("Extracting %s", entry.name), 0);
    // The file appears under its name only when it is complete. The name is
    // resolved as every write resolves it: a file of another letter case is
    // the one replaced, and a read-only one stays as it is.
    const bool indexed = TargetIndex && target == ExcludeTrailingPathDelimiter(std::string(folder));
    const std::string host = indexed ? TargetIndex->HostPath(entry.name) : std::string();
    FileReplacement replacement =
        indexed ? FileReplacement(FileReplacement::HostPath{host}) : FileReplacement(shownPath);
    if (!replacement.ok())
        throw EInOutError(WithText(zlb::kExtractError, target) + ": " + SysErrorMessage(replacement.error()),
                          replacement.error());
    ArchiveWriter writer(replacement, 0);
    ExtractFrom(fd, entry, [&writer](const char* data, std::size_t size) { writer.Write(data, size); });
    if (!replacement.Commit())
        throw EInOutError(WithText(zlb::kExtractError, target) + ": " + SysErrorMessage(replacement.error()),
                          replacement.error());
    if (indexed)
        TargetIndex->Add(ExtractFileName(host), FolderIndex::Kind::File);
    Progress(WithText("Extracting %s", entry.name), 100);
    if (OnFileExtracted)
        OnFileExtracted(shownPath);
}

void TZLBArc2::ExtractAll(std::string_view folder) {
    RequireOpen();
    // Every name and path is checked before anything is written, so one bad entry fails the whole
    // extraction with no file created. One descriptor then serves all entries.
    for (const TZLBEntry& entry : entries_) {
        if (!IsPlainName(entry.name))
            Fail(zlb::kUnsafeName, entry.name);
        if (RecreatePaths && !entry.path.empty() && !IsSafeRelativeName(WithoutLeadingSeparators(entry.path)))
            Fail(zlb::kUnsafeName, entry.path);
    }
    Fd fd(::open(ResolvePath(fileName_).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        Fail(zlb::kUnableToOpen, fileName_);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        ExtractEntryToFolder(fd.get(), static_cast<int>(i), std::string(folder));
    Progress(fileName_, 0);
}

}  // namespace qs
