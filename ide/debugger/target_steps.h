#pragma once
// The four session steps that reach the target: connect to the debugger
// unit and set the session up for the program's part, download and verify
// the program, reset the target and detect it, and load the program's debug
// symbols into the watch library. Every recovery offer for a wrong or busy
// debugger, the firmware checks, the part-name check, the erase and program
// modes, the fast-mode voltage warning and the verification report are
// decided here.
#include <cstdint>
#include <functional>
#include <string>

#include "dbg_session.h"

namespace dbg {

// The windows the steps open.
class ITargetDialogs {
 public:
  virtual ~ITargetDialogs() = default;
  // "Start Connection": true when the user chose a unit and pressed Connect.
  virtual bool ShowStartConnection() = 0;
  // "Verification Results" on the report, then the "Verification Errors"
  // advice.
  virtual void ShowVerificationResults(const std::string& report) = 0;
  virtual void ShowClockHelp() = 0;
  virtual void ShowTargetDiagnostics() = 0;
  // The driver-warning dialog: 0 continue, 1 stop.
  virtual uint8_t ShowDriverWarning(const std::string& message, const std::string& caption) = 0;
};

// The control program's firmware finder as the connection asks it; empty
// hooks answer "no newer firmware" and delete nothing.
struct FirmwareHooks {
  std::function<bool(uint8_t kind, uint16_t type, const std::string& version)> UpdateAvailable;
  std::function<void()> DeleteTempFiles;
};
FirmwareHooks& Firmware();

class TTargetSteps : public ITargetSteps {
 public:
  static constexpr const char* kNoSerialResponse = "No response from icd, check connection and power to icd";
  static constexpr const char* kDeviceNotFound = "Could not open the USB port. Device Not Found.";
  static constexpr const char* kInvalidHandle = "Could not open the USB port. Invalid Handle.";
  static constexpr const char* kNoFirmware = "ICD unit does not have VIX firmware loaded.";
  static constexpr const char* kVerificationErrors = "There were program verification errors";

  TTargetSteps(TDbgSession& session, ITargetDialogs& dialogs) : session_(session), dialogs_(dialogs) {}

  void ConnectToTarget(bool reraise) override;
  void DownloadProgram(bool reraise) override;
  void ResetTarget(bool reraise) override;
  void LoadDebugSymbols() override;

  // The part the program was built for, from the COFF file or the HEX
  // file's comment header; false (reported) when the file cannot be read.
  bool ReadCodeTarget();
  void SaveTargetNameToSettings();
  void ApplyEraseAndProgramMode();
  // False when a fast-mode download at a low supply voltage was not wanted.
  bool CheckFastModeVoltage();
  // The download's progress in the third status pane; always goes on.
  bool ShowDownloadProgress(int32_t number, const std::string& text);
  // The RAM window's size from the part's record.
  void SizeRamWindow();
  // The driver's text after a failed detection, with the families the unit's
  // firmware supports.
  std::string SupportedTargetsText(const std::string& err);

 private:
  void Connect(TDbgProxy& proxy);
  // True when the connect goes on after a failed EstablishCommunication1.
  bool RecoverConnection(const std::string& err);
  bool OfferOtherUnit(const std::string& err);
  bool DetectTarget(TDbgProxy& proxy);
  // Names the program's part to the driver in place of detecting one.
  bool ForceCodeTarget(TDbgProxy& proxy);
  // The driver's report of the last download: true when it has none (all
  // verified); `report` gets a readable one, `text` the message for an
  // unreadable one.
  bool ReadVerificationReport(TDbgProxy& proxy, std::string& text, std::string& report);
  bool CheckFirmware(TDbgProxy& proxy);
  void SetUpPart();
  void ReadTargetPart(TDbgProxy& proxy);
  // The question after a failed detection: the wizard, or the error with the
  // supported targets.
  void OfferDiagnostics(const std::string& err);
  bool ResetBody(TDbgProxy& proxy);
  bool ReapplySlots(TDbgProxy& proxy);
  bool LoadSymbolFile(TWatchProxy& watch);
  void ReadSourceFiles(TWatchProxy& watch);
  std::string DebugFileName() const;
  // The first source the debug file names that is not the project's, empty
  // when every one is.
  std::string MisplacedSource() const;
  bool Fail(const std::string& text, TDbgSessionState state);
  template <typename Body>
  void Guard(bool reraise, Body&& body);

  TDbgSession& session_;
  ITargetDialogs& dialogs_;
};

}  // namespace dbg
