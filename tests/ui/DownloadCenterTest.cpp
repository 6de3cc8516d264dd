/*
 * Tests the download center against a local HTTP server that the fixture feeds with a map from
 * request path to body. Each test builds an index with ScriptLine and FileLine, passes it to
 * Serve, lists it with Update_Start_Loop and then usually calls Download. The checks cover the
 * tree of nodes built from the index, ticking by profile and by hand, downloads into the projects
 * folder with digests, backups, read-only files and stops, offline use, and edits to the server
 * list. Results are read from file bytes, node tick states, the server's request log and the event
 * strings the fixture records. The last test calls the naming helpers directly.
 */
#include "ui/DownloadTestFixture.h"

#include "engine/ScriptFunctions.h"
#include "engine/ServerIndex.h"
#include "platform/FileSystem.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

using DownloadCenterTest = DownloadFixture;

// Script bodies that the index lines below list with versions 3 and 2.
const std::string kA = ScriptBody(3);
const std::string kB = ScriptBody(2);
const std::string kText = "notes, with \xE9 and \x00 inside\r\n";

/// A server with a project P: a.script (level 1), n.txt and Sub/b.script (level 2).
std::map<std::string, std::string> ProjectServer() {
    // [info] gives the server node its title and website; [Updates] lists P as a folder, and each
    // folder gets its own section named by its backslash path. In the description, "#$c" becomes
    // "," and "#$x" becomes a CRLF, so "x#$c y#$xz" reads "x, y\r\nz".
    const std::string index = "; This file is used by the Download Center from Quillstack\r\n\r\n"
                              "[info]\r\nTitle=Test Srv\r\nWebSite=http://site/\r\n\r\n"
                              "[Updates]\r\nP=folder\r\n\r\n"
                              "[Updates\\P]\r\nP\\Sub=folder\r\n" +
                              ScriptLine("a.script", "P/a.script", kA, "3", "1", "Title A", "x#$c y#$xz") + "\r\n" +
                              FileLine("n.txt", "P/n.txt", kText) + "\r\n\r\n" + "[Updates\\P\\Sub]\r\n" +
                              ScriptLine("b.script", "P/Sub/b.script", kB, "2", "2") + "\r\n";
    // Keys are request paths beginning with "/"; the index itself is served as /updates.ini.
    return {{"/updates.ini", index}, {"/P/a.script", kA}, {"/P/n.txt", kText}, {"/P/Sub/b.script", kB}};
}

// Display texts of a node's direct children, in tree order.
std::vector<std::string> Texts(const DownloadNode& node) {
    std::vector<std::string> texts;
    for (const auto& child : node.Children)
        texts.push_back(child->Text);
    return texts;
}

TEST_F(DownloadCenterTest, ListingBuildsTheIndexAsNestedNodesTickedByProfile) {
    Serve(ProjectServer());
    Center().Update_Start_Loop(false);

    ASSERT_EQ(Center().Roots().size(), 1u);
    const DownloadNode& srv = *Center().Roots().front();
    EXPECT_EQ(srv.Text, "Test Srv");
    EXPECT_TRUE(srv.IsServer());
    // A server node's FileName holds its address, while folder and file nodes hold paths under the
    // projects folder.
    EXPECT_EQ(srv.Data.FileName, "http://" + Entry());
    EXPECT_EQ(srv.Data.Contact, "http://site/");
    ASSERT_EQ(Texts(srv), std::vector<std::string>{"P"});
    const DownloadNode& p = *srv.Children[0];
    // Sub comes before the files, and file nodes show their size in their text.
    EXPECT_EQ(Texts(p), (std::vector<std::string>{"Sub", "a.script (" + SizeText(kA.size()) + ")",
                                                  "n.txt (" + SizeText(kText.size()) + ")"}));
    EXPECT_EQ(p.Data.FileName, projects + "/P");
    const DownloadNode& a = *p.Children[1];
    EXPECT_EQ(a.Data.Title, "Title A");
    EXPECT_EQ(a.Data.Description, "x, y\r\nz") << "escapes and blanks survive the split";
    EXPECT_EQ(a.Data.Version, 3);
    EXPECT_EQ(a.Data.Download_Level, 1);
    EXPECT_EQ(a.DownloadAddress, "http://" + Entry() + "/P/a.script");
    EXPECT_EQ(a.Data.FileName, projects + "/P/a.script");
    EXPECT_EQ(a.Data.Kind, "script");

    // Recommended (1): the missing folder, the level-1 script and the file are
    // ticked; the level-2 script is not, and its folder only by its own absence.
    EXPECT_TRUE(srv.IsTicked());
    EXPECT_TRUE(p.IsTicked());
    EXPECT_TRUE(a.IsTicked());
    EXPECT_TRUE(p.Children[2]->IsTicked());
    EXPECT_FALSE(p.Children[0]->Children[0]->IsTicked());
    EXPECT_EQ(Center().Updates_GetReport(),
              "2 selected files and " + SizeText(kA.size() + kText.size()) + " to download");
    EXPECT_TRUE(Center().ControlsEnabledState());
    EXPECT_TRUE(ui.events.empty()) << ui.events.front();
    EXPECT_FALSE(fs::exists(programFolder + "updates.ini")) << "the index never lands in the program folder";
}

