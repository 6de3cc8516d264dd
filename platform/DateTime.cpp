/*
 * Formats a DateTime by pattern letters and works out the day of the week. FormatDateTime makes a
 * fresh DateFormatter per call. Its Append walks the format one run of equal characters at a time
 * and writes to out_. The t, c, ddddd and dddddd patterns call Append again on formats taken from
 * the settings. DayOfWeek feeds both EncodeDateTime and the day names.
 */
#include "platform/DateTime.h"

#include <algorithm>
#include <ctime>
#include <strings.h>

namespace qs {

namespace {

// ASCII only, with no locale, so pattern letters are matched the same way everywhere.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

/// Walks one format, appending to the result. The short and long date and
/// time formats of the settings are formats themselves; nesting stops after
/// two levels so settings that name each other cannot recurse forever.
class DateFormatter {
public:
    // Holds references only, so the date and the settings must outlive the formatter;
    // FormatDateTime keeps both alive for the whole Run.
    DateFormatter(const DateTime& dt, const FormatSettings& fs) : dt_(dt), fs_(fs) {}

    std::string Run(std::string_view format) {
        Append(format.empty() ? std::string_view("c") : format);
        return std::move(out_);
    }

private:
    void Append(std::string_view format) {
        // The top call runs at level 1 and a nested format at level 2; a third level is dropped.
        // Example: "c" expands shortDateFormat, but a "t" inside that format would write nothing.
        if (level_ >= 2)
            return;
        ++level_;
        // lastToken is local to one Append and is set by every letter, so in "hh:mm" the m's are
        // minutes, while in "hh dd mm" they are the month.
        char lastToken = ' ';
        bool use12Hour = false;
        size_t i = 0;
        while (i < format.size()) {
            // Runs are counted on the exact character as written, so "yYyy" is read as three runs:
            // y, Y and yy.
            const char starter = format[i++];
            char token = Upper(starter);
            if (token >= 'A' && token <= 'Z') {
                if (token == 'M' && lastToken == 'H')
                    token = 'N';
                lastToken = token;
            }
            switch (token) {
            case 'Y': Year(Count(format, i, starter)); break;
            case 'M': Month(Count(format, i, starter)); break;
            case 'D': Day(Count(format, i, starter)); break;
            case 'H': {
                int count = Count(format, i, starter);
                // Once set, use12Hour stays set for the rest of this format.
                if (TwelveHourAhead(format.substr(i)))
                    use12Hour = true;
                Hour(count, use12Hour);
                break;
            }
            case 'N': Number(dt_.minute, Count(format, i, starter) == 1 ? 1 : 2); break;
            case 'S': Number(dt_.second, Count(format, i, starter) == 1 ? 1 : 2); break;
            // One z prints the milliseconds unpadded; zzz pads to three digits, so 5 ms gives 005.
            case 'Z': Number(dt_.millisecond, std::min(Count(format, i, starter), 3)); break;
            case 'T':
                Append(Count(format, i, starter) == 1 ? fs_.shortTimeFormat : fs_.longTimeFormat);
                break;
            case 'C':
                // The length of the c run is consumed and ignored.
                Count(format, i, starter);
                Append(fs_.shortDateFormat);
                if (dt_.hour || dt_.minute || dt_.second || dt_.millisecond) {
                    out_ += ' ';
                    Append(fs_.longTimeFormat);
                }
                break;
            case 'A': Marker(format, i, starter, use12Hour); break;
            case '/': out_ += fs_.dateSeparator; break;
            case ':': out_ += fs_.timeSeparator; break;
            case '"':
            case '\'': Quoted(format, i, starter); break;
            // Any other character is copied as written, including a letter with no pattern.
            default: out_ += starter; break;
            }
        }
        --level_;
    }

    /// Length of the run of `starter` that began just before position i; moves i past it.
    static int Count(std::string_view format, size_t& i, char starter) {
        int count = 1;
        while (i < format.size() && format[i] == starter) {
            ++count;
            ++i;
        }
        return count;
    }

    /// Whether an am/pm pattern comes before the next hour (quoted text aside).
    static bool TwelveHourAhead(std::string_view rest) {
        bool quoted = false;
        for (size_t p = 0; p < rest.size(); ++p) {
            char c = rest[p];
            // Either quote character toggles the quoted state; a ' is not required to close a ".
            if (c == '"' || c == '\'') {
                quoted = !quoted;
            } else if (!quoted && (c == 'a' || c == 'A')) {
                std::string_view at = rest.substr(p);
                // The first unquoted a decides: if it does not begin a marker, the hour stays
                // 24-hour.
                return StartsNoCase(at, "am/pm") || StartsNoCase(at, "a/p") || StartsNoCase(at, "ampm");
            } else if (!quoted && (c == 'h' || c == 'H')) {
                return false;
            }
        }
        return false;
    }

