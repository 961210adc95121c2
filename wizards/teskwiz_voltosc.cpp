// The High/Low Voltage and Intr Oscillator Config pages.
#include <algorithm>

#include "teskwiz_pages.h"

namespace wiz {

namespace {

// Turns the voltage detect and oscillator choices into setup calls. The part record supplies a
// kind or format number. The update functions use it to decide which controls are visible and
// enabled, and the generators use the same number to decide which controls are read. The two sides
// have to agree format by format. Choices travel as list indexes, so the order of the items is
// tied to the order of the constants.
constexpr const char* kModeConstants[8] = {"OSC_8MHZ",   "OSC_4MHZ",   "OSC_2MHZ",   "OSC_1MHZ",
                                           "OSC_500KHZ", "OSC_250KHZ", "OSC_125KHZ", "OSC_31KHZ"};
// Paired by position with the 15 items of Limits: index 0, "External", gives LVD_LVDIN and index
// 2, "4.2V  -  4.45V", gives LVD_42. Inserting an item in one list without the other shifts the
// generated limits.
constexpr const char* kLimitConstants[15] = {"LVD_LVDIN", "LVD_45", "LVD_42", "LVD_40", "LVD_38",
                                             "LVD_36",    "LVD_35", "LVD_33", "LVD_30", "LVD_28",
                                             "LVD_27",    "LVD_25", "LVD_23", "LVD_21", "LVD_19"};

std::vector<std::string> Limits(bool lvdCopy) {
  std::vector<std::string> items = {"External",        "4.5V  -  4.77V", "4.2V  -  4.45V", "4.0V  -  4.24V",
                                    "3.8V  -  4.03V",  "3.6V  -  3.82V", "3.5V  -  3.71V", "3.3V  -  3.50V",
                                    "3.0V  -  3.18V",  "2.8V  -  2.97V", "2.7V  -  2.86V", "2.5V  -  2.65V",
                                    "2.4V  -  2.54V",  "2.2V  -  2.33V", "2.0V  -  2.12V"};
  // The two lists differ only in this trailing space. Limit works from the index, so the generated
  // constant is the same for both.
  if (lvdCopy) items[13] += " ";
  return items;
}

std::string Limit(const ComboControl& c) { return kLimitConstants[std::clamp(c.index, 0, 14)]; }
// Only the eight frequency items fit here. Indexes 8 and 9 of osc_mode2 would be clamped to
// OSC_31KHZ, so the caller has to handle them first.
std::string Mode(const ComboControl& c) { return kModeConstants[std::clamp(c.index, 0, 7)]; }

// The options start with a bar because they follow a mode constant. Index 1 is the item that
// update_osc_page names "Internal Oscillator".
std::string ClockOption(const ComboControl& c) {
  static const char* const kOptions[3] = {"|OSC_TIMER1", "|OSC_INTRC", "|OSC_NORMAL"};
  return kOptions[std::clamp(c.index, 0, 2)];
}

}  // namespace

VoltagePage::VoltagePage() {
  hlvd_volt = {Limits(false), 0};
  lvd_volt = {Limits(true), 0};
}

OscillatorPage::OscillatorPage() {
  std::vector<std::string> modes = {"8MHZ", "4MHZ", "2MHZ", "1MHZ", "500KHZ", "250KHZ", "125KHZ", "31KHZ"};
  osc_mode = {modes, 0};
  // osc_mode already holds its own copy of the list, so these additions reach osc_mode2 alone, at
  // indexes 8 and 9. GenerateOscillatorSection tests for those two numbers.
  modes.push_back("Internal Osc");
  modes.push_back("Primary Osc");
  osc_mode2 = {modes, 0};
}

void update_hldv_page(WizardState& s) {
  VoltagePage& v = s.voltage;
  const uint8_t kind = s.CurrentChip.U8(periph::kVoltageDetect);
  // Kind 1 selects the LVD group and kind 2 the HLVD group, so at most one is enabled. The limit
  // boxes also need their group's check mark.
  v.lvd_enable.enabled = kind == 1;
  v.lvd_volt.enabled = v.lvd_enable.enabled && v.lvd_enable.checked;
  v.hlvd_enable.enabled = kind == 2;
  v.hlvd_trp.enabled = v.hlvd_volt.enabled = v.hlvd_enable.enabled && v.hlvd_enable.checked;
}

void update_osc_page(WizardState& s) {
  OscillatorPage& o = s.osc;
  const uint8_t format = s.CurrentChip.U8(periph::kOsconFormat);
  if (!o.osc_enable.checked) {
    for (ComboControl* c : {&o.osc_mode, &o.osc_mode2, &o.osc_lfss, &o.osc_clock1, &o.osc_clock2, &o.osc_clock3})
      c->enabled = false;
    o.osc_mode.visible = true;
    o.osc_mode2.visible = false;
    o.osc_idle.enabled = o.osc_pll.enabled = false;
    o.osc_enable.enabled = format != 0;
    return;
  }
  if (format == 6 || format == 10 || format == 11 || format > 12) return;  // nothing for these layouts
  // Start from everything disabled, then let the format switch on what it uses. The blocks below
  // override this baseline, so they must stay after it.
  for (ComboControl* c : {&o.osc_mode, &o.osc_mode2, &o.osc_lfss, &o.osc_clock1, &o.osc_clock2, &o.osc_clock3})
    c->enabled = false;
  o.osc_idle.enabled = o.osc_pll.enabled = false;
  o.osc_enable.enabled = format != 0;
  o.osc_mode.visible = true;
  o.osc_mode2.visible = false;
  o.osc_clock1.visible = true;
  o.osc_clock2.visible = o.osc_clock3.visible = false;
  const bool clockGroup = format == 3 || format == 4 || format == 5 || format == 7 || format == 12;
  if (clockGroup) {
    o.osc_clock1.visible = false;
    o.osc_clock2.visible = o.osc_clock2.enabled = true;
    // The caption follows what the generator writes for index 1: OSC_PLL for format 3, OSC_INTRC
    // for the other formats of this group.
    o.osc_clock2.items[1] = format == 3 ? "PLL" : "Internal Oscillator";
  }
  // These are the formats whose generated call reads osc_mode. A format added here needs a
  // matching case in GenerateOscillatorSection, and the same goes for the idle, PLL and osc_lfss
  // lines below.
  o.osc_mode.enabled = format == 2 || format == 4 || format == 5 || format == 7 || format == 12;
  o.osc_idle.enabled = format == 5 || format == 7 || format == 12;
  o.osc_pll.enabled = o.osc_lfss.enabled = format == 7 || format == 12;
  if (format == 1) o.osc_clock1.enabled = true;
  if (format == 1 || format == 9) o.osc_clock2.visible = o.osc_clock3.visible = false;
  // Format 8 swaps in the longer list, which offers the internal and primary oscillator beside the
  // frequencies.
  if (format == 8) {
    o.osc_mode2.visible = o.osc_mode2.enabled = true;
    o.osc_mode.visible = false;
  }
  if (format == 9) {
    o.osc_clock1.visible = false;
    o.osc_clock3.visible = o.osc_clock3.enabled = true;
  }
}

std::string GenerateVoltageDetectSection(WizardState& s, int section) {
  if (section != 3) return {};
  const VoltagePage& v = s.voltage;
  const uint8_t kind = s.CurrentChip.U8(periph::kVoltageDetect);
  std::string out;
  // A chosen limit ends without a line end: the next page's text follows on
  // its line.
  if (v.hlvd_enable.enabled && kind == 2) {
    out += "   setup_low_volt_detect(";
    // The + binds tighter than the conditional, so kCrLf belongs to the FALSE branch only.
    // Parentheses around the conditional would add a line end to the chosen limit too. Trigger
    // index 1 means below; other values, including no selection, mean above.
    out += v.hlvd_enable.checked
               ? Limit(v.hlvd_volt) + (v.hlvd_trp.index == 1 ? "|LVD_TRIGGER_BELOW);" : "|LVD_TRIGGER_ABOVE);")
               : std::string("FALSE);") + kCrLf;
  }
  if (v.lvd_enable.enabled && kind == 1) {
    out += "   setup_low_volt_detect(";
    out += v.lvd_enable.checked ? Limit(v.lvd_volt) + ");" : std::string("FALSE);") + kCrLf;
  }
  return out;
}

std::string GenerateOscillatorSection(WizardState& s, int section) {
  if (section != 3) return {};
  const OscillatorPage& o = s.osc;
  const uint8_t format = s.CurrentChip.U8(periph::kOsconFormat);
  if (format == 0) return {};
  if (!o.osc_enable.checked) return "//Setup_Oscillator parameter not selected from Intr Oscillator Config tab";
  std::string options;
  // Each case supplies the closing bracket and semicolon itself, because the return below only
  // puts the function name in front.
  switch (format) {
    case 1:
      options = o.osc_clock1.index == 0 ? "OSC_TIMER1);" : "OSC_NORMAL);";
      break;
    case 2:
      options = Mode(o.osc_mode) + ");";
      break;
    case 3: {
      static const char* const kClocks[3] = {"OSC_TIMER1);", "OSC_PLL);", "OSC_NORMAL);"};
      options = kClocks[std::clamp(o.osc_clock2.index, 0, 2)];
      break;
    }
    case 4:
      options = Mode(o.osc_mode) + ClockOption(o.osc_clock2) + ");";
      break;
    case 5:
      options = Mode(o.osc_mode) + ClockOption(o.osc_clock2) + (o.osc_idle.checked ? "|OSC_IDLE_MODE);" : ");");
      break;
    case 7:
    case 12:
      // With mode index 1, clock index 1, idle off, osc_lfss index 0 and PLL on, this gives
      // "OSC_4MHZ|OSC_INTRC|OSC_31250|OSC_PLL_ON);". The PLL state is always spelled out, while
      // the idle and 31250 options appear only when chosen.
      options = Mode(o.osc_mode) + ClockOption(o.osc_clock2) + (o.osc_idle.checked ? "|OSC_IDLE_MODE" : "") +
                (o.osc_lfss.index == 0 ? "|OSC_31250" : "") + (o.osc_pll.checked ? "|OSC_PLL_ON);" : "|OSC_PLL_OFF);");
      break;
    case 8:
      // Indexes 8 and 9 are picked out before Mode, which knows only the eight frequencies.
      options = o.osc_mode2.index == 8   ? "OSC_INTRC);"
                : o.osc_mode2.index == 9 ? "OSC_NORMAL);"
                                         : Mode(o.osc_mode2) + ");";
      break;
    case 9: {
      // The items "Timer1", "Internal Oscillator", "Primary Oscillator",
      // "Idle on sleep" in order.
      static const char* const kClocks[4] = {"OSC_TIMER1);", "OSC_INTRC);", "OSC_NORMAL);", "OSC_IDLE_ON_SLEEP);"};
      options = kClocks[std::clamp(o.osc_clock3.index, 0, 3)];
      break;
    }
    default:
      // Formats without a case produce no call, in line with update_osc_page, which leaves their
      // controls alone.
      return {};
  }
  return "   setup_oscillator(" + options;
}

}  // namespace wiz
