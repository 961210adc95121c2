#pragma once
// Snapshots: a plain-text record of the debugger's state at a stop, its
// sections chosen in the snapshot dialog, written to a file or printed. The
// choices are kept in snapshot profiles (*.sna) and in the "snapshot"
// section of debug profiles (*.dbg).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "snapshot_settings.h"

namespace dbg {

class TDbgSession;

// The names of the "*.sna" profiles in `folder`, in directory order.
std::vector<std::string> ListSnapshotProfiles(const std::string& folder);
// Appends an empty line, "Comments:" and each line after five blanks to
// `fileName`; false with `error` when the file cannot be written.
bool AppendSnapshotComment(const std::string& fileName, const std::vector<std::string>& lines, std::string& error);

// The name after `name` in the unique-file series: debuglog.txt,
// debuglog1.txt ... debuglog9.txt, debuglog19.txt, debuglog29.txt ...
std::string NextNumberedName(const std::string& name);

// What a snapshot reads from the debug windows (each empty: no lines).
struct TSnapshotSources {
  std::function<std::string()> StatusText;
  // Re-evaluated watches and the Eval window's expression, as
  // (expression, value) pairs.
  std::function<std::vector<std::pair<std::string, std::string>>()> Watches;
  std::function<std::pair<std::string, std::string>()> EvalResult;
  std::function<std::vector<std::string>()> BreakTexts, MonitorLines, LogLines, PeripheralLines, StackLines;
  // Data EEPROM bytes; false when the read failed.
  std::function<bool(std::vector<uint8_t>& bytes)> ReadEeprom;
  // The ROM window's line for a program address.
  std::function<std::string(int32_t address)> RomLineText;
  // Prints a text file without a title.
  std::function<void(const std::string& fileName)> PrintTextFile;
  // The Snapshot action's enabled state.
  std::function<void(bool enabled)> EnableSnapshotAction;
};

class TSnapshotWriter {
 public:
  TSnapshotWriter(TDbgSession& session, TSnapshotSettings& settings, TSnapshotSources& sources);

  void WriteSnapshot();
  // A line of a session source file, or the text saying why there is none.
  std::string GetSourceLineText(int fileIndex, int line) const;

 private:
  std::string ProjectFolder() const;
  // Writes the snapshot's text where the settings say; false with `error`.
  bool Store(const std::string& text, std::string& error);
  // The text, section by section, into `out`.
  void Sections(std::vector<std::string>& out);
  void Status(std::vector<std::string>& out);
  void Ram(std::vector<std::string>& out);
  void Eeprom(std::vector<std::string>& out);
  void Rom(std::vector<std::string>& out, int32_t first, int32_t last);
  void CLine(std::vector<std::string>& out, bool last);

  TDbgSession& session_;
  TSnapshotSettings& settings_;
  TSnapshotSources& sources_;
};

}  // namespace dbg
