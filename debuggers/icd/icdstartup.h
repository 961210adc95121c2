#pragma once
// The control program's run: load the drivers, then either one batch
// action ending with an exit code, or the main window until it closes.
#include <functional>
#include <string>

#include "icdoptions.h"

namespace icd {

class TDriverLibraries;

// What the connection reports to the start-up.
struct TConnectionSummary {
  bool makerFirmware = false;         // firmware state 1
  bool productionProgrammer = false;
  bool newGeneration = false;         // "Unknownnew" units and their successors
  std::string firmwareText;           // "ICD F/W" of the options
  std::string failureText;            // why no connection came about
};

// The parts of the program the start-up calls. A branch whose part is
// missing says so and ends with exit code 1.
struct TStartupHooks {
  std::function<void()> createWindows;
  // Tcontrolwnd.Connect(true): false when no connection came about.
  std::function<bool(TConnectionSummary&)> connect;
  std::function<bool()> updateFirmwareBatch;
  std::function<bool(const std::string& file)> downloadFile;
  std::function<bool()> runProgram;  // true when the target was started
  std::function<bool(const std::string& file)> readTargetToFile;
  std::function<bool(const std::string& file)> readDataToFile;
  // A newer firmware than `version` for the unit of kind `revision`.
  std::function<bool(uint8_t revision, uint16_t families, const std::string& version)> firmwareUpdateAvailable;
  // Enables the main window's controls and runs the message loop until it closes.
  std::function<void()> runMainWindow;
};

extern const char* const kErrorLoadingText;

// The firmware version in the "ICD F/W" text: what follows its first "ICD"
// and the character after it, else the text from its fourth character.
std::string FirmwareVersionText(const std::string& firmwareText);

class TIcdStartup {
 public:
  TIcdStartup(TStartupOptions options, TDriverLibraries& drivers, TStartupHooks hooks);
  // Runs the start-up after the command line; returns the exit code.
  int Run();

 private:
  int Branch();
  int SerialTests();
  int SerialCheck();
  int Connected(const TConnectionSummary& connection);
  int BatchFile();
  void OfferFirmwareUpdate(const TConnectionSummary& connection);
  bool SelectSerialDriver();
  int Missing(const std::string& what);
  void FinishLogs(const std::string& caption);
  int End(int code);

  TStartupOptions options_;
  TDriverLibraries& drivers_;
  TStartupHooks hooks_;
  bool logsStarted_ = false;
};

}  // namespace icd
