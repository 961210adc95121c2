#pragma once
// The "ICD Advanced" window without its widgets: single operations on the
// target, the chip assigned or redetected, the erase, program and burn
// modes, run and halt, the option menu, and the frame panel with one of the
// interface frames or the erase and verify frame. It listens to the target
// state and keeps its options there. The Qt window shows this state and
// hands the user's clicks to it.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "targetstate.h"

namespace icd {

class TDriverLibraries;
class TControlWindow;
class TFrame;

// The window's controls, in the form's order.
enum class AdvControl {
  rhexbutton,
  rdeviceidbutton,
  rconfigurationbutton,
  rchecksumbutton,  // "Read Device"
  whexbutton,
  cal1button,
  wonewordbutton,
  cal2button,  // "Write Device"
  pic16frame,
  pic18frame,
  dspicframe,
  pic16oscframe,
  pic18oscframe,
  dspicoscframe,
  eraseverifyframe,  // "Other Options"
  devicecombo,
  assignbutton,
  redetectbutton,  // "Device"
  emBulkErase,
  emnoerase,  // "Erase Modes"
  pmFast,
  pmNormal,  // "Program Modes"
  runbutton,
  haltbutton,  // "Target State"
  burn_program,
  burn_data,
  burn_config,  // "Erase and Burn"
  okbutton,
  Count
};

// The groups MCP250XX disables.
enum class AdvGroup {
  ReadDevice,
  WriteDevice,
  OtherOptions,
  Device,
  EraseModes,
  ProgramModes,
  TargetState,
  EraseAndBurn,
  None
};
AdvGroup GroupOf(AdvControl control);

enum class FrameKind { None, Pic16, Pic18, DsPic, EraseVerify };

// What the window layer provides.
struct TAdvancedHooks {
  // "Write One Word", shown modally; hidden when the window hides.
  std::function<void()> showWriteOne;
  std::function<void()> hideWriteOne;
  // "Configuration Fuses" with the driver's two texts, modally.
  std::function<void(const std::string& rawHex, const std::string& decoded, bool dsPic)> showFuses;
  // Something the window shows changed (also after ShowOperationResult,
  // which then lets pending window messages through).
  std::function<void()> changed;
  // A signal test handed work to the user-interface thread; called on the
  // worker, so it must only post (the Qt layer queues DrainWorkerCalls).
  std::function<void()> wake;
};

class TAdvancedCtrl : public ITargetStateListener {
 public:
  TAdvancedCtrl(TDriverLibraries& drivers, TTargetState& state, TControlWindow& mainWindow);
  ~TAdvancedCtrl() override;
  TAdvancedHooks hooks;

  // FormCreate: the device list from the device database.
  void FormCreate();
  // FormShow and FormHide.
  void FormShow();
  void FormHide();
  bool CanClose() const { return !busy_; }

  // The batch of operations the frames and windows bracket their driver calls with.
  void BeginOperation();
  void EndOperation();
  // The frame button that stays enabled while its signal test runs (-1: none).
  void KeepFrameButton(int button) {
    keptFrameButton_ = button;
    Changed();
  }
  void ShowOperationResult(const std::string& text);
  // Runs `work` between BeginOperation and EndOperation (also when it throws).
  template <typename F>
  void Operation(F&& work) {
    BeginOperation();
    try {
      work();
    } catch (...) {
      EndOperation();
      throw;
    }
    EndOperation();
  }
  // The open dialog for HEX and COFF files, with `title`; false when cancelled.
  bool AskOpenFile(const std::string& title, std::string& file);

