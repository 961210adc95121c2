// The Timers and KESHTimers pages.
#include <algorithm>

#include "teskwiz_pages.h"
#include "twiz_period.h"
#include "utility.h"

namespace wiz {

namespace {

// Keeps the two timer pages in step with the chosen part and clock, then writes their setup calls.
// The update functions derive enable flags, input frequencies and period captions from
// WizardState. The generators read that same state and return text for section 3 only. An update
// has to run before its generator, because the generators test flags such as timer1BoxEnabled and
// t1sync.enabled that the updates set. Times are based on InstructionClock, except where an
// external input keeps the frequency already stored.
constexpr const char* kTimer0Hint = "Hint: Timer0 prescale is set to 1 for WDT prescale other than 18ms";

bool IsPic18(const WizardState& s) { return s.CurrentChip.FamilyCode() == kx::kFamilyPic18; }

// An index outside 0 to 2, such as -1 for no selection, counts as prescale 1, so the captions and
// the generated divisor stay defined.
int PrescaleOf(int index) {
  static const int kPrescales[3] = {1, 4, 16};
  return index >= 0 && index < 3 ? kPrescales[index] : 1;
}

// Period and interrupt times of Timer 2 or 4 on the instruction clock.
void PeriodTimes(long long clock, int prescale, int period, int postscale, std::string& periodText,
                 std::string& interruptText) {
  // The timer counts from 0 up to and including the period value, hence the + 1. With prescale 4,
  // period 249 and postscale 2 that is 4 * 250 = 1000 clocks per period and 2000 per interrupt, or
  // 0.2 ms and 0.4 ms at 5 MHz. The cast widens the product before it is multiplied.
  periodText = PeriodText(clock, int64_t(prescale) * (period + 1));
  interruptText = PeriodText(clock, int64_t(prescale) * (period + 1) * postscale);
}

void Timer0Captions(WizardState& s) {
  TimersPage& t = s.timers;
  for (int k = 0; k <= 8; ++k) t.t0resbox.items[size_t(k)] = PeriodText(t.frequency0, int64_t(1) << k);
  // In 64 bits: the frequency times 100 overflows 32 bits above 21.47 MHz.
  int64_t p = int64_t(t.frequency0) * 100;
  const int r = std::max(t.t0resbox.index, 0);
  // An enabled but unchecked 8-bit box means a 16-bit count of 65536; otherwise the count is 256.
  // The result is overflows per second times 100, so 1000000000 / p comes out in tenths of a
  // microsecond. At 5 MHz and divisor 1, p is 500000000 / 256 = 1953125 and the overflow is 512,
  // meaning 51.2 us.
  p = (t.np_rtcc8bit.enabled && !t.np_rtcc8bit.checked) ? p / 65536 / (int64_t(1) << r) : p / 256 / (int64_t(1) << r);
  // A low or zero frequency truncates to 0 here, which would make the division below divide by
  // zero.
  if (p == 0) p = 1;
  t.overflow0 = FormatPeriod(1000000000 / p);
}

void Timer1State(WizardState& s) {
  TimersPage& t = s.timers;
  const long long f = InstructionClock(s);
  const std::string mode = t.t1mode.Text();
  if (mode == "External") {
    // frequency1 is left alone for an external input, since the wizard cannot derive it from the
    // oscillator.
    t.frequency1LabelEnabled = t.frequency1Enabled = t.t1clockout.enabled = t.t1sync.enabled = true;
  } else {
    t.frequency1 = f;
    const bool internal = mode == "Internal";
    t.t1group.enabled = t.frequency1LabelEnabled = internal;
    t.frequency1Enabled = t.t1clockout.enabled = t.t1sync.enabled = false;
    if (internal) t.t1clockout.checked = t.t1sync.checked = false;
  }
  for (int k = 0; k < 4; ++k) {
    t.t1group.items[size_t(k)] = PeriodText(t.frequency1, int64_t(1) << k);
    // A 16-bit timer overflows after 65536 ticks. At 1 MHz with divisor 8 (k = 3) that is 524288
    // clocks, about 524 ms.
    t.t1int[size_t(k)] = PeriodText(t.frequency1, 65536 * (int64_t(1) << k));
  }
}

}  // namespace

// A PIC instruction cycle takes four oscillator clocks, so 20 MHz gives 5000000. The division
// truncates, and a clock below 4 Hz gives 0.
long long InstructionClock(const WizardState& s) { return s.general.np_clock / 4; }

int Timer2Prescale(const TimersPage& t) { return PrescaleOf(t.t2resolution.index); }

void update_timers_page(WizardState& s) {
  TimersPage& t = s.timers;
  const kx::TChipRecord& chip = s.CurrentChip;
  const bool pic18 = IsPic18(s);
  t.np_rtccoff.enabled = t.np_rtcc8bit.enabled = pic18;
  t.t0srcbox.enabled = t.t0resbox.enabled = t.t0LabelsEnabled = true;
  // This must follow the two lines above, which switch the same controls on. Timer0Captions later
  // reads np_rtcc8bit.enabled to choose the counter width.
  if (pic18 && t.np_rtccoff.checked) t.t0srcbox.enabled = t.t0resbox.enabled = t.t0LabelsEnabled = t.np_rtcc8bit.enabled = false;
  const bool internal = t.t0srcbox.index <= 0;
  t.frequency0Enabled = !internal;
  // Set before Timer0Captions runs, because the captions use frequency0. With an external source
  // the stored value is kept.
  if (internal) t.frequency0 = InstructionClock(s);
  t.timer1BoxEnabled = chip.U8(periph::kTimer1) != 0;
  t.timer2BoxEnabled = chip.U8(periph::kTimer2) != 0;
  t.wdtconBox.visible = chip.U8(periph::kWdtControl) != 0 && !pic18;
  for (int i = 0; i < 8; ++i) t.wdtsbox.items[size_t(i)] = std::to_string(18 << i) + " ms";
  for (int i = 0; i < 12; ++i)
    t.wdtconBox.items[size_t(i)] = i < 4 ? "Div by " + std::to_string(16 >> i) : "Times " + std::to_string(1 << (i - 4));
  if (pic18) {
    t.wdtsbox.enabled = !t.nowdt.checked;
  } else {
    t.wdtsbox.enabled = !t.nowdt.checked;
    t.t0resbox.enabled = true;
    // On these parts Timer 0 and the watchdog share one prescaler, so only one of them may divide.
    // Switching the watchdog off resets its choice first, which also keeps the hint from
    // appearing. In a conflict the watchdog wins and Timer 0 falls back to index 0, so the next
    // update finds no conflict and does not repeat the message. All this precedes Timer0Captions,
    // whose overflow time depends on the index.
    if (t.nowdt.checked) t.wdtsbox.index = 0;
    if (t.wdtsbox.index > 0 && t.t0resbox.index > 0) kx::ShowXMessageBox(kTimer0Hint, kWizardCaption, 1);
    if (!t.nowdt.checked && t.wdtsbox.index > 0) t.t0resbox.index = 0;
  }
  Timer0Captions(s);
  Timer1State(s);
  t.t2resolution.enabled = t.t2enabled.checked;
  // Timer 2 counts the instruction clock, whatever Timer 1's input.
  for (int k = 0; k < 3; ++k) t.t2resolution.items[size_t(k)] = PeriodText(InstructionClock(s), PrescaleOf(k));
  t2pChange(s);
}

void t2pChange(WizardState& s) {
  TimersPage& t = s.timers;
  PeriodTimes(InstructionClock(s), Timer2Prescale(t), t.t2p, t.t2i, t.t2ptime, t.t2itime);
}

void update_keshtimers_page(WizardState& s) {
  KeshTimersPage& k = s.keshtimers;
  const bool pic18 = IsPic18(s);
  k.timer3BoxEnabled = k.t3_mode.enabled = k.t3_res.enabled = k.t3intEnabled = pic18;
  k.t3frelEnabled = k.frequency3Enabled = false;
  k.timer4BoxVisible = pic18 && s.CurrentChip.U8(periph::kTimer4) != 0;
  if (k.timer3BoxEnabled) {
    const long long clock = InstructionClock(s);
    // Mode 0 switches the timer off and mode 1 runs it from the instruction clock. The remaining
    // modes take an external input, so frequency3 becomes editable and keeps its stored value for
    // the captions below.
    switch (k.t3_mode.index) {
      case 0:
        k.t3frelEnabled = k.t3_res.enabled = k.frequency3Enabled = k.t3intEnabled = false;
        k.frequency3 = clock;
        break;
      case 1:
        k.t3frelEnabled = k.t3intEnabled = true;
        k.frequency3 = clock;
        break;
      default:
        k.t3frelEnabled = k.frequency3Enabled = k.t3intEnabled = true;
    }
    const long long f3 = k.frequency3;
    for (int i = 0; i < 4; ++i) {
      k.t3_res.items[size_t(i)] = PeriodText(f3, int64_t(1) << i);
      k.t3int[size_t(i)] = PeriodText(f3, 65536 * (int64_t(1) << i));
    }
  }
  k.t4resolution.enabled = k.t4enabled.checked;
  // Timer 4 counts the instruction clock, whatever Timer 3's input.
  for (int i = 0; i < 3; ++i) k.t4resolution.items[size_t(i)] = PeriodText(InstructionClock(s), PrescaleOf(i));
  t4pChange(s);
}

void t4pChange(WizardState& s) {
  KeshTimersPage& k = s.keshtimers;
  PeriodTimes(InstructionClock(s), PrescaleOf(k.t4resolution.index), k.t4p, k.t4i, k.t4ptime, k.t4itime);
}

std::string GenerateTimersSection(WizardState& s, int section) {
  if (section != 3) return {};
  const TimersPage& t = s.timers;
  const kx::TChipRecord& chip = s.CurrentChip;
  static const char* const kSources[3] = {"   setup_timer_0(RTCC_INTERNAL", "   setup_timer_0(RTCC_EXT_L_TO_H",
                                          "   setup_timer_0(RTCC_EXT_H_TO_L"};
  const std::string source = kSources[std::clamp(t.t0srcbox.index, 0, 2)];
  const int res = std::clamp(t.t0resbox.index, 0, 8);
  std::string out;
  if (IsPic18(s)) {
    out += std::string(t.nowdt.checked ? "   setup_wdt(WDT_OFF);" : "   setup_wdt(WDT_ON);") + kCrLf;
    out += t.np_rtccoff.checked ? std::string("   setup_timer_0(RTCC_OFF") : source;
    if (!t.np_rtccoff.checked && res > 0) out += "|RTCC_DIV_" + std::to_string(1 << res);
    if (t.np_rtcc8bit.checked) out += "|RTCC_8_bit";
    out += std::string(");") + kCrLf;
  } else {
    // The divisor is written even when it is 1, and no line end follows, so setup_wdt shares the
    // line. Source 0, divisor index 0 and watchdog index 2 give
    // "setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);setup_wdt(WDT_72MS);", since 18 << 2 is 72.
    out += source + "|RTCC_DIV_" + std::to_string(1 << res) + ");";
    if (!t.nowdt.checked) {
      out += "setup_wdt(WDT_" + std::to_string(18 << std::clamp(t.wdtsbox.index, 0, 7)) + "MS";
      static const char* const kWdtcon[12] = {"|WDT_DIV_16",  "|WDT_DIV_8",   "|WDT_DIV_4",    "|WDT_DIV_2",
                                              "|WDT_TIMES_1", "|WDT_TIMES_2", "|WDT_TIMES_4",  "|WDT_TIMES_8",
                                              "|WDT_TIMES_16", "|WDT_TIMES_32", "|WDT_TIMES_64", "|WDT_TIMES_128"};
      const int con = t.wdtconBox.index;
      // The range test, unlike the clamps elsewhere, lets a missing selection add no option at
      // all.
      if (chip.U8(periph::kWdtControl) != 0 && con >= 0 && con < 12) out += kWdtcon[con];
      out += ");";
    }
    out += kCrLf;
  }
  if (t.timer1BoxEnabled && chip.U8(periph::kTimer1) != 0) {
    const std::string mode = t.t1mode.Text();
    if (mode == "Internal" || mode == "External") {
      out += mode == "Internal" ? "   setup_timer_1(T1_INTERNAL" : "   setup_timer_1(T1_EXTERNAL";
      out += "|T1_DIV_BY_" + std::to_string(1 << std::clamp(t.t1group.index, 0, 3));
      // Timer1State can disable this box without clearing its check mark, so the mark alone does
      // not prove the option applies.
      if (t.t1clockout.checked && t.t1clockout.enabled) out += "|T1_CLK_OUT";
      if (t.t1sync.checked && t.t1sync.enabled) out += "|T1_EXTERNAL_SYNC";
      out += ");";
    } else {
      out += "   setup_timer_1(T1_DISABLED);";
    }
    out += kCrLf;
  }
  if (t.timer2BoxEnabled && chip.U8(periph::kTimer2) != 0) {
    if (t.t2enabled.checked)
      out += "   setup_timer_2(T2_DIV_BY_" + std::to_string(Timer2Prescale(t)) + "," + std::to_string(t.t2p) + "," +
             std::to_string(t.t2i) + ");";
    else
      out += "   setup_timer_2(T2_DISABLED,0,1);";
    out += kCrLf;
  }
  return out;
}

std::string GenerateKeshTimersSection(WizardState& s, int section) {
  if (section != 3 || !IsPic18(s)) return {};
  const KeshTimersPage& k = s.keshtimers;
  const kx::TChipRecord& chip = s.CurrentChip;
  std::string out;
  // timer3BoxEnabled reflects only the PIC18 family, so the part's own Timer 3 entry is tested as
  // well.
  if (k.timer3BoxEnabled && chip.U8(periph::kTimer3) != 0) {
    static const char* const kModes[4] = {"T3_DISABLED", "T3_INTERNAL", "T3_EXTERNAL", "T3_EXTERNAL_SYNC"};
    out += std::string("   setup_timer_3(") + kModes[std::clamp(k.t3_mode.index, 0, 3)] + "|T3_DIV_BY_" +
           std::to_string(1 << std::clamp(k.t3_res.index, 0, 3)) + ");" + kCrLf;
  }
  if (chip.U8(periph::kTimer4) != 0) {
    out += "   setup_timer_4(";
    if (k.t4enabled.checked)
      out += "T4_DIV_BY_" + std::to_string(PrescaleOf(k.t4resolution.index)) + "," + std::to_string(k.t4p) + "," +
             std::to_string(k.t4i) + ");";
    else
      out += "T4_DISABLED,0,1);";
    out += kCrLf;
  }
  return out;
}

}  // namespace wiz
