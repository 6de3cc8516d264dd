/*
 * Registry hive files are edited through an in-memory image. OpenHiveFile reads the whole file,
 * loads it into a HiveImage and checks its key tree, then keeps the descriptor, writable flag,
 * host path, file stamp and image in a Session owned by the hive. Every write goes through
 * HiveAccess::Change: it rereads the file if its stamp moved, opens a change on the image, runs
 * the edit, rolls back on failure, and otherwise writes only the changed byte ranges. Reads use
 * the image as last loaded or committed. OpenHiveFile must succeed first; without a session,
 * writers report "no hive file is open" and readers return nothing.
 */
#include "services/raw_reg.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "services/RawRegKeys.h"
#include "services/RawRegLists.h"
#include "services/RawRegValues.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

using rawreg::HiveError;
using rawreg::HiveImage;

namespace {

// HiveWriteValue refuses longer value names before the file is touched.
constexpr std::size_t kMaxValueNameLength = 16383;
/// Larger files are refused rather than read whole into memory.
constexpr std::uint64_t kMaxHiveFileSize = 0x7FFFFFFFull;

// A snapshot of the file's identity and version. Refresh treats the file as unchanged only when
// device, inode, size and modification time (to the nanosecond) all match, so both an in-place
// rewrite and a file renamed over the path count as a change.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp StampOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

/// The components of a key path; nothing for a path with an empty component
/// or an overlong name. One trailing "\" is ignored; "" is the root.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path) {
    // Only one backslash is dropped: "A\B\" gives A, B; "\" gives the root (no names); "A\\" keeps
    // an empty last component and so gives nothing, as does a leading "\".
    if (path.ends_with('\\'))
        path.remove_suffix(1);
    std::vector<std::string> names;
    if (path.empty())
        return names;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        // With npos, substr takes the rest of the path.
        const std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (name.empty() || name.size() > rawreg::kMaxKeyNameLength)
            return std::nullopt;
        names.emplace_back(name);
        if (end == std::string_view::npos)
            return names;
        start = end + 1;
    }
}

// Walks from the root one component at a time; no names yields the root, and any missing component
// yields nothing.
std::optional<std::uint32_t> FindKey(const HiveImage& image, const std::vector<std::string>& names) {
    std::uint32_t key = image.RootOffset();
    for (const std::string& name : names) {
        const auto sub = rawreg::FindSubKey(image, key, name);
        if (!sub)
            return std::nullopt;
        key = *sub;
    }
    return key;
}

// Each missing component is created under the previous one, so "A\B" with neither present makes
// both.
std::uint32_t FindOrCreateKey(HiveImage& image, const std::vector<std::string>& names) {
    std::uint32_t key = image.RootOffset();
    for (const std::string& name : names) {
        const auto sub = rawreg::FindSubKey(image, key, name);
        key = sub ? *sub : rawreg::CreateSubKey(image, key, name);
    }
    return key;
}

