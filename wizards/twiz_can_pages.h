#pragma once
// The two pages of the "CAN BUS" node: the options page (bus options, the
// bit timing and the application's CAN devices) and the interrupts page
// (interrupts, buffers and filters), each in a PIC18 and a PIC16 variant.
// The PIC16 pages are the PIC18 ones with other tags and fewer options.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "twiz_pages.h"

namespace wiz {

// One CAN device of the application.
struct TDevice {
  std::string Name;
  std::string Id;       // as typed
  std::string Comment;  // a C block comment, see WrapComment
};

// The memo text as a block comment: "/**", each line after " * ", " */",
// joined by CR LF (a final line end gives one more " * " line). "*/" in
// the text is written "* /" so that it cannot end the comment early.
std::string WrapComment(std::string_view text);
// The memo text of a stored comment: without the "/**" and " */" lines and
// the " * " prefixes, lines ended by CR LF.
std::string UnwrapComment(std::string_view comment);

// The bit rate of the timing at `clockHz` in single precision, -1 when the
// bit time is 0; 0 for a clock of 0.
float CanBitRate(float clockHz, int prescale, int propagation, int phase1, int phase2);
constexpr float kMaxCanBitRate = 1000000;

class TPic18Int;

class TPic18Gen : public TwizOpsPage {
 public:
  explicit TPic18Gen(unsigned creationNumber, const char* className = "TPic18Gen");
  std::string Get_tab_Caption() const override { return "Options"; }
  void LoadSettings(const plat::IniFile& ini) override;
  void SaveSettings(plat::IniFile& ini) override;
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void GenerateCode(TwizTemplateFile& templ) override;

  bool UseCanBus = false, DocAll = false, UseExtendedId = false, CustomBaud = false;
  int BaudRateSpin = 4, PropSpin = 2, PhaseSegSpin = 5, PhaseSeg2Spin = 5, SyncJumpSpin = 0;
  bool SamplebusLineChk = false, PhaseSegChk = false, CANFilterChk = true;
  std::vector<TDevice> DeviceList;
  // The list entries: the names the devices were added with.
  std::vector<std::string> DeviceItems;
  int SelectedDevice = -1;

  // Edits one device in the device dialog; true when confirmed. The
  // window installs it; without one nothing is confirmed.
  std::function<bool(TDevice&)> EditDevice;

  void LinkInterruptsPage(TPic18Int* page);
  // "Use CAN Bus" executed (after its check mark changed).
  void UseCanBusExecuted();
  // A spin changed: warns when the rate exceeds kMaxCanBitRate.
  void SpinChanged();
  float CanBitRate() const;
  // The read-only rate edit: "N/A" for -1.
  std::string BaudRateText() const;

  bool CustomBaudEnabled() const { return UseCanBus; }
  bool BaudSettingsEnabled() const { return UseCanBus && CustomBaud; }
  bool AddEnabled() const { return UseCanBus; }
  bool EditRemoveEnabled() const;
  void Add();
  void Edit();
  void Remove();

 protected:
  void AddBaudTags(TwizTemplateFile& templ) const;
  void AddDeviceTags(TwizTemplateFile& templ) const;
  TPic18Int* interrupts_ = nullptr;
};

class TPic16Gen : public TPic18Gen {
 public:
  explicit TPic16Gen(unsigned creationNumber) : TPic18Gen(creationNumber, "TPic16Gen") {}
  void GenerateCode(TwizTemplateFile& templ) override;
};

class TPic18Int : public TwizOpsPage {
 public:
  explicit TPic18Int(unsigned creationNumber, const char* className = "TPic18Int");
  std::string Get_tab_Caption() const override { return "Interrupts"; }
  void LoadSettings(const plat::IniFile& ini) override;
  void SaveSettings(plat::IniFile& ini) override;
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void GenerateCode(TwizTemplateFile& templ) override;

  // Sets the enabled state of every control and whether the page generates.
  void EnablePage(bool enabled) { Enabled = enabled; }
  bool Enabled = true;

  bool UseRcvInt = false, UseSoftRcvBuffer = false, UseTransMitInt = false, UseSWTranBuffer = false;
  long long NumrcvBuf = 0, TransBufferCnt = 0;
  bool UseWakeInt = false, InvalidMsgReq = false, ErrorInt = false;
  bool useHardwareFilter = false;
  // Rx0Mask, Rx0Filter0, Rx0filter1, Rx1Mask, Rx1Fitler2, Rx1filter3,
  // Rx1Filter4, Rx1filter5.
  std::vector<std::string> HardwareFilter = std::vector<std::string>(8, "0");
  bool UseSWFilter = false;
  std::vector<std::string> SoftwareFilterList;
  int SelectedFilter = -1;
  std::string NewSwFilter;  // kept in upper case

  // The enabling rules (each also needs the page enabled).
  virtual bool SoftRcvBufferEnabled() const { return Enabled && UseRcvInt; }
  virtual bool SoftTransBufferEnabled() const { return Enabled && UseTransMitInt; }
  virtual bool SoftBuffersShown() const { return true; }
  bool RcvCountEnabled() const { return UseSoftRcvBuffer && SoftRcvBufferEnabled(); }
  bool TransCountEnabled() const { return UseSWTranBuffer && SoftTransBufferEnabled(); }
  virtual bool SWFilterEnabled() const { return UseSoftRcvBuffer && SoftRcvBufferEnabled(); }
  bool FilterListEnabled() const { return Enabled && UseSWFilter; }
  bool HardwareFilterEnabled() const { return Enabled && useHardwareFilter; }
  bool AddFilterEnabled() const { return FilterListEnabled() && !NewSwFilter.empty(); }
  bool RemoveFilterEnabled() const;
  void SetNewSwFilter(std::string_view text);
  void AddFilter();
  void RemoveFilter();

 protected:
  Fields SettingsFields() override;
  void AddHardwareFilterTags(TwizTemplateFile& templ, const char* const names[8]) const;
  std::string JoinedFilters() const;
};

class TPic16Int : public TPic18Int {
 public:
  explicit TPic16Int(unsigned creationNumber) : TPic18Int(creationNumber, "TPic16Int") {}
  void GenerateCode(TwizTemplateFile& templ) override;
  bool SoftBuffersShown() const override { return false; }
  bool SWFilterEnabled() const override { return Enabled && UseRcvInt; }
};

}  // namespace wiz
