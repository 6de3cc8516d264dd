#include "engine/HtmlBuildLog.h"

#include "engine/LanguageManager.h"
#include "engine/NestingDepth.h"
#include "engine/ProgramState.h"
#include "engine/ScriptLogger.h"
#include "engine/UiHost.h"
#include "engine/VariablesManager.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/QSException.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>

namespace qs {

namespace {

/// Questions are not among the kinds the engine logs today; the viewer's tree
/// still offers their group, so it shows up as soon as such rows exist.
constexpr int kQuestionKind = 4;

constexpr std::string_view kIndentStep = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
constexpr std::string_view kScriptCellStart =
    "<tr><td style=\"background-color: rgb(229, 223, 255);  font-family: Arial;\">";
constexpr std::string_view kSummaryClose = "<br></tr></tbody></table>";
constexpr std::string_view kBoldWhiteSpans =
    "<span style=\"font-weight: bold;\"><span style=\"color: rgb(255, 255, 255);\">";

// The engine nests no deeper than its cap; a log that claims more (or is
// unbalanced) still gets a page whose lines do not grow without bound.
std::string Indent(int level) {
    std::string out;
    const int shown = std::clamp(level, 0, kMaxNesting);
    for (int i = 0; i < shown; ++i) out += kIndentStep;
    return out;
}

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
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    std::string last;
    std::size_t p = 0;
    while (p < text.size() && isBlank(text[p])) ++p;
    while (p < text.size()) {
        last.clear();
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
        if (p < text.size() && isSeparator(text[p])) {
            if (p + 1 == text.size())
                return {};
            for (++p; p < text.size() && isBlank(text[p]); ++p) {}
        }
    }
    return last;
}

std::string SectionContextName(std::string_view sectionLine) {
    std::string name = LastPiece(sectionLine);
    if (!name.empty() && name.back() == ']')
        name.pop_back();
    return name;
}

/// "1 minute, 5 seconds and 250 miliseconds" (after the "Script time:"
/// label) becomes "1 minute, 5.250".
std::string CompactScriptTime(std::string_view text, const TLangMan& lang) {
    std::string time = ReplaceTextAnsi(text, lang.LangLog("!#2026"), "");
    time = ReplaceAll(time, " ", "");
    // Longer words first: each holds the ones after it ("miliseconds" holds "seconds").
    for (const char* unit : {"!#2308", "!#2307", "!#2305", "!#2304"})
        time = ReplaceTextAnsi(time, lang.LangLog(unit), "");
    time = ReplaceTextAnsi(time, lang.LangLog("!#2306"), ".");
    std::string minutes = lang.LangLog("!#2303");
    std::string minuteWord = ContainsTextAnsi(time, minutes) ? minutes : lang.LangLog("!#2302");
    time = ReplaceTextAnsi(time, minuteWord, " " + minuteWord);
    time = ReplaceAll(time, ",", ", ");
    std::size_t point = time.find('.');
    if (point == std::string::npos) {
        time.insert(0, "0.");
        point = 1;
    }
    std::size_t digits = 0;
    while (point + 1 + digits < time.size() && std::isdigit(static_cast<unsigned char>(time[point + 1 + digits])))
        ++digits;
    if (digits < 3)
        time.insert(point + 1, 3 - digits, '0');
    return time;
}

bool IsScriptTime(std::string_view text, const TLangMan& lang) {
    std::string label = lang.LangLog("!#2026");
    return !label.empty() && StartsTextAnsi(text, label);
}

bool OpensBlock(std::string_view text) { return text.ends_with(",Begin]") || text.ends_with("[Begin]"); }

/// The last "Project time:" line the build driver logged; empty when none.
std::string ProjectTimeLine(const TLogList& log, const TLangMan& lang) {
    std::string label = lang.LangLog("!#2030");
    for (std::size_t i = log.Count(); i-- > 0;) {
        if (log[i].kind == LogKind::Time && !label.empty() && StartsTextAnsi(log[i].text, label))
            return log[i].text;
    }
    return {};
}

/// The lists of one page, filled row by row and put together at the end.
class HtmlPage {
public:
    HtmlPage(const TLogList& log, const ProgramState& state, const TLangMan& lang)
        : state_(state), lang_(lang), anchorWidth_(std::to_string(log.Count()).size()) {}

