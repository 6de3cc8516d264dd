/*
 * Turns the build log list into an HTML page streamed to a file, builds the sorted rows of the
 * variables table, and groups log rows by kind for the viewer's tree. WriteHtmlLog opens a
 * PageFile, which buffers lines and writes them in 1 MiB pieces. HtmlPage then writes the head,
 * the summary tables, the optional variables table and note, the rows and the footer, and the file
 * is committed only after all of that. HtmlPage walks the log once per summary table and once for
 * the rows. Each walk resets and replays the same nesting level, context stack and anchor counter,
 * so a link in a summary table finds the anchor its row gets in the rows walk.
 */
#include "engine/HtmlBuildLog.h"

#include "engine/LanguageManager.h"
#include "engine/LogPictures.h"
#include "engine/NestingDepth.h"
#include "engine/ProgramState.h"
#include "engine/ScriptLogger.h"
#include "engine/UiHost.h"
#include "engine/VariablesManager.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/AddressText.h"

#include <algorithm>
#include <cctype>

namespace qs {

namespace {

/// Questions are not among the kinds the engine logs today; the viewer's tree
/// still offers their group, so it shows up as soon as such rows exist.
constexpr int kQuestionKind = 4;

// One nesting level is drawn as six non-breaking spaces, so the indent stays visible in HTML,
// which collapses ordinary blanks.
constexpr std::string_view kIndentStep = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
// Opens a row cell of a script's table. Each script header writes it below its title row, and a
// CallDone row writes it again when nesting falls back to 0.
constexpr std::string_view kScriptCellStart =
    "<tr><td style=\"background-color: rgb(229, 223, 255);  font-family: Arial;\">";
// Ends a summary table or a script's table. The rows walk also uses it to close one script's table
// when the next begins, and WriteFooter uses it to close the last one.
constexpr std::string_view kSummaryClose = "<br></tr></tbody></table>";
constexpr std::string_view kBoldWhiteSpans =
    "<span style=\"font-weight: bold;\"><span style=\"color: rgb(255, 255, 255);\">";

// The engine nests no deeper than its cap; a log that claims more (or is
// unbalanced) still gets a page whose lines do not grow without bound.
std::string Indent(int level) {
    std::string out;
    // A negative level, as after more [End] rows than opening rows, gives no indent; a level above
    // the cap is drawn at the cap.
    const int shown = std::clamp(level, 0, kMaxNesting);
    for (int i = 0; i < shown; ++i) out += kIndentStep;
    return out;
}

// Left-pads the decimal digits with zeros to the width, so 7 at width 4 becomes "0007"; a value
// with more digits than the width is left as it is.
std::string ZeroPadded(unsigned long value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

/// The last piece of a section line cut at path separators and blanks, where
/// a piece in double quotes stays whole (doubled quotes inside stand for one).
/// Both separators cut: a path the program made has "/" where a script's own
/// path has "\", and the summary tables name the file, not a path tail.
std::string LastPiece(std::string_view text) {
    // Every control character and the space count as blank.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    std::string last;
    std::size_t p = 0;
    while (p < text.size() && isBlank(text[p])) ++p;
    // Each pass reads one piece into last and overwrites the piece before it, so the piece left
    // when the text ends is the result. For "[Process C:\Scripts\Build.script]" the pieces are
    // "[Process", "C:", "Scripts" and finally "Build.script]".
    while (p < text.size()) {
        last.clear();
        // A quoted piece ends at a lone quote and may hold blanks and separators; a text that ends
        // inside the quotes keeps what was read so far.
        if (text[p] == '"') {
            for (++p; p < text.size(); ++p) {
                if (text[p] != '"') {
                    last += text[p];
                } else if (p + 1 < text.size() && text[p + 1] == '"') {
                    last += '"';
                    ++p;
                } else {
                    ++p;
                    break;
                }
            }
        } else {
            while (p < text.size() && !isBlank(text[p]) && !isSeparator(text[p])) last += text[p++];
        }
        while (p < text.size() && isBlank(text[p])) ++p;
        // A separator only moves past itself and the blanks after it. A separator as the very last
        // character makes the result empty, not the piece before it.
        if (p < text.size() && isSeparator(text[p])) {
            if (p + 1 == text.size())
                return {};
            for (++p; p < text.size() && isBlank(text[p]); ++p) {}
        }
    }
    return last;
}

std::string SectionContextName(std::string_view sectionLine) {
    // The closing bracket stays attached to the last piece, so "Build.script]" loses it here and
    // becomes "Build.script".
    std::string name = LastPiece(sectionLine);
    if (!name.empty() && name.back() == ']')
        name.pop_back();
    return name;
}

/// "1 minute, 5 seconds and 250 miliseconds" (after the "Script time:"
/// label) becomes "1 minute, 5.250".
std::string CompactScriptTime(std::string_view text, const TLangMan& lang) {
    // The label and every blank are removed first, so the unit words are then matched in a run of
    // digits and words with no spacing.
    std::string time = ReplaceTextAnsi(text, lang.LangLog("!#2026"), "");
    time = ReplaceAll(time, " ", "");
    // Longer words first: each holds the ones after it ("miliseconds" holds "seconds").
    for (const char* unit : {"!#2308", "!#2307", "!#2305", "!#2304"})
        time = ReplaceTextAnsi(time, lang.LangLog(unit), "");
    // One more word becomes the decimal point between the seconds and their fraction.
    time = ReplaceTextAnsi(time, lang.LangLog("!#2306"), ".");
    std::string minutes = lang.LangLog("!#2303");
    // Whichever of the two minute words the text holds is put back with a blank in front, so the
    // number before it stays apart; the first word is checked first.
    std::string minuteWord = ContainsTextAnsi(time, minutes) ? minutes : lang.LangLog("!#2302");
    time = ReplaceTextAnsi(time, minuteWord, " " + minuteWord);
    // Removing all blanks above also removed the blank after each comma, so it is put back here.
    time = ReplaceAll(time, ",", ", ");
    std::size_t point = time.find('.');
    // A time with no point gets "0." in front, so "250" becomes "0.250" and "7" becomes "0.7"
    // before the padding below.
    if (point == std::string::npos) {
        time.insert(0, "0.");
        point = 1;
    }
    // The fraction is a count of milliseconds, so zeros go in right after the point until it has
    // three digits. "5.25" has 2 digits and becomes "5.025"; "0.7" becomes "0.007".
    std::size_t digits = 0;
    while (point + 1 + digits < time.size() && std::isdigit(static_cast<unsigned char>(time[point + 1 + digits])))
        ++digits;
    if (digits < 3)
        time.insert(point + 1, 3 - digits, '0');
    return time;
}

bool IsScriptTime(std::string_view text, const TLangMan& lang) {
    std::string label = lang.LangLog("!#2026");
    // An empty label is rejected because every text starts with the empty string, which would take
    // every Time row as a script time.
    return !label.empty() && StartsTextAnsi(text, label);
}

// VisitRow raises the nesting level after such a row, so the opening row itself stays at the outer
// level.
bool OpensBlock(std::string_view text) { return text.ends_with(",Begin]") || text.ends_with("[Begin]"); }

/// The last "Project time:" line the build driver logged; empty when none.
std::string ProjectTimeLine(const TLogList& log, const TLangMan& lang) {
    std::string label = lang.LangLog("!#2030");
    // Walks backwards so the last matching line wins. The i-- > 0 test also stops at once on an
    // empty log, without the unsigned index wrapping around.
    for (std::size_t i = log.Count(); i-- > 0;) {
        if (log.Kind(i) == LogKind::Time && !label.empty() && StartsTextAnsi(log.Text(i), label))
            return std::string(log.Text(i));
    }
    return {};
}

/// The page's file, written in large pieces as the page is produced, and put
/// in place of the old file only when it is complete.
class PageFile {
public:
    // The file is opened at construction, so a name that cannot be opened throws before any part
    // of the page is produced.
    explicit PageFile(std::string_view fileName) : fileName_(fileName), file_(fileName) {
        if (!file_.ok())
            Fail(file_.error());
        // The extra room beyond the flush size usually lets the line that crosses the threshold be
        // appended without a new allocation.
        buffer_.reserve(kFlushSize + 4096);
    }

    // Lines end in CR LF. The buffer is written out only when it reaches 1 MiB, so the page is
    // never held whole in memory.
    void Line(std::string_view text) {
        buffer_ += text;
        buffer_ += "\r\n";
        if (buffer_.size() >= kFlushSize)
            Flush();
    }

    // Writes what is still buffered, then commits the file. If Commit is never reached, for
    // example because writing the page threw, the old file stays in place.
    void Commit() {
        Flush();
        if (!file_.Commit())
            Fail(file_.error());
    }

private:
    // 1 << 20 bytes, that is 1 MiB.
    static constexpr std::size_t kFlushSize = 1 << 20;

    void Flush() {
        // An empty buffer skips the write. On a failed write Fail throws before the clear.
        if (!buffer_.empty() && !file_.Write(buffer_))
            Fail(file_.error());
        buffer_.clear();
    }

    // A code of 0 from the file object means it gave none of its own, so the system's last error
    // is reported instead.
    [[noreturn]] void Fail(unsigned code) const {
        if (code == 0)
            code = GetLastError();
        throw EInOutError("Cannot create file \"" + fileName_ + "\". " + SysErrorMessage(code), code);
    }

    std::string fileName_;
    FileReplacement file_;
    std::string buffer_;
};

/// How many rows of the kinds that have a summary table the log holds.
struct RowCounts {
    unsigned long scripts = 0, errors = 0, warnings = 0;
};

// Counted once before writing, so Write can leave out tables that would have no rows and the
// tables can print their totals.
RowCounts CountRows(const TLogList& log) {
    RowCounts counts;
    for (std::size_t i = 0; i < log.Count(); ++i) {
        switch (log.Kind(i)) {
        case LogKind::ScriptHeader: ++counts.scripts; break;
        case LogKind::Error: ++counts.errors; break;
        case LogKind::Warning: ++counts.warnings; break;
        default: break;
        }
    }
    return counts;
}

/// The page, written top to bottom straight into its file. The summary tables
/// stand above the rows they sum up, so the log is walked once for each of
/// them and once more for the rows themselves; each walk follows the same
/// indentation, anchors and context names, and only writes its own part.
class HtmlPage {
public:
    // The anchor width is the digit count of the row count, and that is enough for any anchor
    // number because only some rows get one; 1234 rows give width 4.
    HtmlPage(const TLogList& log, const ProgramState& state, const TLangMan& lang, PageFile& out)
        : log_(log), state_(state), lang_(lang), out_(out), counts_(CountRows(log)),
          anchorWidth_(std::to_string(log.Count()).size()) {}

    void Write(std::string_view date, std::string_view versionText, const std::vector<std::string>& variablesTable,
               UiHost& ui);

private:
    // Scripts, Errors and Warnings each fill one summary table. Rows writes the rows themselves
    // and is the only walk in which Row writes.
    enum class Walk { Scripts, Errors, Warnings, Rows };

    static std::string Img(std::string_view alt, std::string_view picture) {
        return "<img alt=\"" + std::string(alt) + "\" src=\"" + LogPictureUri(picture) + "\" border=\"0\">";
    }
    static std::string SummaryTitle(std::string_view icon, std::string_view caption);
    void WriteHead(std::string_view date, std::string_view versionText);
    void WriteScripts();
    void WriteProblems(Walk walk, unsigned long count);
    void WriteSummaryBox(std::string_view versionText);
    void WriteVariables(const std::vector<std::string>& variablesTable);
    void WriteSuppressedWarningsNote();
    void WriteFooter();

    void WalkLog(Walk walk, UiHost* ui);
    void VisitRow(std::string_view text, int kind);
    void VisitByKind(std::string_view text, int kind, const std::string& anchor);
    void VisitScriptHeader(std::string_view text, const std::string& anchor);
    void VisitProblem(std::string_view text, int kind, const std::string& anchor);
    void Row(const std::string& line) {
        if (walk_ == Walk::Rows)
            out_.Line(line);
    }
    // The innermost section name, or the current script title when no section is open; contexts_
    // keeps at least one entry throughout a walk.
    const std::string& Context() const { return contexts_.back(); }

    const TLogList& log_;
    const ProgramState& state_;
    const TLangMan& lang_;
    PageFile& out_;
    const RowCounts counts_;
    const std::size_t anchorWidth_;

    // The state of one walk over the log.
    Walk walk_ = Walk::Rows;
    // A stack of context names: a Section row pushes, a CallDone row pops and a script header
    // overwrites the top.
    std::vector<std::string> contexts_;
    int level_ = 0;
    // Counts from 1 in every walk and follows the same order of rows, so the number a summary link
    // uses is the anchor the rows walk writes for that row.
    unsigned long anchor_ = 1;
    // Lets the rows walk tell the first script header, which has no table before it to close, from
    // the later ones.
    unsigned long scriptsSeen_ = 0;
    /// The Scripts table's last line: a script time is added to its end.
    std::string scriptLine_;
};

// Summary tables appear only for kinds the log holds, and the variables table and the note depend
// on the options and the state. The rows walk is the only walk that moves the progress bar.
void HtmlPage::Write(std::string_view date, std::string_view versionText,
                     const std::vector<std::string>& variablesTable, UiHost& ui) {
    WriteHead(date, versionText);
    if (counts_.scripts > 0)
        WriteScripts();
    if (counts_.errors > 0)
        WriteProblems(Walk::Errors, counts_.errors);
    if (counts_.warnings > 0)
        WriteProblems(Walk::Warnings, counts_.warnings);
    WriteSummaryBox(versionText);
    if (state_.options.ShowVariables)
        WriteVariables(variablesTable);
    if (state_.WarningsSuppressed)
        WriteSuppressedWarningsNote();
    WalkLog(Walk::Rows, &ui);
    WriteFooter();
}

void HtmlPage::WriteHead(std::string_view date, std::string_view versionText) {
    const std::string tag = EscapeHtml(GetBuildTag());
    // Each line goes through PageFile. The title takes the escaped version text and date, and the
    // author meta and the logo take the escaped build tag.
    for (const std::string& line : {
             std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"),
             std::string("<html>"),
             std::string("<head>"),
             std::string("<meta http-equiv=\"content-type\" content=\"text/html; charset=ISO-8859-1\">"),
             "<title>Quillstack " + EscapeHtml(versionText) + " - Project log dated from " + EscapeHtml(date) +
                 "</title>",
             "<meta content=\"Quillstack " + tag + "\" name=\"author\">",
             std::string("<meta content=\"This page constains a log which can be used by others to debug problems "
                         "occured on the project\""),
             std::string("name=\"description\">"),
             std::string("<style type=\"text/css\">"),
             std::string("table.s1        {width: 300%; text-align: left; font-size: small;background-color: rgb(229, "
                         "223, 255); font-family: Arial; white-space:nowrap}"),
             std::string("td.s2           {background-color: rgb(153, 153, 255); text-align: left; "
                         "white-space:nowrap}"),
             std::string("span.s3         {font-weight: bold; color: rgb(255, 255, 255); font-family: Arial; "
                         "white-space:nowrap}"),
             std::string("</style>"),
             std::string("  </head><body>"),
             std::string("<br><table style=\"text-align: left;\" width=\"100%\" border=\"0\" cellpadding=\"2\" "
                         "cellspacing=\"2\">"),
             "<tr><td align=\"center\"><big><big>" + Img("Quillstack " + tag, "logo") + "</big></big>",
             std::string("</td></tr></table><br><br>"),
         })
        out_.Line(line);
}

// The caption is put in unescaped; every caller passes a fixed caption.
std::string HtmlPage::SummaryTitle(std::string_view icon, std::string_view caption) {
    return "<span style=\"font-family: Arial;\">&nbsp; " + Img("", icon) + std::string(caption) +
           "</span><br></span></span></td></tr>";
}

void HtmlPage::WriteScripts() {
    out_.Line("<table style=\"text-align: left; width: 952px; height: 141px; margin-left: auto; margin-right: "
              "auto;\" border=\"1\" cellpadding=\"2\" cellspacing=\"2\">");
    out_.Line("<tbody><tr><td style=\"background-color: rgb(158, 204, 133); text-align: left;\">");
    out_.Line(kBoldWhiteSpans);
    out_.Line(SummaryTitle("code", "&nbsp; &nbsp; &nbsp;Scripts"));
    // The cell opener waits in scriptLine_, so the first script header writes it before starting
    // that script's line.
    scriptLine_ = "<tr><td style=\"background-color: rgb(201, 225, 130); font-family: Arial;\">";
    WalkLog(Walk::Scripts, nullptr);
    // After the walk, scriptLine_ holds the last script's line, which no later header has written.
    out_.Line(scriptLine_);
    // The count and the project time appear only for more than one script. ProjectTimeLine gives
    // an empty line when the log has none.
    if (counts_.scripts > 1) {
        out_.Line("<br><br><span style=\"font-style: italic;\">&nbsp;" + std::to_string(counts_.scripts) +
                  " scripts processed.</span>");
        out_.Line("<br><span style=\"font-style: italic;\">&nbsp;" + EscapeHtml(ProjectTimeLine(log_, lang_)) +
                  "</span>");
    }
    out_.Line("</td></tr></tbody></table>");
}

void HtmlPage::WriteProblems(Walk walk, unsigned long count) {
    const bool errors = walk == Walk::Errors;
    out_.Line("<br><br><table style=\"text-align: left; width: 100%; height: 141px; margin-left: auto; margin-right: "
              "auto;\" border=\"1\" cellpadding=\"2\" cellspacing=\"2\">");
    out_.Line(errors ? "<tbody><tr><td style=\"background-color: rgb(255, 149, 52); text-align: left;\">"
                     : "<tbody><tr><td style=\"background-color: rgb(255, 204, 51); text-align: left;\">");
    out_.Line(kBoldWhiteSpans);
    out_.Line(errors ? SummaryTitle("cross", "&nbsp; &nbsp; Errors")
                     : SummaryTitle("warning", "&nbsp; &nbsp; Warnings"));
    out_.Line(errors ? "<tr><td style=\"background-color: rgb(255, 205, 140); font-family: Arial;\"><br>"
                     : "<tr><td style=\"background-color: rgb(247, 255, 159); font-family: Arial;\"><br>");
    // Only rows of this walk's kind are written; the other rows are only followed for their
    // nesting, contexts and anchors.
    WalkLog(walk, nullptr);
    if (count > 1)
        out_.Line("<br><br>&nbsp;<span style=\"font-weight: bold; font-style: italic;\">" + std::to_string(count) +
                  (errors ? " errors occured!</span>" : " warning messages</span>"));
    out_.Line(kSummaryClose);
}

void HtmlPage::WriteSummaryBox(std::string_view versionText) {
    out_.Line("<br><br><table align=\"center\" style=\"text-align: left; width: 800px; height: 58px; margin-left: "
              "auto; margin-right: auto;\" border=\"1\" cellpadding=\"2\" cellspacing=\"2\">");
    out_.Line("<tbody><tr><td style=\"background-color: rgb(229, 223, 255); text-align: center;\">");
    out_.Line("<span style=\"color: rgb(0, 0, 0); font-family: Arial;\">&nbsp;&nbsp; &nbsp; &nbsp;");
    // BaseDir is escaped, since a path may hold & or <.
    out_.Line("<span style=\"font-weight: bold;\">%BaseDir% = " + EscapeHtml(state_.BaseDir) + "</span>");
    out_.Line("<br><span style=\"font-style: italic;\">(Quillstack's path is replaced by the variable %BaseDir% to "
              "make the log easier to read)</span>");
    out_.Line("<br>");
    out_.Line("<span style=\"font-weight: bold;\">Quillstack Version " + EscapeHtml(versionText) + "</span>");
    out_.Line("</span></td></tr></tbody></table>");
}

void HtmlPage::WriteVariables(const std::vector<std::string>& variablesTable) {
    out_.Line("<br><br><table style=\"text-align: left; vertical-align: middle; background-color: rgb(0, 225, 225); "
              "width: 100%; height: 100%;\" border=\"1\">");
    out_.Line("<tbody><tr><td><span style=\"font-weight: bold; color: rgb(255, 255, 255);\">");
    out_.Line("<span style=\"font-family: Arial;\">&nbsp; " + Img("", "info") + "&nbsp; &nbsp; &nbsp;Variables<br>");
    out_.Line("</span></span>");
    out_.Line("<table style=\"font-family: Arial; background-color: rgb(150, 255, 255); width: 100%;\" border=\"1\" "
              "cellpadding=\"2\" cellspacing=\"2\"><colgroup><col width=\"1*\"><col width=\"4*\"></colgroup><tbody>");
    // The rows come ready-made from the caller and are written as they are.
    for (const std::string& row : variablesTable)
        out_.Line(row);
    out_.Line("</tbody></table>");
    out_.Line("</table>");
}

void HtmlPage::WriteSuppressedWarningsNote() {
    for (std::string_view line : {
             "<br>",
             "<span style=\"color: rgb(0, 0, 255)\">",
             "This log is probably not suited to be posted in the forum for support questions.<br>",
             "To decrease build time, a couple of internal tests are switched off and not shown in the log.<br>",
             "That might make it impossible to find the real background of actual issues.<br>",
             "To produce a 'qualified' log for support questions, please check 'Tools >> Options >> Debug log'.",
             "</span>",
             "<br>",
         })
        out_.Line(line);
}

void HtmlPage::WriteFooter() {
    // Closes the table the rows walk opened last, which no later script header closed.
    out_.Line(kSummaryClose);
    out_.Line("<div style=\"text-align: center;font-style: italic;\">");
    out_.Line("<br>Quillstack " + EscapeHtml(GetBuildTag()) +
              " build log. The entries of the Scripts, Errors and Warnings tables link to their lines below.");
    out_.Line("</div>");
    out_.Line("</body>");
    out_.Line("</html>");
}

void HtmlPage::WalkLog(Walk walk, UiHost* ui) {
    // All walk state is reset, so each walk starts as the first one did and every walk numbers and
    // names the rows alike.
    walk_ = walk;
    contexts_.assign(1, std::string());
    level_ = 0;
    anchor_ = 1;
    scriptsSeen_ = 0;
    const auto rows = static_cast<long long>(log_.Count());
    for (long long i = 0; i < rows; ++i) {
        // Progress is reported once per row, and only in the walk that receives a UiHost.
        if (ui)
            ui->SetProgress(ProgressBar::Build, i, rows);
        const auto row = static_cast<std::size_t>(i);
        VisitRow(log_.Text(row), log_.Kind(row));
    }
}

void HtmlPage::VisitRow(std::string_view text, int kind) {
    // Error, warning and script header rows take the next anchor number in every walk, even in
    // walks that do not show it, so the numbers keep step across walks.
    std::string anchor;
    if (kind == LogKind::Error || kind == LogKind::Warning || kind == LogKind::ScriptHeader)
        anchor = ZeroPadded(anchor_++, anchorWidth_);
    // An [End] row lowers the level before it is drawn, so it lines up with the row that opened
    // its block.
    if (SameTextAscii(text, "[End]"))
        --level_;
    VisitByKind(text, kind, anchor);
    // Comment rows never open a block, even when their text ends in "[Begin]".
    if (kind != LogKind::Comment && OpensBlock(text))
        ++level_;
}

void HtmlPage::VisitByKind(std::string_view text, int kind, const std::string& anchor) {
    // Most walks only follow the rows; the text is escaped for the ones that write it.
    const bool writes = walk_ == Walk::Rows;
    switch (kind) {
    case LogKind::Success:
        if (writes)
            Row(Indent(level_) + "&nbsp;" + Img("[Success]", "accept") + "&nbsp;" + EscapeHtml(text) + "<br>");
        break;
    case LogKind::Done:
        if (writes)
            Row("<br>" + Indent(level_) + "&nbsp;" + Img("[Done]", "app") + "&nbsp;" + EscapeHtml(text) + "<br>");
        break;
    case LogKind::Warning:
    case LogKind::Error:
        VisitProblem(text, kind, anchor);
        break;
    case LogKind::ScriptHeader:
        VisitScriptHeader(text, anchor);
        break;
    case LogKind::Plain:
        if (writes)
            Row(Indent(level_) + "<span style=\"color: rgb(130, 130, 130); font-style:italic;\">&nbsp;" +
                Img("", "blank") + "&nbsp;" + EscapeHtml(text) + "</span><br>");
        break;
    case LogKind::Comment:
        if (writes)
            Row(Indent(level_) + "&nbsp;" + Img("[Info]", "info") + "&nbsp;" + EscapeHtml(text) + "<br>");
        break;
    case LogKind::Ignored:
        if (writes)
            Row(Indent(level_) + "<span style=\"color: rgb(130, 130, 130);\">&nbsp;" + Img("[Ignore]", "ignore") +
                "&nbsp;" + EscapeHtml(text) + "</span><br>");
        break;
    case LogKind::Section:
        if (writes)
            Row("<tr><td style=\"background-color: rgb(207, 209, 255); font-family: Arial;\"><span "
                "style=\"font-weight: bold;\">" +
                Indent(level_) + "&nbsp;" + EscapeHtml(text) + "</span><br>");
        // Nesting and the context stack change in every walk, not only in the writing one, because
        // the summary walks need the same context names.
        ++level_;
        contexts_.push_back(SectionContextName(text));
        break;
    case LogKind::CallDone:
        // The level is lowered before drawing, so a call's closing row lines up with its Section
        // row.
        --level_;
        // The first entry stays, so an unbalanced log still has a context.
        if (contexts_.size() > 1)
            contexts_.pop_back();
        if (writes) {
            Row("<span style=\"font-weight: bold; \">" + Indent(level_) + "&nbsp;" + EscapeHtml(text) + "</span><br>");
            // Back at the outer level, a new cell of the script's table follows.
            if (level_ == 0)
                Row(std::string(kScriptCellStart));
        }
        break;
    case LogKind::Time:
        if (writes)
            Row(Indent(level_) + "&nbsp;" + Img("[Clock]", "clock") + "&nbsp;" + EscapeHtml(text) + "<br>");
        // Only in the Scripts walk does a script time row add its compact form and a unit word to
        // the current script's summary line.
        if (walk_ == Walk::Scripts && IsScriptTime(text, lang_))
            scriptLine_ += "&nbsp;&nbsp;" + EscapeHtml(CompactScriptTime(text, lang_)) + " " +
                           EscapeHtml(lang_.LangLog("!#2305"));
        break;
    case LogKind::Parameters:
        if (writes)
            Row(Indent(level_) + "<span style=\"color: rgb(0, 0, 255);\">&nbsp;" + Img("[Parameter]", "parameter") +
                "&nbsp;" + EscapeHtml(text) + "</span><br>");
        break;
    case LogKind::Skipped:
        if (writes)
            Row(Indent(level_) + "<span style=\"color: rgb(130, 130, 65);\">&nbsp;" + Img("[Skipped]", "ignore") +
                "&nbsp;" + EscapeHtml(text) + "</span><br>");
        break;
    default:
        break;
    }
}

void HtmlPage::VisitProblem(std::string_view text, int kind, const std::string& anchor) {
    const bool error = kind == LogKind::Error;
    const Walk summary = error ? Walk::Errors : Walk::Warnings;
    // Each summary walk writes only its own kind, so errors never show in the warnings table and
    // warnings never show in the errors table.
    if (walk_ != Walk::Rows && walk_ != summary)
        return;
    const std::string img = error ? Img("[Failed]", "cross") : Img("[Warning]", "warning");
    // The rows walk sets the anchor. The summary walk links to it and puts the context name in
    // parentheses before the link.
    if (walk_ == Walk::Rows)
        out_.Line(Indent(level_) + "<a name=\"" + anchor + "\"></a>" + img + "&nbsp;" + EscapeHtml(text) + "<br>");
    else
        out_.Line("&nbsp;" + img + "&nbsp; (" + EscapeHtml(Context()) + ") <a href=\"#" + anchor + "\">" +
                  EscapeHtml(text) + "</a><br>");
}

void HtmlPage::VisitScriptHeader(std::string_view text, const std::string& anchor) {
    ++scriptsSeen_;
    // "Build.script Version 1.2" is split at "Version" into the title "Build.script" and the
    // version "Version 1.2"; a text without "Version" is all title and has no version.
    std::string title(text), version;
    if (std::size_t at = text.find("Version"); at != std::string_view::npos) {
        title = Trim(text.substr(0, at));
        version = Trim(text.substr(at));
    }
    // Replaces the top context, so problems after this row are named by this script until a
    // section is opened.
    contexts_.back() = title;
    if (walk_ == Walk::Scripts) {
        // Writes the previous script's line, including any script time added to it, before
        // starting this one.
        out_.Line(scriptLine_);
        scriptLine_ = "<br>&nbsp;<a href=\"#" + anchor + "\">" + EscapeHtml(title) + "</a> " + EscapeHtml(version);
    }
    if (walk_ != Walk::Rows)
        return;
    // Each script's table ends where the next script's begins.
    if (scriptsSeen_ > 1)
        out_.Line(kSummaryClose);
    out_.Line(Indent(level_) +
              "<br><br><table class=\"s1\"><tbody><tr><td class=\"s2\"><span class=\"s3\"><a name=\"" + anchor +
              "\"></a>&nbsp; &nbsp; &nbsp; &nbsp;" + Img("[Script]", "script") + "&nbsp;" + EscapeHtml(title) +
              "</span></td></tr>");
    // Opens the first row cell. The rows below fill it until the next header or the footer closes
    // the table.
    out_.Line(std::string(kScriptCellStart) + "<br>");
}

/// Puts the progress bar back to rest however the writer leaves.
class ProgressReset {
public:
    explicit ProgressReset(UiHost& ui) : ui_(ui) {}
    // Runs on any way out of WriteHtmlLog after construction, including when a write throws.
    ~ProgressReset() { ui_.SetProgress(ProgressBar::Build, 0, 0); }
    ProgressReset(const ProgressReset&) = delete;
    ProgressReset& operator=(const ProgressReset&) = delete;

private:
    UiHost& ui_;
};

}  // namespace

// Single quotes and all other bytes pass unchanged. The reserve is only a lower bound, since each
// escaped character grows.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool WriteHtmlLog(const TLogList& log, const std::vector<std::string>& variablesTable, std::string_view fileName,
                  UiHost& ui, std::string_view versionText, const ProgramState& state, const TLangMan& lang,
                  const std::function<DateTime()>& clock) {
    // An empty log returns before the file is opened, so an existing page is kept and the progress
    // bar is not touched.
    if (log.Empty())
        return false;
    // Constructed before the file, so it is destroyed after it; it resets the progress bar even
    // when opening the file throws.
    ProgressReset progressReset(ui);
    PageFile file(fileName);
    HtmlPage page(log, state, lang, file);
    page.Write(FormatDateTime("ddddd", clock()), versionText, variablesTable, ui);
    // Reached only when the whole page was written; an exception from Write leaves the old file in
    // place.
    file.Commit();
    return true;
}

std::string LogFileName(const ProgramState& state, LogFileCaller caller, bool stopped, const DateTime& now) {
    // The time stamp option takes precedence over the stop log. BaseDir is joined with no
    // separator, so it must already end in one.
    if (state.options.LogTimeStamp)
        return state.BaseDir + "log_" + FormatDateTime("yyyymmdd_hhnnss", now) + ".html";
    if (caller == LogFileCaller::BuildDriver && stopped && state.options.LogStop)
        return state.BaseDir + "stoplog.html";
    return state.BaseDir + "log.html";
}

std::vector<std::string> FillVariablesTable(const TVariablesManager& store, const ProgramState& state) {
    std::vector<std::string> rows;
    if (!state.options.ShowVariables)
        return rows;
    for (const auto& [name, stored] : store.Rows()) {
        // The %BaseDir% row is left as stored, because shortening it would show the folder as
        // itself.
        std::string value = SameTextAnsi(name, "%BaseDir%") ? stored : ShortenBaseDir(stored, state.BaseDir);
        // Passwords are hidden in the plain text, before escaping.
        HideAddressPasswordsIn(value);
        // An empty value gets &nbsp; so its cell is still drawn.
        std::string shown = value.empty() ? "&nbsp;" : EscapeHtml(value);
        rows.push_back("<tr><td>" + EscapeHtml(name) + "</td><td>" + shown + "</td></tr>");
    }
    // Whole rows are compared. Since every row begins with the same "<tr><td>", the order is that
    // of the escaped names, and stable_sort keeps the store's order for rows that compare equal.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const std::string& a, const std::string& b) { return CompareTextAnsi(a, b) < 0; });
    return rows;
}

std::vector<LogTreeNode> BuildLogTree(const TLogList& log) {
    if (log.Empty())
        return {};
    struct Group {
        const char* caption;
        int kind;
        const char* description;
    };
    static constexpr Group kGroups[] = {
        {"Scripts", LogKind::ScriptHeader, "Jump to processed script"},
        {"Sections", LogKind::Section, "Jump to processed section"},
        {"Processed", LogKind::Success, "Processed commands"},
        {"Warnings", LogKind::Warning, "Warnings"},
        {"Ignored", LogKind::Ignored, "Ignored"},
        {"Questions", kQuestionKind, "Questions"},
        {"Info", LogKind::Comment, "Information"},
        {"Errors", LogKind::Error, "Processing errors"},
    };
    std::vector<LogTreeNode> tree;
    // Each group scans the whole log, so the work grows with the number of groups times the number
    // of rows.
    for (const Group& group : kGroups) {
        // Only the Errors group starts expanded.
        LogTreeNode node{group.caption, false, group.kind, group.description, 0, group.kind == LogKind::Error, {}};
        for (std::size_t row = 0; row < log.Count(); ++row) {
            if (log.Kind(row) == group.kind)
                node.children.push_back({std::string(log.Text(row)), true, group.kind, {}, row, false, {}});
        }
        if (node.children.empty())
            continue;
        // A group "Warnings" holding 3 rows gets the caption "Warnings (3)".
        node.caption += " (" + std::to_string(node.children.size()) + ")";
        tree.push_back(std::move(node));
    }
    return tree;
}

}  // namespace qs
