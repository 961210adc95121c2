/*
 * Keeps the enabled, checked and text state of the advanced window and carries out its clicks as
 * driver calls. Most device actions run inside Operation, which disables the controls and marks
 * the window busy until EndOperation works out afresh what the current device allows. Modes and
 * the running flag live in the shared target state and are changed there after the driver has
 * accepted them; listener methods bring changes back to the window. Worker threads don't touch
 * this state directly but queue calls, which DrainWorkerCalls runs on the user-interface thread.
 */
#include "advancedwindow.h"

#include <cstdio>

#include "controlwnd.h"
#include "driverbinding.h"
#include "drivertext.h"
#include "frames.h"
#include "icdmessages.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "progressview.h"
#include "sqwave.h"
#include "targetloadsup.h"
#include "utility.h"

namespace icd {

namespace {

constexpr const char* kIcd = "ICD";
constexpr const char* kIcdError = "ICD Error";

bool ContainsText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string FormatValue(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Hex4Digits(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

}  // namespace

// Depends on the order of AdvControl: each test compares with the last control of a group, so the
// tests must stay in ascending order. For example assignbutton is 16, which is above
// eraseverifyframe (14) but not above redetectbutton (17), and so falls into Device. A control
// added to the enum must stand inside its group, and a new last member must be entered here.
// okbutton passes all tests and gets None.
AdvGroup GroupOf(AdvControl control) {
  const int c = int(control);
  if (c <= int(AdvControl::rchecksumbutton)) return AdvGroup::ReadDevice;
  if (c <= int(AdvControl::cal2button)) return AdvGroup::WriteDevice;
  if (c <= int(AdvControl::eraseverifyframe)) return AdvGroup::OtherOptions;
  if (c <= int(AdvControl::redetectbutton)) return AdvGroup::Device;
  if (c <= int(AdvControl::emnoerase)) return AdvGroup::EraseModes;
  if (c <= int(AdvControl::pmNormal)) return AdvGroup::ProgramModes;
  if (c <= int(AdvControl::haltbutton)) return AdvGroup::TargetState;
  if (c <= int(AdvControl::burn_config)) return AdvGroup::EraseAndBurn;
  return AdvGroup::None;
}

// The words are joined without a separator: mode 5 (program and configuration) gives
// "bprogrambconfig", and mode 0 gives an empty text.
std::string BurnModeWords(uint8_t mode) {
  return std::string(mode & kBurnProgram ? "bprogram" : "") + (mode & kBurnEeprom ? "bdata" : "") +
         (mode & kBurnConfiguration ? "bconfig" : "");
}

// Searching for each word by itself accepts both the joined form written by BurnModeWords and the
// comma-separated default in LoadSettings. "bprogram,bdata,bconfig" gives 1 | 2 | 4 = 7, and
// unknown text adds no bit.
uint8_t BurnModeFromWords(const std::string& words) {
  return uint8_t((ContainsText(words, "bprogram") ? kBurnProgram : 0) | (ContainsText(words, "bdata") ? kBurnEeprom : 0) |
                 (ContainsText(words, "bconfig") ? kBurnConfiguration : 0));
}

TAdvancedCtrl::TAdvancedCtrl(TDriverLibraries& drivers, TTargetState& state, TControlWindow& mainWindow)
    : drivers_(drivers), state_(state), mainWindow_(mainWindow) {
  for (bool& enabled : enabled_) enabled = true;
  // The calibration buttons are off only until the first EndOperation, which enables them again.
  // The three oscillator frames are switched off there each time as well.
  for (AdvControl c : {AdvControl::cal1button, AdvControl::cal2button, AdvControl::pic16oscframe,
                       AdvControl::pic18oscframe, AdvControl::dspicoscframe})
    enabled_[int(c)] = false;
  for (AdvControl c : {AdvControl::pmNormal, AdvControl::burn_program, AdvControl::burn_data, AdvControl::burn_config})
    checked_[int(c)] = true;
}

TAdvancedCtrl::~TAdvancedCtrl() = default;

void TAdvancedCtrl::Changed() {
  if (hooks.changed) hooks.changed();
}

void TAdvancedCtrl::FormCreate() {
  // The device file is set before the database is tested and read, since both steps below depend
  // on it.
  kx::SetDeviceFile(kx::GetDeviceFileName(true));
  devices_.clear();
  try {
    if (kx::DeviceDatabaseUsable()) kx::FillDeviceList(devices_, kx::kAllFamilies, 0);
  } catch (const std::exception&) {
    // Without a readable device database the list stays empty; Assign then
    // refuses every name.
    devices_.clear();
  }
  frameKind_ = FrameKind::None;
  busy_ = false;
}

// Redetection comes before the check marks are taken, because it clears the running flag and
// applies the modes for the chip it finds. Marks taken earlier could show the state from before.
// visible_ is set first so that RunningChanged does not ignore changes made meanwhile.
void TAdvancedCtrl::FormShow() {
  visible_ = true;
  redetectbuttonClick();
  CheckModeButtons();
  checked_[int(AdvControl::runbutton)] = state_.Running();
  checked_[int(AdvControl::haltbutton)] = !state_.Running();
  checked_[int(AdvControl::burn_program)] = state_.BurnMode & kBurnProgram;
  checked_[int(AdvControl::burn_data)] = state_.BurnMode & kBurnEeprom;
  checked_[int(AdvControl::burn_config)] = state_.BurnMode & kBurnConfiguration;
  Changed();
}

void TAdvancedCtrl::FormHide() {
  // Cleared first, so RunningChanged ignores the SetRunning call below. The run and halt marks are
  // taken from the state again at the next FormShow.
  visible_ = false;
  if (hooks.hideWriteOne) hooks.hideWriteOne();
  state_.SetErrorText("");
  PascalText err;
  // A failure is shown but not made the status, unlike in DriverFailed, so the text cleared above
  // stays cleared.
  if (!drivers_.Dbg().DBG_FORCE_CHIP(PascalText("").in(), err.out(), PascalText::kCapacity))
    ShowSpecialMessage(kIcdError, err.str());
  state_.SetRunning(false);
  Changed();
}

// ---- Operations ----

void TAdvancedCtrl::BeginOperation() {
  busy_ = true;
  for (bool& enabled : enabled_) enabled = false;
  frameEnabled_ = false;
  keptFrameButton_ = -1;
  Changed();
}

// Enabled flags are computed anew, not restored from before BeginOperation, so a device change
// made during the operation takes effect here. With an MCP250XX, emBulkErase or runbutton end up
// disabled, while the read, write, device and burn controls stay usable.
void TAdvancedCtrl::EndOperation() {
  const bool mcp = currentDevice_ == kMcp250xx;
  for (int c = 0; c < int(AdvControl::Count); ++c) {
    const AdvGroup group = GroupOf(AdvControl(c));
    enabled_[c] = !(mcp && (group == AdvGroup::EraseModes || group == AdvGroup::OtherOptions ||
                            group == AdvGroup::ProgramModes || group == AdvGroup::TargetState));
  }
  // Must follow the loop, which has just enabled these three together with the rest of their
  // group.
  for (AdvControl c : {AdvControl::pic16oscframe, AdvControl::pic18oscframe, AdvControl::dspicoscframe})
    enabled_[int(c)] = false;
  frameEnabled_ = true;
  keptFrameButton_ = -1;
  busy_ = false;
  Changed();
}

void TAdvancedCtrl::ShowOperationResult(const std::string& text) {
  opResult_ = text;
  Changed();
}

void TAdvancedCtrl::DriverFailed(const std::string& text) {
  ShowSpecialMessage(kIcdError, text);
  state_.SetErrorText(text);
}

void TAdvancedCtrl::PostFromWorker(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(workerMutex_);
    workerCalls_.push_back(std::move(call));
  }
  // Called after the lock is released. A wake that drained the queue at once would otherwise wait
  // for a mutex its own thread holds.
  if (hooks.wake) hooks.wake();
}

// The queue is swapped out under the lock and run without it, so workers are not held up and a
// call may itself post more work. Such new work stays queued for the next drain. Calls run in the
// order they were posted.
void TAdvancedCtrl::DrainWorkerCalls() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(workerMutex_);
    calls.swap(workerCalls_);
  }
  for (auto& call : calls) call();
}

