// The ini commands of a build on files as they come from other systems: lines
// ended by a lone CR, and files in UTF-16LE with their mark. Each command
// finds the file's lines as the profile functions do, and a command that
// cannot do its work logs a failure and leaves the file as it was.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace qs::test {
namespace {

struct Case {
    std::string line;      ///< the script line; "f" and "g" stand for the files
    std::string before;    ///< the bytes of f
    std::string after;     ///< the bytes of f once the build has run
    std::string printed{};  ///< a line the build prints, when there is one to check
    int status = 0;
};

class IniFileShapesTest : public ProgramRunFixture {
protected:
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            const std::string f = Write("Target/f.ini", c.before);
            std::string line = c.line;
            for (size_t at = line.find(",f"); at != std::string::npos; at = line.find(",f", at + 1))
                line.replace(at, 2, "," + f);
            const std::string g = temp.file("Target/g.ini");
            std::filesystem::remove(g);
            for (size_t at = line.find(",g"); at != std::string::npos; at = line.find(",g", at + 1))
                line.replace(at, 2, "," + g);
            const std::string script = Script("Projects/P/a.script", "Title=A", {line, "Echo,v=%v%"});

            const ProgramRun run = Start({"/run=" + script}, {}, std::chrono::minutes(1));

            EXPECT_EQ(run.status, c.status) << run.out;
            EXPECT_EQ(readFile(f), c.after) << run.out;
            if (!c.printed.empty()) {
                EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
            }
        }
    }
};

TEST_F(IniFileShapesTest, LoneCarriageReturnsEndLinesForEveryIniCommand) {
    const std::string cr = "[A]\rk=1\r\r[B]\rx=2\r";
    const std::string normalised = "[A]\r\nk=1\r\n\r\n[B]\r\nx=2\r\n\r\n";
    RunCases({
        // The profile functions remove the section's lines and keep every other byte.
        {"IniDeleteSection,f,A", cr, "[B]\rx=2\r", "Deleted INI section"},
        {"IniDeleteSection,f,B", cr, "[A]\rk=1\r\r", "Deleted INI section"},
        // Line editing moves the section with all its lines; lines end with CR LF.
        {"IniAddLine,f,A,new", cr, "[B]\r\nx=2\r\n\r\n[A]\r\nk=1\r\n\r\nnew\r\n", "Wrote INI text line"},
        {"IniWriteTextLine,f,B,w", cr, "[A]\r\nk=1\r\n\r\n[B]\r\nw\r\nx=2\r\n"},
        {"IniAddSection,f,B", cr, cr, "Created section"},
        {"IniAddSection,f,C", cr, "[A]\r\nk=1\r\n\r\n[B]\r\nx=2\r\n\r\n[C]\r\n"},
        // The in-memory ini reads every section and rewrites the file whole.
        {"IniWrite,f,B,y,3", cr, "[A]\r\nk=1\r\n\r\n[B]\r\nx=2\r\ny=3\r\n\r\n"},
        {"IniDelete,f,A,k", cr, "[A]\r\n\r\n[B]\r\nx=2\r\n\r\n"},
        {"IniRead,f,B,x,%v%", cr, cr, "v=2"},
        {"IniMerge,f,g", cr, cr},
        {"IniMerge,g,f", cr, normalised},
    });
}

TEST_F(IniFileShapesTest, Utf16FilesAreReadAndWrittenAsUtf16) {
    const std::string u = Utf16File(u"[A]\r\nk=Caf\u00E9\r\n\r\n[B]\r\nx=2\r\n");
    RunCases({
        {"IniDeleteSection,f,A", u, Utf16File(u"[B]\r\nx=2\r\n"), "Deleted INI section"},
        {"IniRead,f,B,x,%v%", u, u, "v=2"},
        {"IniWrite,f,B,y,3", u, Utf16File(u"[A]\r\nk=Caf\u00E9\r\n\r\n[B]\r\nx=2\r\ny=3\r\n\r\n")},
        {"IniDelete,f,B,x", u, Utf16File(u"[A]\r\nk=Caf\u00E9\r\n\r\n[B]\r\n\r\n")},
        {"IniAddLine,f,A,new", u, Utf16File(u"[B]\r\nx=2\r\n\r\n[A]\r\nk=Caf\u00E9\r\n\r\nnew\r\n")},
        {"IniWriteTextLine,f,B,w,APPEND", u, Utf16File(u"[A]\r\nk=Caf\u00E9\r\n\r\n[B]\r\nx=2\r\nw\r\n")},
        {"IniAddSection,f,C", u, Utf16File(u"[A]\r\nk=Caf\u00E9\r\n\r\n[B]\r\nx=2\r\n\r\n[C]\r\n")},
    });
}

