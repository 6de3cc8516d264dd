// The command templates of the script editor's commands menu: each item puts
// a ready-made line (or a variable, an escape, a section header) at the
// caret. The table is data; the menu is built from it in table order.
#pragma once

#include <string_view>
#include <vector>

namespace qs {

struct ScriptTemplate {
    /// Top-level menu the item sits in.
    std::string_view group;
    /// Sub-menu inside the group; empty when the item sits in the group itself.
    std::string_view submenu;
    /// What the item inserts, exactly. "\n" stands for a line break.
    std::string_view text;
    /// The item's caption; empty when the caption is the text itself.
    std::string_view caption;
};

const std::vector<ScriptTemplate>& ScriptTemplates();

/// The caption an item shows: its caption, or its text without line breaks.
std::string_view TemplateCaption(const ScriptTemplate& item);

}  // namespace qs