TEST_F(DownloadCenterTest, ProfilesTickScriptsByLevelAndLocalVersion) {
    // The fourth argument is the listed version and the fifth the level; beta.script has no
    // version at all.
    const std::string index = "[Updates]\r\n" + ScriptLine("same.script", "same.script", kA, "3", "0") + "\r\n" +
                              ScriptLine("older.script", "older.script", kA, "3", "0") + "\r\n" +
                              ScriptLine("two.script", "two.script", kA, "3", "2") + "\r\n" +
                              ScriptLine("beta.script", "beta.script", kA, "", "3") + "\r\n" +
                              ScriptLine("noversion.script", "noversion.script", kA, "1", "0") + "\r\n" +
                              FileLine("sized.txt", "sized.txt", "12345") + "\r\n" +
                              FileLine("resized.txt", "resized.txt", "12345") + "\r\n";
    Serve({{"/updates.ini", index}});
    // Local copies: one at the listed version, one older, a script without a Version key, and two
    // plain files of 5 and 6 bytes against the 5 listed.
    writeFile(projects + "/same.script", ScriptBody(3));
    writeFile(projects + "/older.script", ScriptBody(2));
    writeFile(projects + "/noversion.script", "[Main]\r\nTitle=no version\r\n");
    writeFile(projects + "/sized.txt", "abcde");
    writeFile(projects + "/resized.txt", "abcdef");
    Center().Update_Start_Loop(false);

    // The tick state expected under each profile, indexed 0 to 3.
    struct Case {
        std::string node;
        bool ticked[4];  // Minimum, Recommended, Complete, Beta
    };
    const Case cases[] = {
        {"same.script", {false, false, false, false}},
        {"older.script", {true, true, true, true}},
        {"two.script", {false, false, true, true}},
        {"beta.script", {false, false, false, true}},  // no local copy: its level decides
        {"noversion.script", {false, false, false, false}},
        {"sized.txt", {false, false, false, false}},
        {"resized.txt", {true, true, true, true}},
    };
    for (int profile : {0, 1, 2, 3}) {
        Center().ChooseProfile(profile);
        for (const Case& c : cases) {
            ASSERT_NE(Node(c.node), nullptr) << c.node;
            EXPECT_EQ(Node(c.node)->IsTicked(), c.ticked[profile]) << c.node << " in profile " << profile;
        }
    }
    // The Beta warning shows once and is remembered; the profile is kept.
    EXPECT_EQ(std::count_if(ui.events.begin(), ui.events.end(),
                            [](const std::string& e) { return e.rfind("warning: Warning - This option", 0) == 0; }),
              1);
    // Choosing Beta again does not warn, because AllowBeta was saved as "1"; the last profile
    // chosen is saved as well.
    Center().ChooseProfile(0);
    Center().ChooseProfile(3);
    EXPECT_EQ(TSettingsFile(settingsFile).ReadAllowBeta(), "1");
    EXPECT_EQ(TSettingsFile(settingsFile).ReadLastDownloadLevel(), 3);
    EXPECT_EQ(std::count_if(ui.events.begin(), ui.events.end(),
                            [](const std::string& e) { return e.rfind("warning:", 0) == 0; }),
              1);
}

