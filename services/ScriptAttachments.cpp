#include "services/ScriptAttachments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/FileSystem.h"
#include "platform/FolderIndex.h"
#include "platform/LastError.h"
#include "platform/LineReader.h"
#include "platform/Path.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"
#include "services/Base64.h"
#include "services/LineOutputStream.h"
#include "services/WindowsUtils.h"
#include "services/ZlbArchive.h"
#include "services/ScriptIniFile.h"

namespace qs {

namespace {

constexpr std::string_view kLinesKey = "lines";
constexpr std::string_view kEncodingKey = "encoding";
constexpr std::size_t kWriteBuffer = 1 << 20;
// A multiple of 3 bytes, so each piece encodes to whole characters.
constexpr std::size_t kEncodeChunk = 3 * kAttachmentLineLength * 16;

void RequirePlainName(std::string_view name) {
    if (!IsPlainAttachmentName(name))
        throw EAttachmentName(std::string(name) + " is not a plain file name");
}

// ---- reading: one pass over the lines of a script, normalised as the in-memory ini does

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

/// Splits a trimmed line at its first "=" with the blanks around it removed.
std::optional<KeyLine> SplitKeyLine(std::string_view trimmed) {
    std::size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyLine{TrimView(trimmed.substr(0, eq)), TrimView(trimmed.substr(eq + 1))};
}

enum class ScanResult { NoFile, NoSection, Found };

/// The name of a section header line (trimmed, not empty, not a comment),
/// or nothing when the line is none.
std::optional<std::string> HeaderName(const std::string& line) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    return Trim(std::string_view(line).substr(1, line.size() - 2));
}

/// The next line that counts (trimmed; empty and ";" lines skipped).
bool NextCountedLine(LineReader& reader, std::string& line) {
    std::string_view raw;
    while (reader.next(raw)) {
        line = Trim(raw);
        if (!line.empty() && line.front() != ';')
            return true;
    }
    return false;
}

void ThrowIfUnread(const LineReader& reader, std::string_view script) {
    if (reader.failed())
        throw EInOutError("Cannot read " + std::string(script) + ": " + LastErrorText(), GetLastError());
}

/// Hands the lines of a section's body, from where the reader stands up to
/// the next header, to onLine.
void ReadSectionBody(LineReader& reader, std::string_view script,
                     const std::function<void(std::string_view line)>& onLine) {
    std::string line;
    while (NextCountedLine(reader, line) && !HeaderName(line))
        onLine(line);
    ThrowIfUnread(reader, script);
}

/// Hands every line of the first section named so (trimmed; empty and ";"
/// lines skipped) to onLine.
ScanResult ScanSection(std::string_view script, std::string_view section,
                       const std::function<void(std::string_view line)>& onLine) {
    LineReader reader(script);
    if (!reader.isOpen())
        return ScanResult::NoFile;
    std::string line;
    while (NextCountedLine(reader, line)) {
        const std::optional<std::string> name = HeaderName(line);
        if (name && SameTextAnsi(*name, section)) {
            ReadSectionBody(reader, script, onLine);
            return ScanResult::Found;
        }
    }
    ThrowIfUnread(reader, script);
    return ScanResult::NoSection;
}

/// Where the bodies of many sections of one script begin, found in one pass,
/// so that reading each of them costs its own lines and not the whole file
/// before it. Each name stands for the first section named so, as for
/// ScanSection.
class SectionIndex {
public:
    SectionIndex(std::string script, const std::vector<std::string>& sections)
        : script_(std::move(script)), reader_(script_) {
        std::unordered_set<std::string> wanted;
        for (const std::string& section : sections) wanted.insert(AnsiUpperCase(section));
        std::string line;
        while (starts_.size() < wanted.size() && NextCountedLine(reader_, line)) {
            if (const std::optional<std::string> name = HeaderName(line)) {
                std::string key = AnsiUpperCase(*name);
                if (wanted.count(key))
                    starts_.try_emplace(std::move(key), reader_.offset());
            }
        }
        ThrowIfUnread(reader_, script_);
    }

