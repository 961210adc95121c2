// The Analog page: its choices read from the part's analog lines, the
// times shown for the clock constants, and its statements.
#include <algorithm>
#include <cctype>

#include "teskwiz_pages.h"
#include "twiz_period.h"

namespace wiz {

namespace {

// Widths in characters: description texts are cut at 50 and the port constants at 32. The names in
// the other lists are kept at full length.
constexpr size_t kDescriptionWidth = 50, kConstantWidth = 32;

// Only a # in the very first column counts, so an indented define is passed over like plain text.
bool IsConstantLine(const std::string& line) { return !line.empty() && line[0] == '#'; }
bool EndsSection(const std::string& line) { return line.starts_with("//"); }

// The constant a line defines: the word after its first blank.
std::string ConstantName(const std::string& line) {
  // Only spaces separate words here. "#define AN0 1" gives "AN0": the first blank ends "#define"
  // and the next one ends the name. A line with one word, or with nothing but blanks after it,
  // gives an empty name.
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return {};
  size_t start = line.find_first_not_of(' ', blank);
  if (start == std::string::npos) return {};
  size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The text after "//" (`skip` characters further), at most 50 characters;
// npos in `found` when the line has no "//".
std::string Description(const std::string& line, size_t skip, bool& found) {
  size_t at = line.find("//");
  found = at != std::string::npos;
  // substr throws when it starts past the end, so this test must come first. A start exactly at
  // the end passes and gives an empty text with `found` still true.
  if (!found || at + 2 + skip > line.size()) return {};
  return line.substr(at + 2 + skip, kDescriptionWidth);
}

// Reads the constant lines of a section starting at `i` (the line after its
// header) into `names` and `combo`; returns the index of the line that
// ended the section (lines.size() at the end).
enum class ItemText { Description, DescriptionAfterOne, Name };
// Each constant line adds one entry to `names` and one to `combo`, so an index in the combo is
// also the index of its constant. RewriteItems and Chosen depend on that pairing, so never add to
// one list alone.
size_t ReadSection(const std::vector<std::string>& lines, size_t i, std::vector<std::string>& names,
                   ComboControl& combo, ItemText text) {
  for (; i < lines.size() && !EndsSection(lines[i]); ++i) {
    if (!IsConstantLine(lines[i])) continue;
    const std::string name = ConstantName(lines[i]);
    bool found = false;
    std::string description = Description(lines[i], text == ItemText::DescriptionAfterOne ? 1 : 0, found);
    names.push_back(name);
    // A line without "//" shows its constant instead, so the combo has no gap where a description
    // is lacking.
    combo.items.push_back(text == ItemText::Name || !found ? name : description);
  }
  return i;
}

// Looks at the line that ended the section before: only when it holds "using |" does another list
// of constants follow it.
bool ContinuesWithList(const std::vector<std::string>& lines, size_t i) {
  return i < lines.size() && lines[i].find("using |") != std::string::npos;
}

// Returns lines.size() when no line holds the text, which the callers test before they use the
// index.
size_t FindLine(const std::vector<std::string>& lines, size_t from, const char* text) {
  while (from < lines.size() && lines[from].find(text) == std::string::npos) ++from;
  return from;
}

// Advances the caller's `i` to the line that ended the section, so that the caller can test that
// line for a following range list.
void ReadPortSection(AnalogPage& page, const std::vector<std::string>& lines, size_t& i) {
  for (; i < lines.size() && !EndsSection(lines[i]); ++i) {
    const std::string& line = lines[i];
    // Lines marked "//!" are left out of both the combo and the pin boxes.
    if (!IsConstantLine(line) || line.find("//!") != std::string::npos) continue;
    bool found = false;
    const std::string description = Description(line, 0, found);
    if (!found) continue;
    // A description that begins with "|" is a pin that can be combined with others and gets a
    // check box. "//|A0" gives a box with the caption "A0", while the combo item keeps the "|".
    if (description.starts_with("|")) {
      // Entries past the sixteenth box are ignored.
      if (page.AdcPinCheckCount < AnalogPage::kPinBoxes) {
        // GenerateAnalogSection takes portConstants[n] for box n. The two counts agree as long as
        // the "|" lines come before the other described lines of the section.
        CheckControl& box = page.pinBoxes[size_t(page.AdcPinCheckCount++)];
        box.caption = description.substr(1, kDescriptionWidth);
        box.visible = !box.caption.empty();
      }
    }
    page.adc_pinsrb.items.push_back(description);
    page.portConstants.push_back(ConstantName(line).substr(0, kConstantWidth));
  }
}

// With `always` false a choice that is already set stays; with true the first item is taken. An
// empty list hides the combo and leaves its index alone.
void SelectFirstIfShown(ComboControl& c, bool always) {
  c.visible = !c.items.empty();
  if (c.visible && (always || c.index < 0)) c.index = 0;
}

// The number of the two characters after `marker` in `name`; false when
// they are no number.
bool NumberAfter(const std::string& name, size_t at, int& value) {
  // At most two characters are taken, so std::stoi cannot overflow. "_DIV_32" gives 32, and "4 "
  // loses its blank and gives 4. A digit followed by a letter or an underscore is refused.
  std::string digits = name.substr(at, 2);
  while (!digits.empty() && digits.back() == ' ') digits.pop_back();
  // The cast to uint8_t is needed because isdigit is undefined for negative char values.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(uint8_t(c)); }))
    return false;
  value = std::stoi(digits);
  return true;
}

// Rewrites the items whose constant holds `marker`; a time marker whose
// digits are no number is named in `error` and the item stays.
void RewriteItems(ComboControl& combo, const std::vector<std::string>& names, const std::string& marker,
                  const std::string& prefix, size_t width, long long clock, std::string& error) {
  // Builds each text from the constant and not from the text shown before, so a second call after
  // a clock change replaces the time instead of adding to it. Items whose constant lacks the
  // marker keep their text.
  for (size_t i = 0; i < names.size() && i < combo.items.size(); ++i) {
    size_t at = names[i].find(marker);
    if (at == std::string::npos) continue;
    at += marker.size();
    // A width other than 0 copies that many characters after the marker; with width 0 the digits
    // there are turned into a time.
    if (width != 0) {
      combo.items[i] = prefix + names[i].substr(at, width);
      continue;
    }
    int ticks = 0;
    if (NumberAfter(names[i], at, ticks))
      combo.items[i] = prefix + PeriodText(clock, ticks);
    else
      error += "The ADC constant " + names[i] + " has no number after " + marker + ".\n";
  }
}

// A stored choice that the present list is too short for is ignored and the index stays as it was.
void Restore(ComboControl& c, int choice) {
  if (choice >= 0 && size_t(choice) < c.items.size()) c.index = choice;
}

// Takes the fallback only when nothing is selected. An index past the end of the names gives an
// empty text, not an error.
std::string Chosen(const std::vector<std::string>& names, const ComboControl& c, int fallback = 0) {
  int i = c.index >= 0 ? c.index : fallback;
  return i >= 0 && size_t(i) < names.size() ? names[size_t(i)] : "";
}

}  // namespace

void LoadAnalogChoices(AnalogPage& page, const std::vector<std::string>& lines) {
  // Everything is emptied first, so a part whose lines lack a section shows nothing left over from
  // the part before.
  for (ComboControl* c : {&page.adcclock, &page.adctad, &page.adcmode, &page.adctrigger, &page.adcinterrupt,
                          &page.adcrange, &page.adc_pinsrb})
    *c = {};
  for (auto* names : {&page.AdcClockNames, &page.AdcTadNames, &page.AdcModeNames, &page.AdcTriggerNames,
                      &page.AdcInterruptNames, &page.AdcRangeNames, &page.portConstants})
    names->clear();
  for (CheckControl& box : page.pinBoxes) box = {false, true, "", false};
  page.AdcPinCheckCount = 0;

  // The "(" in the text keeps the search from stopping at SETUP_ADC_PORTS.
  size_t i = FindLine(lines, 0, "SETUP_ADC(");
  if (i < lines.size()) {
    i = ReadSection(lines, i + 1, page.AdcClockNames, page.adcclock, ItemText::Description);
    // Preselects the constant that contains INTERNAL. If several do, the last one wins, because
    // the loop does not stop at a hit.
    for (size_t n = 0; n < page.AdcClockNames.size(); ++n)
      if (page.AdcClockNames[n].find("INTERNAL") != std::string::npos) page.adcclock.index = int(n);
    struct Next {
      std::vector<std::string>* names;
      ComboControl* combo;
      ItemText text;
    };
    // The lists are told apart only by their order in the lines, so this order must follow the
    // file's. The first header without "using |" ends the reading and the lists after it stay
    // empty.
    const Next more[] = {{&page.AdcTadNames, &page.adctad, ItemText::DescriptionAfterOne},
                         {&page.AdcModeNames, &page.adcmode, ItemText::Name},
                         {&page.AdcTriggerNames, &page.adctrigger, ItemText::Name},
                         {&page.AdcInterruptNames, &page.adcinterrupt, ItemText::Name}};
    for (const Next& n : more) {
      if (!ContinuesWithList(lines, i)) break;
      // `i` stands on the header that ended the list before, so reading starts one line further;
      // otherwise the section would end at once.
      i = ReadSection(lines, i + 1, *n.names, *n.combo, n.text);
    }
  }
  // Goes on from where the lists ended. When `i` is at the end, because SETUP_ADC( was not found
  // or its lists ran to the last line, the search starts again at the top.
  i = FindLine(lines, i < lines.size() ? i : 0, "SETUP_ADC_PORTS(");
  if (i < lines.size()) {
    ++i;
    ReadPortSection(page, lines, i);
    if (ContinuesWithList(lines, i)) {
      // Unlike ReadSection, a range line without a description is dropped here, from both lists
      // together, so their indexes still match.
      for (++i; i < lines.size() && !EndsSection(lines[i]); ++i) {
        bool found = false;
        std::string description = Description(lines[i], 1, found);
        if (!IsConstantLine(lines[i]) || !found) continue;
        page.AdcRangeNames.push_back(ConstantName(lines[i]));
        page.adcrange.items.push_back(description);
      }
    }
  }
  page.adc_pinsrb.index = page.adc_pinsrb.items.empty() ? -1 : 0;
  SelectFirstIfShown(page.adcrange, false);
  SelectFirstIfShown(page.adctad, false);
  for (ComboControl* c : {&page.adcmode, &page.adctrigger, &page.adcinterrupt}) SelectFirstIfShown(*c, true);
}

void update_analog_page(WizardState& s, std::string& error) {
  AnalogPage& a = s.analog;
  a.adc_pinscbVisible = false;
  const bool hasAdc = s.CurrentChip.U8(periph::kAdcChannels) != 0;
  a.adcclock.enabled = a.adcrange.enabled = hasAdc;
  a.adc_pinsrb.enabled = hasAdc;
  // A part offers either the check boxes or the combo of pin sets, never both. Without an ADC the
  // combo is the one shown, but disabled.
  if (hasAdc && a.AdcPinCheckCount != 0) {
    a.adc_pinscbVisible = true;
    a.adc_pinsrb.visible = false;
  } else {
    a.adc_pinsrb.visible = true;
  }
  const long long f = InstructionClock(s);
  // The marker widths 7, 6 and 11 limit how much of the constant is copied; the two calls with 0
  // show times computed from the instruction clock.
  RewriteItems(a.adcclock, a.AdcClockNames, "_DIV_", "Clock ", 0, f, error);
  RewriteItems(a.adctad, a.AdcTadNames, "_MUL_", "Acquisition time ", 0, f, error);
  RewriteItems(a.adcmode, a.AdcModeNames, "_CONT_", "Continous Mode: ", 7, f, error);
  RewriteItems(a.adctrigger, a.AdcTriggerNames, "_WHEN_", "A/D Trigger: ", 6, f, error);
  RewriteItems(a.adcinterrupt, a.AdcInterruptNames, "_INT_", "Interrupt on : ", 11, f, error);
  // The choices restored here are those GenerateAnalogSection stored last. They replace the
  // selection made by LoadAnalogChoices if the new list is long enough.
  Restore(a.adcclock, a.AdcClockChoice);
  if (a.adctad.visible && a.adctad.index < 0) Restore(a.adctad, a.AdcTadChoice);
  Restore(a.adctrigger, a.AdcTriggerChoice);
  Restore(a.adcinterrupt, a.AdcInterruptChoice);
}

// Besides returning text this changes the page: it may set the clock combo back to its first item,
// and it stores the choices that update_analog_page restores. The ports statement has to be built
// first, since it can change the clock that setup_adc then writes.
std::string GenerateAnalogSection(WizardState& s, int section) {
  AnalogPage& a = s.analog;
  if (section != 3 || s.CurrentChip.U8(periph::kAdcChannels) == 0) return {};
  std::string out;
  const bool withRange = !a.adcrange.items.empty();
  if (a.AdcPinCheckCount == 0) {
    const std::string constant = Chosen(a.portConstants, a.adc_pinsrb);
    if (!constant.empty()) {
      out += "   setup_adc_ports(" + constant;
      if (a.adcrange.visible && withRange) out += "|" + Chosen(a.AdcRangeNames, a.adcrange);
      out += std::string(");") + kCrLf;
      if (constant.find("NO_ANA") != std::string::npos) a.adcclock.index = 0;
    }
  } else {
    std::string ports = "   setup_adc_ports(";
    bool any = false;
    // With boxes 0 and 2 checked, constants sAN0 and sAN2 and the range VSS_VDD, the result is
    // "setup_adc_ports(sAN0|sAN2|VSS_VDD);". Each part adds its own "|" and the last one is
    // removed below.
    for (int n = 0; n < a.AdcPinCheckCount && size_t(n) < a.portConstants.size(); ++n)
      if (a.pinBoxes[size_t(n)].checked) {
        ports += a.portConstants[size_t(n)] + "|";
        any = true;
      }
    if (!any) {
      ports += "NO_ANALOGS|";
      a.adcclock.index = 0;
    }
    if (withRange) ports += Chosen(a.AdcRangeNames, a.adcrange) + "|";
    if (ports.ends_with("|")) ports.pop_back();
    // Reached when the checked constant is empty and there is no range either; a 0 keeps the call
    // from having no argument.
    if (ports.ends_with("(")) {
      ports += "0";
      a.adcclock.index = 0;
    }
    out += ports + ");" + kCrLf;
  }
  if (!a.adcclock.items.empty()) {
    out += "   setup_adc(" + Chosen(a.AdcClockNames, a.adcclock, a.AdcClockChoice);
    if (a.adctad.visible && !a.adctad.items.empty()) out += "|" + Chosen(a.AdcTadNames, a.adctad);
    if (a.adcmode.visible && a.adcmode.index >= 0) out += "|" + Chosen(a.AdcModeNames, a.adcmode);
    if (a.adctrigger.visible && a.adctrigger.index >= 0) out += "|" + Chosen(a.AdcTriggerNames, a.adctrigger);
    if (a.adcinterrupt.visible && a.adcinterrupt.index >= 0) out += "|" + Chosen(a.AdcInterruptNames, a.adcinterrupt);
    out += std::string(");") + kCrLf;
    // A combo without a selection is stored as its first item. Nothing is stored for a part
    // without clock constants, so the earlier choices survive it.
    a.AdcClockChoice = std::max(a.adcclock.index, 0);
    a.AdcTadChoice = std::max(a.adctad.index, 0);
    a.AdcTriggerChoice = std::max(a.adctrigger.index, 0);
    a.AdcInterruptChoice = std::max(a.adcinterrupt.index, 0);
  }
  return out;
}

}  // namespace wiz
