// The PIC24 wizard's watchdog/Timer1 page and its 16/32-bit timer pairs.
#include <algorithm>

#include "jaskwiz_pages.h"

namespace wiz {

namespace {

// Keeps the state and rules of the watchdog/Timer1 page and of the timer pairs, and writes their
// setup calls into the template. A change of part enters through DeviceChanged, which adapts
// labels and choices and then runs the click rule that sets the enabled flags. The timer page
// edits one pair at a time: its fields are a working copy of one of four records, and edits must
// be stored there because GenerateCode reads the records. PowerLabel multiplies the factor by a
// power of the base, so (4, 2, 8) gives "Div by 128".
std::string PowerLabel(long long base, int exponent, long long factor) {
  long long v = factor;
  for (int i = 0; i < exponent; ++i) v *= base;
  return "Div by " + std::to_string(v);
}

}  // namespace

// Watchdog and Timer1 ----------------------------------------------------

TWDTSetupPage::TWDTSetupPage(unsigned creationNumber) : TwizOpsPage("TWDTSetupPage", creationNumber) {
  // DeviceChanged overwrites these sixteen entries by index and never adds any, so they have to
  // exist from the start.
  for (int i = 1; i <= 16; ++i) WDTBoxB.items.push_back("1:" + std::to_string(i));
  WDTBoxB.index = 0;
}

// Goes by the start of the part name, in capitals. An empty name ends up in Other.
TWDTSetupPage::Family TWDTSetupPage::PartFamily() const {
  const std::string name = Info.Chip.Name();
  if (name.starts_with("DSPIC30F")) return Family::Dspic30;
  if (name.starts_with("DSPIC33F") || name.starts_with("PIC24H") || name.starts_with("PIC24F")) return Family::Wide;
  return Family::Other;
}

// A part of the Other family keeps the labels of the part before it; the enabled flags are
// refreshed in each case.
void TWDTSetupPage::DeviceChanged() {
  const Family family = PartFamily();
  if (family == Family::Dspic30) {
    boxACaption = "Prescaler A";
    boxBCaption = "Prescaler B";
    for (int i = 0; i < 4; ++i) {
      WDTBoxA.items[size_t(i)] = PowerLabel(8, i, 1);
      boxAShown[size_t(i)] = true;
    }
    for (int i = 0; i < 16; ++i) WDTBoxB.items[size_t(i)] = "Div by " + std::to_string(i + 1);
  } else if (family == Family::Wide) {
    const bool pic24f = Info.Chip.Name().starts_with("PIC24F");
    boxACaption = "Prescaler";
    boxBCaption = "Postscaler";
    // Just the two middle positions are used, so that the index still yields the right fuse number
    // in WatchdogFuses.
    boxAShown = {false, true, true, false};
    for (int i = 1; i <= 2; ++i)
      WDTBoxA.items[size_t(i)] = pic24f ? (i == 1 ? "5 bit Prescaler" : "7 bit Prescaler") : PowerLabel(4, i, 8);
    for (int i = 0; i < 16; ++i) WDTBoxB.items[size_t(i)] = PowerLabel(2, i, 1);
    // A choice among the hidden buttons moves to the first shown one.
    if (!boxAShown[size_t(std::clamp(WDTBoxA.index, 0, 3))]) WDTBoxA.index = 1;
  }
  UseWDTClick();
}

void TWDTSetupPage::UseWDTClick() {
  WDTBoxA.enabled = WDTBoxB.enabled = nowdt24.checked;
  // Index 0 is "TMR Disabled" and -1 means no choice; both leave the Timer1 options off.
  const bool running = Timer1Source.index == 1 || Timer1Source.index == 2;
  Timer1ResBox.enabled = T1ExternalSync.enabled = T1RTC.enabled = T1FrequencyEnabled = running;
}

std::string TWDTSetupPage::WatchdogFuses() const {
  // Clamping turns a missing choice (-1) into the first one and keeps the shift counts below
  // valid.
  const int a = std::clamp(WDTBoxA.index, 0, 3), b = std::clamp(WDTBoxB.index, 0, 15);
  switch (PartFamily()) {
    case Family::Dspic30:
      // The positions 2 and 4 give "WSPA64, WSPB5, ". The trailing comma lets further fuses follow
      // directly.
      return "WSPA" + std::to_string(1 << (3 * a)) + ", WSPB" + std::to_string(b + 1) + ", ";
    case Family::Wide:
      // Position 1 gives 8 << 2 = 32 and position 2 gives 128, matching the 5 and 7 bit labels as
      // powers of two. The WPOST number is the position counted from 1, not the divisor: "Div by
      // 4" is WPOST3.
      return "WPRES" + std::to_string(8 << (2 * a)) + ", WPOST" + std::to_string(b + 1) + ", ";
    case Family::Other:
      break;
  }
  return {};
}

void TWDTSetupPage::GenerateCode(TwizTemplateFile& templ) {
  std::string wdt;
  if (!Info.Chip.Name().empty()) wdt = std::string("   setup_wdt(") + (nowdt24.checked ? "WDT_ON" : "WDT_OFF") + ");" + kCrLf;
  AddLinesTag(templ, kMain1, wdt);
  static const char* const kSources[3] = {"TMR_DISABLED", "TMR_INTERNAL", "TMR_EXTERNAL"};
  static const char* const kDivisors[4] = {"|TMR_DIV_BY_1", "|TMR_DIV_BY_8", "|TMR_DIV_BY_64", "|TMR_DIV_BY_256"};
  std::string t1 = std::string("   setup_timer1(") + kSources[std::clamp(Timer1Source.index, 0, 2)];
  // A disabled box keeps its tick, so both flags are tested. External source, RTC ticked and the
  // second divisor give "setup_timer1(TMR_EXTERNAL|T1_EXTERNAL_RTC|TMR_DIV_BY_8);".
  if (T1RTC.enabled && T1RTC.checked) t1 += "|T1_EXTERNAL_RTC";
  if (T1ExternalSync.enabled && T1ExternalSync.checked) t1 += "|T1_EXTERNAL_SYNC";
  if (Timer1ResBox.enabled) t1 += kDivisors[std::clamp(Timer1ResBox.index, 0, 3)];
  AddLinesTag(templ, kMain1, t1 + ");" + kCrLf);
}

// Timer pairs --------------------------------------------------------------

TTimersPage::TTimersPage(unsigned creationNumber) : TwizOpsPage("TTimersPage", creationNumber) {}

// Translates the list position into a record index, as a part may lack a pair: with 2/3 and 6/7
// listed, position 1 leads to 6 / 2 - 1 = 2.
int TTimersPage::SelectedPair() const {
  const int i = TimerBCGroupBox.index;
  return i >= 0 && size_t(i) < PairNumbers.size() ? PairNumbers[size_t(i)] / 2 - 1 : -1;
}

void TTimersPage::DeviceChanged() {
  TimerBCGroupBox.items.clear();
  PairNumbers.clear();
  if (Info.Chip.Name().empty()) return;
  for (int pair = 0; pair < 4; ++pair) {
    // One byte per pair in the part record; zero means the part lacks that pair. The stored
    // settings in Pairs are left alone and survive a change of part.
    if (!Info.Chip.U8(pic24::kTimerPairs + size_t(pair))) continue;
    const int first = 2 * pair + 2;
    PairNumbers.push_back(first);
    TimerBCGroupBox.items.push_back("Timer " + std::to_string(first) + "/" + std::to_string(first + 1));
  }
  // Keeps the selected position while it is still in the list, else takes the first pair, or -1
  // when there is none.
  if (TimerBCGroupBox.index < 0 || size_t(TimerBCGroupBox.index) >= PairNumbers.size())
    TimerBCGroupBox.index = PairNumbers.empty() ? -1 : 0;
  TimerBCGroupClick(TimerBCGroupBox.index);
}

// Only loads and never stores: the fields still hold the previous pair's values here, and storing
// them now would overwrite the newly selected record.
void TTimersPage::TimerBCGroupClick(int item) {
  TimerBCGroupBox.index = item;
  const int pair = SelectedPair();
  if (pair >= 0) {
    const TimerPairRecord& r = Pairs[size_t(pair)];
    TypeBSource.index = r.bSource;
    TypeBRes.index = r.bRes;
    TypeCSource.index = r.cSource;
    TypeCRes.index = r.cRes;
    t2pEdit = r.bPeriod;
    t3pedit = r.cPeriod;
    Timer32Bit.checked = r.is32;
    typeBCaption = "Timer " + std::to_string(2 * pair + 2);
    typeCCaption = "Timer " + std::to_string(2 * pair + 3);
  }
  UpdateEnabling();
}

void TTimersPage::StorePair() {
  const int pair = SelectedPair();
  if (pair < 0) return;
  // The values must follow the member order of TimerPairRecord; two swapped ints would still
  // compile.
  Pairs[size_t(pair)] = {TypeBSource.index, TypeBRes.index, TypeCSource.index, TypeCRes.index,
                         t2pEdit,           t3pedit,        Timer32Bit.checked};
}

void TTimersPage::TypeBSourceBoxClick() {
  StorePair();
  UpdateEnabling();
}

void TTimersPage::Timer32BitClick() {
  Last32 = Timer32Bit.checked;
  StorePair();
  UpdateEnabling();
}

void TTimersPage::UseTimerChkClick() { UpdateEnabling(); }

// The flags build on each other, so the order matters: a resolution is open only if its source is
// enabled and chosen, and the second timer closes in 32-bit mode.
void TTimersPage::UpdateEnabling() {
  const bool use = UseTimerChk.checked, pairs = SelectedPair() >= 0;
  TimerBCGroupBox.enabled = TimerGroupsEnabled = use;
  Timer32Bit.enabled = use && pairs;
  TypeBSource.enabled = use && pairs;
  TypeBRes.enabled = TypeBSource.enabled && TypeBSource.index > 0;
  TypeCSource.enabled = TypeBSource.enabled && !Timer32Bit.checked;
  TypeCRes.enabled = TypeCSource.enabled && TypeCSource.index > 0;
}

void TTimersPage::GenerateCode(TwizTemplateFile& templ) {
  static const char* const kSources[3] = {"TMR_DISABLED |", "TMR_INTERNAL |", "TMR_EXTERNAL |"};
  static const char* const kDivisors[4] = {"TMR_DIV_BY_1", "TMR_DIV_BY_8", "TMR_DIV_BY_64", "TMR_DIV_BY_256"};
  auto line = [](int timer, int source, int res, const std::string& tail, long long period) {
    return "   setup_timer" + std::to_string(timer) + "(" + kSources[std::clamp(source, 0, 2)] +
           kDivisors[std::clamp(res, 0, 3)] + tail + std::to_string(period) + ");" + kCrLf;
  };
  std::string b, c;
  // Without "Use Timer" the loop runs over an empty list and no timer line results. Otherwise each
  // listed pair is written, even one never selected, which then comes out as TMR_DISABLED.
  for (int n : UseTimerChk.checked ? PairNumbers : std::vector<int>{}) {
    const TimerPairRecord& r = Pairs[size_t(n / 2 - 1)];
    // In 32-bit mode one call on the first timer covers the pair, such as
    // "setup_timer2(TMR_INTERNAL |TMR_DIV_BY_8 |TMR_32_BIT , 1000);".
    if (r.is32) {
      b += line(n, r.bSource, r.bRes, " |TMR_32_BIT , ", r.bPeriod);
    } else {
      b += line(n, r.bSource, r.bRes, " ,", r.bPeriod);
      c += line(n + 1, r.cSource, r.cRes, " ,", r.cPeriod);
    }
  }
  // Lines for the first timers of the pairs come before those for the second ones.
  AddLinesTag(templ, kMain2, b + c);
}

}  // namespace wiz