    /// ScanSection's answer for the section, from the index.
    ScanResult Scan(std::string_view section, const std::function<void(std::string_view line)>& onLine) {
        if (!reader_.isOpen())
            return ScanResult::NoFile;
        const auto start = starts_.find(AnsiUpperCase(section));
        if (start == starts_.end())
            return ScanResult::NoSection;
        if (!reader_.seek(start->second))
            ThrowIfUnread(reader_, script_);
        ReadSectionBody(reader_, script_, onLine);
        return ScanResult::Found;
    }

private:
    std::string script_;
    LineReader reader_;
    std::unordered_map<std::string, std::uint64_t> starts_;  ///< upper-cased name -> first body line
};

/// The value of the first key line of the section, or nothing.
std::optional<std::string> ReadScriptValue(std::string_view script, std::string_view section, std::string_view key) {
    std::optional<std::string> value;
    ScanSection(script, section, [&](std::string_view line) {
        auto kv = SplitKeyLine(line);
        if (!value && kv && SameTextAnsi(kv->key, key))
            value = std::string(kv->value);
    });
    return value;
}

bool ParseIndex(std::string_view text, std::int64_t& index) {
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
    return ec == std::errc() && end == text.data() + text.size() && index >= 0;
}

std::int64_t IntOrDefault(std::string_view text, std::int64_t fallback) {
    std::int64_t value = 0;
    std::string trimmed = Trim(text);
    auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    return ec == std::errc() && end == trimmed.data() + trimmed.size() ? value : fallback;
}

/// Writes a new file through a buffer; errors (a full disk) raise EInOutError
/// naming the file as the user wrote it.
class BufferedFileWriter {
public:
    BufferedFileWriter(FileReplacement& out, std::string name) : out_(out), name_(std::move(name)) {
        if (!out_.ok())
            Failed();
        buffer_.reserve(kWriteBuffer);
    }

    void Write(std::string_view bytes) {
        if (buffer_.size() + bytes.size() > kWriteBuffer)
            Flush();
        if (bytes.size() >= kWriteBuffer)
            WriteRaw(bytes);
        else
            buffer_.append(bytes);
    }
    void Flush() {
        WriteRaw(buffer_);
        buffer_.clear();
    }
    /// Flushes and puts the file in place.
    void Commit() {
        Flush();
        if (!out_.Commit())
            Failed();
    }

private:
    void WriteRaw(std::string_view bytes) {
        if (!bytes.empty() && !out_.Write(bytes))
            Failed();
    }
    [[noreturn]] void Failed() const {
        throw EInOutError("Cannot write " + name_ + ": " + SysErrorMessage(out_.error()), out_.error());
    }

    FileReplacement& out_;
    std::string name_;
    std::string buffer_;
};

/// Decodes the Base64 lines of an attachment's section into a file, one line
/// per decoder call so that bits carry over from line to line. Keys are taken
/// as they come; the rare one out of order waits until its turn.
class SectionDecoder {
public:
    explicit SectionDecoder(BufferedFileWriter& out) : out_(out), decoder_(bytes_) {}

