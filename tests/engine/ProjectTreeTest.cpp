/*
 * Checks how TProjectTree turns a temporary Projects folder into a tree of project, folder,
 * script, plugin and link nodes, and how ticks and dependencies are written back to the files.
 * Each fixture test writes INI-style files below the fixture's temp BaseDir, calls ListProjects to
 * scan them, then inspects Roots, node texts, tick states, image indexes and the keys left on
 * disk. HeadlessUiHost records warnings, errors and beeps as strings in ui.events. Free functions
 * such as FindOrAddFolderNode, InsertItemNode, ReadProjectConfig and ReadScriptHeader are also
 * called directly. The Node and Project helpers look into the last scan, so they only mean
 * something after ListProjects.
 */
#include "engine/ProjectTree.h"
#include "engine/ScriptFunctions.h"

#include "engine/ProgramState.h"
#include "engine/UiHost.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

class ProjectTreeTest : public ::testing::Test {
protected:
    // BaseDir keeps a trailing slash and BaseDirNoSlash does not; the scan looks for Projects
    // below this folder, and ReadProjectConfig's default AttachFolder is BaseDir itself.
    ProjectTreeTest() {
        state.BaseDir = temp.path().string() + "/";
        state.BaseDirNoSlash = temp.path().string();
    }

    /// Writes a file below the project folder "Projects/P"; returns its path.
    std::string Write(const std::string& name, const std::string& text, const std::string& project = "P") {
        std::string path = temp.file("Projects/" + project + "/" + name);
        writeFile(path, text);
        return path;
    }
    // Builds a minimal script from a [Main] section holding mainKeys (CRLF-joined by the caller)
    // and a one-line [process] section, so scripts differ only in their header keys.
    std::string Script(const std::string& name, const std::string& mainKeys, const std::string& project = "P") {
        return Write(name, "[Main]\r\n" + mainKeys + "\r\n[process]\r\nEcho,hi\r\n", project);
    }
    // Path of the project's script.project; a folder below Projects with this file becomes a
    // project, and the path is what TickedScripts and Data.ProjectFile are keyed by.
    std::string ProjectFile(const std::string& project = "P") {
        return temp.file("Projects/" + project + "/script.project");
    }

    /// The node texts below the node, nested folders in brackets.
    static std::string Outline(const TTreeNode& node) {
        std::string text;
        for (const auto& child : node.Children) {
            if (!text.empty())
                text += " ";
            text += child->Text;
            if (!child->Children.empty())
                text += "[" + Outline(*child) + "]";
        }
        return text;
    }
    TTreeNode& Project(std::size_t index = 0) { return *tree.Roots().at(index); }
    // Finds a file's node in the last scan; when the scan made no node for it, the EXPECT records
    // a failure that names the file.
    TTreeNode& Node(const std::string& file) {
        TTreeNode* node = tree.Script_Find(file);
        EXPECT_NE(node, nullptr) << file;
        return *node;
    }
    // Reads [Main] Selected straight from the file, so a test sees what was written to disk rather
    // than the node's State.
    std::string Selected(const std::string& file) { return IniRead(file, "Main", "Selected"); }

    ScopedTempDir temp;
    ProgramState state;
    HeadlessUiHost ui;
    // The tree takes the fixture's state and UI host, so it is declared after them to be
    // constructed after them.
    TProjectTree tree{state, ui};
};

TEST_F(ProjectTreeTest, ShowsEachLevelInTurnWithItemsBeforeFoldersAndHidesLevelZero) {
    Write("script.project", "[Main]\r\nTitle=Proj\r\n");
    Script("a.script", "Level=2\r\nSelected=True");
    Script("B.script", "Level=1\r\nSelected=1");
    // No Level key reads as level 0, which is never shown.
    Script("d.script", "Title=Hidden");
    Script("Alpha/c.script", "Level=1");
    Script("Alpha/e.script", "Level=2");
    Script("Sub/f.script", "Level=3\r\nSelected=none");
    // Level 11 is not shown either.
    Script("Sub/g.script", "Level=11");
    // A folder whose name starts with a dot is not scanned.
    Script(".hidden/h.script", "Level=1");
    Write("x.inf", "[PEBuilder]\r\nName=\"X\"\r\nEnable=1\r\n");
    // Quillstack=0 keeps this plugin out of the tree.
    Write("y.inf", "[PEBuilder]\r\nName=\"Y\"\r\nQuillstack=0\r\n");
    // A plugin without a Name is left out.
    Write("z.inf", "[PEBuilder]\r\nEnable=1\r\n");
    // A .txt file is not listed even with a valid header.
    Write("notes.txt", "[Main]\r\nLevel=1\r\n");

    tree.ListProjects();

    ASSERT_EQ(tree.Roots().size(), 1u);
    EXPECT_EQ(Project().Text, "Proj");
    // Levels come in ascending order, each as its own block of items and then folders, so Alpha
    // appears once for each level it has scripts in: level 1 gives B.script and Alpha[c.script],
    // level 2 gives a.script and Alpha[e.script], level 3 gives Sub[f.script], and the enabled
    // plugin X falls at the plugin default of level five.
    EXPECT_EQ(Outline(Project()), "B.script Alpha[c.script] a.script Alpha[e.script] Sub[f.script] [Inf] X");
}