// ---- Read Device ----

void TAdvancedCtrl::rhexbuttonClick() {
  // The file dialog opens inside the operation, so the window's controls are disabled while it is
  // shown. Cancelling leaves the status text unchanged.
  Operation([this] {
    kx::FileDialogRequest request;
    request.save = true;
    request.title = "Save from Target";
    request.filter = "Intel HEX files|*.hex";
    std::string file;
    if (kx::AskFileName(request, file)) {
      PascalText err;
      if (drivers_.Dbg().DBG_UPLOAD_FROM_TARGET(PascalText(file).in(), &ReportProgress, err.out(),
                                                PascalText::kCapacity))
        state_.SetErrorText("Target device memory was saved at: " + file);
      else DriverFailed(err.str());
    }
    ProgressView().Finish();
  });
}

void TAdvancedCtrl::rdeviceidbuttonClick() {
  Operation([this] {
    PascalText lines, err;
    // The return leaves only the lambda, so Operation still reaches EndOperation and the controls
    // come back after a failure. The other handlers rely on the same.
    if (!drivers_.Dbg().DBG_GET_DEVICE_ID(0x16, lines.out(), PascalText::kCapacity, err.out(), PascalText::kCapacity))
      return DriverFailed(err.str());
    std::string pic16, pic18, dspic;
    AnswerValue(lines.str(), "PIC16", pic16);
    AnswerValue(lines.str(), "PIC18", pic18);
    AnswerValue(lines.str(), "DSPIC", dspic);
    const std::string text =
        "Pic16 Device ID: " + pic16 + "\n\rPic18 Device ID: " + pic18 + "\n\rDSPIC Device ID: " + dspic;
    kx::ShowXMessageBox(text, kIcd, 1);
    state_.SetErrorText(text);
  });
}

