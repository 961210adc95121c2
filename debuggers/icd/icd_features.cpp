/*
 * Registers the program's windows and diagnostic callbacks, clears them again, and gives the main
 * window its commands for opening the two dialogs.
 */
#include "icd_features.h"

#include "connection.h"
#include "driverbinding.h"
#include "icd_advwindows.h"
#include "icd_diagwindows.h"
#include "icd_mainwindow.h"
#include "icdmessages.h"
#include "icdprogram.h"
#include "prdtst.h"

namespace icdui {

void InstallFeatures(icd::IcdWindows& windows) {
  icd::SetIcdWindows(&windows);
  InstallTargetDiagnostics();
}

void RemoveFeatures() {
  icd::SetIcdWindows(nullptr);
  icd::SetFullDiagnostic(nullptr);
  icd::SetVerificationDisplay(nullptr);
}

void InstallWindowCommands(icd::TIcdProgram& program, ControlWindow& main, AdvancedWindow& advanced) {
  // These hooks capture by reference, so the program and both windows must outlive their use.
  program.mainWindow.hooks.showAdvanced = [&advanced] { advanced.exec(); };
  program.mainWindow.hooks.showProductionTest = [&program, &main] {
    icd::TprdTst test(icd::Drivers(), program.mainWindow.PanelText(icd::Panel::ICDType),
                      icd::ConnectionInfo().PortName);
    // Declared after its model, the window is destroyed before it.
    ProductionTestWindow window(test, &main);
    window.exec();
  };
}

}  // namespace icdui
