#include "services/HiveFile.h"

#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "services/HiveFileKeys.h"
#include "services/HiveFileLists.h"
#include "services/HiveFileValues.h"

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

using rawreg::HiveError;
using rawreg::HiveImage;

namespace {

constexpr std::size_t kMaxValueNameLength = 16383;
/// Larger files are refused rather than read whole into memory.
constexpr std::uint64_t kMaxHiveFileSize = 0x7FFFFFFFull;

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
    if (path.ends_with('\\'))
        path.remove_suffix(1);
    std::vector<std::string> names;
    if (path.empty())
        return names;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (name.empty() || name.size() > rawreg::kMaxKeyNameLength)
            return std::nullopt;
        names.emplace_back(name);
        if (end == std::string_view::npos)
            return names;
        start = end + 1;
    }
}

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

std::uint32_t FindOrCreateKey(HiveImage& image, const std::vector<std::string>& names) {
    std::uint32_t key = image.RootOffset();
    int depth = 0;
    for (const std::string& name : names) {
        // A deeper key would make a file that no reader, this one included, opens.
        if (++depth > rawreg::kMaxKeyDepth)
            throw HiveError("keys lie at most " + std::to_string(rawreg::kMaxKeyDepth) + " levels deep");
        const auto sub = rawreg::FindSubKey(image, key, name);
        key = sub ? *sub : rawreg::CreateSubKey(image, key, name);
    }
    return key;
}

