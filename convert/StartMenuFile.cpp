/*
 * Reads a start-menu file into a list of menus and answers questions about their popup and item
 * lines. TNu2MenuList::LoadFromFile skips to the "<NU2MENU>" line, then lets TNu2Menu::Create
 * consume one block at a time from the shared LineReader, so each block starts where the previous
 * one stopped. A menu keeps its tag lines as raw text, and every accessor splits the stored line
 * again with GetAttributes and GetAttribute. Item commands go through ParseExec, IsExecutable and
 * ConvertPathFunctions. Create and ConvertPathFunctions are the only places that set the menu's
 * flag.
 */
#include "convert/StartMenuFile.h"

#include "platform/LineReader.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace qs {

namespace {

// Both calls are matched with exact case by find.
constexpr std::string_view kExecCall = "@Exec(";
constexpr std::string_view kEnvVarCall = "@GetEnvVar('";

// The position of the ")" that closes a call whose "(" was just before
// `from`, counting nested parentheses; npos when the text ends first.
size_t FindClosingParenthesis(std::string_view text, size_t from) {
    // Depth starts at 1 for the "(" already passed: in "a(b)c)" scanned from 0, the inner pair
    // goes to 2 and back to 1, and the ")" at index 5 is returned.
    int depth = 1;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

// Blanks around every "=" go, so that ID = "x" reads like ID="x". Done in one
// pass: repeating a replace until nothing changes costs quadratic time on a
// long run of blanks.
std::string JoinBlanksAroundEquals(std::string_view text) {
    // Only spaces are removed, not tabs: 'ID  =  "x"' becomes 'ID="x"', which lets GetAttribute
    // compare the text before "=" with the name directly.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        out += '=';
        while (i + 1 < text.size() && text[i + 1] == ' ')
            ++i;
    }
    return out;
}

// With no "<", find gives npos and the whole text is kept.
std::string CutAtTagStart(std::string_view text) { return std::string(text.substr(0, text.find('<'))); }

// Maps the n of "@Exec(...,n)" to the show-state text listed in the header. A blank-padded " 2"
// still parses after Trim, while text that is no number, or a value outside 0 to 11, gives empty.
std::string ShowStateForNumber(std::string_view number) {
    std::int32_t value = 0;
    if (!TryStrToInt(Trim(number), value))
        return {};
    switch (value) {
    case 0:
        return "4";
    case 1: case 4: case 5: case 8: case 9: case 10: case 11:
        return "1";
    case 2: case 6:
        return "2";
    case 3: case 7:
        return "3";
    default:
        return {};
    }
}

}  // namespace

void TNu2Menu::Create(LineReader& reader) {
    std::string line;
    while (reader.next(line)) {
        const std::string trimmed = Trim(line);
        // The end tag is compared after trimming and upper-casing, so "  </menu>" also ends the
        // block; the end line itself is consumed and stored nowhere.
        if (AsciiUpperCase(trimmed) == "</MENU>")
            break;
        std::vector<std::string> attributes;
        GetAttributes(trimmed, attributes);
        const std::string id = GetAttribute(attributes, "ID");
        // A line with an ID names the menu and is not classified as popup or item; a later ID line
        // in the same block replaces the name.
        if (!id.empty()) {
            id_ = id;
        } else {
            const std::string type = GetAttribute(attributes, "TYPE");
            if (SameTextAscii(type, "POPUP"))
                popups_.push_back(trimmed);
            else if (SameTextAscii(type, "ITEM"))
                items_.push_back(trimmed);
        }
        // This is checked on every line, the ID line included. CMD must be exactly "RUN" in upper
        // case, while TYPE above ignores case.
        if (GetAttribute(attributes, "CMD") == "RUN" && !GetAttribute(attributes, "FUNC").empty())
            flag_ = true;
    }
}

std::string TNu2Menu::ItemCommand(size_t i) const {
    std::vector<std::string> attributes;
    GetAttributes(items_.at(i), attributes);
    if (GetAttribute(attributes, "CMD") != "RUN")
        return {};
    return GetAttribute(attributes, "FUNC");
}

