// The PIC24 wizard's analog page: its choices from the ADC sections of
// TESK.HT and the part, and the setup_adc_ports / setup_adc calls.
#include <algorithm>

#include "jaskwiz_pages.h"
#include "twiz_adc.h"
#include "twiz_period.h"
#include "utility.h"

namespace wiz {

namespace {

// Fills the analog page from the text lines that ReadAdcTables returns for the part, and turns the
// user's choices into setup_adc_ports and setup_adc calls. DeviceChanged passes the lines to
// LoadChoices, which collects constant names and combo texts in step, so that a combo index also
// picks the name to write. GenerateCode writes those names under kMain2 and remembers the clock
// and acquisition choices, which LoadChoices applies again when the next part is loaded.
constexpr size_t kItemWidth = 50;

bool Has(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// A constant line ("#define NAME value // text") without its first word.
std::string AfterFirstBlank(const std::string& line) {
  const size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

// The constant a "#" line defines; empty for any other line.
std::string ConstantOf(const std::string& line) {
  if (line.empty() || line[0] != '#') return {};
  const std::string rest = AfterFirstBlank(line);
  return rest.substr(0, rest.find(' '));
}

// The text after "//", `skip` characters further, at most 50; `name`
// without "//".
std::string CommentText(const std::string& line, size_t skip, const std::string& name) {
  const size_t at = line.find("//");
  if (at == std::string::npos) return name;
  // With skip 1, "// 4 Tad" gives "4 Tad"; with skip 0 the blank after the slashes stays. A
  // comment too short for the skip gives an empty text, not the name.
  return at + 2 + skip <= line.size() ? line.substr(at + 2 + skip, kItemWidth) : std::string();
}

// The number formed by the two characters after `marker`; -1 without it.
int TwoDigitsAfter(const std::string& name, const char* marker) {
  const size_t at = name.find(marker);
  if (at == std::string::npos) return -1;
  const std::string digits = name.substr(at + std::string(marker).size(), 2);
  int value = 0;
  for (char ch : digits) {
    // Stops at the first non-digit, so "_DIV_8" gives 8 and "_DIV_64" gives 64. A marker with no
    // digit behind it gives 0, which callers can tell from the -1 of a missing marker.
    if (ch < '0' || ch > '9') break;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// Also repairs an index left over from a longer list; an empty list gets -1. Callers still have to
// check for an empty list before they use the index.
void SelectFirstIfNone(ComboControl& c) {
  if (c.index < 0 || size_t(c.index) >= c.items.size()) c.index = c.items.empty() ? -1 : 0;
}

}  // namespace

TADCSetupPage::TADCSetupPage(unsigned creationNumber, std::string templateDir)
    : TwizOpsPage("TADCSetupPage", creationNumber), templateDir_(std::move(templateDir)) {}

void TADCSetupPage::DeviceChanged() {
  std::vector<std::string> lines;
  Error.clear();
  if (!ReadAdcTables(Info.Chip, templateDir_, lines, Error)) kx::ShowXMessageBox(Error, "JASK Wizard", 1);
  // Runs after a failed read too, so the lists of the previous part are replaced in either case.
  LoadChoices(lines);
}

// Walks the lines once with the cursor i, which never moves back. The sections must therefore come
// in the order clocks, acquisition times, triggers, formats, interrupts, ports and references; a
// missing section leaves its list empty.
void TADCSetupPage::LoadChoices(const std::vector<std::string>& lines) {
  AnaCheckBox = {};
  AnaColumns = 1;
  for (ComboControl* c : {&ADCClock, &ADCRange, &ADCtad, &AdcInterrupt}) *c = {};
  for (auto* list : {&AdcClockNames, &AdcAcquisitionNames, &AdcReferenceNames, &AdcTriggerNames, &AdcFormatNames,
                     &AdcInterruptNames})
    list->clear();
  const size_t n = lines.size();
  size_t i = 0;
  auto moveTo = [&](const char* text) {
    while (i < n && !Has(lines[i], text)) ++i;
  };
  auto skipEmpty = [&] {
    while (i < n && lines[i].empty()) ++i;
  };
  auto listFollows = [&] { return i < n && Has(lines[i], "using |"); };

  // The opening parenthesis matters: without it the search would also stop at SETUP_ADC_PORTS.
  moveTo("SETUP_ADC(");
  for (; i < n && !lines[i].empty(); ++i) {
    const std::string name = ConstantOf(lines[i]);
    if (name.empty()) continue;
    AdcClockNames.push_back(name);
    ADCClock.items.push_back(CommentText(lines[i], 0, name));
    // Preselects an internal clock; if several names contain INTERNAL, the last one wins. A
    // remembered ClockChoice can still replace it at the end.
    if (Has(name, "INTERNAL")) ADCClock.index = int(ADCClock.items.size()) - 1;
  }
  skipEmpty();
  if (listFollows())
    for (++i; i < n && !lines[i].empty(); ++i) {
      const std::string name = ConstantOf(lines[i]);
      if (name.empty()) continue;
      AdcAcquisitionNames.push_back(name);
      ADCtad.items.push_back(CommentText(lines[i], 1, name));
    }
  skipEmpty();
  // These three lists follow one another without a name of their own, so position alone decides
  // which is which. Each ends at a line starting with "//", and that same line must contain "using
  // |" to open the next list.
  for (auto* list : {&AdcTriggerNames, &AdcFormatNames, &AdcInterruptNames}) {
    if (!listFollows()) break;
    for (++i; i < n && !lines[i].starts_with("//"); ++i)
      if (const std::string name = ConstantOf(lines[i]); !name.empty()) list->push_back(name);
  }
  AdcInterrupt.items = AdcInterruptNames;

  const size_t channels = Info.Chip.U8(pic24::kAdcChannels);
  moveTo("SETUP_ADC_PORTS(");
  for (; i < n && !lines[i].empty(); ++i) {
    const std::string line = lines[i][0] == '#' ? AfterFirstBlank(lines[i]) : lines[i];
    const size_t bar = line.find("//|");
    // Stops adding boxes at the part's channel count. The position of a box is its channel number,
    // which GenerateCode relies on when it writes sAN0, sAN1 and so on.
    if (bar == std::string::npos || Has(line, "//!") || AnaCheckBox.items.size() >= channels) continue;
    AnaCheckBox.items.push_back(line.substr(bar + 3, 5));
    AnaCheckBox.states.push_back(0);
    // Eight boxes make a column: the 9th box opens the second column and the 17th the third.
    if (AnaCheckBox.items.size() % 8 == 1 && AnaCheckBox.items.size() > 1) ++AnaColumns;
  }
  skipEmpty();
  if (listFollows())
    for (++i; i < n && !lines[i].starts_with("//"); ++i) {
      const std::string name = ConstantOf(lines[i]);
      // Name and text are added together or not at all, which keeps ADCRange.index valid for
      // AdcReferenceNames.
      if (name.empty() || !Has(lines[i], "//")) continue;
      AdcReferenceNames.push_back(name);
      ADCRange.items.push_back(CommentText(lines[i], 1, name));
    }

  ADCRange.visible = !AdcReferenceNames.empty();
  ADCtad.visible = !AdcAcquisitionNames.empty();
  AdcInterrupt.visible = !AdcInterruptNames.empty();
  for (ComboControl* c : {&ADCRange, &ADCtad, &AdcInterrupt}) SelectFirstIfNone(*c);
  AdcInterrupt.index = AdcInterrupt.items.empty() ? -1 : 0;

  const int code = Info.Chip.U8(pic24::kAdcResolution);
  const int bits = code == 1 ? 10 : code == 2 ? 12 : 0;
  ADCBits = {{"Units: 0-255"}, 0};
  if (bits) ADCBits.items.push_back("Units: 0-" + std::to_string((1 << bits) - 1));
  // The same reading shifted to the top of 16 bits: 10 bits give 1023 << 6 = 65472, 12 bits give
  // 4095 << 4 = 65520.
  ADCBits.items.push_back("Units: 0-" + std::to_string(bits ? ((1 << bits) - 1) << (16 - bits) : 0));

  const int64_t base = int64_t(Info.Clock) / 4;
  // Constants that carry a divisor get a period computed from the clock in place of the table's
  // text; the others keep the text read above.
  for (size_t k = 0; k < AdcClockNames.size(); ++k)
    if (const int div = TwoDigitsAfter(AdcClockNames[k], "_DIV_"); div >= 0)
      ADCClock.items[k] = "Clock " + FormatPeriod(QuotientFirstTenths(base, div));
  for (size_t k = 0; k < AdcAcquisitionNames.size(); ++k)
    if (const int mul = TwoDigitsAfter(AdcAcquisitionNames[k], "_MUL_"); mul >= 0)
      ADCtad.items[k] = "Acquisition time " + FormatPeriod(QuotientFirstTenths(base, mul));
  // The choice from the last generated code wins over the preselection as long as the new list is
  // long enough to hold it.
  if (size_t(ClockChoice) < ADCClock.items.size()) ADCClock.index = ClockChoice;
  if (ADCtad.visible && size_t(AcquisitionChoice) < ADCtad.items.size()) ADCtad.index = AcquisitionChoice;
  // The combos were reset to fresh objects above, so their enabled state has to be set again from
  // the check box.
  UseADCkClick();
}

void TADCSetupPage::UseADCkClick() {
  AnaEnabled = UseADCk.checked;
  for (ComboControl* c : {&ADCRange, &ADCBits, &ADCClock, &ADCtad, &AdcInterrupt}) c->enabled = UseADCk.checked;
}

void TADCSetupPage::GenerateCode(TwizTemplateFile& templ) {
  const size_t channels = Info.Chip.U8(pic24::kAdcChannels);
  if (!UseADCk.checked || channels == 0) return;
  std::string ports;
  // Boxes 0 and 3 give "sAN0 | sAN3".
  for (size_t c = 0; c < channels && c < AnaCheckBox.items.size(); ++c)
    if (AnaCheckBox.Checked(c)) ports += (ports.empty() ? "sAN" : " | sAN") + std::to_string(c);
  std::string text = "   setup_adc_ports(";
  // Without an analog pin no setup_adc call is written, and the remembered choices stay as they
  // were.
  if (ports.empty()) {
    text += std::string("NO_ANALOGS );") + kCrLf;
    ADCClock.index = ADCClock.items.empty() ? -1 : 0;
    AddLinesTag(templ, kMain2, text);
    return;
  }
  // The reference range is one more term of the port argument.
  if (ADCRange.index >= 0 && size_t(ADCRange.index) < AdcReferenceNames.size())
    ports += " | " + AdcReferenceNames[size_t(ADCRange.index)];
  text += ports + ");" + kCrLf;
  if (!AdcClockNames.empty()) {
    // Guarantees a valid index for the name lookup below, because AdcClockNames is not empty and
    // has as many entries as the combo.
    SelectFirstIfNone(ADCClock);
    ClockChoice = ADCClock.index;
    text += "   setup_adc(" + AdcClockNames[size_t(ClockChoice)];
    if (ADCtad.visible && !AdcAcquisitionNames.empty()) {
      SelectFirstIfNone(ADCtad);
      AcquisitionChoice = ADCtad.index;
      text += " | " + AdcAcquisitionNames[size_t(AcquisitionChoice)];
    }
    text += std::string(");") + kCrLf;
  }
  AddLinesTag(templ, kMain2, text);
}

}  // namespace wiz