/// Items of a binary or multi-string data text: separated by commas and by
/// line breaks (the Hive command joins several data items with CR LF).
std::vector<std::string> DataItems(std::string_view text) {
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

void AppendUtf16(std::string& out, std::string_view text) {
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    out.append(2, '\0');
}

void AppendLE(std::string& out, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

std::int32_t NumberOrThrow(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw QSException("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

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

using HiveChange = std::function<bool(HiveImage&)>;

}  // namespace

struct TRegistryHive::Session {
    bool writable = false;
    std::string hostPath;
    /// The file as it was when it was last read or written.
    FileStamp stamp;
    HiveImage image;
    /// Held while the hive is open for writing: one writer per hive file.
    FileLock lock;
    /// The changes made since the file was last written. They reach the file
    /// together, as one new file put in place of the old one, so the file is
    /// always either as it was or as the changes leave it; and they are made
    /// again when a program that takes no lock changed the file meanwhile.
    std::vector<HiveChange> pending;
};

/// What the functions of this unit reach inside a hive.
struct HiveAccess {
    static TRegistryHive::Session* SessionOf(const TRegistryHive& hive) { return hive.session_.get(); }
    static std::unique_ptr<TRegistryHive::Session>& Slot(TRegistryHive& hive) { return hive.session_; }
    static std::string& Problem(const TRegistryHive& hive) { return const_cast<TRegistryHive&>(hive).problem_; }
    static std::string& FileName(TRegistryHive& hive) { return hive.fileName_; }
    static unsigned& Error(TRegistryHive& hive) { return hive.error_; }

    /// A failure with a system reason: the hive keeps the code and the last
    /// error is set to it.
    static bool Refuse(TRegistryHive& hive, unsigned code, const std::string& problem) {
        hive.error_ = code;
        SetLastError(code);
        Problem(hive) = problem + ": " + SysErrorMessage(code);
        return false;
    }

    /// Reads and checks the file of the session; false (with the problem
    /// told) when it is no sound hive. An open error raises EInOutError.
    static bool Parse(TRegistryHive& hive, TRegistryHive::Session& session) {
        const int fd = OpenFileForReading(session.hostPath);
        if (fd < 0) {
            const unsigned code = GetLastError();
            throw EInOutError("Cannot open file \"" + hive.FileName() + "\". " + SysErrorMessage(code), code);
        }
        std::vector<std::uint8_t> bytes;
        const bool read = ReadWholeFile(fd, bytes, session.stamp);
        ::close(fd);
        if (!read) {
            Problem(hive) = "the file cannot be read whole";
            return false;
        }
        try {
            HiveImage image;
            image.Clock = hive.Clock;
            image.Load(std::move(bytes), hive.FileName());
            rawreg::CheckKeyTree(image);
            session.image = std::move(image);
        } catch (const HiveError& e) {
            Problem(hive) = e.what();
            return false;
        }
        return true;
    }

    /// Another writer (one that takes no lock) changed the file since we
    /// last read or wrote it: read it anew and make our changes again on it.
    static bool Refresh(TRegistryHive& hive, TRegistryHive::Session& session) {
        struct stat st {};
        if (::stat(session.hostPath.c_str(), &st) != 0)
            return Refuse(hive, ERROR_FILE_NOT_FOUND, "the hive file is gone");
        if (StampOf(st) == session.stamp)
            return true;
        try {
            if (!Parse(hive, session))
                return Refuse(hive, ERROR_BADDB, "another writer left no sound hive (" + Problem(hive) + ")");
        } catch (const EInOutError& e) {
            return Refuse(hive, e.code(), "the hive file cannot be read again");
        }
        for (const HiveChange& change : session.pending) {
            try {
                Apply(session.image, change);
            } catch (const HiveError&) {
                // A change that no longer fits the file as the other writer left it is dropped.
            }
        }
        return true;
    }

    /// Makes one change in the image, whole or not at all; true when it
    /// changed something.
    static bool Apply(HiveImage& image, const HiveChange& change) {
        image.BeginChange();
        try {
            change(image);
        } catch (...) {
            image.Rollback();
            throw;
        }
        const bool changed = image.HasChanged();
        image.EndChange();
        return changed;
    }

    /// Runs a change against the image; it reaches the file when the hive
    /// is saved. A change that fails leaves the image as it was.
    static bool Change(TRegistryHive& hive, const HiveChange& change) {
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
            Slot(hive).reset();
            return false;
        }
        HiveImage& image = session->image;
        image.Clock = hive.Clock;
        bool result = false;
        const HiveChange recorded = [&result, change](HiveImage& target) { return result = change(target); };
        try {
            if (Apply(image, recorded))
                session->pending.push_back(change);
        } catch (const HiveError& e) {
            Problem(hive) = e.what();
            return false;
        }
        return result;
    }

    /// Puts the changes made since the last save into the file: a new file
    /// beside it, then moved over it in one step.
    static bool Save(TRegistryHive& hive) {
        TRegistryHive::Session* session = SessionOf(hive);
        if (!session || session->pending.empty())
            return true;
        if (!Refresh(hive, *session))
            return false;
        const std::vector<std::uint8_t>& bytes = session->image.Bytes();
        if (!session->lock.ReplaceContents(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
            return Refuse(hive, GetLastError(), "the hive file cannot be written");
        session->pending.clear();
        struct stat st {};
        if (::stat(session->hostPath.c_str(), &st) == 0)
            session->stamp = StampOf(st);
        return true;
    }
};

TRegistryHive::TRegistryHive() = default;

TRegistryHive::~TRegistryHive() {
    try {
        CloseHiveFile(*this);
    } catch (...) {
        // A hive dropped without a close keeps its file as the last save left it.
    }
}

bool TRegistryHive::IsOpen() const { return session_ != nullptr; }

bool OpenHiveFile(TRegistryHive& hive, std::string_view fileName, int mode) {
    CloseHiveFile(hive);
    HiveAccess::FileName(hive) = std::string(fileName);
    HiveAccess::Error(hive) = ERROR_SUCCESS;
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
    if (session->writable) {
        if (GetFileAttributes(fileName) & FILE_ATTRIBUTE_READONLY)
            return HiveAccess::Refuse(hive, ERROR_ACCESS_DENIED, "the hive file is read-only");
        if (!session->lock.Acquire(session->hostPath))
            return HiveAccess::Refuse(hive, GetLastError(), "the hive file is open for writing elsewhere");
    }
    if (!HiveAccess::Parse(hive, *session))
        return false;
    HiveAccess::Slot(hive) = std::move(session);
    HiveAccess::Problem(hive).clear();
    return true;
}

bool CloseHiveFile(TRegistryHive& hive) {
    if (!hive.IsOpen())
        return true;
    HiveAccess::Error(hive) = ERROR_SUCCESS;
    const bool saved = HiveAccess::Save(hive);
    HiveAccess::Slot(hive).reset();
    return saved;
}

bool HiveCreateKey(TRegistryHive& hive, std::string_view keyPath) {
    const auto names = SplitKeyPath(keyPath);
    if (!names) {
        HiveAccess::Problem(hive) = "the key path has an empty or overlong name";
        return false;
    }
    // Changes keep their own copies: they may be made again at the save.
    return HiveAccess::Change(hive, [names = *names](HiveImage& image) {
        FindOrCreateKey(image, names);
        return true;
    });
}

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
            data.append(2, '\0');
            break;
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
    if (!data || !names || valueName.size() > kMaxValueNameLength) {
        HiveAccess::Problem(hive) = !data ? "the type is not one this writer makes" : "the key or value name is not valid";
        return false;
    }
    return HiveAccess::Change(hive, [names = *names, data = *data, type,
                                     name = std::string(valueName)](HiveImage& image) {
        if (image.MinorVersion() >= 4 && data.size() > rawreg::kBigDataSegment)
            throw HiveError("data this large needs a big-data record, which this writer does not make");
        const std::uint32_t key = FindOrCreateKey(image, names);
        rawreg::SetValue(image, key, name, static_cast<std::uint32_t>(type), data);
        return true;
    });
}

bool HiveDeleteValue(TRegistryHive& hive, std::string_view keyPath, std::string_view valueName) {
    const auto names = SplitKeyPath(keyPath);
    if (!names)
        return false;
    return HiveAccess::Change(hive, [names = *names, name = std::string(valueName)](HiveImage& image) {
        const auto key = FindKey(image, names);
        return key && rawreg::RemoveValue(image, *key, name);
    });
}

bool HiveDeleteKey(TRegistryHive& hive, std::string_view keyPath) {
    const auto names = SplitKeyPath(keyPath);
    if (!names || names->empty()) {
        HiveAccess::Problem(hive) = "the root key is never deleted";
        return false;
    }
    return HiveAccess::Change(hive, [names = *names](HiveImage& image) {
        const std::vector<std::string> parentNames(names.begin(), names.end() - 1);
        const auto parent = FindKey(image, parentNames);
        const auto key = parent ? rawreg::FindSubKey(image, *parent, names.back()) : std::nullopt;
        if (!key)
            return false;
        rawreg::DeleteKeyTree(image, *parent, *key);
        return true;
    });
}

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