TEST_F(ProjectTreeTest, SortsItemsByFileNameIgnoringCaseAndFoldersByText) {
    Write("script.project", "[Main]\r\nTitle=Proj\r\n");
    // Enough names that each lands before, between and after others, in
    // whatever order the folder lists them.
    for (const char* name : {"b", "A", "m2", "M1", "c", "Z", "a0", "y", "N", "k"})
        Script(std::string(name) + ".script", "Level=1");
    for (const char* folder : {"zeta", "Beta", "alpha", "Mid", "delta", "omega"})
        Script(std::string(folder) + "/x.script", "Level=1");

    tree.ListProjects();

    // Items compare by file name ignoring case (A < a0 < b, M1 < m2) and all come before the
    // folders, which compare by their text ignoring case (alpha < Beta < delta).
    EXPECT_EQ(Outline(Project()),
              "A.script a0.script b.script c.script k.script M1.script m2.script N.script y.script Z.script "
              "alpha[x.script] Beta[x.script] delta[x.script] Mid[x.script] omega[x.script] zeta[x.script]");
}

// Links, folder lists and listings name items and folders in any order; each
// takes its place, and one already there (in any case) is not added again.
TEST(ProjectTreeOrderTest, ItemsAndFoldersAddedInAnyOrderTakeTheirPlaces) {
    TTreeNode parent;
    const auto item = [](const std::string& file) {
        auto node = std::make_unique<TTreeNode>();
        node->Text = file;
        node->Data.FileName = file;
        node->Data.Kind = kKindScript;
        return node;
    };
    for (const char* folder : {"m", "Z", "b"}) FindOrAddFolderNode(parent, folder);
    // Each insert returns the new node; items go before every folder even though the folders were
    // added first.
    for (const char* file : {"k", "c", "Y", "a", "x", "B", "q"}) EXPECT_NE(InsertItemNode(parent, item(file)), nullptr);
    // A file name already present, in any case, returns nullptr and adds nothing.
    for (const char* file : {"K", "a", "y"}) EXPECT_EQ(InsertItemNode(parent, item(file)), nullptr) << file;
    // Asking for an existing folder in another case returns that folder, which keeps its first
    // spelling.
    TTreeNode& again = FindOrAddFolderNode(parent, "M");
    EXPECT_EQ(again.Text, "m");
    for (const char* folder : {"a", "N", "zz"}) FindOrAddFolderNode(parent, folder);

    std::string order;
    for (const auto& child : parent.Children) order += child->Text + " ";
    // Seven items sorted ignoring case, then six folders sorted ignoring case, with the late
    // folder "a" placed first among them.
    EXPECT_EQ(order, "a B c k q x Y a b m N Z zz ");
}

TEST_F(ProjectTreeTest, ListsProjectsByPathAndSkipsFoldersWithoutProjectFile) {
    Write("script.project", "[Main]\r\nTitle=Second\r\n", "b");
    Write("script.project", "[Main]\r\n", "A");
    Script("x.script", "Level=1", "NoProject");

    tree.ListProjects();

    // NoProject holds a script but no script.project, so only A and b become roots, in path order.
    ASSERT_EQ(tree.Roots().size(), 2u);
    EXPECT_EQ(Project(0).Text, ProjectFile("A"));  // no Title: the project file's path
    EXPECT_EQ(Project(1).Text, "Second");
    EXPECT_EQ(Project(1).Data.Kind, "project");
}

TEST_F(ProjectTreeTest, EmptyOrMissingProjectsFolderGivesEmptyTree) {
    // Neither a missing Projects folder nor one holding only a plain file yields a root.
    tree.ListProjects();
    EXPECT_TRUE(tree.Roots().empty());
    writeFile(temp.file("Projects/readme.txt"), "x");
    tree.ListProjects();
    EXPECT_TRUE(tree.Roots().empty());
}

