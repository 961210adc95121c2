// Save Settings and Load Settings: the page controls keyed by control name
// in section NOTEBOOK. The part and the clock are not among them.
#include <cctype>

#include "platform/ini_file.h"
#include "teskwiz_core.h"
#include "twiz_pages.h"

namespace wiz {

namespace {

constexpr const char* kSection = "NOTEBOOK";

// Visits the handled controls of the Notebook pages in page order.
class ControlWalk {
 public:
  virtual ~ControlWalk() = default;
  virtual void Check(const std::string& name, bool& checked) = 0;
  virtual void Index(const std::string& name, int& index) = 0;
  virtual void List(const std::string& name, CheckListControl& list) = 0;
  virtual void Text(const std::string& name, std::string& text) = 0;
  unsigned visited = 0;
  std::string lastName;

 protected:
  void Visit(const std::string& name) {
    lastName = name;
    ++visited;
  }
};

void WalkFuseControls(TOtherFusesFrame& frame, ControlWalk& walk) {
  for (size_t i = 0; i < frame.Controls().size(); ++i) {
    const FuseControl& c = frame.Controls()[i];
    const std::string key = "Fuse_" + c.groupName;
    if (c.isList) {
      int index = c.selected;
      walk.Index(key, index);
      if (index != c.selected) frame.SetSelected(i, index);
    } else {
      bool checked = c.checked;
      walk.Check(key, checked);
      if (checked != c.checked) frame.SetChecked(i, checked);
    }
  }
}

void WalkNotebook(WizardState& s, ControlWalk& w) {
  w.Check("enableicd", s.general.enableicd.checked);
  w.Check("enable16", s.general.enable16.checked);
  w.Check("delaywdt", s.general.delaywdt.checked);
  w.Check("Fuses_Display", s.general.Fuses_Display.checked);
  w.Index("functiongenoptions", s.general.functiongenoptions);
  WalkFuseControls(s.general.OtherFusesFrame1, w);
  CommunicationsPage& c = s.comm;
  w.Check("NP_RS232", c.NP_RS232.checked);
  w.Index("np_rs232x", c.np_rs232x.index);
  w.Text("np_rs232_b", c.np_rs232_b);
  w.Index("NP_rs232_p", c.NP_rs232_p.index);
  w.Index("np_rs232_x", c.np_rs232_x.index);
  w.Index("np_rs232_r", c.np_rs232_r.index);
  w.Index("np_rs232_bit", c.np_rs232_bit.index);
  w.Text("np_rs232_stream", c.np_rs232_stream);
  w.Check("np_rs232_eblel", c.np_rs232_eblel.checked);
  w.Index("np_rs232_eble", c.np_rs232_eble.index);
  w.Check("np_rs232_wdt", c.np_rs232_wdt.checked);
  w.Check("np_rs232_invert", c.np_rs232_invert.checked);
  w.Check("np_rs232_flt", c.np_rs232_flt.checked);
  w.Check("np_rs232_errors", c.np_rs232_errors.checked);
  w.Check("np_rs232_brgh10k", c.np_rs232_brgh10k.checked);
  w.Check("NP_I2C", c.NP_I2C.checked);
  w.Index("np_I2C_sda", c.np_I2C_sda.index);
  w.Index("np_I2C_scl", c.np_I2C_scl.index);
  w.Index("np_i2c_mode", c.np_i2c_mode.index);
  w.Index("np_i2c_speed", c.np_i2c_speed.index);
  w.Check("np_i2c_wdt", c.np_i2c_wdt.checked);
  w.Check("np_i2c_frchw", c.np_i2c_frchw.checked);
  w.Text("np_i2c_add", c.np_i2c_add);
  w.Check("NP_I2C_Pins", c.NP_I2C_Pins.checked);
  w.Check("NP_PSP", c.NP_PSP.checked);
  SpiLcdPage& p = s.spilcd;
  w.Index("SPI_Ports", p.SPI_Ports.index);
  for (auto [unit, suffix] : {std::pair{&p.spi1, ""}, std::pair{&p.spi2, "2"}}) {
    const std::string n = suffix;
    w.Check("NP_SPI" + n, unit->NP_SPI.checked);
    w.Index("SPI_MS" + n, unit->SPI_MS.index);
    w.Index("SPI_DATA" + n, unit->SPI_DATA.index);
    w.Index("SPI_CLOCK" + n, unit->SPI_CLOCK.index);
    w.Check("spi_ss" + n, unit->spi_ss.checked);
    w.Check("spi_se" + n, unit->spi_se.checked);
  }
  w.Check("spi_pin_assign", p.spi_pin_assign.checked);
  w.Check("NP_LCD", p.NP_LCD.checked);
  w.Index("lcd_type", p.lcd_type.index);
  w.Index("lcd_type2", p.lcd_type2.index);
  for (int i = 0; i < SpiLcdPage::kSegmentGroups; ++i) w.Check(SpiLcdPage::kSegmentNames[size_t(i)], p.lcd_seg[size_t(i)].checked);
  TimersPage& t = s.timers;
  w.Index("t0srcbox", t.t0srcbox.index);
  w.Index("t0resbox", t.t0resbox.index);
  w.Check("np_rtccoff", t.np_rtccoff.checked);
  w.Check("np_rtcc8bit", t.np_rtcc8bit.checked);
  w.Index("t1mode", t.t1mode.index);
  w.Index("t1group", t.t1group.index);
  w.Check("t1clockout", t.t1clockout.checked);
  w.Check("t1sync", t.t1sync.checked);
  w.Check("t2enabled", t.t2enabled.checked);
  w.Index("t2resolution", t.t2resolution.index);
  w.Check("nowdt", t.nowdt.checked);
  w.Index("wdtsbox", t.wdtsbox.index);
  w.Index("wdtconBox", t.wdtconBox.index);
  KeshTimersPage& k = s.keshtimers;
  w.Index("t3_mode", k.t3_mode.index);
  w.Index("t3_res", k.t3_res.index);
  w.Check("t4enabled", k.t4enabled.checked);
  w.Index("t4resolution", k.t4resolution.index);
  AnalogPage& a = s.analog;
  for (auto [combo, name] : {std::pair{&a.adcclock, "adcclock"}, std::pair{&a.adctad, "adctad"},
                             std::pair{&a.adcmode, "adcmode"}, std::pair{&a.adctrigger, "adctrigger"},
                             std::pair{&a.adcinterrupt, "adcinterrupt"}, std::pair{&a.adcrange, "adcrange"},
                             std::pair{&a.adc_pinsrb, "adc_pinsrb"}, std::pair{&a.adcbits, "adcbits"}})
    w.Index(name, combo->index);
  for (int i = 0; i < AnalogPage::kPinBoxes; ++i) w.Check("CheckBox" + std::to_string(i + 1), a.pinBoxes[size_t(i)].checked);
  OtherPage& o = s.other;
  w.Index("ccpx", o.ccpx.index);
  for (auto [combo, name] : {std::pair{&o.ccp1mode, "ccp1mode"}, std::pair{&o.ccp1edge, "ccp1edge"},
                             std::pair{&o.ccp1input, "ccp1input"}, std::pair{&o.ccp1match, "ccp1match"},
                             std::pair{&o.eccp_out, "eccp_out"}, std::pair{&o.eccp_off, "eccp_off"},
                             std::pair{&o.eccp_ac, "eccp_ac"}, std::pair{&o.eccp_bd, "eccp_bd"},
                             std::pair{&o.comp_wup, "comp_wup"}, std::pair{&o.comp_tgs, "comp_tgs"},
                             std::pair{&o.vref, "vref"}})
    w.Index(name, combo->index);
  w.Check("comp_invt", o.comp_invt.checked);
  w.Check("comp_tsc", o.comp_tsc.checked);
  w.Check("vrefra2", o.vrefra2.checked);
  w.Check("Vrefra3", o.Vrefra3.checked);
  w.List("intchecklist", s.interrupts.intchecklist);
  w.List("driverlist", s.drivers.driverlist);
  w.Check("pullups", s.iopins.pullups.checked);
  VoltagePage& v = s.voltage;
  w.Check("hlvd_enable", v.hlvd_enable.checked);
  w.Index("hlvd_trp", v.hlvd_trp.index);
  w.Index("hlvd_volt", v.hlvd_volt.index);
  w.Check("lvd_enable", v.lvd_enable.checked);
  w.Index("lvd_volt", v.lvd_volt.index);
  OscillatorPage& osc = s.osc;
  w.Check("osc_enable", osc.osc_enable.checked);
  w.Check("osc_idle", osc.osc_idle.checked);
  w.Check("osc_pll", osc.osc_pll.checked);
  for (auto [combo, name] : {std::pair{&osc.osc_mode, "osc_mode"}, std::pair{&osc.osc_mode2, "osc_mode2"},
                             std::pair{&osc.osc_clock1, "osc_clock1"}, std::pair{&osc.osc_clock2, "osc_clock2"},
                             std::pair{&osc.osc_clock3, "osc_clock3"}, std::pair{&osc.osc_lfss, "osc_lfss"}})
    w.Index(name, combo->index);
  for (int i = 0; i < HeaderFilesPage::kCount; ++i) w.Check(HeaderFilesPage::kNames[size_t(i)], s.headers.boxes[size_t(i)].checked);
}

std::string ItemKey(const std::string& list, const std::string& item) {
  std::string key = list + "__";
  for (char ch : item) key += std::isalpha(static_cast<unsigned char>(ch)) ? ch : '_';
  return key;
}

class SaveWalk : public ControlWalk {
 public:
  explicit SaveWalk(plat::IniFile& ini) : ini_(ini) {}
  void Check(const std::string& name, bool& checked) override {
    ini_.WriteBool(kSection, name, checked);
    Visit(name);
  }
  void Index(const std::string& name, int& index) override {
    ini_.WriteInteger(kSection, name, index);
    Visit(name);
  }
  void Text(const std::string& name, std::string& text) override {
    ini_.WriteString(kSection, name, text + " ");
    Visit(name);
  }
  void List(const std::string& name, CheckListControl& list) override {
    for (size_t i = 0; i < list.items.size(); ++i)
      ini_.WriteInteger(kSection, ItemKey(name, list.items[i]), i < list.states.size() ? list.states[i] : 0);
    Visit(name);
  }

