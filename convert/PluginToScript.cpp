/*
 * Turns a plugin's INF-style file into the text of a script. ConvertInf runs an InfConverter,
 * which reads every section once into PluginSections, takes the Strings sections as variables,
 * then converts each section kind in a fixed order; each non-empty result becomes a body section
 * plus a Run call. The order matters because WinntDirectories adds the directory ids and folder
 * variables that copying and path mapping read later. Afterwards placeholders are replaced
 * everywhere, flags gathered during conversion choose checks and support sections, and the parts
 * are joined as header, [Variables], [Process] (checks, then calls) and body.
 * ConvertPluginToScript writes that text to a file.
 */
#include "convert/PluginToScript.h"

#include "convert/PluginName.h"
#include "convert/SetupDirectoryIds.h"
#include "convert/StartMenuFile.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/LineReader.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "platform/Text.h"

#include <map>
#include <memory>
#include <set>

namespace qs {

namespace {

constexpr std::string_view kSoftwareHive = "%TargetDir%\\i386\\System32\\config\\software";
constexpr std::string_view kSetupRegHive = "%TargetDir%\\i386\\System32\\setupreg.hiv";
constexpr std::string_view kDefaultHive = "%TargetDir%\\i386\\System32\\config\\default";
// The two DelReg paths spell Config with a capital; HiveNameFor keeps only the file name, so they
// load under the same hive names as the AddReg paths.
constexpr std::string_view kSoftwareDelHive = "%TargetDir%\\i386\\System32\\Config\\software";
constexpr std::string_view kDefaultDelHive = "%TargetDir%\\i386\\System32\\Config\\default";

// Menus nest through popups; files from outside may nest them without end.
constexpr int kMaxMenuDepth = 32;

// Splits at commas outside double quotes; each field is trimmed, then loses
// its quotes ("" inside quotes stands for one double quote).
std::vector<std::string> SplitQuotedFields(std::string_view line) {
    // Starts with one empty field, so an empty line yields one empty field and fields[0] always
    // exists for callers. Example: a, "b,c" , "x""y" gives a, then b,c, then x"y.
    std::vector<std::string> raw(1);
    bool quoted = false;
    for (char c : line) {
        // This first pass only tracks quoting to find the splitting commas; it keeps the quote
        // characters, which the second pass removes.
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
            raw.emplace_back();
        else
            raw.back() += c;
    }
    std::vector<std::string> fields;
    for (const std::string& piece : raw) {
        const std::string trimmed = Trim(piece);
        std::string field;
        bool inside = false;
        for (size_t i = 0; i < trimmed.size(); ++i) {
            // A quote that is not a doubled quote inside a quoted part only toggles the state and
            // is dropped, so a"b outside quotes becomes ab.
            if (trimmed[i] != '"') {
                field += trimmed[i];
            } else if (inside && i + 1 < trimmed.size() && trimmed[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                inside = !inside;
            }
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

std::string RemoveChar(std::string_view text, char c) {
    std::string out;
    for (char ch : text)
        if (ch != c)
            out += ch;
    return out;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Text that goes inside a quoted fragment of a script line: a double quote
// would end the fragment early and a percent sign would be expanded.
std::string EscapeForFragment(std::string_view text) {
    // #$q and #$p contain no quote or percent sign, so the second replacement cannot alter what
    // the first wrote. Example: 50% "x" becomes 50#$p #$qx#$q.
    std::string out = ReplaceAll(text, "\"", "#$q");
    return ReplaceAll(out, "%", "#$p");
}

// A registry value name without trailing blanks and points and without any
// part in parentheses, repeated until nothing more goes.
std::string CleanValueName(std::string value) {
    // Example: Name (x). (y) loses both parenthesised parts, giving "Name . ", then its trailing
    // blanks and points, giving Name; the next pass changes nothing and returns it. An unclosed
    // "(" keeps the rest of the text as it is.
    for (;;) {
        std::string cleaned;
        for (size_t i = 0; i < value.size();) {
            if (value[i] != '(') {
                cleaned += value[i++];
                continue;
            }
            const size_t close = value.find(')', i);
            if (close == std::string::npos) {
                cleaned.append(value, i);
                break;
            }
            i = close + 1;
        }
        while (!cleaned.empty() && (cleaned.back() == ' ' || cleaned.back() == '.'))
            cleaned.pop_back();
        if (cleaned == value)
            return value;
        value = std::move(cleaned);
    }
}

// Compared ignoring ASCII case, so 0X1 counts too; these are the types whose data EmitAddRegEntry
// writes as quoted text and that ConvertAddReg tests for shortcuts.
bool IsStringType(std::string_view type) {
    for (std::string_view known : {"0x1", "0x2", "0x3", "0x5", "0x6", "0x7"})
        if (SameTextAscii(type, known))
            return true;
    return false;
}

// The plugin's sections, read in one pass: a plugin may hold many thousands
// of sections, and reading the file again for each would take quadratic time.
// The rules are the script reader's: a line that begins with "[" and ends
// with "]" is a header; a section's occurrences are joined in file order;
// lines that are empty or begin with ";" after trimming are left out.
class PluginSections {
public:
    // Lines before the first header belong to no section and are dropped. A header must fill the
    // untrimmed line, so "[A] " with a trailing blank is kept as an ordinary line of the current
    // section. Kept lines are stored untrimmed.
    explicit PluginSections(std::string_view file) {
        LineReader reader(file);
        std::string line;
        std::vector<std::string>* current = nullptr;
        while (reader.next(line)) {
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                const std::string name = line.substr(1, line.size() - 2);
                // Keys are lower-cased so that differently cased headers share one list; names_
                // keeps the first spelling, in first-seen order, which is the order
                // FindInfSections later returns.
                auto [entry, added] = lines_.try_emplace(AsciiLowerCase(name));
                if (added)
                    names_.push_back(name);
                current = &entry->second;
                continue;
            }
            const std::string trimmed = Trim(line);
            if (current && !trimmed.empty() && trimmed.front() != ';')
                current->push_back(line);
        }
    }
    const std::vector<std::string>& Names() const { return names_; }
    const std::vector<std::string>& Section(const std::string& name) const {
        // A name never seen gets this shared empty list, so the returned reference stays valid.
        static const std::vector<std::string> none;
        auto found = lines_.find(AsciiLowerCase(name));
        return found == lines_.end() ? none : found->second;
    }

private:
    std::vector<std::string> names_;
    std::map<std::string, std::vector<std::string>> lines_;
};

// Holds one conversion's state. The output is built in separate line lists (header, variables,
// checks, calls, body) that Convert joins at the end, and flags set while sections are converted
// decide which checks and support sections get added. One object converts one file once.
class InfConverter {
public:
    InfConverter(std::string_view infFile, bool macroForm)
        : infFile_(ResolvePath(infFile)), pluginDir_(ExtractFileDir(infFile_)), macroForm_(macroForm) {}

    void Convert(std::vector<std::string>& out);

private:
    using Lines = std::vector<std::string>;

    void ReadStringsTable();
    void ConvertKind(std::string_view kind);
    void ConvertSection(std::string_view kind, const std::string& section, const Lines& entries);
    void EmitSectionCall(const std::string& section);
    void ApplyPlaceholders();
    void AddChecksAndSupportSections();
    // Each check goes to the front, so checks come out in the reverse of the order they were
    // added.
    void AddCheck(std::string line) { checks_.insert(checks_.begin(), std::move(line)); }
    void Warn(std::string text) { warnings_.push_back(std::move(text)); }
    // Unlike Warn, this also marks the conversion as failed, which later adds an Exit line among
    // the checks.
    void Fail(std::string text) {
        failed_ = true;
        Warn(std::move(text));
    }

    void ConvertWinntDirectories(const Lines& entries, Lines& out);
    void ConvertCopyFiles(bool folders, const Lines& entries, Lines& out);
    void ConvertDelReg(std::string_view hive, const Lines& entries, Lines& out);
    void ConvertAddReg(std::string_view hive, const Lines& entries, Lines& out);
    void ConvertAddLine(const Lines& entries, Lines& out);
    void ConvertSetValue(const Lines& entries, Lines& out);
    void ConvertAppend(const Lines& entries, Lines& out);
    void ConvertNu2MenuItems(TNu2MenuList& menus, const std::string& menuId, const std::string& folder, Lines& out,
                             std::set<const TNu2Menu*>& visited, int depth);
    bool EmitAddRegEntry(const std::string& line, const std::vector<std::string>& fields, Lines& out);
    void EmitShortcut(const std::vector<std::string>& fields, Lines& out);

    std::string HiveNameFor(std::string_view hive) const;
    void EmitHiveLoad(std::string_view hive, Lines& out) const;
    void EmitHiveUnload(std::string_view hive, Lines& out) const;
    std::string DirectoryFor(std::string_view id) const;
    std::string CopyTarget(const std::vector<std::string>& fields) const;
    std::string WithPlaceholders(std::string_view text) const;
    std::string LeadingFolderVariable(std::string_view path) const;
    bool IsPluginRelativePath(std::string_view path) const;
    bool MapInfPath(std::string_view path, std::string& mapped) const;
    bool RelativeToRoot(std::string_view path, std::string_view root, std::string& relative) const;
    bool FileInPluginFolder(std::string_view name) const;

    std::string infFile_;
    std::string pluginDir_;
    bool macroForm_;
    std::unique_ptr<PluginSections> sections_;
    // Directory id to folder variable; starts with SetupDirectoryIds and gains one row per
    // WinntDirectories entry, which CopyTarget looks up.
    std::vector<std::pair<std::string, std::string>> directoryIds_;
    // The plugin's folder text with quotes removed, paired with its variable; MapInfPath and
    // LeadingFolderVariable use it to rewrite paths that begin with that folder.
    std::vector<std::pair<std::string, std::string>> folderVariables_;
    std::vector<std::pair<std::string, std::string>> placeholders_;
    // Strings-table entries as "%name%=value"; IsPluginRelativePath splits them at "%=" to
    // substitute values before checking a path.
    Lines strings_;
    // "%id_dir%=path" lines, written to [Variables] in reverse order of their rows.
    Lines directoryVariables_;
    Lines header_;
    Lines checks_;
    Lines calls_;
    Lines body_;
    Lines warnings_;
    int shortcutSections_ = 0;
    bool needsInfCopy_ = false;
    bool needsAppendCopy_ = false;
    bool usesLanguage_ = false;
    // Set by ConvertAddReg to the shortcut section it just wrote; ConvertSection emits that
    // section's call after the registry section's call and then clears it.
    std::string pendingShortcuts_;
    bool needsRegExpander_ = false;
    bool usesLocProgNam_ = false;
    bool usesSourceBuild_ = false;
    bool failed_ = false;
};

// A missing file leaves out untouched, and ConvertPluginToScript reads the resulting empty list as
// file not found; a completed conversion adds at least the header and [Process] lines.
void InfConverter::Convert(std::vector<std::string>& out) {
    if (!FileExists(infFile_))
        return;
    directoryIds_ = SetupDirectoryIds();
    // These are replaced wherever "@" occurs: in all output by ApplyPlaceholders, and in single
    // paths by WithPlaceholders before those paths are checked.
    placeholders_ = {{"@Program@", "Quillstack"},      {"@Version@", "078"},
                     {"@IsoFile@", "%ISOFile%"},       {"@OutDir@", "%TargetDir%"},
                     {"@PluginDir@", "%ScriptDir%"},   {"@PluginFile@", "%ScriptFile%"},
                     {"@Language@", "%target_Lng%"},   {"@Build@", "%source_Build%"},
                     {"@SourcePath@", "%SourceDir%"}};
    sections_ = std::make_unique<PluginSections>(infFile_);

    std::string title = ReadPluginName(infFile_);
    if (title.empty())
        title = "Convert";
    header_ = {"[Main]",       "Title=" + title,
               "Type=script",  "Selected=True",
               "Level=5",      "Author=Quillstack Version 078",
               "Credits=PEBuilder plugin " + ExtractFileName(infFile_)};

    ReadStringsTable();
    // WinntDirectories comes first because the copy kinds and path mapping read the ids and folder
    // variables it adds; the calls list follows this order of kinds, whatever the order of
    // sections in the file.
    for (std::string_view kind : {"WinntDirectories", "SourceDisksFolders", "SourceDisksFiles", "Software.DelReg",
                                  "Default.DelReg", "Software.AddReg", "SetupReg.AddReg", "Default.AddReg", "AddLine",
                                  "SetValue", "Append"})
        ConvertKind(kind);
    // This runs before the checks are chosen because it sets usesLanguage_. Checks and warnings
    // added afterwards never have placeholders replaced.
    ApplyPlaceholders();
    AddChecksAndSupportSections();

    out.insert(out.end(), header_.begin(), header_.end());
    out.emplace_back();
    if (!directoryVariables_.empty() || !strings_.empty()) {
        out.emplace_back("[Variables]");
        out.insert(out.end(), strings_.begin(), strings_.end());
        out.insert(out.end(), directoryVariables_.rbegin(), directoryVariables_.rend());
        out.emplace_back();
    }
    out.emplace_back("[Process]");
    out.insert(out.end(), checks_.begin(), checks_.end());
    out.insert(out.end(), calls_.begin(), calls_.end());
    out.emplace_back();
    out.insert(out.end(), body_.begin(), body_.end());
}

void InfConverter::ReadStringsTable() {
    // Every section whose name starts with Strings counts. All double quotes are removed before
    // the split, so Name = "a=b" becomes %Name%=a=b; lines with no "=" or an empty name are
    // skipped.
    for (const std::string& section : FindInfSections(sections_->Names(), "Strings")) {
        for (const std::string& line : sections_->Section(section)) {
            // Only the first "=" separates the name; the value keeps its own.
            const std::string text = RemoveChar(line, '"');
            const size_t equals = text.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string name = Trim(std::string_view(text).substr(0, equals));
            if (!name.empty())
                strings_.push_back("%" + name + "%=" + Trim(std::string_view(text).substr(equals + 1)));
        }
    }
}

void InfConverter::ConvertKind(std::string_view kind) {
    for (const std::string& section : FindInfSections(sections_->Names(), kind))
        ConvertSection(kind, section, sections_->Section(section));
}

// Sections are picked by prefix but kind is compared exactly here, so each branch gets every
// section whose name starts with its kind. A section that produced no lines leaves no trace in the
// body or the calls.
void InfConverter::ConvertSection(std::string_view kind, const std::string& section, const Lines& entries) {
    Lines out;
    if (kind == "WinntDirectories")
        ConvertWinntDirectories(entries, out);
    else if (kind == "SourceDisksFolders")
        ConvertCopyFiles(true, entries, out);
    else if (kind == "SourceDisksFiles")
        ConvertCopyFiles(false, entries, out);
    else if (kind == "Software.DelReg")
        ConvertDelReg(kSoftwareDelHive, entries, out);
    else if (kind == "Default.DelReg")
        ConvertDelReg(kDefaultDelHive, entries, out);
    else if (kind == "Software.AddReg")
        ConvertAddReg(kSoftwareHive, entries, out);
    else if (kind == "SetupReg.AddReg")
        ConvertAddReg(kSetupRegHive, entries, out);
    else if (kind == "Default.AddReg")
        ConvertAddReg(kDefaultHive, entries, out);
    else if (kind == "AddLine")
        ConvertAddLine(entries, out);
    else if (kind == "SetValue")
        ConvertSetValue(entries, out);
    else if (kind == "Append")
        ConvertAppend(entries, out);
    if (out.empty())
        return;
    body_.push_back("[" + section + "]");
    body_.insert(body_.end(), out.begin(), out.end());
    // The registry section's call comes first, then the call for its shortcut section, so
    // shortcuts run after the values are written.
    EmitSectionCall(section);
    if (!pendingShortcuts_.empty()) {
        EmitSectionCall(pendingShortcuts_);
        pendingShortcuts_.clear();
    }
}

// A name whose fifth character from the end is a point, such as Copy.ab12, runs only when
// %source_Build% equals its last four characters (ab12), and this makes the plugin check that the
// variable exists; other names run unconditionally.
void InfConverter::EmitSectionCall(const std::string& section) {
    if (section.size() >= 5 && section[section.size() - 5] == '.') {
        calls_.push_back("If,%source_Build%,Equal," + section.substr(section.size() - 4) + ",Run,%ScriptFile%," +
                         section);
        usesSourceBuild_ = true;
    } else {
        calls_.push_back("Run,%ScriptFile%," + section);
    }
}

// Only lines holding "@" are touched, and only those are searched for %target_Lng%; a line that
// already held %target_Lng% without any "@" does not set usesLanguage_.
void InfConverter::ApplyPlaceholders() {
    auto apply = [this](Lines& lines) {
        for (std::string& line : lines) {
            if (line.find('@') == std::string::npos)
                continue;
            for (const auto& [name, value] : placeholders_)
                line = ReplaceTextAnsi(line, name, value);
            if (line.find("%target_Lng%") != std::string::npos)
                usesLanguage_ = true;
        }
    };
    apply(header_);
    apply(strings_);
    apply(directoryVariables_);
    apply(calls_);
    apply(body_);
}

// Because AddCheck puts each line at the front, the output order reverses this code: warning
// echoes first (the last warning first), then the Exit for a failed conversion, the RegExpander
// check, the AddVariables line, and the NotExistVar checks last, so infconvert.ini can define
// variables before they are tested.
void InfConverter::AddChecksAndSupportSections() {
    if (needsInfCopy_) {
        AddCheck("If,NotExistVar,%spFile%,Exit,\"You must define %spFile% to use this plugin!\"");
        AddCheck("If,NotExistVar,%drFile%,Exit,\"You must define %drFile% to use this plugin!\"");
        // The Inf-Copy and Load-Driver support sections are added once, however many entries use
        // them; Inf-Copy receives the name as #1 and the target as #2 from ConvertCopyFiles' Run
        // lines.
        body_.insert(body_.end(),
                     {"", "[Inf-Copy]", "StrFormat,path,#2,%pth%", "If,NotExistDir,%pth%,DirMake,%pth%",
                      "StrFormat,RTrim,#1,1,%short%", "StrFormat,Right,#1,1,%right%",
                      "Run,%ScriptFile%,Load-Driver,%short%,%right%,#2", "", "[Load-Driver]",
                      "If,ExistFile,\"%source_win%\\%spFile%\",ShellExecute,\"hide\",\"expand.exe\",\"#$q%source_win%"
                      "\\%spFile%#$q -F:#1#2 #$q#3#$q\"",
                      "If,NotExistFile,#3,ShellExecute,\"hide\",\"expand.exe\",\"#$q%source_win%\\%drFile%#$q -F:#1 "
                      "#$q#3#$q\"",
                      "If,NotExistFile,#3,If,ExistFile,%source_win%\\#1*,CopyOrExpand,%source_win%\\#1#2,#3"});
    }
    if (usesLanguage_)
        AddCheck("If,NotExistVar,%target_Lng%,Exit,\"You must define %target_Lng% to use this plugin!\"");
    if (usesSourceBuild_)
        AddCheck("If,NotExistVar,%source_Build%,Exit,\"You must define %source_Build% to use this plugin!\"");
    if (usesLocProgNam_) {
        AddCheck("If,NotExistVar,%LocProgNam%,Exit,\"You must define %LocProgNam% to use this plugin!\"");
        AddCheck("If,NotExistVar,%LocProgSM%,Exit,\"You must define %LocProgSM% to use this plugin!\"");
    }
    if (needsAppendCopy_) {
        body_.insert(body_.end(), {"", "[Append-Copy]", "If,NotExistFile,%TargetDir%\\#1,FileCreateBlank,%TargetDir%\\#1",
                                   "ShellExecute,Hide,cmd.exe,\"/c copy /y #$q%TargetDir%\\#1#$q + "
                                   "#$q%ScriptDir%\\#2#$q #$q%TargetDir%\\#1#$q\""});
    }
    if (needsInfCopy_ || usesLanguage_ || usesSourceBuild_ || usesLocProgNam_)
        AddCheck("If,ExistFile,%ProjectDir%\\infconvert.ini,AddVariables,%ProjectDir%\\infconvert.ini,variables");
    if (needsRegExpander_)
        AddCheck("If,NotExistFile,%target_sys%\\RegExpander.exe,Exit,\"This plugin needs RegExpander.exe on the target!\"");
    if (failed_)
        AddCheck("Exit,\"This plugin could not be converted correctly to Quillstack syntax. Please check the .INF!\"");
    for (const std::string& warning : warnings_)
        AddCheck("Echo,\"" + EscapeForFragment(warning) + "\",WARN");
}

// Each entry reads id=folder with an optional second field; blanks become #$s before splitting,
// and a second field of exactly 1 puts the folder below %TargetDir%\I386. Example in macro form:
// tools=programs\X gives %tools_dir%=%target_prog%\X and a DirMake line, and later paths starting
// with programs\X map to %tools_dir%.
void InfConverter::ConvertWinntDirectories(const Lines& entries, Lines& out) {
    out.emplace_back("Echo,\"Making new directories..\"");
    for (const std::string& entry : entries) {
        const std::string trimmed = Trim(entry);
        if (trimmed.empty() || trimmed.front() == ';')
            continue;
        const std::vector<std::string> fields = SplitString(ReplaceAll(trimmed, " ", "#$s"), ',');
        const size_t equals = fields[0].find('=');
        const std::string id = equals == std::string::npos ? std::string() : Trim(fields[0].substr(0, equals));
        if (id.empty()) {
            Warn("Syntax: " + entry);
            continue;
        }
        const std::string folder = fields[0].substr(equals + 1);
        // The folder comes from the plugin: it must stay inside the target.
        if (folder != "\"\"" && !IsPluginRelativePath(RemoveChar(folder, '"'))) {
            Fail("Unsafe name: " + entry);
            continue;
        }
        const std::string base = fields.size() > 1 && fields[1] == "1" ? "%TargetDir%\\I386" : "%TargetDir%";
        // An empty folder ("") makes the id name the base folder itself, with no DirMake line.
        const bool emptyFolder = folder == "\"\"";
        std::string path = RemoveChar(emptyFolder ? base : base + "\\" + folder, '"');
        if (macroForm_)
            path = ReplaceTextAnsi(path, "%TargetDir%\\programs", "%target_prog%");
        const std::string variable = "%" + AnsiLowerCase(id) + "_dir%";
        directoryVariables_.push_back(variable + "=" + path);
        if (!emptyFolder)
            out.push_back("DirMake," + path);
        directoryIds_.emplace_back(id, variable);
        folderVariables_.emplace_back(RemoveChar(folder, '"'), variable);
    }
    // If only the opening Echo remains, no entry produced a folder line and the section is
    // dropped; the variables and ids recorded above stay.
    if (out.size() == 1)
        out.clear();
}

std::string InfConverter::DirectoryFor(std::string_view id) const {
    // Later rows win: a plugin may give a known id a folder of its own.
    for (auto row = directoryIds_.rbegin(); row != directoryIds_.rend(); ++row)
        if (SameTextAnsi(row->first, id))
            return row->second;
    return {};
}

// fields[0] is a directory id and fields[1] an optional new name. system32 is replaced before
// I386, or the shorter pattern would leave %target_win%\system32. Example: an id mapped to
// %TargetDir%\I386\system32 with new name a.dll gives "%target_sys%\a.dll"; an unknown id gives an
// empty string.
std::string InfConverter::CopyTarget(const std::vector<std::string>& fields) const {
    std::string folder = DirectoryFor(Trim(RemoveChar(fields[0], '"')));
    if (folder.empty())
        return {};
    folder = ReplaceTextAnsi(folder, "%TargetDir%\\I386\\system32", "%target_sys%");
    folder = ReplaceTextAnsi(folder, "%TargetDir%\\I386", "%target_win%");
    const std::string newName = fields.size() > 1 ? Trim(RemoveChar(fields[1], '"')) : std::string();
    return Quoted(newName.empty() ? folder : folder + "\\" + newName);
}

// Plugin names use backslashes; they become slashes before being joined to the plugin folder and
// tested.
bool InfConverter::FileInPluginFolder(std::string_view name) const {
    return FileExists(JoinPath(pluginDir_, ReplaceAll(name, "\\", "/")));
}

// Entries read name=dirid with an optional new name, and a ";" comment may follow the "=". Each
// becomes a copy of a whole folder, a copy of a file present in the plugin folder, a warning for a
// missing file under files\, or, for any other name, a Run of the Inf-Copy support section.
void InfConverter::ConvertCopyFiles(bool folders, const Lines& entries, Lines& out) {
    out.emplace_back(folders ? "Echo,\"Copying directories..\"" : "Echo,\"Copying files..\"");
    for (const std::string& entry : entries) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = Trim(RemoveChar(std::string_view(entry).substr(0, equals), '"'));
        std::string value = entry.substr(equals + 1);
        value = value.substr(0, value.find(';'));
        const std::vector<std::string> fields = SplitString(value, ',');
        if (name.empty() || Trim(RemoveChar(fields[0], '"')).empty())
            continue;
        const std::string newName = fields.size() > 1 ? Trim(RemoveChar(fields[1], '"')) : std::string();
        const std::string target = CopyTarget(fields);
        // Names come from the plugin: they must stay inside the plugin's
        // folder and the target folder.
        if (!IsPluginRelativePath(name) || (!newName.empty() && !IsPluginRelativePath(newName))) {
            Fail("Unsafe name: " + entry);
            continue;
        }
        // Safety is tested before the target, so an unsafe name is reported as unsafe even when
        // its id is unknown.
        if (target.empty()) {
            Fail("Syntax: " + entry);
            continue;
        }
        if (folders) {
            // name is not empty here, because empty names were skipped above, so back() is
            // defined.
            const bool endsWithSeparator = name.back() == '\\' || name.back() == '/';
            out.push_back("FileCopy,\"%ScriptDir%\\" + name + (endsWithSeparator ? "" : "\\") + "*.*\"," + target);
        } else if (FileInPluginFolder(name)) {
            out.push_back("FileCopy,\"%ScriptDir%\\" + name + "\"," + target);
        } else if (StartsTextAnsi(name, "files\\") || StartsTextAnsi(name, "files/")) {
            Warn("Missing: " + name);
        } else {
            out.push_back("Run,%ScriptFile%,Inf-Copy," + name + "," + target);
            needsInfCopy_ = true;
        }
    }
    if (out.size() == 1)
        out.clear();
}

// Example: setupreg.hiv gives Tmp_setupreg_hiv; in macro form that becomes HKLM, software becomes
// HKU and default becomes HKCU, and any other file keeps its Tmp_ name.
std::string InfConverter::HiveNameFor(std::string_view hive) const {
    std::string name = "Tmp_" + ExtractFileName(hive);
    for (char& c : name)
        if (c == '.' || c == ' ' || c == ',')
            c = '_';
    if (!macroForm_)
        return name;
    // The default hive's file is "default" in lower case; the match ignores
    // case so that it maps like the other two.
    if (SameTextAscii(name, "Tmp_software"))
        return "HKU";
    if (SameTextAscii(name, "Tmp_setupreg_hiv"))
        return "HKLM";
    if (SameTextAscii(name, "Tmp_Default"))
        return "HKCU";
    return name;
}

void InfConverter::EmitHiveLoad(std::string_view hive, Lines& out) const {
    out.push_back("Echo,\"Loading registry hive: [" + std::string(hive) + "]\"");
    out.push_back("Hive_Load," + HiveNameFor(hive));
}

void InfConverter::EmitHiveUnload(std::string_view hive, Lines& out) const {
    out.push_back("Hive_Unload," + HiveNameFor(hive));
    out.emplace_back();
}

// Each entry is a key with an optional value name; more fields or an empty key give a warning. The
// hive is loaded before the first good entry and unloaded once after the last, so a section
// without a good entry emits nothing and is dropped.
void InfConverter::ConvertDelReg(std::string_view hive, const Lines& entries, Lines& out) {
    for (const std::string& entry : entries) {
        const std::vector<std::string> fields = SplitQuotedFields(entry);
        if (fields.size() > 2 || fields[0].empty()) {
            Warn("Syntax: " + entry);
            continue;
        }
        if (out.empty()) {
            EmitHiveLoad(hive, out);
            out.emplace_back("Echo,\"Deleting keys on registry hive..\"");
        }
        const std::string valueName = fields.size() > 1 ? fields[1] : std::string();
        out.push_back("reg_del,\"%reg%\\" + fields[0] + "\",\"" + valueName + "\"");
    }
    if (!out.empty())
        EmitHiveUnload(hive, out);
}

// Fields are type, key, value name and data. Without data, only type 0x0 is written, as the key
// alone or as key and value name. String types quote each data field and join them with commas.
// Any other case writes nothing and returns false; only a bad 0x4 number also marks the conversion
// failed.
bool InfConverter::EmitAddRegEntry(const std::string& line, const std::vector<std::string>& fields, Lines& out) {
    const std::string& type = fields[0];
    const std::string& key = fields[1];
    const std::string valueName = fields.size() > 2 ? CleanValueName(fields[2]) : std::string();
    const std::string prefix = "reg_add," + type + ",\"%reg%\\" + key + "\"";
    if (fields.size() <= 3) {
        if (!SameTextAscii(type, "0x0"))
            return false;
        out.push_back(fields.size() == 3 ? prefix + ",\"" + valueName + "\"" : prefix);
        return true;
    }
    if (IsStringType(type)) {
        std::string data = Quoted(fields[3]);
        for (size_t i = 4; i < fields.size(); ++i)
            data += "," + Quoted(fields[i]);
        if (SameTextAscii(type, "0x1")) {
            const std::string replaced = ReplaceTextAnsi(data, "Programs\\", "%LocProgNam%\\");
            usesLocProgNam_ = usesLocProgNam_ || replaced != data;
            data = replaced;
        }
        const std::string upperKey = AnsiUpperCase(key);
        // A key under this path, in any case, makes the plugin require RegExpander.exe on the
        // target.
        if (upperKey.find("QUENDAR\\REGEXPANDER\\") != std::string::npos)
            needsRegExpander_ = true;
        out.push_back(prefix + ",\"" + valueName + "\"," + data);
        return true;
    }
    if (SameTextAscii(type, "0x4")) {
        // Hexadecimal after "0x", decimal otherwise; written as the signed
        // 32-bit number the registry commands read back.
        std::int32_t number = 0;
        if (!TryStrToInt(Trim(fields[3]), number)) {
            Fail("Syntax: " + line);
            return false;
        }
        out.push_back(prefix + ",\"" + valueName + "\",\"" + std::to_string(number) + "\"");
        return true;
    }
    return false;
}

void InfConverter::ConvertAddReg(std::string_view hive, const Lines& entries, Lines& out) {
    Lines values;
    std::vector<std::vector<std::string>> shortcuts;
    for (const std::string& entry : entries) {
        std::vector<std::string> fields = SplitQuotedFields(entry);
        if (fields.size() < 2) {
            Warn("Syntax: " + entry);
            continue;
        }
        if (fields.size() > 3 && IsStringType(fields[0]) &&
            AnsiUpperCase(fields[1]).find("QUENDAR\\XPEINIT\\") != std::string::npos) {
            shortcuts.push_back(std::move(fields));
            continue;
        }
        EmitAddRegEntry(entry, fields, values);
    }
    if (!values.empty()) {
        EmitHiveLoad(hive, out);
        out.emplace_back("Echo,\"Writing new values on registry hive..\"");
        out.insert(out.end(), values.begin(), values.end());
        EmitHiveUnload(hive, out);
    }
    if (shortcuts.empty())
        return;
    // Each registry section gets a shortcut section of its own name: the
    // runner reads only the first section of a name, so a repeated name
    // would run the first section's shortcuts again and lose these.
    ++shortcutSections_;
    // The first such section is ShortCuts, the second ShortCuts2, and so on.
    pendingShortcuts_ = shortcutSections_ == 1 ? "ShortCuts" : "ShortCuts" + std::to_string(shortcutSections_);
    out.push_back("[" + pendingShortcuts_ + "]");
    out.emplace_back("Set,%NoAppendLoc%,%NoAppend%");
    for (const auto& fields : shortcuts)
        EmitShortcut(fields, out);
    out.emplace_back();
}

// fields has at least four entries, since ConvertAddReg passes only such. Keys ending in
// \Programs, \Desktop or \Quicklaunch pick the place; other keys are dropped silently. Example:
// value name Tools|Editor with data ed.exe|-n gives
// Add_Shortcut,StartMenu,"Tools","Editor","ed.exe",,"-n". Without a bar, the folder is empty and
// the whole value name is the name.
void InfConverter::EmitShortcut(const std::vector<std::string>& fields, Lines& out) {
    const std::string& key = fields[1];
    std::string place;
    if (EndsTextAnsi(key, "\\Programs"))
        place = "StartMenu";
    else if (EndsTextAnsi(key, "\\Desktop"))
        place = "Desktop";
    else if (EndsTextAnsi(key, "\\Quicklaunch"))
        place = "Quicklaunch";
    else
        return;
    // The value name is "folder|name", the data "target|parameters".
    const std::string& valueName = fields[2];
    const size_t bar = valueName.find('|');
    std::string folder = bar == std::string::npos ? std::string() : valueName.substr(0, bar);
    const std::string name = bar == std::string::npos ? valueName : valueName.substr(bar + 1);
    const std::string& data = fields[3];
    const size_t dataBar = data.find('|');
    const std::string target = data.substr(0, dataBar);
    const std::string parameters = dataBar == std::string::npos ? std::string() : data.substr(dataBar + 1);
    const std::string replaced = ReplaceTextAnsi(folder, "Programs\\", "%LocProgNam%\\");
    usesLocProgNam_ = usesLocProgNam_ || replaced != folder;
    folder = replaced;
    std::string line = "Add_Shortcut," + place + "," + Quoted(folder) + "," + Quoted(name) + "," + Quoted(target);
    if (!parameters.empty())
        line += ",," + Quoted(parameters);
    out.push_back(std::move(line));
}

// A relative path from the plugin that stays below the folder it is joined
// to, also once its strings-table variables hold their values. A name of dots
// and blanks only is refused as well: it names no folder of its own (the
// resolver trims it away or reads it as a step up).
bool InfConverter::IsPluginRelativePath(std::string_view path) const {
    // Example: with the strings entry %dir%=..\x, the path %dir%\a is checked as ..\x\a. #$s is
    // turned back into a blank so that the dots-and-blanks test below sees it.
    std::string text(path);
    for (const std::string& entry : strings_) {
        const size_t equals = entry.find("%=");
        if (equals != std::string::npos)
            text = ReplaceTextAnsi(text, entry.substr(0, equals + 1), entry.substr(equals + 2));
    }
    text = ReplaceAll(text, "#$s", " ");
    if (!IsSafeRelativeName(text))
        return false;
    for (const std::string& part : SplitString(ReplaceAll(text, "/", "\\"), '\\'))
        if (part != "." && !part.empty() && part.find_first_not_of(". ") == std::string::npos)
            return false;
    return true;
}

// Does the same replacement as ApplyPlaceholders, for a single path that must be checked before
// the conversion ends.
std::string InfConverter::WithPlaceholders(std::string_view text) const {
    std::string out(text);
    if (out.find('@') != std::string::npos)
        for (const auto& [name, value] : placeholders_)
            out = ReplaceTextAnsi(out, name, value);
    return out;
}

// The folder variable a path begins with ("%TargetDir%\x" begins with
// %TargetDir%), or empty when it begins with none. Only variables that name
// folders of the build count: a strings-table variable is plain text that the
// plugin's tool put in place, so a path beginning with one is relative.
std::string InfConverter::LeadingFolderVariable(std::string_view path) const {
    // The variable must be the whole first part, so %TargetDir%x does not count. The fixed roots
    // are tried before the plugin's own folder variables.
    auto begins = [&](std::string_view variable) {
        return StartsTextAnsi(path, variable) && (path.size() == variable.size() || path[variable.size()] == '\\');
    };
    for (std::string_view root : {"%TargetDir%", "%ScriptDir%", "%SourceDir%", "%target_sys%", "%target_win%",
                                  "%target_prog%"})
        if (begins(root))
            return std::string(root);
    for (const auto& [folder, variable] : folderVariables_)
        if (begins(variable))
            return variable;
    return {};
}

// Examples: @OutDir@\a.ini becomes %TargetDir%\a.ini and is kept once a.ini passes the check; with
// a row programs\X for %tools_dir%, programs\X\a.ini becomes %tools_dir%\a.ini; any other safe
// relative path goes below %TargetDir%. The folder must end at a separator, so programs\Xy does
// not match.
bool InfConverter::MapInfPath(std::string_view path, std::string& mapped) const {
    // Placeholders first: "@OutDir@\x" already names its folder and must not
    // be put below the target a second time.
    const std::string text = WithPlaceholders(ReplaceAll(Trim(path), "/", "\\"));
    const std::string root = LeadingFolderVariable(text);
    if (!root.empty()) {
        // std::min keeps substr in range when the text is the variable alone, which leaves an
        // empty rest that needs no check.
        const std::string rest = text.substr(std::min(text.size(), root.size() + 1));
        if (!rest.empty() && !IsPluginRelativePath(rest))
            return false;
        mapped = text;
        return true;
    }
    if (!IsPluginRelativePath(text))
        return false;
    for (auto row = folderVariables_.rbegin(); row != folderVariables_.rend(); ++row) {
        const std::string& folder = row->first;
        if (folder.empty() || !StartsTextAnsi(text, folder))
            continue;
        if (text.size() == folder.size() || text[folder.size()] == '\\') {
            mapped = row->second + text.substr(folder.size());
            return true;
        }
    }
    mapped = "%TargetDir%\\" + text;
    return true;
}

// Example with root %TargetDir%: %TargetDir%\a.txt gives a.txt, plain a.txt stays a.txt, and
// %ScriptDir%\a.txt is refused.
bool InfConverter::RelativeToRoot(std::string_view path, std::string_view root, std::string& relative) const {
    std::string text = WithPlaceholders(ReplaceAll(Trim(path), "/", "\\"));
    const std::string leading = LeadingFolderVariable(text);
    // Another folder cannot be named: the support section puts this root in front.
    if (!leading.empty() && leading != root)
        return false;
    if (!leading.empty())
        text = text.substr(std::min(text.size(), root.size() + 1));
    if (!IsPluginRelativePath(text))
        return false;
    relative = std::move(text);
    return true;
}

// Fields are file, section and the line to add. Commas in that line split it into more fields, so
// fields from the third on are joined back with commas. Each INIAddLine is followed by a blank
// line.
void InfConverter::ConvertAddLine(const Lines& entries, Lines& out) {
    for (const std::string& entry : entries) {
        const std::vector<std::string> fields = SplitQuotedFields(entry);
        std::string file;
        if (fields.size() < 3 || !MapInfPath(fields[0], file)) {
            Fail("Syntax: " + entry);
            continue;
        }
        std::string line = fields[2];
        for (size_t i = 3; i < fields.size(); ++i)
            line += "," + fields[i];
        out.push_back("INIAddLine," + Quoted(file) + "," + Quoted(fields[1]) + "," + Quoted(line));
        out.emplace_back();
    }
}

// Fields are file, section, key and value, with the value rejoined from the fourth field on. The
// percent sign is escaped first; for example a,"b"% becomes a#$c#$qb#$q#$p.
void InfConverter::ConvertSetValue(const Lines& entries, Lines& out) {
    for (const std::string& entry : entries) {
        const std::vector<std::string> fields = SplitQuotedFields(entry);
        std::string file;
        if (fields.size() < 4 || !MapInfPath(fields[0], file)) {
            Fail("Syntax: " + entry);
            continue;
        }
        std::string value = fields[3];
        for (size_t i = 4; i < fields.size(); ++i)
            value += "," + fields[i];
        value = ReplaceAll(value, "%", "#$p");
        value = ReplaceAll(value, ",", "#$c");
        value = ReplaceAll(value, "\"", "#$q");
        out.push_back("IniWrite," + Quoted(file) + "," + Quoted(fields[1]) + "," + Quoted(fields[2]) + "," +
                      Quoted(value));
    }
}

// Each entry appends a plugin file to a target file. A target of nu2menu.xml loads the plugin's
// menu file, when present, into menus instead of copying it; other targets use the Append-Copy
// support section. Menu shortcuts are wrapped in a block that runs unless %NoAppendLoc% equals
// True.
void InfConverter::ConvertAppend(const Lines& entries, Lines& out) {
    TNu2MenuList menus;
    for (const std::string& entry : entries) {
        if (Trim(entry).empty())
            continue;
        const std::vector<std::string> fields = SplitQuotedFields(entry);
        // The support section puts %TargetDir% and %ScriptDir% in front, so
        // a field that names one of them already loses it here.
        std::string target;
        std::string source;
        if (fields.size() < 2 || !RelativeToRoot(fields[0], "%TargetDir%", target) ||
            !RelativeToRoot(fields[1], "%ScriptDir%", source)) {
            Fail("Syntax: " + entry);
            continue;
        }
        if (SameTextAnsi(target, "nu2menu.xml")) {
            if (FileInPluginFolder(source))
                menus.LoadFromFile(JoinPath(pluginDir_, ReplaceAll(source, "\\", "/")));
            continue;
        }
        out.push_back("Run,%ScriptFile%,Append-Copy," + Quoted(target) + "," + Quoted(source));
        needsAppendCopy_ = true;
    }
    if (menus.Count() == 0)
        return;
    std::set<const TNu2Menu*> visited;
    out.emplace_back("If,Not,%NoAppendLoc%,EQUAL,True,Begin");
    // The walk starts at the menu with the empty id and an empty folder, and one visited set
    // serves the whole walk.
    ConvertNu2MenuItems(menus, "", "", out, visited, 0);
    out.emplace_back("End");
    for (size_t i = 0; i < menus.Count(); ++i)
        usesLocProgNam_ = usesLocProgNam_ || menus.Menu(i).Flag();
}

// A menu reached a second time, even through a different popup, is reported as a cycle and
// skipped, because visited is never cleared. At the top, the menu's own id without Programs names
// the folder; below it, each popup's caption is added to the path.
void InfConverter::ConvertNu2MenuItems(TNu2MenuList& menus, const std::string& menuId, const std::string& folder,
                                       Lines& out, std::set<const TNu2Menu*>& visited, int depth) {
    TNu2Menu* menu = menus.FindMenu(menuId);
    if (!menu) {
        Warn("Missing menu: " + menuId);
        return;
    }
    if (!visited.insert(menu).second) {
        Warn("Menu cycle: " + menu->ID());
        return;
    }
    if (depth > kMaxMenuDepth) {
        Warn("Menu depth: " + menu->ID());
        return;
    }
    const std::string own = ReplaceTextAnsi(folder.empty() ? menu->ID() : folder, "Programs", "");
    if (own != folder)
        usesLocProgNam_ = true;
    for (size_t i = 0; i < menu->ItemCount(); ++i) {
        const std::string command = AnsiUpperCase(menu->ItemCommand(i));
        if (command.find("@GETFOLDERDIALOG") != std::string::npos || command.find("@SETENVVAR") != std::string::npos) {
            out.emplace_back("Echo,\"In Nu2Menu entry @GetFolderDialog or @SetEnvVar cannot be converted.\",warn");
            continue;
        }
        const std::string parameters = menu->ItemParameters(i);
        const std::string state = menu->ItemShowState(i);
        // Same field order as the registry shortcuts: folder, name, target.
        std::string line = "Add_Shortcut,StartMenu," + Quoted(own) + "," +
                           Quoted(ReplaceAll(menu->ItemCaption(i), "/", "_")) + "," + Quoted(menu->ItemTarget(i));
        if (!parameters.empty())
            line += ",," + Quoted(parameters);
        // Without parameters, four commas put the show state in the same field it takes after
        // parameters, so the two forms read alike: target,,"p",,"s" and target,,,,"s".
        if (!state.empty())
            line += (parameters.empty() ? ",,,," : ",,") + Quoted(state);
        out.push_back(std::move(line));
    }
    for (size_t i = 0; i < menu->PopupCount(); ++i) {
        const std::string caption = menu->PopupCaption(i);
        ConvertNu2MenuItems(menus, menu->PopupMenuId(i), own.empty() ? caption : own + "\\" + caption, out, visited,
                            depth + 1);
    }
}

}  // namespace

// Results go to a local list first, so a QSException midway adds nothing to lines, not even a
// partial script; other exception types pass through.
void ConvertInf(std::string_view infFile, std::vector<std::string>& lines, bool macroForm) {
    // A plugin that cannot be read (it vanished or lost its access between
    // the test and the reading) converts to nothing, like a missing one.
    std::vector<std::string> converted;
    try {
        InfConverter(infFile, macroForm).Convert(converted);
    } catch (const QSException&) {
        return;
    }
    lines.insert(lines.end(), converted.begin(), converted.end());
}

// Prefix match in the order of sectionNames, so the kind AddLine also takes AddLine.x and
// AddLines.
std::vector<std::string> FindInfSections(const std::vector<std::string>& sectionNames, std::string_view kind) {
    std::vector<std::string> found;
    for (const std::string& name : sectionNames)
        if (StartsTextAnsi(name, kind))
            found.push_back(name);
    return found;
}

std::string ConvertedScriptName(std::string_view infFile) { return std::string(infFile) + ".Script.txt"; }

// Always converts in macro form. An empty result, from a missing file or a QSException, sets
// ERROR_FILE_NOT_FOUND and returns false; otherwise every line, the last included, ends with CRLF
// before the file is written.
bool ConvertPluginToScript(std::string_view infFile, std::string_view scriptFile) {
    std::vector<std::string> lines;
    ConvertInf(infFile, lines, true);
    if (lines.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return WriteFileAtomic(ResolvePath(scriptFile), text);
}

}  // namespace qs