TEST_F(ProjectTreeTest, ReadsTickStatesAndDropsTickBoxesOfFoldersWithoutAny) {
    Write("script.project", "[Main]\r\nTitle=Proj\r\n");
    struct Case {
        const char* file;
        const char* selected;
        TickState expected;
    };
    // TRUE and 1 tick; an empty, unknown or False value unticks; the word none removes the tick
    // box altogether (TickState::None).
    const std::vector<Case> cases = {
        {"t1.script", "Selected=TRUE", TickState::Ticked},   {"t2.script", "Selected=1", TickState::Ticked},
        {"u1.script", "", TickState::Unticked},              {"u2.script", "Selected=yes", TickState::Unticked},
        {"u3.script", "Selected=False", TickState::Unticked}, {"n1.script", "Selected=none", TickState::None},
    };
    for (const Case& c : cases)
        Script(c.file, std::string("Level=1\r\n") + c.selected);
    Script("Sub/f.script", "Level=2\r\nSelected=none");

    tree.ListProjects();

    for (const Case& c : cases)
        EXPECT_EQ(Node(temp.file(std::string("Projects/P/") + c.file)).State, c.expected) << c.file;
    // Folders follow items, so the last child is Sub; a folder whose children all lack tick boxes
    // has none either, while the project is ticked because t1 and t2 are.
    TTreeNode& sub = *Project().Children.back();
    ASSERT_EQ(sub.Text, "Sub");
    EXPECT_EQ(sub.State, TickState::None);
    EXPECT_EQ(Project().State, TickState::Ticked);
}

TEST_F(ProjectTreeTest, ProjectIsUntickedWhenNoChildIsTicked) {
    Write("script.project", "[Main]\r\nTitle=Proj\r\n");
    Script("Sub/a.script", "Level=1\r\nSelected=False");
    tree.ListProjects();
    EXPECT_EQ(Project().State, TickState::Unticked);
    // A folder keeps its tick box when a child has one, and stays unticked when no child is
    // ticked.
    EXPECT_EQ(Project().Children.front()->State, TickState::Unticked);
}

