// A tick in the main window's tree writes its one line into the script and
// leaves every other byte as the author wrote it.
#include "ui/MainWindowFixture.h"

#include "platform/Text.h"
#include "services/ScriptCertification.h"

namespace qs::test {
namespace {

class TreeTickFileBytesTest : public MainWindowFixture {
protected:
    /// A script laid out as people write them: comments, blank lines,
    /// blanks around "=", a lower-case header and a header comment.
    static std::string Layout(const std::string& selected, const std::string& certification) {
        return "; made by hand\r\n"
               "[Main]\r\n"
               "Title=Spaced\r\nAuthor = Someone\r\n"
               "Level=1\r\n"
               "Selected=" + selected + "\r\n" +
               certification +
               "\r\n"
               "[Variables]\r\n"
               "  %x% = 1   \r\n"
               "; the build's one line\r\n"
               "[process]\r\n"
               "  Echo,%x%   ; keeps its comment\r\n"
               "\r\n";
    }
    std::string CertifiedScript(const std::string& name) {
        const std::string file = Write(name, Layout("False", ""));
        const std::string digest = CertificationDigest(file);
        return Write(name, Layout("False", "Certification=" + digest + "\r\n"));
    }
};

TEST_F(TreeTickFileBytesTest, TickAndUntickChangeOnlyTheSelectedLine) {
    const std::string file = CertifiedScript("Projects/P/spaced.script");
    const std::string before = readFile(file);
    ASSERT_EQ(CheckCertification(file), 1);
    Open();

    ClickTickBox("Spaced");
    EXPECT_EQ(Item("Spaced")->checkState(0), Qt::Checked);
    EXPECT_EQ(readFile(file), ReplaceAll(before, "Selected=False", "Selected=True"));
    EXPECT_EQ(CheckCertification(file), 1) << "a tick keeps the script certified";

    ClickTickBox("Spaced");
    EXPECT_EQ(Item("Spaced")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(CheckCertification(file), 1);
}

TEST_F(TreeTickFileBytesTest, FolderTickAndPluginTickKeepEveryOtherByte) {
    // A folder's tick writes through each script below it; a plugin keeps
    // its tick in its Enable line.
    // Beside Gamma, in the same Level, so that one folder node holds both.
    const std::string nested = CertifiedScript("Projects/P/Sub/nested.script");
    writeFile(nested, ReplaceAll(readFile(nested), "Level=1", "Level=2"));
    const std::string nestedBefore = readFile(nested);
    const std::string plugin = Write("Projects/P/tool.inf",
                                     "; plugin by hand\r\n[PEBuilder]\r\nName=\"Tool\"\r\nEnable=0\r\n\r\n"
                                     "[WinntDirectories]\r\n  a = \"Apps\" , 2 ; where it goes\r\n");
    const std::string pluginBefore = readFile(plugin);
    Open();

    ClickTickBox("[Inf] Tool");
    EXPECT_EQ(readFile(plugin), ReplaceAll(pluginBefore, "Enable=0", "Enable=1"));

    // A folder with one ticked script is ticked: unticking it unticks every
    // script below it, ticking it ticks them, each through its own file.
    Select("Sub");
    ASSERT_EQ(Item("Sub")->checkState(0), Qt::Checked) << "Gamma below it is ticked";
    Key(&View(), Qt::Key_Space);
    EXPECT_EQ(Selected(scriptC), "False");
    EXPECT_EQ(readFile(nested), nestedBefore);
    Key(&View(), Qt::Key_Space);
    EXPECT_EQ(Selected(scriptC), "True");
    EXPECT_EQ(readFile(nested), ReplaceAll(nestedBefore, "Selected=False", "Selected=True"));
    EXPECT_EQ(CheckCertification(nested), 1);
}

}  // namespace
}  // namespace qs::test