    void AddHead(std::string_view date, std::string_view versionText);
    void AddRow(const LogLine& row);
    std::string Finish(const std::vector<std::string>& variablesTable, std::string_view versionText,
                       std::string_view projectTime);

private:
    std::string Icon(std::string_view file) const { return EscapeHtml(LogIconLocation(state_.BaseDir, file)); }
    std::string Img(std::string_view alt, std::string_view file) const {
        return "<img alt=\"" + std::string(alt) + "\" src=\"" + Icon(file) + "\" border=\"0\">";
    }
    std::string SummaryTitle(std::string_view icon, std::string_view caption) const;
    void StartSummaries();
    void AddRowByKind(const LogLine& row, const std::string& anchor);
    void AddScriptHeader(const std::string& text, const std::string& anchor);
    void AddProblem(const std::string& text, const std::string& anchor, std::string_view alt, std::string_view icon,
                    std::vector<std::string>& summary);
    void AddScriptTime(std::string_view text);
    void CloseSummaries(std::string_view projectTime);
    void AddSummaryBox(std::string_view versionText);
    void AddVariables(const std::vector<std::string>& variablesTable);
    void AddSuppressedWarningsNote();
    const std::string& Context() const { return contexts_.back(); }

    const ProgramState& state_;
    const TLangMan& lang_;
    std::size_t anchorWidth_;
    std::vector<std::string> head_, scripts_, errors_, warnings_, body_;
    std::vector<std::string> contexts_{std::string()};
    int level_ = 0;
    unsigned long anchor_ = 1;
    unsigned long scriptCount_ = 0, errorCount_ = 0, warningCount_ = 0;
};

void HtmlPage::AddHead(std::string_view date, std::string_view versionText) {
    const std::string tag = EscapeHtml(GetBuildTag());
    head_ = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        "<html>",
        "<head>",
        "<meta http-equiv=\"content-type\" content=\"text/html; charset=ISO-8859-1\">",
        "<title>Quillstack " + EscapeHtml(versionText) + " - Project log dated from " + EscapeHtml(date) + "</title>",
        "<meta content=\"Quillstack " + tag + "\" name=\"author\">",
        "<meta content=\"This page constains a log which can be used by others to debug problems occured on the "
        "project\"",
        "name=\"description\">",
        "<style type=\"text/css\">",
        "table.s1        {width: 300%; text-align: left; font-size: small;background-color: rgb(229, 223, 255); "
        "font-family: Arial; white-space:nowrap}",
        "td.s2           {background-color: rgb(153, 153, 255); text-align: left; white-space:nowrap}",
        "span.s3         {font-weight: bold; color: rgb(255, 255, 255); font-family: Arial; white-space:nowrap}",
        "</style>",
        "  </head><body>",
        "<br><table style=\"text-align: left;\" width=\"100%\" border=\"0\" cellpadding=\"2\" cellspacing=\"2\">",
        "<tr><td align=\"center\"><big><big>" + Img("Quillstack " + tag, "Quillstack.gif") + "</big></big>",
        "</td></tr></table><br><br>",
    };
    StartSummaries();
}

std::string HtmlPage::SummaryTitle(std::string_view icon, std::string_view caption) const {
    return "<span style=\"font-family: Arial;\">&nbsp; " + Img("", icon) + std::string(caption) +
           "</span><br></span></span></td></tr>";
}

void HtmlPage::StartSummaries() {
    const std::string problemTable =
        "<br><br><table style=\"text-align: left; width: 100%; height: 141px; margin-left: auto; margin-right: "
        "auto;\" border=\"1\" cellpadding=\"2\" cellspacing=\"2\">";
    scripts_ = {
        "<table style=\"text-align: left; width: 952px; height: 141px; margin-left: auto; margin-right: auto;\" "
        "border=\"1\" cellpadding=\"2\" cellspacing=\"2\">",
        "<tbody><tr><td style=\"background-color: rgb(158, 204, 133); text-align: left;\">",
        std::string(kBoldWhiteSpans),
        SummaryTitle("code.gif", "&nbsp; &nbsp; &nbsp;Scripts"),
        "<tr><td style=\"background-color: rgb(201, 225, 130); font-family: Arial;\">",
    };
    errors_ = {
        problemTable,
        "<tbody><tr><td style=\"background-color: rgb(255, 149, 52); text-align: left;\">",
        std::string(kBoldWhiteSpans),
        SummaryTitle("cross.gif", "&nbsp; &nbsp; Errors"),
        "<tr><td style=\"background-color: rgb(255, 205, 140); font-family: Arial;\"><br>",
    };
    warnings_ = {
        problemTable,
        "<tbody><tr><td style=\"background-color: rgb(255, 204, 51); text-align: left;\">",
        std::string(kBoldWhiteSpans),
        SummaryTitle("warning.gif", "&nbsp; &nbsp; Warnings"),
        "<tr><td style=\"background-color: rgb(247, 255, 159); font-family: Arial;\"><br>",
    };
}