TEST_F(DownloadCenterTest, TickingPropagatesUpAndDown) {
    Serve(ProjectServer());
    fs::create_directories(projects + "/P/Sub");  // existing folders are ticked only through their children
    writeFile(projects + "/P/n.txt", kText);
    writeFile(projects + "/P/a.script", kA);
    Center().Update_Start_Loop(false);
    DownloadNode& srv = *Center().Roots().front();
    DownloadNode* sub = Node("Sub");
    DownloadNode* b = Node("b.script");
    DownloadNode* n = Node("n.txt");
    ASSERT_TRUE(sub && b && n);
    // a.script and n.txt are present at their listed version and size, and b.script's level 2 is
    // above the profile in use, so nothing is ticked and the report is empty.
    EXPECT_FALSE(srv.IsTicked()) << "nothing to fetch";
    EXPECT_EQ(Center().Updates_GetReport(), "");

    Center().ToggleTick(*b);  // ticking ticks every ancestor
    EXPECT_TRUE(b->IsTicked() && sub->IsTicked() && Node("P")->IsTicked() && srv.IsTicked());
    // A single file gets its own report wording.
    EXPECT_EQ(Center().Updates_GetReport(), "1 file selected, sized in " + SizeText(kB.size()));
    Center().ToggleTick(*n);
    // Unticking b.script unticks Sub, which has no other ticked child, while P still holds n.txt.
    Center().ToggleTick(*b);  // P keeps a ticked child, Sub does not
    EXPECT_FALSE(sub->IsTicked());
    EXPECT_TRUE(Node("P")->IsTicked());
    Center().ToggleTick(*n);
    // With no ticked child left, P and the server untick as well.
    EXPECT_FALSE(Node("P")->IsTicked() || srv.IsTicked());

    Center().ToggleTick(*Node("P"));  // a folder passes its state down
    EXPECT_TRUE(b->IsTicked() && n->IsTicked() && Node("a.script")->IsTicked() && srv.IsTicked());
    // Unticking the server clears every node below it.
    Center().ToggleTick(srv);
    EXPECT_FALSE(b->IsTicked() || n->IsTicked() || sub->IsTicked());
}

TEST_F(DownloadCenterTest, DownloadFillsAnEmptyProjectsFolderByteForByte) {
    Serve(ProjectServer());
    Center().Update_Start_Loop(false);
    // Profile 2 also ticks the level-2 b.script.
    Center().ChooseProfile(2);
    Center().Download();

    EXPECT_EQ(readFile(projects + "/P/a.script"), kA);
    EXPECT_EQ(readFile(projects + "/P/n.txt"), kText);
    EXPECT_EQ(readFile(projects + "/P/Sub/b.script"), kB);
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(projects))
        files += entry.is_regular_file();
    // Only the three listed files exist: no temporary or backup file was left.
    EXPECT_EQ(files, 3u) << "no temporary file is left";
    for (const auto* node : {Node("Test Srv"), Node("P"), Node("Sub"), Node("a.script"), Node("b.script")})
        EXPECT_FALSE(node->IsTicked()) << node->Text;
    EXPECT_EQ(Center().Updates_GetReport(), "");
    // finished receives one value per download: false here, true when a stop or a No answer ended
    // it.
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(ui.events.empty()) << ui.events.front();
}

TEST_F(DownloadCenterTest, ReplacedFilesAreKeptAsBackupsOnlyWithRenameCurrent) {
    const std::string fresh = ScriptBody(2);
    const std::string index = "[Updates]\r\n" + ScriptLine("Setup.script", "Setup.script", fresh, "2", "1") + "\r\n";
    for (const bool rename : {true, false}) {
        SCOPED_TRACE(rename ? "RenameCurrent on" : "RenameCurrent off");
        // Each round starts from an empty projects folder.
        fs::remove_all(projects);
        const std::string old = ScriptBody(1);
        writeFile(projects + "/Setup.script", old);
        options.RenameCurrent = rename;
        Serve({{"/updates.ini", index}, {"/Setup.script", fresh}});
        Center().Update_Start_Loop(false);
        Center().Download();
        EXPECT_EQ(readFile(projects + "/Setup.script"), fresh);
        // The backup name follows the BackupFileName pattern checked in the last test.
        EXPECT_EQ(fs::exists(projects + "/Setup_200901311545.scriptOld"), rename);
        if (rename) {
            EXPECT_EQ(readFile(projects + "/Setup_200901311545.scriptOld"), old);
        }
        // Two entries with a backup, one without.
        EXPECT_EQ(std::distance(fs::directory_iterator(projects), fs::directory_iterator{}), rename ? 2 : 1);
        // Dropping the center makes the next round work with a new one that reads the changed
        // option.
        center.reset();
    }
}

