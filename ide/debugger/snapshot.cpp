/*
 * Builds a text report of the debug session, section by section as the settings ask, and prints
 * it, appends it to a file or writes it as a file. WriteSnapshot drives the work: Sections
 * collects the lines in a fixed order, from the session or from the callbacks in the sources, and
 * Store then delivers the joined text. A callback that is not set is passed over without an error.
 * The session keeps marks of how far the monitor and the log were already written, so that a later
 * snapshot can list only what is new.
 */
#include "snapshot.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "break_log.h"
#include "dbg_session.h"
#include "kx_chipr.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace dbg {

namespace {

// `digits` is the least width, not a limit: 0x1F with 4 gives 001F, while 0x1234 with 3 keeps all
// four digits.
std::string RowHex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Rows of 16 bytes, each begun by `head` and the row's address.
void ByteRows(std::vector<std::string>& out, const std::string& head, int digits, int first,
              const std::vector<uint8_t>& bytes) {
  // Rows begin at `first` itself, not at a multiple of 16: 20 bytes from 0x25 give row 025 with 16
  // bytes and row 035 with the last 4.
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::string line = head + RowHex(uint32_t(first + int(i)), digits) + ": ";
    for (size_t j = i; j < std::min(bytes.size(), i + 16); ++j) line += RowHex(bytes[j], 2) + " ";
    out.push_back(line);
  }
}

// A section without lines still shows its title, so the reader sees that it was asked for.
void Titled(std::vector<std::string>& out, const char* title, const std::vector<std::string>& lines) {
  out.push_back("");
  out.push_back(std::string("   ") + title);
  out.insert(out.end(), lines.begin(), lines.end());
  out.push_back("");
}

std::vector<std::string> Lines(const std::function<std::vector<std::string>()>& source) {
  return source ? source() : std::vector<std::string>();
}

}  // namespace

// A folder that cannot be opened sets `error` instead of throwing and gives an empty list. The
// names keep their extension but not the folder, and come in no set order.
std::vector<std::string> ListSnapshotProfiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".sna" && entry.is_regular_file(error)) names.push_back(entry.path().filename());
  return names;
}

bool AppendSnapshotComment(const std::string& fileName, const std::vector<std::string>& lines, std::string& error) {
  std::string text = "\nComments:\n";
  for (const std::string& line : lines) text += "     " + line + "\n";
  return plat::AppendToFile(fileName, text, error);
}

std::string NextNumberedName(const std::string& name) {
  std::string rest = name, extension;
  // Only a dot exactly four characters from the end starts an extension: log1.txt splits into log1
  // and .txt, while a.html stays whole and gets its number at the very end.
  if (name.size() >= 4 && name[name.size() - 4] == '.') {
    rest = name.substr(0, name.size() - 4);
    extension = name.substr(name.size() - 4);
  }
  size_t i = rest.size();
  while (true) {
    if (i == 0 || rest[i - 1] < '0' || rest[i - 1] > '9') {
      rest.insert(i, "1");
      break;
    }
    if (rest[i - 1] != '9') {
      ++rest[i - 1];
      break;
    }
    --i;
  }
  return rest + extension;
}

TSnapshotWriter::TSnapshotWriter(TDbgSession& session, TSnapshotSettings& settings, TSnapshotSources& sources)
    : session_(session), settings_(settings), sources_(sources) {}

// Trouble comes back as a message in place of the line's text, so the caller can print the result
// either way.
std::string TSnapshotWriter::GetSourceLineText(int fileIndex, int line) const {
  const std::string file = session_.GetSourceFileName(fileIndex);
  if (file.empty() || file[0] == '[') return "File number is invalid.";
  // The debug file's line 0: code the compiler put before the file's first
  // line (the start-up at the reset address).
  if (line == 0) return "No source line: the compiler's start-up code.";
  std::ifstream in(file, std::ios::binary);
  if (!in) return "Error loading the source file " + file;
  std::string text;
  for (int n = 1; std::getline(in, text); ++n)
    if (n == line) {
      // The file is read in binary, so the carriage return of a CR LF line end is still there.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      return text;
    }
  return "Line number is invalid; probably the source file has changed.";
}

void TSnapshotWriter::Status(std::vector<std::string>& out) {
  out.push_back(TimeOfDayText(plat::GetClock().NowDateTime()) + "  " + session_.ProjectBasePath() + "   " +
                (sources_.StatusText ? sources_.StatusText() : std::string()));
  const bool sixteenBit = session_.family == kx::kFamilyPic24;
  out.push_back("   PC=" + RowHex(uint32_t(session_.pc), 4) + ",  W=" + RowHex(session_.w, sixteenBit ? 4 : 2));
}