void HtmlPage::AddRow(const LogLine& row) {
    std::string anchor;
    if (row.kind == LogKind::Error || row.kind == LogKind::Warning || row.kind == LogKind::ScriptHeader)
        anchor = ZeroPadded(anchor_++, anchorWidth_);
    if (SameTextAscii(row.text, "[End]"))
        --level_;
    AddRowByKind(row, anchor);
    if (row.kind != LogKind::Comment && OpensBlock(row.text))
        ++level_;
}

void HtmlPage::AddRowByKind(const LogLine& row, const std::string& anchor) {
    const std::string text = EscapeHtml(row.text);
    switch (row.kind) {
    case LogKind::Success:
        body_.push_back(Indent(level_) + "&nbsp;" + Img("[Success]", "accept.gif") + "&nbsp;" + text + "<br>");
        break;
    case LogKind::Done:
        body_.push_back("<br>" + Indent(level_) + "&nbsp;" + Img("[Done]", "app.gif") + "&nbsp;" + text + "<br>");
        break;
    case LogKind::Warning:
        ++warningCount_;
        AddProblem(text, anchor, "[Warning]", "warning.gif", warnings_);
        break;
    case LogKind::ScriptHeader:
        AddScriptHeader(row.text, anchor);
        break;
    case LogKind::Plain:
        body_.push_back(Indent(level_) +
                        "<span style=\"color: rgb(130, 130, 130); font-style:italic;\">&nbsp;<img alt=\"\" "
                        "src=\"'\" border=\"0\">&nbsp;" +
                        text + "</span><br>");
        break;
    case LogKind::Comment:
        body_.push_back(Indent(level_) + "&nbsp;" + Img("[Info]", "info.gif") + "&nbsp;" + text + "<br>");
        break;
    case LogKind::Ignored:
        body_.push_back(Indent(level_) + "<span style=\"color: rgb(130, 130, 130);\">&nbsp;" +
                        Img("[Ignore]", "ignore.gif") + "&nbsp;" + text + "</span><br>");
        break;
    case LogKind::Section:
        body_.push_back("<tr><td style=\"background-color: rgb(207, 209, 255); font-family: Arial;\"><span "
                        "style=\"font-weight: bold;\">" +
                        Indent(level_) + "&nbsp;" + text + "</span><br>");
        ++level_;
        contexts_.push_back(SectionContextName(row.text));
        break;
    case LogKind::CallDone:
        --level_;
        // The first entry stays, so an unbalanced log still has a context.
        if (contexts_.size() > 1)
            contexts_.pop_back();
        body_.push_back("<span style=\"font-weight: bold; \">" + Indent(level_) + "&nbsp;" + text + "</span><br>");
        if (level_ == 0)
            body_.emplace_back(kScriptCellStart);
        break;
    case LogKind::Time:
        body_.push_back(Indent(level_) + "&nbsp;" + Img("[Clock]", "clock.gif") + "&nbsp;" + text + "<br>");
        if (IsScriptTime(row.text, lang_))
            AddScriptTime(row.text);
        break;
    case LogKind::Error:
        ++errorCount_;
        AddProblem(text, anchor, "[Failed]", "cross.gif", errors_);
        break;
    case LogKind::Parameters:
        body_.push_back(Indent(level_) + "<span style=\"color: rgb(0, 0, 255);\">&nbsp;" +
                        Img("[Parameter]", "parameter.gif") + "&nbsp;" + text + "</span><br>");
        break;
    case LogKind::Skipped:
        body_.push_back(Indent(level_) + "<span style=\"color: rgb(130, 130, 65);\">&nbsp;" +
                        Img("[Skipped]", "ignore.gif") + "&nbsp;" + text + "</span><br>");
        break;
    default:
        break;
    }
}

void HtmlPage::AddProblem(const std::string& text, const std::string& anchor, std::string_view alt,
                          std::string_view icon, std::vector<std::string>& summary) {
    body_.push_back(Indent(level_) + "<a name=\"" + anchor + "\"></a>" + Img(alt, icon) + "&nbsp;" + text + "<br>");
    summary.push_back("&nbsp;" + Img(alt, icon) + "&nbsp; (" + EscapeHtml(Context()) + ") <a href=\"#" + anchor +
                      "\">" + text + "</a><br>");
}