    void Line(std::string_view line) {
        auto kv = SplitKeyLine(line);
        if (!kv)
            return;
        std::int64_t index = 0;
        if (!haveLines_ && SameTextAnsi(kv->key, kLinesKey)) {
            haveLines_ = true;
            lastLine_ = IntOrDefault(kv->value, 0);
            DrainWaiting();
        } else if (!haveEncoding_ && SameTextAnsi(kv->key, kEncodingKey)) {
            haveEncoding_ = true;
            encoding_ = std::string(kv->value);
        } else if (ParseIndex(kv->key, index) && index >= next_ && !waiting_.count(index)) {
            if (haveLines_ && index == next_ && index <= lastLine_) {
                Feed(kv->value);
                DrainWaiting();
            } else if (!haveLines_ || index <= lastLine_) {
                waiting_.emplace(index, std::string(kv->value));
            }
        }
    }
    /// Decodes what is left in order (missing lines count as empty).
    void Finish() {
        if (!haveLines_)
            lastLine_ = 0;
        // Lines that never came count as empty.
        for (auto& [index, text] : waiting_)
            if (index >= next_ && index <= lastLine_)
                FeedText(text);
        waiting_.clear();
        out_.Flush();
    }
    std::string Encoding() const { return haveEncoding_ && !encoding_.empty() ? encoding_ : std::string(kBuiltinCodec); }

private:
    void Feed(std::string_view text) {
        FeedText(text);
        ++next_;
    }
    void FeedText(std::string_view text) {
        decoder_.Write(text);
        out_.Write(bytes_);
        bytes_.clear();
    }
    void DrainWaiting() {
        if (!haveLines_)
            return;
        for (auto it = waiting_.begin(); it != waiting_.end() && it->first <= lastLine_;) {
            if (it->first != next_)
                break;  // the line in between may still come
            Feed(it->second);
            it = waiting_.erase(it);
        }
    }

