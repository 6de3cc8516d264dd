/*
 * Runs the script's StrFormat command. The second item of the line names an operation, the
 * following items are its operands, and one item names the variable that receives the result.
 * StrFormatCommand looks the operation up and checks that the line is long enough to hold that
 * variable; a StrFormatLine then dispatches to the date, arithmetic, byte-size, hex or text
 * branch. Each branch ends in Store, which sets the variable (or removes it for a split past the
 * last part) and writes a success line listing the operands. Invalid operands are thrown as
 * InvalidValue and turned into an error line, while overflow and division by zero are thrown as
 * QSException and are not caught in this file.
 */
#include "engine/StrFormatCommand.h"

#include "engine/CommandTable.h"
#include "engine/LineExpansion.h"
#include "engine/ScriptFunctions.h"
#include "engine/ScriptRunner.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace qs {

namespace {

// The date format used when the line gives none.
constexpr std::string_view kDefaultDateFormat = "ddddd";
// The steps that ceil and floor accept as "k" and "m".
constexpr std::int64_t kKilo = 1024;
constexpr std::int64_t kMega = 1024 * 1024;

/// An operand that is no valid value; the line ends with the failure line.
struct InvalidValue {
    // The text shown in the error line: the looked-up value, not the item as written.
    std::string value;
};

// Overflow is raised as a QSException, which StrFormatCommand does not catch, so it leaves the
// command instead of producing the failure line.
std::int64_t CheckedResult(bool overflowed, std::int64_t value) {
    if (overflowed)
        throw QSException("Integer overflow");
    return value;
}

std::int64_t Add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // The builtin reports wrapping through its flag, so overflow is detected without signed
    // overflow ever taking place.
    const bool overflowed = __builtin_add_overflow(a, b, &r);
    return CheckedResult(overflowed, r);
}
std::int64_t Subtract(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    const bool overflowed = __builtin_sub_overflow(a, b, &r);
    return CheckedResult(overflowed, r);
}
std::int64_t Multiply(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    const bool overflowed = __builtin_mul_overflow(a, b, &r);
    return CheckedResult(overflowed, r);
}
std::int64_t Divide(std::int64_t a, std::int64_t b) {
    // A zero divisor throws before dividing. The minimum value divided by -1 is the one quotient
    // that cannot be represented and is reported as overflow.
    if (b == 0)
        throw QSException("Division by zero");
    return CheckedResult(a == std::numeric_limits<std::int64_t>::min() && b == -1, b == -1 ? 0 : a / b);
}

/// Where the variable of each operation stands on the line (items from 0,
/// the command word first); the variable is always the last parameter.
std::size_t VariableIndex(StrFormatOp op) {
    // Example layouts: ["StrFormat","inc","v","5"] puts v at 2 with the amount at 3, and
    // ["StrFormat","mid","text","2","3","v"] puts v at 5. The default covers one-operand
    // operations such as len and hex: item 2 is the value and item 3 the variable.
    switch (op) {
    case StrFormatOp::Date:
    case StrFormatOp::Inc:
    case StrFormatOp::Dec:
    case StrFormatOp::Div:
    case StrFormatOp::Mult:
    case StrFormatOp::Ceil:
    case StrFormatOp::Floor:
    case StrFormatOp::Bytes:
        return 2;
    case StrFormatOp::RTrim:
    case StrFormatOp::LTrim:
    case StrFormatOp::CTrim:
    case StrFormatOp::Pos:
    case StrFormatOp::PosX:
    case StrFormatOp::Left:
    case StrFormatOp::Right:
        return 4;
    case StrFormatOp::Mid:
    case StrFormatOp::Split:
    case StrFormatOp::Replace:
    case StrFormatOp::ReplaceX:
        return 5;
    default:
        return 3;
    }
}

