// Delays. Waits are counted in instruction cycles of the 12-bit core (four
// clock periods; GOTO, CALL, RETLW and a taken skip cost two). #use delay
// builds a millisecond and a microsecond routine for its clock; constant
// waits shorter than kDelayCyclesLimit cycles are written in line.
#include "builtins/kx_builtins_delay.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "builtins/kx_builtins_frame.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_builtin_table.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image_options.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

// STATUS holds the flags that the generated code tests right after an arithmetic instruction:
// carry after SUBWF, zero after DECF and MOVF.
constexpr uint16_t kStatusAddress = 3;
constexpr int kCarryBit = 0, kZeroFlagBit = 2;
// The first cell counts in CountDown and in the inner loop of a long pass, the second in the outer
// loop of a long pass. One countdown must therefore never be nested inside another that uses the
// same cell; the generators here run them one after another.
constexpr uint16_t kDelayScratch1 = 4097, kDelayScratch2 = 4098;
// One outer pass of the long loop: 256 inner passes of three cycles (the
// variant that clears the watchdog: 191 of four, plus the reload).
constexpr int kLongPass = 771, kLongPassWatchdog = 768;
constexpr int kLongInnerWatchdog = 191;
// The highest count a byte can hold here, since a loaded 0 would make DECFSZ run 256 passes.
constexpr int kShortLoopLimit = 255;
constexpr int kCountStep = 255;  // time units per count of a variable's high byte
constexpr uint16_t kLastSplitTotal = 0xFEFF;

// What the last #use delay leaves for the generators: the ids of its two routines, which later
// DELAY_MS and DELAY_US calls use, and whether waits must clear the watchdog. The serial goes into
// the routine names, so each directive builds its own pair.
struct DelayState {
  bool restart_wdt = false;
  uint16_t serial = 1;
  uint16_t ms_routine = 0, us_routine = 0;
};

DelayState& State() {
  static DelayState state;
  return state;
}

OPERAND_RECORD DelayScratch(uint16_t address) { return OPERAND_ADDR_TYPED(address, TC_BYTE); }
OPERAND_RECORD StatusRegister() { return OPERAND_ADDR(kStatusAddress); }

void Mach(EXPR_RECORD& r, INSTRUCTION_CODE code, const OPERAND_RECORD& operand) {
  EMIT_MACH_CODE_OPERAND(r, code, operand);
}
void Literal(EXPR_RECORD& r, INSTRUCTION_CODE code, int32_t value) { EMIT_MACH_CODE(r, code, OK_CONST, value, 0); }
void Bare(EXPR_RECORD& r, INSTRUCTION_CODE code) { EMIT_MACH_CODE(r, code, OK_NONE, 0, 0); }

// MOVLW n; MOVWF s; L: DECFSZ s,F; GOTO L: 3n + 1 cycles.
void CountDown(EXPR_RECORD& r, uint16_t scratch, int n) {
  // The last pass skips the GOTO and costs two cycles instead of three: 2 + 3(n - 1) + 2 = 3n + 1.
  // With n = 4 that is 13 cycles. A count of 0 would wrap and run 256 passes, so callers pass at
  // least 1. W is overwritten.
  const uint16_t loop = NEW_LABEL();
  Literal(r, IC_MOVLW, n);
  Mach(r, IC_MOVWF, DelayScratch(scratch));
  EMIT_LABEL(r, loop);
  Mach(r, IC_DECFSZ_F, DelayScratch(scratch));
  EMIT_GOTO(r, loop);
}

// Waits of two cycles (a jump to the next op) and one NOP for an odd rest.
void ShortWait(EXPR_RECORD& r, int n) {
  // A GOTO takes two cycles in one instruction word, so n = 5 becomes two jumps and a NOP: three
  // words instead of five.
  for (int k = 0; k < n / 2; ++k) {
    const uint16_t next = NEW_LABEL();
    EMIT_GOTO(r, next);
    EMIT_LABEL(r, next);
  }
  if (n % 2) Bare(r, IC_NOP);
}

// How far v lies from the nearest whole number: 2.25 gives 0.25 and 2.9 gives 0.1.
// PLAN_DELAY_ROUTINE uses it to find a pass length that needs little rounding.
double Distance(double v) {
  const double f = v - std::floor(v);
  return std::min(f, 1.0 - f);
}

int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

bool IsVariable(const OPERAND_RECORD& a) { return a.kind == OK_VAR || a.kind == OK_DYN || a.kind == OK_ADDR; }

OPERAND_RECORD ByteAt(const OPERAND_RECORD& a, int offset) {
  OPERAND_RECORD byte = a;
  byte.type = TC_BYTE;
  byte.offset = int16_t(a.offset + offset);
  return byte;
}

