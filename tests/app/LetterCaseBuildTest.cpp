// Names in any letter case, through the real program: a name that exists
// exactly is that file; only a name that does not is looked up ignoring case;
// and a command that names one file never takes its name as a pattern.
#include "ProgramRunFixture.h"
#include "services/ScriptAttachments.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qs::test {
namespace {

class LetterCaseBuildTest : public ProgramRunFixture {
protected:
    LetterCaseBuildTest() { Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n"); }

    ProgramRun Build(const std::vector<std::string>& lines) {
        const std::string script = Script("Projects/P/case.script", "Title=Case", lines);
        return Start({"/run=" + script}, {}, std::chrono::minutes(1));
    }
};

TEST_F(LetterCaseBuildTest, EncodeAttachesTheFileItNames) {
    Write("src/A.txt", "upper");
    Write("src/a.txt", "lower");
    Write("src/B.txt", "only upper");
    struct Case {
        std::string written;   // the name the line gives
        std::string attached;  // the key it is attached under
        std::string content;
    };
    const std::vector<Case> cases = {
        {"A.txt", "A.txt", "upper"},
        {"a.txt", "a.txt", "lower"},
        {"b.TXT", "B.txt", "only upper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string carrier = Write("carrier.script", "[Main]\r\nTitle=Carrier\r\n");
        const ProgramRun run = Build({"Encode," + carrier + ",Files," + Home() + "/src/" + c.written});

        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const std::optional<std::vector<std::string>> files = AttachedFiles(carrier, "Files");
        ASSERT_TRUE(files.has_value());
        EXPECT_EQ(*files, std::vector<std::string>{c.attached});
        ASSERT_TRUE(ExtractFile(carrier, "Files", c.attached, temp.file("out")));
        EXPECT_EQ(readFile(temp.file("out/" + c.attached)), c.content);
        std::filesystem::remove_all(temp.file("out"));
    }
}

// FileByteExtract names one file to search the same way: beside "A.bin",
// "a.bin" is searched alone.
TEST_F(LetterCaseBuildTest, FileByteExtractSearchesTheFileItNames) {
    Write("src/A.bin", "xxAAHEADupper-part");
    Write("src/a.bin", "xxAAHEADlower-part");
    const ProgramRun run =
        Build({"FileByteExtract," + Home() + "/src/a.bin," + Home() + "/out.bin,41414845,14"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(temp.file("out.bin")), "AAHEADlower-pa");
}

}  // namespace
}  // namespace qs::test