void TAdvancedCtrl::rconfigurationbuttonClick() {
  Operation([this] {
    PascalText raw, decoded, err;
    if (!drivers_.Dbg().DBG_READ_CONFIGURATION(raw.out(), PascalText::kCapacity, decoded.out(), PascalText::kCapacity,
                                               err.out(), PascalText::kCapacity))
      return DriverFailed(err.str());
    state_.SetErrorText("Configuration fuses read");
    // The dsPIC flag comes from the text in the device box, not from currentDevice_. It is
    // compared in upper case, so "dsPIC30F2010" matches.
    if (hooks.showFuses) hooks.showFuses(raw.str(), decoded.str(), ContainsText(plat::UpperCase(deviceText_), "DSPIC"));
  });
}

void TAdvancedCtrl::rchecksumbuttonClick() {
  Operation([this] {
    PascalText err;
    uint16_t checksum = 0;
    const bool read = drivers_.Dbg().DBG_CALC_CHECKSUM(&checksum, &ReportProgress, err.out(), PascalText::kCapacity);
    // Finished before the result is tested, so the progress view has ended on both paths before a
    // message box opens.
    ProgressView().Finish();
    if (!read) return DriverFailed(err.str());
    const std::string text = "Checksum = " + Hex4Digits(checksum);
    kx::ShowXMessageBox(text, kIcd, 1);
    state_.SetErrorText(text);
  });
}

// ---- Write Device ----

bool TAdvancedCtrl::AskOpenFile(const std::string& title, std::string& file) {
  kx::FileDialogRequest request;
  request.title = title;
  request.filter =
      "COFF or HEX files (*.hex, *.cof, *.o, *.out)|*.hex;*.cof;*.o;*.out|COFF files (*.cof, *.o, "
      "*.out)|*.cof;*.o;*.out|Intel HEX files (*.hex)|*.hex|All Files|*";
  return kx::AskFileName(request, file);
}

void TAdvancedCtrl::whexbuttonClick() {
  std::string file;
  // The question comes before the operation, so cancelling changes neither the controls nor the
  // status.
  if (!AskOpenFile("Download To Target", file)) return;
  Operation([&] {
    // Only success sets a status here; after a false result this handler adds no message of its
    // own.
    if (mainWindow_.DownloadFile(file)) state_.SetErrorText(file + " was written to the target device");
  });
}

