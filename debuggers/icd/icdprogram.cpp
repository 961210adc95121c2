/*
 * Builds the connection search, the main window model, the firmware update and the advanced window
 * around one driver set and one target state, then wraps them in the callbacks that TIcdStartup
 * calls. The callbacks hold a pointer to the TIcdProgram, so it must outlive them and stay at the
 * same address.
 */
#include "icdprogram.h"

#include "advancedctrl.h"
#include "firmwarefinder.h"
#include "fwarchiveaccess.h"
#include "fwselection.h"
#include "targetloadsup.h"
#include "targetstate.h"

namespace icd {

TIcdProgram::TIcdProgram(TDriverLibraries& drivers, TTargetState& state, const TStartupOptions& options)
    : search(drivers),
      mainWindow(drivers, state, search),
      firmwareUpdate(drivers, mainWindow, state),
      advanced(drivers, state, mainWindow),
      drivers_(drivers),
      state_(state) {
  mainWindow.portSpec = options.portSpec;
  if (options.HasBatchFile()) mainWindow.batchDeviceArgument = options.deviceArgument;
  // Covers the firmware update as well as the file switches, unlike the device argument above.
  search.SetUnattended(options.HasBatchAction());
  mainWindow.hooks.updateFirmware = [this] { firmwareUpdate.Interactive(); };
}

TStartupHooks TIcdProgram::StartupHooks(std::function<void()> showMainWindow) {
  TStartupHooks hooks;
  hooks.createWindows = [this] {
    // Each window model is set up before it is registered, so no state change reaches a half-made
    // one. TIcdStartup::Run clears the listeners at its end.
    mainWindow.FormCreate();
    state_.AddListener(&mainWindow);
    advanced.FormCreate();
    state_.AddListener(&advanced);
    state_.AddListener(&FirmwareSelection());
  };
  hooks.connect = [this](TConnectionSummary& summary) {
    if (!mainWindow.Connect(true)) {
      // Filled only on failure; Branch adds it to the message of a batch run.
      summary.failureText = search.FailureText();
      return false;
    }
    const Tconnectioninfo& info = ConnectionInfo();
    summary.makerFirmware = info.FirmwareState == kMakerFirmware;
    summary.productionProgrammer = info.ProductionProgrammer;
    summary.newGeneration = info.NewGeneration;
    summary.firmwareText = info.FirmwareText;
    return true;
  };
  hooks.updateFirmwareBatch = [this] { return firmwareUpdate.Batch(); };
  hooks.firmwareUpdateAvailable = [](uint8_t revision, uint16_t families, const std::string& version) {
    try {
      // The answer is kept before the temporary files are deleted, and the handler deletes them
      // too, so both outcomes clean up.
      const bool newer = fw::FirmwareFinder().FirmwareUpdateAvailable(revision, families, version);
      fw::ArchiveAccess().DeleteTempFiles();
      return newer;
    } catch (const std::exception&) {
      // A broken archive in the firmware folder: no recommendation.
      fw::ArchiveAccess().DeleteTempFiles();
      return false;
    }
  };
  // The part the command line names is the target's.
  auto namedPart = [this] {
    return AssignNamedPart(drivers_, state_, CommandLinePart(mainWindow.batchDeviceArgument));
  };
  hooks.readTargetToFile = [this, namedPart](const std::string& file) {
    return namedPart() && ReadTargetToFile(drivers_, file);
  };
  hooks.readDataToFile = [this, namedPart](const std::string& file) {
    return namedPart() && ReadDataToFile(drivers_, file);
  };
  hooks.downloadFile = [this](const std::string& file) { return mainWindow.DownloadFile(file); };
  hooks.runProgram = [this] {
    mainWindow.RunProgramClick();
    // Success is taken from the target state after the click; BatchFile turns false into exit code
    // 1.
    return TTargetState::Instance().Running();
  };
  hooks.runMainWindow = [this, showMainWindow] {
    mainWindow.EnableControls(true);
    // Without a window function the hook returns at once, and the run ends normally with code 0.
    if (showMainWindow) showMainWindow();
  };
  return hooks;
}

}  // namespace icd
