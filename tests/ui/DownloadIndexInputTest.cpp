// Indexes come from any server: names that climb out of Projects, broken
// lines, folder sections that lead back to themselves and absurd sizes must
// neither crash the listing nor let a download write outside Projects.
#include "ui/DownloadTestFixture.h"

#include "engine/ScriptFunctions.h"

#include <chrono>
#include <filesystem>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

using DownloadIndexInputTest = DownloadFixture;

const std::string kBody = "payload";

std::string Line(const std::string& key, const std::string& path) { return FileLine(key, path, kBody); }

TEST_F(DownloadIndexInputTest, NamesOutsideProjectsAreRefusedAndNothingIsWrittenThere) {
    // The index mixes a title with raw high bytes, file keys that climb out of Projects, an
    // absolute name, a drive-relative name and a name with a NUL inside (built with an explicit
    // length of 8 so the NUL is kept), and folder keys that climb, are absolute, repeat, name
    // their own section or lie outside the section that lists them. Only the chain "a", then
    // "a\b", then ok.txt should survive.
    const std::string index =
        "[Info]\r\nTitle=T\xE9st \xFF\r\n"
        "[Updates]\r\n" +
        Line("..\\..\\evil.txt", "p") + "\r\n" + Line("../evil.txt", "p") + "\r\n" + Line("..", "p") + "\r\n" +
        Line("/abs.txt", "p") + "\r\n" + Line("C:evil.txt", "p") + "\r\n" + Line(std::string("n\0ul.txt", 8), "p") +
        "\r\n"
        "..\\..=Folder\r\n"
        "\\abs=Folder\r\n"
        "a=Folder\r\n"
        "a=Folder\r\n"  // listed twice: its section is read once
        "[Updates\\..\\..]\r\n" +
        Line("evil3.txt", "p") +
        "\r\n"
        "[Updates\\a]\r\n"
        "a=Folder\r\n"          // names its own section
        "a\\b=Folder\r\n"
        "other\\c=Folder\r\n"  // lies outside the section that lists it
        "[Updates\\a\\b]\r\n"
        "a\\b=Folder\r\n"
        "a\\b\\..=Folder\r\n"
        "a\\b\\.=Folder\r\n" +
        Line("ok.txt", "p") + "\r\n";
    // The same body is served at "/p" for every file line, so any entry that passes the name
    // checks can be fetched and its checksum matches.
    Serve({{"/updates.ini", index}, {"/p", kBody}});
    RecordedLog log;
    Center().Update_Start_Loop(false);

    ASSERT_EQ(Center().Roots().size(), 1u);
    const DownloadNode& srv = *Center().Roots().front();
    // The title's high bytes come through unchanged, not dropped or replaced.
    EXPECT_EQ(srv.Text, "T\xE9st \xFF");
    ASSERT_EQ(srv.Children.size(), 1u);
    const DownloadNode& a = *srv.Children[0];
    EXPECT_EQ(a.Text, "a");
    ASSERT_EQ(a.Children.size(), 1u);
    EXPECT_EQ(a.Children[0]->Text, "b");
    ASSERT_EQ(a.Children[0]->Children.size(), 1u);
    EXPECT_EQ(a.Children[0]->Children[0]->Data.FileName, projects + "/a/b/ok.txt");
    // Each refused key is expected to leave its own log line, quoting the key as the index wrote
    // it.
    const char* refused[] = {
        R"(file "..\..\evil.txt")", R"(file "../evil.txt")", R"(file "..")",          R"(file "/abs.txt")",
        R"(file "C:evil.txt")",     R"(folder "..\..")",    R"(folder "\abs")",      R"(folder "a")",
        R"(folder "other\c")",     R"(folder "a\b")",      R"(folder "a\b\..")", R"(folder "a\b\.")",
    };
    for (const char* entry : refused)
        EXPECT_TRUE(log.Has(std::string("Refused the ") + entry)) << entry;

    // Download fetches only what survived. The scan that follows checks that every regular file
    // under the test directory is inside projects or is the settings file, so no refused name
    // wrote anywhere else.
    Center().Download();
    EXPECT_EQ(readFile(projects + "/a/b/ok.txt"), kBody);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = entry.path().string();
        // rfind from position 0 works as a prefix test.
        EXPECT_TRUE(path.rfind(projects + "/", 0) == 0 || path == settingsFile) << path;
    }
}

