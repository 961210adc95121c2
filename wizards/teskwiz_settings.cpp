// Save Settings and Load Settings: the page controls keyed by control name
// in section NOTEBOOK. The part and the clock are not among them.
#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/ini_file.h"
#include "teskwiz_core.h"
#include "teskwiz_pages.h"
#include "twiz_pages.h"

namespace wiz {

namespace {

constexpr const char* kSection = "NOTEBOOK";

// What a text control holds: the code generators copy it into a #use line.
enum class TextForm { BaudRate, StreamName, SlaveAddress };

// The cast matters because the ctype functions are undefined for negative char values. An empty
// text passes.
bool AllOf(const std::string& text, int (*kind)(int)) {
  return std::all_of(text.begin(), text.end(), [kind](char ch) { return kind(static_cast<unsigned char>(ch)) != 0; });
}

// True when `text` has the form; otherwise `form` says what it should be.
bool HasForm(const std::string& text, TextForm form, std::string& what) {
  // Each case fills the description before testing, so it is set on success as well; callers must
  // go by the result, not by whether the text is empty.
  switch (form) {
    case TextForm::BaudRate: what = "a whole number from 1 to 4294967295"; return IsBaudRate(text);
    case TextForm::StreamName:
      what = "a C name, or empty";
      // The first character may not be a digit: "_a1" passes, "1a" does not. The empty test must
      // come first, since it guards the look at text[0].
      return text.empty() || ((std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_') &&
                              std::all_of(text.begin(), text.end(), [](char ch) {
                                return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
                              }));
    default:
      what = "hexadecimal 0 to FF, or empty";
      // "A0" and "" pass; "1A0" is too long, and "0x" fails because x is no hexadecimal digit.
      return text.size() <= 2 && AllOf(text, isxdigit);
  }
}

// Visits the handled controls of the Notebook pages in page order.
class ControlWalk {
 public:
  virtual ~ControlWalk() = default;
  virtual void Check(const std::string& name, bool& checked) = 0;
  // A radio group or a list of `count` items; with `noneAllowed`, -1
  // (nothing chosen) too.
  virtual void Index(const std::string& name, int& index, size_t count, bool noneAllowed = false) = 0;
  // Accepts -1 as well, so a list in which nothing has been chosen survives a save and a load.
  void Choice(const std::string& name, ComboControl& combo) { Index(name, combo.index, combo.items.size(), true); }
  // A list of pins: a pin must be chosen when the part has any.
  void PinChoice(const std::string& name, ComboControl& combo) {
    // With three pins the range is 0 to 2. With no pins -1 is allowed and is the only value that
    // fits, so a part lacking such pins does not cause a refusal.
    Index(name, combo.index, combo.items.size(), combo.items.empty());
  }
  virtual void List(const std::string& name, CheckListControl& list) = 0;
  virtual void Text(const std::string& name, std::string& text, TextForm form) = 0;
  // Both fields are kept up through Visit, which the saving walk calls once per control; the
  // loading walk does not call it, so they keep their initial values there.
  unsigned visited = 0;
  std::string lastName;

 protected:
  void Visit(const std::string& name) {
    lastName = name;
    ++visited;
  }
};

// The walk works on a copy of each value, and a change goes back through the frame's setters
// instead of into the control directly. Saving leaves the copy alone, so no setter runs then. The
// control is fetched anew on each turn, so changes made by a setter on an earlier turn are seen.
void WalkFuseControls(TOtherFusesFrame& frame, ControlWalk& walk) {
  for (size_t i = 0; i < frame.Controls().size(); ++i) {
    const FuseControl& c = frame.Controls()[i];
    const std::string key = "Fuse_" + c.groupName;
    if (c.isList) {
      int index = c.selected;
      walk.Index(key, index, c.items.size());
      if (index != c.selected) frame.SetSelected(i, index);
    } else {
      bool checked = c.checked;
      walk.Check(key, checked);
      if (checked != c.checked) frame.SetChecked(i, checked);
    }
  }
}

// Saving and loading share this one list, so a control added here is handled in both directions
// under the same key. Renaming a key makes values already saved under the old name unreachable.
// The order decides which control is recorded as the last one by SaveSettings. Ranges are taken
// from each list's items at the time of the walk, so the lists must be filled before loading.
void WalkNotebook(WizardState& s, ControlWalk& w) {
  w.Check("enableicd", s.general.enableicd.checked);
  w.Check("enable16", s.general.enable16.checked);
  w.Check("delaywdt", s.general.delaywdt.checked);
  w.Check("Fuses_Display", s.general.Fuses_Display.checked);
  w.Index("functiongenoptions", s.general.functiongenoptions, 2);
  WalkFuseControls(s.general.OtherFusesFrame1, w);
  CommunicationsPage& c = s.comm;
  w.Check("NP_RS232", c.NP_RS232.checked);
  w.Choice("np_rs232x", c.np_rs232x);
  w.Text("np_rs232_b", c.np_rs232_b, TextForm::BaudRate);
  w.Choice("NP_rs232_p", c.NP_rs232_p);
  w.PinChoice("np_rs232_x", c.np_rs232_x);
  w.PinChoice("np_rs232_r", c.np_rs232_r);
  w.Index("np_rs232_bit", c.np_rs232_bit.index, c.np_rs232_bit.items.size());  // #use rs232 needs a word size
  w.Text("np_rs232_stream", c.np_rs232_stream, TextForm::StreamName);
  w.Check("np_rs232_eblel", c.np_rs232_eblel.checked);
  w.Choice("np_rs232_eble", c.np_rs232_eble);  // -1: no enable pin chosen yet
  w.Check("np_rs232_wdt", c.np_rs232_wdt.checked);
  w.Check("np_rs232_invert", c.np_rs232_invert.checked);
  w.Check("np_rs232_flt", c.np_rs232_flt.checked);
  w.Check("np_rs232_errors", c.np_rs232_errors.checked);
  w.Check("np_rs232_brgh10k", c.np_rs232_brgh10k.checked);
  w.Check("NP_I2C", c.NP_I2C.checked);
  w.PinChoice("np_I2C_sda", c.np_I2C_sda);
  w.PinChoice("np_I2C_scl", c.np_I2C_scl);
  w.Choice("np_i2c_mode", c.np_i2c_mode);
  w.Choice("np_i2c_speed", c.np_i2c_speed);
  w.Check("np_i2c_wdt", c.np_i2c_wdt.checked);
  w.Check("np_i2c_frchw", c.np_i2c_frchw.checked);
  w.Text("np_i2c_add", c.np_i2c_add, TextForm::SlaveAddress);
  w.Check("NP_I2C_Pins", c.NP_I2C_Pins.checked);
  w.Check("NP_PSP", c.NP_PSP.checked);
  SpiLcdPage& p = s.spilcd;
  w.Choice("SPI_Ports", p.SPI_Ports);
  // The first unit's keys have no suffix and the second's end in 2, as in "NP_SPI" and "NP_SPI2".
  for (auto [unit, suffix] : {std::pair{&p.spi1, ""}, std::pair{&p.spi2, "2"}}) {
    const std::string n = suffix;
    w.Check("NP_SPI" + n, unit->NP_SPI.checked);
    w.Choice("SPI_MS" + n, unit->SPI_MS);
    w.Choice("SPI_DATA" + n, unit->SPI_DATA);
    w.Choice("SPI_CLOCK" + n, unit->SPI_CLOCK);
    w.Check("spi_ss" + n, unit->spi_ss.checked);
    w.Check("spi_se" + n, unit->spi_se.checked);
  }
  w.Check("spi_pin_assign", p.spi_pin_assign.checked);
  w.Check("NP_LCD", p.NP_LCD.checked);
  w.Choice("lcd_type", p.lcd_type);
  w.Choice("lcd_type2", p.lcd_type2);
  for (int i = 0; i < SpiLcdPage::kSegmentGroups; ++i) w.Check(SpiLcdPage::kSegmentNames[size_t(i)], p.lcd_seg[size_t(i)].checked);
  TimersPage& t = s.timers;
  w.Choice("t0srcbox", t.t0srcbox);
  w.Choice("t0resbox", t.t0resbox);
  w.Check("np_rtccoff", t.np_rtccoff.checked);
  w.Check("np_rtcc8bit", t.np_rtcc8bit.checked);
  w.Choice("t1mode", t.t1mode);
  w.Choice("t1group", t.t1group);
  w.Check("t1clockout", t.t1clockout.checked);
  w.Check("t1sync", t.t1sync.checked);
  w.Check("t2enabled", t.t2enabled.checked);
  w.Choice("t2resolution", t.t2resolution);
  w.Check("nowdt", t.nowdt.checked);
  w.Choice("wdtsbox", t.wdtsbox);
  w.Choice("wdtconBox", t.wdtconBox);
  KeshTimersPage& k = s.keshtimers;
  w.Choice("t3_mode", k.t3_mode);
  w.Choice("t3_res", k.t3_res);
  w.Check("t4enabled", k.t4enabled.checked);
  w.Choice("t4resolution", k.t4resolution);
  AnalogPage& a = s.analog;
  // Pairs each list with its key, so a new list of this page needs only another pair here.
  for (auto [combo, name] : {std::pair{&a.adcclock, "adcclock"}, std::pair{&a.adctad, "adctad"},
                             std::pair{&a.adcmode, "adcmode"}, std::pair{&a.adctrigger, "adctrigger"},
                             std::pair{&a.adcinterrupt, "adcinterrupt"}, std::pair{&a.adcrange, "adcrange"},
                             std::pair{&a.adc_pinsrb, "adc_pinsrb"}, std::pair{&a.adcbits, "adcbits"}})
    w.Choice(name, *combo);
  // The keys count from 1 while the array counts from 0: pinBoxes[0] is stored as "CheckBox1" and
  // the last as "CheckBox16".
  for (int i = 0; i < AnalogPage::kPinBoxes; ++i) w.Check("CheckBox" + std::to_string(i + 1), a.pinBoxes[size_t(i)].checked);
  OtherPage& o = s.other;
  w.Choice("ccpx", o.ccpx);
  for (auto [combo, name] : {std::pair{&o.ccp1mode, "ccp1mode"}, std::pair{&o.ccp1edge, "ccp1edge"},
                             std::pair{&o.ccp1input, "ccp1input"}, std::pair{&o.ccp1match, "ccp1match"},
                             std::pair{&o.eccp_out, "eccp_out"}, std::pair{&o.eccp_off, "eccp_off"},
                             std::pair{&o.eccp_ac, "eccp_ac"}, std::pair{&o.eccp_bd, "eccp_bd"},
                             std::pair{&o.comp_wup, "comp_wup"}, std::pair{&o.comp_tgs, "comp_tgs"},
                             std::pair{&o.vref, "vref"}})
    w.Choice(name, *combo);
  w.Check("comp_invt", o.comp_invt.checked);
  w.Check("comp_tsc", o.comp_tsc.checked);
  w.Check("vrefra2", o.vrefra2.checked);
  w.Check("Vrefra3", o.Vrefra3.checked);
  w.List("intchecklist", s.interrupts.intchecklist);
  w.List("driverlist", s.drivers.driverlist);
  w.Check("pullups", s.iopins.pullups.checked);
  VoltagePage& v = s.voltage;
  w.Check("hlvd_enable", v.hlvd_enable.checked);
  w.Choice("hlvd_trp", v.hlvd_trp);
  w.Choice("hlvd_volt", v.hlvd_volt);
  w.Check("lvd_enable", v.lvd_enable.checked);
  w.Choice("lvd_volt", v.lvd_volt);
  OscillatorPage& osc = s.osc;
  w.Check("osc_enable", osc.osc_enable.checked);
  w.Check("osc_idle", osc.osc_idle.checked);
  w.Check("osc_pll", osc.osc_pll.checked);
  for (auto [combo, name] : {std::pair{&osc.osc_mode, "osc_mode"}, std::pair{&osc.osc_mode2, "osc_mode2"},
                             std::pair{&osc.osc_clock1, "osc_clock1"}, std::pair{&osc.osc_clock2, "osc_clock2"},
                             std::pair{&osc.osc_clock3, "osc_clock3"}, std::pair{&osc.osc_lfss, "osc_lfss"}})
    w.Choice(name, *combo);
  for (int i = 0; i < HeaderFilesPage::kCount; ++i) w.Check(HeaderFilesPage::kNames[size_t(i)], s.headers.boxes[size_t(i)].checked);
}

// Builds the key of one list item: every character that is not a letter, digits and blanks
// included, becomes an underscore. Item "a-b c" of "driverlist" gives "driverlist__a_b_c". Both
// walks must build keys this way, or saved items are not found again.
std::string ItemKey(const std::string& list, const std::string& item) {
  std::string key = list + "__";
  for (char ch : item) key += std::isalpha(static_cast<unsigned char>(ch)) ? ch : '_';
  return key;
}

// Writes the values as they stand, without the range and form checks of the loading walk. The ini
// object is borrowed and must outlive the walk.
class SaveWalk : public ControlWalk {
 public:
  explicit SaveWalk(plat::IniFile& ini) : ini_(ini) {}
  void Check(const std::string& name, bool& checked) override {
    ini_.WriteBool(kSection, name, checked);
    Visit(name);
  }
  void Index(const std::string& name, int& index, size_t, bool) override {
    ini_.WriteInteger(kSection, name, index);
    Visit(name);
  }
  void Text(const std::string& name, std::string& text, TextForm) override {
    ini_.WriteString(kSection, name, text + " ");
    Visit(name);
  }
  void List(const std::string& name, CheckListControl& list) override {
    // An item beyond the end of the states is written as 0, so a list whose states were not yet
    // sized can still be saved.
    for (size_t i = 0; i < list.items.size(); ++i)
      ini_.WriteInteger(kSection, ItemKey(name, list.items[i]), i < list.states.size() ? list.states[i] : 0);
    // A list counts as one visited control however many item keys it wrote.
    Visit(name);
  }

 private:
  plat::IniFile& ini_;
};

// Every value is checked against its control's range: a value out of it,
// or not a number, leaves the control as it is and is reported by key.
class LoadWalk : public ControlWalk {
 public:
  // Both references are borrowed: refusals are appended to the caller's vector in page order, and
  // the caller reports them after the walk.
  LoadWalk(const plat::IniFile& ini, std::vector<std::string>& refused) : ini_(ini), refused_(refused) {}
  void Check(const std::string& name, bool& checked) override {
    long long value = 0;
    // Only 0 and 1 are accepted, so a 2 is refused rather than taken as checked.
    if (Read(name, 0, 1, value)) checked = value != 0;
  }
  void Index(const std::string& name, int& index, size_t count, bool noneAllowed) override {
    long long value = 0;
    // Four items give the range 0 to 3, or -1 to 3 when nothing chosen is allowed. An empty list
    // without that permission gives 0 to -1, which no value meets.
    if (Read(name, noneAllowed ? -1 : 0, static_cast<long long>(count) - 1, value)) index = int(value);
  }
  void Text(const std::string& name, std::string& text, TextForm form) override {
    // An absent key is no refusal: the text stays and nothing is reported, so a file lacking some
    // keys still loads.
    if (!ini_.ValueExists(kSection, name)) return;
    const std::string value = ini_.ReadString(kSection, name);
    std::string what;
    if (HasForm(value, form, what)) text = value;
    else refused_.push_back(name + "=" + value + " (" + what + ")");
  }
  void List(const std::string& name, CheckListControl& list) override {
    // Gives the states one entry per item, which keeps the index below in range; an item without a
    // key in the file ends at 0.
    list.states.assign(list.items.size(), 0);
    for (size_t i = 0; i < list.items.size(); ++i) {
      long long value = 0;
      if (Read(ItemKey(name, list.items[i]), 0, 127, value)) list.states[i] = int(value);
    }
  }

 private:
  // True with `value` set when the key holds a number from low to high.
  bool Read(const std::string& key, long long low, long long high, long long& value) {
    // Absence is tested first because a false result has two meanings: a missing key is passed
    // over silently, while an unusable value is also added to the refusals.
    if (!ini_.ValueExists(kSection, key)) return false;
    // Serves as the default for a value that cannot be read as a number. It lies below every range
    // asked for here, so it cannot be mistaken for an acceptable setting.
    constexpr long long kNotANumber = std::numeric_limits<long long>::min();
    value = ini_.ReadInteger(kSection, key, kNotANumber);
    if (value != kNotANumber && value >= low && value <= high) return true;
    // The upper limit is negative only when the list has no items, where a range such as "0 to -1"
    // would tell the user nothing.
    const std::string range = high < 0 ? "the list is empty" : "range " + std::to_string(low) + " to " + std::to_string(high);
    // The value is read again as text, so the message shows what the file holds even when it is no
    // number.
    refused_.push_back(key + "=" + ini_.ReadString(kSection, key) + " (" + range + ")");
    return false;
  }

  const plat::IniFile& ini_;
  std::vector<std::string>& refused_;
};

}  // namespace

// Reports failure by returning false with the reason in the error text, which is left untouched on
// success. Exceptions of the ini class do not leave this method.
bool Teskwizard::SaveSettings(const std::string& path, std::string& error) {
  try {
    plat::IniFile ini(path);
    ini.SetAutoSave(false);
    SaveWalk walk(ini);
    WalkNotebook(state_, walk);
    // Must follow the walk, since the last control's name and the number of visited controls are
    // known only then.
    ini.WriteString("LAST_CONTROL", "LAST", walk.lastName + "_" + InstanceName("", walk.visited));
    ini.UpdateFile();
    return true;
  } catch (const plat::IniFileError& e) {
    error = e.what();
    return false;
  }
}

// Returns false only when the file itself could not be loaded, before any control is changed.
// Refused values still give true, with the error text listing them, so the caller must look at the
// text in both cases. The text is not cleared here and should be passed in empty.
bool Teskwizard::LoadSettings(const std::string& path, std::string& error) {
  plat::IniFile ini(path);
  if (!ini.LoadError().empty()) {
    error = ini.LoadError();
    return false;
  }
  std::vector<std::string> refused;
  LoadWalk walk(ini, refused);
  // Accepted values go straight into the state, one by one; a refusal does not undo those before
  // it or stop those after it. This method calls no page updater itself.
  WalkNotebook(state_, walk);
  if (!refused.empty()) {
    // The box lists so many that it keeps within the screen.
    constexpr size_t kMostListed = 20;
    error = path + ": these settings are outside their controls' range and were left as they were:";
    for (size_t k = 0; k < std::min(refused.size(), kMostListed); ++k) error += "\n" + refused[k];
    // With 23 refusals the first 20 are listed, followed by "and 3 more"; with exactly 20 this
    // line is left out.
    if (refused.size() > kMostListed) error += "\nand " + std::to_string(refused.size() - kMostListed) + " more";
  }
  return true;
}

}  // namespace wiz
