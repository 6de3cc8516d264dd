/*
 * Tests that turn a PEBuilder-style .inf plugin into script lines. Each test writes plugin text,
 * and sometimes a menu file, into the fixture's temporary folder, then calls ConvertInf through
 * the fixture. It then either compares the whole result with an expected script or searches it for
 * single lines. Write, Convert and Crlf all work on the one ScopedTempDir that the fixture owns.
 * The cases cover the header, section lookup by prefix, registry value parsing, placeholder
 * replacement, path containment, and input that must convert without crashing or hanging.
 */
#include "convert/PluginToScript.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qs::test {
namespace {

using Lines = std::vector<std::string>;

// Splits on '\n' with getline, so a text ending in a newline gives no empty last element. A blank
// line in the middle gives an "" element, which matches the empty lines the converter puts between
// sections.
Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class PluginToScriptTest : public ::testing::Test {
protected:
    // Returns the full path so that Convert can be given it directly. The name may carry a
    // subfolder, as in "p/demo.inf", which puts the plugin and its files side by side.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = temp.file(name);
        writeFile(path, text);
        return path;
    }
    // Starts each conversion from a fresh vector, so lines from one case never carry over into the
    // next.
    Lines Convert(const std::string& file) {
        Lines lines;
        ConvertInf(file, lines);
        return lines;
    }
    /// Text lines joined by CR LF, as plugins from the outside tool come.
    static std::string Crlf(const Lines& lines) {
        // Every line gets the terminator, the last one included, so a plugin built here always
        // ends in CR LF.
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }

    // Shared by Write and Convert. The missing-plugin case names a file in it that is never
    // written.
    ScopedTempDir temp;
};

// A plugin file that does not exist gives no lines at all, not even a header. A file that exists
// gives a ten-line header. Its Title is the [PEBuilder] Name with the quotes removed, or "Convert"
// when there is no Name, and its Credits line names the plugin file.
TEST_F(PluginToScriptTest, MissingPluginGivesNothingAndTheHeaderTakesNameOrConvert) {
    EXPECT_TRUE(Convert(temp.file("none.inf")).empty());

    // The third text has no section and no line break at all, yet it still gets the full header.
    const std::pair<std::string, std::string> cases[] = {
        {"[PEBuilder]\r\nName=\"My Tool\"\r\n", "Title=My Tool"},
        {"[PEBuilder]\r\nEnable=1\r\n", "Title=Convert"},
        {"no sections at all", "Title=Convert"},
    };
    for (const auto& [text, title] : cases) {
        const std::string file = Write("tool.inf", text);
        // With nothing to convert, [Process] stays empty. Streaming the text names the failing
        // case.
        EXPECT_EQ(Convert(file), (Lines{"[Main]", title, "Type=script", "Selected=True", "Level=5",
                                        "Author=Quillstack Version 078", "Credits=PEBuilder plugin tool.inf", "",
                                        "[Process]", ""}))
            << text;
    }
}

// Section names match by prefix regardless of case: "software.addreg" is found for
// "Software.AddReg", and results keep the order of the input. "AddLineX" shows that no separator
// is needed after the prefix. "Software.DelReg" is left out.
TEST_F(PluginToScriptTest, FindsSectionsOfAKindByPrefixInFileOrder) {
    const Lines names{"Software.AddReg.2600", "Strings", "software.addreg", "Software.DelReg", "AddLineX"};
    EXPECT_EQ(FindInfSections(names, "Software.AddReg"), (Lines{"Software.AddReg.2600", "software.addreg"}));
    EXPECT_EQ(FindInfSections(names, "AddLine"), (Lines{"AddLineX"}));
    EXPECT_TRUE(FindInfSections(names, "Append").empty());
}

