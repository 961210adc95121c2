#pragma once
// Delays: #use delay (the clock, the millisecond and microsecond routines it
// builds and the oscillator fuses it chooses), the built-ins DELAY_MS,
// DELAY_US and DELAY_CYCLES, and the in-line waits other generators use.
#include <cstdint>
#include <functional>
#include <string>

#include "gen/kx_gen_code.h"

namespace lusk {

// The longest in-line wait, in instruction cycles, plus one.
constexpr int32_t kDelayCyclesLimit = 766;

// An in-line wait of n instruction cycles (n below kDelayCyclesLimit; n <= 0
// emits nothing), ending in the result marker. Raises Ecerror 79 above it.
void EMIT_DELAY_CYCLES(EXPR_RECORD& record, int32_t n);
// The DELAY_US generator; other generators pass a constant operand.
void GEN_DELAY_US(EXPR_RECORD& record, const OPERAND_RECORD* arguments);

// How a delay routine counts for x instruction cycles per time unit: each
// pass of its loop lasts `pass_cycles` and stands for `units_per_pass`
// units; `overhead` cycles (call, entry and exit) are taken off the count
// as `overhead_units`.
struct DELAY_ROUTINE_PLAN {
  int units_per_pass = 1;  // b: 1, 2, 4 or 8
  int pass_cycles = 0;     // c
  int overhead = 13;       // k
  int overhead_units = 0;  // g, at most 255
};
DELAY_ROUTINE_PLAN PLAN_DELAY_ROUTINE(double x);

// A count above 255 as outer passes of an inner count (outer x inner at
// most the total); `correction` is taken off the inner count. Raises Ecerror 90 when no split fits a byte.
void SPLIT_DELAY_COUNT(uint16_t total, uint16_t& outer, uint16_t& inner, uint16_t correction);

// The part's oscillator fuses as #use delay sees them. Names are the
// directive's own (IOSC4, RC_IO ...); each is found under our #fuses name
// where the part spells it otherwise (IOSCFS_4, EXTRC_IO ...).
struct OSCILLATOR_FUSES {
  std::function<uint8_t()> format;                        // the oscillator-control format code
  std::function<uint8_t(const std::string& name)> state;  // 0 missing, 1 present, 2 selected
  std::function<void(const std::string& name)> apply;     // one fuse word of the part
};
// The current part's fuses (the default); tests put a table of their own.
OSCILLATOR_FUSES& DELAY_FUSE_TABLE();
void ResetDelayFuseTable();

// The oscillator kinds of #use delay: 0 when not given, 1 given without a
// frequency (the clock's), else the frequency.
struct DELAY_CLOCK_OPTIONS {
  uint32_t crystal = 0, oscillator = 0, internal = 0, rc = 0;
};
// Applies the oscillator fuses that fit the options and the clock; true
// when a speed fuse of the internal oscillator was chosen. Raises Ecerror 86.
bool SELECT_OSCILLATOR_FUSES(const DELAY_CLOCK_OPTIONS& options);
// With the internal oscillator selected, the first #use delay after
// #device must name a frequency the oscillator runs at (raises Ecerror 86);
// some formats choose their PLL fuse by it.
void CHECK_INTERNAL_FREQUENCY(bool first_directive, bool speed_fuse_chosen);

// The handler of #use delay: the option text after "DELAY(" and the line.
void USE_DELAY_DIRECTIVE(const std::string& options, uint32_t line);

}  // namespace lusk
