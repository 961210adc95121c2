// The PIC24 wizard's input capture and output compare/PWM pages.
#include <algorithm>
#include <cstdio>

#include "jaskwiz_pages.h"

namespace wiz {

namespace {

// Holds the settings of the capture and compare channels in one record per channel, while the
// page's controls show just the selected channel. A change handler first loads the record into the
// controls, then calls Update_label, which rebuilds the descriptive labels and stores the controls
// back into the record. GenerateCode reads the records, not the controls, so channels that are not
// on display are written too. Indexes from the records pass through Clamp before they pick a text,
// so an unset -1 counts as the first entry.
int Clamp(int value, size_t items) { return std::clamp(value, 0, int(items) - 1); }

}  // namespace

std::string FormatNoLeadingZero(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  // 0.25 becomes ".25", while 10.25 stays as it is.
  if (out.starts_with("0.")) out.erase(0, 1);
  return out;
}

// The limit of kMaxChannels keeps item numbers inside the record arrays, which GenerateCode
// indexes without a further check. A selection that still exists on the new part is kept;
// otherwise the first channel is taken, or -1 if there is none.
void FillChannels(ComboControl& combo, const kx::TChipRecord& chip, const char* prefix) {
  const int count = std::min<int>(chip.U8(pic24::kCaptureChannels), pic24::kMaxChannels);
  combo.items.clear();
  for (int n = 1; n <= count; ++n) combo.items.push_back(prefix + std::to_string(n));
  if (combo.index < 0 || combo.index >= count) combo.index = count ? 0 : -1;
}

// Input capture -------------------------------------------------------------

TSetupInputCapture::TSetupInputCapture(unsigned creationNumber) : TwizOpsPage("TSetupInputCapture", creationNumber) {}

void TSetupInputCapture::DeviceChanged() {
  FillChannels(CaptureX, Info.Chip, "CCP");
  // Called even when the selection did not move, to load the record of the channel that is now
  // selected.
  CaptureXChange(CaptureX.index);
  CapChkClick();
}

void TSetupInputCapture::CapChkClick() {
  CaptureXInput.enabled = CaptureXEdge.enabled = CaptureXTimer.enabled = CapChk.checked;
}

void TSetupInputCapture::CaptureXChange(int item) {
  // The index and the three combos must be set before Update_label runs, because it saves the
  // combos under this index. Calling it earlier would overwrite the new channel's record with the
  // old channel's settings.
  CaptureX.index = item;
  if (item >= 0 && item < pic24::kMaxChannels) {
    const CaptureRecord& r = CaptureChannels[size_t(item)];
    CaptureXInput.index = r.input;
    CaptureXEdge.index = r.edge;
    CaptureXTimer.index = r.timer;
  }
  Update_label();
}

void TSetupInputCapture::Update_label() {
  const std::string input = CaptureXInput.Text();
  const size_t blank = input.find(' ');
  // The edge name is put in at the first blank of the input text: "4th edge" with "rising" reads
  // "After 4th rising edge". The tail keeps its leading blank and is cut to 10 characters.
  const std::string head = blank == std::string::npos ? input : input.substr(0, blank + 1);
  const std::string tail = blank == std::string::npos ? "" : input.substr(blank, 10);
  CaptureLbl1 = "After " + head + CaptureXEdge.Text() + tail + ",  the timer " + std::to_string(CaptureXTimer.index + 2);
  CaptureLbl2 = "value is copied to the " + CaptureX.Text() + " holding register.";
  if (CaptureX.index >= 0 && CaptureX.index < pic24::kMaxChannels)
    CaptureChannels[size_t(CaptureX.index)] = {CaptureXInput.index, CaptureXEdge.index, CaptureXTimer.index};
}

void TSetupInputCapture::GenerateCode(TwizTemplateFile& templ) {
  if (!CapChk.checked) return;
  static const char* const kInputs[3] = {"", "CAPTURE_DIV_4 |", "CAPTURE_DIV_16 |"};
  static const char* const kEdges[3] = {"CAPTURE_FE |", "CAPTURE_RE |", "CAPTURE_EE |"};
  static const char* const kTimers[2] = {"CAPTURE_TIMER2", "CAPTURE_TIMER3"};
  std::string lines;
  for (size_t n = 1; n <= CaptureX.items.size(); ++n) {
    const CaptureRecord& r = CaptureChannels[n - 1];
    // Record {1, 1, 0} of channel 1 gives "setup_capture(1, CAPTURE_DIV_4 |CAPTURE_RE
    // |CAPTURE_TIMER2);". The separators are part of the table texts, and the empty first input
    // leaves no stray bar.
    lines += "   setup_capture(" + std::to_string(n) + ", " + kInputs[Clamp(r.input, 3)] + kEdges[Clamp(r.edge, 3)] +
             kTimers[Clamp(r.timer, 2)] + ");" + kCrLf;
  }
  AddLinesTag(templ, kMain2, lines);
}

// Output compare and PWM -------------------------------------------------------

TOutputCompare::TOutputCompare(unsigned creationNumber) : TwizOpsPage("TOutputCompare", creationNumber) {}

// Clock cycles per timer count before the prescaler; it scales both the frequency range and the
// actual frequency.
int TOutputCompare::ClockFactor() const { return Info.Chip.Name().starts_with("DSPIC30F") ? 4 : 2; }

void TOutputCompare::DeviceChanged() {
  FillChannels(OutputCompX, Info.Chip, "OC");
  Update_label();
  PwmChkClick();
}

void TOutputCompare::PwmChkClick() {
  CPSelect.enabled = CompTimer.enabled = CompMatch.enabled = PwmChk.checked;
  // Besides refreshing the labels, this stores the check box as the channel's use flag, which
  // decides whether GenerateCode writes the channel.
  Update_label();
}

void TOutputCompare::OutputCompXChange(int item) {
  // As on the capture page, the controls are loaded completely before PwmChkClick, whose
  // Update_label writes them back to the same record.
  OutputCompX.index = item;
  if (item >= 0 && item < pic24::kMaxChannels) {
    const CompareRecord& r = CompareChannels[size_t(item)];
    CPSelect.index = r.mode;
    CompTimer.index = r.timer;
    CompMatch.index = r.match;
    TimerSource.index = r.source;
    TimerRes.index = r.resolution;
    PwmDuty = r.duty;
    PWMFrequency = r.frequency;
    TimerPeriod = r.period;
    PwmChk.checked = r.use;
  }
  PwmChkClick();
}

double TOutputCompare::ActualFrequency() const {
  static const int kDivisors[4] = {1, 8, 64, 256};
  // The timer counts from 0 to the period, hence the + 1, which also keeps a period of 0 from
  // dividing by zero. A 20 MHz clock, factor 2, divisor 8 and period 249 give 20000000 / (2 * 8 *
  // 250) = 5000 Hz.
  const double divisor = double(ClockFactor()) * kDivisors[Clamp(TimerRes.index, 4)] * double(TimerPeriod + 1);
  return double(Info.Clock) / divisor;
}

void TOutputCompare::Update_label() {
  // Mode 1 is PWM; GenerateCode makes the same test on the stored mode.
  compareShown = CPSelect.index != 1;
  const double f = Info.Clock, k = ClockFactor();
  if (compareShown) {
    OutputCPLbl1 = "When timer " + std::to_string(CompTimer.index + 2) + " value is equal to the " + OutputCompX.Text() +
                   " holding register";
    OutputCPLbl2 = CompMatch.Text();
  } else {
    // The upper end is a period of one count without prescaling, the lower end 65536 counts at
    // divisor 256. For 20 MHz and factor 2 that is 10000000.00 Hz down to .60 Hz.
    PwmFreqRangeLbl = "Freq Range " + FormatNoLeadingZero(f / k, 2) + " Hz" + "   to  " +
                      FormatNoLeadingZero(f / (k * 65536 * 256), 2) + " Hz";
    PwmActualLbl = "Actual frequecny is       " + FormatNoLeadingZero(ActualFrequency(), 4) + " Hz";
  }
  if (OutputCompX.index >= 0 && OutputCompX.index < pic24::kMaxChannels)
    CompareChannels[size_t(OutputCompX.index)] = {CPSelect.index, CompTimer.index, CompMatch.index, TimerSource.index,
                                                  TimerRes.index,  PwmDuty,         PWMFrequency,    TimerPeriod,
                                                  PwmChk.checked};
}

void TOutputCompare::GenerateCode(TwizTemplateFile& templ) {
  static const char* const kMatches[5] = {"COMPARE_SET_ON_MATCH |", "COMPARE_CLR_ON_MATCH |", "COMPARE_TOGGEL |",
                                          "COMPARE_SINGLE_PULSE |", "COMPARE_CONT_PULSE |"};
  static const char* const kTimers[2] = {"COMPARE_TIMER2 );", "COMPARE_TIMER3 );"};
  static const char* const kSources[2] = {"TMR_INTERNAL | ", "TMR_EXTERNAL | "};
  static const char* const kDivisors[4] = {"TMR_DIV_BY_1", "TMR_DIV_BY_8", "TMR_DIV_BY_64", "TMR_DIV_BY_256"};
  std::string compare, pwm;
  for (size_t c = 1; c <= OutputCompX.items.size(); ++c) {
    const CompareRecord& r = CompareChannels[c - 1];
    if (!r.use) continue;
    const int timer = Clamp(r.timer, 2);
    // Timer index 0 means timer 2. With internal source, divisor index 1 and period 249 the line
    // reads "setup_timer2(TMR_INTERNAL | TMR_DIV_BY_8,249 );".
    const std::string timerLine = "   setup_timer" + std::to_string(timer + 2) + "(" + kSources[Clamp(r.source, 2)] +
                                  kDivisors[Clamp(r.resolution, 4)] + "," + std::to_string(r.period) + " );" + kCrLf;
    const std::string head = "   setup_compare(" + std::to_string(c) + ",";
    if (r.mode == 1)
      pwm += head + "COMPARE_PWM | " + kTimers[timer] + kCrLf + timerLine;
    else
      compare += head + kMatches[Clamp(r.match, 5)] + kTimers[timer] + kCrLf + timerLine;
  }
  // Compare channels come before PWM channels, whatever their numbers.
  AddLinesTag(templ, kMain1, compare + pwm);
}

}  // namespace wiz