// A read-only script is never replaced, with or without a backup of it (a
// backup would leave the user's file under another name): the user is told,
// and no temporary file stays. A script of another letter case is the one
// replaced, never joined by a second one.
TEST_F(DownloadCenterTest, ReadOnlyScriptsStayAndScriptsOfAnotherCaseAreReplaced) {
    const std::string fresh = ScriptBody(2);
    const std::string index = "[Updates]\r\n" + ScriptLine("Setup.script", "Setup.script", fresh, "2", "1") + "\r\n";
    const std::string old = ScriptBody(1);
    for (const bool rename : {true, false}) {
        SCOPED_TRACE(rename ? "RenameCurrent on" : "RenameCurrent off");
        options.RenameCurrent = rename;

        fs::remove_all(projects);
        writeFile(projects + "/Setup.script", old);
        // 0444 removes write permission for everyone.
        fs::permissions(projects + "/Setup.script", fs::perms(0444), fs::perm_options::replace);
        ui.events.clear();
        Serve({{"/updates.ini", index}, {"/Setup.script", fresh}});
        Center().Update_Start_Loop(false);
        Center().Download();
        EXPECT_TRUE(HasEvent("warning: File " + projects + "/Setup.script is read-only and was not replaced"))
            << ::testing::PrintToString(ui.events);
        EXPECT_EQ(readFile(projects + "/Setup.script"), old);
        EXPECT_EQ(fs::status(projects + "/Setup.script").permissions(), fs::perms(0444));
        // A single entry: no backup and no temporary file beside the read-only script.
        EXPECT_EQ(std::distance(fs::directory_iterator(projects), fs::directory_iterator{}), 1);
        center.reset();

        fs::remove_all(projects);
        // The local copy is in upper case while the index lists Setup.script.
        writeFile(projects + "/SETUP.SCRIPT", old);
        Serve({{"/updates.ini", index}, {"/Setup.script", fresh}});
        Center().Update_Start_Loop(false);
        Center().Download();
        EXPECT_EQ(readFile(projects + "/SETUP.SCRIPT"), fresh);
        EXPECT_FALSE(fs::exists(projects + "/Setup.script"));
        // The file is replaced under its existing name; with RenameCurrent its backup makes the
        // second entry.
        EXPECT_EQ(std::distance(fs::directory_iterator(projects), fs::directory_iterator{}), rename ? 2 : 1);
        center.reset();
    }
}

TEST_F(DownloadCenterTest, AFileFailingItsDigestKeepsTheOldFileAndStaysTicked) {
    const std::string listed = "the listed bytes";
    const std::string index = "[Updates]\r\n" + FileLine("f.txt", "f.txt", listed) + "\r\n" +
                              // An upper-case digest of the right bytes is accepted.
                              "g.txt=g.txt," + AsciiUpperCase(StringMD5(listed)) + ",#16\r\n";
    // f.txt is served with bytes that do not match the digest its line was built from.
    Serve({{"/updates.ini", index}, {"/f.txt", "the altered bytes"}, {"/g.txt", listed}});
    writeFile(projects + "/f.txt", "old");
    Center().Update_Start_Loop(false);
    Center().Download();

    EXPECT_TRUE(HasEvent("warning: Warning!\nFile " + projects + "/f.txt failed the integrity check"));
    EXPECT_EQ(readFile(projects + "/f.txt"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(projects), fs::directory_iterator{}), 2)
        << "no temporary file is left beside f.txt and g.txt";
    // The failed file stays ticked, so the next download tries it again.
    EXPECT_TRUE(Node("f.txt")->IsTicked());
    EXPECT_EQ(readFile(projects + "/g.txt"), listed);
    EXPECT_FALSE(Node("g.txt")->IsTicked());
    // The digest failure raises only its warning and does not ask whether to go on.
    EXPECT_EQ(ui.events.size(), 1u);
}

