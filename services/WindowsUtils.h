// The operating-system services the commands and windows stand on: folder
// copy, move, delete and size (platform/FileOperations.h, used under the same
// names), starting programs, the message pump, registry writes and deletes for
// the registry commands, hive loading, privileges, the Windows folders of the
// emulated host and the registration of the program's file types.
//
// Failures are reported by the results (false, empty text) with the last
// error set; nothing here throws.
#pragma once

#include "platform/FileOperations.h"
#include "platform/Registry.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct DetectedSystem;

// ---- Folders ---------------------------------------------------------------

/// The shell's folder copy (see platform/FileOperations.h). With showProgress
/// the window is kept live during the copy: PumpMessages runs between files.
bool CopyFolder(std::string_view source, std::string_view target, bool showProgress);

// ---- The message pump ------------------------------------------------------

/// What PumpMessages runs: the window layer installs its own (the UI host's
/// PumpMessages); without one PumpMessages does nothing.
void SetMessagePump(std::function<void()> pump);
/// Lets pending window events run, so that Stop buttons stay live.
void PumpMessages();
/// Set while the program is closing: waits for started programs end early.
void SetApplicationTerminating(bool terminating);
bool ApplicationTerminating();

// ---- Programs --------------------------------------------------------------

/// Starts a program, document, folder or address (platform/Process.h: never
/// through a command interpreter). `show` is accepted for the callers' sake:
/// there is no hidden start on this platform. Without wait the result is true
/// as soon as it started; with wait the call polls every 200 ms, running
/// `keepWaiting` (by default PumpMessages, and false once the program is
/// closing) after each poll; when it answers false the program is stopped
/// and its exit code is 18. False only when the start failed.
bool ShellExecuteAndWait(std::string_view file, std::string_view parameters, std::string_view folder, bool show,
                         bool wait, unsigned* exitCode = nullptr, const std::function<bool()>& keepWaiting = {});

// ---- Folders of the emulated host ----------------------------------------

/// The program's private temporary folder, with a trailing "/".
std::string GetTempDir();
/// The Windows and system folders of the emulated host (no trailing
/// separator); empty, with the last error set, before the host is known.
std::string GetWindowsDir(const DetectedSystem& system);
std::string GetSystemDir(const DetectedSystem& system);
/// The program-files folders of the emulated host: the one a 32-bit program
/// sees, and the 64-bit one. No registry view is changed to find them.
std::string GetProgramFilesDir(const DetectedSystem& system);
std::string GetProgramFilesDir64(const DetectedSystem& system);

// ---- Registry ----------------------------------------------------------

/// What RegWriteValue stores for a type and the unescaped data items, and
/// the text the RegWrite command logs for them, worked out together. The
/// text follows `textType` (a line's type item as expanded), lower-cased:
///  - "0x1", "0x2": the first data item;
///  - "0x3": the data items, double quotes removed, joined by ",";
///  - "0x4": with four data items, the number they make (first item the
///    lowest byte) in decimal; otherwise the first data item read as a 64-bit
///    number; empty when it is not one;
///  - "0x7": the strings the value stores (see RegWriteValue), each in "["
///    and "]", joined by ",".
/// Other types give an empty text.
struct RegWritePlan {
    bool fits = true;   ///< false: the data items do not fit the type (nothing may be written)
    bool write = true;  ///< false: the type stores nothing (only the key is made)
    unsigned type = REG_NONE;
    std::string data;
    std::string text;
};
RegWritePlan PlanRegWrite(std::string_view type, std::string_view textType, std::span<const std::string> items);

/// Stores a planned value under an open key; false with the last error set
/// when the data did not fit (ERROR_INVALID_DATA) or the write failed.
bool RegWritePlanned(Registry& registry, HKEY key, std::string_view valueName, const RegWritePlan& plan);

/// Writes a value for the RegWrite command. The root is "HKCU", "HKCR",
/// "HKLM"/"HKEY_LOCAL_MACHINE", "HKEY_USERS" or "HKEY_CURRENT_CONFIG" (case
/// ignored), anything else the current user. The key is created when
/// missing. The data are params[5...], each unescaped first; the type text
/// (lower-cased) chooses:
///  - "0x0": an empty value of type none;
///  - "0x1": exactly one data item: a string; otherwise nothing is written;
///  - "0x2": one data item: an expandable string; several: hexadecimal bytes
///    of a UTF-16LE text (a zero byte added), stored as Windows-1252 text;
///  - "0x3": hexadecimal bytes, stored as binary; a single item of more than
///    two characters fails;
///  - "0x4": four items are the bytes of the number, lowest first; otherwise
///    the first item as a decimal number, and text that is none fails;
///  - "0x7": one item is split as a comma list ("#$s" a blank first), several
///    are one string each; stored as a multi-string.
/// Any other type only creates the key. False when the key cannot be opened
/// or created or the value cannot be written (last error set).
bool RegWriteValue(std::string_view root, std::string_view key, std::string_view type, std::string_view valueName,
                   const std::vector<std::string>& params, Registry& registry);
/// The same with the data items given unescaped (a script line's items are).
bool RegWriteItems(std::string_view root, std::string_view key, std::string_view type, std::string_view valueName,
                   std::span<const std::string> items, Registry& registry);

/// With a value name: deletes that value of key\subKey (the key is not
/// created). Without one: deletes key\subKey with everything below it. A
/// path that names a root itself is refused (ERROR_ACCESS_DENIED): nothing
/// may wipe a whole root. False when the key cannot be opened.
bool RegDeleteEntry(std::string_view root, std::string_view key, std::string_view subKey, std::string_view valueName,
                    Registry& registry);

/// Loads a hive file as a key directly under HKEY_LOCAL_MACHINE (every
/// doubled backslash of the file name reduced to one); unloads it again.
/// False, with the last error set, when the registry refuses.
bool LoadRegistryHive(std::string_view keyName, std::string_view hiveFile, Registry& registry);
bool UnloadRegistryHive(std::string_view keyName, Registry& registry);

/// Process privileges do not exist on this platform, and nothing here needs
/// one: these succeed without doing anything.
void SetPrivilege(std::string_view name, bool on);
void EnablePrivilege(std::string_view name);
void DisablePrivilege(std::string_view name);

/// Registers (or unregisters) a file type of the program in the emulated
/// HKEY_CLASSES_ROOT. The extension (with its dot) is lower-cased; a program
/// path holding a blank is put in double quotes. Registering: the extension's
/// default value becomes "Quillstack" + extension (the type name), the type's
/// Shell\<verb>\command becomes program + " " + parameters and its DefaultIcon
/// program + ",1". Unregistering deletes Shell\<verb>\command of the type the
/// extension names, when it names one. False when a key cannot be written.
bool RegisterFileType(std::string_view extension, std::string_view verb, bool doRegister, std::string_view parameters,
                      std::string_view programPath, Registry& registry);

}  // namespace qs
