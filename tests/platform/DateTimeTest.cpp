/*
 * Checks that FormatDateTime turns a DateTime made by EncodeDateTime into text by the tokens of a
 * format pattern and by a FormatSettings. ExpectFormats runs a list of pattern and expected-text
 * pairs against one value, with the default settings unless a test passes its own. The tests cover
 * the date and time tokens, the 12-hour markers, separators and names taken from the settings,
 * settings whose formats refer back to each other, the day of the week across century and leap
 * days, and Now.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// One pattern and the exact text it must give.
struct FormatCase {
    const char* format;
    const char* expected;
};

// Each failure is tagged with its pattern, so one bad token among many cases is easy to find.
void ExpectFormats(const DateTime& dt, std::initializer_list<FormatCase> cases,
                   const FormatSettings& settings = DefaultFormatSettings()) {
    for (const FormatCase& c : cases) EXPECT_EQ(FormatDateTime(c.format, dt, settings), c.expected) << c.format;
}

TEST(DateTimeTest, MorningPatterns) {
    // A Wednesday.
    const DateTime dt = EncodeDateTime(2009, 3, 4, 5, 6, 7, 89);
    // An empty pattern gives the same text as "c", upper-case tokens read like lower-case ones,
    // and quoted text is copied without its quotes, even when the closing quote is missing.
    ExpectFormats(dt, {
        {"yyyy-mm-dd hh:mm:ss_zzz", "2009-03-04 05:06:07_089"},
        {"yyyymmdd_hhnnss", "20090304_050607"},
        {"y yy yyy yyyy", "09 09 2009 2009"},
        {"m mm mmm mmmm", "3 03 Mar March"},
        {"d dd ddd dddd", "4 04 Wed Wednesday"},
        {"ddddd", "3/4/2009"},
        {"dddddd", "Wednesday, March 4, 2009"},
        {"h hh n nn s ss z zzz", "5 05 6 06 7 07 89 089"},
        {"t", "5:06 AM"},
        {"tt", "5:06:07 AM"},
        {"c", "3/4/2009 5:06:07 AM"},
        {"", "3/4/2009 5:06:07 AM"},
        {"YYYY-MM-DD HH:MM", "2009-03-04 05:06"},
        {"hh:mm:mm", "05:06:03"},  // only the first m after an hour means minutes
        {"'yyyy' \"mm\" yyyy", "yyyy mm 2009"},
        {"'open", "open"},
        {"hh'h'mm", "05h06"},
        {"[x] #%", "[x] #%"},
    });
}

TEST(DateTimeTest, TwelveHourClock) {
    const DateTime afternoon = EncodeDateTime(2009, 12, 25, 17, 8, 9, 1);
    // Hour 17 prints as 17 unless an am/pm, a/p or ampm marker is in the pattern, which turns it
    // into 5 with the marker's own case.
    ExpectFormats(afternoon, {
        {"hh:nn", "17:08"},
        {"h:nn am/pm", "5:08 pm"},
        {"h:nn AM/PM", "5:08 PM"},
        {"hh:nn a/p", "05:08 p"},
        {"h ampm", "5 PM"},
        {"ampm h", "PM 5"},
        {"h \"am/pm\"", "17 am/pm"},  // quoted text does not switch the clock
        {"h x", "17 x"},
        {"dddd mmmm", "Friday December"},
    });
    // Midnight reads as 12 AM, and "c" leaves the time out when it is exactly 0:00:00.
    ExpectFormats(EncodeDateTime(2009, 1, 1, 0, 0, 0, 0), {{"h:nn ampm", "12:00 AM"}, {"c", "1/1/2009"}});
    // Noon is 12 and counts as pm.
    ExpectFormats(EncodeDateTime(2009, 1, 1, 12, 30, 0, 0), {{"h:nn am/pm", "12:30 pm"}});
}

TEST(DateTimeTest, SeparatorsAndNamesComeFromTheSettings) {
    // A "/" or ":" in a pattern prints the settings' separator, and "c" is built from
    // shortDateFormat and longTimeFormat, so both come out with dots.
    FormatSettings german;
    german.dateSeparator = '.';
    german.timeSeparator = '.';
    german.shortDateFormat = "dd/mm/yyyy";
    german.longTimeFormat = "hh:nn:ss";
    // Month names are indexed from 0, so index 2 is the third month.
    german.longMonthNames[2] = "März";
    ExpectFormats(EncodeDateTime(2009, 3, 4, 5, 6, 7, 0),
                  {{"dd/mm/yyyy hh:nn", "04.03.2009 05.06"}, {"c", "04.03.2009 05.06.07"}, {"mmmm", "März"}}, german);
}

// "c" expands shortDateFormat, which holds "c" again; only a bounded length is checked, not any
// particular text.
TEST(DateTimeTest, SelfReferringSettingsDoNotRecurseForever) {
    FormatSettings loop;
    loop.shortDateFormat = "ddddd c";
    loop.longTimeFormat = "tt";
    const std::string text = FormatDateTime("c", EncodeDateTime(2009, 3, 4, 5, 6, 7, 0), loop);
    EXPECT_LT(text.size(), 100u);
}

TEST(DateTimeTest, DayOfWeekAcrossCenturiesAndLeapDays) {
    struct Case {
        int y, m, d;
        const char* name;
    };
    // The dates cross the 1900 and 2000 century rules, a leap day, and the last day of 1899.
    for (Case c : {Case{2000, 1, 1, "Saturday"}, Case{2000, 2, 29, "Tuesday"}, Case{1900, 3, 1, "Thursday"},
                   Case{1899, 12, 30, "Saturday"}, Case{2024, 12, 31, "Tuesday"}, Case{2009, 3, 1, "Sunday"}}) {
        const DateTime dt = EncodeDateTime(c.y, c.m, c.d);
        EXPECT_EQ(FormatDateTime("dddd", dt), c.name) << c.y << "-" << c.m << "-" << c.d;
        // dayOfWeek counts from 1, so it is one past its index into longDayNames.
        EXPECT_EQ(DefaultFormatSettings().longDayNames[dt.dayOfWeek - 1], c.name);
    }
}

// The clock cannot be fixed, so only ranges and agreement between fields are checked.
TEST(DateTimeTest, NowIsAPlausibleLocalTime) {
    const DateTime now = Now();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour < 24);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond < 1000);
    // The stored weekday must match the one DayOfWeek works out from the same date.
    EXPECT_EQ(now.dayOfWeek, DayOfWeek(now.year, now.month, now.day));
}

}  // namespace
}  // namespace qs
