// Calendar date and time of day, and their formatting by patterns such as
// "yyyy-mm-dd hh:nn:ss" that scripts, log file names and the developer log use.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qs {

struct DateTime {
    int year = 1899;
    int month = 12;  ///< 1..12
    int day = 30;    ///< 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 7;  ///< 1 = Sunday .. 7 = Saturday
};

/// A date and time with its day of the week filled in.
DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0);
/// 1 = Sunday .. 7 = Saturday, for any date of the Gregorian calendar.
int DayOfWeek(int year, int month, int day);
/// The current local time, to the millisecond.
DateTime Now();

/// The texts a format draws on; the defaults are those of an English (United
/// States) system.
struct FormatSettings {
    std::string shortDateFormat = "m/d/yyyy";
    std::string longDateFormat = "dddd, mmmm d, yyyy";
    std::string shortTimeFormat = "h:nn AMPM";
    std::string longTimeFormat = "h:nn:ss AMPM";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
    char dateSeparator = '/';
    char timeSeparator = ':';
    char decimalSeparator = '.';
    char thousandSeparator = ',';
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    /// Sunday first, like DateTime::dayOfWeek.
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

const FormatSettings& DefaultFormatSettings();

/// Formats a date and time by pattern letters, case ignored:
///   y, yy: two-digit year; yyy, yyyy: four digits
///   m, mm: month (minutes right after an h/hh); mmm, mmmm: short/long month name
///   d, dd: day; ddd, dddd: short/long day name; ddddd: short date; dddddd: long date
///   h, hh: hour (12-hour when an am/pm pattern follows); n, nn: minutes; s, ss: seconds
///   z: milliseconds; zzz: three digits
///   t: short time; tt: long time; c: short date, then the long time unless it is midnight
///   am/pm, a/p: the marker in the case written; ampm: the AM/PM texts of the settings
///   "/" and ":": the separators of the settings; "..." or '...': copied as written
/// Every other character is copied; an empty format means "c".
std::string FormatDateTime(std::string_view format, const DateTime& dateTime,
                           const FormatSettings& settings = DefaultFormatSettings());

}  // namespace qs