    void Number(int value, int digits) {
        std::string s = std::to_string(value);
        // Pads but never truncates, so a five-digit year under yyyy keeps all five digits.
        if (static_cast<int>(s.size()) < digits)
            out_.append(digits - s.size(), '0');
        out_ += s;
    }

    void Year(int count) {
        // Example: 2005 under yy gives 05.
        if (count <= 2)
            Number(dt_.year % 100, 2);
        else
            Number(dt_.year, 4);
    }

    void Month(int count) {
        // The index wraps any month into 0..11 so names are never read out of range: month 13
        // names January and month 0 names December. Numbers still print the raw month.
        int index = ((dt_.month - 1) % 12 + 12) % 12;
        if (count <= 2)
            Number(dt_.month, count);
        else
            out_ += count == 3 ? fs_.shortMonthNames[index] : fs_.longMonthNames[index];
    }

    void Day(int count) {
        // DayOfWeek returns 1..7, so weekday is always a valid index 0..6.
        int weekday = DayOfWeek(dt_.year, dt_.month, dt_.day) - 1;
        switch (count) {
        case 1:
        case 2: Number(dt_.day, count); break;
        case 3: out_ += fs_.shortDayNames[weekday]; break;
        case 4: out_ += fs_.longDayNames[weekday]; break;
        case 5: Append(fs_.shortDateFormat); break;
        default: Append(fs_.longDateFormat); break;
        }
    }

    void Hour(int count, bool twelveHour) {
        int h = dt_.hour;
        if (twelveHour) {
            // Example: hour 0 prints as 12, hour 13 as 1, and hour 12 stays 12.
            if (h == 0)
                h = 12;
            else if (h > 12)
                h -= 12;
        }
        Number(h, count == 1 ? 1 : 2);
    }

    /// am/pm and a/p copy the marker in the case it is written; ampm uses the settings' texts.
    void Marker(std::string_view format, size_t& i, char starter, bool& use12Hour) {
        // i already points past the a, so at starts at the marker itself. At 15:00, "AM/PM" copies
        // chars 3 and 4, giving PM.
        std::string_view at = format.substr(i - 1);
        bool pm = dt_.hour >= 12;
        if (StartsNoCase(at, "am/pm")) {
            out_ += pm ? at.substr(3, 2) : at.substr(0, 2);
            i += 4;
        } else if (StartsNoCase(at, "a/p")) {
            out_ += pm ? at[2] : at[0];
            i += 2;
        } else if (StartsNoCase(at, "ampm")) {
            out_ += pm ? fs_.timePMString : fs_.timeAMString;
            i += 3;
        } else {
            out_ += starter;
            return;
        }
        // Hours written after the marker become 12-hour here; hours written before it were caught
        // by TwelveHourAhead.
        use12Hour = true;
    }

    /// Text up to the matching quote (or the end) is copied without its quotes.
    void Quoted(std::string_view format, size_t& i, char quote) {
        // A quote with no partner copies the rest of the format.
        size_t end = format.find(quote, i);
        if (end == std::string_view::npos)
            end = format.size();
        out_ += format.substr(i, end - i);
        i = end < format.size() ? end + 1 : end;
    }

    const DateTime& dt_;
    const FormatSettings& fs_;
    std::string out_;
    int level_ = 0;
};

}  // namespace

int DayOfWeek(int year, int month, int day) {
    // Sakamoto's method on the proleptic Gregorian calendar; 0 = Sunday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // A month out of range counts as January, which keeps the offsets index in bounds.
    if (month < 1 || month > 12)
        month = 1;
    // January and February count in the previous year, so a leap day falls at the end of the
    // counted year. Example: 2024-01-01 sums 2023+505-20+5+0+1 = 2514; 2514 % 7 = 1 (Monday); the
    // function returns 2.
    if (month < 3)
        --year;
    int w = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
    // % can be negative for negative sums, so 7 is added before wrapping into 0..6.
    return (w + 7) % 7 + 1;
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    DateTime dt;
    dt.year = year;
    dt.month = month;
    dt.day = day;
    dt.hour = hour;
    dt.minute = minute;
    dt.second = second;
    dt.millisecond = millisecond;
    dt.dayOfWeek = DayOfWeek(year, month, day);
    return dt;
}

DateTime Now() {
    timespec ts{};
    // Seconds go through the local time zone; the milliseconds come straight from tv_nsec.
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

const FormatSettings& DefaultFormatSettings() {
    // Built once on first use and shared by every call that takes the defaults.
    static const FormatSettings settings;
    return settings;
}

std::string FormatDateTime(std::string_view format, const DateTime& dateTime, const FormatSettings& settings) {
    // A fresh formatter per call, so out_ and level_ always start empty.
    return DateFormatter(dateTime, settings).Run(format);
}

}  // namespace qs
