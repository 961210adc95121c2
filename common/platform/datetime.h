#pragma once
// TDateTime values: days since 1899-12-30 as a double, the fraction being
// the time of day. Stored in the device database and in project files.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct CivilTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
};

double EncodeDateTime(const CivilTime& t);
CivilTime DecodeDateTime(double dt);
// From seconds since the Unix epoch, in local time.
double DateTimeFromUnix(double seconds);
double LocalNowDateTime();
// Parses "mm/dd/yy" or "mm/dd/yyyy" (two-digit years 00-49 are 20xx).
std::optional<double> ParseMonthDayYear(std::string_view text);
// Fixed English month names, so that texts do not depend on the locale.
const char* MonthShortName(int month);  // 1..12 -> "Jan".."Dec"

}  // namespace plat