 private:
  plat::IniFile& ini_;
};

class LoadWalk : public ControlWalk {
 public:
  explicit LoadWalk(const plat::IniFile& ini) : ini_(ini) {}
  void Check(const std::string& name, bool& checked) override { checked = ini_.ReadBool(kSection, name, checked); }
  void Index(const std::string& name, int& index) override { index = int(ini_.ReadInteger(kSection, name, index)); }
  void Text(const std::string& name, std::string& text) override { text = ini_.ReadString(kSection, name, text); }
  void List(const std::string& name, CheckListControl& list) override {
    list.states.resize(list.items.size(), 0);
    for (size_t i = 0; i < list.items.size(); ++i)
      list.states[i] = int(ini_.ReadInteger(kSection, ItemKey(name, list.items[i]), 0)) & 127;
  }

 private:
  const plat::IniFile& ini_;
};

}  // namespace

bool Teskwizard::SaveSettings(const std::string& path, std::string& error) {
  try {
    plat::IniFile ini(path);
    ini.SetAutoSave(false);
    SaveWalk walk(ini);
    WalkNotebook(state_, walk);
    ini.WriteString("LAST_CONTROL", "LAST", walk.lastName + "_" + InstanceName("", walk.visited));
    ini.UpdateFile();
    return true;
  } catch (const plat::IniFileError& e) {
    error = e.what();
    return false;
  }
}

bool Teskwizard::LoadSettings(const std::string& path, std::string& error) {
  plat::IniFile ini(path);
  if (!ini.LoadError().empty()) {
    error = ini.LoadError();
    return false;
  }
  LoadWalk walk(ini);
  WalkNotebook(state_, walk);
  return true;
}

}  // namespace wiz
