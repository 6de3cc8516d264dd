/*
 * Checks the script certification rules. CertificationText drops the [Main] and Interface sections
 * and all line ends, keeping the section headers and lines of every other section.
 * CertificationDigest hashes that text. CheckCertification compares the digest with the
 * Certification value in [Main], giving 1 on a match, 2 on a mismatch and 0 when there is no value
 * or no file. Each test builds its file from the Certified template and writes it to one temp path
 * before asking.
 */
#include "services/ScriptCertification.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

using test::ScopedTempDir;
using test::writeFile;

// The MD5 of "[Variables]%a%=1[process]Echo,hi" is ae01a31c47ccc006d687251b6450318c;
// its bytes from last to first (8c 31 50 64 ...), each nibble written through
// the digit table "7c1e94a0b3f5d862", give this text.
constexpr const char* kDigest = "bdec47a9c514b08a7ad7dd90cdfe7cf6";

// Builds a CRLF script that kDigest certifies when process is "Echo,hi"; extra goes after
// [Interface], so cases can add sections at the end without touching the certified part.
std::string Certified(const std::string& certification, const std::string& process = "Echo,hi",
                      const std::string& extra = {}) {
    return "[Main]\r\nTitle=T\r\nCertification=" + certification +
           "\r\n\r\n[Variables]\r\n%a%=1\r\n\r\n[process]\r\n" + process +
           "\r\n\r\n[Interface]\r\npTextBox1=\"x\",1,0,10,10,100,18\r\n" + extra;
}

// Replaces the 7 characters of "Title=T" with "Title=Other", so only the [Main] header changes.
std::string ReplaceTitle(std::string text) { return text.replace(text.find("Title=T"), 7, "Title=Other"); }

class ScriptCertificationTest : public ::testing::Test {
protected:
    // Overwrites the same path each time, so table cases reuse one file in turn.
    std::string Write(const std::string& text) {
        writeFile(file, text);
        return file;
    }
    ScopedTempDir temp;
    std::string file = temp.file("a.script");
};

TEST_F(ScriptCertificationTest, DigestLeavesOutHeaderAndInterfaceSectionsAndLineEnds) {
    Write(Certified(kDigest));
    // The expected text keeps the [Variables] and [process] headers but has no CRLF and no [Main]
    // or [Interface] lines.
    EXPECT_EQ(CertificationText(file), "[Variables]%a%=1[process]Echo,hi");
    EXPECT_EQ(CertificationDigest(file), kDigest);
    EXPECT_EQ(CheckCertification(file), 1);
}

TEST_F(ScriptCertificationTest, EmptyTextDigestIsTheReversedMappedDigestOfNothing) {
    // Only a [Main] section and a language Interface section, both skipped, so nothing is left to
    // hash.
    Write("[Main]\r\nTitle=x\r\n[interface-German]\r\na=b\r\n");
    EXPECT_EQ(CertificationText(file), "");
    // This is the expected digest of empty text; a missing file gives the same one further down.
    EXPECT_EQ(CertificationDigest(file), "06912b6d3b73b763795177b283bdc889");
}

TEST_F(ScriptCertificationTest, OnlyChangesOutsideHeaderAndInterfaceBreakTheCertification) {
    struct Case {
        const char* what;
        std::string text;
        int expected;
    };
    std::string lf = Certified(kDigest);
    // Erases the CR of each pair; the search resumes at the LF now standing at that position, so
    // each pair is handled once.
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
        lf.erase(at, 1);
    // "value in upper case" gives 2, so the value must match the digest exactly, case included.
    // "[Main] " with a trailing blank is not taken as the header, so its lines enter the digest.
    const std::vector<Case> cases = {
        {"new title", ReplaceTitle(Certified(kDigest)), 1},
        {"language interface added", Certified(kDigest, "Echo,hi", "[Interface-German]\r\np=1\r\n"), 1},
        {"consecutive skipped sections", Certified(kDigest, "Echo,hi", "[Main]\r\nx=1\r\n[Interface-A]\r\n"), 1},
        {"blank line in process", Certified(kDigest, "Echo,hi\r\n\r\n"), 1},
        {"LF line ends", lf, 1},
        {"process line changed", Certified(kDigest, "Echo,ho"), 2},
        {"value in upper case", Certified("BDEC47A9C514B08A7AD7DD90CDFE7CF6"), 2},
        {"header with a trailing blank is not skipped", Certified(kDigest, "Echo,hi", "[Main] \r\nx=1\r\n"), 2},
        {"no value", Certified(""), 0},
    };
    for (const Case& c : cases) {
        Write(c.text);
        EXPECT_EQ(CheckCertification(file), c.expected) << c.what;
    }
}

TEST_F(ScriptCertificationTest, ChangedProcessLineHasItsOwnDigest) {
    Write(Certified(kDigest, "Echo,ho"));
    EXPECT_EQ(CertificationDigest(file), "eda930f3e3db84223a7eb7c4dc9d84e5");
}

TEST_F(ScriptCertificationTest, MissingFileIsNotCertified) {
    // A missing file checks as 0, not 2, even though a digest can still be computed for it.
    EXPECT_EQ(CheckCertification(temp.file("missing.script")), 0);
    EXPECT_EQ(CertificationDigest(temp.file("missing.script")), "06912b6d3b73b763795177b283bdc889");
}

}  // namespace
}  // namespace qs
