/*
 * Converts between calendar fields, Unix seconds and day-count doubles. Encoding and decoding both
 * pass through a whole day number counted from 1970 and shifted by a fixed offset, so calendar
 * arithmetic stays in integers and only the time of day becomes a fraction. Unix times are first
 * broken into local calendar fields and then encoded, so the result carries local wall-clock time
 * and no zone.
 */
#include "datetime.h"

#include <cmath>

#include "text.h"

namespace plat {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March here, which puts the leap day at the year's end, where it shifts
  // no other month.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years are shifted to get the floor: -1
  // gives -400 / 400 = -1.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 =
  // 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr long long kEpochOffset = 25569;  // 1970-01-01 as a TDateTime day

}  // namespace

double EncodeDateTime(const CivilTime& t) {
  double days = static_cast<double>(DaysFromCivil(t.year, t.month, t.day) + kEpochOffset);
  double frac = (t.hour * 3600000.0 + t.minute * 60000.0 + t.second * 1000.0 + t.millisecond) / 86400000.0;
  return days + frac;
}

CivilTime DecodeDateTime(double dt) {
  CivilTime t;
  // The fraction counts forward from the floor before day zero too, as EncodeDateTime builds it:
  // -1.25 is day -2 at 18:00.
  double dayPart = std::floor(dt);
  long long ms = std::llround((dt - dayPart) * 86400000.0);
  long long days = static_cast<long long>(dayPart);
  // Rounding can reach a full day, which would decode as hour 24, so it is carried into the next
  // date.
  if (ms >= 86400000) {
    ms -= 86400000;
    ++days;
  }
  CivilFromDays(days - kEpochOffset, t.year, t.month, t.day);
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

double DateTimeFromUnix(double seconds) {
  time_t s = static_cast<time_t>(std::floor(seconds));
  struct tm lt;
  localtime_r(&s, &lt);
  CivilTime t{lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec,
              static_cast<int>((seconds - std::floor(seconds)) * 1000)};
  return EncodeDateTime(t);
}

double LocalNowDateTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return DateTimeFromUnix(ts.tv_sec + ts.tv_nsec / 1e9);
}

std::optional<double> ParseMonthDayYear(std::string_view text) {
  std::string s = Trim(text);
  long long parts[3];
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    size_t slash = i < 2 ? s.find('/', pos) : s.size();
    if (slash == std::string::npos) return std::nullopt;
    // The digit check also refuses signs, inner blanks and a third slash, which would land in the
    // year part.
    if (!ParseInteger(std::string_view(s).substr(pos, slash - pos), parts[i]) ||
        s.substr(pos, slash - pos).find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    pos = slash + 1;
  }
  long long month = parts[0], day = parts[1], year = parts[2];
  if (year < 100) year += year < 50 ? 2000 : 1900;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return std::nullopt;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return std::nullopt;
  return EncodeDateTime(CivilTime{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)});
}

const char* MonthShortName(int month) {
  static const char* kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return (month >= 1 && month <= 12) ? kNames[month - 1] : "???";
}

}  // namespace plat