TEST_F(DownloadIndexInputTest, BrokenLinesAndAbsurdSizesNeitherCrashNorStopTheListing) {
    const std::string longName(100000, 'n');
    // Lines with no "=" or an empty name are expected to drop. Every other line stays as an entry,
    // even with empty fields, a size that is letters, negative or past 64 bits, or a NUL inside
    // the value (kept by the explicit length of 17). The last line has no line end and must still
    // be read.
    const std::string index = "[Updates]\r\n"
                              "no equals sign here\r\n"
                              "=no name\r\n"
                              "bare.txt=\r\n"
                              "bare.script=\r\n"
                              "letters.txt=p,md5,#abc\r\n"
                              "negative.txt=p,md5,#-5\r\n"
                              "overflow.txt=p,md5,#99999999999999999999\r\n"
                              "max1.bin=p,md5,#9223372036854775807\r\n"
                              "max2.bin=p,md5,#9223372036854775807\r\n"
                              "words.script=p,md5,three,t,d,a,w,#7,high\r\n" +
                              longName + ".txt=p,md5,#7\r\n" + std::string("nul.txt=p,\0md5,#7", 17) + "\r\n" +
                              "last.txt=p," + StringMD5(kBody) + ",#7";  // no line end
    Serve({{"/updates.ini", index}, {"/p", kBody}});
    Center().Update_Start_Loop(false);

    ASSERT_EQ(Center().Roots().size(), 1u);
    std::vector<std::string> texts;
    // A name may be followed by a suffix that starts at " (". It is cut off so only the names are
    // compared.
    for (const auto& child : Center().Roots().front()->Children)
        texts.push_back(child->Text.substr(0, child->Text.find(" (")));
    EXPECT_EQ(texts, (std::vector<std::string>{"bare.txt", "bare.script", "letters.txt", "negative.txt",
                                               "overflow.txt", "max1.bin", "max2.bin", "words.script",
                                               longName + ".txt", "nul.txt", "last.txt"}));
    // Sizes that cannot be read as an in-range, non-negative number come out as 0.
    EXPECT_EQ(Node("letters.txt")->Size, 0u);
    EXPECT_EQ(Node("negative.txt")->Size, 0u);
    EXPECT_EQ(Node("overflow.txt")->Size, 0u);
    // A version written as a word reads as 0.
    EXPECT_EQ(Node("words.script")->Data.Version, 0);
    EXPECT_EQ(Node("words.script")->Data.Download_Level, 2) << "an unreadable level counts as the default";
    EXPECT_EQ(Node("bare.script")->Data.Download_Level, 2);
    // Two sizes at the top of the range do not wrap around in the summary.
    EXPECT_NE(Center().Updates_GetReport().find(SizeText(UINT64_MAX)), std::string::npos)
        << Center().Updates_GetReport();

    // Every broken entry fails on its own; the run asks and goes on.
    ui.yesNoAnswer = true;
    // Each entry without the real checksum fails on its own. Only last.txt carries
    // StringMD5(kBody), so it alone is written, and one finished flag of false is recorded.
    Center().Download();
    EXPECT_EQ(readFile(projects + "/last.txt"), kBody);
    EXPECT_FALSE(fs::exists(projects + "/letters.txt"));
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(DownloadIndexInputTest, DeepFolderSectionsEndAtTheDepthCap) {
    // Builds a chain of 60 folder sections, each listing a folder one level deeper. For example,
    // [Updates\d] lists d\d, and [Updates\d\d] lists d\d\d.
    std::string index = "[Updates]\r\nd=Folder\r\n";
    std::string key = "d";
    for (int depth = 1; depth < 60; ++depth) {
        index += "[Updates\\" + key + "]\r\n";
        key += "\\d";
        index += key + "=Folder\r\n";
    }
    Serve({{"/updates.ini", index}});
    RecordedLog log;
    const auto start = std::chrono::steady_clock::now();
    Center().Update_Start_Loop(false);
    // A five-second bound catches a listing that takes too long on the deep chain.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Following the first child down from the root counts the folder levels. The listing stops at
    // 32 levels and logs a refusal for the folder beyond.
    int depth = 0;
    for (const DownloadNode* node = Center().Roots().front().get(); !node->Children.empty();
         node = node->Children.front().get())
        ++depth;
    EXPECT_EQ(depth, 32);
    EXPECT_TRUE(log.Has("Refused the folder"));
}

}  // namespace
}  // namespace qs::test
