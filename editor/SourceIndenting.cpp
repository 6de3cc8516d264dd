/*
 * Re-indents lines in place. A line starting with "[" turns indenting on, or off for an "[Encoded"
 * header, and lines while it is off stay untouched. A command line (its first comma item is in the
 * command list) takes the current indent, after an "End" drops it one step. An If or Else line
 * ending ",Begin" adds a step for the lines below it.
 */
#include "editor/SourceIndenting.h"

#include "engine/CommandLists.h"
#include "platform/CommaText.h"
#include "platform/Text.h"

namespace qs {

namespace {

constexpr std::string_view kStep = "  ";

bool OpensBlock(const std::string& trimmed) {
    if (!EndsTextAnsi(trimmed, ",Begin"))
        return false;
    return StartsTextAnsi(trimmed, "If") || SameTextAnsi(trimmed, "Else,Begin");
}

bool IsCommandLine(const std::string& trimmed) {
    const std::vector<std::string> items = SplitCommaText(trimmed);
    return !items.empty() && CommandList().IndexOf(items.front()) >= 0;
}

}  // namespace

void DoIndenting(std::vector<std::string>& lines, bool indentBlocks) {
    std::string indent;
    std::string nextIndent;
    bool indentable = false;
    for (std::string& line : lines) {
        std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '[')
            indentable = !StartsTextAnsi(trimmed, "[Encoded");
        if (!indentable)
            continue;
        if (!indentBlocks || trimmed.empty()) {
            line = std::move(trimmed);
            continue;
        }
        if (IsCommandLine(trimmed)) {
            if (SameTextAnsi(trimmed, "End")) {
                // Clamped, so an "End" at indent "" leaves "" instead of wrapping the size.
                indent.resize(indent.size() >= kStep.size() ? indent.size() - kStep.size() : 0);
                nextIndent = indent;
            }
            if (OpensBlock(trimmed))
                nextIndent += kStep;
            line = indent + trimmed;
            // Only a command line moves the indent, and only after itself, so a Begin line stays
            // at its outer depth.
            indent = nextIndent;
        } else {
            line = indent + trimmed;
        }
    }
}

}  // namespace qs