void TAdvancedCtrl::CalibrateClick(bool icdChip) {
  Operation([&] {
    PascalText name, err;
    // The target's name is requested first as a test that a target answers. The name itself is not
    // used, and a failure leads to the diagnostics offer instead of the plain error box.
    if (!drivers_.Dbg().DBG_GET_TARGET_NAME(name.out(), PascalText::kCapacity, 0, err.out(), PascalText::kCapacity)) {
      OfferDiagnostics(err.str());
      return state_.SetErrorText(err.str());
    }
    uint16_t word = 0;
    double clock = 0;
    // The clock is read only after the calibration succeeded, and the first failing call ends the
    // chain, so err holds the text of that call.
    if (!drivers_.Dbg().DBG_CALIBRATE_TARGET(&word, 0, err.out(), PascalText::kCapacity, icdChip ? 1 : 0) ||
        !drivers_.Dbg().DBG_GET_CLOCK_SPEED(1, &clock, err.out(), PascalText::kCapacity))
      return DriverFailed(err.str());
    const std::string speed = FormatValue("%.3f", clock);
    state_.SetErrorText("Calibration value found:final clock:" + speed + " opcode" + Hex4Digits(word));
    kx::ShowXMessageBox("Opcode: " + Hex4Digits(word) + "\n\rFinal Speed: " + speed, kIcd, 1);
  });
}

void TAdvancedCtrl::wonewordbuttonClick() {
  if (hooks.showWriteOne) hooks.showWriteOne();
}

// ---- Device ----

bool TAdvancedCtrl::Redetect() {
  state_.SetRunning(false);
  PascalText name, err;
  if (!drivers_.Dbg().DBG_FORCE_CHIP(PascalText("").in(), err.out(), PascalText::kCapacity) ||
      !drivers_.Dbg().DBG_GET_TARGET_NAME(name.out(), PascalText::kCapacity, 0, err.out(), PascalText::kCapacity)) {
    OfferDiagnostics(err.str());
    state_.SetErrorText(err.str());
    return false;
  }
  // Set before the operation ends, because EndOperation decides by this name which groups to
  // disable.
  currentDevice_ = name.str();
  ApplyModesForTarget(drivers_, state_, currentDevice_);
  state_.SetErrorText(currentDevice_ + " detected.");
  deviceText_ = currentDevice_;
  deviceRed_ = false;
  return true;
}

void TAdvancedCtrl::redetectbuttonClick() {
  Operation([this] { Redetect(); });
}

void TAdvancedCtrl::assignbuttonClick() {
  Operation([this] {
    // The name from the database replaces what the user typed, both for the driver and in the box.
    // An empty result means the text is not accepted, and the box goes back to the current device,
    // as it does when the driver refuses the part.
    const std::string part = DatabasePartName(deviceText_);
    if (part.empty()) {
      kx::ShowXMessageBox("Please enter a valid device", kIcd, 1);
      deviceText_ = currentDevice_;
      return;
    }
    PascalText err;
    if (!drivers_.Dbg().DBG_FORCE_CHIP(PascalText(part).in(), err.out(), PascalText::kCapacity)) {
      deviceText_ = currentDevice_;
      return DriverFailed(err.str());
    }
    currentDevice_ = deviceText_ = part;
    deviceRed_ = true;
    state_.SetErrorText("The ICD software will now behave as if it detects the " + currentDevice_ +
                        ". It will not try to redetect the chip until the redetect button is pressed.");
  });
}

// ---- Modes ----

void TAdvancedCtrl::CheckModeButtons() {
  checked_[int(AdvControl::pmNormal)] = state_.ProgramModeNormal();
  checked_[int(AdvControl::pmFast)] = !state_.ProgramModeNormal();
  // kEraseWhenNeeded has no button of its own, so in that mode both erase marks stay as they were.
  if (state_.EraseMode() != kEraseWhenNeeded) {
    checked_[int(AdvControl::emBulkErase)] = state_.EraseMode() == kBulkErase;
    checked_[int(AdvControl::emnoerase)] = state_.EraseMode() == kNoErase;
  }
}

