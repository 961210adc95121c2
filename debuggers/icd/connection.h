#pragma once
// The search for the debugger unit that every run of the control program
// starts with: on a COM port through the serial driver (driver 0) or on USB
// through the USB driver (driver 1), from the choice saved in tesk.ini, the
// "+S"/"+U" request or the user's answers in the numbered connection
// dialogs. The request text is the search's state: "" (ask for the kind),
// "COM*" / "USB*" (choose a port or unit), "COM<n>" / "USB#<unit>" (open
// it) and "EXIT" (give up); each step turns one request into the next.
#include <cstdint>
#include <string>
#include <vector>

#include "dbg_api.h"

namespace icd {

class TDriverLibraries;
class TTaskDialog;

// Firmware states.
enum : uint8_t { kMicrochipFirmware = 0, kMakerFirmware = 1, kReloadFirmware = 2 };

// The open connection, as the main window, the download checks and the
// firmware update read it.
struct Tconnectioninfo {
  bool Connected = false;
  std::string TargetName;  // "Processor", later replaced by detections
  std::string PortName;    // "COM3" or "USB#" + the unit's name
  int Speed = 0;
  uint8_t FirmwareState = kMicrochipFirmware;
  std::string FirmwareText;  // "ICD F/W"
  std::string ErrorText;     // what the opening said
  uint8_t Families = 0;      // 2 PIC16, 4 PIC18, 0x10 dsPIC/PIC24
  uint8_t RawFamilies = 0;
  bool ProductionProgrammer = false;
  bool NewGeneration = false;  // the whole revision byte names the model
  std::string PortSpec;        // the request that connected
};

// The program's copy of the record.
Tconnectioninfo& ConnectionInfo();

// Field 4 (the value) of the option line whose name is `name`; empty when
// there is none.
std::string OptionValue(const std::vector<std::string>& lines, const std::string& name);
// Speed, target and the firmware fields from the driver's option lines
// (firmware state 2 without lines). Families are not touched.
void ReadConnectionOptions(const std::vector<std::string>& lines, Tconnectioninfo& info);

// A unit's name as it is saved: upper case, then only "+", "-", "0"-"9",
// "A"-"Z" and "_" kept; empty when nothing is left.
std::string ProgrammerName(const std::string& typed);

// "caldra.ini" beside the program: the serial connection the driver's
// configuration launcher reads back.
std::string CaldraIniPath();

// Connection dialog `number` ("Device Programmer Connection Dialog #"
// number) with `text` where the dialog takes one, the list of `items` of
// dialogs 110, 111 and 120, and no detail lines yet.
TTaskDialog MakeConnectionDialog(int number, const std::string& text, const std::vector<std::string>& items = {});

class TConnectionSearch {
 public:
  explicit TConnectionSearch(TDriverLibraries& drivers) : drivers_(drivers) {}

  // A batch run: no dialog is shown, each question counts as cancelled.
  void SetUnattended(bool on) { unattended_ = on; }
  bool Unattended() const { return unattended_; }
  // Why the last search found no connection ("" when it did or did not say).
  const std::string& FailureText() const { return errorText_; }

  // RunConnection: `request` is PortSpec, or "?" to ask for the kind first.
  // `info` (and the program's copy) receive the record when a connection
  // came about; otherwise only its Connected field is cleared.
  void RunConnection(const std::string& request, Tconnectioninfo& info);

  // One step each; they return the next request.
  std::string ConnectSerial(const std::string& request, bool interactive);
  std::string ConnectUsb(const std::string& request, bool interactive);
  bool IdentifyUsbDevice();

  // Shows dialog `number` with its detail lines; returns the answer, and
  // the chosen item in `chosen` when given.
  int ConnectionDialog(int number, const std::string& text, const std::vector<std::string>& items = {},
                       int* chosen = nullptr);
  // The read-only properties of a USB device.
  void ShowDeviceProperties(const std::string& id);

 private:
  std::vector<std::string> DetailLines(int number, const std::string& text) const;
  std::vector<int> AvailablePorts();
  bool SetActiveDebugger(int driver);
  bool Establish();
  std::string ChooseComPort(int number, const std::string& port);
  std::string ChooseProgrammer(const std::vector<TIcdDeviceEntry>& units);
  std::string AskProgrammerName(const std::string& serial);
  void FillRecord(const std::string& request, Tconnectioninfo& info);
  void SaveConnection(const Tconnectioninfo& info);

  TDriverLibraries& drivers_;
  bool connected_ = false;
  bool unattended_ = false;
  std::string errorText_;
  std::string activeDebugger_;
  std::string udevRule_;
};

}  // namespace icd