    BufferedFileWriter& out_;
    std::string bytes_;
    TBase64Decoder decoder_;
    std::map<std::int64_t, std::string> waiting_;
    std::int64_t next_ = 0;
    std::int64_t lastLine_ = 0;
    bool haveLines_ = false;
    bool haveEncoding_ = false;
    std::string encoding_;
};

/// A folder of its own in the private temporary folder for one archive.
std::unique_ptr<ScratchFolder> NewScratchFolder(std::string_view prefix) {
    auto folder = std::make_unique<ScratchFolder>(prefix);
    if (folder->path().empty())
        throw EInOutError("Cannot create a temporary folder: " + LastErrorText(), GetLastError());
    return folder;
}

/// Reads the attachment's section into a new temporary archive. Nothing when
/// the section is missing.
struct DecodedSection {
    std::unique_ptr<ScratchFolder> folder;
    std::string archive;
    std::string encoding;
};

using SectionScan = std::function<ScanResult(const std::function<void(std::string_view line)>& onLine)>;

/// The archive the section's lines decode to, the lines handed on by `scan`.
std::optional<DecodedSection> DecodeToArchive(std::string_view fileName, const SectionScan& scan) {
    DecodedSection result;
    result.folder = NewScratchFolder("att");
    result.archive = JoinPath(result.folder->path(), ChangeFileExt(fileName, ".arc"));
    FileReplacement archive(result.archive);
    BufferedFileWriter out(archive, result.archive);
    SectionDecoder decoder(out);
    if (scan([&](std::string_view line) { decoder.Line(line); }) != ScanResult::Found)
        return std::nullopt;
    decoder.Finish();
    out.Commit();
    result.encoding = decoder.Encoding();
    return result;
}

/// The lines of a file's section, looked for from the top of the script.
SectionScan FileSectionScan(std::string_view script, std::string_view folder, std::string_view fileName) {
    return [script, section = EncodedFileSection(folder, fileName)](
               const std::function<void(std::string_view line)>& onLine) {
        return ScanSection(script, section, onLine);
    };
}

std::optional<DecodedSection> DecodeSectionToArchive(std::string_view script, std::string_view folder,
                                                     std::string_view fileName) {
    return DecodeToArchive(fileName, FileSectionScan(script, folder, fileName));
}

/// Extracts the archive into the folder; true when it wrote the named file.
bool ExtractArchive(const std::string& archivePath, std::string_view targetFolder, std::string_view fileName,
                    FolderIndex* targetIndex = nullptr) {
    TZLBArc2 archive;
    archive.TargetIndex = targetIndex;
    bool wroteIt = false;
    archive.OnFileExtracted = [&](const std::string& path) {
        wroteIt = wroteIt || SameTextAnsi(ExtractFileName(path), fileName);
    };
    archive.Open(archivePath);
    archive.ExtractAll(targetFolder);
    archive.Close();
    return wroteIt;
}

bool TargetFileExists(std::string_view folder, std::string_view fileName) {
    return FileExists(JoinPath(folder, fileName));
}

// ---- writing: the in-memory ini streamed to a temporary file beside the script

/// Writes the Base64 text of an archive as "n=line" lines.
class KeyLineWriter : public TLineOutputStream {
public:
    explicit KeyLineWriter(BufferedFileWriter& out) : TLineOutputStream(kAttachmentLineLength), out_(out) {}

protected:
    void WriteLine(std::string_view line) override {
        out_.Write(std::to_string(number_++));
        out_.Write("=");
        out_.Write(line);
        out_.Write("\r\n");
    }

private:
    BufferedFileWriter& out_;
    std::size_t number_ = 0;
};

void StreamArchiveLines(const std::string& archivePath, BufferedFileWriter& out) {
    int fd = OpenFileForReading(archivePath);
    if (fd < 0)
        throw EInOutError("Cannot read " + archivePath + ": " + LastErrorText(), GetLastError());
    std::string chunk(kEncodeChunk, '\0');
    KeyLineWriter lines(out);
    try {
        for (;;) {
            std::size_t filled = 0;
            while (filled < chunk.size()) {
                ssize_t got = ::read(fd, chunk.data() + filled, chunk.size() - filled);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    throw EInOutError("Cannot read " + archivePath, ErrorFromErrno(errno));
                if (got == 0)
                    break;
                filled += static_cast<std::size_t>(got);
            }
            if (filled == 0)
                break;
            lines.Write(Base64Encode(std::string_view(chunk.data(), filled)));
            if (filled < chunk.size())
                break;
        }
        lines.Flush();
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

/// A packed file waiting to be streamed into its section, in a folder of its
/// own that goes with it.
struct PackedArchive {
    std::unique_ptr<ScratchFolder> folder;
    std::string path;
};

/// Archives waiting to be streamed into their sections, by lower-cased section name.
using PendingArchives = std::map<std::string, std::shared_ptr<PackedArchive>>;

void SaveScript(std::string_view script, const MemIni& ini, const PendingArchives& pending) {
    // The whole script is written anew beside it and replaces it in one step.
    FileReplacement replacement(script);
    BufferedFileWriter out(replacement, std::string(script));
    for (const MemIni::Section& section : ini.sections()) {
        out.Write("[");
        out.Write(section.name);
        out.Write("]\r\n");
        for (const std::string& line : section.lines) {
            out.Write(line);
            out.Write("\r\n");
        }
        auto archive = pending.find(AnsiLowerCase(section.name));
        if (archive != pending.end())
            StreamArchiveLines(archive->second->path, out);
        out.Write("\r\n");
    }
    out.Commit();
}

MemIni::Section* FindSection(MemIni& ini, std::string_view name) {
    for (MemIni::Section& section : ini.sections())
        if (SameTextAnsi(section.name, name))
            return &section;
    return nullptr;
}

void EraseSections(MemIni& ini, std::string_view name) {
    auto& sections = ini.sections();
    std::erase_if(sections, [&](const MemIni::Section& s) { return SameTextAnsi(s.name, name); });
}

/// Adds the line to the section unless it holds it already. The script reader
/// ends a section at any line that begins with "[", a header without its "]"
/// too, so the line goes before the first such line, where it is read.
bool AddLineOnce(MemIni& ini, std::string_view section, std::string_view line) {
    MemIni::Section* target = FindSection(ini, section);
    if (!target)
        target = &ini.sections().emplace_back(MemIni::Section{std::string(section), {}});
    const auto end = std::find_if(target->lines.begin(), target->lines.end(),
                                  [](const std::string& have) { return have.starts_with('['); });
    if (std::any_of(target->lines.begin(), end, [&](const std::string& have) { return SameTextAnsi(have, line); }))
        return false;
    target->lines.emplace(end, line);
    return true;
}

/// The key lines of one section as MemIni::setValue writes them, for many
/// keys in a row: the section is found (or made at the end) on the first
/// write and its keys indexed, where setValue searches every section and
/// every key line for each key. Keys hold no "[" (attachment names are
/// plain), so the key lines end at the first line that begins with one,
/// whatever the key. Forget() after sections were erased.
class SectionKeyWriter {
public:
    SectionKeyWriter(MemIni& ini, std::string_view section) : ini_(ini), section_(section) {}

    void Set(std::string_view key, std::string_view value) {
        if (!at_)
            Index();
        std::vector<std::string>& lines = ini_.sections()[*at_].lines;
        std::string line(key);
        line.append("=").append(value);
        auto [place, added] = keys_.try_emplace(AnsiUpperCase(key), end_);
        if (added) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end_), std::move(line));
            ++end_;
        } else {
            lines[place->second] = std::move(line);
        }
    }

