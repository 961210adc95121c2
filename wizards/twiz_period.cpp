/*
 * Turns a number of timer ticks at a given frequency into a short time text. Times travel between
 * the functions as whole tenths of a microsecond, so 10000000 stands for one second, and the
 * formatter then cuts them, without rounding, to the unit it shows.
 */
#include "twiz_period.h"

#include <cmath>

namespace wiz {

std::string FormatPeriod(int64_t n) {
  int64_t v = n;
  const char* unit = " us";
  if (n >= 9999991) {
    v = n / 1000000;
    unit = " s";
  } else if (n > 9990) {
    v = n / 1000;
    unit = " ms";
  }
  std::string number;
  // v is in tenths of the unit: 2 gives ".2", 999 gives "99.9", and from 1000 on the decimal is
  // dropped, so 1000 gives "100".
  if (v >= 0 && v <= 999) {
    std::string digits = std::to_string(v);
    number = digits.substr(0, digits.size() - 1) + "." + digits.back();
  } else {
    number = std::to_string(v / 10);
  }
  return number + unit;
}

int64_t PeriodTenths(int64_t frequency, int64_t ticks) {
  if (frequency == 0) frequency = 1;
  const long double exact = 10000000.0L * static_cast<long double>(ticks) / static_cast<long double>(frequency);
  return static_cast<int64_t>(std::nearbyint(exact));  // the default rounding: halves to even
}

int64_t QuotientFirstTenths(int64_t frequency, int64_t ticks) {
  if (frequency == 0) frequency = 1;
  // The quotient is already rounded to a double before ticks multiplies it, so a result close to a
  // half can land on another tenth than in PeriodTenths.
  const double quotient = 10000000.0 / static_cast<double>(frequency);
  return static_cast<int64_t>(std::nearbyint(quotient * static_cast<double>(ticks)));
}

std::string PeriodText(int64_t frequency, int64_t ticks) { return FormatPeriod(PeriodTenths(frequency, ticks)); }

}  // namespace wiz