// A line that begins with "[" without its "]" opens no section for the
// profile functions, and the script reader ends a section there. A command
// that adds a line puts it before that line, where both find it, and moves
// the lines after it only with the section they belong to. For the in-memory
// ini the section's keys end there too: IniRead finds no key after it, as
// IniWrite and IniDelete find none, unless the line is the key's own.
TEST_F(IniFileShapesTest, AHeaderWithoutItsBracketOpensNoSection) {
    const std::string f = "[A]\r\nk=1\r\n[Notes\r\nx=2\r\n[C]\r\nc=3\r\n";
    const std::string bracketKey = "[S]\r\n[k=1\r\nx=2\r\n";
    RunCases({
        {"IniRead,f,A,k,%v%,none", f, f, "v=1"},
        {"IniRead,f,A,x,%v%,none", f, f, "v=none"},
        {"IniRead,f,S,[k,%v%,none", bracketKey, bracketKey, "v=1"},
        {"IniRead,f,S,x,%v%,none", bracketKey, bracketKey, "v=none"},
        {"IniWrite,f,A,y,5", f, "[A]\r\nk=1\r\ny=5\r\n[Notes\r\nx=2\r\n\r\n[C]\r\nc=3\r\n\r\n"},
        {"IniAddLine,f,A,new", f, "[C]\r\nc=3\r\n\r\n[A]\r\nk=1\r\nnew\r\n[Notes\r\nx=2\r\n"},
        {"IniAddLine,f,Notes,new", f, f + "\r\n[Notes]\r\nnew\r\n"},
        {"IniWriteTextLine,f,A,w,APPEND", f, "[A]\r\nk=1\r\nw\r\n[Notes\r\nx=2\r\n[C]\r\nc=3\r\n"},
        {"IniWriteTextLine,f,Notes,w", f, f + "\r\n[Notes]\r\nw\r\n"},
    });
}

// IniWrite and IniDelete edit the first section of the name only, before
// its first line that begins with "[" unless that line is the key's own; the
// UTF-8 mark stays in front.
TEST_F(IniFileShapesTest, AWriteOrDeletionEditsTheFirstSectionOfItsName) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string f = bom + "; c\r\n[S]\r\n a = 1 \r\n[k=2\r\n[s]\r\nk=3\r\n";
    const std::string rest = "[k=2\r\n\r\n[s]\r\nk=3\r\n\r\n";
    RunCases({
        {"IniWrite,f,S,k,9", f, bom + "[S]\r\na=1\r\nk=9\r\n" + rest},
        {"IniWrite,f,S,[k,7", f, bom + "[S]\r\na=1\r\n[k=7\r\n\r\n[s]\r\nk=3\r\n\r\n"},
        {"IniDelete,f,s,k", f, bom + "[S]\r\na=1\r\n" + rest},
        {"IniDelete,f,S,a", f, bom + "[S]\r\n" + rest},
        {"IniWrite,f,T,x,1", f, bom + "[S]\r\na=1\r\n" + rest + "[T]\r\nx=1\r\n\r\n"},
    });
}

// Many writes into one file, each on the file the one before left: keys go
// to the end of their section, a key written again keeps its place.
TEST_F(IniFileShapesTest, WritesLineAfterLineBuildTheFileTheyDescribe) {
    const std::string f = Write("Target/many.ini", "");
    std::vector<std::string> lines;
    for (int i = 0; i < 120; ++i)
        lines.push_back("IniWrite," + f + ",S" + std::to_string(i % 7) + ",k" + std::to_string(i % 40) + ",v" +
                        std::to_string(i));
    lines.push_back("IniDelete," + f + ",S3,k3");
    const ProgramRun run = Start({"/run=" + Script("Projects/P/many.script", "Title=M", lines)}, {},
                                 std::chrono::minutes(1));
    ASSERT_EQ(run.status, 0) << run.out;

    // The same, worked out: first writes order sections and keys.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> expected;
    for (int i = 0; i < 120; ++i) {
        const std::string section = "S" + std::to_string(i % 7), key = "k" + std::to_string(i % 40);
        auto s = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == section; });
        if (s == expected.end())
            s = expected.insert(expected.end(), {section, {}});
        auto k = std::find_if(s->second.begin(), s->second.end(), [&](const auto& e) { return e.first == key; });
        if (k == s->second.end())
            s->second.push_back({key, "v" + std::to_string(i)});
        else
            k->second = "v" + std::to_string(i);
    }
    std::string text;
    for (const auto& [section, keys] : expected) {
        text += "[" + section + "]\r\n";
        for (const auto& [key, value] : keys)
            if (section != "S3" || key != "k3")
                text += key + "=" + value + "\r\n";
        text += "\r\n";
    }
    EXPECT_EQ(readFile(f), text);
}

// Characters without a Windows-1252 byte cannot pass through the engine's
// text: the profile functions keep them, and the commands that would rewrite
// the file from its lines fail and leave it alone.
TEST_F(IniFileShapesTest, Utf16FilesThatCannotBeRewrittenAreLeftAloneWithAFailure) {
    const std::string wide = Utf16File(u"[A]\r\nk=\u4E2D\u6587\r\n[B]\r\nx=2\r\n");
    const std::string noMapping = "No mapping for the Unicode character";
    RunCases({
        {"IniDeleteSection,f,B", wide, Utf16File(u"[A]\r\nk=\u4E2D\u6587\r\n"), "Deleted INI section"},
        {"IniAddLine,f,B,new", wide, wide, noMapping, 1},
        {"IniWriteTextLine,f,B,w", wide, wide, noMapping, 1},
        {"IniAddSection,f,C", wide, wide, noMapping, 1},
        {"IniWrite,f,B,y,3", wide, wide, noMapping, 1},
        {"IniDelete,f,B,x", wide, wide, noMapping, 1},
        {"IniMerge,g,f", wide, wide, noMapping, 1},
        {"IniRead,f,B,x,%v%", wide, wide, "v=2"},
    });
}

}  // namespace
}  // namespace qs::test
