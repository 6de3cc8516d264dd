// A tick in the main window's tree follows the Depend lists of the scripts:
// a chain longer than the walk's cap ends with a warning that names the
// script where the check stopped, never silently.
#include "ui/MainWindowFixture.h"

#include <cstdio>

namespace qs::test {
namespace {

class DependencyChainTest : public MainWindowFixture {
protected:
    /// Scripts "Link 00" to "Link <count-1>", each needing the next one.
    void WriteChain(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string depend = i + 1 < count ? "Depend=" + Name(i + 1) + "\r\n" : "";
            chain.push_back(Write("Projects/P/" + Name(i),
                                  "[Main]\r\nTitle=" + Title(i).toStdString() + "\r\nLevel=1\r\nSelected=False\r\n" + depend +
                                      "[process]\r\nEcho,link\r\n"));
        }
    }
    static std::string Name(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "link%02d.script", i);
        return name;
    }
    static QString Title(int i) { return QString::asprintf("Link %02d", i); }

    /// Opens the window and ticks the first link in its tree.
    void TickTheFirstLink() {
        Open();
        View().scrollToItem(Item(Title(0)));
        ProcessEventsUntil([] { return false; }, 50);
        ClickTickBox(Title(0));
    }

    std::vector<std::string> Warnings() const {
        std::vector<std::string> warnings;
        for (const std::string& event : ui.events)
            if (event.starts_with("warning: "))
                warnings.push_back(event);
        return warnings;
    }

    std::vector<std::string> chain;
};

TEST_F(DependencyChainTest, AChainLongerThanTheCapWarnsWhereItStopped) {
    WriteChain(40);
    TickTheFirstLink();

    // Links 1 to 32 are ticked by the walk; link 32's own needs are not checked.
    for (int i = 0; i <= 32; ++i)
        EXPECT_EQ(Selected(chain[static_cast<std::size_t>(i)]), "True") << i;
    for (int i = 33; i < 40; ++i)
        EXPECT_EQ(Selected(chain[static_cast<std::size_t>(i)]), "False") << i;
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("longer than 32 links"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(chain[32]), std::string::npos) << warnings[0];
}

TEST_F(DependencyChainTest, AChainWithinTheCapOrOneThatEndsAtTheCapIsTickedWithoutAWord) {
    for (const int count : {20, 33}) {
        SCOPED_TRACE(count);
        chain.clear();
        ui.events.clear();
        for (int i = 0; i < 40; ++i)
            std::filesystem::remove(temp.file("Projects/P/" + Name(i)));
        WriteChain(count);
        TickTheFirstLink();
        for (const std::string& script : chain)
            EXPECT_EQ(Selected(script), "True") << script;
        EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    }
}

}  // namespace
}  // namespace qs::test
