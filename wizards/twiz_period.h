#pragma once
// Time texts of the wizards' timer and analog pages: a time in tenths of a
// microsecond shown with one significant decimal and its unit.
#include <cstdint>
#include <string>

namespace wiz {

// ".2 us", "999 us", ".9 ms", "1.0 s" ...
std::string FormatPeriod(int64_t tenthsOfMicrosecond);
// The time of `ticks` periods of `frequency` hertz (0 counts as 1),
// rounded to tenths of a microsecond with halves to even.
std::string PeriodText(int64_t frequency, int64_t ticks);
// round(10000000 * ticks / frequency), halves to even; frequency 0 counts as 1.
int64_t PeriodTenths(int64_t frequency, int64_t ticks);
// The PIC24 analog page's order: round(10000000 / frequency * ticks), the
// quotient taken first; frequency 0 counts as 1.
int64_t QuotientFirstTenths(int64_t frequency, int64_t ticks);

}  // namespace wiz
