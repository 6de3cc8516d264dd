/*
 * Tests the proxy settings page against a network client built from a settings file and a
 * registry. The page fills its fields from the client when shown and hands edits back to the
 * client and to the file when hidden. User names and passwords are stored scrambled, each field
 * with its own seed, and read back as typed. The second test covers proxy values that come from
 * the registry: they are shown, but written to the file only once something is edited.
 */
#include "app/ProxyPage.h"
#include "engine/DefaultHostQueries.h"
#include "platform/LastError.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace qs {
namespace {

using test::ScopedTempDir;
using test::writeFile;

TEST(ProxyPageTest, ShowsTheClientsSettingsAndSavesWhatWasTypedWhenLeft) {
    ScopedTempDir temp;
    const std::string settings = temp.file("quillstack.ini");
    // The stored user and password are already scrambled, so the field checks below show that the
    // page unscrambles them.
    writeFile(settings, "[Proxy]\r\nuseHTTPProxy=True\r\nHTTPhost=proxy.lan\r\nHTTPport=3128\r\nHTTPuser=" +
                            ScrambleText("alice", kSeedHTTPUser) + "\r\nHTTPpwd=" +
                            ScrambleText("s3cret", kSeedHTTPPassword) + "\r\nPingType=1\r\n");
    Registry registry;
    TQSInternet net = NetworkClientFor(settings, registry);
    ProxyPage page(net, settings);
    page.show();

    EXPECT_TRUE(page.findChild<QCheckBox*>("chkUseHTTPProxy")->isChecked());
    EXPECT_EQ(page.findChild<QLineEdit*>("edHTTPHost")->text(), "proxy.lan");
    EXPECT_EQ(page.findChild<QLineEdit*>("edHTTPPort")->text(), "3128");
    EXPECT_EQ(page.findChild<QLineEdit*>("edHTTPUser")->text(), "alice");
    auto* password = page.findChild<QLineEdit*>("edHTTPPassword");
    EXPECT_EQ(password->text(), "s3cret");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password) << "a password is never shown";
    EXPECT_EQ(page.findChild<QComboBox*>("cbPingType")->currentIndex(), 1);

    page.findChild<QCheckBox*>("chkUseFTPProxy")->setChecked(true);
    page.findChild<QLineEdit*>("edFTPHost")->setText("ftp.proxy");
    // The empty port is later read back as 0.
    page.findChild<QLineEdit*>("edFTPPort")->setText("");
    page.findChild<QLineEdit*>("edFTPUser")->setText("bob");
    page.findChild<QLineEdit*>("edHTTPPassword")->setText("n3w");
    page.findChild<QRadioButton*>("optTypeUserPass")->click();
    // The radio button changes the FTP proxy type at once, before the page is hidden.
    EXPECT_EQ(net.FTPProxyType(), 4);
    // Hiding the page is what hands the edited fields to the client and the file.
    page.hide();

    EXPECT_EQ(net.Login().FTP.Host, "ftp.proxy");
    EXPECT_EQ(net.Login().FTP.Port, 0) << "an empty port is 0";
    EXPECT_EQ(net.Login().HTTP.Password, "n3w");
    // Stored scrambled, and read back as typed.
    EXPECT_EQ(GetPrivateProfileString(settings, "Proxy", "FTPuser", ""), ScrambleText("bob", kSeedFTPUser));
    // The new password appears nowhere in the file in plain form.
    EXPECT_EQ(test::readFile(settings).find("n3w"), std::string::npos) << "no password in clear text";
    // A fresh client over the same file and registry reads the edits back as typed, and also keeps
    // the untouched HTTP host and ping type.
    const TLoginData reread = NetworkClientFor(settings, registry).Login();
    EXPECT_TRUE(reread.FTP.Use);
    EXPECT_EQ(reread.FTP.User, "bob");
    EXPECT_EQ(reread.HTTP.Password, "n3w");
    EXPECT_EQ(reread.HTTP.Host, "proxy.lan");
    EXPECT_EQ(reread.PingType, 1);
}

TEST(ProxyPageTest, LeavingThePageUneditedSavesNothingAndAnEditIsSaved) {
    ScopedTempDir temp;
    const std::string settings = temp.file("quillstack.ini");
    const std::string before = "[Main]\r\nLanguage=German\r\n[Proxy]\r\nDNS=127.0.0.53\r\n";
    writeFile(settings, before);
    // The memory backend keeps the registry keys written below inside this test.
    Registry registry{MakeMemoryRegistryBackend()};
    {
        ScopedRegKey key(registry);
        ASSERT_EQ(registry.RegCreateKeyEx(HKEY_CURRENT_USER,
                                          "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                                          KEY_ALL_ACCESS, key.out()),
                  ERROR_SUCCESS);
        const std::uint32_t enable = 1;
        // The DWORD is passed as its four raw bytes, in the host's byte order.
        registry.RegSetValueEx(key.get(), "ProxyEnable", REG_DWORD,
                               std::string(reinterpret_cast<const char*>(&enable), 4));
        registry.RegSetValueEx(key.get(), "ProxyServer", REG_SZ, "http=browser.proxy:8080");
    }
    TQSInternet net = NetworkClientFor(settings, registry);
    ProxyPage page(net, settings);
    page.show();
    // The settings file has no HTTP host, so this value comes from the registry's ProxyServer
    // entry.
    ASSERT_EQ(page.findChild<QLineEdit*>("edHTTPHost")->text(), "browser.proxy");
    page.hide();
    page.show();
    page.hide();
    // Two show and hide cycles without an edit leave the file byte for byte as before.
    EXPECT_EQ(test::readFile(settings), before) << "the browser's proxy is not frozen into the settings file";

    page.show();
    auto* dns = page.findChild<QLineEdit*>("edDNS");
    dns->setText("127.0.0.54");
    // textEdited is emitted by hand because setText alone does not mark the field as edited.
    emit dns->textEdited(dns->text());
    page.hide();
    EXPECT_EQ(net.Login().DNS, "127.0.0.54");
    EXPECT_EQ(GetPrivateProfileString(settings, "Proxy", "DNS", ""), "127.0.0.54");
    // Saving the edit changes only that key; other keys and sections keep their values.
    EXPECT_EQ(GetPrivateProfileString(settings, "Main", "Language", ""), "German");
}

}  // namespace
}  // namespace qs
