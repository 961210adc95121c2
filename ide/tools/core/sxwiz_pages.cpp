// The SX wizard's pages: filling them from the device database and the
// driver list, their update routines, the Timer 0 figures and the Timer 1
// and Timer 2 calculators.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kx_dirs.h"
#include "sxwiz.h"
#include "utility.h"

namespace tools {

// NotebookPageChanged compares the page's caption with literal text, so a caption changed here
// must be changed there too, or its page is no longer refreshed.
const std::array<const char*, 7> kSxPageCaptions = {"General",    "Communications", "Timers", "Other",
                                                    "Interrupts", "Drivers",        "I/O Pins"};

namespace {

// The digits of `v` with "." before the last one: 123 -> "12.3", 5 -> ".5".
std::string Tenths(int64_t v) {
  // The last digit becomes the decimal, so the value must not be negative; 0 gives ".0".
  std::string digits = std::to_string(v);
  return digits.substr(0, digits.size() - 1) + "." + digits.back();
}

std::string Cut15(std::string text) { return text.substr(0, 15); }

// The S-family device file made current for the lifetime of the object.
class SxDeviceFile {
 public:
  // previous_ is initialised before the body runs, so it holds the path that was current before
  // the switch. The destructor puts it back on an early return and on an exception as well.
  SxDeviceFile() : previous_(kx::DEVICE_DATABASE_PATH()) {
    kx::SetDeviceFile(kx::GetFamilyDeviceFileName(false, 'S'));
  }
  ~SxDeviceFile() { kx::SetDeviceFile(previous_); }
  SxDeviceFile(const SxDeviceFile&) = delete;
  SxDeviceFile& operator=(const SxDeviceFile&) = delete;