void CallRoutine(EXPR_RECORD& r, uint16_t routine, const OPERAND_RECORD& count) {
  EMIT_FUNCTION_CALL(r, routine, count, OPERAND_NONE(), OPERAND_NONE());
}

// t := outer; L: routine(inner); DECFSZ t,F; GOTO L (outer 0 runs 256 times).
void RepeatCall(EXPR_RECORD& r, uint16_t routine, uint16_t outer, uint16_t inner) {
  uint8_t status = STATUS_NO_ERROR;
  const uint8_t t = ALLOC_TEMP(r, TC_BYTE, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
  const OPERAND_RECORD counter = OPERAND_TEMP_TYPED(t, TC_BYTE);
  const uint16_t loop = NEW_LABEL();
  // The mask keeps the counter to a byte. A stored 0 first decrements to 255, which is how an
  // outer count of 0 gives 256 calls.
  EMIT_MOVE(r, counter, OPERAND_CONST(outer & 0xFF));
  EMIT_LABEL(r, loop);
  CallRoutine(r, routine, OPERAND_CONST(inner));
  Mach(r, IC_DECFSZ_F, counter);
  EMIT_GOTO(r, loop);
  EMIT_RESULT_IN_W(r, TC_BYTE);
  FREE_TEMP(r, t, TC_BYTE);
}

// A count held in a variable: 255 units for each count of its high byte,
// then the routine with its low byte.
void VariableDelay(EXPR_RECORD& r, uint16_t routine, const OPERAND_RECORD& a) {
  if (TYPE_SIZE(a.type) > 1) {
    uint8_t status = STATUS_NO_ERROR;
    const uint8_t t = ALLOC_TEMP(r, TC_BYTE, status);
    if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
    const OPERAND_RECORD high = OPERAND_TEMP_TYPED(t, TC_BYTE);
    const uint16_t step = NEW_LABEL(), done = NEW_LABEL();
    EMIT_MOVE(r, high, ByteAt(a, 1));
    // The loop below decrements before it tests, so one is added first. A high byte of 0 becomes
    // 1, then 0, and leaves at once without a call. A high byte of 255 wraps to 0, decrements to
    // 255 and still gets its 255 calls.
    Mach(r, IC_INCF_F, high);
    EMIT_LABEL(r, step);
    Mach(r, IC_DECF_F, high);
    // DECF sets the zero flag, and BTFSC skips the jump to the exit while the flag is clear. The
    // test has to follow the DECF directly, before the routine call can change the flags.
    EMIT_MACH_CODE_BIT(r, IC_BTFSC, StatusRegister(), kZeroFlagBit);
    EMIT_GOTO(r, done);
    CallRoutine(r, routine, OPERAND_CONST(kCountStep));
    EMIT_GOTO(r, step);
    EMIT_LABEL(r, done);
    FREE_TEMP(r, t, TC_BYTE);
  }
  CallRoutine(r, routine, ByteAt(a, 0));
}

uint32_t Clock() { return LIBRARY_STATE().clock_frequency; }

// The table holds functions rather than values, so the format and fuse states are asked for at
// each use.
OSCILLATOR_FUSES CurrentPartFuses() {
  return {DEVICE_OSCCON_FORMAT, FUSE_STATE, APPLY_FUSES_REPORTED};
}

void GEN_DELAY_CYCLES(EXPR_RECORD& record, OPERAND_RECORD* arguments, uint8_t, uint16_t) {
  const OPERAND_RECORD& a = arguments[0];
  // A variable gets a different error from a constant that is too large, because this built-in has
  // no run-time loop to fall back on: the count must be known while compiling.
  if (IsVariable(a)) throw Ecerror(kExpectingNumeric, "");
  if (a.kind != OK_CONST || a.value >= kDelayCyclesLimit) throw Ecerror(kExpectingConstantOrVariable, "");
  EMIT_DELAY_CYCLES(record, a.value);
}

void GEN_DELAY_MS(EXPR_RECORD& record, OPERAND_RECORD* arguments, uint8_t, uint16_t) {
  const OPERAND_RECORD& a = arguments[0];
  const uint16_t routine = State().ms_routine;
  if (IsVariable(a)) return VariableDelay(record, routine, a);
  if (a.kind != OK_CONST) throw Ecerror(kExpectingConstantOrVariable, "");
  // Only the low 16 bits of the constant count, so n lies in 0..65535. A count of 0 gives 0 cycles
  // and leaves through the in-line path.
  int32_t n = uint16_t(a.value);
  // The product is formed in 64 bits because a large count at a high clock passes 32 bits. At 1
  // MHz, 3 ms is 1000 * 3 / 4 = 750 cycles and stays in line, while 4 ms is 1000 and calls the
  // routine.
  const int64_t cycles = int64_t(Clock() / 1000) * n / 4;
  if (cycles < kDelayCyclesLimit) return EMIT_DELAY_CYCLES(record, int32_t(cycles));
  if (n > 255) {
    // These defaults serve totals from 65280 up, which have no split with both factors in a byte.
    // An outer 0 means 256 passes, so 256 * 255 = 65280 units are waited here and at most 255
    // remain for the single call below.
    uint16_t outer = 0, inner = 255;
    if (n <= kLastSplitTotal) SPLIT_DELAY_COUNT(uint16_t(n), outer, inner, 0);
    RepeatCall(record, routine, outer, inner);
    n -= (outer == 0 ? 256 : outer) * inner;
  }
  if (n > 0) CallRoutine(record, routine, OPERAND_CONST(n));
}

// Works downwards from the largest unit: whole milliseconds through the ms routine, then a
// repeated microsecond call, then a rest that is called, counted down or written in line according
// to its length in cycles. Each step takes what it waited off n.
void DELAY_US_CONSTANT(EXPR_RECORD& record, int32_t n) {
  DelayState& s = State();
  const double x = Clock() / 4000000.0;
  int64_t cycles = int64_t(Clock() / 1000) * n / 4000;
  if (cycles < kDelayCyclesLimit) {
    // CLRWDT costs a cycle of its own, so it is taken out of the wait; a wait of 0 cycles gets
    // none.
    if (s.restart_wdt && cycles > 0) Bare(record, IC_CLRWDT), --cycles;
    return EMIT_DELAY_CYCLES(record, int32_t(cycles));
  }
  // On this path the count is in microseconds, so one whole microsecond is given up for the
  // CLRWDT.
  if (s.restart_wdt) Bare(record, IC_CLRWDT), --n;
  if (n > 999) {
    CallRoutine(record, s.ms_routine, OPERAND_CONST(n / 1000));
    n %= 1000;
  }
  if (n > 255) {
    // Each pass of the loop adds the three cycles of its DECFSZ and GOTO,
    // which the inner count gives back.
    const uint16_t correction = uint16_t(RoundHalfEven(3 / x));
    uint16_t outer = 0, inner = 0;
    SPLIT_DELAY_COUNT(uint16_t(n), outer, inner, 0);
    // At 4 MHz x is 1 and the correction 3, so 800 us splits into 4 * 200 and the routine is
    // called four times with 197. An inner count no larger than the correction is left as it is,
    // which keeps it from reaching 0 or wrapping.
    const uint16_t routine_count = inner > correction ? uint16_t(inner - correction) : inner;
    RepeatCall(record, s.us_routine, outer, routine_count);
    // Subtracts the uncorrected inner count, because the cycles removed by the correction are
    // spent in the loop itself.
    n -= (outer == 0 ? 256 : outer) * inner;
  }
  if (n <= 0) return;
  // From here the rest is measured in cycles, not microseconds, so the choice among call,
  // countdown and in-line wait does not depend on the clock.
  const int d = RoundHalfEven(n * x);
  if (d > 50) return CallRoutine(record, s.us_routine, OPERAND_CONST(n));
  if (d >= 6) {
    CountDown(record, kDelayScratch1, d / 3);
    return EMIT_RESULT_IN_W(record, TC_BYTE);
  }
  EMIT_DELAY_CYCLES(record, d);
}

void DELAY_US_HANDLER(EXPR_RECORD& record, OPERAND_RECORD* arguments, uint8_t, uint16_t) {
  GEN_DELAY_US(record, arguments);
}

// The routine waits `count` units of x cycles, its call included.
uint16_t BUILD_DELAY_ROUTINE(const std::string& name, uint32_t line, double x) {
  const DELAY_ROUTINE_PLAN plan = PLAN_DELAY_ROUTINE(x);
  const bool wdt = State().restart_wdt;
  uint16_t id = 0;
  uint8_t is_new = 0;
  FIND_OR_ADD_ID(name, id, is_new);
  // A name that already exists keeps its routine, and no second body is generated.
  if (!is_new) return id;
  const uint16_t entry = DECLARE_INTERNAL_FUNCTION(id, 0, 1, TC_BYTE);
  // The routine's one byte parameter has the id right after its entry. The code below counts it
  // down in place.
  const OPERAND_RECORD count = OPERAND_VAR(entry + 1, TC_BYTE);
  const uint16_t exit = NEW_LABEL(), loop = NEW_LABEL(), dec = NEW_LABEL();
  EXPR_RECORD r;
  EXPR_INIT_LARGE(r);
  EMIT_CGEN(r, 6, 1);
  if (plan.overhead_units != 0) {
    // Takes the cost of call, entry and exit off the count. SUBWF leaves carry set when nothing
    // was borrowed, so a count smaller than the overhead clears it and goes straight to the exit.
    Literal(r, IC_MOVLW, plan.overhead_units);
    Mach(r, IC_SUBWF_F, count);
    EMIT_MACH_CODE_BIT(r, IC_BTFSS, StatusRegister(), kCarryBit);
    EMIT_GOTO(r, exit);
  }
  // count := count div b.
  const int shifts = plan.units_per_pass == 8 ? 3 : plan.units_per_pass == 4 ? 2 : plan.units_per_pass == 2 ? 1 : 0;
  // RRF moves the bit that falls out into carry and the next RRF brings it back in at the top.
  // Clearing the low bits first keeps those carries 0. With three shifts, 183 is masked to 176 and
  // ends as 22, which is 183 div 8. A single shift needs no mask, as its carry is not used again.
  if (shifts > 1) {
    Literal(r, IC_MOVLW, (0xFF << shifts) & 0xFF);
    Mach(r, IC_ANDWF_F, count);
  }
  if (shifts > 0) EMIT_MACH_CODE_BIT(r, IC_BCF, StatusRegister(), kCarryBit);
  for (int k = 0; k < shifts; ++k) Mach(r, IC_RRF_F, count);
  // Moving the count to W sets the zero flag. A count of 0 must leave here, or the DECFSZ at the
  // end would wrap it to 255.
  Mach(r, IC_MOVF_W, count);
  EMIT_MACH_CODE_BIT(r, IC_BTFSC, StatusRegister(), kZeroFlagBit);
  EMIT_GOTO(r, exit);
  int c = plan.pass_cycles;
  // With short passes the routine enters at the decrement, so the first count runs without the
  // pass body.
  if (c < 10) EMIT_GOTO(r, dec);
  // The pass body: c cycles less the closing DECFSZ and GOTO (and CLRWDT).
  c = c >= 3 ? c - 3 : 0;
  if (c > 0 && wdt) --c;
  EMIT_LABEL(r, loop);
  const int long_pass = wdt ? kLongPassWatchdog : kLongPass;
  // Beyond 771 cycles the short countdown and the small in-line rest no longer reach. At 20 MHz a
  // millisecond pass has 5000 cycles, 4997 after the closing three: six long passes take 771 * 6 +
  // 1 = 4627 and a countdown of 123 takes the remaining 370.
  if (c > kLongPass) {
    const int n = std::min((c - 1) / long_pass, 255);
    const uint16_t big1 = NEW_LABEL(), big2 = NEW_LABEL();
    Literal(r, IC_MOVLW, n);
    Mach(r, IC_MOVWF, DelayScratch(kDelayScratch2));
    EMIT_LABEL(r, big1);
    if (wdt) {
      Literal(r, IC_MOVLW, kLongInnerWatchdog);
      Mach(r, IC_MOVWF, DelayScratch(kDelayScratch1));
      EMIT_LABEL(r, big2);
      Bare(r, IC_CLRWDT);
    } else {
      // Cleared to 0, the inner counter runs its full 256 passes and needs one instruction to load
      // instead of two.
      Mach(r, IC_CLRF, DelayScratch(kDelayScratch1));
      EMIT_LABEL(r, big2);
    }
    Mach(r, IC_DECFSZ_F, DelayScratch(kDelayScratch1));
    EMIT_GOTO(r, big2);
    Mach(r, IC_DECFSZ_F, DelayScratch(kDelayScratch2));
    EMIT_GOTO(r, big1);
    // The extra 1 is the two-cycle load of the outer counter, less the cycle saved when its last
    // DECFSZ skips the GOTO.
    c -= long_pass * n + 1;
  }
  if (c > 5) {
    // The cap matters at the top of the range: c = 771 would ask for 256, so 255 passes take 766
    // cycles and the last 5 are written in line.
    const int s = std::min((c - 1) / 3, kShortLoopLimit);
    CountDown(r, kDelayScratch1, s);
    c -= 3 * s + 1;
  }
  if (c > 0) EMIT_DELAY_CYCLES(r, c);
  if (wdt) Bare(r, IC_CLRWDT);
  EMIT_LABEL(r, dec);
  Mach(r, IC_DECFSZ_F, count);
  EMIT_GOTO(r, loop);
  EMIT_LABEL(r, exit);
  EMIT_CGEN(r, 6, 0);
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_FUNCTION_BODY(id, 0, 0, line, r, status, kRoutine, 0);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, name);
  return id;
}

