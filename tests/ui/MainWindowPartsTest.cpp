// The main window's pieces that stand on their own: the file types in the
// registry, the web label, the interface section and the source check.
#include "app/FileTypes.h"
#include "app/MainWindowRules.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"
#include "widgets/WebLabel.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::ScopedTempDir;
using test::writeFile;

// Reads the unnamed default value of a key under HKEY_CLASSES_ROOT. It returns nullopt when the
// key cannot be opened or the value cannot be queried, so a test can tell a missing key from an
// empty value. ScopedRegKey owns the opened handle for the rest of the call.
std::optional<std::string> DefaultValue(Registry& registry, const std::string& key) {
    ScopedRegKey handle(registry);
    if (registry.RegOpenKeyEx(HKEY_CLASSES_ROOT, key, 0, KEY_QUERY_VALUE, handle.out()) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data;
    if (registry.RegQueryValueEx(handle.get(), "", nullptr, &data) != ERROR_SUCCESS)
        return std::nullopt;
    // The value is cut at the first NUL so that a terminator stored with the data does not break
    // the comparison; with no NUL, find gives npos and substr keeps the whole string.
    return data.substr(0, data.find('\0'));
}

TEST(FileTypesTest, RegistersTheThreeTypesWithThisProgramUnderTheExactKeys) {
    // The memory backend keeps every registry write inside this Registry object, so a test reads
    // back exactly what RegisterKnowFiletypes wrote.
    Registry registry(MakeMemoryRegistryBackend());
    FileTypeChoice choice;
    // The space in this path shows that commands quote the program: it turns into "\"/opt/q
    // s/quillstack\" /open=\"%1\"" below.
    choice.programFile = "/opt/q s/quillstack";
    ASSERT_TRUE(RegisterKnowFiletypes(choice, registry));

    // Each pair is a key under HKEY_CLASSES_ROOT and its expected default value. Extensions point
    // to a type name, type keys hold a display name, verb keys a caption and command keys the
    // command line. DefaultIcon holds the quoted program followed by ",1".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {".script", "Quillstack.script"},
        {".project", "Quillstack.project"},
        {".link", "Quillstack.link"},
        {"Quillstack.script", "Quillstack Script"},
        {"Quillstack.project", "Quillstack Project"},
        {"Quillstack.link", "Quillstack Link"},
        {"Quillstack.script\\Shell\\open", "Open this file"},
        {"Quillstack.script\\Shell\\edit", "Edit this file"},
        {"Quillstack.script\\Shell\\open\\command", "\"/opt/q s/quillstack\" /open=\"%1\""},
        {"Quillstack.script\\Shell\\edit\\command", "\"/opt/q s/quillstack\" /edit=\"%1\""},
        {"Quillstack.link\\Shell\\edit\\command", "\"/opt/q s/quillstack\" /edit=\"%1\""},
        {"Quillstack.project\\DefaultIcon", "\"/opt/q s/quillstack\",1"},
    };
    // The key is streamed into the failure message so a mismatch names the entry that failed.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(DefaultValue(registry, key), value) << key;

    // Unregistering really removes the verbs' commands.
    ASSERT_TRUE(unRegisterKnowFiletypes(registry));
    // Three types times two verbs gives six command keys, and each must fail to open once the
    // types are unregistered.
    for (const char* type : {"Quillstack.script", "Quillstack.project", "Quillstack.link"})
        for (const char* verb : {"open", "edit"})
            EXPECT_EQ(DefaultValue(registry, std::string(type) + "\\Shell\\" + verb + "\\command"), std::nullopt);
}

// With openWithThisProgram false, otherProgram and the per-verb arguments build the command, and
// the program is not quoted. "%BaseDir%\\" together with its backslash becomes baseDir, so
// "%BaseDir%\\tools/editor" with "/home/u/q/" gives "/home/u/q/tools/editor". The arguments follow
// after one space.
TEST(FileTypesTest, AnotherProgramTakesTheProgramFolderAndItsOwnArguments) {
    Registry registry(MakeMemoryRegistryBackend());
    FileTypeChoice choice;
    choice.openWithThisProgram = false;
    choice.programFile = "/opt/quillstack";
    choice.otherProgram = "%BaseDir%\\tools/editor";
    choice.openArguments = "-r \"%1\"";
    choice.editArguments = "\"%1\"";
    choice.baseDir = "/home/u/q/";
    ASSERT_TRUE(RegisterKnowFiletypes(choice, registry));
    EXPECT_EQ(DefaultValue(registry, "Quillstack.script\\Shell\\open\\command"), "/home/u/q/tools/editor -r \"%1\"");
    EXPECT_EQ(DefaultValue(registry, "Quillstack.link\\Shell\\edit\\command"), "/home/u/q/tools/editor \"%1\"");
}

