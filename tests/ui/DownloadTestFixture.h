// A program folder, a settings file naming one loopback server, and a
// download center wired to a recording host, for the download tests.
#pragma once

#include "app/DownloadCenter.h"
#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/SettingsFile.h"
#include "engine/UiHost.h"
#include "services/DeveloperLogger.h"
#include "services/InternetUtils.h"
#include "services/Md5.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::test {

/// A recording host whose input boxes answer from a list.
class ScriptedUiHost : public HeadlessUiHost {
public:
    // Answers handed out front first: each InputBox call takes one, and once the queue is empty
    // the box answers nullopt as if cancelled.
    std::deque<std::string> typed;
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override {
        // The base is called first so the box is still recorded in the host's events even when the
        // answer comes from the list.
        HeadlessUiHost::InputBox(caption, prompt, initial);
        if (typed.empty())
            return std::nullopt;
        std::string answer = typed.front();
        typed.pop_front();
        return answer;
    }
};

/// Keeps the developer log's lines while it lives.
class RecordedLog : public TLogAppender {
public:
    // Registers with the root logger for the object's lifetime; the destructor removes it again so
    // the logger keeps no pointer to a destroyed appender.
    RecordedLog() { GetRootLogger().AddAppender(this); }
    ~RecordedLog() override { GetRootLogger().RemoveAppender(this); }
    void Append(const std::string& line) override { lines.push_back(line); }
    // True when any recorded line contains the part anywhere, not only when a whole line equals
    // it.
    bool Has(const std::string& part) const {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

/// "key=path,md5,version,title,description,author,site,#size,level" of an index.
inline std::string ScriptLine(const std::string& key, const std::string& path, const std::string& body,
                              const std::string& version, const std::string& level,
                              const std::string& title = "Title", const std::string& description = "",
                              const std::string& author = "Me", const std::string& site = "http://site") {
    // Fields follow the order in the comment above; checksum and size come from the body itself,
    // so a body "abc" yields "#3" and that body's MD5, and the index entry matches what the server
    // hands out.
    return key + "=" + path + "," + StringMD5(body) + "," + version + "," + title + "," + description + "," + author +
           "," + site + ",#" + std::to_string(body.size()) + "," + level;
}

/// "key=path,md5,#size" of an index.
inline std::string FileLine(const std::string& key, const std::string& path, const std::string& body) {
    // The shorter form for plain files: path, the body's checksum and its byte count after "#".
    return key + "=" + path + "," + StringMD5(body) + ",#" + std::to_string(body.size());
}

inline std::string ScriptBody(int version, const std::string& extra = "") {
    // CRLF line ends; extra goes just before [Process] and must bring its own "\r\n".
    // ScriptBody(3) gives "[Main]\r\nTitle=S\r\nVersion=3\r\n[Process]\r\nEcho,hi\r\n".
    return "[Main]\r\nTitle=S\r\nVersion=" + std::to_string(version) + "\r\n" + extra + "[Process]\r\nEcho,hi\r\n";
}

class DownloadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is loaded before any center is built from it; create_directories also makes
        // the program folder above Projects.
        lang.LoadDefaultLanguage();
        std::filesystem::create_directories(projects);
    }

    /// Serves the bodies by path on 127.0.0.1 and names the server in the settings.
    void Serve(std::map<std::string, std::string> bodies) {
        // The port is known only once the server exists, so the settings are written after it
        // starts.
        server = std::make_unique<LoopbackHttpServer>(std::move(bodies));
        // The same single entry is given both as known and as ticked.
        UseServers({Entry()}, {Entry()});
    }
    // Dereferences server, so it may only be called after Serve.
    std::string Entry() const { return "localhost:" + std::to_string(server->port()); }

    void UseServers(const std::vector<std::string>& all, const std::vector<std::string>& ticked) {
        // Both lists go to the file named by settingsFile, the same file the center is later
        // given.
        TSettingsFile settings(settingsFile);
        settings.WriteWebServerSelected(ticked);
        settings.WriteWebServers(all);
    }

    DownloadCenter& Center() {
        // Built on first use, so a test can set servers, online, clock and typed answers
        // beforehand; the lambdas capture this, so the center reads online and clock each time it
        // asks and sees later changes too.
        if (!center) {
            DownloadCenterServices services{net, ui, [this] { return online; }, [this] { return clock; },
                                            [this](const std::string& url) { opened.push_back(url); }};
            center = std::make_unique<DownloadCenter>(programFolder, settingsFile, options, lang, services);
            // Each finished download appends its stopped flag, so a test can count runs and tell
            // stopped ones apart.
            center->Events.DownloadFinished = [this](bool stopped) { finished.push_back(stopped); };
        }
        return *center;
    }

    /// The first node whose text begins with the text.
    DownloadNode* Node(const std::string& text) {
        // Walked breadth first, so a match nearer the roots wins over a deeper one.
        std::vector<DownloadNode*> pending;
        for (const auto& root : Center().Roots())
            pending.push_back(root.get());
        while (!pending.empty()) {
            DownloadNode* node = pending.front();
            pending.erase(pending.begin());
            // rfind at position 0 is a prefix test: "Tools" matches "Tools (3)" but not "My
            // Tools".
            if (node->Text.rfind(text, 0) == 0)
                return node;
            for (const auto& child : node->Children)
                pending.push_back(child.get());
        }
        return nullptr;
    }

    bool HasEvent(const std::string& event) const {
        // Whole event strings must match exactly, unlike RecordedLog::Has.
        return std::find(ui.events.begin(), ui.events.end(), event) != ui.events.end();
    }

    // Declared first, so it is built before the paths derived from it and destroyed last, after
    // the center and server.
    ScopedTempDir dir;
    /// One level down, so that a name climbing out of it would still land in the temporary folder.
    std::string programFolder = dir.path().string() + "/prog/";
    std::string projects = programFolder + "Projects";
    std::string settingsFile = programFolder + "quillstack.ini";
    Options options;
    // Needs options, which is declared, and so constructed, before it.
    TLangMan lang{options};
    ScriptedUiHost ui;
    TQSInternet net;
    bool online = true;
    DateTime clock = EncodeDateTime(2009, 1, 31, 15, 45, 12);
    std::vector<std::string> opened;
    std::vector<bool> finished;
    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<DownloadCenter> center;
};

}  // namespace qs::test