// Fuse names of the directive that our #fuses vocabulary spells otherwise.
const std::vector<std::pair<std::string, std::string>>& FuseAliases() {
  static const std::vector<std::pair<std::string, std::string>> aliases = {
      {"IOSC4", "IOSCFS_4"}, {"IOSC8", "IOSCFS_8"}, {"RC", "EXTRC"}, {"RC_IO", "EXTRC_IO"}};
  return aliases;
}

// The part's name of a directive fuse name; "" when the part has neither.
std::string PartFuseName(const std::string& name) {
  const OSCILLATOR_FUSES& fuses = DELAY_FUSE_TABLE();
  if (fuses.state(name) > 0) return name;
  for (const auto& [ours, alias] : FuseAliases())
    if (ours == name && fuses.state(alias) > 0) return alias;
  return "";
}

bool FuseExists(const std::string& name) { return !PartFuseName(name).empty(); }
uint8_t FuseState(const std::string& name) {
  const std::string part = PartFuseName(name);
  return part.empty() ? 0 : DELAY_FUSE_TABLE().state(part);
}

// Applies each name of a comma list the part has; others change nothing.
void SetFuse(const std::string& list) {
  size_t from = 0;
  while (from <= list.size()) {
    // Without a further comma the end of the list closes the last name, and the next start then
    // lies past the end and stops the loop.
    const size_t comma = std::min(list.find(',', from), list.size());
    const std::string part = PartFuseName(list.substr(from, comma - from));
    if (!part.empty()) DELAY_FUSE_TABLE().apply(part);
    from = comma + 1;
  }
}