    void Forget() { at_.reset(); }

private:
    void Index() {
        std::vector<MemIni::Section>& sections = ini_.sections();
        auto found = std::find_if(sections.begin(), sections.end(),
                                  [&](const MemIni::Section& s) { return SameTextAnsi(s.name, section_); });
        if (found == sections.end())
            found = sections.insert(sections.end(), MemIni::Section{section_, {}});
        at_ = static_cast<std::size_t>(found - sections.begin());
        const std::vector<std::string>& lines = found->lines;
        keys_.clear();
        end_ = 0;
        for (; end_ < lines.size() && !TrimView(lines[end_]).starts_with('['); ++end_) {
            const std::size_t eq = lines[end_].find('=');
            if (eq != std::string::npos)
                keys_.try_emplace(AnsiUpperCase(std::string_view(lines[end_]).substr(0, eq)), end_);
        }
    }

    MemIni& ini_;
    std::string section_;
    std::optional<std::size_t> at_;
    std::size_t end_ = 0;
    std::unordered_map<std::string, std::size_t> keys_;  // upper-cased key -> its line
};

/// Packs one file into a new archive in a folder of its own.
std::shared_ptr<PackedArchive> PackFile(std::string_view file, std::uint64_t& archiveSize) {
    auto packed = std::make_shared<PackedArchive>();
    packed->folder = NewScratchFolder("arc");
    packed->path = JoinPath(packed->folder->path(), ChangeFileExt(ExtractFileName(file), ".arc"));
    TZLBArc2 archive;
    archive.CreateNew(packed->path);
    archive.AddFile(file);
    archive.Close();
    struct stat info {};
    if (::stat(packed->path.c_str(), &info) != 0)
        throw EInOutError("Cannot read " + packed->path, ErrorFromErrno(errno));
    archiveSize = static_cast<std::uint64_t>(info.st_size);
    return packed;
}

/// Loads the script as the in-memory ini does, leaving out the named sections.
bool LoadScriptWithout(std::string_view script, const std::vector<std::string>& skipped, MemIni& ini) {
    LineReader reader(script);
    if (!reader.isOpen())
        return false;
    bool skipping = false;
    std::string_view raw;
    while (reader.next(raw)) {
        std::string line = Trim(raw);
        if (!line.empty() && line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            std::string name = Trim(std::string_view(line).substr(1, line.size() - 2));
            skipping = std::any_of(skipped.begin(), skipped.end(),
                                   [&](const std::string& s) { return SameTextAnsi(s, name); });
        }
        if (!skipping)
            ini.addLine(line);
    }
    return !reader.failed();
}

std::uint64_t Base64Length(std::uint64_t bytes) { return (bytes * 8 + 5) / 6; }