void TAdvancedCtrl::ModeOptionsChanged() {
  // A change made by a running operation (a download's HEX settings) must
  // not give the window back before that operation ends.
  if (busy_) {
    CheckModeButtons();
    return Changed();
  }
  // With no operation running, the pair serves to recompute the enabled controls for the current
  // device around the new marks.
  BeginOperation();
  CheckModeButtons();
  EndOperation();
}

// The driver takes the erase and program modes in one call, so the unchanged program mode is sent
// along. The state is updated only after the driver accepts; choosing the mode already set does
// not call the driver.
void TAdvancedCtrl::SetEraseModeClick(uint8_t mode, const char* status) {
  if (state_.EraseMode() == mode) return;
  PascalText err;
  if (drivers_.Dbg().DBG_SET_ERASE_MODE(mode, state_.ProgramModeNormal() ? 1 : 0, err.out(), PascalText::kCapacity)) {
    state_.SetEraseMode(mode);
    state_.SetErrorText(status);
  } else {
    // The state still holds the old mode, so this puts the marks back to it before the error box
    // opens.
    ModeOptionsChanged();
    DriverFailed(err.str());
  }
}

// Mirrors SetEraseModeClick: here the erase mode is the unchanged half of the call, and the state
// again follows only after success.
void TAdvancedCtrl::SetProgramModeClick(bool normal) {
  if (state_.ProgramModeNormal() == normal) return;
  PascalText err;
  if (drivers_.Dbg().DBG_SET_ERASE_MODE(state_.EraseMode(), normal ? 1 : 0, err.out(), PascalText::kCapacity)) {
    state_.SetProgramMode(normal);
    state_.SetErrorText(normal ? "Programming mode changed to erase program"
                               : "Programming mode changed to programming only");
  } else {
    ModeOptionsChanged();
    DriverFailed(err.str());
  }
}

void TAdvancedCtrl::BurnClick(uint8_t bit) {
  // Toggles one bit and keeps the others: from mode 7, bit 2 gives 5, and a second click gives 7
  // again.
  const uint8_t mode = state_.BurnMode ^ bit;
  PascalText err;
  if (drivers_.Dbg().DBG_SET_BURN_MODE(mode, err.out(), PascalText::kCapacity)) {
    state_.BurnMode = mode;
    state_.SetErrorText("Burn mode changed ");
  } else {
    // The box follows the mode the driver still has.
    DriverFailed(err.str());
  }
  checked_[int(AdvControl::burn_program)] = state_.BurnMode & kBurnProgram;
  checked_[int(AdvControl::burn_data)] = state_.BurnMode & kBurnEeprom;
  checked_[int(AdvControl::burn_config)] = state_.BurnMode & kBurnConfiguration;
  Changed();
}

// ---- Target state ----

void TAdvancedCtrl::runbuttonClick() {
  // A click on the state already reached does not call the driver. Otherwise the flag changes only
  // after the driver call succeeded, so a failed run or halt leaves it as it was.
  if (state_.Running()) return;
  Operation([this] {
    PascalText err;
    if (!drivers_.Dbg().DBG_RUN(err.out(), PascalText::kCapacity)) return DriverFailed(err.str());
    state_.SetRunning(true);
    state_.SetErrorText("The target has been released from reset");
  });
}

void TAdvancedCtrl::haltbuttonClick() {
  if (!state_.Running()) return;
  Operation([this] {
    PascalText err;
    if (!drivers_.Dbg().DBG_HALT(err.out(), PascalText::kCapacity)) return DriverFailed(err.str());
    state_.SetRunning(false);
    state_.SetErrorText("Target halted");
  });
}

// ---- Frames ----

void TAdvancedCtrl::ShowFrame(FrameKind kind) {
  // Must be read before RemoveFrame resets frameKind_. Asking for the frame already shown only
  // closes it, so a second click on the same button works as a toggle.
  const bool same = frameKind_ == kind;
  // The old frame is destroyed before the new one is built. Assigning the new frame directly would
  // construct it first, while the old one could still be running its signal test.
  RemoveFrame();
  if (!same) {
    switch (kind) {
      case FrameKind::Pic16: frame_ = std::make_unique<TInterfaceFrame>(*this, kPic16I); break;
      case FrameKind::Pic18: frame_ = std::make_unique<TInterfaceFrame>(*this, kPic18I); break;
      case FrameKind::DsPic: frame_ = std::make_unique<TInterfaceFrame>(*this, kdsPicI); break;
      case FrameKind::EraseVerify: frame_ = std::make_unique<Tdelframe>(*this); break;
      case FrameKind::None: break;
    }
    frameKind_ = frame_ ? kind : FrameKind::None;
  }
  Changed();
}

