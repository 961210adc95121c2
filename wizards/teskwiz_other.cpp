// The "Other" page: capture/compare/PWM units, the comparators and the
// comparator voltage reference.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kx_devheader.h"
#include "teskwiz_pages.h"

namespace wiz {

namespace {

// Indexed by unit counted from 0, so CCP1 is entry 0 on C2. The table is the same for each chip.
constexpr const char* kCcpPins[OtherPage::kUnits] = {"C2", "C1", "G0", "G3", "G4"};
// The values equal the positions in the mode drop-down list, whose index is used directly as a
// mode; both must keep the same order.
enum CcpMode { kOff, kCapture, kCompare, kPwm };

// In the default rounding mode, ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
long long RoundHalfEven(double v) { return static_cast<long long>(std::nearbyint(v)); }

// Fixed-point text with the given number of decimals; snprintf cuts off anything beyond the buffer
// and still ends the string.
std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Gives -1 when nothing is selected or the index lies outside the list or the per-unit arrays.
// Callers test for that before they index CcpSettings, the statement lines or kCcpPins.
int SelectedUnit(const OtherPage& o) {
  return o.ccpx.index >= 0 && o.ccpx.index < int(o.ccpx.items.size()) && o.ccpx.index < OtherPage::kUnits
             ? o.ccpx.index
             : -1;
}

// Whether CCP unit n (from 1) is an enhanced one. The ECCP byte is a
// position in the field's code list, whose entry starts with the enhanced
// units: "1,9B,9C,9D" (unit 1), "1/2/3,F79/F67/F69,..." (units 1 to 3).
bool IsEnhancedUnit(const kx::TChipRecord& chip, int n) {
  // The string needs a name of its own, because `units` is only a view into it. For
  // "1/2/3,F79/F67/F69" and n = 2 the view is "1/2/3"; "1" fails, the rest "2/3" is tried, and "2"
  // matches. Whole numbers are compared, so 1 does not match a 10.
  const std::string entry = kx::CodeText(chip, "ECCP");
  std::string_view units = std::string_view(entry).substr(0, entry.find(','));
  while (!units.empty()) {
    const size_t slash = units.find('/');
    if (units.substr(0, slash) == std::to_string(n)) return true;
    units = slash == std::string_view::npos ? std::string_view() : units.substr(slash + 1);
  }
  return false;
}

// Changes only whether the four controls can be used; their selections stay for the next time PWM
// is chosen.
void SetEccpEnabled(OtherPage& o, bool on) {
  o.eccp_out.enabled = o.eccp_off.enabled = o.eccp_ac.enabled = o.eccp_bd.enabled = on;
}

// "4 edges" with the edge inserted after its number: "4 Rising edges".
std::string EdgeText(const OtherPage& o) {
  const std::string input = o.ccp1input.Text();
  // A text without a blank has no place for the edge and is returned as it is. The blank itself
  // stays in the second part, so only one new blank is added.
  const size_t blank = input.find(' ');
  return blank == std::string::npos ? input : input.substr(0, blank) + " " + o.ccp1edge.Text() + input.substr(blank);
}

// Changes the timer mode only from index 0, so a mode the user has already picked on the timers
// page is kept.
void SwitchOnTimer1(WizardState& s) {
  if (s.timers.t1mode.index == 0) s.timers.t1mode.index = 1;
}

// Writes the explanatory lines for one unit and shows the controls that belong to its mode. It
// also has side effects on the timers page, since capture and compare need timer 1 and PWM needs
// timer 2.
void CcpTexts(WizardState& s, int mode, const std::string& pin, const std::string& unit) {
  OtherPage& o = s.other;
  const std::string timer1 = "Timer 1 increments every " + s.timers.t1group.Text() + " (see timers tab to change).";
  o.ccp1edge.visible = o.ccp1input.visible = mode == kCapture;
  o.ccp1match.visible = mode == kCompare;
  o.pwmVisible = mode == kPwm;
  // Cleared for all modes, so nothing from an earlier PWM choice remains. PwmTimer2 fills ccp1l7
  // and ccpFrange afterwards, so it must run after this function.
  o.ccp1l4.clear();
  o.ccp1l7.clear();
  o.ccpFrange.clear();
  switch (mode) {
    case kOff:
      o.ccp1l1.clear();
      o.ccp1l2.clear();
      o.ccp1l3.clear();
      break;
    case kCapture:
      o.ccp1l1 = "After " + EdgeText(o) + " on " + pin + ",  the timer 1";
      o.ccp1l2 = "value is copied to the " + unit + " holding register.";
      o.ccp1l3 = timer1;
      SwitchOnTimer1(s);
      break;
    case kCompare:
      o.ccp1l1 = "When timer 1 value is equal to the " + unit + " holding register";
      o.ccp1l2 = o.ccp1match.Text() + " " + pin;
      o.ccp1l3 = timer1;
      SwitchOnTimer1(s);
      break;
    // PWM is the remaining case, because the caller clamps the mode to 0 to 3.
    default:
      o.ccp1l1.clear();
      o.ccp1l4 = "Period = (Tosc * 4) * (TMR2 Prescale value) * (PR2 + 1)";
      o.ccp1l2 = "(change via timer 2 on timers page)";
      o.ccp1l3 = "Pulse Width Modulator Output on " + pin;
      s.timers.t2enabled.checked = true;
  }
}

// Derives timer 2's settings from the wanted PWM frequency and stores them on the timers page.
// BuildCcpStatements works out the duty from t2p, so this has to run before it.
void PwmTimer2(WizardState& s) {
  OtherPage& o = s.other;
  const long long c = s.general.np_clock;
  const PwmTimer pwm = ChoosePwmTimer(c, o.PWMFrequency, s.timers.t2p);
  // ChoosePwmTimer applies the same upper limit to its own copy; this brings the page's field into
  // line with the value it used.
  if (o.PWMFrequency > c / 4.0) o.PWMFrequency = RoundHalfEven(c / 4.0);
  // The list positions 0, 1 and 2 stand for prescales 1, 4 and 16.
  s.timers.t2resolution.index = pwm.prescale == 16 ? 2 : pwm.prescale == 4 ? 1 : 0;
  s.timers.t2p = pwm.pr2;
  // Called after both timer fields are set, so that the timers page is updated from the new
  // values.
  update_timers_page(s);
  o.ccp1l7 = "Actual frequecny is       " + Fixed(pwm.actual, 4) + " Hz";
  // The limits follow from the period formula: c/4 is prescale 1 with PR2 = 0, and c/16384 is
  // prescale 16 with PR2 = 255, as 4 * 16 * 256 = 16384. A 20 MHz clock gives 5000000.00 and
  // 1220.70 Hz.
  o.ccpFrange = "Freq Range " + Fixed(c / 4.0, 2) + " Hz" + "   to  " + Fixed(c / 16384.0, 2) + " Hz";
}

// ---- Comparator tables ----

using ModeTable = std::array<const char*, 10>;

// Gives the ten mode texts for a comparator type, or null for types without a table. Each text
// holds six comma-separated fields, three for each comparator, which ShowComparatorMode splits in
// order. In types 6, 10 and 11 the last three fields are "NA".
const ModeTable* ComparatorLabels(int type) {
  static const ModeTable k1 = {"Gnd,Gnd,0,Gnd,Gnd,0,", "A0,A3,0,A1,A2,0,", "A0,A3,C1OUT,A1,A2,C2OUT,",
                               "A0,Vref,C1OUT,A1,Vref,C2OUT,", "A3,Vref,C1OUT,A2,Vref,C2OUT,",
                               "A0,A2,C1OUT,A1,A2,C2OUT,", "A0,A2,C1OUT&&A3,A1,A2,C2OUT&&A4,",
                               "Gnd,Gnd,0,A1,A2,C2OUT,", "A0,A2,C1OUT,A1,A2,C2OUT,", "A3,A2,C1OUT,A1,A2,C2OUT,"};
  static const ModeTable k2 = {"Gnd,Gnd,0,Gnd,Gnd,0,", "A1,A0,0,C1,C0,0,", "A1,A0,C1OUT,C1,C0,C2OUT,",
                               "A1,Vref,C1OUT,C1,Vref,C2OUT,", "A1,C0,C1OUT&&A2,C1,C0,C2OUT&&C4,",
                               "Gnd,Gnd,0,C1,C0,C2OUT,", "A1,A0,0,C1,C0,0,", "Gnd,Gnd,0,Gnd,Gnd,0,",
                               "A1,A0,C1OUT,C1,C0,C2OUT,", "A1,Vref,C1OUT,C1,Vref,C2OUT,"};
  static const ModeTable k3 = {"Gnd,Gnd,0,Gnd,Gnd,0,", "A0,A3,0,A1,A2,0,", "A0,A3,C1Vout,A1,A2,C2Vout,",
                               "A0,Vref,C1Vout,A1,Vref,C2Vout,", "A3,Vref,C1Vout,A2,Vref,C2Vout,",
                               "A0,A2,C1Vout,A1,A2,C2Vout,", "A0,A2,C1Vout&&A3,A1,A2,C2Vout&&A4,",
                               "Gnd,Gnd,0,A1,A2,C2Vout,", "A0,A2,C1Vout,A1,A2,C2Vout,", "A3,A2,C1Vout,A1,A2,C2Vout,"};
  static const ModeTable k4 = {"Gnd,Gnd,0,Gnd,Gnd,0,", "A0,A3,0,A1,A2,0,", "A0,A3,C1OUT,A1,A2,C2OUT,",
                               "A0,A3,C1OUT&&A4,A1,A2,C2OUT&&A5,", "A0,A3,C1OUT,A1,A3,C2OUT,",
                               "A0,A3,C1OUT&&A4,A1,A3,C2OUT&&A5,", "A0,A3,C1OUT&&A4,Gnd,Gnd,0,",
                               "A0,Vref,C1OUT,A1,Vref,C2OUT,", "A3,Vref,C1OUT,A2,Vref,C2OUT,",
                               "A0,A3,C1OUT$$A4,A1,A3,C2OUT&&A5,"};
  static const ModeTable k6 = {"Gnd,Gnd,0,NA,NA,NA,", "A1,A0,0,NA,NA,NA,", "A1,A0,COUT,NA,NA,NA,",
                               "A1,Vref,COUT,NA,NA,NA,", "A1,Vref,COUT&&A2,NA,NA,NA,", "A1,Vref,COUT&&A2,NA,NA,NA,",
                               "A1,A0,COUT&&A2,NA,NA,NA,", "A1,Vref,COUT,NA,NA,NA,", "A1,Vref,COUT,NA,NA,NA,",
                               "A1,Vref,COUT&&A2,NA,NA,NA,"};
  static const ModeTable k7 = {"Gnd,Gnd,0,Gnd,Gnd,0,", "D1,D0,0,D3,D2,0,", "D1,D0,C1OUT,D3,D2,C2OUT,",
                               "D1,D0,C1OUT&&E1,D3,D2,C2OUT&&E2,", "D1,D0,C1OUT,D3,D0,C2OUT,",
                               "D1,D0,C1OUT&&E1,D3,D0,C2OUT&&E2,", "D1,D0,C1OUT&&E1,Gnd,Gnd,0,",
                               "D1,Vref,C1OUT,D3,Vref,C2OUT,", "D0,Vref,C1OUT,D2,Vref,C2OUT,",
                               "D1,D0,C1OUT&&E1,D3,D0,C2OUT&&E2,"};
  static const ModeTable k8 = {"Gnd,Gnd,0,Gnd,Gnd,0,", "F6,F5,0,F4,F3,0,", "F6,F5,C1OUT,F4,F3,C2OUT,",
                               "F6,F5,C1OUT&&F2,F4,F3,C2OUT&&F1,", "F6,F5,C1OUT,F4,F5,C2OUT,",
                               "F6,F5,C1OUT&&F2,F4,F5,C2OUT&&F1,", "F6,F5,C1OUT&&F2,Gnd,Gnd,0,",
                               "F6,Vref,C1OUT,F4,Vref,C2OUT,", "F5,Vref,C1OUT,F3,Vref,C2OUT,",
                               "F6,F5,C1OUT&&F2,F4,F5,C2OUT&&F1,"};
  static const ModeTable k10 = {"Gnd,Gnd,0,NA,NA,NA,", "A1,A0,0,NA,NA,NA,", "A1,A0,COUT,NA,NA,NA,",
                                "Vref,A0,COUT,NA,NA,NA,", "Vref,A1,COUT,NA,NA,NA,", "A1,A0,COUT&&A2,NA,NA,NA,",
                                "Vref,A0,COUT&&A2,NA,NA,NA,", "Vref,A1,COUT&&A2,NA,NA,NA,",
                                "A1,A0,COUT&&A2,NA,NA,NA,", "Vref,A0,COUT&&A2,NA,NA,NA,"};
  static const ModeTable k11 = {"Gnd,Gnd,0,NA,NA,NA,", "A1,A0,0,NA,NA,NA,", "A1,A0,COUT,NA,NA,NA,",
                                "A1,A0,COUT&&A2,NA,NA,NA,", "A0,Vref,COUT&&A2,NA,NA,NA,", "A0,Vref,COUT,NA,NA,NA,",
                                "A1,Vref,COUT&&A2,NA,NA,NA,", "A1,Vref,COUT&&A2,NA,NA,NA,",
                                "A1,A0,COUT&&A2,NA,NA,NA,", "A0,Vref,COUT&&A2,NA,NA,NA,"};
  static const ModeTable k12 = {"Gnd,Gnd,0,Gnd,Gnd,0,", "A1,A0,0,C1,C0,0,", "A1,A0,C1OUT,C1,C0,C2OUT,",
                                "A1,C0,C1OUT,C1,C0,C2OUT,", "Gnd,Gnd,0,C1,C0,C2OUT,", "A1,C0,C1OUT&&C4,C1,C0,C2OUT,",
                                "A1,Vref,C1OUT,C1,Vref,C2OUT,", "A0,Vref,C1OUT,C0,Vref,C2OUT,",
                                "A0,C0,C1OUT,C1,C0,C2OUT,", "A1,A0,0,NA,NA,NA,"};
  static const ModeTable k13 = {"Gnd,Gnd,0,Gnd,Gnd,0", "A0,A3,0,A1,A2,0", "A0,A3,C1OUT,A1,A2,C2OUT",
                                "A0,Vref,C1OUT,A1,Vref,C2OUT", "A3,Vref,C1OUT,A2,Vref,C2OUT", "A0,A2,C1OUT,A1,A2,C2OUT",
                                "A0,A2,C1OUT&&A4,A1,A2,C2OUT&&A5", "Gnd,Gnd,0,A1,A2,C2OUT&&A5",
                                "Gnd,Gnd,0,A1,06,C2OUT&&A5", "A3,A2,C1OUT,A1,A2,C2OUT"};
  // The position is the type number, so the empty slots for 0 and 5 must stay. A new type needs an
  // entry here and in ComparatorConstants, and a higher bound in both.
  static const ModeTable* const kTypes[14] = {nullptr, &k1, &k2, &k3, &k4, nullptr, &k6,
                                              &k7,     &k8, &k1, &k10, &k11, &k12, &k13};
  // Type 9 shares type 1's labels.
  return type >= 0 && type < 14 ? kTypes[type] : nullptr;
}

// Indexed by type and mode like the labels, but these texts go into the generated setup_comparator
// call. Keep the rows in the same mode order as the labels.
const ModeTable* ComparatorConstants(int type) {
  static const ModeTable k1 = {"NC_NC_NC_NC", "NC_NC_NC_NC", "A0_A3_A1_A2", "A0_VR_A1_VR", "A3_VR_A2_VR",
                               "A0_A2_A1_A2", "A0_A2_A1_A2_OUT_ON_A3_A4", "NC_NC_A1_A2", "A0_A2_A1_A2", "A3_A2_A1_A2"};
  static const ModeTable k2 = {"NC_NC", "NC_NC", "A0_A1", "A1_VR", "A1_VR_OUT_ON_A2",
                               "NC_NC", "NC_NC", "NC_NC", "A0_A1", "A1_VR"};
  static const ModeTable k4 = {"NC_NC_NC_NC",       "NC_NC_NC_NC", "A0_A3_A1_A2", "A0_A3_A1_A2_OUT_ON_A4_A5",
                               "A0_A3_A1_A3",       "A0_A3_A1_A3_OUT_ON_A4_A5", "A0_A3_NC_NC_OUT_ON_A4",
                               "A0_VR_A1_VR",       "A3_VR_A2_VR", "A0_A3_A1_A3_OUT_ON_A4_A5"};
  static const ModeTable k6 = {"NC_NC", "NC_NC",           "A0_A1", "A1_VR", "A1_VR_OUT_ON_A2",
                               "A1_VR_OUT_ON_A2", "A0_A1_OUT_ON_A2", "A1_VR", "A1_VR", "A1_VR_OUT_ON_A2"};
  static const ModeTable k7 = {"NC_NC_NC_NC",       "NC_NC_NC_NC", "D1_D0_D3_D2", "D1_D0_D3_D2_OUT_ON_E1_E2",
                               "D1_D0_D3_D0",       "D1_D0_D3_D0_OUT_ON_E1_E2", "D1_D0_NC_NC_OUT_ON_E1",
                               "D1_VR_D3_VR",       "D0_VR_D2_VR", "D1_D0_D3_D0_OUT_ON_E1_E2"};
  static const ModeTable k8 = {"NC_NC_NC_NC",       "NC_NC_NC_NC", "F6_F5_F4_F3", "F6_F5_F4_F3_OUT_ON_F2_F1",
                               "F6_F5_F4_F5",       "F6_F5_F4_F5_OUT_ON_F2_F1", "F6_F5_NC_NC_OUT_ON_F2",
                               "F6_VR_F4_VR",       "F5_VR_F3_VR", "F6_F5_F4_F5_OUT_ON_F2_F1"};
  static const ModeTable k10 = {"NC_NC",           "NC_NC",           "A1_A0",           "VR_A0", "VR_A1",
                                "A1_A0_OUT_ON_A2", "VR_A0_OUT_ON_A2", "VR_A1_OUT_ON_A2", "A1_A0_OUT_ON_A2",
                                "VR_A0_OUT_ON_A2"};
  static const ModeTable k11 = {"NC_NC",           "NC_NC", "A1_A0",           "A1_A0_OUT_ON_A2", "A0_VR_OUT_ON_A2",
                                "A0_VR",           "A1_VR_OUT_ON_A2", "A1_VR", "A1_A0_OUT_ON_A2", "A0_VR_OUT_ON_A2"};
  static const ModeTable k12 = {"NC_NC_NC_NC", "NC_NC_NC_NC", "A1_A0_C1_C0", "A1_C0_C1_C0", "NC_NC_C1_C0",
                                "A1_C0_C1_C0_OUT_ON_C4", "A1_VR_C1_VR", "A0_VR_C0_VR", "A1_C0_C1_C0", "NC_NC"};
  static const ModeTable k13 = {"NC_NC_NC_NC",  "NC_NC_NC_NC", "A0_A3_A1_A2", "A0_VR_A1_VR", "A3_VR_A2_VR",
                                "A0_A2_A1_A2",  "A0_A2_A1_A2_OUT_ON_A4_A5", "NC_NC_C1_C0_OUT_ON_A5",
                                "NC_NC_A1_06_OUT_ON_A5", "A3_A2_A1_A2"};
  // Types 3 and 9 share type 1's constants.
  static const ModeTable* const kTypes[14] = {nullptr, &k1, &k2, &k1, &k4, nullptr, &k6,
                                              &k7,     &k8, &k1, &k10, &k11, &k12, &k13};
  // Null for 0, 5 and numbers from 14 up. ComparatorStatement deals with those types before it
  // dereferences the result.
  return type >= 0 && type < 14 ? kTypes[type] : nullptr;
}

// Copies the labels for the chip's comparator type into the page and enables the controls that
// type has. It must run before ShowComparatorMode, which reads the copied labels.
void ComparatorPart(WizardState& s) {
  OtherPage& o = s.other;
  const int type = s.CurrentChip.U8(periph::kComparator);
  if (type > 14) return;  // no entry for these types
  // Types 0, 5 and 14 have no table, so the labels stay as they were; the box is disabled for them
  // below.
  if (const ModeTable* labels = ComparatorLabels(type))
    for (size_t m = 0; m < 10; ++m) o.ComparatorModeLabels[m] = (*labels)[m];
  o.compboxEnabled = type != 0 && type != 5 && type != 14;
  o.comp_invt.enabled = type == 3 || (type >= 10 && type <= 13);
  o.comp_wup.enabled = type >= 10 && type <= 13;
  o.comp_tgs.enabled = o.comp_tsc.enabled = type >= 11 && type <= 13;
}

void VoltageReferencePart(WizardState& s) {
  OtherPage& o = s.other;
  const int type = s.CurrentChip.U8(periph::kVoltageRef);
  auto set = [&o](bool ra2, const char* ra2Caption, bool ra3, const char* ra3Caption) {
    o.vrefra2 = {false, ra2, ra2Caption};
    o.Vrefra3 = {false, ra3, ra3Caption};
    o.vref.enabled = true;
  };
  // Type 0 also puts the selection back to item 0, "Off". Types outside 0 to 6 change nothing
  // here.
  switch (type) {
    case 0:
      o.vrefra2.enabled = o.Vrefra3.enabled = o.vref.enabled = false;
      o.vref.index = 0;
      break;
    case 1:
      o.vrefra2.enabled = o.Vrefra3.enabled = false;
      o.vref.enabled = true;
      break;
    case 2:
    case 3:
    case 5:
      set(true, "Vref --> RA2", false, "");
      break;
    case 4:
      set(true, "Vref --> RA2", true, "Vref --> RA3");
      break;
    case 6:
      set(true, "Vref --> F5", true, "Comp --> Vref");
      break;
    default:
      break;
  }
}

// Returns an empty text for a chip without a comparator. `stop` is set for types from 14 up, and
// the caller then leaves out the voltage reference.
std::string ComparatorStatement(const WizardState& s, bool& stop) {
  const OtherPage& o = s.other;
  const int type = s.CurrentChip.U8(periph::kComparator);
  stop = false;
  if (type == 0) return {};
  std::string out = "   setup_comparator(";
  if (type == 5) return out + "FALSE);" + kCrLf;
  if (type >= 14) {
    stop = true;
    // This text ends inside a // comment with no line end, so a statement appended to it would
    // become part of that comment.
    return out + "NC_NC_NC_NC);// This device COMP currently not supported by the VIDArovuz";
  }
  // The table pointer is valid here, since types 0, 5 and 14 upwards have returned. Type 1 in mode
  // 3 gives "setup_comparator(A0_VR_A1_VR". The clamp keeps the index within the ten entries.
  out += (*ComparatorConstants(type))[size_t(std::clamp(o.ComparatorMode, 0, 9))];
  // The options are joined with "|" inside the open parenthesis, so they have to be added before
  // the closing one. Types 10 to 13 get wake-up and inversion; 11 to 13 also get the timer 1
  // options.
  if (type >= 10) {
    if (o.comp_wup.Text() == "Disabled") out += "|COMP_DISABLE_WAKEUP";
    if (o.comp_invt.checked) out += "|COMP_INVERT";
  }
  if (type >= 11) {
    if (o.comp_tsc.checked) out += "|COMP_T1_SYNC";
    if (o.comp_tgs.Text() == "T1G Pin") out += "|COMP_T1_GATE";
  }
  return out + ");" + kCrLf;
}

std::string ReferenceStatement(const WizardState& s) {
  const OtherPage& o = s.other;
  const int type = s.CurrentChip.U8(periph::kVoltageRef);
  if (type == 0) return {};
  // No selection (-1) counts as item 0, "Off", which is written as FALSE.
  const int item = std::max(o.vref.index, 0);
  std::string out = "   setup_vref(";
  if (item == 0)
    out += "FALSE";
  else if (type == 4)
    out += item <= 16 ? "VREF_ENABLE_LOW" : "VREF_ENABLE_HIGH";
  else
    out += item <= 16 ? "VREF_LOW|" + std::to_string(item - 1) : "VREF_HIGH|" + std::to_string(item - 17);
  // The same check box stands for different pins: vrefra2 gives VREF_A2 on types 2 to 5 and
  // VREF_F5 on type 6. A mark on a type without such an output adds nothing.
  if ((type == 2 || type == 3 || type == 5 || type == 4) && o.vrefra2.checked) out += "|VREF_A2";
  if (type == 4 && o.Vrefra3.checked) out += "|VREF_A3";
  if (type == 6 && o.vrefra2.checked) out += "|VREF_F5";
  if (type == 6 && o.Vrefra3.checked) out += "|VREF_COMP";
  return out + ");" + kCrLf;
}

}  // namespace

// ReferenceStatement works from the position in this list, so neither order nor length may change
// on its own. The text cannot identify an entry: "1.25" is both item 1 and item 23.
OtherPage::OtherPage() {
  vref.items = {"Off"};
  for (const char* v : {"1.25", "1.41", "1.56", "1.72", "1.88", "2.03", "2.19", "2.34", "2.50", "2.66", "2.81", "2.97",
                        "3.13", "3.28", "3.44", "3.59", "0.00", "0.21", "0.42", "0.63", "0.83", "1.04", "1.25", "1.46",
                        "1.67", "1.88", "2.08", "2.29", "2.50", "2.71", "2.92", "3.13"})
    vref.items.push_back(v);
  vref.index = 0;
}

// Picks the smallest prescale that still reaches the wanted frequency with PR2 at most 255, which
// leaves PR2 as large as possible. With a 20 MHz clock and 10000 Hz wanted, the limits are 4883
// and 19531, so the prescale is 4, PR2 is 20000000 / 160000 - 1 = 124, and the actual frequency is
// exactly 10000 Hz.
PwmTimer ChoosePwmTimer(long long clock, long long wanted, int pr2) {
  const double c = double(clock);
  double f = double(wanted);
  if (f > c / 4) f = double(RoundHalfEven(c / 4));
  PwmTimer t;
  t.pr2 = pr2;  // kept when no frequency is wanted
  t.prescale = 16;
  // c/4096 is the lowest frequency at prescale 4 (4 * 4 * 256), and c/1024 on the next line the
  // lowest at prescale 1. The tests run in this order so that the second can override the first.
  if (double(RoundHalfEven(c / 4096)) < f) t.prescale = 4;
  if (double(RoundHalfEven(c / 1024)) < f) t.prescale = 1;
  // Below 1 Hz the division is skipped, which also avoids dividing by zero. The clamp covers
  // frequencies that are too low: 100 Hz at 20 MHz would need 3124, so PR2 becomes 255.
  if (f >= 1) t.pr2 = int(std::clamp<long long>(RoundHalfEven(c / (4.0 * t.prescale * f)) - 1, 0, 255));
  // Computed from the rounded and clamped PR2, so it can differ from the wanted frequency. In the
  // 100 Hz case it is about 1220.70 Hz.
  t.actual = c / (4.0 * t.prescale * (t.pr2 + 1));
  return t;
}

// Recomputes the whole page from its selections, and the order matters. The texts come first
// because they clear lines that PwmTimer2 fills; PwmTimer2 precedes the statements because it sets
// t2p; the comparator labels are loaded before they are shown. Saving comes last, so the unit
// keeps a frequency that was limited on the way.
void update_other_page(WizardState& s) {
  OtherPage& o = s.other;
  const int unit = SelectedUnit(o);
  const int mode = std::clamp(o.ccp1mode.index, 0, 3);
  // With no unit selected the pin is empty and the texts are still built, while the statements and
  // the save are skipped.
  const std::string pin = unit >= 0 ? kCcpPins[unit] : "";
  CcpTexts(s, mode, pin, o.ccpx.Text());
  if (mode == kPwm) PwmTimer2(s);
  const bool eccp = s.CurrentChip.U8(periph::kEccp) != 0;
  o.eccpboxVisible = eccp;
  SetEccpEnabled(o, mode == kPwm && eccp);
  ComparatorPart(s);
  ShowComparatorMode(o);
  BuildCcpStatements(s);
  VoltageReferencePart(s);
  Save_otherPage_info(s);
}

// The index is changed first, because Get_otherPage_info loads the settings of whichever unit is
// selected. The unit being left is not saved here; its settings are those stored by the last
// update_other_page or save.
void Update_ccpx_click(WizardState& s, int unitIndex) {
  s.other.ccpx.index = unitIndex;
  Get_otherPage_info(s);
  update_other_page(s);
}

void Save_otherPage_info(WizardState& s) {
  OtherPage& o = s.other;
  const int unit = SelectedUnit(o);
  if (unit < 0) return;
  // The values are listed in the order of CcpSetting's fields, which Get_otherPage_info reads back
  // by name. A new per-unit control needs a line in both functions.
  o.CcpSettings[size_t(unit)] = {o.ccp1mode.index, o.ccp1edge.index, o.ccp1input.index, o.ccp1match.index,
                                 o.PWMFrequency, o.PWMDuty};
}

// Only puts the stored values into the controls; texts and statements still describe the old state
// until update_other_page runs.
void Get_otherPage_info(WizardState& s) {
  OtherPage& o = s.other;
  const int unit = SelectedUnit(o);
  if (unit < 0) return;
  const CcpSetting& c = o.CcpSettings[size_t(unit)];
  o.ccp1mode.index = c.mode;
  o.ccp1edge.index = c.edge;
  o.ccp1input.index = c.input;
  o.ccp1match.index = c.match;
  o.PWMFrequency = c.frequency;
  o.PWMDuty = c.duty;
}

// Rewrites the lines of the selected unit only. Other units keep the lines from their own last
// update, which lets several units be set up one after another.
void BuildCcpStatements(WizardState& s) {
  OtherPage& o = s.other;
  const int unit = SelectedUnit(o);
  if (unit < 0) return;
  // The duty register counts quarters of the Timer 2 input period, so 100 %
  // is 4 (PR2 + 1) whatever the prescale.
  const long long resolution = std::min<long long>(4LL * (s.timers.t2p + 1), 1023);
  // With PR2 = 124 the full scale is 500, so 50 % gives 250. With PR2 = 255 it would be 1024 and
  // is capped at 1023, the largest 10-bit value; 50 % is then 511.5, rounded to 512.
  const long long duty = std::clamp<long long>(RoundHalfEven(double(o.PWMDuty) * double(resolution) / 100.0), 0, resolution);
  const int mode = std::clamp(o.ccp1mode.index, 0, 3);
  const std::string n = std::to_string(unit + 1);
  std::string tail;
  switch (mode) {
    case kOff:
      tail = "(CCP_OFF);";
      break;
    case kCapture:
      // Index 1 is the rising edge; any other index, including no selection, gives the falling
      // one.
      tail = std::string("(CCP_CAPTURE_") + (o.ccp1edge.index == 1 ? "RE" : "FE");
      // Input positions other than 1 and 2 add no divider.
      if (o.ccp1input.index == 1) tail += "|CCP_CAPTURE_DIV_4";
      if (o.ccp1input.index == 2) tail += "|CCP_CAPTURE_DIV_16";
      tail += ");";
      break;
    case kCompare: {
      // The entries carry their own closing parenthesis and semicolon, so nothing is added after
      // them.
      static const char* const kMatch[4] = {"CLR_ON_MATCH);", "SET_ON_MATCH);", "INT);", "RESET_TIMER);"};
      tail = std::string("(CCP_COMPARE_") + kMatch[std::clamp(o.ccp1match.index, 0, 3)];
      break;
    }
    default: {
      tail = "(CCP_PWM);";
      // The chip may have both plain and enhanced units, so the test is for this unit and not for
      // the chip. A plain unit keeps the short form set above.
      if (IsEnhancedUnit(s.CurrentChip, unit + 1)) {
        static const char* const kOut[3] = {"_FULL_BRIDGE", "_FULL_BRIDGE_REV", "_HALF_BRIDGE"};
        // Within this block the name hides the mode constant kOff. The first entry is empty, so
        // position 0 adds no shutdown source.
        static const char* const kOff[8] = {"",
                                            "|CCP_SHUTDOWN_ON_COMP1",
                                            "|CCP_SHUTDOWN_ON_COMP2",
                                            "|CCP_SHUTDOWN_ON_COMP",
                                            "|CCP_SHUTDOWN_ON_INT0",
                                            "|CCP_SHUTDOWN_ON_COMP1_INT0",
                                            "|CCP_SHUTDOWN_ON_COMP2_INT0",
                                            "|CCP_SHUTDOWN_ON_COMP_INT0"};
        static const char* const kLevel[3] = {"_L", "_H", "_F"};
        // The bridge name is glued onto CCP_PWM, and the two pin states are added even without a
        // shutdown source. With all four lists at position 0 the result is
        // "(CCP_PWM_FULL_BRIDGE|CCP_SHUTDOWN_AC_L|CCP_SHUTDOWN_BD_L);".
        tail = std::string("(CCP_PWM") + kOut[std::clamp(o.eccp_out.index, 0, 2)] +
               kOff[std::clamp(o.eccp_off.index, 0, 7)] + "|CCP_SHUTDOWN_AC" +
               kLevel[std::clamp(o.eccp_ac.index, 0, 2)] + "|CCP_SHUTDOWN_BD" +
               kLevel[std::clamp(o.eccp_bd.index, 0, 2)] + ");";
      }
    }
  }
  if (mode != kPwm) SetEccpEnabled(o, false);
  o.CcpSetupLines[size_t(unit)] = "   setup_ccp" + n + tail + kCrLf;
  // A unit out of PWM mode loses its duty statement; "Off" frees its pin.
  o.PwmDutyLines[size_t(unit)] = mode == kPwm ? "   set_pwm" + n + "_duty(" + std::to_string(duty) + ");" + kCrLf : "";
  static const char* const kUses[4] = {"", "CAPTURE", "COMPARE", "PWM"};
  // The use is the mode name with the unit number, such as "PWM1". "Off" needs its own case, as
  // the number alone would otherwise remain and the pin would look taken.
  o.CcpPinUses[size_t(unit)] = mode == kOff ? "" : kUses[mode] + n;
}

// Wraps from 9 to 0. Only the labels need refreshing, because the comparator statement is built
// from ComparatorMode when the code is generated.
void np_spinUpClick(WizardState& s) {
  s.other.ComparatorMode = s.other.ComparatorMode >= 9 ? 0 : s.other.ComparatorMode + 1;
  ShowComparatorMode(s.other);
}

// The counterpart of the step up: 0, or a value below it, wraps to 9.
void np_spinDownClick(WizardState& s) {
  s.other.ComparatorMode = s.other.ComparatorMode <= 0 ? 9 : s.other.ComparatorMode - 1;
  ShowComparatorMode(s.other);
}

// Removes the field it returns together with its comma, so repeated calls walk through the text.
// "A0,A3" gives "A0" and leaves "A3"; the last call takes the rest and leaves an empty string,
// after which further calls give empty fields. A trailing comma is therefore optional.
std::string NextCsvField(std::string& text) {
  const size_t comma = text.find(',');
  std::string field = text.substr(0, comma);
  text.erase(0, comma == std::string::npos ? text.size() : comma + 1);
  return field;
}

void ShowComparatorMode(OtherPage& o) {
  // Taken as a copy, because splitting eats the text and the stored labels are needed again for
  // the next step.
  std::string text = o.ComparatorModeLabels[size_t(std::clamp(o.ComparatorMode, 0, 9))];
  // "&&" joins two destinations of an output; it shows as one "&".
  for (std::string* label : {&o.c1x, &o.c1y, &o.c1z, &o.c2x, &o.c2y, &o.c2z}) {
    *label = NextCsvField(text);
    // Erasing one "&" turns "C1OUT&&A3" into "C1OUT&A3"; the search goes on behind the one that is
    // kept.
    for (size_t at = label->find("&&"); at != std::string::npos; at = label->find("&&", at + 1)) label->erase(at, 1);
  }
}

// This page contributes only to section 3. The CCP lines were prepared earlier by
// BuildCcpStatements and are just joined here, with the setup calls ahead of the duty calls, while
// the comparator and reference statements are made now from the current selections.
std::string GenerateOtherSection(WizardState& s, int section) {
  if (section != 3) return {};
  const OtherPage& o = s.other;
  std::string out;
  for (const std::string& line : o.CcpSetupLines) out += line;
  for (const std::string& line : o.PwmDutyLines) out += line;
  bool stop = false;
  out += ComparatorStatement(s, stop);
  if (!stop) out += ReferenceStatement(s);
  return out;
}

}  // namespace wiz