TEST_F(DownloadCenterTest, AFailedFileAsksWhetherToGoOn) {
    // The remote name "gone file.txt" is not served, so that download fails.
    const std::string index = "[Updates]\r\n" + FileLine("gone.txt", "gone file.txt", "x") + "\r\n" +
                              FileLine("next.txt", "next.txt", "next") + "\r\n";
    const std::string question = "An error has ocurred and http://%s/gone file.txt was not downloaded.\n\n"
                                 "Continue download?";
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn ? "Yes" : "No");
        fs::remove_all(projects);
        ui.events.clear();
        // The fixture answers the continue question with this value.
        ui.yesNoAnswer = goOn;
        finished.clear();
        Serve({{"/updates.ini", index}, {"/next.txt", "next"}});
        Center().Update_Start_Loop(false);
        Center().Download();
        std::string expected = question;
        // The question names the server entry where the template has %s.
        expected.replace(expected.find("%s"), 2, Entry());
        EXPECT_TRUE(HasEvent("yesno: " + expected));
        // Yes goes on to next.txt; No ends the download before it.
        EXPECT_EQ(fs::exists(projects + "/next.txt"), goOn);
        EXPECT_FALSE(fs::exists(projects + "/gone.txt.web"));
        // Answering No marks the download as ended early.
        EXPECT_EQ(finished, std::vector<bool>{!goOn});
        // The blank of the address travels as %20.
        bool encoded = false;
        for (const std::string& request : server->requests())
            encoded = encoded || request.rfind("GET /gone%20file.txt ", 0) == 0;
        EXPECT_TRUE(encoded);
        center.reset();
    }
}

TEST_F(DownloadCenterTest, FilesNamedLikeTheTemporaryFileAreNeverTouched) {
    // One of the names is listed by the server, the other one only kept locally.
    const std::string index = "[Updates]\r\n" + FileLine("readme.txt", "readme.txt", "fresh") + "\r\n" +
                              FileLine("notes.txt", "notes.txt", "notes") + "\r\n" +
                              FileLine("notes.txt.web", "notes.txt.web", "listed web") + "\r\n" +
                              FileLine("gone.txt", "gone.txt", "x") + "\r\n";
    Serve({{"/updates.ini", index},
           {"/readme.txt", "fresh"},
           {"/notes.txt", "notes"},
           {"/notes.txt.web", "listed web"}});
    writeFile(projects + "/readme.txt.web", "my own file");
    writeFile(projects + "/gone.txt.web", "mine too");
    // Yes lets the download go on past the failing gone.txt.
    ui.yesNoAnswer = true;
    Center().Update_Start_Loop(false);
    Center().Download();

    EXPECT_EQ(readFile(projects + "/readme.txt"), "fresh");
    // Downloading readme.txt leaves the local readme.txt.web untouched.
    EXPECT_EQ(readFile(projects + "/readme.txt.web"), "my own file");
    EXPECT_EQ(readFile(projects + "/notes.txt"), "notes");
    EXPECT_EQ(readFile(projects + "/notes.txt.web"), "listed web");
    EXPECT_EQ(readFile(projects + "/gone.txt.web"), "mine too") << "a failed download keeps it too";
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(projects))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"readme.txt", "readme.txt.web", "notes.txt", "notes.txt.web",
                                            "gone.txt.web"}))
        << "no temporary file is left on any path";
}

TEST_F(DownloadCenterTest, StopDuringASlowTransferLeavesNoPartialFileAndListsAnew) {
    const std::string index = "[Updates]\r\nbig.bin=drip," + StringMD5("whatever") + ",#1000000\r\n";
    Serve({{"/updates.ini", index}});
    writeFile(projects + "/big.bin", "the old copy");
    Center().Update_Start_Loop(false);
    ASSERT_TRUE(Node("big.bin") && Node("big.bin")->IsTicked());
    // Stop is called from inside the progress callback as soon as any bytes have arrived.
    Center().Events.FileProgress = [this](std::int64_t received, std::int64_t, const std::string&) {
        if (received > 0)
            Center().Stop();
    };
    const auto start = std::chrono::steady_clock::now();
    Center().Download();

    // The stop must end the transfer well before all listed bytes could arrive.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(readFile(projects + "/big.bin"), "the old copy");
    // Only the old copy remains: no partial or temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(projects), fs::directory_iterator{}), 1);
    EXPECT_EQ(finished, std::vector<bool>{true});
    int indexFetches = 0;
    for (const std::string& request : server->requests())
        indexFetches += request.rfind("GET /updates.ini ", 0) == 0;
    EXPECT_EQ(indexFetches, 2) << "the tree is listed anew after a Stop";
    EXPECT_TRUE(ui.events.empty()) << "a stop asks nothing";
    EXPECT_FALSE(Center().Busy());
}