void TSnapshotWriter::Ram(std::vector<std::string>& out) {
  TRamImage& ram = session_.Ram();
  ram.ReadAllRam(true);
  // The end asked for is cut to the RAM image's last address; a start beyond it leaves the section
  // with its title only.
  const int last = std::min<int>(settings_.ramEnd, ram.LastAddress());
  std::vector<uint8_t> bytes;
  for (int a = settings_.ramStart; a <= last; ++a) bytes.push_back(ram.Byte(a, TRamImage::kImage));
  std::vector<std::string> rows;
  ByteRows(rows, "   RAM  ", 3, settings_.ramStart, bytes);
  Titled(out, "Ram Data:", rows);
}

void TSnapshotWriter::Eeprom(std::vector<std::string>& out) {
  std::vector<uint8_t> bytes;
  std::vector<std::string> rows;
  if (sources_.ReadEeprom && sources_.ReadEeprom(bytes)) ByteRows(rows, "   Data EEPROM  ", 2, 0, bytes);
  Titled(out, "Eeprom Data:", rows);
}

void TSnapshotWriter::Rom(std::vector<std::string>& out, int32_t first, int32_t last) {
  // Byte-addressed program memory is listed per word.
  const int unit = session_.family == kx::kFamilyPic18 || session_.family == kx::kFamilyPic24 ? 2 : 1;
  const int32_t pc = session_.pc & 0xFFFF;
  std::vector<std::string> lines;
  // The bounds are addresses and become row numbers: with a unit of 2, 0xFA to 0x106 gives rows
  // 125 to 131, and a PC of 0x100 puts the arrow on row 128.
  for (int32_t row = first / unit; row <= last / unit; ++row)
    lines.push_back("   " + (sources_.RomLineText ? sources_.RomLineText(row) : std::string()) +
                    (row * unit == pc ? "    <<<<<<" : ""));
  Titled(out, "Rom Data:", lines);
}

void TSnapshotWriter::CLine(std::vector<std::string>& out, bool last) {
  // The last line is looked up from the PC kept from before the run, the next one from the present
  // PC.
  uint32_t address = uint32_t(last ? session_.pcBeforeRun : session_.pc);
  uint32_t file = 0, line = 0, listLine = 0;
  uint8_t exact = 0;
  TWatchProxy* watch = session_.GetWatchProxy();
  std::string text;
  if (watch && watch->VIXWATCH_FIND_LINE(3, &file, &line, &listLine, &address, &exact) == 1)
    text = std::string("   ") + (last ? "Last => " : "Next => ") + "  (" + std::to_string(file) + "," +
           std::to_string(line) + ")  " + GetSourceLineText(int(file), int(line));
  else
    text = "Error getting the source line. Cannot resolve the address at: " +
           std::to_string(last ? session_.pcBeforeRun : session_.pc);
  Titled(out, "Next C line:", {text});
}