std::string TNu2Menu::ItemCaption(size_t i) const {
    std::vector<std::string> attributes;
    // The caption is the text between the tag's ">" and the next "<": '<ITEM TYPE="ITEM"
    // CMD="RUN">Notepad</ITEM>' gives "Notepad".
    return CutAtTagStart(GetAttributes(items_.at(i), attributes));
}

// Not const because ConvertPathFunctions may set the flag; target and parameters are recomputed
// from the stored line on every call.
std::string TNu2Menu::ItemTarget(size_t i) {
    std::string command, number, target, parameters;
    ParseExec(ItemCommand(i), command, number);
    IsExecutable(command, target, parameters);
    return target;
}

std::string TNu2Menu::ItemParameters(size_t i) {
    std::string command, number, target, parameters;
    ParseExec(ItemCommand(i), command, number);
    IsExecutable(command, target, parameters);
    return parameters;
}

std::string TNu2Menu::ItemShowState(size_t i) const {
    std::string command, number;
    // Without "@Exec(" the number is empty and so is the state; "@Exec(x.exe)" gets the number "1"
    // from ParseExec and thus the state "1".
    ParseExec(ItemCommand(i), command, number);
    return ShowStateForNumber(number);
}

std::string TNu2Menu::PopupMenuId(size_t i) const {
    std::vector<std::string> attributes;
    GetAttributes(popups_.at(i), attributes);
    return GetAttribute(attributes, "MENUID");
}

std::string TNu2Menu::PopupCaption(size_t i) const {
    std::vector<std::string> attributes;
    return CutAtTagStart(GetAttributes(popups_.at(i), attributes));
}

void TNu2Menu::IsExecutable(std::string_view command, std::string& target, std::string& parameters) {
    const std::string upper = AsciiUpperCase(command);
    // The first ".EXE" anywhere in the command wins over any ".CMD".
    size_t extension = upper.find(".EXE");
    if (extension == std::string::npos)
        extension = upper.find(".CMD");
    if (extension == std::string::npos) {
        target = ConvertPathFunctions(command);
        parameters.clear();
        return;
    }
    // Parameters begin one character after the extension, skipping the separator: "C:\x.exe /s"
    // gives "C:\x.exe" and "/s". The std::min keeps substr in range when the command ends right at
    // the extension, which leaves the parameters empty.
    const size_t end = extension + 4;
    target = ConvertPathFunctions(command.substr(0, end));
    parameters = ConvertPathFunctions(command.substr(std::min(end + 1, command.size())));
}

std::string TNu2Menu::ConvertPathFunctions(std::string_view text) {
    std::string result = ReplaceTextAnsi(text, "@GetProgramDrive()", "#$pSystemDrive#$p");
    result = ReplaceTextAnsi(result, "@GetWinDir()", "#$pSystemRoot#$p");
    // The replacement goes into a copy, so comparing it with the previous text tells whether a
    // programs folder was named.
    std::string programs = ReplaceTextAnsi(result, "\\programs", "\\%LocProgNam%");
    if (programs != result)
        flag_ = true;
    result = std::move(programs);
    // Every call becomes a variable reference: "@GetEnvVar('NAME')" gives
    // "%NAME%", the closing quote and parenthesis turning into the "%". The
    // text is built in one pass so that a line of many calls stays linear.
    std::string out;
    size_t from = 0;
    size_t call;
    while ((call = result.find(kEnvVarCall, from)) != std::string::npos) {
        out.append(result, from, call - from);
        out += '%';
        const size_t start = call + kEnvVarCall.size();
        const size_t close = FindClosingParenthesis(result, start);
        // With no matching ")", the rest of the text is copied as is, every further "@GetEnvVar('"
        // in it becomes a plain "%", and the conversion ends.
        if (close == std::string::npos) {
            out += ReplaceAll(std::string_view(result).substr(start), kEnvVarCall, "%");
            return out;
        }
        // An empty call "@GetEnvVar(')" has its ")" right at start, so nothing is copied and it
        // becomes "%%".
        const bool quoted = close > start && result[close - 1] == '\'';
        out.append(result, start, close - start - (quoted ? 1 : 0));
        out += '%';
        from = close + 1;
    }
    out.append(result, from);
    return out;
}