// The first of the names that exists, applied; false when none does.
bool SetFirstExisting(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (FuseExists(name)) return SetFuse(name), true;
  return false;
}

// Accepts 7 percent to either side: for 8 MHz that is 7440000 to 8560000. So 31250 also matches
// the 31000 entry.
bool CloseTo(uint32_t f, uint32_t nominal) {
  return f >= uint32_t(std::lround(nominal * 0.93)) && f <= uint32_t(std::lround(nominal * 1.07));
}

// True when a speed fuse for the internal frequency was chosen.
bool SelectInternalOscFuses(uint32_t internal) {
  static const std::vector<std::pair<uint32_t, const char*>> speeds = {
      {125000, "INT125KHZ"}, {31000, "INT31KHZ"},   {62000, "INT62KHZ"},  {125000, "INT125KHZ"},
      {250000, "INT250KHZ"}, {500000, "INT500KHZ"}, {1000000, "INT1MHZ"}, {2000000, "INT2MHZ"},
      {4000000, "INT4MHZ"},  {4000000, "IOSC4"},    {8000000, "IOSC8"}};
  bool chosen = false;
  // The first entry that both matches and exists on the part wins, so IOSC4 is reached only when
  // INT4MHZ is missing.
  for (const auto& [f, name] : speeds) {
    if (CloseTo(internal, f) && FuseExists(name)) {
      SetFuse(name);
      chosen = true;
      break;
    }
  }
  // The internal oscillator itself must be selectable even if no speed fuse fitted. The variant
  // named INTRC_IO is preferred to plain INTRC.
  if (!SetFirstExisting({"INTRC_IO", "INTRC"})) throw Ecerror(kOptionInvalid, "No Internal Osc");
  return chosen;
}

