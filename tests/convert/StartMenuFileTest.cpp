/*
 * Tests for reading Nu2Menu XML files. Static helpers on TNu2Menu split an @Exec call into a
 * command and a window-state number, rewrite path functions as variables, and split a tag line
 * into attributes and caption text. TNu2MenuList loads a file into TNu2Menu objects whose items
 * and popups are read by index. A menu's Flag records that @GetProgramDrive appeared in it.
 */
#include "convert/StartMenuFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

// The window number is taken only from a comma within the last four characters of the call.
// Without such a comma the number defaults to "1", and text that is not an @Exec call gets no
// number at all. A missing closing parenthesis still yields the command.
TEST(Nu2MenuTest, ParseExecSplitsCommandAndWindowState) {
    const struct {
        const char* text;
        const char* command;
        const char* number;
    } cases[] = {
        {"@Exec(cmd.exe /k,3)", "cmd.exe /k", "3"},
        {"@Exec(notepad.exe)", "notepad.exe", "1"},
        {"@Exec(@GetWinDir()\\x.exe a,b c,0)", "@GetWinDir()\\x.exe a,b c", "0"},
        // A comma further back than four characters is part of the command.
        {"@Exec(x.exe a,b c d)", "x.exe a,b c d", "1"},
        {"@Exec(x.exe", "x.exe", "1"},
        {"plain.exe -q", "plain.exe -q", ""},
    };
    for (const auto& c : cases) {
        std::string command, number;
        TNu2Menu::ParseExec(c.text, command, number);
        EXPECT_EQ(command, c.command) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

// Function names match regardless of case. @GetProgramDrive() sets Flag and maps the Programs
// folder to %LocProgNam%. @GetEnvVar('X') becomes %X% at each occurrence, and an unclosed call
// keeps only the leading percent.
TEST(Nu2MenuTest, PathFunctionsBecomeVariables) {
    const struct {
        const char* text;
        const char* converted;
        bool flag;
    } cases[] = {
        {"@GetProgramDrive()\\Programs\\Tool\\tool.exe", "#$pSystemDrive#$p\\%LocProgNam%\\Tool\\tool.exe", true},
        {"@getwindir()\\notepad.exe", "#$pSystemRoot#$p\\notepad.exe", false},
        {"@GetEnvVar('TEMP')\\x", "%TEMP%\\x", false},
        // Every call is closed, not only the first.
        {"@GetEnvVar('A')\\@GetEnvVar('B')", "%A%\\%B%", false},
        {"@GetEnvVar('UNCLOSED", "%UNCLOSED", false},
    };
    for (const auto& c : cases) {
        TNu2Menu menu;
        EXPECT_EQ(menu.ConvertPathFunctions(c.text), c.converted) << c.text;
        EXPECT_EQ(menu.Flag(), c.flag) << c.text;
    }
}

// The returned caption is everything after the first '>', closing tag included, and text there is
// never read as an attribute. The "id" lookup finds ID. An unclosed quote stays part of the value.
TEST(Nu2MenuTest, AttributesReadTheSameWithOrWithoutBlanksAroundEquals) {
    const struct {
        const char* line;
        const char* id;
        const char* caption;
    } cases[] = {
        {"<MENU ID = \"Main\">", "Main", ""},
        {"<MENU ID=\"Main\">", "Main", ""},
        {"<MENU    ID  =   \"Main\"  TYPE=\"POPUP\">Caption</MENU>", "Main", "Caption</MENU>"},
        {"<MENU>", "", ""},
        {"<MENU>text ID=\"x\"", "", "text ID=\"x\""},
        {"<MENU ID=\"open", "\"open", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> attributes;
        EXPECT_EQ(TNu2Menu::GetAttributes(c.line, attributes), c.caption) << c.line;
        EXPECT_EQ(TNu2Menu::GetAttribute(attributes, "id"), c.id) << c.line;
    }
}

// The lowercase "item"/"run" entry still counts as an item, but its command is empty. The
// separator is not counted. FindMenu("") returns the first menu, and names are found regardless of
// case. Window state 7 gives show state "3", and a FUNC without @Exec gives empty parameters and
// show state.
TEST(Nu2MenuTest, ReadsMenusItemsAndPopups) {
    ScopedTempDir temp;
    writeFile(temp.file("menu.xml"),
              "<?xml version=\"1.0\"?>\r\n<NU2MENU>\r\n"
              "  <MENU ID=\"Startmenu\">\r\n"
              "    <MITEM TYPE=\"ITEM\" CMD=\"RUN\" FUNC=\"@Exec(@GetProgramDrive()\\Programs\\Tool\\tool.exe -x,7)\">"
              "Tool/Run</MITEM>\r\n"
              "    <MITEM TYPE=\"item\" CMD=\"run\" FUNC=\"ignored.exe\">Not run</MITEM>\r\n"
              "    <MITEM TYPE=\"POPUP\" MENUID=\"Sub\">Sub menu</MITEM>\r\n"
              "    <MITEM TYPE=\"SEPARATOR\"></MITEM>\r\n"
              "  </MENU>\r\n"
              "  <MENU ID=\"Sub\">\r\n"
              "    <MITEM TYPE=\"ITEM\" CMD=\"RUN\" FUNC=\"notes.txt\">Notes</MITEM>\r\n"
              "  </MENU>\r\n"
              "</NU2MENU>\r\n");
    TNu2MenuList list;
    ASSERT_TRUE(list.LoadFromFile(temp.file("menu.xml")));
    ASSERT_EQ(list.Count(), 2u);
    TNu2Menu& top = *list.FindMenu("");
    EXPECT_EQ(top.ID(), "Startmenu");
    EXPECT_TRUE(top.Flag());
    ASSERT_EQ(top.ItemCount(), 2u);
    EXPECT_EQ(top.ItemTarget(0), "#$pSystemDrive#$p\\%LocProgNam%\\Tool\\tool.exe");
    EXPECT_EQ(top.ItemParameters(0), "-x");
    EXPECT_EQ(top.ItemShowState(0), "3");
    EXPECT_EQ(top.ItemCaption(0), "Tool/Run");
    EXPECT_EQ(top.ItemCommand(1), "");  // CMD is compared exactly
    ASSERT_EQ(top.PopupCount(), 1u);
    EXPECT_EQ(top.PopupMenuId(0), "Sub");
    EXPECT_EQ(top.PopupCaption(0), "Sub menu");
    TNu2Menu* sub = list.FindMenu("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->ItemTarget(0), "notes.txt");
    EXPECT_EQ(sub->ItemParameters(0), "");
    EXPECT_EQ(sub->ItemShowState(0), "");
    EXPECT_EQ(list.FindMenu("none"), nullptr);
}

// Worked mapping from window-state number to show state: 0 gives 4, 1 to 3 stay as they are, 4, 6
// and 7 give 1, 2 and 3, and 11 gives 1. 12 and non-numbers give an empty state.
TEST(Nu2MenuTest, ShowStateFollowsTheWindowStateNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "4"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "1"}, {"6", "2"}, {"7", "3"}, {"11", "1"},
        {"12", ""}, {"x", ""},
    };
    ScopedTempDir temp;
    for (const auto& [number, state] : cases) {
        writeFile(temp.file("m.xml"), std::string("<NU2MENU>\n<MENU ID=\"M\">\n<I TYPE=\"ITEM\" CMD=\"RUN\" "
                                                  "FUNC=\"@Exec(a.exe,") + number + ")\">A</I>\n</MENU>\n");
        TNu2MenuList list;
        ASSERT_TRUE(list.LoadFromFile(temp.file("m.xml")));
        ASSERT_EQ(list.Count(), 1u) << number;
        EXPECT_EQ(list.Menu(0).ItemShowState(0), state) << number;
    }
}

// Without a <NU2MENU> tag, matched regardless of case, nothing is read. Reading stops at a MENU
// without an ID, so B is lost. A menu that never closes still counts. An empty file loads with no
// menus, and only a missing file makes LoadFromFile return false.
TEST(Nu2MenuTest, ReadingStopsAtMissingOpeningTagBlockWithoutIdOrEndOfFile) {
    const struct {
        std::string text;
        size_t menus;
    } cases[] = {
        {"<MENU ID=\"A\">\n<I TYPE=\"ITEM\">x</I>\n</MENU>\n", 0},
        {"", 0},
        {"<nu2menu>\n<MENU ID=\"A\">\n</MENU>\n<MENU>\n</MENU>\n<MENU ID=\"B\">\n</MENU>\n", 1},
        {"<NU2MENU>\n<MENU ID=\"A\">\n<I TYPE=\"ITEM\">no end", 1},
        // Binary bytes: the tag is found inside the line, the menu never closes.
        {std::string("<NU2MENU>\0\xff\n<MENU ID=\"\x80\">\0", 26), 1},
    };
    ScopedTempDir temp;
    for (const auto& c : cases) {
        writeFile(temp.file("m.xml"), c.text);
        TNu2MenuList list;
        EXPECT_TRUE(list.LoadFromFile(temp.file("m.xml")));
        EXPECT_EQ(list.Count(), c.menus) << c.text;
    }
    TNu2MenuList missing;
    EXPECT_FALSE(missing.LoadFromFile(temp.file("none.xml")));
}

}  // namespace
}  // namespace qs::test
