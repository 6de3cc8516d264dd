/*
 * Checks whether a script still matches its stored certification value. CertificationText streams
 * the file and keeps only the lines outside the skipped sections. CertificationDigest hashes that
 * text and rewrites the hex digits. CheckCertification compares the result with the [Main] value
 * it reads.
 */
#include "services/ScriptCertification.h"

#include "platform/LineReader.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "services/Md5.h"
#include "services/ScriptIniFile.h"

namespace qs {

namespace {

bool StartsSkippedSection(std::string_view line) {
    return SameTextAscii(line, "[Main]") || SameTextAscii(line, "[Interface]") ||
           StartsTextAscii(line, "[Interface-");
}

}  // namespace

std::string CertificationText(std::string_view file) {
    LineReader reader(file);
    std::string text;
    std::string_view line;
    bool skipping = false;
    // A line starting with "[" turns skipping on or off, so a skipped section lasts until the next
    // header of any other section.
    while (reader.next(line)) {
        if (!line.empty() && line.front() == '[')
            skipping = StartsSkippedSection(line);
        if (!skipping)
            text.append(line);
    }
    return text;
}

std::string CertificationDigest(std::string_view file) {
    // The digest's bytes from the last to the first, each as its high then
    // its low four bits, written through this table.
    static constexpr char kDigits[] = "7c1e94a0b3f5d862";
    std::string hex = StringMD5(CertificationText(file));
    std::string digest;
    digest.reserve(hex.size());
    // Walks the hex from its end, two digits at a time. For 32 digits, i takes 32, 30, ..., 2 and
    // then stops.
    for (std::size_t i = hex.size(); i >= 2; i -= 2) {
        digest += kDigits[HexDigitValue(hex[i - 2])];
        digest += kDigits[HexDigitValue(hex[i - 1])];
    }
    return digest;
}

int CheckCertification(std::string_view file) {
    std::string stored = IniRead(file, "Main", "Certification");
    if (stored.empty())
        return 0;
    return stored == CertificationDigest(file) ? 1 : 2;
}

}  // namespace qs