void SelectCrystalOscFuses(uint32_t f, bool ec) {
  const uint32_t clock = Clock();
  // A clock of four times the source needs the PLL; otherwise the two must be equal. With an 8 MHz
  // crystal and a 32 MHz clock, the X4 fuses are passed over because they stop at 4 MHz, and H4 is
  // required.
  if (clock == 4 * f) {
    if (ec && FuseExists("E4_IO")) return SetFuse("E4_IO");
    if (f <= 4000000 && SetFirstExisting({"X4_IO", "X4"})) return;
    if (!SetFirstExisting({"H4"})) throw Ecerror(kOptionInvalid, "No PLL");
    return;
  }
  if (clock != f) throw Ecerror(kOptionInvalid, "Invalid combination");
  if (FuseExists("LP") && f <= 200000) return SetFuse("LP");
  if (ec && SetFirstExisting({"EC_IO", "EC"})) return;
  if (FuseExists("XT") && f <= 4000000) return SetFuse("XT");
  // The last choice raises nothing: SetFuse ignores a name the part does not have.
  SetFuse("HS");
}

bool SelectUsbPllFuses(const DELAY_CLOCK_OPTIONS& o, uint32_t f) {
  if (f > 0 || o.internal > 0) SetFuse("USBDIV");
  static const std::vector<std::pair<uint32_t, const char*>> dividers = {
      {4000000, "PLL1"},  {8000000, "PLL2"},  {12000000, "PLL3"},  {16000000, "PLL4"},
      {20000000, "PLL5"}, {24000000, "PLL6"}, {40000000, "PLL10"}, {48000000, "PLL12"}};
  // The number in each name is the source frequency divided by 4 MHz, so a 20 MHz crystal takes
  // PLL5. A frequency outside the table sets no divider.
  for (const auto& [frequency, name] : dividers)
    if (f == frequency) SetFuse(name);
  std::string pll, plain;
  if (o.oscillator > 0) {
    pll = FuseExists("ECPIO") ? "ECPIO" : "EC_IO";
    plain = "ECIO";
  } else if (f <= 4000000) {
    pll = "XTPLL", plain = "XT";
  } else {
    pll = FuseState("HSPLL") > 0 ? "HSPLL" : "H4_SW";
    plain = "HS";
  }
  if (f > 0) {
    const uint32_t clock = Clock();
    const std::vector<std::pair<uint32_t, std::string>> divisions = {
        {48000000, "CPUDIV1," + pll}, {32000000, "CPUDIV2," + pll}, {24000000, "CPUDIV3," + pll},
        {12000000, "CPUDIV4," + pll}, {f, "CPUDIV1," + plain},      {f / 2, "CPUDIV2," + plain},
        {f / 3, "CPUDIV3," + plain},  {f / 4, "CPUDIV4," + plain}};
    // The PLL rows come before those that divide the source directly, and the first match ends the
    // search. A 20 MHz crystal with a 48 MHz clock gives CPUDIV1 and HSPLL; with a 10 MHz clock it
    // gives CPUDIV2 and HS.
    for (const auto& [frequency, fuses] : divisions)
      if (clock == frequency) {
        SetFuse(fuses);
        break;
      }
  }
  return o.internal > 0 && SelectInternalOscFuses(o.internal);
}

}  // namespace

