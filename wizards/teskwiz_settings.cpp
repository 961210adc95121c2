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
  w.Check("NP_I2C", c.NP_I2C.checked);
  w.Check("NP_I2C_Pins", c.NP_I2C_Pins.checked);
  w.Check("NP_PSP", c.NP_PSP.checked);
  w.Index("np_rs232x", c.np_rs232x.index);
  w.Index("np_rs232_x", c.np_rs232_x.index);
  w.Index("np_rs232_r", c.np_rs232_r.index);
  w.Index("np_rs232_eble", c.np_rs232_eble.index);
  w.Index("NP_rs232_p", c.NP_rs232_p.index);
  w.Index("np_rs232_bit", c.np_rs232_bit.index);
  w.Index("np_I2C_sda", c.np_I2C_sda.index);
  w.Index("np_I2C_scl", c.np_I2C_scl.index);
  w.Check("NP_SPI", s.spilcd.NP_SPI.checked);
  w.Check("spi_pin_assign", s.spilcd.spi_pin_assign.checked);
  w.Check("spi_ss", s.spilcd.spi_ss.checked);
  w.Index("t0srcbox", s.timers.t0srcbox);
  w.Check("nowdt", s.timers.nowdt.checked);
  w.Index("wdtsbox", s.timers.wdtsbox.index);
  w.Index("t1mode", s.timers.t1mode.index);
  w.Check("t1clockout", s.timers.t1clockout.checked);
  w.Index("t3_mode", s.keshtimers.t3_mode.index);
  w.Index("adcbits", s.analog.adcbits.index);
  w.Check("ccp1box", s.other.ccp1box.checked);
  w.Index("ccpx", s.other.ccpx.index);
  w.List("intchecklist", s.interrupts.intchecklist);
  w.List("driverlist", s.drivers.driverlist);
  w.Check("pullups", s.iopins.pullups.checked);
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