// Relies on the arithmetic operations being declared together in StrFormatOp, from Inc to Floor.
bool IsArithmetic(StrFormatOp op) { return op >= StrFormatOp::Inc && op <= StrFormatOp::Floor; }

/// "\" and ":" end a path's folder part once every "/" is a "\".
std::string BackslashPath(std::string_view text) { return ReplaceAll(text, "/", "\\"); }

std::string FolderPart(std::string_view path) {
    // "C:\a\b.txt" gives "C:\a\" and "C:b" gives "C:". Without a "\" or ":" the folder part is
    // empty.
    const std::size_t cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string NamePart(std::string_view path) {
    // The same cut as FolderPart: "C:\a\b.txt" gives "b.txt", and a path ending in "\" gives an
    // empty name.
    const std::size_t cut = path.find_last_of("\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ExtensionPart(std::string_view path) {
    // Searching dots and delimiters together means a dot in a folder name does not count:
    // "C:\a.d\b" gives nothing, and "x.tar.gz" gives ".gz".
    const std::size_t cut = path.find_last_of(".\\:");
    return cut != std::string_view::npos && path[cut] == '.' ? std::string(path.substr(cut)) : std::string();
}

std::string WithoutTrailingDigits(std::string_view text) {
    std::size_t end = text.size();
    // "file12" gives "file", and an all-digit text gives empty text.
    while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9')
        --end;
    return std::string(text.substr(0, end));
}

/// Each component that exists is written with the case it has on disk; a
/// drive part and components that do not exist stay as written.
std::string LongPathOf(std::string_view path) {
    std::string result;
    // The two characters of a drive are copied as they stand and never resolved.
    std::size_t start = HasDriveLetter(path) ? 2 : 0;
    result.assign(path.substr(0, start));
    // Using <= lets a path ending in a delimiter produce a final empty component, so its trailing
    // delimiter is kept. Each delimiter is copied as written.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsPathDelimiter(path[end]))
            ++end;
        std::string component(path.substr(start, end - start));
        if (!component.empty() && component != "." && component != "..") {
            // Each component is looked up through the whole prefix ending with it, and the
            // resolved file's name replaces the component. "." and ".." are kept as written.
            const std::string resolved = ResolvePath(path.substr(0, end));
            if (!resolved.empty() && GetFileAttributes(resolved) != INVALID_FILE_ATTRIBUTES)
                component = ExtractFileName(resolved);
        }
        result += component;
        if (end < path.size())
            result += path[end];
        start = end + 1;
    }
    return result;
}

/// The text without its first character when that is the first character of
/// `characters`, then without its last when that is the last of `characters`.
std::string TrimEnclosing(std::string_view text, std::string_view characters) {
    // Empty characters leave the text unchanged. With a single character such as a quote, both
    // ends are tested against it, so a quoted "abc" loses both quotes. "(abc)" with "()" gives
    // "abc", and at most one character goes from each end.
    if (characters.empty())
        return std::string(text);
    if (!text.empty() && text.front() == characters.front())
        text.remove_prefix(1);
    if (!text.empty() && text.back() == characters.back())
        text.remove_suffix(1);
    return std::string(text);
}

std::string PositionOf(std::string_view text, std::string_view search, bool ignoreCase) {
    // Returns a one-based position as text, or "0" when not found; an empty search also gives "0".
    // "abcabc" searched for "C" ignoring case gives "3".
    if (search.empty())
        return "0";
    const std::size_t at = ignoreCase ? FindTextAnsi(text, search) : text.find(search);
    return at == std::string_view::npos ? "0" : std::to_string(at + 1);
}

class StrFormatLine {
public:
    // Items are kept by reference, so the line must not outlive the call's items. The variable is
    // copied as written, before any expansion.
    StrFormatLine(TScriptRunner& run, const std::vector<std::string>& written, StrFormatOp op)
        : run_(run), written_(written), op_(op), variable_(written[VariableIndex(op)]) {}

    void Execute() {
        // Each branch either calls Store exactly once or throws.
        if (op_ == StrFormatOp::Date)
            Date();
        else if (IsArithmetic(op_))
            Arithmetic();
        else if (op_ == StrFormatOp::Bytes)
            Bytes();
        else if (op_ == StrFormatOp::Hex)
            Hex();
        else
            TextOperation();
    }

    /// The operation word as the list writes it.
    std::string Word() const { return StrFormatOperationList()[static_cast<int>(op_)]; }

private:
    bool Has(std::size_t index) const { return index < written_.size(); }

    /// The operand expanded and unescaped.
    std::string Operand(std::size_t index) const {
        // A missing optional item reads as empty text instead of failing.
        return Has(index) ? DecodeParam(ExpandParameter(written_[index], run_.Vars)) : std::string();
    }

    /// A text operand, or the value of the script variable or Run parameter it names.
    std::string SourceText(std::size_t index) const {
        // Script variables are checked before Run parameters, and a value found this way is
        // decoded like the operand itself. A text naming neither stays literal.
        std::string text = Operand(index);
        if (run_.Vars.ScriptVars.Exists(text))
            return DecodeParam(run_.Vars.ScriptVars.GetVar(text));
        if (run_.Vars.ScriptParams().Exists(text))
            return DecodeParam(run_.Vars.ScriptParams().GetVar(text));
        return text;
    }

    /// A numeric operand, or the value of the Run parameter or script variable it names.
    std::string NumberText(std::size_t index, bool withInterfaceValues = false) const {
        // The order differs from SourceText. With interface values, script and then interface
        // variables come first; otherwise Run parameters are checked before script variables.
        // Values found by name are returned without decoding.
        std::string text = Operand(index);
        const RunVariables& vars = run_.Vars;
        if (withInterfaceValues) {
            if (vars.ScriptVars.Exists(text))
                return vars.ScriptVars.GetVar(text);
            if (vars.InterfaceVars.Exists(text))
                return vars.InterfaceVars.GetVar(text);
        }
        if (vars.ScriptParams().Exists(text))
            return vars.ScriptParams().GetVar(text);
        if (vars.ScriptVars.Exists(text))
            return vars.ScriptVars.GetVar(text);
        return text;
    }

    std::int32_t Number(std::size_t index, std::string& shown) const {
        // shown receives the looked-up text, so the log and the error line show the value rather
        // than the name. The value must fit in 32 bits.
        shown = NumberText(index);
        std::int32_t value = 0;
        if (!TryStrToInt(shown, value))
            throw InvalidValue{shown};
        return value;
    }

    /// The value of the variable the line names, from the script variables,
    /// else the Run parameters; empty when neither has it.
    std::string VariableValue() const {
        const RunVariables& vars = run_.Vars;
        // A name beginning with "#" reads only the Run parameters. Other names are turned into
        // variable names first, and fall back to the Run parameters under the name as written when
        // no such script variable exists.
        if (!variable_.starts_with('#')) {
            const std::string name = vars.MakeVarName(variable_);
            if (vars.ScriptVars.Exists(name))
                return DecodeParam(vars.ScriptVars.GetVar(name));
        }
        return DecodeParam(vars.ScriptParams().GetVar(variable_));
    }

    void Date() {
        const std::string format = Has(3) ? Operand(3) : std::string(kDefaultDateFormat);
        // The date comes from the runner's Today() value.
        Store(FormatDateTime(format, run_.Vars.Today()), {format});
    }

    std::int64_t Amount(std::string& shown) const {
        // Without an amount item the step is 1, so a bare inc adds one.
        if (!Has(3)) {
            shown = "1";
            return 1;
        }
        shown = NumberText(3, true);
        // "k" and "m" (any case) count only for ceil and floor: 1500 with ceil k gives 2048, and
        // with floor k gives 1024. For the other operations they are invalid values.
        if (op_ == StrFormatOp::Ceil || op_ == StrFormatOp::Floor) {
            if (SameTextAscii(shown, "k"))
                return kKilo;
            if (SameTextAscii(shown, "m"))
                return kMega;
        }
        std::int64_t amount = 0;
        if (!TryStrToInt64(shown, amount))
            throw InvalidValue{shown};
        return amount;
    }

    void Arithmetic() {
        const std::string value = VariableValue();
        std::string amountText;
        std::int64_t number = 0;
        const bool isNumber = TryStrToInt64(value, number);
        // Only inc and dec accept a non-number value. The value is checked before the amount, so a
        // bad value is reported even when the amount is bad too.
        if (!isNumber && op_ != StrFormatOp::Inc && op_ != StrFormatOp::Dec)
            throw InvalidValue{value};
        const std::int64_t amount = Amount(amountText);
        const std::vector<std::string> shown{value, Word(), amountText};
        if (!isNumber) {
            // Dec passes the negated amount modulo 256: "a" (97) inc 3 gives "d", and dec 1 gives
            // "`".
            Store(ShiftedFirstCharacter(value, op_ == StrFormatOp::Inc ? amount : -(amount % 256)), shown);
            return;
        }
        Store(IntToStr(Calculate(number, amount)), shown);
    }

    /// Text under inc or dec: its first character moved by the amount, modulo 256.
    static std::string ShiftedFirstCharacter(std::string_view text, std::int64_t amount) {
        if (text.empty())
            return {};
        const std::int64_t code = static_cast<unsigned char>(text[0]);
        // The result is a single character, and the rest of the text is dropped. Adding 256 before
        // the last modulo keeps negative sums in 0..255: code 10 moved by -20 gives 246.
        return std::string(1, static_cast<char>(((code + amount % 256) % 256 + 256) % 256));
    }

    std::int64_t Calculate(std::int64_t value, std::int64_t amount) const {
        switch (op_) {
        case StrFormatOp::Inc:
            return Add(value, amount);
        case StrFormatOp::Dec:
            return Subtract(value, amount);
        case StrFormatOp::Div:
            return Divide(value, amount);
        case StrFormatOp::Mult:
            return Multiply(value, amount);
        case StrFormatOp::Floor:
            // Division truncates toward zero, so floor rounds toward zero: -1500 with step 1024
            // gives -1024.
            return Multiply(Divide(value, amount), amount);
        default:  // Ceil: one step up even from a multiple of the step
            // 2048 with step 1024 gives (2 + 1) * 1024 = 3072.
            return Multiply(Add(Divide(value, amount), 1), amount);
        }
    }

    void Bytes() {
        const std::string value = VariableValue();
        std::int64_t size = 0;
        // A negative or non-integer size is an invalid value.
        if (!TryStrToInt64(value, size) || size < 0)
            throw InvalidValue{value};
        Store(SizeText(static_cast<std::uint64_t>(size)), {value});
    }

    void Hex() {
        std::string shown;
        // The value is item 2 and must fit in 32 bits; IntToHex is given 8 as the digit count.
        const std::int32_t number = Number(2, shown);
        Store(IntToHex(number, 8), {shown});
    }

    void TextOperation() {
        const std::string text = SourceText(2);
        // shown starts with the source text and grows with each operand in the order it is read,
        // which is the order the success line lists them.
        std::vector<std::string> shown{text};
        Store(TextResult(text, shown), shown);
    }

    std::string TextResult(const std::string& text, std::vector<std::string>& shown) {
        const std::int64_t length = static_cast<std::int64_t>(text.size());
        auto count = [&](std::size_t index) -> std::int64_t {
            // The slot is added to shown before parsing, so the operand keeps its place in the
            // list while Number fills it.
            shown.emplace_back();
            return Number(index, shown.back());
        };
        auto operand = [&](std::size_t index) -> std::string {
            shown.push_back(Operand(index));
            return shown.back();
        };
        switch (op_) {
        case StrFormatOp::Path:
            return FolderPart(BackslashPath(text));
        case StrFormatOp::Ext:
            return ExtensionPart(BackslashPath(text));
        case StrFormatOp::FileName:
            return NamePart(BackslashPath(text));
        case StrFormatOp::RTrim:
            // For "abcdef", rtrim 2 keeps the first four characters ("abcd") and ltrim 2 starts at
            // the third ("cdef"). A count larger than the text gives empty text for both, through
            // CopyText's clipping.
            return CopyText(text, 1, length - count(3));
        case StrFormatOp::LTrim:
            return CopyText(text, count(3) + 1, std::numeric_limits<std::int64_t>::max());
        case StrFormatOp::Len:
            return std::to_string(text.size());
        case StrFormatOp::UCase:
            return AnsiUpperCase(text);
        case StrFormatOp::LCase:
            return AnsiLowerCase(text);
        case StrFormatOp::CTrim:
            return TrimEnclosing(text, operand(3));
        case StrFormatOp::NTrim:
            return WithoutTrailingDigits(text);
        case StrFormatOp::Pos:
            return PositionOf(text, operand(3), true);
        case StrFormatOp::PosX:
            return PositionOf(text, operand(3), false);
        case StrFormatOp::Left:
            // A count below 1 gives empty text, and one above the length gives the whole text.
            return CopyText(text, 1, count(3));
        case StrFormatOp::Right: {
            const std::int64_t n = count(3);
            // Right 2 of "abcdef" copies from position 5, giving "ef". A count above the length
            // starts before position 1, and CopyText clips it to the whole text.
            return CopyText(text, length - n + 1, n);
        }
        case StrFormatOp::CharToOem:
            return CharToOem(text);
        case StrFormatOp::OemToChar:
            return OemToChar(text);
        case StrFormatOp::Mid: {
            // The start is read into a local so its operand is parsed, and added to shown, before
            // the count. The language does not fix the evaluation order of arguments within one
            // call.
            const std::int64_t start = count(3);
            return CopyText(text, start, count(4));
        }
        case StrFormatOp::Split:
            return SplitPart(text, shown);
        case StrFormatOp::Replace: {
            // For the same reason, the search text is read and listed before the replacement.
            const std::string search = operand(3);
            return ReplaceTextAnsi(text, search, operand(4));
        }
        case StrFormatOp::ReplaceX: {
            const std::string search = operand(3);
            return ReplaceAll(text, search, operand(4));
        }
        case StrFormatOp::LongPath:
            return LongPathOf(text);
        default:  // ShortPath: no short names here, so the path stays as it is
            return text;
        }
    }

    std::string SplitPart(const std::string& text, std::vector<std::string>& shown) {
        // Only the delimiter's first character is used.
        shown.push_back(Operand(3));
        const std::string delimiter = shown.back();
        shown.emplace_back();
        const std::int32_t index = Number(4, shown.back());
        // Without a delimiter the whole text is the one part.
        std::vector<std::string> parts;
        if (!delimiter.empty())
            parts = SplitDelimitedText(text, delimiter[0]);
        else if (!text.empty())
            parts.push_back(text);
        // Example: "a;b;c" with ";" gives the part count "3" for index 0 or less, "b" for 2, and
        // removes the variable for 4. Empty text without a delimiter has no parts, so the count is
        // "0".
        if (index <= 0)
            return std::to_string(parts.size());
        if (static_cast<std::size_t>(index) > parts.size())
            return RemoveVariable();
        return parts[static_cast<std::size_t>(index) - 1];
    }

    /// Split past the last part removes the variable instead of setting it.
    std::string RemoveVariable() {
        // The flag makes Store delete the variable instead of setting it. The returned empty text
        // is what the log line shows as the result.
        removed_ = true;
        return {};
    }

    void Store(const std::string& result, const std::vector<std::string>& shown) {
        RunVariables& vars = run_.Vars;
        if (removed_) {
            // A "#" name is a Run parameter. Any other name is removed from both the script
            // variables and ScriptVarsOri.
            if (variable_.starts_with('#')) {
                vars.ScriptParams().Delete(variable_);
            } else {
                const std::string name = vars.MakeVarName(variable_);
                vars.ScriptVars.Delete(name);
                vars.ScriptVarsOri.Delete(name);
            }
        } else {
            // The result is stored encoded, the counterpart of the DecodeParam applied when values
            // are read.
            vars.SetResult(variable_, EncodeParam(result));
        }
        // The success line is written whether the variable was set or removed, with its words
        // taken from the language table.
        std::string text = "StrFormat - " + run_.LangLog("!#2170");
        for (const std::string& operand : shown)
            text += " [" + operand + "]";
        text += " " + run_.LangLog("!#2083") + " [" + variable_ + "] " + run_.LangLog("!#2169") + " [" + result + "]";
        run_.Log(text, LogKind::Success);
    }

    TScriptRunner& run_;
    const std::vector<std::string>& written_;
    StrFormatOp op_;
    std::string variable_;
    // Set only by a split past the last part, and read by Store.
    bool removed_ = false;
};

}  // namespace

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter) {
    // Quotes toggle quoting and are not copied, and inside quotes the delimiter is plain text and
    // a doubled quote gives one quote. For example, a,"b,c",d with ',' gives a, b,c and d. "a,"
    // gives "a" and an empty part, and empty text gives no parts.
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::string part;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                part += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == delimiter && !quoted) {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(std::move(part));
    return parts;
}

