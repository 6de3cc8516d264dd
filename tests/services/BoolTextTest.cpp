/*
 * Checks that true is written as "True" and false as "false". Reading accepts only the word true,
 * in any letter case and with nothing around it, as true.
 */
#include "services/BoolText.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(BoolTextTest, WritesTrueAndLowerCaseFalseAndReadsThemBack) {
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "false");
    for (bool value : {true, false}) EXPECT_EQ(TextToBool(BoolToText(value)), value);
}

TEST(BoolTextTest, OnlyTrueInAnyCaseIsTrue) {
    for (const char* text : {"TRUE", "true", "tRuE"}) EXPECT_TRUE(TextToBool(text)) << text;
    for (const char* text : {"", "1", "yes", " true", "true ", "truex", "False"}) EXPECT_FALSE(TextToBool(text)) << text;
}

}  // namespace
}  // namespace qs