// Does not report the change itself; ShowFrame calls Changed once after the swap, and other
// callers must see to the redraw themselves.
void TAdvancedCtrl::RemoveFrame() {
  frame_.reset();
  frameKind_ = FrameKind::None;
}

// ---- Listener ----

void TAdvancedCtrl::RunningChanged(bool running) {
  // A hidden window skips the update, since FormShow takes both marks from the state anyway.
  if (!visible_) return;
  checked_[int(AdvControl::runbutton)] = running;
  checked_[int(AdvControl::haltbutton)] = !running;
  Changed();
}

void TAdvancedCtrl::ErrorTextChanged(const std::string& text) { ShowOperationResult(text); }

void TAdvancedCtrl::LoadSettings(plat::IniFile& settings, const std::string& section) {
  // Any text other than "pmProgramOnly" counts as normal mode, while an erase word that is not
  // recognised falls to kNoErase.
  bool normal = settings.ReadString("ProgramSettings", "ProgramMode", "pmEraseProgram") != "pmProgramOnly";
  const std::string erase = settings.ReadString("EraseSettings", "EraseMode", "deAlwaysErase");
  uint8_t mode = erase == "deAlwaysErase" ? kBulkErase : erase == "deLimitedErase" ? kEraseWhenNeeded : kNoErase;
  // The state takes the modes only when sending them succeeded; otherwise it keeps those it had.
  if (SendModesWithFallback(drivers_, mode, normal)) {
    state_.SetEraseMode(mode);
    state_.SetProgramMode(normal);
  }
  // Only the word true counts, in any case: "true" and "TRUE" switch an option on, "1" or "yes"
  // switch it off. The default applies when the key is absent.
  auto isTrue = [&](const char* key, const char* def) {
    return plat::UpperCase(settings.ReadString(section, key, def)) == "TRUE";
  };
  state_.SetDriverWarnings(isTrue("CPU_FUSE_WARNING", "True"));
  state_.SetLowVoltageWarning(isTrue("LOW_VOLTAGE_WARNING", "True"));
  state_.SetFirmwareChoice(uint8_t(settings.ReadInteger("ICD Settings", "Update Index", 0)));
  state_.SetShowCompleteMessage(isTrue("Download Complete Message", "False"));
  state_.BurnMode |= BurnModeFromWords(settings.ReadString("Burn Settings", "Burn Mode", "bprogram,bdata,bconfig"));
}

void TAdvancedCtrl::SaveSettings(plat::IniFile& settings, const std::string& section) {
  // For an MCP250XX, whose mode groups are disabled, the mode entries are not written, so those
  // already in the settings stay for other devices.
  if (currentDevice_ != kMcp250xx) {
    settings.WriteString("ProgramSettings", "ProgramMode",
                         state_.ProgramModeNormal() ? "pmEraseProgram" : "pmProgramOnly");
    const char* const kErase[] = {"deAlwaysErase", "deLimitedErase", "deNoErase"};
    // The erase mode is the index into the table. A value of 3 or more is saved as deNoErase,
    // which keeps the index in range and matches how LoadSettings treats unknown words.
    settings.WriteString("EraseSettings", "EraseMode", kErase[state_.EraseMode() < 3 ? state_.EraseMode() : 2]);
  }
  auto text = [](bool on) { return on ? "True" : "False"; };
  settings.WriteString(section, "CPU_FUSE_WARNING", text(state_.DriverWarnings()));
  settings.WriteString(section, "LOW_VOLTAGE_WARNING", text(state_.LowVoltageWarning()));
  settings.WriteInteger("ICD Settings", "Update Index", state_.FirmwareChoice());
  settings.WriteString(section, "Download Complete Message", text(state_.ShowCompleteMessage()));
  settings.WriteString("Burn Settings", "Burn Mode", BurnModeWords(state_.BurnMode));
}

}  // namespace icd