TEST_F(DownloadCenterTest, OfflineListingAndDownloading) {
    Serve(ProjectServer());
    // The fixture reports this flag to the center as the connection state.
    online = false;
    Center().Update_Start_Loop(false);
    EXPECT_TRUE(HasEvent("info: You need to be connected on the internet to download files.."));
    EXPECT_TRUE(Center().Roots().empty());
    EXPECT_FALSE(Center().ControlsEnabledState());

    // Listed while online, downloaded offline: a "localhost" server still serves.
    online = true;
    Center().Update_Start_Loop(false);
    online = false;
    Center().Download();
    EXPECT_EQ(readFile(projects + "/P/a.script"), kA);

    // Without a local server the download is refused.
    center.reset();
    fs::remove_all(projects);
    // Under its numeric address the same server does not count as local, so the offline download
    // below is refused.
    const std::string numeric = "127.0.0.1:" + std::to_string(server->port());
    UseServers({numeric}, {numeric});
    online = true;
    Center().Update_Start_Loop(false);
    ASSERT_FALSE(Center().Roots().empty());
    online = false;
    Center().Download();
    EXPECT_TRUE(HasEvent("info: You need to be connected on the internet to download selected files.."));
    EXPECT_FALSE(fs::exists(projects + "/P/a.script"));
    EXPECT_FALSE(Center().Busy());
}

TEST_F(DownloadCenterTest, ServersThatCannotBeReachedAreReported) {
    Serve(ProjectServer());
    // A loopback port with nothing listening on it.
    const std::string dead = "localhost:" + std::to_string(ClosedLoopbackPort());
    // A reachable host whose index path is not served.
    const std::string noIndex = Entry() + "/nothing";
    struct Case {
        std::vector<std::string> servers;
        std::string message;
        size_t nodes;
    };
    // One reachable server of two gives the partial error and its one tree; none reachable gives
    // the other error, no tree and disabled controls.
    const Case cases[] = {
        {{Entry(), noIndex}, "error: Not all servers were correctly accessed!\nPlease check your server addresses!", 1},
        {{dead, noIndex},
         "error: None of the selected Servers could be accessed!\nPerhaps you need to define Proxy access",
         0},
    };
    for (const Case& c : cases) {
        ui.events.clear();
        UseServers(c.servers, c.servers);
        Center().Update_Start_Loop(false);
        EXPECT_EQ(ui.events, std::vector<std::string>{c.message});
        EXPECT_EQ(Center().Roots().size(), c.nodes);
        EXPECT_EQ(Center().ControlsEnabledState(), c.nodes > 0);
    }
}