void TSnapshotWriter::Sections(std::vector<std::string>& out) {
  out.push_back("");
  const TSnapshotSettings& s = settings_;
  if (s.status) Status(out);
  if (s.watches) {
    std::vector<std::string> lines;
    if (sources_.Watches)
      for (const auto& [expression, value] : sources_.Watches()) lines.push_back("      " + expression + "  =>  " + value);
    Titled(out, "Watches:", lines);
  }
  if (s.breaks) {
    std::vector<std::string> lines;
    for (const std::string& entry : Lines(sources_.BreakTexts)) lines.push_back("   Break set at " + entry);
    Titled(out, "Breaks:", lines);
  }
  if (s.ram) Ram(out);
  if (s.eeprom) Eeprom(out);
  if (s.perifs) Titled(out, "Peripherals:", Lines(sources_.PeripheralLines));
  const int32_t pc = session_.pc & 0xFFFF;
  if (s.romPc) Rom(out, pc, pc);
  // Six addresses to either side of the PC make seven words on byte-addressed parts and thirteen
  // on the others; near address 0 the lower bound stops at 0.
  if (s.romPcPm6) Rom(out, std::max(0, pc - 6), pc + 6);
  if (s.romRange) Rom(out, s.romStart, s.romEnd);
  if (s.lastC) CLine(out, true);
  if (s.nextC) CLine(out, false);
  if (s.stack) Titled(out, "Stack:", Lines(sources_.StackLines));
  if (s.eval) {
    std::pair<std::string, std::string> result = sources_.EvalResult ? sources_.EvalResult() : decltype(result)();
    // An expression made only of blanks and tabs counts as empty.
    const size_t first = result.first.find_first_not_of(" \t");
    Titled(out, "Evaluate Expressions:",
           {first == std::string::npos ? "   Expression field is empty."
                                       : "   " + result.first + "  =>  " + result.second});
  }
  if (s.monitorAll || s.monitorNew) {
    const std::vector<std::string> monitor = Lines(sources_.MonitorLines);
    for (bool all : {true, false}) {
      if (all ? !s.monitorAll : !s.monitorNew) continue;
      std::vector<std::string> lines;
      for (size_t n = all ? 1 : size_t(std::max(session_.snapshotMonitorMark, 0)) + 1; n <= monitor.size(); ++n)
        lines.push_back("   Monitor:  " + monitor[n - 1]);
      Titled(out, "Monitor Data:", lines);
      session_.snapshotMonitorMark = int(monitor.size());
    }
  }
  if (s.logAll || s.logNew) {
    const std::vector<std::string> log = Lines(sources_.LogLines);
    for (bool all : {true, false}) {
      if (all ? !s.logAll : !s.logNew) continue;
      std::vector<std::string> lines;
      // Here the mark is the index of the last entry written, so -1 means none yet: with a mark of
      // 1 and 4 entries, indexes 2 and 3 are listed and the mark becomes 3.
      for (size_t i = all ? 0 : size_t(std::max(session_.snapshotLogMark + 1, 0)); i < log.size(); ++i)
        lines.push_back("   Log:  " + log[i]);
      Titled(out, "Log Data:", lines);
      session_.snapshotLogMark = int(log.size()) - 1;
    }
  }
  if (s.errors) {
    std::vector<std::string> lines;
    for (const std::string& line : session_.ErrorLog()) lines.push_back("   Error log: " + line);
    // Emptied once copied, so the next snapshot lists only the errors logged since.
    session_.ErrorLog().clear();
    Titled(out, "Errors:", lines);
  }
  if (s.config)
    Titled(out, "Configuration:",
           {"   Debugger: " + session_.Configure().GetDebuggerName() + "    " +
            session_.Configure().GetOptionValue("Processor")});
}

std::string TSnapshotWriter::ProjectFolder() const { return plat::FolderOf(session_.ProjectBasePath()); }

bool TSnapshotWriter::Store(const std::string& text, std::string& error) {
  TSnapshotSettings& s = settings_;
  switch (s.where) {
    case TSnapshotSettings::kPrinter: {
      // A private file of its own, so that no other user can read or
      // replace what is printed.
      const std::string file = plat::WritePrivateTemporaryFile("tesk-debug-snapshot", ".txt", text, error);
      if (file.empty()) return false;
      if (sources_.PrintTextFile) sources_.PrintTextFile(file);
      // Removed as soon as the callback returns, so the callback must be through with the file by
      // then.
      std::remove(file.c_str());
      return true;
    }
    case TSnapshotSettings::kAppend:
      return plat::AppendToFile(s.FilePath(ProjectFolder()), text, error);
    case TSnapshotSettings::kUnique:
      // The new name stays in the settings, so the next snapshot starts its search from there. The
      // write itself is shared with the default case.
      for (int guard = 0; std::filesystem::exists(s.FilePath(ProjectFolder())) && guard < 100000; ++guard)
        s.fileName = NextNumberedName(s.fileName);
      [[fallthrough]];
    default:
      return plat::WriteFileAtomically(s.FilePath(ProjectFolder()), text, error);
  }
}

void TSnapshotWriter::WriteSnapshot() {
  auto enable = [this](bool on) {
    if (sources_.EnableSnapshotAction) sources_.EnableSnapshotAction(on);
  };
  enable(false);
  std::vector<std::string> lines;
  try {
    Sections(lines);
  } catch (const TRequestUnloadException&) {
    // This handler stands before the general one, so an unload request goes on to the caller and
    // nothing is stored. The action is enabled first because the throw leaves the method.
    enable(true);
    throw;
  } catch (const std::exception& e) {
    // What was gathered is kept, ended by the error.
    lines.push_back(std::string("**** ERROR while doing the snapshot: ") + e.what());
  }
  std::string text, error;
  for (const std::string& line : lines) text += line + "\n";
  if (!Store(text, error)) session_.ReportError("Error while doing the snapshot. " + error);
  enable(true);
}

}  // namespace dbg
