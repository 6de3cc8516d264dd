// Feeds arbitrary bytes to the plugin converter as a plugin file and as the
// menu file it appends to, and checks what must hold for any input: the
// conversion ends, starts with the script header and never writes a line
// holding a line break.
#include "convert/PluginToScript.h"
#include "convert/StartMenuFile.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using qs::fuzz::Check;
using qs::fuzz::Workspace;
using qs::fuzz::WriteBytes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace workspace;
    static const std::string plugin = workspace.file("plugin.inf");
    static const std::string menu = workspace.file("menu.xml");
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The input's first half is the menu file, the whole input the plugin,
    // behind an Append line that names the menu file.
    WriteBytes(menu, input.substr(0, size / 2));
    WriteBytes(plugin, "[Append]\r\nnu2menu.xml,menu.xml\r\n" + std::string(input));

    std::vector<std::string> lines;
    qs::ConvertInf(plugin, lines, true);
    Check(lines.size() >= 10 && lines[0] == "[Main]");
    for (const std::string& line : lines)
        Check(line.find('\n') == std::string::npos);

    qs::TNu2MenuList menus;
    Check(menus.LoadFromFile(menu));
    for (size_t i = 0; i < menus.Count(); ++i) {
        qs::TNu2Menu& item = menus.Menu(i);
        for (size_t k = 0; k < item.ItemCount(); ++k) {
            (void)item.ItemTarget(k);
            (void)item.ItemParameters(k);
            (void)item.ItemShowState(k);
        }
        for (size_t k = 0; k < item.PopupCount(); ++k)
            (void)item.PopupCaption(k);
    }
    return 0;
}