/// Edits the script's ini as one whole write; false when the script cannot be read.
bool EditScript(std::string_view script, const std::function<bool(MemIni&)>& edit) {
    if (!FileExists(script))
        return false;
    MemIni ini;
    if (!ini.loadFile(script))
        return false;
    if (!edit(ini))
        return false;
    SaveScript(script, ini, {});
    return true;
}

}  // namespace

std::string EncodedFileSection(std::string_view folder, std::string_view fileName) {
    std::string section = "EncodedFile-";
    section.append(folder).append("-").append(fileName);
    return section;
}

bool IsPlainAttachmentName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || HasDriveLetter(name))
        return false;
    return name.find_first_of(std::string_view("/\\:\0\r\n", 6)) == std::string_view::npos &&
           name.find_first_of("[]=") == std::string_view::npos;
}

bool EncodeFile(std::string_view file, std::string_view scriptFile, std::string_view folder) {
    return EncodeFiles(scriptFile, {std::string(file)}, folder);
}

bool EncodeFiles(std::string_view scriptFile, const std::vector<std::string>& files, std::string_view folder) {
    RequirePlainName(folder);
    for (const std::string& file : files)
        RequirePlainName(ExtractFileName(file));
    if (!FileExists(scriptFile))
        return false;
    // Sections about to be replaced are never loaded: they may be large.
    std::vector<std::string> replaced;
    for (const std::string& file : files)
        replaced.push_back(EncodedFileSection(folder, ExtractFileName(file)));
    MemIni ini;
    if (!LoadScriptWithout(scriptFile, replaced, ini))
        return false;
    PendingArchives pending;
    SectionKeyWriter folderKeys(ini, folder);
    std::set<std::string> added;  // the sections of this call, upper-cased
    for (const std::string& file : files) {
        if (!FileExists(file))
            return false;
        std::string name = ExtractFileName(file);
        std::uint64_t archiveSize = 0;
        auto archive = PackFile(file, archiveSize);
        std::uint64_t characters = Base64Length(archiveSize);
        std::uint64_t lines = (characters + kAttachmentLineLength - 1) / kAttachmentLineLength;

        std::string section = EncodedFileSection(folder, name);
        // The sections replaced were left out when the script was read: only
        // a file of this call whose name differs in case only has one.
        if (!added.insert(AnsiUpperCase(section)).second) {
            EraseSections(ini, section);
            folderKeys.Forget();
        }
        // Listed by the first file, the folder stays listed for the others.
        if (pending.empty())
            AddLineOnce(ini, kEncodedFoldersSection, folder);
        folderKeys.Set(name, std::to_string(archiveSize) + "," + std::to_string(characters));
        ini.sections().push_back({section, {std::string(kLinesKey) + "=" + std::to_string(lines - 1)}});
        pending[AnsiLowerCase(section)] = std::move(archive);
    }
    SaveScript(scriptFile, ini, pending);
    return true;
}

bool DecodeFile(std::string_view scriptFile, std::string_view folder, std::string_view fileName,
                std::string_view targetFolder) {
    RequirePlainName(folder);
    RequirePlainName(fileName);
    if (!FileExists(scriptFile) || !DirectoryExists(targetFolder))
        return false;
    auto decoded = DecodeSectionToArchive(scriptFile, folder, fileName);
    if (!decoded)
        return false;
    return ExtractArchive(decoded->archive, targetFolder, fileName);
}

std::string ResolveLinkScript(std::string_view scriptFile) {
    if (!SameTextAnsi(ExtractFileExt(scriptFile), ".link"))
        return std::string(scriptFile);
    std::string linked = Trim(ReadScriptValue(scriptFile, "Main", "link").value_or(""));
    if (!linked.empty() && !IsAbsolutePath(linked) && !HasDriveLetter(linked) && !FileExists(linked)) {
        std::string beside = JoinPath(ExtractFileDir(scriptFile), linked);
        if (FileExists(beside))
            return beside;
    }
    return linked;
}

