#include "EngineFixture.h"

namespace qs::test {
namespace {

class SectionRunnerTest : public EngineFixture {};

TEST_F(SectionRunnerTest, RunsEchoLinesOfTheProcessSection) {
    ASSERT_TRUE(RunProcess({"Echo,one", "  Echo,two"}));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"one", LogKind::Comment}, {"two", LogKind::Comment}}));
}

}  // namespace
}  // namespace qs::test