void HtmlPage::AddScriptHeader(const std::string& text, const std::string& anchor) {
    ++scriptCount_;
    std::string title = text, version;
    if (std::size_t at = text.find("Version"); at != std::string::npos) {
        title = Trim(std::string_view(text).substr(0, at));
        version = Trim(std::string_view(text).substr(at));
    }
    // Each script's table ends where the next script's begins.
    if (scriptCount_ > 1)
        body_.emplace_back(kSummaryClose);
    body_.push_back(Indent(level_) +
                    "<br><br><table class=\"s1\"><tbody><tr><td class=\"s2\"><span class=\"s3\"><a name=\"" + anchor +
                    "\"></a>&nbsp; &nbsp; &nbsp; &nbsp;" + Img("[Script]", "script.gif") + "&nbsp;" +
                    EscapeHtml(title) + "</span></td></tr>");
    body_.emplace_back(std::string(kScriptCellStart) + "<br>");
    scripts_.push_back("<br>&nbsp;<a href=\"#" + anchor + "\">" + EscapeHtml(title) + "</a> " + EscapeHtml(version));
    contexts_.back() = title;
}

void HtmlPage::AddScriptTime(std::string_view text) {
    const std::string seconds = lang_.LangLog("!#2305");
    scripts_.back() += "&nbsp;&nbsp;" + EscapeHtml(CompactScriptTime(text, lang_)) + " " + EscapeHtml(seconds);
}

void HtmlPage::CloseSummaries(std::string_view projectTime) {
    if (scriptCount_ > 0) {
        if (scriptCount_ > 1) {
            scripts_.push_back("<br><br><span style=\"font-style: italic;\">&nbsp;" + std::to_string(scriptCount_) +
                               " scripts processed.</span>");
            scripts_.push_back("<br><span style=\"font-style: italic;\">&nbsp;" + EscapeHtml(projectTime) +
                               "</span>");
        }
        scripts_.emplace_back("</td></tr></tbody></table>");
        head_.insert(head_.end(), scripts_.begin(), scripts_.end());
    }
    const std::string countOpening = "<br><br>&nbsp;<span style=\"font-weight: bold; font-style: italic;\">";
    if (errorCount_ > 0) {
        if (errorCount_ > 1)
            errors_.push_back(countOpening + std::to_string(errorCount_) + " errors occured!</span>");
        errors_.emplace_back(kSummaryClose);
        head_.insert(head_.end(), errors_.begin(), errors_.end());
    }
    if (warningCount_ > 0) {
        if (warningCount_ > 1)
            warnings_.push_back(countOpening + std::to_string(warningCount_) + " warning messages</span>");
        warnings_.emplace_back(kSummaryClose);
        head_.insert(head_.end(), warnings_.begin(), warnings_.end());
    }
}

void HtmlPage::AddSummaryBox(std::string_view versionText) {
    head_.insert(head_.end(), {
        "<br><br><table align=\"center\" style=\"text-align: left; width: 800px; height: 58px; margin-left: auto; "
        "margin-right: auto;\" border=\"1\" cellpadding=\"2\" cellspacing=\"2\">",
        "<tbody><tr><td style=\"background-color: rgb(229, 223, 255); text-align: center;\">",
        "<span style=\"color: rgb(0, 0, 0); font-family: Arial;\">&nbsp;&nbsp; &nbsp; &nbsp;",
        "<span style=\"font-weight: bold;\">%BaseDir% = " + EscapeHtml(state_.BaseDir) + "</span>",
        "<br><span style=\"font-style: italic;\">(Quillstack's path is replaced by the variable %BaseDir% to make "
        "the log easier to read)</span>",
        "<br>",
        "<span style=\"font-weight: bold;\">Quillstack Version " + EscapeHtml(versionText) + "</span>",
        "</span></td></tr></tbody></table>",
    });
}

void HtmlPage::AddVariables(const std::vector<std::string>& variablesTable) {
    head_.insert(head_.end(), {
        "<br><br><table style=\"text-align: left; vertical-align: middle; background-color: rgb(0, 225, 225); "
        "width: 100%; height: 100%;\" border=\"1\">",
        "<tbody><tr><td><span style=\"font-weight: bold; color: rgb(255, 255, 255);\">",
        "<span style=\"font-family: Arial;\">&nbsp; " + Img("", "info.gif") + "&nbsp; &nbsp; &nbsp;Variables<br>",
        "</span></span>",
        "<table style=\"font-family: Arial; background-color: rgb(150, 255, 255); width: 100%;\" border=\"1\" "
        "cellpadding=\"2\" cellspacing=\"2\"><colgroup><col width=\"1*\"><col width=\"4*\"></colgroup><tbody>",
    });
    head_.insert(head_.end(), variablesTable.begin(), variablesTable.end());
    head_.insert(head_.end(), {"</tbody></table>", "</table>"});
}

