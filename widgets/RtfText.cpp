#include "widgets/RtfText.h"

#include "platform/Text.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace qs {

namespace {

// Numbers of control words are cut to this, so a run of digits cannot overflow.
constexpr std::int64_t kNumberLimit = 1'000'000'000;
// \fs counts half points, so its value is clamped to twice this number of points.
constexpr int kLargestPointSize = 1000;

/// Destinations that hold no text to show.
constexpr std::array<std::string_view, 24> kSkippedDestinations = {
    "fonttbl", "stylesheet", "info",      "pict",        "object",      "header",     "footer",   "headerl",
    "headerr", "footerl",    "footerr",   "fldinst",     "listtable",   "listoverridetable", "rsidtbl",  "generator",
    "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "filetbl", "revtbl", "footnote",
};

// One byte becomes one UTF-16 character through AnsiCharToUnicode.
QChar AnsiChar(char c) { return QChar(static_cast<char16_t>(AnsiCharToUnicode(c))); }

// halfPoints is \fs as given, with 0 meaning the default size. colorIndex is -1 until \cf sets it,
// meaning the default colour.
struct Format {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0;
    int colorIndex = -1;
};

struct GroupState {
    Format format;
    bool skip = false;
    bool colorTable = false;
    int unicodeSkip = 1;
};

// hasNumber tells "\b" (on) apart from "\b0" (off).
struct ControlWord {
    std::string word;
    bool hasNumber = false;
    std::int64_t number = 0;
};

class RtfReader {
public:
    explicit RtfReader(std::string_view bytes) : in_(bytes) {}

    // '}' never pops the outermost state, so unbalanced closing braces cannot empty the stack. Raw
    // line ends are not text, since paragraphs come from \par.
    std::vector<RtfRun> Read() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            switch (c) {
                case '{':
                    groups_.push_back(Current());
                    // A destination can be named only by the first control word after '{'; every
                    // other token clears this flag.
                    pendingDestination_ = true;
                    break;
                case '}':
                    if (groups_.size() > 1)
                        groups_.pop_back();
                    pendingDestination_ = false;
                    break;
                case '\\':
                    ReadEscape();
                    break;
                case '\r':
                case '\n':
                    break;
                default:
                    pendingDestination_ = false;
                    Text(AnsiChar(c));
                    break;
            }
        }
        return std::move(runs_);
    }

