#pragma once
// The control program's parts, made once and joined: the connection search
// and the main window's model, and the start-up hooks they provide.
#include <functional>

#include "advancedwindow.h"
#include "connection.h"
#include "controlwnd.h"
#include "fwupdate.h"
#include "icdstartup.h"

namespace icd {

class TIcdProgram {
 public:
  TIcdProgram(TDriverLibraries& drivers, TTargetState& state, const TStartupOptions& options);

  TConnectionSearch search;
  TControlWindow mainWindow;
  TFirmwareUpdate firmwareUpdate;
  TAdvancedCtrl advanced;

  // The start-up's hooks. `showMainWindow` is the window layer's: it shows
  // the main window and runs the message loop until it closes.
  TStartupHooks StartupHooks(std::function<void()> showMainWindow);

 private:
  TDriverLibraries& drivers_;
  TTargetState& state_;
};

}  // namespace icd