TEST_F(DownloadCenterTest, EditingTheServerList) {
    Serve(ProjectServer());
    // a.org is listed but not ticked, so nothing is fetched.
    UseServers({"a.org"}, {});
    Center().Update_Start_Loop(false);
    ASSERT_TRUE(Center().Roots().empty());

    // The typed text answers the input box; the scheme and the trailing slash are dropped and the
    // new entry is ticked.
    ui.typed = {"HTTP://" + Entry() + "/"};
    Center().AddWebServer();
    ASSERT_EQ(Center().Servers().size(), 2u);
    EXPECT_EQ(Center().Servers()[1].Entry, Entry());
    EXPECT_TRUE(Center().Servers()[1].Ticked);
    // Both settings keys hold comma-separated lists.
    EXPECT_EQ(GetPrivateProfileString(settingsFile, "Main", "WebServer", ""), "a.org," + Entry());
    EXPECT_EQ(GetPrivateProfileString(settingsFile, "Main", "WebServer_Selected", ""), Entry());
    EXPECT_EQ(Center().Roots().size(), 1u) << "a new server is listed at once";

    ui.typed = {"http://" + Entry()};
    Center().AddWebServer();
    EXPECT_EQ(Center().Servers().size(), 2u) << "a listed server is not added again";

    // Unticking a server removes its tree at once; ticking it twice lists it only once.
    Center().Web_Server_OnClickCheck(1, false);
    EXPECT_TRUE(Center().Roots().empty());
    Center().Web_Server_OnClickCheck(1, true);
    Center().Web_Server_OnClickCheck(1, true);
    EXPECT_EQ(Center().Roots().size(), 1u) << "ticking again lists the server once";

    Center().SetCurrentServer(1);
    // Deleting the current server removes its tree; a second delete empties the list.
    Center().DeleteWebServer();
    EXPECT_TRUE(Center().Roots().empty());
    Center().DeleteWebServer();
    EXPECT_TRUE(Center().Servers().empty());
    // The keys stay in the Main section with empty values instead of being removed.
    EXPECT_EQ(GetPrivateProfileKeys(settingsFile, "Main").size(), 2u);
    EXPECT_EQ(GetPrivateProfileString(settingsFile, "Main", "WebServer", "?"), "");
    EXPECT_EQ(GetPrivateProfileString(settingsFile, "Main", "WebServer_Selected", "?"), "");

    Center().VisitWebServer();
    // With no server left there is no site to open.
    EXPECT_TRUE(opened.empty());
}

TEST_F(DownloadCenterTest, TheServerListFileReplacesTheListOnlyWhenItArrives) {
    // The list file names one.org and two.org, with only two.org selected.
    Serve({{"/list/Quillstack_Updates.ini", "[Main]\r\nWebServer=one.org,two.org\r\nWebServer_Selected=two.org\r\n"}});
    UseServers({"mine.org"}, {"mine.org"});
    WritePrivateProfileString(settingsFile, "Main", "WebServer_List",
                              "http://" + Entry() + "/missing/Quillstack_Updates.ini");
    // A list file that cannot be fetched leaves the current list in place.
    EXPECT_FALSE(Center().FetchServerListFile());
    Center().Downloads_RefreshWebServerList(false);
    ASSERT_EQ(Center().Servers().size(), 1u);
    EXPECT_EQ(Center().Servers()[0].Entry, "mine.org");

    WritePrivateProfileString(settingsFile, "Main", "WebServer_List",
                              "http://" + Entry() + "/list/Quillstack_Updates.ini");
    Center().Downloads_RefreshWebServerList(true);
    // The arrived file replaces the list together with its selection.
    ASSERT_EQ(Center().Servers().size(), 2u);
    EXPECT_FALSE(Center().Servers()[0].Ticked);
    EXPECT_TRUE(Center().Servers()[1].Ticked);
    EXPECT_FALSE(fs::exists(programFolder + "Quillstack_Updates.ini"));
}

TEST_F(DownloadCenterTest, AnIndexWrittenForAFolderIsReadBackWithEveryFieldInPlace) {
    struct Entry {
        const char* name;
        bool script;
    };
    // .pro, .rip and .ect are short parts of script or project and are published as scripts, while
    // .s and .p are not, matching the kinds checked in the last test.
    const Entry entries[] = {{"boot.s", false},  {"x.p", false},       {"a.pro", true},    {"a.rip", true},
                             {"b.ect", true},    {"c.script", true},   {"d.project", true}};
    ScopedTempDir published;
    std::map<std::string, std::string> bodies;
    for (const Entry& e : entries) {
        // Level 0 and no local copy get every entry ticked.
        const std::string body = "[Main]\r\nTitle=T " + std::string(e.name) + "\r\nVersion=3\r\nDownload_Level=0\r\n";
        writeFile(published.file(e.name), body);
        bodies["/" + std::string(e.name)] = body;
    }
    // MakeServerIndex writes the index for the published folder, and its updatesIni text is served
    // as the server's index.
    bodies["/updates.ini"] = MakeServerIndex(published.path().string(), {}).updatesIni;
    Serve(bodies);
    Center().Update_Start_Loop(false);

    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string body = bodies.at("/" + std::string(e.name));
        DownloadNode* node = Node(e.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->IsScript(), e.script);
        EXPECT_EQ(node->Size, body.size()) << "the size is read from the field it was written to";
        EXPECT_EQ(node->MD5, StringMD5(body));
        if (e.script) {
            EXPECT_EQ(node->Data.Version, 3);
            EXPECT_EQ(node->Data.Title, "T " + std::string(e.name));
        }
        EXPECT_TRUE(node->IsTicked());
    }
    Center().Download();
    for (const Entry& e : entries)
        EXPECT_EQ(readFile(projects + "/" + e.name), bodies.at("/" + std::string(e.name))) << e.name;
    EXPECT_TRUE(ui.events.empty()) << ui.events.front();
}

