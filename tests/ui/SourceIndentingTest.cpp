/*
 * Checks DoIndenting, which rewrites a list of script lines in place. Lines before the first
 * section header pass untouched, and later lines are trimmed. With block indenting on, the body of
 * an If or Else line ending in Begin gets two spaces per open block. Lines of encoded sections are
 * kept as they are, while other sections such as Variables are trimmed.
 */
#include "editor/SourceIndenting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

using Lines = std::vector<std::string>;

// Takes the lines by value, so each call indents and returns its own copy.
Lines Indented(Lines lines, bool indentBlocks) {
    DoIndenting(lines, indentBlocks);
    return lines;
}

TEST(SourceIndentingTest, BlocksOfIfAndElseAreIndentedOthersAreNot) {
    const Lines input = {
        "  ;pre  ",
        "[Process]",
        "If,%a%,Equal,1,Begin",
        "Echo,x",
        "   End",
        "Else,Begin",
        "  Echo,y",
        "if,EXISTFILE,a,Begin",
        "Set,%b%,1",
        "end",
        "End",
        "FileCopy,a,b,Begin",
        "Echo,z",
        "End",
        "End",
        "Echo,after",
        "",
        "[EncodedFile-F-x]",
        "   0=abc",
        "[Variables]",
        "   %v%=1   ",
    };
    // Case is ignored for if and end, and a Begin on another command, here FileCopy, opens no
    // block, so its End and the spare End after it stay at column zero.
    const Lines expected = {
        "  ;pre  ",
        "[Process]",
        "If,%a%,Equal,1,Begin",
        "  Echo,x",
        "End",
        "Else,Begin",
        "  Echo,y",
        "  if,EXISTFILE,a,Begin",
        "    Set,%b%,1",
        "  end",
        "End",
        "FileCopy,a,b,Begin",
        "Echo,z",
        "End",
        "End",
        "Echo,after",
        "",
        "[EncodedFile-F-x]",
        "   0=abc",
        "[Variables]",
        "%v%=1",
    };
    EXPECT_EQ(Indented(input, true), expected);
}

TEST(SourceIndentingTest, IndentCarriesOverSectionsAndNonCommandsTakeTheCurrentIndent) {
    // An open block carries past a section header, which is indented itself, and a line starting
    // with a quote still takes the current indent.
    const Lines input = {"[Process]", "If,x,Equal,y,Begin", "[Other]", "\"quoted Echo\",x", "Echo,in", "End", "Echo,out"};
    const Lines expected = {"[Process]",        "If,x,Equal,y,Begin", "  [Other]", "  \"quoted Echo\",x",
                            "  Echo,in",        "End",                "Echo,out"};
    EXPECT_EQ(Indented(input, true), expected);
}

TEST(SourceIndentingTest, ButtonUpOnlyTrimsAndOddBytesPassUnharmed) {
    // Ten bytes including a NUL; with indenting off only the two leading and two trailing spaces
    // go, leaving the six bytes expected.
    const std::string binary = std::string("  \xE9\x80 x\0y  ", 10);
    const Lines input = {"\tpre", "[Process]", "  If,a,Equal,b,Begin  ", "    Echo,x", binary, "[encodedFolders]", "  F"};
    const Lines expected = {"\tpre", "[Process]", "If,a,Equal,b,Begin", "Echo,x", std::string("\xE9\x80 x\0y", 6),
                            "[encodedFolders]", "  F"};
    EXPECT_EQ(Indented(input, false), expected);

    EXPECT_EQ(Indented({}, true), Lines{});
    // A long run of spaces before the first header is trimmed, and End lines with no open block
    // stay at column zero.
    EXPECT_EQ(Indented({std::string(100000, ' ') + "[Process]", "End", "End", "End"}, true),
              (Lines{"[Process]", "End", "End", "End"}));
}

}  // namespace
}  // namespace qs