bool SELECT_OSCILLATOR_FUSES(const DELAY_CLOCK_OPTIONS& o) {
  // SettleClock lets through at most one kind of oscillator, so the sum is simply whichever of the
  // two was given, or 0.
  const uint32_t f = o.crystal + o.oscillator;
  const uint8_t format = DELAY_FUSE_TABLE().format();
  // The presence of PLL1 marks the parts that go through the USB divider tables, and it is tested
  // before the format codes.
  if (FuseExists("PLL1")) return SelectUsbPllFuses(o, f);
  if (format == 11) return false;
  if (format == 12 && (o.internal == 31000 || o.internal == 31250)) return false;
  if (format == 12 || format == 13) {
    const uint32_t clock = Clock();
    if (clock == 4 * f) SetFuse(o.crystal > 0 ? "HSPLL" : "ECPLL");
    else if (clock == f) {
      if (FuseExists("LP") && f <= 200000) SetFuse("LP");
      else if (FuseExists("XT") && f <= 4000000) SetFuse("XT");
      else SetFuse("HS");
    }
    return false;
  }
  // The comma operator runs the selection and then returns false, since only a speed fuse of the
  // internal oscillator counts as chosen.
  if (o.crystal > 0) return SelectCrystalOscFuses(f, false), false;
  if (o.oscillator > 0) return SelectCrystalOscFuses(f, true), false;
  if (o.rc > 0) return SetFirstExisting({"ER_IO", "ER", "RC_IO", "RC"}), false;
  if (o.internal > 0) return SelectInternalOscFuses(o.internal);
  return false;
}

void CHECK_INTERNAL_FREQUENCY(bool first_directive, bool speed_fuse_chosen) {
  const uint8_t format = DELAY_FUSE_TABLE().format();
  if (!first_directive || format == 0 || format == 6) return;
  // State 2 means selected, so the check applies only when one of the internal oscillator fuses is
  // in force.
  if (FuseState("INTRC") != 2 && FuseState("INTRC_IO") != 2) return;
  const uint32_t clock = Clock();
  const auto any_close = [clock](std::initializer_list<uint32_t> list) {
    for (uint32_t f : list)
      if (CloseTo(clock, f)) return true;
    return false;
  };
  // For this format the clock alone decides the PLL fuse, and a frequency near none of the listed
  // values is an error even when a speed fuse was chosen.
  if (format == 15) {
    if (any_close({62500, 125000, 250000, 500000})) return SetFuse("NOPLLEN");
    if (any_close({2000000, 4000000, 8000000, 16000000})) return SetFuse("PLLEN");
    throw Ecerror(kOptionInvalid, "Internal Osc Freq Wrong");
  }
  if (any_close({31250, 125000, 250000, 500000, 1000000, 2000000, 4000000, 8000000})) return;
  if (format == 10 && any_close({48000})) return;
  if (format == 7 && any_close({16000000, 32000000})) return;
  if (format == 14 && any_close({16000000, 32000000, 64000000})) return;
  // A frequency outside the lists still passes if it led to a speed fuse.
  if (!speed_fuse_chosen) throw Ecerror(kOptionInvalid, "Internal Osc Freq Wrong");
}

