#pragma once
// Replacing the connected unit's firmware: the check of a chosen image
// against the unit, and the two update runs (the main window's "Update ICD
// Firmware" and the "+F" batch run).
#include <string>

namespace icd {

class TDriverLibraries;
class TControlWindow;
class TTargetState;

// The verdict on an image: an empty Message means it fits; with AskInstead
// the Message is a question the user may confirm.
struct TFirmwareCheck {
  std::string Message;
  bool AskInstead = false;
};
TFirmwareCheck CheckFirmwareFile(int kind, const std::string& fileName, bool newGeneration,
                                 bool unitHasMplabFirmware);

class TFirmwareUpdate {
 public:
  TFirmwareUpdate(TDriverLibraries& drivers, TControlWindow& window, TTargetState& state)
      : drivers_(drivers), window_(window), state_(state) {}
  // The main window's run: asks, updates, reconnects.
  void Interactive() { Run(false); }
  // The "+F" run: the newest fitting image without asking. True only when
  // the unit took it without verification differences.
  bool Batch() { return Run(true); }

 private:
  bool Run(bool unattended);
  bool Steps(bool unattended);
  int ReadKind();
  bool SendFirmware(const std::string& path, bool unattended);

  TDriverLibraries& drivers_;
  TControlWindow& window_;
  TTargetState& state_;
};

}  // namespace icd