  // Handlers.
  void rhexbuttonClick();
  void rdeviceidbuttonClick();
  void rconfigurationbuttonClick();
  void rchecksumbuttonClick();
  void whexbuttonClick();
  void CalibrateClick(bool icdChip);
  void wonewordbuttonClick();
  void ShowFrame(FrameKind kind);
  // Frees the shown frame (stopping a signal test it runs).
  void RemoveFrame();
  void assignbuttonClick();
  void redetectbuttonClick();
  void emBulkEraseClick() { SetEraseModeClick(kBulkErase, "Erase mode is changed to bulk erase"); }
  void emnoeraseClick() { SetEraseModeClick(kNoErase, "Erase mode is changed to no erase"); }
  void pmFastClick() { SetProgramModeClick(false); }
  void pmNormalClick() { SetProgramModeClick(true); }
  void runbuttonClick();
  void haltbuttonClick();
  // A burn check box toggled (1 program, 2 data EEPROM, 4 configuration).
  void BurnClick(uint8_t bit);
  // "Options": the three warnings and "Update Firmware Settings" (0-3).
  void WarnaboutCPUmodefuses1Click() { state_.SetDriverWarnings(!state_.DriverWarnings()); }
  void warnlowvoltClick() { state_.SetLowVoltageWarning(!state_.LowVoltageWarning()); }
  void Showdownloadcompletemessage1Click() { state_.SetShowCompleteMessage(!state_.ShowCompleteMessage()); }
  void FirmwareChoiceClick(uint8_t choice) { state_.SetFirmwareChoice(choice); }

  // What the window shows.
  bool Enabled(AdvControl control) const { return enabled_[int(control)]; }
  bool Checked(AdvControl control) const { return checked_[int(control)]; }
  bool FrameButtonEnabled(int button) const { return frameEnabled_ || button == keptFrameButton_; }
  const std::vector<std::string>& DeviceList() const { return devices_; }
  const std::string& DeviceText() const { return deviceText_; }
  void SetDeviceText(const std::string& text) { deviceText_ = text; }
  bool DeviceForced() const { return deviceRed_; }
  const std::string& CurrentDevice() const { return currentDevice_; }
  const std::string& OpResult() const { return opResult_; }
  bool Busy() const { return busy_; }
  bool Visible() const { return visible_; }
  FrameKind ShownFrame() const { return frameKind_; }
  TFrame* Frame() const { return frame_.get(); }
  // Menu checks: the three warnings, and the firmware item (0-3).
  bool CpuFuseWarningChecked() const { return state_.DriverWarnings(); }
  bool LowVoltageChecked() const { return state_.LowVoltageWarning(); }
  bool CompleteMessageChecked() const { return state_.ShowCompleteMessage(); }
  int FirmwareItem() const { return state_.FirmwareChoice(); }

  // Work a signal test handed over: queued by any thread, run on the
  // user-interface thread by DrainWorkerCalls.
  void PostFromWorker(std::function<void()> call);
  void DrainWorkerCalls();

  TDriverLibraries& Drivers() { return drivers_; }
  TTargetState& State() { return state_; }
  TControlWindow& MainWindow() { return mainWindow_; }

  // Target state listener.
  void RunningChanged(bool running) override;
  void ErrorTextChanged(const std::string& text) override;
  void LoadSettings(plat::IniFile& settings, const std::string& section) override;
  void SaveSettings(plat::IniFile& settings, const std::string& section) override;
  void WarningOptionsChanged() override { Changed(); }
  void ModeOptionsChanged() override;

 private:
  // A driver failure: shown as "ICD Error" and made the status.
  void DriverFailed(const std::string& text);
  bool Redetect();
  void CheckModeButtons();
  void SetEraseModeClick(uint8_t mode, const char* status);
  void SetProgramModeClick(bool normal);
  void Changed();

  TDriverLibraries& drivers_;
  TTargetState& state_;
  TControlWindow& mainWindow_;
  bool enabled_[int(AdvControl::Count)] = {};
  bool checked_[int(AdvControl::Count)] = {};
  bool frameEnabled_ = true;
  int keptFrameButton_ = -1;
  std::vector<std::string> devices_;
  std::string deviceText_, currentDevice_, opResult_;
  bool deviceRed_ = false;
  bool busy_ = false, visible_ = false;
  FrameKind frameKind_ = FrameKind::None;
  std::unique_ptr<TFrame> frame_;
  std::mutex workerMutex_;
  std::vector<std::function<void()>> workerCalls_;
};

// The burn mode's words in tesk.ini ("bprogrambdatabconfig" for all three)
// and back (the words found, anywhere in the text).
std::string BurnModeWords(uint8_t mode);
uint8_t BurnModeFromWords(const std::string& words);

}  // namespace icd