std::string CopyText(std::string_view text, std::int64_t index, std::int64_t count) {
    // Positions are one-based, and a count below 1 gives empty text.
    if (count < 1)
        return {};
    if (index < 1) {
        // In unsigned arithmetic 1 - index cannot overflow, whatever the index.
        const std::uint64_t shortfall = 1u - static_cast<std::uint64_t>(index);
        // Example: "abcdef" from -1 for 4 loses two characters before position 1 and copies "ab".
        if (shortfall >= static_cast<std::uint64_t>(count))
            return {};
        count -= static_cast<std::int64_t>(shortfall);
        index = 1;
    }
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    // A start past the end gives empty text. Otherwise the count is clipped to the characters
    // left, so "abcdef" from 5 for 10 gives "ef".
    if (index > length)
        return {};
    count = std::min(count, length - index + 1);
    return std::string(text.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

void StrFormatCommand(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& written = call.parts.writtenItems;
    std::optional<StrFormatOp> op;
    // Fewer than three items cannot hold an operation and a variable, so such a line gets the same
    // error as an unknown operation.
    if (written.size() >= 3)
        op = FindStrFormatOperation(DecodeParam(ExpandParameter(written[1], run.Vars)));
    // Comparing against VariableIndex ensures the variable item exists before StrFormatLine reads
    // it in its constructor.
    if (!op || written.size() <= VariableIndex(*op)) {
        run.Log("StrFormat - " + run.LangLog("!#2146") + " [" + std::string(call.line) + "]", LogKind::Error);
        return;
    }
    StrFormatLine line(run, written, *op);
    // Only InvalidValue is caught here; a QSException from the arithmetic leaves this function.
    try {
        line.Execute();
    } catch (const InvalidValue& invalid) {
        run.Log("StrFormat - " + run.LangLog("!#2171") + " [" + line.Word() + "] " + run.LangLog("!#2172") + " [" +
                    invalid.value + "] " + run.LangLog("!#2138"),
                LogKind::Error);
    }
}

// Binds the command to Cmd::StrFormat in the table.
void RegisterStrFormatCommands(CommandTable& table) { table.Add(Cmd::StrFormat, StrFormatCommand); }

}  // namespace qs
