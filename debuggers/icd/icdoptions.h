#pragma once
// The start-up options of the control program and its command line.
#include <string>
#include <vector>

namespace icd {

struct TStartupOptions {
  std::string downloadFile;    // "-T", "/T", "\T" + file
  std::string readAllFile;     // "/RA" + file
  std::string readDataFile;    // "/RD" + file
  std::string deviceArgument;  // the argument after a file switch, upper case
  bool debugLog = false;       // "+DEBUGLOG"
  std::string portSpec;        // "COM*", "COM" + text, "USB*", "USB" + text, or empty
  int serialCheckPort = 0;     // "+SERIALCHECK" + n
  bool serialTests = false;    // "+T"
  bool errorsToFile = false;   // "+L"
  bool firmwareUpdate = false; // "+F"

  bool HasBatchFile() const { return !downloadFile.empty() || !readAllFile.empty() || !readDataFile.empty(); }
  // A switch whose failure the exit code reports.
  bool HasBatchAction() const { return HasBatchFile() || firmwareUpdate; }
  // The device argument names a PIC18 J-series part.
  bool JSeriesTarget() const { return deviceArgument.find('J') != std::string::npos; }
};

// The longest port text after "+S" or "+U".
constexpr size_t kMaxPortText = 99;

// Reads the arguments (without the program's name) in order; each matches
// the first rule that applies. Problems that change nothing the user asked
// for (a port text cut to 99 characters) are added to `warnings`.
TStartupOptions ParseCommandLine(const std::vector<std::string>& arguments, std::vector<std::string>* warnings = nullptr);

}  // namespace icd