// Directories, strings, file copies, registry values, shortcuts, ini edits
// and the checks they need, in one plugin.
TEST_F(PluginToScriptTest, PluginConvertsToTheExactScript) {
    // The plugin folder holds X.SYS in upper case. The expected script still copies x.sys directly
    // with FileCopy, while missing.dll, which is not in the folder, goes through the Inf-Copy
    // section that expands it from the source.
    Write("p/X.SYS", "driver");
    const std::string inf = Write(
        "p/demo.inf",
        Crlf({"[PEBuilder]", "Name=\"Demo\"", "[Strings]", "title = \"A=B tool\"", "[WinntDirectories]",
              "a=\"My Tool\",1", "b=\"\",1", "[SourceDisksFiles]", "x.sys=2", "missing.dll=2,new.dll ; comment",
              "bad.dll=999", "files\\gone.txt=a", "[Software.AddReg]",
              "0x1,\"Software\\Demo\",\"Path (default).\",\"C:\\Programs\\x\"",
              "0x4,\"Software\\Demo\",\"Count\",\"0x10\"", "0x4,\"Software\\Demo\",\"Small\",\"100\"",
              "0x4,\"Software\\Demo\",\"Bad\",\"zz\"",
              "0x1,\"Software\\Quendar\\xpeinit\\Programs\",\"Programs\\Demo|Demo Tool\",\"%SystemDrive%\\demo.exe|-q\"",
              "[Software.AddReg.2600]", "0x2,\"Software\\Demo2\",\"Exp\",\"@PluginDir@\\x\",\"more,stuff\"",
              "0x1,\"Software\\Quendar\\xpeinit\\Desktop\",\"Demo\",\"x.exe\"", "[SetValue]",
              "\"i386\\system32\\x.ini\",\"Sec\",\"Key\",\"a,b\"\"%c\"", "[AddLine]",
              "\"i386\\txtsetup.sif\",\"Files\",\"a=b, c\""}));

    // The expected script can be traced from the inputs. Every warning comes first, followed by a
    // single Exit line. "My Tool" becomes My#$sTool, and the empty name for b maps to I386 itself.
    // DWORD 0x10 becomes 16. The value name "Path (default)." becomes "Path", and C:\Programs
    // becomes C:\%LocProgNam%. Entries under the xpeinit Programs and Desktop keys become the
    // ShortCuts sections instead of reg_add lines. The .2600 section runs only when source_Build
    // equals 2600. In "a,b""%c" the comma, quote and percent become #$c, #$q and #$p.
    EXPECT_EQ(Convert(inf), SplitLines(R"([Main]
Title=Demo
Type=script
Selected=True
Level=5
Author=Quillstack Version 078
Credits=PEBuilder plugin demo.inf

[Variables]
%title%=A=B tool
%b_dir%=%TargetDir%\I386
%a_dir%=%TargetDir%\I386\My#$sTool

[Process]
Echo,"Syntax: 0x4,#$qSoftware\Demo#$q,#$qBad#$q,#$qzz#$q",WARN
Echo,"Missing: files\gone.txt",WARN
Echo,"Syntax: bad.dll=999",WARN
Exit,"This plugin could not be converted correctly to Quillstack syntax. Please check the .INF!"
If,ExistFile,%ProjectDir%\infconvert.ini,AddVariables,%ProjectDir%\infconvert.ini,variables
If,NotExistVar,%LocProgSM%,Exit,"You must define %LocProgSM% to use this plugin!"
If,NotExistVar,%LocProgNam%,Exit,"You must define %LocProgNam% to use this plugin!"
If,NotExistVar,%source_Build%,Exit,"You must define %source_Build% to use this plugin!"
If,NotExistVar,%drFile%,Exit,"You must define %drFile% to use this plugin!"
If,NotExistVar,%spFile%,Exit,"You must define %spFile% to use this plugin!"
Run,%ScriptFile%,WinntDirectories
Run,%ScriptFile%,SourceDisksFiles
Run,%ScriptFile%,Software.AddReg
Run,%ScriptFile%,ShortCuts
If,%source_Build%,Equal,2600,Run,%ScriptFile%,Software.AddReg.2600
Run,%ScriptFile%,ShortCuts2
Run,%ScriptFile%,AddLine
Run,%ScriptFile%,SetValue

[WinntDirectories]
Echo,"Making new directories.."
DirMake,%TargetDir%\I386\My#$sTool
[SourceDisksFiles]
Echo,"Copying files.."
FileCopy,"%ScriptDir%\x.sys","%target_sys%"
Run,%ScriptFile%,Inf-Copy,missing.dll,"%target_sys%\new.dll"
[Software.AddReg]
Echo,"Loading registry hive: [%TargetDir%\i386\System32\config\software]"
Hive_Load,HKU
Echo,"Writing new values on registry hive.."
reg_add,0x1,"%reg%\Software\Demo","Path","C:\%LocProgNam%\x"
reg_add,0x4,"%reg%\Software\Demo","Count","16"
reg_add,0x4,"%reg%\Software\Demo","Small","100"
Hive_Unload,HKU

[ShortCuts]
Set,%NoAppendLoc%,%NoAppend%
Add_Shortcut,StartMenu,"%LocProgNam%\Demo","Demo Tool","%SystemDrive%\demo.exe",,"-q"

[Software.AddReg.2600]
Echo,"Loading registry hive: [%TargetDir%\i386\System32\config\software]"
Hive_Load,HKU
Echo,"Writing new values on registry hive.."
reg_add,0x2,"%reg%\Software\Demo2","Exp","%ScriptDir%\x","more,stuff"
Hive_Unload,HKU

[ShortCuts2]
Set,%NoAppendLoc%,%NoAppend%
Add_Shortcut,Desktop,"","Demo","x.exe"

[AddLine]
INIAddLine,"%TargetDir%\i386\txtsetup.sif","Files","a=b, c"

[SetValue]
IniWrite,"%TargetDir%\i386\system32\x.ini","Sec","Key","a#$cb#$q#$pc"

[Inf-Copy]
StrFormat,path,#2,%pth%
If,NotExistDir,%pth%,DirMake,%pth%
StrFormat,RTrim,#1,1,%short%
StrFormat,Right,#1,1,%right%
Run,%ScriptFile%,Load-Driver,%short%,%right%,#2

[Load-Driver]
If,ExistFile,"%source_win%\%spFile%",ShellExecute,"hide","expand.exe","#$q%source_win%\%spFile%#$q -F:#1#2 #$q#3#$q"
If,NotExistFile,#3,ShellExecute,"hide","expand.exe","#$q%source_win%\%drFile%#$q -F:#1 #$q#3#$q"
If,NotExistFile,#3,If,ExistFile,%source_win%\#1*,CopyOrExpand,%source_win%\#1#2,#3
)"));
}

// Deleted keys, the setup and default hives, placeholders, appended files and
// a menu file whose popups loop back and point nowhere.
TEST_F(PluginToScriptTest, RegistryHivesAppendAndMenusConvertToTheExactScript) {
    // Programs opens Tools, and Tools points back to Programs. Tools also has a popup without
    // MENUID and one that names a menu that does not exist. The expected output warns once about
    // the missing menu and twice about the cycle back to Programs.
    Write("m/menu.xml",
          Crlf({"<NU2MENU>", "<MENU ID=\"Programs\">",
                "<MITEM TYPE=\"ITEM\" CMD=\"RUN\" FUNC=\"@Exec(@GetWinDir()\\notepad.exe x.txt,0)\">Note/pad</MITEM>",
                "<MITEM TYPE=\"ITEM\" CMD=\"RUN\" FUNC=\"@GetFolderDialog()\">Pick</MITEM>",
                "<MITEM TYPE=\"POPUP\" MENUID=\"Tools\">Tools</MITEM>", "</MENU>", "<MENU ID=\"Tools\">",
                "<MITEM TYPE=\"ITEM\" CMD=\"RUN\" FUNC=\"@Exec(tool.cmd)\">Tool</MITEM>",
                "<MITEM TYPE=\"POPUP\" MENUID=\"Programs\">Back</MITEM>", "<MITEM TYPE=\"POPUP\">First</MITEM>",
                "<MITEM TYPE=\"POPUP\" MENUID=\"Nowhere\">Lost</MITEM>", "</MENU>", "</NU2MENU>"}));
    // The plugin lists nu2menu.xml under the name "Menu.XML" although the file on disk is
    // menu.xml. The "..\..\etc\passwd" line and the three-field "a,b,c" line each become a Syntax
    // warning. The 0x9 entry yields no reg_add line. The Quendar\RegExpander key adds the
    // RegExpander.exe check. A section that holds only a comment gets neither a section nor a Run
    // line.
    const std::string inf = Write(
        "m/menus.inf",
        Crlf({"[PEBuilder]", "Name=Menus", "[Append]", "nu2menu.xml, \"Menu.XML\"", "\"i386\\x.txt\",\"add.txt\"",
              "\"..\\..\\etc\\passwd\",\"add.txt\"", "", "[Default.DelReg]", "\"Control Panel\\Desktop\"",
              "\"Control Panel\\Desktop\",\"Wallpaper\"", "a,b,c", "[SetupReg.AddReg]",
              "0x0,\"ControlSet001\\Services\\x\"", "0x0,\"ControlSet001\\Services\\y\",\"Name\"",
              "0x7,\"K\",\"Multi\",\"a\",\"b\"", "0x3,\"Quendar\\RegExpander\\x\",\"B\",\"01\"",
              "0x9,\"K\",\"Odd\",\"1\"", "[Default.AddReg]", "; only a comment", "[AddLine]",
              "\"i386\\@Language@.ini\",\"Sec\",\"@PluginFile@\""}));

    // Inside [Append], "Note/pad" becomes Note_pad and @GetWinDir() becomes #$pSystemRoot#$p. The
    // text after the program, x.txt, becomes the parameters, and window state 0 becomes show state
    // "4". The Tools item lands in a "Tools" folder with the default show state "1". The
    // @GetFolderDialog item turns into the warn echo.
    EXPECT_EQ(Convert(inf), SplitLines(R"([Main]
Title=Menus
Type=script
Selected=True
Level=5
Author=Quillstack Version 078
Credits=PEBuilder plugin menus.inf

[Process]
Echo,"Missing menu: Nowhere",WARN
Echo,"Menu cycle: Programs",WARN
Echo,"Menu cycle: Programs",WARN
Echo,"Syntax: #$q..\..\etc\passwd#$q,#$qadd.txt#$q",WARN
Echo,"Syntax: a,b,c",WARN
Exit,"This plugin could not be converted correctly to Quillstack syntax. Please check the .INF!"
If,NotExistFile,%target_sys%\RegExpander.exe,Exit,"This plugin needs RegExpander.exe on the target!"
If,ExistFile,%ProjectDir%\infconvert.ini,AddVariables,%ProjectDir%\infconvert.ini,variables
If,NotExistVar,%LocProgSM%,Exit,"You must define %LocProgSM% to use this plugin!"
If,NotExistVar,%LocProgNam%,Exit,"You must define %LocProgNam% to use this plugin!"
If,NotExistVar,%target_Lng%,Exit,"You must define %target_Lng% to use this plugin!"
Run,%ScriptFile%,Default.DelReg
Run,%ScriptFile%,SetupReg.AddReg
Run,%ScriptFile%,AddLine
Run,%ScriptFile%,Append

[Default.DelReg]
Echo,"Loading registry hive: [%TargetDir%\i386\System32\Config\default]"
Hive_Load,HKCU
Echo,"Deleting keys on registry hive.."
reg_del,"%reg%\Control Panel\Desktop",""
reg_del,"%reg%\Control Panel\Desktop","Wallpaper"
Hive_Unload,HKCU

[SetupReg.AddReg]
Echo,"Loading registry hive: [%TargetDir%\i386\System32\setupreg.hiv]"
Hive_Load,HKLM
Echo,"Writing new values on registry hive.."
reg_add,0x0,"%reg%\ControlSet001\Services\x"
reg_add,0x0,"%reg%\ControlSet001\Services\y","Name"
reg_add,0x7,"%reg%\K","Multi","a","b"
reg_add,0x3,"%reg%\Quendar\RegExpander\x","B","01"
Hive_Unload,HKLM

[AddLine]
INIAddLine,"%TargetDir%\i386\%target_Lng%.ini","Sec","%ScriptFile%"

[Append]
Run,%ScriptFile%,Append-Copy,"i386\x.txt","add.txt"
If,Not,%NoAppendLoc%,EQUAL,True,Begin
Add_Shortcut,StartMenu,"","Note_pad","#$pSystemRoot#$p\notepad.exe",,"x.txt",,"4"
Echo,"In Nu2Menu entry @GetFolderDialog or @SetEnvVar cannot be converted.",warn
Add_Shortcut,StartMenu,"Tools","Tool","tool.cmd",,,,"1"
End

[Append-Copy]
If,NotExistFile,%TargetDir%\#1,FileCreateBlank,%TargetDir%\#1
ShellExecute,Hide,cmd.exe,"/c copy /y #$q%TargetDir%\#1#$q + #$q%ScriptDir%\#2#$q #$q%TargetDir%\#1#$q"
)"));
}

// DWORD data is read as hex after 0x and as decimal otherwise. 0xFFFFFFFF is written as the signed
// value -1. Empty data, or a value that needs more than 32 bits such as 0x1FFFFFFFF, makes the
// whole conversion fail with the Exit line.
TEST_F(PluginToScriptTest, DwordDataReadsHexAfterPrefixAndDecimalOtherwise) {
    const std::pair<const char*, const char*> cases[] = {
        {"0x10", "reg_add,0x4,\"%reg%\\K\",\"V\",\"16\""},
        {"1", "reg_add,0x4,\"%reg%\\K\",\"V\",\"1\""},
        {"100", "reg_add,0x4,\"%reg%\\K\",\"V\",\"100\""},
        {"0xFFFFFFFF", "reg_add,0x4,\"%reg%\\K\",\"V\",\"-1\""},
        {"", "Exit,\"This plugin could not be converted correctly to Quillstack syntax. Please check the .INF!\""},
        {"0x1FFFFFFFF", "Exit,\"This plugin could not be converted correctly to Quillstack syntax. Please check the .INF!\""},
    };
    for (const auto& [data, expected] : cases) {
        // Every case rewrites d.inf, holding a single [Default.AddReg] line with the data under
        // test.
        const std::string inf =
            Write("d.inf", Crlf({"[Default.AddReg]", std::string("0x4,\"K\",\"V\",\"") + data + "\""}));
        const Lines lines = Convert(inf);
        // Searches rather than comparing the whole output, because only the one reg_add or Exit
        // line depends on the data.
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << data;
    }
}

TEST_F(PluginToScriptTest, PlaceholdersAreReplacedIgnoringCase) {
    const std::string inf = Write(
        "p.inf", Crlf({"[SetValue]", "\"x.ini\",\"@program@ @VERSION@\",\"@IsoFile@ @OutDir@\",\"v\"",
                       "\"x.ini\",\"@PluginFile@\",\"@Build@ @SourcePath@\",\"v\""}));
    const Lines lines = Convert(inf);
    for (const char* expected :
         {"IniWrite,\"%TargetDir%\\x.ini\",\"Quillstack 078\",\"%ISOFile% %TargetDir%\",\"v\"",
          "IniWrite,\"%TargetDir%\\x.ini\",\"%ScriptFile%\",\"%source_Build% %SourceDir%\",\"v\""})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

// A path that names its folder through a placeholder or a folder variable is
// not put below the target again; one that leaves its root converts to no
// line and stops the plugin.
TEST_F(PluginToScriptTest, PluginPathsAreMappedOnceAndNeverLeaveTheirRoot) {
    // The Exit line that a refused path produces. It is also the first expected line of every
    // refused case below.
    const std::string failed =
        "Exit,\"This plugin could not be converted correctly to Quillstack syntax. Please check the .INF!\"";
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"[SetValue]\r\n\"@OutDir@\\wk\\settings.ini\",\"S\",\"K\",\"V\"",
         {"IniWrite,\"%TargetDir%\\wk\\settings.ini\",\"S\",\"K\",\"V\""}},
        {"[SetValue]\r\n\"@PluginDir@/x.ini\",\"S\",\"K\",\"V\"",
         {"IniWrite,\"%ScriptDir%\\x.ini\",\"S\",\"K\",\"V\""}},
        {"[AddLine]\r\n\"%target_sys%\\x.inf\",\"S\",\"L\"",
         {"INIAddLine,\"%target_sys%\\x.inf\",\"S\",\"L\""}},
        {"[WinntDirectories]\r\nt=\"Tool\",0\r\n[AddLine]\r\n\"%t_dir%\\t.ini\",\"S\",\"L\"\r\n\"Tool\\u.ini\",\"S\",\"L\"",
         {"INIAddLine,\"%t_dir%\\t.ini\",\"S\",\"L\"", "INIAddLine,\"%t_dir%\\u.ini\",\"S\",\"L\""}},
        // A strings-table variable is text of the plugin: the path stays relative.
        {"[Strings]\r\nsub=\"wk\"\r\n[AddLine]\r\n\"%sub%\\x.ini\",\"S\",\"L\"",
         {"INIAddLine,\"%TargetDir%\\%sub%\\x.ini\",\"S\",\"L\""}},
        {"[Append]\r\n\"@OutDir@\\i386\\a.txt\",\"@PluginDir@\\b.txt\"",
         {"Run,%ScriptFile%,Append-Copy,\"i386\\a.txt\",\"b.txt\""}},
        {"[SetValue]\r\n\"@OutDir@\\..\\x.ini\",\"S\",\"K\",\"V\"", {failed}},
        {"[SetValue]\r\n\"%TargetDir%\\a\\..\\..\\x.ini\",\"S\",\"K\",\"V\"", {failed}},
        {"[Strings]\r\nup=\"..\"\r\n[AddLine]\r\n\"%up%\\x.ini\",\"S\",\"L\"", {failed}},
        {"[Append]\r\n\"a.txt\",\"@PluginDir@\\..\\secret.txt\"", {failed}},
        {"[Append]\r\n\"@SourcePath@\\a.txt\",\"b.txt\"", {failed}},
        {"[WinntDirectories]\r\na=\"..\\..\\outside\",2", {failed}},
        {"[WinntDirectories]\r\na=\"x\\. .\",2", {failed}},
        {"[WinntDirectories]\r\na=\"/etc\",2", {failed}},
        {"[SourceDisksFiles]\r\nx.sys=2,\"..\\..\\x.sys\"", {failed}},
        {"[SourceDisksFiles]\r\nx.sys=2,\"sub\\. .\"", {failed}},
        {"[SourceDisksFolders]\r\n\"..\\..\\home\"=2", {failed}},
    };
    for (const auto& [sections, expected] : cases) {
        const Lines lines = Convert(Write("paths.inf", sections + "\r\n"));
        for (const std::string& line : expected)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << sections << "\n" << line;
        // A case counts as refused when its first expected line is the failure Exit.
        const bool refused = expected.front() == failed;
        for (const std::string& line : lines) {
            // No output line may put the target folder below itself.
            EXPECT_EQ(line.find("%TargetDir%\\%TargetDir%"), std::string::npos) << sections;
            // A refused path must be absent from the output altogether: no directory variable,
            // copy, ini edit or append line may mention it.
            if (refused)
                EXPECT_TRUE(line.find("DirMake") == std::string::npos && line.find("IniWrite") == std::string::npos &&
                            line.find("INIAddLine") == std::string::npos && line.find("Append-Copy,") == std::string::npos &&
                            line.find("FileCopy") == std::string::npos && line.find("Inf-Copy,") == std::string::npos &&
                            line.find("_dir%=") == std::string::npos)
                    << sections << "\n" << line;
        }
    }
}

// Each input only has to convert to something that starts with the header. Crashes, hangs and
// quadratic work would show up as a failure or a timeout rather than as a wrong line.
TEST_F(PluginToScriptTest, BadInputConvertsWithoutCrashOrHang) {
    std::string binary;
    // 37 and 256 share no factor, so i*37%256 walks through all 256 byte values, each one sixteen
    // times over the 4096 steps.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>(i * 37 % 256);
    const std::string longLine(1 << 20, '=');
    // Shapes that take quadratic time when handled naively.
    std::string manySections;
    // 20000 distinct section names that all match the AddLine prefix.
    for (int i = 0; i < 20000; ++i)
        manySections += "[AddLine" + std::to_string(i) + "]\r\nx.ini,s,l\r\n";
    std::string manyCalls;
    for (int i = 0; i < 50000; ++i)
        manyCalls += "@GetEnvVar('a')";
    // The last case passes its length explicitly because it holds NUL bytes; built from the
    // literal alone, the string would end at the first NUL.
    const std::string cases[] = {
        binary,
        manySections,
        "[Software.AddReg]\r\n0x1,K," + std::string(1 << 20, '(') + ",d\r\n",
        "[WinntDirectories]\r\n" + longLine + "\r\n[Strings]\r\n" + longLine,
        "[SourceDisksFiles]\r\n\"\"\"=\"\"\",,,\r\n=\r\n\"x=\r\n[Software.AddReg]\r\n,\r\n\"\r\n0x1\r\n",
        "[Append]\r\nnu2menu.xml,menu.xml\r\n[SetValue]\r\n\"",
        "[PEBuilder]\r\nName=\"\r\n[AddLine]\r\n/etc/passwd,a,b\r\n",
        std::string("[WinntDirectories]\0\r\n\x80\xff=\"\0\",1\r\n", 31),
    };
    // A menu file that is a single unterminated line of popups to itself.
    Write("menu.xml", "<NU2MENU>\n<MENU ID=\"M\">" + std::string(100000, ' ') + "\n<I TYPE=\"POPUP\">x</I>\n" +
                          "<I TYPE=\"ITEM\" CMD=\"RUN\" FUNC=\"" + manyCalls + "\">many</I>\n");
    // Every case reuses bad.inf. The menu file written above is read only by the case whose
    // [Append] names nu2menu.xml.
    for (const std::string& text : cases) {
        const Lines lines = Convert(Write("bad.inf", text));
        // The header alone is ten lines long, so even a plugin that yields nothing usable must
        // reach at least ten.
        ASSERT_GE(lines.size(), 10u);
        EXPECT_EQ(lines[0], "[Main]");
    }
}

}  // namespace
}  // namespace qs::test
