// Feeds arbitrary bytes as the start-menu file a plugin appends to and
// converts the plugin: the conversion ends, writes no line holding a line
// break, and writes at most one shortcut per menu item, whatever cycles the
// menus' popups form.
#include "convert/PluginToScript.h"
#include "convert/StartMenuFile.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using qs::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qs::fuzz::Workspace workspace;
    static const std::string plugin = workspace.file("plugin.inf");
    static const std::string menu = workspace.file("menu.xml");
    static const bool pluginWritten = (qs::fuzz::WriteBytes(plugin, "[Append]\r\nnu2menu.xml,menu.xml\r\n"), true);
    (void)pluginWritten;
    qs::fuzz::WriteBytes(menu, std::string_view(reinterpret_cast<const char*>(data), size));

    qs::TNu2MenuList menus;
    Check(menus.LoadFromFile(menu));
    size_t items = 0;
    for (size_t i = 0; i < menus.Count(); ++i) {
        qs::TNu2Menu& item = menus.Menu(i);
        items += item.ItemCount();
        for (size_t k = 0; k < item.ItemCount(); ++k) {
            (void)item.ItemCaption(k);
            (void)item.ItemTarget(k);
            (void)item.ItemParameters(k);
            (void)item.ItemShowState(k);
        }
        for (size_t k = 0; k < item.PopupCount(); ++k) {
            (void)item.PopupMenuId(k);
            (void)item.PopupCaption(k);
        }
    }

    std::vector<std::string> lines;
    qs::ConvertInf(plugin, lines, true);
    Check(!lines.empty() && lines[0] == "[Main]");
    size_t shortcuts = 0;
    for (const std::string& line : lines) {
        Check(line.find('\n') == std::string::npos);
        shortcuts += line.starts_with("Add_Shortcut,StartMenu,");
    }
    Check(shortcuts <= items);
    return 0;
}