TEST(WebLabelTest, OpensOnlyWebAndMailAddresses) {
    struct Case {
        const char* written;
        const char* opened;  // empty: refused
    };
    const Case cases[] = {
        {"https://example.org/page", "https://example.org/page"},
        {"HTTP://example.org", "http://example.org"},
        {"ftp://files.example.org/x", "ftp://files.example.org/x"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"someone@example.org", "mailto:someone@example.org"},
        {"www.example.org", "http://www.example.org"},
        {"file:///bin/sh", ""},
        {"/usr/bin/xterm", ""},
        {"C:\\Windows\\notepad.exe", ""},
        {"javascript:alert(1)", ""},
        {"smb://host/share", ""},
        {"", ""},
    };
    // Comparing through toString means a refused address must yield a URL whose string form is
    // empty.
    for (const Case& c : cases)
        EXPECT_EQ(WebLabelAddress(QString::fromUtf8(c.written)).toString().toStdString(), c.opened) << c.written;
}

TEST(WebLabelTest, AClickOpensTheAddressAndNothingWhenItIsRefused) {
    TjanWebLabel label;
    label.resize(100, 20);
    std::vector<QUrl> opened;
    // Opener is replaced so that clicks are recorded instead of being handed to the desktop.
    label.Opener = [&opened](const QUrl& url) { opened.push_back(url); };
    const QPointF at(10, 10);
    auto click = [&] {
        // Only a left-button release is sent, at a point inside the 100x20 label; the label is
        // expected to act on that release alone.
        QMouseEvent release(QEvent::MouseButtonRelease, at, label.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &release);
    };
    click();  // no address: nothing happens
    // The address is set once through the property system and once through SetUrlOrEmail. Of the
    // three clicks, only this one may open anything, so exactly one URL is recorded.
    label.setProperty("UrlOrEmail", "https://example.org");
    click();
    label.SetUrlOrEmail("/usr/bin/xterm");
    click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.org"));
    // The underline and the hand cursor are still there after a refused address has been set.
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
}

// The empty script in the plain case, "_default", and a language without its own section all give
// "Interface". German has "Interface-German", so it gets that section. A script whose [Main] names
// its own Interface keeps that name whatever the language. An unreadable file falls back to
// "Interface".
TEST(MainWindowRulesTest, InterfaceSectionFollowsTheLanguageWhenTheScriptHasIt) {
    ScopedTempDir temp;
    const std::string plain = temp.file("plain.script");
    writeFile(plain, "[Main]\r\nTitle=x\r\n[Interface]\r\na=1\r\n[Interface-German]\r\na=2\r\n");
    const std::string own = temp.file("own.script");
    writeFile(own, "[Main]\r\nInterface=Opt\r\n[Opt]\r\na=1\r\n");
    EXPECT_EQ(InterfaceSectionInEffect(plain, "_default"), "Interface");
    EXPECT_EQ(InterfaceSectionInEffect(plain, "German"), "Interface-German");
    EXPECT_EQ(InterfaceSectionInEffect(plain, "French"), "Interface");
    EXPECT_EQ(InterfaceSectionInEffect(own, "German"), "Opt");
    EXPECT_EQ(InterfaceSectionInEffect(temp.file("missing.script"), "German"), "Interface");
}

TEST(MainWindowRulesTest, SourceFolderCheckLooksAtTheFolderPart) {
    ScopedTempDir temp;
    writeFile(temp.file("Source/readme.txt"), "x");
    // Only the folder part has to exist: Source was made by writing readme.txt into it, while i386
    // was never created.
    EXPECT_TRUE(SourceFolderUsable(temp.file("Source/i386")));    // the folder part exists
    EXPECT_TRUE(SourceFolderUsable(temp.file("Source") + "\\"));  // written with a backslash
    EXPECT_FALSE(SourceFolderUsable(temp.file("Nowhere/i386")));
    // An empty path, a bare relative name and a missing folder are all rejected. A path that
    // starts with the %SourceDir% placeholder is accepted without any folder on disk.
    EXPECT_FALSE(SourceFolderUsable(""));
    EXPECT_FALSE(SourceFolderUsable("Source"));
    EXPECT_TRUE(SourceFolderUsable("%SourceDir%\\x"));
    // ProjectFolderName returns the last path component, and a trailing slash does not count as an
    // empty component.
    EXPECT_EQ(ProjectFolderName("/q/Projects/My Project/"), "My Project");
    EXPECT_EQ(ProjectFolderName("/q/Projects/P"), "P");
}

}  // namespace
}  // namespace qs