private:
    GroupState& Current() { return groups_.back(); }

    // A backslash at the very end of the input is dropped.
    void ReadEscape() {
        if (pos_ >= in_.size())
            return;
        const char c = in_[pos_];
        if (IsAsciiLetter(c)) {
            ControlWord word = ReadControlWord();
            Apply(word);
            pendingDestination_ = false;
            return;
        }
        ++pos_;
        switch (c) {
            case '\\': case '{': case '}': Text(QLatin1Char(c)); break;
            case '~': Text(QChar(0x00A0)); break;
            case '_': Text(QChar(0x2011)); break;
            // \'hh gives the byte with that hex value, read as Ansi.
            case '\'': Text(AnsiChar(static_cast<char>(ReadHexByte()))); break;
            // \* marks an optional destination, so the whole group is skipped.
            case '*': Current().skip = true; break;
            case '\r': case '\n': Text(QChar(u'\n')); break;  // "\" before a line end is a paragraph
            default: break;                                  // "\-" and the other symbols show nothing
        }
        pendingDestination_ = false;
    }

    static bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // Up to 32 letters are kept and the rest are skipped, so an overlong word matches nothing. A
    // '-' counts only before a digit. Digits saturate at kNumberLimit, so "\fs99999999999" reads
    // as 1,000,000,000. A single space after the word is its delimiter and is consumed.
    ControlWord ReadControlWord() {
        ControlWord word;
        while (pos_ < in_.size() && IsAsciiLetter(in_[pos_]) && word.word.size() < 32)
            word.word += in_[pos_++];
        while (pos_ < in_.size() && IsAsciiLetter(in_[pos_]))
            ++pos_;
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            word.hasNumber = true;
            word.number = std::min(kNumberLimit, word.number * 10 + (in_[pos_++] - '0'));
        }
        if (negative)
            word.number = -word.number;
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;
        return word;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Reads at most two hex digits and stops at a non-hex character, so "\'4x" gives 4 and a bare
    // "\'" gives 0.
    int ReadHexByte() {
        int value = 0;
        for (int i = 0; i < 2 && pos_ < in_.size(); ++i) {
            const int digit = HexDigit(in_[pos_]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
            ++pos_;
        }
        return value;
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    void Apply(const ControlWord& w) {
        // With no number or a non-zero one the switch is on: \b and \b1 turn bold on, \b0 turns it
        // off.
        const bool on = !w.hasNumber || w.number != 0;
        Format& f = Current().format;
        if (pendingDestination_ && IsSkippedDestination(w.word)) {
            Current().skip = true;
            return;
        }
        // A new colour table clears earlier colours and starts entry 0. That entry stays invalid,
        // meaning the default colour, unless the table gives it components.
        if (pendingDestination_ && w.word == "colortbl") {
            Current().colorTable = true;
            colors_.clear();
            colors_.emplace_back();
            return;
        }
        // Inside the colour table every control word is taken as a colour component.
        if (Current().colorTable) {
            ColorWord(w);
            return;
        }
        if (w.word == "par" || w.word == "line") Text(QChar(u'\n'));
        else if (w.word == "tab") Text(QChar(u'\t'));
        else if (w.word == "b") f.bold = on;
        else if (w.word == "i") f.italic = on;
        else if (w.word == "ul") f.underline = on;
        else if (w.word == "ulnone") f.underline = false;
        else if (w.word == "fs") f.halfPoints = static_cast<int>(std::clamp<std::int64_t>(w.number, 0, 2 * kLargestPointSize));
        else if (w.word == "cf") f.colorIndex = static_cast<int>(std::clamp<std::int64_t>(w.number, -1, kNumberLimit));
        else if (w.word == "plain") f = Format{};
        else if (w.word == "uc") Current().unicodeSkip = static_cast<int>(std::clamp<std::int64_t>(w.number, 0, 10));
        else if (w.word == "u") Unicode(w.number);
        else if (w.word == "bin") pos_ = std::min(in_.size(), pos_ + static_cast<std::size_t>(std::max<std::int64_t>(0, w.number)));
    }

    static bool IsSkippedDestination(const std::string& word) {
        return std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) != kSkippedDestinations.end();
    }

    void ColorWord(const ControlWord& w) {
        // The first component makes the entry a valid black, so any component not given stays 0.
        const int part = static_cast<int>(std::clamp<std::int64_t>(w.number, 0, 255));
        QColor& color = colors_.back();
        if (!color.isValid())
            color = QColor(0, 0, 0);
        if (w.word == "red") color.setRed(part);
        else if (w.word == "green") color.setGreen(part);
        else if (w.word == "blue") color.setBlue(part);
    }

    void Unicode(std::int64_t number) {
        if (number < 0)
            number += 65536;
        if (number > 0 && number < 65536)
            Text(QChar(static_cast<char16_t>(number)));
        SkipFallback(Current().unicodeSkip);
    }

    /// The characters that stand in for a \u character in older readers.
    void SkipFallback(int count) {
        // A \'hh escape counts as one fallback character. A brace or any other control word ends
        // the fallback early, so it is read normally.
        while (count > 0 && pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{' || c == '}')
                return;
            if (c == '\\' && pos_ + 1 < in_.size() && in_[pos_ + 1] == '\'') {
                pos_ += 2;
                ReadHexByte();
            } else if (c == '\\') {
                return;
            } else {
                ++pos_;
            }
            --count;
        }
    }

    void Text(QChar c) {
        GroupState& group = Current();
        if (group.skip)
            return;
        // In the colour table only ';' matters: it closes one entry and starts the next.
        if (group.colorTable) {
            if (c == u';')
                colors_.emplace_back();
            return;
        }
        RtfRun format = RunFormat(group.format);
        if (runs_.empty() || !SameFormat(runs_.back(), format))
            runs_.push_back(std::move(format));
        runs_.back().text += c;
    }

    RtfRun RunFormat(const Format& f) const {
        RtfRun run;
        run.bold = f.bold;
        run.italic = f.italic;
        run.underline = f.underline;
        // Half points are divided with rounding down, so \fs25 gives 12 points. A colour index
        // outside the table leaves the default colour.
        run.pointSize = f.halfPoints / 2;
        if (f.colorIndex >= 0 && static_cast<std::size_t>(f.colorIndex) < colors_.size())
            run.color = colors_[static_cast<std::size_t>(f.colorIndex)];
        return run;
    }

    static bool SameFormat(const RtfRun& a, const RtfRun& b) {
        return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
               a.pointSize == b.pointSize && a.color == b.color;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<GroupState> groups_{GroupState{}};
    std::vector<QColor> colors_;
    std::vector<RtfRun> runs_;
    bool pendingDestination_ = false;
};

}  // namespace

bool LooksLikeRtf(std::string_view bytes) { return bytes.starts_with("{\\rtf"); }

// Each call uses a fresh reader, so no state carries over between files.
std::vector<RtfRun> ReadRtf(std::string_view bytes) { return RtfReader(bytes).Read(); }

void FillDocument(QTextDocument& document, const std::vector<RtfRun>& runs) {
    // The document is cleared first so the runs replace its content. A new format is built for
    // every run, so bold, italic and underline are set explicitly each time, while size and colour
    // are set only when the run gives them.
    document.clear();
    QTextCursor cursor(&document);
    for (const RtfRun& run : runs) {
        QTextCharFormat format;
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        format.setFontUnderline(run.underline);
        if (run.pointSize > 0)
            format.setFontPointSize(run.pointSize);
        if (run.color.isValid())
            format.setForeground(run.color);
        cursor.insertText(run.text, format);
    }
}

}  // namespace qs