namespace {

// Reads the options up to the closing ")"; raises 49 without it, 91 for
// text after it.
DELAY_CLOCK_OPTIONS ReadDelayOptions(std::string text) {
  DELAY_CLOCK_OPTIONS o;
  bool closed = false;
  while (!text.empty() && !closed) {
    if (text == ")") {
      text.clear();
      closed = true;
      break;
    }
    std::string word;
    char stop = 0;
    SCAN_OPTION_VALUE(text, "=,)", stop, word);
    // An option without "=" counts as 1, the mark for "given without a frequency" that SettleClock
    // later replaces.
    uint32_t value = 1;
    if (stop == '=') {
      const size_t before = text.size();
      const std::string rest = text;
      value = uint32_t(std::max(0, PARSE_OPTION_NUMBER(text, ",)N")));
      const size_t used = before - text.size();
      // The number parser may have consumed the closing parenthesis along with the value. Looking
      // at the last character it used shows whether the list has ended.
      closed = used > 0 && rest[used - 1] == ')';
    } else {
      closed = stop == ')';
    }
    if (word == "RESTART_WDT") State().restart_wdt = true;
    else if (word == "CLOCK") {
      // The clock is written to the shared library state, not to the options. CLOCK without a
      // value leaves the earlier frequency in place.
      if (stop == '=') LIBRARY_STATE().clock_frequency = value;
    } else if (word == "CRYSTAL" || word == "XTAL") o.crystal = value;
    else if (word == "OSCILLATOR" || word == "OSC") o.oscillator = value;
    else if (word == "INTERNAL" || word == "INT") o.internal = value;
    else if (word == "RC") o.rc = value;
  }
  if (!closed) throw Ecerror(kExpectingCloseParen, "");
  CHECK_OPTION_END(text);
  return o;
}

// Steps 1 to 3 of settling the clock from the options.
void SettleClock(DELAY_CLOCK_OPTIONS& o) {
  if ((o.crystal > 0) + (o.oscillator > 0) + (o.internal > 0) + (o.rc > 0) > 1)
    throw Ecerror(kOptionInvalid, "Invalid combination");
  uint32_t& clock = LIBRARY_STATE().clock_frequency;
  // INTERNAL alone with no clock known: the default frequency comes from the part's format, and
  // the code further down then makes it the clock.
  if (clock == 0 && o.internal == 1) {
    const uint8_t format = DELAY_FUSE_TABLE().format();
    if (format == 2 || format == 4 || format == 5 || format == 8) o.internal = 8000000;
    else if (format == 7) o.internal = 32000000;
    else if (FuseExists("INTRC")) o.internal = 4000000;
    else throw Ecerror(kOptionInvalid, "No internal clock");
  }
  // A known clock fills in the kinds given without a frequency. With no clock yet, the frequency
  // given for an oscillator becomes the clock, so CRYSTAL=20000000 alone is enough. RC alone stays
  // at 1 and ends in the error below.
  if (clock > 0) {
    for (uint32_t* v : {&o.oscillator, &o.rc, &o.internal, &o.crystal})
      if (*v == 1) *v = clock;
  } else {
    for (uint32_t v : {o.oscillator, o.rc, o.internal, o.crystal})
      if (v > 1) clock = v;
  }
  if (clock == 0) throw Ecerror(kOptionInvalid, "No clock");
}

}  // namespace

void EMIT_DELAY_CYCLES(EXPR_RECORD& record, int32_t n) {
  if (n >= kDelayCyclesLimit) throw Ecerror(kExpectingConstantOrVariable, "");
  // Counted code: the peephole must not shorten it.
  EMIT_CGEN(record, 6, 1);
  // CountDown takes 3k + 1 cycles, so the 1 comes off before dividing. For n = 12, k = 3 waits 10
  // cycles and the rest of 2 becomes one jump. The largest wait, 765, gives k = 254 and also a
  // rest of 2.
  if (n > 6) {
    CountDown(record, kDelayScratch1, (n - 1) / 3);
    n = (n - 1) % 3;
  }
  if (n > 0) ShortWait(record, n);
  EMIT_CGEN(record, 6, 0);
  EMIT_RESULT_IN_W(record, TC_BYTE);
}

void GEN_DELAY_US(EXPR_RECORD& record, const OPERAND_RECORD* arguments) {
  const OPERAND_RECORD& a = arguments[0];
  if (!IsVariable(a) && a.kind != OK_CONST) throw Ecerror(kExpectingConstantOrVariable, "");
  EMIT_CGEN(record, 6, 1);
  // A variable can only go through the routine, whereas a constant is cut to 16 bits and split by
  // size.
  if (IsVariable(a)) VariableDelay(record, State().us_routine, a);
  else DELAY_US_CONSTANT(record, uint16_t(a.value));
  EMIT_CGEN(record, 6, 0);
}

