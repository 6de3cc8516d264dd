#include "services/IniValueEdit.h"

#include "platform/Text.h"
#include "services/ScriptIniFile.h"

namespace qs {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

IniValueEdit::IniValueEdit(std::string_view section, std::string_view key, std::optional<std::string_view> value)
    : section_(section), key_(key) {
    if (value)
        value_.emplace(*value);
}

void IniValueEdit::addLine(std::string_view line) {
    const std::string_view trimmed = TrimView(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return;
    if (const std::optional<std::string_view> name = SectionHeaderName(trimmed)) {
        endSection();
        out_.append("[").append(*name).append("]").append(kLineEnd);
        inSection_ = true;
        inTarget_ = !targetSeen_ && SameTextAnsi(*name, section_);
        targetSeen_ = targetSeen_ || inTarget_;
        return;
    }
    if (inSection_)
        addLineOfSection(trimmed);
}

/// A key line loses the blanks around its first "="; the key's first line
/// is replaced (or dropped), and a new key line goes before the first line
/// that begins with "[" and is not one of the key: the reader ends the
/// section's key lines there.
void IniValueEdit::addLineOfSection(std::string_view trimmed) {
    const size_t eq = trimmed.find('=');
    const std::string_view name = eq == std::string_view::npos ? trimmed : TrimRightView(trimmed.substr(0, eq));
    if (inTarget_ && !done_) {
        const bool namesKey = eq != std::string_view::npos && SameTextAnsi(name, key_);
        if (namesKey || trimmed.starts_with('[')) {
            done_ = true;
            if (value_)
                writeKeyLine();
            if (namesKey)
                return;
        }
    }
    if (eq == std::string_view::npos)
        out_.append(trimmed);
    else
        out_.append(name).append("=").append(TrimLeftView(trimmed.substr(eq + 1)));
    out_.append(kLineEnd);
}

void IniValueEdit::endSection() {
    if (!inSection_)
        return;
    if (inTarget_ && !done_ && value_)
        writeKeyLine();
    if (inTarget_)
        done_ = true;
    inTarget_ = false;
    out_.append(kLineEnd);
}

void IniValueEdit::writeKeyLine() { out_.append(key_).append("=").append(*value_).append(kLineEnd); }

std::string IniValueEdit::finish() {
    endSection();
    inSection_ = false;
    if (!targetSeen_ && value_) {
        out_.append("[").append(section_).append("]").append(kLineEnd);
        writeKeyLine();
        out_.append(kLineEnd);
        targetSeen_ = true;
    }
    return std::move(out_);
}

}  // namespace qs