namespace {
/// ExtractFile once the script is found, its section's lines handed on by `scan`.
bool ExtractScanned(const std::string& script, std::string_view fileName, std::string_view targetFolder,
                    const ConfirmOverwrite& confirm, const SectionScan& scan, FolderIndex* targetIndex = nullptr) {
    if (script.empty() || !FileExists(script))
        return false;
    std::string target = JoinPath(targetFolder, fileName);
    if (confirm && FileExists(target) && !confirm(target))
        return false;
    auto decoded = DecodeToArchive(fileName, scan);
    if (!decoded || !SameTextAnsi(decoded->encoding, kBuiltinCodec))
        return false;
    if (!ForceDirectories(targetFolder) || !DirectoryExists(targetFolder))
        return false;
    return ExtractArchive(decoded->archive, targetFolder, fileName, targetIndex);
}
}  // namespace

bool ExtractFile(std::string_view scriptFile, std::string_view folder, std::string_view fileName,
                 std::string_view targetFolder, const ConfirmOverwrite& confirm) {
    RequirePlainName(folder);
    RequirePlainName(fileName);
    const std::string script = ResolveLinkScript(scriptFile);
    return ExtractScanned(script, fileName, targetFolder, confirm, FileSectionScan(script, folder, fileName));
}

namespace {
// The files in the order the folder lists them, as ExtractFile would take
// them one by one; their sections are found in one pass over the script.
bool ExtractEach(std::string_view scriptFile, std::string_view folder, std::string_view targetFolder,
                 bool skipExisting) {
    RequirePlainName(folder);
    std::string script = ResolveLinkScript(scriptFile);
    if (script.empty() || !DirectoryExists(targetFolder))
        return false;
    auto files = AttachedFiles(script, folder);
    if (!files)
        return false;
    std::vector<std::string> sections;
    sections.reserve(files->size());
    for (const std::string& name : *files) sections.push_back(EncodedFileSection(folder, name));
    SectionIndex index(script, sections);
    // The target folder is read once, not once for each new file in it.
    std::optional<FolderIndex> target = FolderIndex::Read(ResolvePath(IncludeTrailingPathDelimiter(targetFolder)));
    FolderIndex* targetIndex = target ? &*target : nullptr;
    for (std::size_t i = 0; i < files->size(); ++i) {
        const std::string& name = (*files)[i];
        // No entry of the name in any letter case: no file of it either.
        const bool mayExist = !targetIndex || !IsPlainAttachmentName(name) || targetIndex->Find(name).has_value();
        if (skipExisting && mayExist && TargetFileExists(targetFolder, name))
            continue;
        RequirePlainName(name);
        const bool extracted =
            ExtractScanned(script, name, targetFolder, nullptr,
                           [&](const std::function<void(std::string_view line)>& onLine) {
                               return index.Scan(sections[i], onLine);
                           },
                           targetIndex);
        if (!extracted)
            return false;
    }
    return true;
}
}  // namespace

bool ExtractAllFiles(std::string_view scriptFile, std::string_view folder, std::string_view targetFolder) {
    return ExtractEach(scriptFile, folder, targetFolder, false);
}

bool ExtractAllFilesIfNotExist(std::string_view scriptFile, std::string_view folder, std::string_view targetFolder) {
    return ExtractEach(scriptFile, folder, targetFolder, true);
}

std::optional<std::vector<std::string>> AttachedFiles(std::string_view scriptFile, std::string_view folder) {
    std::vector<std::string> names;
    ScanResult scan = ScanSection(scriptFile, folder, [&](std::string_view line) {
        if (auto kv = SplitKeyLine(line))
            names.emplace_back(kv->key);
    });
    if (scan == ScanResult::NoFile)
        return std::nullopt;
    return names;
}

