// The program's own reader and writer of registry hive files: a hive file of
// a target system is opened, its keys and values are created, rewritten and
// deleted directly in the file, and the file is closed again.
//
// A hive file comes from outside: opening one checks its base block, every
// bin and cell, and the whole key tree (signatures, offsets, sizes, counts,
// cycles). Each change is made in memory first and is kept only when it has
// succeeded whole. The changes reach the file when the hive is closed: a new
// file is written beside it and moved over it in one step, so the file is
// always either as it was or as the changes leave it, even when the disk is
// full or the program is killed.
//
// A hive open for writing is locked (platform/FileLock.h): a second writer,
// a hive mounted in the emulated registry or another copy of the program,
// is refused with ERROR_SHARING_VIOLATION.
#pragma once

#include "platform/Numbers.h"
#include "services/HiveFileImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// How OpenHiveFile opens a file.
enum HiveOpenMode : int {
    HiveReadParse = 1,       ///< read-only, checked
    HiveRead = 2,            ///< read-only
    HiveReadWrite = 3,       ///< read and write
    HiveParseOnly = 4,       ///< parse without opening: nothing to parse, always fails
    HiveReadWriteParse = 5,  ///< read and write, checked (the Hive command's load)
};

/// One value as read from a hive: its name, type and raw data bytes.
struct TRegistryValue {
    std::string name;
    std::uint32_t type = 0;
    std::string data;
    bool operator==(const TRegistryValue&) const = default;
};

class TRegistryHive {
public:
    TRegistryHive();
    ~TRegistryHive();
    TRegistryHive(const TRegistryHive&) = delete;
    TRegistryHive& operator=(const TRegistryHive&) = delete;

    bool IsOpen() const;
    /// The open file's name as given to OpenHiveFile (kept after closing).
    const std::string& FileName() const { return fileName_; }
    /// Why the last open or change failed, for the developer log and tests.
    const std::string& LastProblem() const { return problem_; }
    /// The system's error code of the last failed open or close, when the
    /// system refused it (a read-only or locked file, a full disk); else 0.
    unsigned ErrorCode() const { return error_; }
    /// The clock of the time stamps written; tests fix it.
    rawreg::HiveClock Clock = rawreg::FileTimeNow;

    /// The open file and its checked image (opaque outside this unit).
    struct Session;

private:
    friend struct HiveAccess;
    std::unique_ptr<Session> session_;
    std::string fileName_;
    std::string problem_;
    unsigned error_ = 0;
};

/// Opens a hive file (closing the open one first). Modes 1, 2, 3 and 5 read
/// and check the whole file; 1 and 2 refuse changes. False, with the hive
/// closed, for a missing file, a mode outside 1-5 or a file that is no sound
/// hive; for modes 3 and 5 also for a read-only file (ERROR_ACCESS_DENIED)
/// and a file another writer holds (ERROR_SHARING_VIOLATION), see
/// ErrorCode. A file that exists but cannot be opened raises EInOutError.
bool OpenHiveFile(TRegistryHive& hive, std::string_view fileName, int mode);
/// Writes the changes into the file and closes the hive; the hive is closed
/// either way. False (ErrorCode and the last error set) when the changes
/// could not be written: the file then stays as it was.
bool CloseHiveFile(TRegistryHive& hive);

/// Creates every missing key of the path ("A\B\C", relative to the root; one
/// trailing "\" is ignored; an empty component or a name over 255 characters
/// is refused).
bool HiveCreateKey(TRegistryHive& hive, std::string_view keyPath);
/// Writes a value of type 0, 1, 2, 3, 4, 7 or 11 from its data text,
/// creating the key path as needed; other types are refused. A type 4 or 11
/// text that is no number raises QSException before anything is changed.
bool HiveWriteValue(TRegistryHive& hive, std::string_view keyPath, int type, std::string_view dataText,
                    std::string_view valueName);
/// True when the value existed and was removed.
bool HiveDeleteValue(TRegistryHive& hive, std::string_view keyPath, std::string_view valueName);
/// True when the key existed and was removed with everything below it; the
/// root is never removed.
bool HiveDeleteKey(TRegistryHive& hive, std::string_view keyPath);

/// The data bytes a data text gives for a type, or nothing for a type this
/// writer does not make. Raises QSException for a type 4 or 11 text that is
/// no number.
std::optional<std::string> HiveValueData(int type, std::string_view dataText);

// Reading an open hive; nothing when the key does not exist.
std::optional<std::vector<std::string>> HiveSubKeyNames(const TRegistryHive& hive, std::string_view keyPath);
std::optional<std::vector<TRegistryValue>> HiveValues(const TRegistryHive& hive, std::string_view keyPath);

}  // namespace qs