TEST_F(ProjectTreeTest, ReadsScriptHeaderIntoNodeData) {
    Write("script.project", "[Main]\r\nTitle=Proj\r\nSourceDir=/src one,/src2\r\n");
    std::string file = Script("a.script",
                              "Title=The A\r\nLevel=3\r\nVersion=7\r\nDescription=d\r\nAuthor=au\r\nCredits=cr\r\n"
                              "Contact=co\r\nDate=2020\r\nDownload_Level=4\r\nDepend=x.script\r\nDisable=y.script\r\n"
                              "Updates=u\r\nNoWarning=true");

    tree.ListProjects();

    const TNodeData& data = Node(file).Data;
    EXPECT_EQ(Node(file).Text, "The A");
    EXPECT_EQ(data.Kind, "script");
    EXPECT_EQ(data.FileName, file);
    EXPECT_EQ(data.ShortName, "a.script");
    EXPECT_EQ(data.Level, 3);
    EXPECT_EQ(data.Version, 7);
    EXPECT_EQ(data.Download_Level, 4);
    EXPECT_EQ((std::vector<std::string>{data.Description, data.Author, data.Credits, data.Contact, data.Date,
                                        data.Updates}),
              (std::vector<std::string>{"d", "au", "cr", "co", "2020", "u"}));
    EXPECT_EQ(data.Depend, "x.script");
    EXPECT_EQ(data.Disable, "y.script");
    EXPECT_TRUE(data.NoWarning);
    EXPECT_FALSE(data.IsPlugin);
    EXPECT_EQ(data.ProjectFile, ProjectFile());
    EXPECT_EQ(data.ProjectNode, &Project());
    EXPECT_EQ(data.ParentNode, &Project());
    // SourceDir is a comma list; the node's project config keeps its first entry, space included.
    EXPECT_EQ(data.Project.SourceDir, "/src one");
    EXPECT_EQ(data.Project.Title, "Proj");
    // A header with all values valid raises no UI events.
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(ProjectTreeTest, ScriptDefaultsAndInvalidVersion) {
    Write("script.project", "[Main]\r\n");
    std::string file = Script("plain.script", "Level=1\r\nVersion=1.2");

    tree.ListProjects();

    const TTreeNode& node = Node(file);
    // Without a Title the node shows the file name.
    EXPECT_EQ(node.Text, "plain.script");
    // A version that is not a whole number reads as 0 and raises one error naming the file; in a
    // scan Download_Level falls back to 2, unlike ReadScriptHeader's 0.
    EXPECT_EQ(node.Data.Version, 0);
    EXPECT_EQ(node.Data.Download_Level, 2);
    EXPECT_EQ(ui.events, std::vector<std::string>{"error: Invalid version in " + file});
}

TEST_F(ProjectTreeTest, PluginNodesAreFlaggedAndDefaultToLevelFive) {
    Write("script.project", "[Main]\r\n");
    std::string titled = Write("t.inf", "[Main]\r\nTitle=\"Nice\"\r\nVersion=3\r\n[PEBuilder]\r\nName=\"Plug\"\r\nEnable=0\r\n");
    std::string plain = Write("p.inf", "[PEBuilder]\r\nName=Other\r\nEnable=1\r\n");
    Script("s.script", "Level=5");

    tree.ListProjects();

    // Plugin labels are "[Inf] " plus the [Main] Title when there is one (quotes dropped),
    // otherwise the Name; both plugins fall at level five with s.script and sort by file name, p <
    // s < t.
    EXPECT_EQ(Outline(Project()), "[Inf] Other s.script [Inf] Nice");
    const TTreeNode& node = Node(titled);
    EXPECT_TRUE(node.Data.IsPlugin);
    EXPECT_EQ(node.Data.Kind, "inf");
    EXPECT_EQ(node.Data.PluginName, "Plug");
    EXPECT_EQ(node.Data.Level, 5);
    EXPECT_EQ(node.Data.Version, 3);
    // Enable=0 unticks a plugin and Enable=1 ticks it.
    EXPECT_EQ(node.State, TickState::Unticked);
    EXPECT_EQ(Node(plain).State, TickState::Ticked);
}

TEST_F(ProjectTreeTest, LinkStandsForItsTargetButKeepsItsOwnTick) {
    Write("script.project", "[Main]\r\n");
    std::string target = Script("Lib/t.script", "Title=Target\r\nLevel=2\r\nSelected=False");
    // The link names its target with %BaseDir%, backslashes and different letter case, and the
    // scan still resolves it to Lib/t.script.
    std::string link = Write("L.link", "[Main]\r\nlink=%BaseDir%\\Projects\\p\\lib\\T.script\r\nSelected=True\r\n");

    tree.ListProjects();

    const TTreeNode& node = Node(link);
    EXPECT_EQ(node.Data.Kind, "link");
    EXPECT_EQ(node.Data.FileName, target);
    EXPECT_EQ(node.Data.LinkFile, link);
    EXPECT_EQ(node.Text, "Target");
    // The tick comes from the link's own Selected, not from the target's False.
    EXPECT_EQ(node.State, TickState::Ticked);
    EXPECT_EQ(node.Parent, &Project());  // the link's own place, Level of its target

    // Writing a link's tick changes only the link file; the target keeps Selected=False both
    // times.
    ASSERT_TRUE(tree.SetNodeSelected(Node(link), false));
    EXPECT_EQ(Selected(link), "False");
    EXPECT_EQ(Selected(target), "False");
    ASSERT_TRUE(tree.SetNodeSelected(Node(link), true));
    EXPECT_EQ(Selected(link), "True");
    EXPECT_EQ(Selected(target), "False");
}

TEST_F(ProjectTreeTest, LinkBesideItsTargetIsOneNode) {
    Write("script.project", "[Main]\r\n");
    std::string target = Script("B.script", "Level=1");
    Write("L.link", "[Main]\r\nlink=B.script\r\n");

    tree.ListProjects();

    // The link resolves to B.script in the same folder, so inserting it finds that file already
    // present and the script node stays, kind and all.
    EXPECT_EQ(Outline(Project()), "B.script");
    EXPECT_EQ(Node(target).Data.Kind, "script");
}

TEST_F(ProjectTreeTest, FolderListAddsFoldersWithSecondImageSetAndStopsAtCycles) {
    Write("script.project", "[Main]\r\n");
    Script("own.script", "Level=1");
    std::string shared = temp.file("Shared");
    writeFile(shared + "/s.script", "[Main]\r\nLevel=1\r\n");
    writeFile(shared + "/Deep/d.script", "[Main]\r\nLevel=1\r\n");
    // The shared folder lists the project and itself again: both are on the path.
    writeFile(shared + "/folder.project", "%BaseDir%\\Projects\\P\r\n.\r\n");
    // The project lists Shared (with %BaseDir% and backslashes), a blank line and a folder that
    // does not exist; only Shared adds a node.
    Write("folder.project", "%BaseDir%\\Shared\\\r\n\r\nmissing\r\n");

    tree.ListProjects();

    // Shared's lines for P and for itself add nothing, as both folders are already on the path
    // being walked; Shared sorts after own.script because folders follow items, and its subfolder
    // Deep is scanned too.
    EXPECT_EQ(Outline(Project()), "own.script Shared[s.script Deep[d.script]]");
    const TTreeNode& folder = *Project().Children.back();
    EXPECT_TRUE(folder.Listed);
    // Listed folders and the scripts inside them use the second image set; the project's own
    // scripts keep kImageScript.
    EXPECT_EQ(folder.ImageIndex(), kImageListedFolder);
    EXPECT_EQ(folder.Data.FolderPath, shared + "/");
    EXPECT_EQ(Node(shared + "/Deep/d.script").ImageIndex(), kImageListedScript);
    EXPECT_EQ(Project().Children.front()->ImageIndex(), kImageScript);
}

TEST_F(ProjectTreeTest, OddFilesNeverBreakTheScan) {
    Write("script.project", "[Main]\r\n");
    Write("binary.script", std::string("[Main]\r\nLevel=1\r\nTitle=bin\0ary\xff", 26));
    Write("noend.script", "[Main]\r\nLevel=1");
    Write("long.script", "[Main]\r\nLevel=1\r\nTitle=" + std::string(100000, 'x'));
    // An empty file has no Level, so it is level 0 and not listed.
    Write("empty.script", "");
    // A directory named like a script becomes a folder node, which has no ShortName.
    Write("dir.script/inner.script", "[Main]\r\nLevel=1\r\n");
    // A link file without a link key yields no node.
    Write("nolink.link", "[Main]\r\nSelected=True\r\n");

    tree.ListProjects();

    std::vector<std::string> levelOne;
    for (const auto& child : Project().Children)
        levelOne.push_back(child->Data.ShortName.empty() ? child->Text : child->Data.ShortName);
    // Long and unterminated titles still parse; items sort by file name and the dir.script folder
    // comes last.
    EXPECT_EQ(levelOne, (std::vector<std::string>{"binary.script", "long.script", "noend.script", "dir.script"}));
}

TEST_F(ProjectTreeTest, TickedScriptsWalkFollowsTreeOrderWithinOneProject) {
    Write("script.project", "[Main]\r\nTitle=P\r\n");
    Write("script.project", "[Main]\r\nTitle=Q\r\n", "Q");
    std::string b = Script("b.script", "Level=1\r\nSelected=True");
    std::string a = Script("a.script", "Level=2\r\nSelected=True");
    Script("c.script", "Level=1\r\nSelected=False");
    std::string d = Script("Sub/d.script", "Level=1\r\nSelected=True");
    std::string x = Write("x.inf", "[PEBuilder]\r\nName=X\r\nEnable=1\r\n");
    Script("q.script", "Level=1\r\nSelected=True", "Q");

    tree.ListProjects();

    std::vector<std::string> files;
    for (const TTreeNode* node : tree.TickedScripts(ProjectFile()))
        files.push_back(node->Data.FileName);
    // Only P's ticked items, in display order: the level 1 item b, then the level 1 folder's d,
    // then level 2's a, then the level-five plugin x; c is unticked and q belongs to Q.
    EXPECT_EQ(files, (std::vector<std::string>{b, d, a, x}));
}

TEST_F(ProjectTreeTest, SetNodeSelectedWritesTheTickOfEachKind) {
    Write("script.project", "[Main]\r\n");
    std::string script = Script("a.script", "Level=1\r\nSelected=False");
    std::string plugin = Write("x.inf", "[PEBuilder]\r\nName=X\r\nEnable=0\r\n");
    tree.ListProjects();

    EXPECT_TRUE(tree.SetNodeSelected(Node(script), true));
    EXPECT_TRUE(tree.SetNodeSelected(Node(plugin), true));
    EXPECT_EQ(Selected(script), "True");
    // A plugin's tick is stored as [PEBuilder] Enable 1 or 0 rather than as Selected.
    EXPECT_EQ(IniRead(plugin, "PEBuilder", "Enable"), "1");
    // The node's State follows the write without a rescan.
    EXPECT_EQ(Node(script).State, TickState::Ticked);

    tree.SetNodeSelected(Node(plugin), false);
    EXPECT_EQ(IniRead(plugin, "PEBuilder", "Enable"), "0");

    tree.ListProjects();  // a fresh scan sees what was written
    EXPECT_EQ(Node(script).State, TickState::Ticked);
    EXPECT_EQ(Node(plugin).State, TickState::Unticked);
}

TEST_F(ProjectTreeTest, TickingAScriptTicksItsAncestorsAndUntickingEmptiesThem) {
    Write("script.project", "[Main]\r\n");
    std::string a = Script("Sub/Deep/a.script", "Level=1\r\nSelected=False");
    std::string b = Script("Sub/b.script", "Level=1\r\nSelected=False");
    tree.ListProjects();
    TTreeNode& sub = *Project().Children.front();
    // Items precede folders, so Deep, Sub's only folder, is its last child.
    TTreeNode& deep = *sub.Children.back();

    // Ticking a script ticks every folder above it up to the project.
    tree.ToggleNodeTick(Node(a));
    EXPECT_EQ(Selected(a), "True");
    EXPECT_TRUE(deep.IsTicked());
    EXPECT_TRUE(sub.IsTicked());
    EXPECT_TRUE(Project().IsTicked());

    tree.ToggleNodeTick(Node(b));
    tree.ToggleNodeTick(Node(a));
    EXPECT_EQ(Selected(a), "False");
    EXPECT_FALSE(deep.IsTicked());
    EXPECT_TRUE(sub.IsTicked()) << "b is still ticked";

    tree.ToggleNodeTick(Node(b));
    // Once no descendant is ticked, each ancestor unticks in turn up to the project.
    EXPECT_FALSE(sub.IsTicked());
    EXPECT_FALSE(Project().IsTicked());
}

TEST_F(ProjectTreeTest, FolderTickPassesToItsDescendantsButNotToNodesWithoutTickBox) {
    Write("script.project", "[Main]\r\n");
    std::string a = Script("Sub/a.script", "Level=1\r\nSelected=False");
    std::string b = Script("Sub/Deep/b.script", "Level=1\r\nSelected=False");
    std::string none = Script("Sub/n.script", "Level=1\r\nSelected=none");
    std::string p = Write("Sub/p.inf", "[Main]\r\nLevel=1\r\n[PEBuilder]\r\nName=P\r\nEnable=0\r\n");
    tree.ListProjects();
    TTreeNode& sub = *Project().Children.front();

    // Toggling an unticked folder ticks every descendant that has a tick box, nested folders and
    // plugins included.
    tree.ToggleNodeTick(sub);
    EXPECT_EQ(Selected(a), "True");
    EXPECT_EQ(Selected(b), "True");
    EXPECT_EQ(IniRead(p, "PEBuilder", "Enable"), "1");
    // A script with Selected=none keeps its key, having no tick box to change.
    EXPECT_EQ(Selected(none), "none");
    EXPECT_EQ(Node(none).State, TickState::None);
    EXPECT_TRUE(Project().IsTicked());

    // The project is ticked now, so toggling it unticks everything below it and leaves no ticked
    // scripts.
    tree.ToggleNodeTick(Project());
    EXPECT_EQ(Selected(a), "False");
    EXPECT_EQ(Selected(b), "False");
    EXPECT_EQ(IniRead(p, "PEBuilder", "Enable"), "0");
    EXPECT_FALSE(sub.IsTicked());
    EXPECT_TRUE(tree.TickedScripts(ProjectFile()).empty());
}

TEST_F(ProjectTreeTest, MandatoryScriptStaysTickedWhileTheOptionIsOn) {
    Write("script.project", "[Main]\r\n");
    std::string m = Script("Sub/m.script", "Level=1\r\nSelected=True\r\nMandatory=TRUE");
    std::string o = Script("Sub/o.script", "Level=1\r\nSelected=True");
    tree.ListProjects();
    // With the Mandatory option on, as the fixture's state starts, Mandatory=TRUE gives the script
    // its own image.
    EXPECT_EQ(Node(m).ImageIndex(), kImageMandatory);

    // Unticking a mandatory script only beeps; the file keeps Selected=True.
    tree.ToggleNodeTick(Node(m));
    EXPECT_EQ(ui.events, std::vector<std::string>{"beep: "});
    EXPECT_TRUE(Node(m).IsTicked());
    EXPECT_EQ(Selected(m), "True");

    tree.ToggleNodeTick(*Project().Children.front());  // unticking the folder spares it too
    EXPECT_EQ(Selected(m), "True");
    EXPECT_EQ(Selected(o), "False");

    // The option is read at scan time, so a rescan is needed before the script becomes ordinary.
    state.options.Mandatory = false;
    tree.ListProjects();
    EXPECT_FALSE(Node(m).Data.Mandatory);
    EXPECT_EQ(Node(m).ImageIndex(), kImageScript);
    tree.ToggleNodeTick(Node(m));
    EXPECT_EQ(Selected(m), "False");
    EXPECT_FALSE(Node(m).IsTicked());
}

TEST_F(ProjectTreeTest, DependencyChainTicksEveryNeededScriptAndDisableUnticks) {
    Write("script.project", "[Main]\r\n");
    // Depend entries may be names in the project folder or %BaseDir% paths with backslashes.
    std::string a = Script("a.script", "Level=1\r\nDepend=b.script,%BaseDir%\\Projects\\P\\Lib\\c.script");
    // b's own Depend and Disable are followed when b is ticked as a's dependency.
    std::string b = Script("b.script", "Level=1\r\nSelected=False\r\nDepend=Lib/d.script\r\nDisable=e.script");
    std::string c = Script("Lib/c.script", "Level=1\r\nSelected=False");
    std::string d = Script("Lib/d.script", "Level=1");
    std::string e = Script("e.script", "Level=1\r\nSelected=True");
    std::string x = Script("x.script", "Level=1\r\nSelected=True");
    tree.ListProjects();

    // One toggle walks the whole chain: a needs b and c, b needs d and disables e, whose tick is
    // cleared; x, named nowhere, keeps its tick.
    tree.ToggleNodeTick(Node(a));

    for (const std::string& file : {a, b, c, d}) {
        EXPECT_EQ(Selected(file), "True") << file;
        EXPECT_TRUE(Node(file).IsTicked()) << file;
    }
    EXPECT_EQ(Selected(e), "False");
    EXPECT_FALSE(Node(e).IsTicked());
    EXPECT_EQ(Selected(x), "True");
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(ProjectTreeTest, DependencyCycleEndsEvenWhenTicksCannotBeWritten) {
    Write("script.project", "[Main]\r\n");
    std::string a = Script("a.script", "Level=1\r\nDepend=b.script");
    std::string b = Script("b.script", "Level=1\r\nDepend=a.script");
    tree.ListProjects();
    // Read-only files keep saying Selected=False, so only the walk's own
    // record of visited scripts can end the cycle.
    std::filesystem::permissions(a, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    std::filesystem::permissions(b, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);

    // The walk ticks b in the tree and returns true even though neither file can take the write.
    EXPECT_TRUE(tree.CheckDependencies(Node(a)));
    EXPECT_TRUE(Node(b).IsTicked());
    // SetNodeSelected reports false when the Selected key cannot be written.
    EXPECT_FALSE(tree.SetNodeSelected(Node(a), true));

    std::filesystem::permissions(a, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::filesystem::permissions(b, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // A rescan after write access returns, so the toggle can write both ticks.
    tree.ListProjects();
    tree.ToggleNodeTick(Node(a));
    EXPECT_EQ(Selected(a), "True");
    EXPECT_EQ(Selected(b), "True");
}

TEST_F(ProjectTreeTest, FailedDependencyCheckWarnsAndKeepsTheScriptUnticked) {
    Write("script.project", "[Main]\r\n");
    struct Case {
        const char* keys;
        std::vector<std::string> warnings;
        const char* otherSelected;  // of other.script afterwards
    };
    // In the first case the Disable entry readme.txt draws the warning and other.script, named in
    // both keys, stays False; in the second only gone.script is warned about, yet other.script
    // ends ticked and skip.txt draws nothing. Message and name are joined by a lone CR.
    const std::vector<Case> cases = {
        {"Disable=readme.txt,other.script\r\nDepend=other.script",
         {"warning: An incompatible file was found and you need to remove it before you can use this file:\rreadme.txt"},
         "False"},
        {"Depend=gone.script,other.script,skip.txt",
         {"warning: A needed file or script was not found!\rgone.script"},
         "True"},
    };
    for (const Case& c : cases) {
        // Each case rewrites both files with Selected=False and rescans, so no case sees another's
        // ticks.
        std::string a = Script("a.script", std::string("Level=1\r\nSelected=False\r\n") + c.keys);
        std::string other = Script("other.script", "Level=1\r\nSelected=False");
        ui.events.clear();
        tree.ListProjects();

        tree.ToggleNodeTick(Node(a));

        // Either way a itself stays unticked, on disk and in the tree.
        EXPECT_EQ(ui.events, c.warnings) << c.keys;
        EXPECT_EQ(Selected(a), "False") << c.keys;
        EXPECT_FALSE(Node(a).IsTicked()) << c.keys;
        EXPECT_EQ(Selected(other), c.otherSelected) << c.keys;
    }
}

TEST_F(ProjectTreeTest, ProjectConfigDefaultsAndValues) {
    std::string bare = Write("script.project", "[Main]\r\n", "Bare");
    ProjectConfig config;
    // Defaults for a [Main] with no keys: the source, target and ISO paths keep their %...%
    // placeholders unexpanded, Version is 1, Download_Level 3, and AttachFolder is BaseDir.
    ReadProjectConfig(config, bare, state);
    EXPECT_EQ(config.SourceDir, "%basedir%\\Source");
    EXPECT_EQ(config.SourceDirList, "");
    EXPECT_EQ(config.TargetDir, "%BaseDir%\\Target\\%ProjectTitle%");
    EXPECT_EQ(config.ISOfile, "%BaseDir%\\ISO\\%ProjectTitle%.iso");
    EXPECT_EQ(config.Contact, kDefaultProjectContact);
    EXPECT_EQ(config.Version, 1);
    EXPECT_EQ(config.Level, 0);
    EXPECT_EQ(config.Download_Level, 3);
    EXPECT_TRUE(config.ShowSourceTab);
    EXPECT_FALSE(config.NoWarning);
    EXPECT_EQ(config.AttachFolder, state.BaseDir);
    EXPECT_EQ(config.ProjectFile, bare);

    std::string full = Write("script.project",
                             "[Main]\r\nTitle=Full\r\nSourceDir=\"/my src\",/other\r\nTargetDir=/t\r\nISOfile=/i.iso\r\n"
                             "Description=one#$xtwo\r\nVersion=x\r\nShowSourceTab=false\r\nNoWarning=TRUE\r\n"
                             "AttachDir=/att\r\n");
    // The same config object is read again; each key present replaces its field.
    ReadProjectConfig(config, full, state);
    // SourceDir is the list's first entry with its quotes removed, while SourceDirList keeps the
    // raw value.
    EXPECT_EQ(config.SourceDir, "/my src");
    EXPECT_EQ(config.SourceDirList, "\"/my src\",/other");
    EXPECT_EQ(config.TargetDir, "/t");
    EXPECT_EQ(config.ISOfile, "/i.iso");
    // #$x in Description becomes CRLF.
    EXPECT_EQ(config.Description, "one\r\ntwo");
    // A non-numeric Version leaves 1.
    EXPECT_EQ(config.Version, 1);
    EXPECT_FALSE(config.ShowSourceTab);
    EXPECT_TRUE(config.NoWarning);
    EXPECT_EQ(config.AttachFolder, "/att");

    Write("script.project", "[Main]\r\nSourceDir=/with blank/src,/b\r\n", "Blank");
    EXPECT_EQ(ReadSourceDir(ProjectFile("Blank")), "/with blank/src");

    // In Open mode the Title and project path are still read but SourceDir stays empty.
    state.Mode = AppMode::Open;
    ProjectConfig open;
    ReadProjectConfig(open, full, state);
    EXPECT_EQ(open.Title, "Full");
    EXPECT_EQ(open.SourceDir, "");
    EXPECT_EQ(open.ProjectFile, full);
}

TEST_F(ProjectTreeTest, ReadScriptHeaderUsesItsOwnDefaults) {
    TNodeData script;
    script.FileName = Script("a.script", "Title=A\r\nMandatory=true\r\nVersion=4");
    ReadScriptHeader(script);
    EXPECT_EQ(script.Title, "A");
    // Outside a scan a missing Level reads as 5 and Download_Level as 0.
    EXPECT_EQ(script.Level, 5);
    EXPECT_EQ(script.Version, 4);
    EXPECT_EQ(script.Download_Level, 0);
    EXPECT_TRUE(script.Mandatory);
    EXPECT_FALSE(script.IsPlugin);

    TNodeData plugin;
    // For a plugin, Title comes from [PEBuilder] Name with its quotes removed, not from [Main]
    // Title.
    plugin.FileName = Write("p.inf", "[Main]\r\nTitle=Ignored\r\n[PEBuilder]\r\nName=\"Plug In\"\r\n");
    ReadScriptHeader(plugin);
    EXPECT_TRUE(plugin.IsPlugin);
    EXPECT_EQ(plugin.PluginName, "Plug In");
    EXPECT_EQ(plugin.Title, "Plug In");
}

TEST_F(ProjectTreeTest, ProjectFolderWrittenWindowsStyleGivesHostPaths) {
    Write("script.project", "[Main]\r\n");
    std::string a = Script("a.script", "Level=1\r\nSelected=True");

    // The folder is given in lower case with backslashes; the node still records the real
    // script.project path, and its ticked script is found under that path.
    TTreeNode& project = tree.AddProjectNode("T", state.BaseDir + "projects\\p\\");

    EXPECT_EQ(project.Data.ProjectFile, ProjectFile());
    ASSERT_EQ(tree.TickedScripts(ProjectFile()).size(), 1u);
    EXPECT_EQ(tree.TickedScripts(ProjectFile()).front()->Data.FileName, a);
}

}  // namespace
}  // namespace qs