 private:
  std::string previous_;
};

// An item of the oscillator list for a name of the name pool; empty for
// names that are no oscillator.
std::string OscillatorItem(const std::string& name) {
  if (name == "LP") return "LP - <= 200 khz clock";
  if (name == "XT") return "XT - <= 4 mhz clock";
  if (name == "HS") return "HS - 4-20 mhz clock";
  if (name == "RC") return "RC - Resistor/Capacitor <= 4 mhz";
  // A name from "I" to "Z" counts as an internal oscillator: "INT4MHZ" becomes "INT4MHZ - Internal
  // 4 Mhz". One that InternalOscText does not know still gets an item, with nothing after
  // "Internal".
  if (name.size() >= 2 && name.front() == 'I' && name.back() == 'Z')
    return name + " - Internal " + InternalOscText(name);
  return "";
}

// The position of `pin` in the sorted pin names, else of `other`, else where
// `other` would stand (-1 past the end).
int PreferredPin(const std::vector<std::string>& names, const char* pin, const char* other) {
  // The whole list is searched for `pin` before `other` is tried, so the first choice wins even
  // when `other` stands earlier.
  for (const char* wanted : {pin, other}) {
    auto it = std::find(names.begin(), names.end(), wanted);
    if (it != names.end()) return int(it - names.begin());
  }
  // lower_bound needs sorted names, which SxPinTable::Rebuild delivers by going through ports and
  // then bits. With A0, A1, B0 and a wanted "A3" the result is 2, the position of B0.
  const auto at = std::lower_bound(names.begin(), names.end(), std::string(other)) - names.begin();
  return at < std::ptrdiff_t(names.size()) ? int(at) : -1;
}

void SetPinList(ComboControl& list, const std::vector<std::string>& names, const char* pin, const char* other) {
  list.items = names;
  list.index = PreferredPin(names, pin, other);
}

}  // namespace

// `v` counts tenths of a microsecond. Up to 999 one decimal is kept (512 gives "51.2 us"), then
// whole microseconds up to 9990 (1024 gives "102 us"). Above that, v / 1000 is tenths of a
// millisecond and the same split applies: 131072 gives 131 and so "13.1 ms". Digits are cut off,
// not rounded.
std::string FormatTenthMicros(int64_t v) {
  if (v <= 999) return Cut15(Tenths(v) + " us");
  if (v <= 9990) return Cut15(std::to_string(v / 10) + " us");
  const int64_t w = v / 1000;
  return Cut15(w <= 999 ? Tenths(w) + " ms" : std::to_string(w / 10) + " ms");
}

// The same scheme one unit lower, with `v` in tenths of a nanosecond: 500 is "50.0 ns", 2000 is
// "200 ns" and 10000 is "1.0 us". The bound 9990001 lets 9990000 still print as "999 us"; from
// there on v / 1000000 is tenths of a millisecond.
std::string FormatTenthNanos(int64_t v) {
  if (v <= 999) return Cut15(Tenths(v) + " ns");
  if (v <= 9990) return Cut15(std::to_string(v / 10) + " ns");
  if (v < 9990001) {
    const int64_t w = v / 1000;
    return Cut15(w <= 999 ? Tenths(w) + " us" : std::to_string(w / 10) + " us");
  }
  const int64_t w = v / 1000000;
  return Cut15(w <= 999 ? Tenths(w) + " ms" : std::to_string(w / 10) + " ms");
}

// Names must match exactly, upper case included; an unknown name gives an empty text.
std::string InternalOscText(std::string_view name) {
  static const std::pair<const char*, const char*> texts[] = {
      {"INT4MHZ", "4 Mhz"},       {"INT2MHZ", "2 Mhz"},       {"INT1MHZ", "1 Mhz"},
      {"INT500KHZ", "500 khz"},   {"INT250KHZ", "250 Khz"},   {"INT125KHZ", "125 Khz"},
      {"INT125MHZ", "125 Khz"},   {"INT62KHZ", "62.5 Khz"},   {"INT31KHZ", "31.25 Khz"}};
  for (const auto& [fuse, text] : texts)
    if (name == fuse) return text;
  return "";
}

int GetCheckedRadioIndex(ComboControl& group) {
  // The correction is written back to the group, so a missing or outdated choice becomes the first
  // button for later readers too. An empty group also yields 0, so the result does not prove that
  // an item exists.
  if (group.index < 0 || size_t(group.index) >= group.items.size()) group.index = 0;
  return group.index;
}

// Fills the lists that do not depend on a chosen part and sets the starting values. The pin lists
// and oscillators come from update_general_page, which is not called here.
void SxWizard::FormCreate(const std::string& driversFile) {
  s.NP_DEVICE.items.clear();
  try {
    // The object lives inside the try block, so the previous device file is current again before
    // the catch handler shows its message.
    SxDeviceFile file;
    if (kx::DeviceDatabaseUsable())
      kx::ForEachDevice(
          [this](const kx::TChipRecord& r) {
            s.NP_DEVICE.items.push_back(r.Name());
            return true;
          },
          kx::FamilyBit(kx::kFamilySx));
  } catch (const kx::DeviceFileError& e) {
    kx::ShowXMessageBox(e.what(), kSxWizardCaption, 1);
  }
  // Sorting has to come before the search for SX28AC, because the index found is a position in the
  // sorted list.
  std::sort(s.NP_DEVICE.items.begin(), s.NP_DEVICE.items.end());
  const auto sx28 = std::find(s.NP_DEVICE.items.begin(), s.NP_DEVICE.items.end(), "SX28AC");
  s.NP_DEVICE.index = sx28 == s.NP_DEVICE.items.end() ? -1 : int(sx28 - s.NP_DEVICE.items.begin());
  // The clock must be set before update_timers_page, which derives the Timer 0 frequency from it:
  // 20000000 / 4 = 5000000 with the internal source.
  s.np_clock = 20000000;
  s.timer1.mode.index = s.timer2.mode.index = 0;
  update_timers_page();
  std::string message;
  s.drivers = wiz::LoadDriverTable(driversFile, message);
  if (!message.empty()) kx::ShowXMessageBox(message, kSxWizardCaption, 1);
  s.driverlist.items = s.drivers.ItemTexts();
  // One state per list item, kept the same length as the items because AssignDriverNeeds asks for
  // the state of an item by its position.
  s.driverlist.states.assign(s.driverlist.items.size(), 0);
  // -1 stands for no prescaler chosen yet; RunTimerCalculator turns it into 0 on its first full
  // run.
  s.timer1.prescale.index = s.timer2.prescale.index = -1;
  s.timer1.compare1 = 1;
  update_communications_page();
}

// Takes over the part selected on the first page and rebuilds what depends on it: oscillators, pin
// table and pin lists. Everything is read into locals first, so a device file error leaves the
// previous part and lists as they were.
void SxWizard::update_general_page() {
  kx::TDeviceFileRecord record;
  std::vector<std::string> pool;
  try {
    SxDeviceFile file;
    // An unknown name or a record of another kind ends the update without a message, and the old
    // part stays in force.
    if (!kx::FindDeviceRecord(s.NP_DEVICE.Text(), record) || record.Kind() != 'C') return;
    kx::LoadNamePool();
    // The names must be fetched while `file` is alive, since its end switches back to the previous
    // device file.
    for (uint16_t n = 1; n <= 150; ++n) pool.push_back(kx::GetPoolName(n));
  } catch (const kx::DeviceFileError& e) {
    kx::ShowXMessageBox(e.what(), kSxWizardCaption, 1);
    return;
  }
  s.part = kx::TChipRecord(record);
  s.osc.items.clear();
  for (const std::string& name : pool)
    if (std::string item = OscillatorItem(name); !item.empty()) s.osc.items.push_back(item);
  // The third item is preselected, or the last one in a shorter list: four items give 2, one gives
  // 0 and an empty list gives -1.
  s.osc.index = std::min<int>(2, int(s.osc.items.size()) - 1);
  std::array<uint8_t, 5> masks{};
  for (int port = 0; port < 5; ++port) masks[size_t(port)] = s.part.PortMask(char('A' + port));
  // The table has to be rebuilt before Names() is read, or the four pin lists below would offer
  // the pins of the previous part.
  s.pins.Rebuild(masks);
  const std::vector<std::string> names = s.pins.Names();
  // The two names are the preferred pin and its substitute for parts without it, so a part lacking
  // port C still gets a sensible starting choice.
  SetPinList(s.np_rs232_x, names, "C6", "A3");
  SetPinList(s.np_rs232_r, names, "C7", "A2");
  SetPinList(s.np_I2C_sda, names, "C4", "B6");
  SetPinList(s.np_I2C_scl, names, "C3", "B7");
  s.NP_rs232p.index = 0;
}

// The clock follows from the position in the list, not from its text: index 4 gives 4000000, 5
// gives 2000000 and 11 gives 31250. The order of the list built in update_general_page therefore
// matters. Other positions leave np_clock unchanged.
void SxWizard::oscClick() {
  static const long long clocks[] = {4000000, 2000000, 1000000, 500000, 250000, 125000, 62500, 31250};
  if (s.osc.index >= 4 && s.osc.index <= 11) s.np_clock = clocks[s.osc.index - 4];
}

// "General" and "Drivers" match no branch, so showing those pages recomputes nothing.
void SxWizard::NotebookPageChanged(std::string_view caption) {
  if (caption == "Communications") update_communications_page();
  else if (caption == "Timers") update_timers_page();
  else if (caption == "Other") update_other_page();
  else if (caption == "Interrupts") update_interrupts_page();
  else if (caption == "I/O Pins") update_iopins_page();
}

void SxWizard::update_communications_page() {
  s.rs232FieldsEnabled = s.NP_rs232p.enabled = s.np_rs232_x.enabled = s.np_rs232_r.enabled = s.NP_RS232.checked;
  s.np_I2C_sda.enabled = s.np_I2C_scl.enabled = s.NP_I2C.checked;
}

// Recomputes the Timer 0 figures from the clock source, the clock and the watchdog choice. The
// loop below writes by index and adds no items, so `resolution` must already hold nine.
void SxWizard::update_timers_page() {
  const bool internal = s.t0source.index <= 0;
  if (internal) s.frequency0 = s.np_clock / 4;
  s.frequency0Enabled = !internal;
  ComboControl& res = s.resolution;
  res.itemEnabled.assign(9, true);
  // Item 0 belongs to the watchdog settings from index 2 up, where it is the sole choice. With the
  // lower settings it is barred, and a selection left on it moves to item 1.
  if (s.wdt.index <= 1) {
    res.itemEnabled[0] = false;
    if (res.index == 0) res.index = 1;
  } else {
    res.itemEnabled.assign(9, false);
    res.itemEnabled[0] = true;
    res.index = 0;
  }
  // A frequency of zero or less counts as 1, which keeps the divisions below defined.
  const int64_t f = s.frequency0 > 0 ? s.frequency0 : 1;
  // Item k shows the time of 2^k input periods in tenths of a microsecond. At 5000000 Hz one
  // period is 2, so item 0 reads ".2 us" and item 8, with 512, reads "51.2 us".
  for (int k = 0; k <= 8; ++k)
    res.items[size_t(k)] = FormatTenthMicros(std::llround(10000000.0 / double(f) * double(int64_t(1) << k)));
  const int checked = GetCheckedRadioIndex(res);
  // Overflows per second, as the timer overflows after 256 steps. With f = 5000000 and item 1
  // checked, 5000000 / 256 / 2 = 9765, and 10000000 / 9765 = 1024 prints as "102 us".
  int64_t c = f / 256 / (int64_t(1) << checked);
  // A slow input can overflow less than once a second, which truncates to 0; 1 avoids a division
  // by zero and limits the shown time to one second.
  if (c == 0) c = 1;
  s.overflow0 = FormatTenthMicros(10000000 / c);
}

// Recomputes one timer group for its mode: which controls show, the compare values and the three
// lines of text. Nothing happens while the groups are hidden, as for parts without Timer 1.
void SxWizard::RunTimerCalculator(SxTimerGroup& t, int number) {
  if (!s.timerGroupsVisible || s.calculatorGuard) return;
  // The guard makes a nested call return at once, should setting the controls below trigger the
  // calculator again. It must be cleared at the end, or all later calls would be ignored.
  s.calculatorGuard = true;
  const double F = double(s.np_clock > 0 ? s.np_clock : 1);
  if (t.prescale.index < 0) t.prescale.index = 0;
  // A 20 MHz clock gives 500, which is 50 ns.
  const double T = std::round(1e10 / F);  // clock period in tenths of a nanosecond
  const std::string n = std::to_string(number);
  const char* outputPin = number == 1 ? "B6" : "C2";
  const int mode = GetCheckedRadioIndex(t.mode);
  if (mode == 0) {  // Timer
    t.compareVisible = t.output.visible = t.goalVisible = false;
    t.sourceVisible = t.external.visible = true;
    t.compare1 = t.compare2 = 65535;
    // Prescaler() is read after the negative index has been corrected above; the PWM branch
    // likewise reads it after choosing its own index.
    const double P = t.Prescaler();
    t.edge.visible = t.external.checked;
    t.prescale.visible = !t.external.checked;
    if (t.external.checked) {
      t.descriptions[0] = "Counter mode.";
    } else {
      t.descriptions[0] = "Timer increments every " + FormatTenthNanos(std::llround(T * P));
      // 65536 steps of T tenths of a nanosecond, divided by 1000 to get tenths of a microsecond.
      // With T = 500 and P = 1 that is 32768, shown as "3.2 ms".
      t.descriptions[1] = "Overflows every " + FormatTenthMicros(std::llround(T * 65.536 * P));
    }
    t.descriptions[2].clear();
  } else if (mode == 1) {  // PWM
    t.goalVisible = true;
    t.sourceVisible = t.compareVisible = t.output.visible = t.edge.visible = false;
    const double goal = double(std::max(t.goalFrequency, 1LL));
    // Clock periods in one PWM period, halved for each prescaler step until it fits 16 bits. At 20
    // MHz and a goal of 100 Hz, 200000 becomes 100000 and then 50000, which selects index 2.
    int64_t g = std::llround(F / goal);
    int i = 0;
    while (g > 65535 && i < 7) {
      g /= 2;
      ++i;
    }
    t.prescale.index = i;
    const double P = t.Prescaler();
    // After seven halvings the count may still be too large for a very low goal, so it is capped
    // and the frequency shown ends up above the goal.
    const int64_t m = std::min<int64_t>(g, 65535);
    const double duty = double(t.goalDuty);
    // The period is split into high and low counts: 25 percent of 50000 gives 12500 and 37500.
    t.compare1 = std::llround(duty * double(m) / 100);
    t.compare2 = std::llround(double(m) * (1 - duty / 100));
    // The text is worked out from the rounded counts, not the goals, so it shows what these
    // settings yield. A goal far above the clock makes both counts 0, and the two zero checks then
    // show 0 instead of dividing by zero.
    const int64_t period = std::llround(P * double(t.compare1 + t.compare2));
    const double dutyShown = t.compare1 + t.compare2 > 0 ? 100.0 * double(t.compare1) / double(t.compare1 + t.compare2) : 0;
    char dutyText[32];
    std::snprintf(dutyText, sizeof dutyText, "%.2f", dutyShown);
    t.descriptions[0] = "PWM - Freq = " + std::to_string(period > 0 ? int64_t(F) / period : 0) +
                        " Hz,  Duty = " + dutyText + "%";
    t.descriptions[1] = "High for " + FormatTenthNanos(std::llround(P * T * double(t.compare1))) + ", Low for " +
                        FormatTenthNanos(std::llround(P * T * double(t.compare2)));
    t.descriptions[2] = std::string("Output on pin ") + outputPin + ".";
  } else {  // Capt/Comp
    t.compareVisible = t.sourceVisible = t.edge.visible = t.output.visible = true;
    t.external.visible = t.goalVisible = false;
    t.prescale.visible = true;
    const double P = t.Prescaler();
    const bool rising = t.edge.index == 1;
    t.descriptions[0] = std::string(number == 1 ? "When B4 or B5 " : "When C0 or C2 ") + (rising ? "rises" : "falls") +
                        " timer " + n + " value is captured.";
    t.descriptions[1] = "Timer increments every " + FormatTenthNanos(std::llround(T * P)) + ", Overflows at " +
                        FormatTenthMicros(std::llround(T * 65.536 * P));
    // The time to the compare value is that many timer steps of P clock periods each.
    t.descriptions[2] = "When timer " + n + " reaches " + FormatTenthNanos(std::llround(P * T * double(t.compare1))) +
                        " " + outputPin + " is toggled.";
  }
  s.calculatorGuard = false;
}

void SxWizard::SetComparatorLabels() {
  static const char* const states[] = {"off", "ON", "B0,ON"};
  s.c1x = "B1";
  s.c1y = "B2";
  // The mode is clamped for the lookup only; the stored value is not changed.
  s.c1z = states[std::clamp(s.comparatorMode, 0, 2)];
}

void SxWizard::update_other_page() {
  // The flag must be set before the two clicks, because RunTimerCalculator returns early while it
  // is false.
  s.timerGroupsVisible = s.HasTimer1();
  if (s.timerGroupsVisible) {
    t1boxClick();
    t2boxClick();
  }
  SetComparatorLabels();
}

void SxWizard::SpinButton1UpClick() {
  s.comparatorMode = (s.comparatorMode + 1) % 3;
  SetComparatorLabels();
}

void SxWizard::SpinButton1DownClick() {
  // Adding 2 modulo 3 steps back by one without a negative remainder: 0 goes to 2, and 2 goes to
  // 1.
  s.comparatorMode = (s.comparatorMode + 2) % 3;
  SetComparatorLabels();
}

void SxWizard::update_interrupts_page() {
  for (CheckControl* c : {&s.intrb, &s.intrtcc}) c->enabled = true;
  for (SxPinInterrupt& p : s.intrbn) p.on.enabled = p.fallingEdge.enabled = true;
  // The six Timer 1 and Timer 2 sources depend on the one test HasTimer1(), just as the timer
  // groups on the "Other" page do.
  for (CheckControl* c : {&s.intt1, &s.intt1capt, &s.intt1comp, &s.intt2, &s.intt2capt, &s.intt2comp})
    c->enabled = s.HasTimer1();
}

}  // namespace tools
