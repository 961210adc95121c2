#include "icdprogram.h"

#include "targetstate.h"

namespace icd {

TIcdProgram::TIcdProgram(TDriverLibraries& drivers, TTargetState& state, const TStartupOptions& options)
    : search(drivers), mainWindow(drivers, state, search), state_(state) {
  mainWindow.portSpec = options.portSpec;
}

TStartupHooks TIcdProgram::StartupHooks(std::function<void()> showMainWindow) {
  TStartupHooks hooks;
  hooks.createWindows = [this] {
    mainWindow.FormCreate();
    state_.AddListener(&mainWindow);
  };
  hooks.connect = [this](TConnectionSummary& summary) {
    if (!mainWindow.Connect(true)) return false;
    const Tconnectioninfo& info = ConnectionInfo();
    summary.makerFirmware = info.FirmwareState == kMakerFirmware;
    summary.productionProgrammer = info.ProductionProgrammer;
    summary.newGeneration = info.NewGeneration;
    summary.firmwareText = info.FirmwareText;
    return true;
  };
  hooks.downloadFile = [this](const std::string& file) { return mainWindow.DownloadFile(file); };
  hooks.runProgram = [this] { mainWindow.RunProgramClick(); };
  hooks.runMainWindow = [this, showMainWindow] {
    mainWindow.EnableControls(true);
    if (showMainWindow) showMainWindow();
  };
  return hooks;
}

}  // namespace icd