std::string TNu2Menu::GetAttribute(const std::vector<std::string>& attributes, std::string_view name) {
    for (const std::string& attribute : attributes) {
        const size_t equals = attribute.find('=');
        // Attributes without "=" are skipped. The whole name part must match, so "CMD" does not
        // match "CMDX=...".
        if (equals == std::string::npos || !SameTextAscii(std::string_view(attribute).substr(0, equals), name))
            continue;
        std::string value = attribute.substr(equals + 1);
        // A lone '"', or a value quoted on one side only, is returned as it stands.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

std::string TNu2Menu::GetAttributes(std::string_view line, std::vector<std::string>& attributes) {
    // The attribute text runs from the first blank or tab to the tag's ">", or to the line's end
    // when there is no ">".
    const size_t blank = line.find_first_of(" \t");
    const size_t tagEnd = line.find('>');
    const size_t attributesEnd = tagEnd == std::string_view::npos ? line.size() : tagEnd;
    std::string_view text;
    // A tag without attributes ("<MENU>") has its ">" before any blank.
    if (blank != std::string_view::npos && blank < attributesEnd)
        text = line.substr(blank + 1, attributesEnd - blank - 1);
    const std::string joined = JoinBlanksAroundEquals(text);
    std::string current;
    int quotes = 0;
    // An attribute ends at every second double quote, so 'TYPE="ITEM" CMD="RUN"' yields
    // 'TYPE="ITEM"' and 'CMD="RUN"'. Unquoted values are not split apart: 'a=1 b=2' stays one
    // attribute, whose value for "a" is '1 b=2'.
    for (char c : joined) {
        current += c;
        if (c == '"' && ++quotes % 2 == 0) {
            attributes.push_back(Trim(current));
            current.clear();
        }
    }
    // Whatever follows the last closing quote, or an unclosed quoted value, becomes the last
    // attribute.
    std::string rest = Trim(current);
    if (!rest.empty())
        attributes.push_back(std::move(rest));
    return tagEnd == std::string_view::npos ? std::string() : std::string(line.substr(tagEnd + 1));
}

void TNu2Menu::ParseExec(std::string_view text, std::string& command, std::string& number) {
    const size_t call = text.find(kExecCall);
    if (call == std::string_view::npos) {
        command = std::string(text);
        number.clear();
        return;
    }
    // Every "@Exec(" is removed, so call now points at the first character of the first call's
    // argument. Text before the call stays part of the command.
    std::string rest = ReplaceAll(text, kExecCall, "");
    // A missing ")" takes the argument to the end; anything after the ")" is dropped.
    size_t close = FindClosingParenthesis(rest, call);
    if (close == std::string::npos)
        close = rest.size();
    rest.resize(close);
    // The comma is looked for only among the last four characters before the ")".
    // "@GetWinDir()\notepad.exe,1)" splits into "@GetWinDir()\notepad.exe" and "1", while a comma
    // further back stays inside the command.
    const size_t lowest = close >= 4 ? close - 4 : 0;
    for (size_t k = close; k-- > lowest;) {
        if (rest[k] == ',') {
            command = rest.substr(0, k);
            number = rest.substr(k + 1);
            return;
        }
    }
    command = std::move(rest);
    number.assign(1, '1');  // assigning the literal trips a false -Wrestrict in GCC 12
}

TNu2Menu* TNu2MenuList::FindMenu(std::string_view id) {
    if (menus_.empty())
        return nullptr;
    if (id.empty())
        return menus_.front().get();
    for (auto& menu : menus_)
        if (SameTextAscii(menu->ID(), id))
            return menu.get();
    return nullptr;
}

bool TNu2MenuList::LoadFromFile(std::string_view path) {
    LineReader reader(path);
    if (!reader.isOpen())
        return false;
    std::string line;
    bool opened = false;
    // Lines up to and including the first one containing "<NU2MENU>" are skipped.
    while (!opened && reader.next(line))
        opened = ContainsTextAnsi(line, "<NU2MENU>");
    // A file without the opening tag still counts as read: the result is true and no menus are
    // added.
    if (!opened)
        return true;
    // The loop ends at the latest with the file: there Create reads nothing and leaves the ID
    // empty. That menu, like any block without an ID, is dropped rather than added.
    for (;;) {
        auto menu = std::make_unique<TNu2Menu>();
        menu->Create(reader);
        if (menu->ID().empty())
            return true;
        Add(std::move(menu));
    }
}

}  // namespace qs