// Every name the index writer publishes comes back: each path segment is
// requested percent-encoded, so "#", "%" and blanks reach the server as part
// of the name.
TEST_F(DownloadCenterTest, NamesWithHashPercentAndBlanksAreRequestedEncodedAndComeBack) {
    // Names with "#", "%", blanks and a subfolder.
    const char* const names[] = {"disk #A.img", "100% sure.txt", "Sub Dir#/a b.script", "Sub Dir#/%41.txt"};
    ScopedTempDir published;
    std::map<std::string, std::string> bodies;
    for (const char* name : names) {
        const std::string body = "[Main]\r\nTitle=" + std::string(name) + "\r\nVersion=1\r\nDownload_Level=0\r\n";
        writeFile(published.file(name), body);
        // Each body is served only under its percent-encoded path, so only an encoded request
        // finds it.
        bodies["/" + PercentEncodedPath(name)] = body;
    }
    bodies["/updates.ini"] = MakeServerIndex(published.path().string(), {}).updatesIni;
    Serve(bodies);
    Center().Update_Start_Loop(false);
    Center().Download();

    for (const char* name : names)
        EXPECT_EQ(readFile(projects + "/" + name), bodies.at("/" + PercentEncodedPath(name))) << name;
    EXPECT_TRUE(ui.events.empty()) << ui.events.front();
    const std::vector<std::string> requests = server->requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
        // "Sub Dir#/%41.txt" becomes %20 for the blank, %23 for "#" and %25 for "%", so "%41" is
        // never decoded into a letter.
        return request.starts_with("GET /Sub%20Dir%23/%2541.txt ");
    }));
}

TEST(DownloadNamesTest, KindsEntriesAndBackupNames) {
    struct KindCase {
        const char* name;
        DownloadFileKind kind;
    };
    const KindCase kinds[] = {
        {"a.Script", DownloadFileKind::Script}, {"script.project", DownloadFileKind::Script},
        {"x.ip", DownloadFileKind::Script},  // "ip" is part of "script"
        {"a.7z", DownloadFileKind::Archive},    {"a.ZIP", DownloadFileKind::Archive},
        {"a.ini", DownloadFileKind::Text},      {"a.htm", DownloadFileKind::WebPage},
        {"a.p", DownloadFileKind::WebPage},     // ".p" is part of ".php"
        {"a.bat", DownloadFileKind::Program},   {"a.s", DownloadFileKind::Other},
        {"README", DownloadFileKind::Other},    {"a.bin", DownloadFileKind::Other},
    };
    for (const KindCase& c : kinds)
        EXPECT_EQ(DownloadFileKindOf(c.name), c.kind) << c.name;

    EXPECT_EQ(CleanServerEntry("HTTP://localhost:8080/srv/"), "localhost:8080/srv");
    EXPECT_EQ(CleanServerEntry("http://a.org/http://b/"), "a.org/b");
    EXPECT_EQ(CleanServerEntry("a.org//"), "a.org/");
    // The stamp is year, month, day, hour and minute, so (2009, 1, 31, 15, 45, 59) gives
    // 200901311545 and the seconds are dropped. It is inserted before the extension, and "Old" is
    // added after it; a name without an extension ends in "_<stamp>Old".
    EXPECT_EQ(BackupFileName("/p/Projects/Setup.script", EncodeDateTime(2009, 1, 31, 15, 45, 59)),
              "/p/Projects/Setup_200901311545.scriptOld");
    EXPECT_EQ(BackupFileName("/p/README", EncodeDateTime(2010, 12, 1, 9, 5)), "/p/README_201012010905Old");
}

}  // namespace
}  // namespace qs::test