void HtmlPage::AddSuppressedWarningsNote() {
    head_.insert(head_.end(), {
        "<br>",
        "<span style=\"color: rgb(0, 0, 255)\">",
        "This log is probably not suited to be posted in the forum for support questions.<br>",
        "To decrease build time, a couple of internal tests are switched off and not shown in the log.<br>",
        "That might make it impossible to find the real background of actual issues.<br>",
        "To produce a 'qualified' log for support questions, please check 'Tools >> Options >> Debug log'.",
        "</span>",
        "<br>",
    });
}

std::string HtmlPage::Finish(const std::vector<std::string>& variablesTable, std::string_view versionText,
                             std::string_view projectTime) {
    CloseSummaries(projectTime);
    AddSummaryBox(versionText);
    if (state_.options.ShowVariables)
        AddVariables(variablesTable);
    if (state_.WarningsSuppressed)
        AddSuppressedWarningsNote();
    head_.insert(head_.end(), body_.begin(), body_.end());
    head_.insert(head_.end(), {
        std::string(kSummaryClose),
        "<div style=\"text-align: center;font-style: italic;\">",
        "<br>Quillstack " + EscapeHtml(GetBuildTag()) +
            " build log. The entries of the Scripts, Errors and Warnings tables link to their lines below.",
        "</div>",
        "</body>",
        "</html>",
    });
    std::string page;
    for (const std::string& line : head_) {
        page += line;
        page += "\r\n";
    }
    return page;
}

/// Puts the progress bar back to rest however the writer leaves.
class ProgressReset {
public:
    explicit ProgressReset(UiHost& ui) : ui_(ui) {}
    ~ProgressReset() { ui_.SetProgress(ProgressBar::Build, 0, 0); }
    ProgressReset(const ProgressReset&) = delete;
    ProgressReset& operator=(const ProgressReset&) = delete;

private:
    UiHost& ui_;
};

bool IsUnreserved(unsigned char c) {
    bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return letterOrDigit || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

std::string PercentEncoded(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string LogIconLocation(std::string_view baseDir, std::string_view iconFile) {
    std::string path = std::string(baseDir) + std::string(kLogIconFolder) + std::string(iconFile);
    if (path.starts_with('/'))
        return "file://" + PercentEncoded(path);
    return PercentEncoded(path);
}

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
    if (log.Empty())
        return false;
    ProgressReset progressReset(ui);
    const auto rows = static_cast<long long>(log.Count());
    HtmlPage page(log, state, lang);
    page.AddHead(FormatDateTime("ddddd", clock()), versionText);
    for (long long i = 0; i < rows; ++i) {
        ui.SetProgress(ProgressBar::Build, i, rows);
        page.AddRow(log[static_cast<std::size_t>(i)]);
    }
    std::string bytes = page.Finish(variablesTable, versionText, ProjectTimeLine(log, lang));
    if (!WriteFileAtomic(fileName, bytes)) {
        unsigned code = GetLastError();
        throw EInOutError("Cannot create file \"" + std::string(fileName) + "\". " + SysErrorMessage(code), code);
    }
    return true;
}

std::string LogFileName(const ProgramState& state, LogFileCaller caller, bool stopped, const DateTime& now) {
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
        std::string value = SameTextAnsi(name, "%BaseDir%") ? stored : ShortenBaseDir(stored, state.BaseDir);
        std::string shown = value.empty() ? "&nbsp;" : EscapeHtml(value);
        rows.push_back("<tr><td>" + EscapeHtml(name) + "</td><td>" + shown + "</td></tr>");
    }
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
    for (const Group& group : kGroups) {
        LogTreeNode node{group.caption, false, group.kind, group.description, 0, group.kind == LogKind::Error, {}};
        for (std::size_t row = 0; row < log.Count(); ++row) {
            if (log[row].kind == group.kind)
                node.children.push_back({log[row].text, true, group.kind, {}, row, false, {}});
        }
        if (node.children.empty())
            continue;
        node.caption += " (" + std::to_string(node.children.size()) + ")";
        tree.push_back(std::move(node));
    }
    return tree;
}

}  // namespace qs