std::vector<std::string> AttachmentFolders(std::string_view scriptFile) {
    std::vector<std::string> folders;
    ScanSection(scriptFile, kEncodedFoldersSection, [&](std::string_view line) { folders.emplace_back(line); });
    return folders;
}

bool AttachedFileExists(std::string_view scriptFile, std::string_view folder, std::string_view fileName) {
    auto files = AttachedFiles(scriptFile, folder);
    if (!files)
        return false;
    bool listed = false;
    for (const std::string& name : *files)
        listed = listed || SameTextAnsi(name, fileName);
    return listed && ScanSection(scriptFile, EncodedFileSection(folder, fileName), [](std::string_view) {}) ==
                         ScanResult::Found;
}

bool AddAttachmentFolder(std::string_view scriptFile, std::string_view folder) {
    RequirePlainName(folder);
    return EditScript(scriptFile, [&](MemIni& ini) {
        AddLineOnce(ini, kEncodedFoldersSection, folder);
        return true;
    });
}

bool DeleteAttachedFile(std::string_view scriptFile, std::string_view folder, std::string_view fileName) {
    return EditScript(scriptFile, [&](MemIni& ini) {
        while (ini.deleteKey(folder, fileName)) {
        }
        EraseSections(ini, EncodedFileSection(folder, fileName));
        return true;
    });
}

bool DeleteAttachmentFolder(std::string_view scriptFile, std::string_view folder) {
    return EditScript(scriptFile, [&](MemIni& ini) {
        std::vector<std::string> sections;
        if (const MemIni::Section* files = FindSection(ini, folder))
            for (const std::string& line : files->lines)
                if (auto kv = SplitKeyLine(line))
                    sections.push_back(EncodedFileSection(folder, kv->key));
        for (const std::string& section : sections)
            EraseSections(ini, section);
        EraseSections(ini, folder);
        if (MemIni::Section* folders = FindSection(ini, kEncodedFoldersSection)) {
            std::erase_if(folders->lines, [&](const std::string& line) { return SameTextAnsi(line, folder); });
            if (folders->lines.empty())
                EraseSections(ini, kEncodedFoldersSection);
        }
        return true;
    });
}

bool OpenAttachedFile(std::string_view scriptFile, std::string_view folder, std::string_view fileName) {
    ScratchFolder scratch("open");
    if (scratch.path().empty())
        throw EInOutError("Cannot create a temporary folder: " + LastErrorText(), GetLastError());
    const std::string target = scratch.path();
    if (!ExtractFile(scriptFile, folder, fileName, target))
        return false;
    scratch.Keep();
    // The desktop's opener may hand the file to a program that is already
    // running and return at once, so the copy cannot be deleted when the wait
    // ends; it goes with the private temporary folder when the program exits.
    return ShellExecuteAndWait(JoinPath(target, fileName), "", target, true, true);
}

std::optional<std::string> AuthorLogoBytes(std::string_view scriptFile) {
    const auto attached = [scriptFile](const std::string& name) {
        return !name.empty() && IsPlainAttachmentName(name) &&
               ScanSection(scriptFile, EncodedFileSection(kAuthorFolder, name), [](std::string_view) {}) ==
                   ScanResult::Found;
    };
    try {
        std::string name = Trim(ReadScriptValue(scriptFile, kAuthorFolder, "Logo").value_or(""));
        if (!attached(name))
            name = "authorlogo.jpg";
        // Most scripts carry no logo; a build shows the logo of each script
        // it runs, so those cost no scratch folder.
        if (!attached(name))
            return std::nullopt;
        const auto scratch = NewScratchFolder("logo");
        if (!DecodeFile(scriptFile, kAuthorFolder, name, scratch->path()))
            return std::nullopt;
        return ReadFileBytes(JoinPath(scratch->path(), name));
    } catch (const std::exception&) {
        // A damaged logo is no reason to fail showing the script.
        return std::nullopt;
    }
}

}  // namespace qs
