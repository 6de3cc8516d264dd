/*
 * Checks the parameter escapes in both directions. DecodeParam turns "#$" plus a letter, "##$" and
 * "@$$$@" back into plain bytes. EncodeParam, EncodeOutsideText, EncodeItemSeparators and
 * EncodeComma each escape a different set of characters. The round-trip tests feed an encoder's
 * output back through DecodeParam, and StripEnclosingChar is checked on its own.
 */
#include "services/ParamEscapes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qs {
namespace {

using Pair = std::pair<std::string, std::string>;
using namespace std::string_literals;

TEST(DecodeParamTest, UndoesEscapesIgnoringCase) {
    // Decoding runs left to right and ignores letter case. In "###$c" the first '#' is plain and
    // "##$" gives "#$", so the "c" after it stays a letter. In "#$#$cc" the first "#$" has no
    // known letter after it and stays, then "#$c" gives the comma.
    const std::vector<Pair> cases = {
        {"100#$p", "100%"},
        {"##$p", "#$p"},
        {"A#$Cb#$Xc", "A,b\r\nc"},
        {"#$q#$S#$P#$Q", "\" %\""},
        {"a@$$$@b", "a,b"},
        {"@$$$@$$$@", ",$$$@"},
        {"###$c", "##$c"},
        {"#$#$cc", "#$,c"},
        {"##$##$", "#$#$"},
        // Not escapes: unknown letter, cut short, lone markers.
        {"#$z #$ # $", "#$z #$ # $"},
        {"#", "#"},
        {"@", "@"},
        {"", ""},
        // No escape at all: the text as it stands.
        {"plain text\x01\xFF", "plain text\x01\xFF"},
    };
    for (const auto& [escaped, plain] : cases)
        EXPECT_EQ(DecodeParam(escaped), plain) << "escaped: " << escaped;
}

TEST(DecodeParamTest, PassesEveryOtherByteThrough) {
    // No byte is borrowed as a stand-in for a literal "#$".
    const std::string text = "\x01##$s\x01\0\xFF\x80"s;
    EXPECT_EQ(DecodeParam(text), "\x01#$s\x01\0\xFF\x80"s);
}

TEST(EncodeParamTest, EscapesInTheDocumentedOrder) {
    // CR LF, a lone CR and a lone LF all become "#$x". "\r\r\n" gives two escapes because the CR
    // LF pair is taken as one.
    const std::vector<Pair> cases = {
        {"a \"b\",c\r\nd e%", "a#$s#$qb#$q#$cc#$xd#$se#$p"},
        {"a\rb\nc\r\n", "a#$xb#$xc#$x"},
        {"\n\r", "#$x#$x"},
        {"\r\r\n", "#$x#$x"},
        {"plain\xE4\x01", "plain\xE4\x01"},
        {"", ""},
    };
    for (const auto& [plain, escaped] : cases)
        EXPECT_EQ(EncodeParam(plain), escaped) << "plain: " << plain;
}

TEST(EncodeParamTest, DecodeGivesTheValueBack) {
    // Lone CR and LF come back as CR LF, so they are left out here.
    std::string everyOtherByte;
    // Takes every byte value except '#', CR and LF, so NUL, control and high bytes all go through
    // one round trip.
    for (int b = 0; b < 256; ++b)
        if (b != '#' && b != '\r' && b != '\n')
            everyOtherByte += static_cast<char>(b);
    const std::vector<std::string> values = {
        "C:\\My Files\\a, b.txt", "say \"hi\", 100%", "line\r\nbreak\r\n", "$$$ @ $", everyOtherByte,
    };
    for (const std::string& value : values)
        EXPECT_EQ(DecodeParam(EncodeParam(value)), value);
}

TEST(EncodeOutsideTextTest, DecodeGivesEveryTextBackBlanksStay) {
    const std::vector<Pair> cases = {
        {"/p/dq \"x\" y", "/p/dq #$qx#$q y"},
        {"a,b%c%", "a#$cb#$pc#$p"},
        {"hash#$qmark", "hash##$qmark"},
        {"###$c", "####$c"},
        {"#$", "##$"},
        {"end#", "end#"},
    };
    for (const auto& [plain, escaped] : cases) {
        EXPECT_EQ(EncodeOutsideText(plain), escaped) << "plain: " << plain;
        EXPECT_EQ(DecodeParam(EncodeOutsideText(plain)), plain) << "plain: " << plain;
        // The encoded text must hold no quote, comma or percent sign, while blanks and a lone '#'
        // at the end may stay as they are.
        EXPECT_EQ(EncodeOutsideText(plain).find_first_of("\",%"), std::string::npos) << "plain: " << plain;
    }
}

TEST(EncodeItemSeparatorsTest, KeepsEscapesAndReferences) {
    EXPECT_EQ(EncodeItemSeparators("say \"hi\", %v%#$x"), "say #$qhi#$q#$c %v%#$x");
}

TEST(EncodeCommaTest, EscapesOnlyTheComma) {
    EXPECT_EQ(EncodeComma("a,b c\"%,"), "a#$cb c\"%#$c");
}

TEST(StripEnclosingCharTest, RemovesOnlyAMatchingPair) {
    // A pair is removed only when the text has at least two characters and both its first and last
    // are the given character, so a single quote mark stays.
    const std::vector<Pair> cases = {
        {"\"a b\"", "a b"}, {"\"\"", ""}, {"\"", "\""}, {"\"a", "\"a"}, {"a\"", "a\""}, {"", ""}, {"'a\"", "'a\""},
    };
    for (const auto& [text, stripped] : cases)
        EXPECT_EQ(StripEnclosingChar(text, '"'), stripped) << "text: " << text;
    EXPECT_EQ(StripEnclosingChar("'x'", '\''), "x");
}

}  // namespace
}  // namespace qs