DELAY_ROUTINE_PLAN PLAN_DELAY_ROUTINE(double x) {
  DELAY_ROUTINE_PLAN plan;
  int b = 1;
  // With ten or more cycles per unit, rounding is off by at most half a cycle in ten, so one unit
  // per pass will do. For smaller x, several units may share a pass: at x = 1.25, four units make
  // exactly 5 cycles.
  if (x < 10) {
    double best = 2;
    for (int candidate : {1, 2, 4, 8}) {
      const double d = Distance(candidate * x);
      // The strict comparison keeps the smallest candidate among equals.
      if (d < best) best = d, b = candidate;
    }
  }
  int c = RoundHalfEven(b * x);
  // A pass cannot be shorter than its own DECFSZ and GOTO, so very short ones are doubled together
  // with their units. At x = 1 (4 MHz), b and c both go from 1 to 2 to 4.
  if (c < 2 && b < 8) c *= 2, b *= 2;
  if (c < 3 && b < 8) c *= 2, b *= 2;
  plan.units_per_pass = b;
  plan.pass_cycles = c;
  // More units per pass lengthen the entry code: for b = 2 the BCF and one RRF add 2 cycles to 13,
  // and for b = 4 the mask and a second RRF bring it to 18.
  plan.overhead = b == 1 ? 13 : b == 2 ? 15 : b == 4 ? 18 : 20;
  plan.overhead_units = x > 0 ? std::min(RoundHalfEven(plan.overhead / x), 255) : 255;
  return plan;
}

void SPLIT_DELAY_COUNT(uint16_t total, uint16_t& outer, uint16_t& inner, uint16_t correction) {
  inner = 1;
  // Looks for the largest exact divisor that fits a byte, so nothing is left over: 1000 gives 4 *
  // 250.
  for (uint16_t d = 255; d >= 2; --d)
    if (total % d == 0) {
      inner = d;
      break;
    }
  outer = uint16_t(total / inner);
  // No exact split fits, so the divisor with the smallest remainder is taken. For 1009 that is
  // 252: 4 * 252 = 1008, leaving 1 for the caller. From 65280 up even 255 gives an outer count
  // above 255, and the error is raised.
  if (outer > 255) {
    uint16_t best = 255, choice = 255;
    for (uint16_t d = 255; d >= 2; --d) {
      if (total % d == 0 || total / d > 255) continue;
      const uint16_t remainder = uint16_t(total - (total / d) * d);
      if (remainder < best) best = remainder, choice = d;
    }
    inner = choice;
    outer = uint16_t(total / inner);
    if (outer > 255) throw Ecerror(kConstantOutOfRange, std::to_string(outer) + " is not 0..255");
  }
  // outer x inner never passes the total: the caller waits the rest.
  if (inner > correction) inner = uint16_t(inner - correction);
}

OSCILLATOR_FUSES& DELAY_FUSE_TABLE() {
  static OSCILLATOR_FUSES table = CurrentPartFuses();
  return table;
}

void ResetDelayFuseTable() { DELAY_FUSE_TABLE() = CurrentPartFuses(); }

// Order matters here. The options set the clock and the watchdog flag, both routines are built
// from these, and the fuses are chosen last, against the settled clock. The generators then find
// the new routine ids in the shared state.
void USE_DELAY_DIRECTIVE(const std::string& options, uint32_t line) {
  DelayState& s = State();
  BUILTIN_LIBRARY_STATE& library = LIBRARY_STATE();
  // A clock of 0 means that no directive has set one yet, so numbering starts again and this
  // directive counts as the first.
  if (library.clock_frequency == 0) s.serial = 1;
  s.restart_wdt = false;
  DELAY_CLOCK_OPTIONS o = ReadDelayOptions(options);
  SettleClock(o);
  const std::string serial = std::to_string(s.serial);
  // Kept as a double so that the cycles per microsecond keep their fraction: 10 MHz gives 2.5.
  const double clock = library.clock_frequency;
  REGISTER_BUILTIN_EX(GEN_DELAY_MS, "DELAY_MS", 1, 0, "");
  s.ms_routine = BUILD_DELAY_ROUTINE("@delay_ms" + serial, line, clock / 4000);
  REGISTER_BUILTIN_EX(DELAY_US_HANDLER, "DELAY_US", 1, 0, "");
  s.us_routine = BUILD_DELAY_ROUTINE("@delay_us" + serial, line, clock / 4000000);
  ++s.serial;
  // The serial has already been advanced, so 2 means this was the first directive. The fuses are
  // selected while the arguments are evaluated, so the check sees their new state.
  CHECK_INTERNAL_FREQUENCY(s.serial == 2, SELECT_OSCILLATOR_FUSES(o));
}

void InstallDelayBuiltins() {
  // DELAY_CYCLES counts bare cycles and needs no clock, so it is registered at installation, while
  // DELAY_MS and DELAY_US are registered by the directive.
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, {"DELAY_CYCLES", GEN_DELAY_CYCLES, 1, 0, "", {}});
  SET_USE_HANDLER("DELAY",
                  [](const std::string&, const std::string& rest, uint32_t line) { USE_DELAY_DIRECTIVE(rest, line); });
}

}  // namespace lusk