/// Items of a binary or multi-string data text: separated by commas and by
/// line breaks (the Hive command joins several data items with CR LF).
std::vector<std::string> DataItems(std::string_view text) {
    // Empty items are skipped, so "01,,02\r\n03" gives the three items 01, 02 and 03.
    std::vector<std::string> items;
    std::string item;
    for (char c : text) {
        if (c == ',' || c == '\r' || c == '\n') {
            if (!item.empty())
                items.push_back(std::move(item));
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    if (!item.empty())
        items.push_back(std::move(item));
    return items;
}

// Each byte becomes a two-byte unit with a zero high byte, undecoded, followed by a two-byte
// terminator: "ab" gives 61 00 62 00 00 00.
void AppendUtf16(std::string& out, std::string_view text) {
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    out.append(2, '\0');
}

// Low byte first: 0x12345678 with count 4 gives 78 56 34 12.
void AppendLE(std::string& out, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// This throws QSException, not HiveError. HiveWriteValue calls it before Change starts, so a bad
// number leaves the call as an exception without touching the image or the file.
std::int32_t NumberOrThrow(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw QSException("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

// Refuses anything that is not a regular file, and files over the size limit. pread reads from
// offset 0 whatever the descriptor's position is. A zero read, meaning the file shrank, fails the
// whole read. The stamp comes from the fstat taken before reading and is set only on success.
bool ReadWholeFile(int fd, std::vector<std::uint8_t>& bytes, FileStamp& stamp) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxHiveFileSize)
        return false;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    stamp = StampOf(st);
    return true;
}

// Writes bytes[position, position + length) to the same file offset, retrying after EINTR; the
// caller keeps the range inside the buffer.
bool WriteRange(int fd, const std::vector<std::uint8_t>& bytes, std::uint64_t position, std::uint64_t length) {
    std::uint64_t done = 0;
    while (done < length) {
        const ssize_t put =
            pwrite(fd, bytes.data() + position + done, length - done, static_cast<off_t>(position + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::uint64_t>(put);
    }
    return true;
}

}  // namespace

// The destructor closes the descriptor, so resetting the hive's session slot closes the file.
struct TRegistryHive::Session {
    int fd = -1;
    bool writable = false;
    std::string hostPath;
    FileStamp stamp;
    HiveImage image;

    ~Session() {
        if (fd >= 0)
            ::close(fd);
    }
};

/// What the functions of this unit reach inside a hive.
struct HiveAccess {
    // Gives this unit's functions the hive's session, problem text and file name. Problem casts
    // away const so readers taking a const hive can still record an error.
    static TRegistryHive::Session* SessionOf(const TRegistryHive& hive) { return hive.session_.get(); }
    static std::unique_ptr<TRegistryHive::Session>& Slot(TRegistryHive& hive) { return hive.session_; }
    static std::string& Problem(const TRegistryHive& hive) { return const_cast<TRegistryHive&>(hive).problem_; }
    static std::string& FileName(TRegistryHive& hive) { return hive.fileName_; }

    /// Reads and checks the file of the session; false (with the problem
    /// told) when it is no sound hive.
    static bool Parse(TRegistryHive& hive, TRegistryHive::Session& session) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(session.fd, bytes, session.stamp)) {
            Problem(hive) = "the file cannot be read whole";
            return false;
        }
        try {
            // The hive's clock goes to the image before Load. Load and CheckKeyTree can both raise
            // a HiveError, which becomes the problem text.
            session.image.Clock = hive.Clock;
            session.image.Load(std::move(bytes), hive.FileName());
            rawreg::CheckKeyTree(session.image);
        } catch (const HiveError& e) {
            Problem(hive) = e.what();
            return false;
        }
        return true;
    }

    /// Another writer changed the file since we last wrote it: read it anew.
    static bool Refresh(TRegistryHive& hive, TRegistryHive::Session& session) {
        struct stat st {};
        // stat goes by path, not by the open descriptor, so a file replaced under the same name is
        // noticed. If stat fails, the file is reopened, and that fails if it is gone.
        if (::stat(session.hostPath.c_str(), &st) == 0 && StampOf(st) == session.stamp)
            return true;
        // The old descriptor is closed only after the new one opens, so a failed reopen leaves the
        // session as it was.
        const int fd = ::open(session.hostPath.c_str(), (session.writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) {
            Problem(hive) = "the hive file is gone or cannot be opened again";
            return false;
        }
        ::close(session.fd);
        session.fd = fd;
        return Parse(hive, session);
    }

    /// Runs a change against the image and writes the changed pages; a
    /// change that fails leaves image and file as they were.
    static bool Change(TRegistryHive& hive, const std::function<bool(HiveImage&)>& change) {
        TRegistryHive::Session* session = SessionOf(hive);
        if (!session) {
            Problem(hive) = "no hive file is open";
            return false;
        }
        if (!session->writable) {
            Problem(hive) = "the hive file is open for reading only";
            return false;
        }
        if (!Refresh(hive, *session)) {
            // A failed refresh drops the whole session; the hive is closed afterwards, and later
            // calls report "no hive file is open".
            Slot(hive).reset();
            return false;
        }
        HiveImage& image = session->image;
        image.Clock = hive.Clock;
        // The change is opened before the edit runs so Rollback can restore the image exactly.
        image.BeginChange();
        bool changed = false;
        try {
            changed = change(image);
        } catch (const HiveError& e) {
            Problem(hive) = e.what();
            image.Rollback();
            return false;
        } catch (...) {
            image.Rollback();
            throw;
        }
        // Commit runs even when the edit returns false; the result is true only when the edit
        // reports success and every range reached the file.
        return Commit(hive, *session) && changed;
    }

    static bool Commit(TRegistryHive& hive, TRegistryHive::Session& session) {
        HiveImage& image = session.image;
        // The ranges are held by value because Rollback below changes the image they describe.
        const auto ranges = image.ChangedRanges();
        for (const auto& [position, length] : ranges) {
            if (WriteRange(session.fd, image.Bytes(), position, length))
                continue;
            // errno is turned into the problem code first, before later calls can overwrite it.
            const unsigned code = SetLastErrorFromErrno(errno);
            Problem(hive) = "the hive file cannot be written: " + SysErrorMessage(code);
            // Put back what may already have reached the file.
            const std::uint64_t oldSize = image.Bytes().size();
            image.Rollback();
            // Each range is rewritten from the restored bytes, clipped to the restored size. If an
            // edit grew 8192 bytes to 12288, a range starting at 8192 is skipped and the ftruncate
            // below cuts the file back to 8192. Failures of these restoring writes are not
            // reported.
            for (const auto& [back, backLength] : ranges)
                if (back < image.Bytes().size())
                    WriteRange(session.fd, image.Bytes(), back,
                               std::min<std::uint64_t>(backLength, image.Bytes().size() - back));
            if (oldSize > image.Bytes().size() && ftruncate(session.fd, static_cast<off_t>(image.Bytes().size())) != 0)
                Problem(hive) += " (the file may have grown)";
            return false;
        }
        // The change is closed only after every range is written.
        image.EndChange();
        struct stat st {};
        // The stamp is retaken after our own write, so the next Refresh does not mistake it for
        // another writer's change.
        if (fstat(session.fd, &st) == 0)
            session.stamp = StampOf(st);
        return true;
    }
};

TRegistryHive::TRegistryHive() = default;
TRegistryHive::~TRegistryHive() = default;
bool TRegistryHive::IsOpen() const { return session_ != nullptr; }

// Any open hive is closed first, so a failed open leaves the hive closed, and the new file name is
// kept even then. A missing file or an unsound hive gives false with a problem text, but an open()
// failure throws EInOutError. Both read modes parse alike here.
bool OpenHiveFile(TRegistryHive& hive, std::string_view fileName, int mode) {
    CloseHiveFile(hive);
    HiveAccess::FileName(hive) = std::string(fileName);
    if (mode != HiveReadParse && mode != HiveRead && mode != HiveReadWrite && mode != HiveReadWriteParse) {
        HiveAccess::Problem(hive) = "no such open mode";
        return false;
    }
    auto session = std::make_unique<TRegistryHive::Session>();
    session->hostPath = ResolvePath(fileName);
    session->writable = mode == HiveReadWrite || mode == HiveReadWriteParse;
    if (!FileExists(fileName)) {
        HiveAccess::Problem(hive) = "the file does not exist";
        return false;
    }
    session->fd = ::open(session->hostPath.c_str(), (session->writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (session->fd < 0) {
        const unsigned code = SetLastErrorForPath(errno, session->hostPath);
        throw EInOutError("Cannot open file \"" + std::string(fileName) + "\". " + SysErrorMessage(code), code);
    }
    if (!HiveAccess::Parse(hive, *session))
        return false;
    // The session is installed and the problem text cleared only after the file parsed and
    // checked.
    HiveAccess::Slot(hive) = std::move(session);
    HiveAccess::Problem(hive).clear();
    return true;
}

void CloseHiveFile(TRegistryHive& hive) { HiveAccess::Slot(hive).reset(); }

// An empty path names the root; nothing is created, but the call still runs a change and returns
// true.
bool HiveCreateKey(TRegistryHive& hive, std::string_view keyPath) {
    const auto names = SplitKeyPath(keyPath);
    if (!names) {
        HiveAccess::Problem(hive) = "the key path has an empty or overlong name";
        return false;
    }
    return HiveAccess::Change(hive, [&](HiveImage& image) {
        FindOrCreateKey(image, *names);
        return true;
    });
}

// Builds the stored bytes from text by type number. 0 gives no data; 1 and 2 give the text as
// terminated two-byte units; 3 gives one byte per hex item, keeping the low byte ("1FF" gives FF);
// 4 gives a 32-bit number in four bytes. Unlisted types give nothing.
std::optional<std::string> HiveValueData(int type, std::string_view dataText) {
    std::string data;
    switch (type) {
        case 0: break;
        case 1:
        case 2: AppendUtf16(data, dataText); break;
        case 3:
            for (const std::string& item : DataItems(dataText))
                data.push_back(static_cast<char>(HexToInt(item) & 0xFF));
            break;
        case 4: AppendLE(data, static_cast<std::uint32_t>(NumberOrThrow(dataText)), 4); break;
        case 7:
            for (const std::string& item : DataItems(dataText))
                AppendUtf16(data, item);
            // A second terminator closes the list: "a,b" gives 61 00 00 00 62 00 00 00 00 00.
            data.append(2, '\0');
            break;
        // The 32-bit number is sign-extended to eight bytes, so "-1" gives eight FF bytes.
        case 11: AppendLE(data, static_cast<std::uint64_t>(static_cast<std::int64_t>(NumberOrThrow(dataText))), 8); break;
        default: return std::nullopt;
    }
    return data;
}

bool HiveWriteValue(TRegistryHive& hive, std::string_view keyPath, int type, std::string_view dataText,
                    std::string_view valueName) {
    // Everything that can be refused is refused before the file is touched.
    const std::optional<std::string> data = HiveValueData(type, dataText);
    const auto names = SplitKeyPath(keyPath);
    // When the data is valid, a bad key path and an overlong value name share one message.
    if (!data || !names || valueName.size() > kMaxValueNameLength) {
        HiveAccess::Problem(hive) = !data ? "the type is not one this writer makes" : "the key or value name is not valid";
        return false;
    }
    return HiveAccess::Change(hive, [&](HiveImage& image) {
        // The check runs inside the change, so its HiveError rolls back and becomes the problem
        // text; it applies only to images with minor version 4 or later.
        if (image.MinorVersion() >= 4 && data->size() > rawreg::kBigDataSegment)
            throw HiveError("data this large needs a big-data record, which this writer does not make");
        const std::uint32_t key = FindOrCreateKey(image, *names);
        rawreg::SetValue(image, key, valueName, static_cast<std::uint32_t>(type), *data);
        return true;
    });
}

// A bad path gives false with no problem text. A missing key or value also gives false, though the
// change is still committed.
bool HiveDeleteValue(TRegistryHive& hive, std::string_view keyPath, std::string_view valueName) {
    const auto names = SplitKeyPath(keyPath);
    if (!names)
        return false;
    return HiveAccess::Change(hive, [&](HiveImage& image) {
        const auto key = FindKey(image, *names);
        return key && rawreg::RemoveValue(image, *key, valueName);
    });
}

bool HiveDeleteKey(TRegistryHive& hive, std::string_view keyPath) {
    const auto names = SplitKeyPath(keyPath);
    // Both a path that does not split and the root path itself stop here with this message.
    if (!names || names->empty()) {
        HiveAccess::Problem(hive) = "the root key is never deleted";
        return false;
    }
    return HiveAccess::Change(hive, [&](HiveImage& image) {
        // All names but the last locate the parent; the last names the key removed from it.
        const std::vector<std::string> parentNames(names->begin(), names->end() - 1);
        const auto parent = FindKey(image, parentNames);
        const auto key = parent ? rawreg::FindSubKey(image, *parent, names->back()) : std::nullopt;
        if (!key)
            return false;
        rawreg::DeleteKeyTree(image, *parent, *key);
        return true;
    });
}

// This reads the image without Refresh, so changes made by another writer since the last open or
// commit are not seen. No key and no session both give nothing; a key without subkeys gives an
// empty list.
std::optional<std::vector<std::string>> HiveSubKeyNames(const TRegistryHive& hive, std::string_view keyPath) {
    const TRegistryHive::Session* session = HiveAccess::SessionOf(hive);
    const auto names = SplitKeyPath(keyPath);
    if (!session || !names)
        return std::nullopt;
    try {
        const auto key = FindKey(session->image, *names);
        if (!key)
            return std::nullopt;
        std::vector<std::string> result;
        for (std::uint32_t sub : rawreg::SubKeys(session->image, *key))
            result.push_back(rawreg::KeyName(session->image, sub));
        return result;
    } catch (const HiveError& e) {
        HiveAccess::Problem(hive) = e.what();
        return std::nullopt;
    }
}

// Each value is read as name, type and data straight from the image. A HiveError met while walking
// it is kept as the problem text and gives nothing.
std::optional<std::vector<TRegistryValue>> HiveValues(const TRegistryHive& hive, std::string_view keyPath) {
    const TRegistryHive::Session* session = HiveAccess::SessionOf(hive);
    const auto names = SplitKeyPath(keyPath);
    if (!session || !names)
        return std::nullopt;
    try {
        const HiveImage& image = session->image;
        const auto key = FindKey(image, *names);
        if (!key)
            return std::nullopt;
        std::vector<TRegistryValue> result;
        for (std::uint32_t value : rawreg::ValueOffsets(image, *key))
            result.push_back({rawreg::ValueName(image, value), rawreg::ValueType(image, value),
                              rawreg::ValueData(image, value)});
        return result;
    } catch (const HiveError& e) {
        HiveAccess::Problem(hive) = e.what();
        return std::nullopt;
    }
}

}  // namespace qs
