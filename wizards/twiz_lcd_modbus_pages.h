#pragma once
// The single-page nodes "LCD options" (a character display on port pins)
// and "MOD BUS" (a serial MODBUS master or slave). Their pin lists hold
// "Default" and the part's pin names.
#include <string>
#include <vector>

#include "kx_chipr.h"
#include "twiz_pages.h"

namespace wiz {

// A drop-down list of pins: "Default" and the part's pins; -1 when never
// filled (nothing selected), which counts as "Default" so that no bare
// "PIN_" is generated.
struct PinChoice {
  std::vector<std::string> items;
  int index = -1;
  bool Chosen() const { return index > 0 && size_t(index) < items.size(); }
  // "PIN_" and the selected name.
  std::string PinText() const { return "PIN_" + items[size_t(index)]; }
};

// Pages whose pin lists follow the part: refilled when the part record
// differs from the one they were filled for.
class PinListPage : public TwizOpsPage {
 public:
  using TwizOpsPage::TwizOpsPage;
  void DeviceChanged() override;

 protected:
  virtual std::vector<PinChoice*> PinLists() = 0;

 private:
  kx::TChipRecord filledFor_{};
};

class TLCDWizOpts : public PinListPage {
 public:
  explicit TLCDWizOpts(unsigned creationNumber);
  std::string Get_tab_Caption() const override { return "LCD"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void GenerateCode(TwizTemplateFile& templ) override;

  bool UseLcdChkBox = false;
  PinChoice LCDEnableBox, RSPin, RWPin;
  std::string LCDPortAddress, IRISAdd;
  long long LCDType = 0;  // 0 "1 Line", 1 "2 Line"
  bool IncludeExample = false;
  // The group and everything in it follow "Use LCD".
  bool OptionsEnabled() const { return UseLcdChkBox; }

 protected:
  std::vector<PinChoice*> PinLists() override { return {&LCDEnableBox, &RSPin, &RWPin}; }
  Fields SettingsFields() override;
};

class TModBusWiz : public PinListPage {
 public:
  explicit TModBusWiz(unsigned creationNumber);
  std::string Get_tab_Caption() const override { return "MODBus Options"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void GenerateCode(TwizTemplateFile& templ) override;

  bool UseModBus = false, UseExtendedInt = false, IncludeExample = false;
  long long RcvBufferSize = 0;
  PinChoice RevPin, XMITpin, EnablePin, SerialRcvEnPin;
  std::string SbaudRate, MasterAdd, Slaveadd;
  long long ModType = 0;  // 0 "Master", 1 "Slave"
  bool OptionsEnabled() const { return UseModBus; }
  bool MasterAddEnabled() const { return UseModBus && ModType == 0; }
  bool SlaveAddEnabled() const { return UseModBus && ModType == 1; }

 protected:
  std::vector<PinChoice*> PinLists() override { return {&RevPin, &XMITpin, &EnablePin, &SerialRcvEnPin}; }
  Fields SettingsFields() override;
};

}  // namespace wiz
