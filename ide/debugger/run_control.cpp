#include "run_control.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "dbg_session.h"
#include "kx_chipr.h"
#include "utility.h"

namespace dbg {

namespace {

const char* const kProgramChangedText =
    "The source or the program file changed since the program was downloaded: the marked line is where the "
    "downloaded program stands, in its own line numbers. Compile and enable the debugger again to debug the "
    "changed program.";

// The watch library's answer for a line lookup.
struct LinePlace {
  uint32_t file = 0, line = 0, listLine = 0, address = 0;
  uint8_t exact = 0;
};

uint16_t FindLine(TWatchProxy& watch, uint32_t kind, LinePlace& place) {
  return watch.VIXWATCH_FIND_LINE(kind, &place.file, &place.line, &place.listLine, &place.address, &place.exact);
}

// The session goes away: the command ends.
template <typename Body>
void UntilUnload(Body&& body) {
  try {
    body();
  } catch (const TRequestUnloadException&) {
  }
}

// The end address of the function that holds `address` (0 when none) and
// its name.
uint32_t FunctionAt(TWatchProxy& watch, uint32_t address, std::string& name) {
  name.clear();
  uint32_t end = 0;
  char found[256] = {};
  char info[64] = {};
  if (watch.VIXWATCH_FIND_FUNCTION(address, &end, found, info) != 1) return 0;
  found[sizeof found - 1] = 0;
  name = found;
  return end;
}

// 12-bit core words.
bool IsGoto12(uint32_t word) { return (word & 0xE00) == 0xA00; }
bool IsCall12(uint32_t word) { return (word & 0xF00) == 0x900; }
bool IsSkip12(uint32_t word) { return (word & 0xE00) == 0x600 || (word & 0xFC0) == 0x2C0 || (word & 0xFC0) == 0x3C0; }

// A word after which the program goes on at the next word or, for a skip,
// at the one after it: no jump, call, return, sleep or write to PCL.
bool GoesOnInOrder12(uint32_t word) {
  constexpr uint32_t kPcl = 2;
  if (IsGoto12(word) || IsCall12(word) || (word & 0xF00) == 0x800) return false;
  if (word == 0x003) return false;  // sleep
  const bool toPcl = (word & 0x1F) == kPcl;
  // Byte operations that write the register, and bit operations on it.
  if ((word & 0xC00) == 0 && (word & 0x020) && toPcl) return false;
  return !((word & 0xE00) == 0x400 && toPcl);
}

// Program memory of one page: a jump or a call names its target whole.
constexpr uint32_t kOnePageWords = 512;

// Single steps a run in one line saves: below this many words one step at a
// time costs the unit no more commands than a run to a breakpoint.
constexpr uint32_t kShortestRun = 3;

}  // namespace

std::vector<uint32_t> LineCopyAddresses(TDbgSession& session, uint32_t file, uint32_t line, uint32_t first) {
  std::vector<uint32_t> copies{first};
  TWatchProxy* watch = session.GetWatchProxy();
  if (!watch) return copies;
  // The functions that hold a copy, by their end address.
  std::string name;
  std::set<uint32_t> holders{FunctionAt(*watch, first, name)};
  const TRomImage& rom = session.Rom();
  bool inLine = false;
  for (int row = 0; row < rom.RowCount(); ++row) {
    LinePlace place;
    place.address = uint32_t(TRomImage::RowAddress(row, session.family));
    const uint32_t address = place.address;
    const bool here = rom.Loaded(row) && FindLine(*watch, 3, place) == 1 && place.file == file && place.line == line;
    if (here && !inLine) {
      const uint32_t end = FunctionAt(*watch, address, name);
      if (end != 0 && holders.insert(end).second) copies.push_back(address);
    }
    inLine = here;
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

TRunControl::TRunControl(TDbgSession& session, ITargetSteps& steps, IEditorDocuments& documents)
    : session_(session), steps_(steps), documents_(documents) {
  session_.ShowCurrentLine = [this](bool openFile) { ShowCurrentLine(openFile); };
}

TRunControl::~TRunControl() { session_.ShowCurrentLine = nullptr; }

// ---- the commands

void TRunControl::BeginRun() {
  haltRequested_ = false;
  targetLost_ = false;
  session_.SetSessionState(dsRunning);
  session_.pcBeforeRun = session_.pc;
}

void TRunControl::MarkStale() {
  session_.Ram().InvalidateRamCache();
  if (SfrStale) SfrStale();
}

uint8_t TRunControl::RunMode() const { return session_.Configure().Ide().userStream ? 1 : 0; }

void TRunControl::RunTarget() {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return;
  UntilUnload([&] {
    BeginRun();
    // No byte 0 goes to the target's input before the run: the driver
    // queues every byte for the program, which would read a 0 it was never
    // sent before the user's keys.
    std::string err;
    uint8_t hit = 0;
    bool ran = proxy->Go2(session_.pc, session_.w, hit, err, RunMode());
    MarkStale();
    // A logging breakpoint writes its entry and the target runs on.
    while (ran && !haltRequested_ && hit == 1 && IsLoggingBreak && IsLoggingBreak(session_.pc)) {
      if (WriteLogEntry) WriteLogEntry();
      ran = proxy->Go2(session_.pc, session_.w, hit, err, RunMode());
      MarkStale();
    }
    if (!ran) TargetLost(err);
    EndCommand(Snapshot(SnapshotAfterBreak));
  });
}

void TRunControl::HaltTarget() {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return;
  haltRequested_ = true;
  UntilUnload([&] {
    std::string err;
    if (!proxy->Stop(err)) session_.ReportError(err);
  });
}

void TRunControl::ResetOrRestart() {
  if (!session_.GetDbgProxy()) return;
  UntilUnload([&] {
    const TDbgSessionState state = session_.SessionState();
    if (state != dsHalted && state != dsHaltedBusy) {
      if (session_.WindowSettingsLoaded()) session_.SaveWindowSettingsToProject();
      session_.StartSession();
      return;
    }
    MarkExecutionLine(session_.currentFile, -1, false, -1);
    steps_.ResetTarget(false);
    // The reset moved the program counter: PCL and the SFRs are read anew.
    MarkStale();
    if (session_.SessionState() == dsHalted) AfterTargetHalted(false);
  });
}

uint32_t TRunControl::RunWithinLineEnd(uint32_t file, uint32_t line, uint32_t functionEnd) {
  TWatchProxy* watch = session_.GetWatchProxy();
  const TRomImage& rom = session_.Rom();
  const uint32_t pc = uint32_t(session_.pc);
  if (!watch || session_.family != kx::kFamily12Bit || functionEnd == 0) return pc;
  std::string name;
  // The word is the program's, on the line, in the function.
  const auto onLine = [&](uint32_t address) {
    LinePlace place;
    place.address = address;
    return rom.Loaded(int(address)) && FindLine(*watch, 3, place) == 1 && place.file == file && place.line == line &&
           FindFunction(int32_t(address), name) == functionEnd;
  };
  if (!onLine(pc)) return pc;
  uint32_t first = pc, last = pc;
  while (first > 0 && onLine(first - 1)) --first;
  while (last < functionEnd && onLine(last + 1)) ++last;
  if (LeavesOnlyAtItsEnd(first, last, functionEnd)) return last + 1;
  uint32_t end = pc;
  while (end < last && GoesOnInOrder12(rom.Word(int(end)))) ++end;
  // A skip just before the stop would pass it.
  while (end > pc && IsSkip12(rom.Word(int(end - 1)))) --end;
  return end;
}

bool TRunControl::LeavesOnlyAtItsEnd(uint32_t first, uint32_t last, uint32_t functionEnd) {
  const uint32_t words = session_.chipRecord.ProgramWords();
  const TRomImage& rom = session_.Rom();
  std::string name;
  // The word after the line must be the function's own, so that the stop
  // there is no function entered.
  if (words == 0 || words > kOnePageWords || last >= functionEnd || IsSkip12(rom.Word(int(last))) ||
      FindFunction(int32_t(last + 1), name) != functionEnd)
    return false;
  for (uint32_t address = first; address <= last; ++address) {
    const uint32_t word = rom.Word(int(address));
    if (GoesOnInOrder12(word)) continue;
    // A jump within the line or to its end; a call of one of the compiler's
    // routines, which return to the line.
    if (IsGoto12(word) && (word & 0x1FF) >= first && (word & 0x1FF) <= last + 1) continue;
    if (IsCall12(word) && FindFunction(int32_t(word & 0xFF), name) != 0 && IsCompilerRoutine(name)) continue;
    return false;
  }
  return true;
}

bool TRunControl::StepWithinLine(uint32_t file, uint32_t line, uint32_t functionEnd) {
  const uint32_t end = RunWithinLineEnd(file, line, functionEnd);
  if (end - uint32_t(session_.pc) < kShortestRun) return MachineStep();
  return RunToAddress(int32_t(end), true);
}

bool TRunControl::MachineStep() {
  std::string err;
  if (session_.GetDbgProxy()->Step2(session_.pc, session_.w, 0, err)) return true;
  TargetLost(err);
  return false;
}

// A run or step the driver could not complete leaves the target where no
// one knows: the unit may be gone. The session shows it has no
// communication, which offers only Reset (a new start) and Disable.
void TRunControl::TargetLost(const std::string& err) {
  targetLost_ = true;
  session_.ReportError(err);
}

void TRunControl::EndCommand(bool snapshot) {
  if (!targetLost_) {
    AfterTargetHalted(snapshot);
    return;
  }
  MarkExecutionLine(session_.currentFile, -1, false, -1);
  session_.SetSessionState(dsNoCommunication);
}

void TRunControl::Step(bool into) {
  if (!session_.GetDbgProxy()) return;
  UntilUnload([&] {
    BeginRun();
    if (!IsListFileActive()) {
      StepSourceLine(into);
    } else if (into) {
      MachineStep();
    } else {
      std::string name;
      FindFunction(session_.pc, name);
      const bool atEnd = IsAtFunctionEnd();
      const int32_t from = session_.pc;
      if (MachineStep()) LeaveCalledFunction(atEnd, name, false, from, false);
    }
    MarkStale();
    EndCommand(Snapshot(SnapshotAfterStep));
  });
}

uint32_t TRunControl::FindFunction(int32_t address, std::string& name) {
  name.clear();
  TWatchProxy* watch = session_.GetWatchProxy();
  return watch ? FunctionAt(*watch, uint32_t(address), name) : 0;
}

bool TRunControl::IsAtFunctionEnd() {
  std::string name;
  return uint32_t(session_.pc) == FindFunction(session_.pc, name);
}

TRunControl::Leaving TRunControl::LeaveCalledFunction(bool beganAtEnd, const std::string& previousName, bool into,
                                                      int32_t stepFrom, bool throughCopies) {
  if (beganAtEnd) return Leaving::None;
  std::string name;
  const uint32_t end = FindFunction(session_.pc, name);
  // Step Over runs through every called function, Step only through the
  // compiler's own routines, which have no C source.
  if (end == 0 || name == previousName || (into && !IsCompilerRoutine(name))) return Leaving::None;
  if (StepWasCall(stepFrom)) return RunToAddress(int32_t(end), true) ? Leaving::RanToEnd : Leaving::None;
  // Reached without a call: a copy the compiler expanded in line inside the
  // function the step came from is left by the word after it, however its
  // own last words branch; anything else (the code a copy returns to, a
  // jump) is no function entered.
  if (!throughCopies || !IsCopyEntered(stepFrom, end)) return Leaving::None;
  return RunToAddress(int32_t(end) + 1, true) ? Leaving::RanPastCopy : Leaving::None;
}

bool TRunControl::StepWasCall(int32_t stepFrom) {
  std::string name;
  // The compiler's call stubs lie outside every function.
  const uint32_t end = FindFunction(stepFrom, name);
  if (end == 0) return true;
  const TRomImage& rom = session_.Rom();
  // Without the word the step is taken for a call, as every step into
  // another function was.
  if (!rom.Loaded(stepFrom)) return true;
  const uint32_t word = rom.Word(stepFrom);
  switch (session_.family) {
    case kx::kFamily12Bit:
      if ((word & 0xE00) == 0xA00) return IsFunctionEnteredByJump(name, end);
      return (word & 0xF00) == 0x900;
    case kx::kFamily14Bit:
      if ((word & 0x3800) == 0x2800) return IsFunctionEnteredByJump(name, end);
      return (word & 0x3800) == 0x2000;
    default: return true;
  }
}

uint32_t TRunControl::FunctionStart(const std::string& name) {
  TWatchProxy* watch = session_.GetWatchProxy();
  uint32_t address = uint32_t(-1);
  if (!watch || name.empty() || watch->VIXWATCH_GET_FUNCTION_ADDR(name.c_str(), &address) != 1) return uint32_t(-1);
  return address;
}

bool TRunControl::IsFunctionEnteredByJump(const std::string& fromName, uint32_t fromEnd) {
  std::string name;
  const uint32_t end = FindFunction(session_.pc, name);
  const uint32_t pc = uint32_t(session_.pc);
  if (end == 0 || FunctionStart(name) != pc) return false;
  // A copy expanded in line inside the function the jump came from (a loop
  // that starts with it) is not entered as a call.
  const uint32_t fromStart = FunctionStart(fromName);
  return !(fromStart != uint32_t(-1) && fromStart <= pc && end <= fromEnd);
}

bool TRunControl::IsCopyEntered(int32_t stepFrom, uint32_t end) {
  // The word after the step's or the one after it (a skip), in a function
  // that ends within the one holding the step's word.
  const int32_t moved = session_.pc - stepFrom;
  std::string name;
  return (moved == 1 || moved == 2) && end <= FindFunction(stepFrom, name);
}

bool TRunControl::IsCompilerRoutine(const std::string& name) { return name.rfind('@', 0) == 0; }

void TRunControl::StepOutOfRoutine(const std::string& name) {
  std::string here = name;
  while (here == name && !haltRequested_ && MachineStep()) FindFunction(session_.pc, here);
}

void TRunControl::StepSourceLine(bool into) {
  TWatchProxy* watch = session_.GetWatchProxy();
  const uint32_t startFile = uint32_t(session_.currentFile), startLine = uint32_t(session_.currentLine);
  std::string name;
  const uint32_t end = FindFunction(session_.pc, name);
  // Stopped inside one of the compiler's routines: whether it was called or
  // expanded in line is not known here, so it is left word by word.
  if (end != 0 && IsCompilerRoutine(name) && uint32_t(session_.pc) != end) {
    StepOutOfRoutine(name);
    return;
  }
  for (;;) {
    const bool atEnd = uint32_t(session_.pc) == end || end == 0;
    const int32_t from = session_.pc;
    if (!StepWithinLine(startFile, startLine, end)) return;
    // After a run to a called function's end the next step leaves it; a
    // run past a copy stands on the next word already.
    const Leaving left = LeaveCalledFunction(atEnd, name, into, from, true);
    if (haltRequested_ || targetLost_) return;
    if (left == Leaving::RanToEnd) continue;
    // The compiler's call stubs lie outside every function: their line is
    // none of the program's, so a step goes through them.
    std::string here;
    if (end != 0 && FindFunction(session_.pc, here) == 0) continue;
    LinePlace place;
    place.address = uint32_t(session_.pc);
    if (!watch || FindLine(*watch, 3, place) != 1) return;
    if (place.file != startFile && (atEnd || into)) return;
    // Step Over in a called function's file, or the same line: on.
    if (place.file == startFile && place.line != startLine) return;
  }
}

bool TRunControl::RunToAddress(const std::vector<uint32_t>& addresses, bool reraise) {
  TDbgProxy& proxy = *session_.GetDbgProxy();
  std::string err;
  // A command the unit does not complete, before the run or after it,
  // leaves the target and its breakpoints where no one knows.
  const auto lost = [&] {
    TargetLost(err);
    return false;
  };
  try {
    // A slot for the temporary breakpoint.
    const bool pic18 = session_.family == kx::kFamilyPic18;
    TAdvBreakSlot taken;
    if (!pic18) {
      if (!proxy.ClearBreak1(kEveryBreakpoint, err, 1)) return lost();
    } else if (session_.Slots().SlotsUsed() != 0) {
      for (int i = 0; i < TAdvBreakSlots::kSlotCount && taken.Kind == TAdvBreakSlot::kDisabled; ++i)
        taken = session_.Slots().GetAdvBreak(i);
      if (taken.Kind == TAdvBreakSlot::kRom && !proxy.ClearBreak1(int32_t(taken.RomAddress), err, 1)) return lost();
      if (taken.Kind == TAdvBreakSlot::kRam && !proxy.ClearRamBreak(taken.RamAddress, err, 1)) return lost();
    }
    // The first address is the one the run needs; a unit with no room for
    // the others stops at that one alone.
    std::vector<int32_t> armed;
    for (uint32_t address : addresses) {
      if (!proxy.SetBreak1(int32_t(address), err, 0, 1)) break;
      armed.push_back(int32_t(address));
    }
    if (armed.empty()) return lost();
    uint8_t hit = 0;
    if (!proxy.Go2(session_.pc, session_.w, hit, err, RunMode())) return lost();
    for (int32_t address : armed)
      if (!proxy.ClearBreak1(address, err, 1)) return lost();
    // The user's breakpoint back.
    const std::optional<int32_t> user = FirstUserBreakpoint ? FirstUserBreakpoint() : std::nullopt;
    if (!user || session_.Configure().Ide().multipleBreakpoints) return true;
    bool restored = true;
    if (!pic18) restored = proxy.SetBreak1(*user, err, 0, 1);
    else if (taken.Kind == TAdvBreakSlot::kRom)
      restored = proxy.SetBreak1(int32_t(taken.RomAddress), err, taken.PassCount, 1);
    else if (taken.Kind == TAdvBreakSlot::kRam)
      restored = proxy.SetRamBreak(taken.RamAddress, taken.Mode, taken.Value, err, 1, taken.PassCount);
    return restored || lost();
  } catch (const TRequestUnloadException&) {
    session_.SetSessionState(dsNotReady);
    if (reraise) throw;
    return false;
  }
}

void TRunControl::RunToCursor() {
  TWatchProxy* watch = session_.GetWatchProxy();
  if (!session_.GetDbgProxy() || !watch) return;
  const std::string file = documents_.ActiveFile();
  const int line = documents_.CursorLine();
  if (file.empty() || line < 1) return;
  LinePlace place;
  uint16_t status = 0;
  if (IsListFileActive()) {
    place.listLine = uint32_t(line);
    status = FindLine(*watch, 2, place);
  } else {
    const int index = session_.FindSourceFileIndex(file);
    if (index < 0) {
      session_.ReportError("Error: The file " + file + " does not belong to the debugging session.");
      return;
    }
    place.file = uint32_t(index);
    place.line = uint32_t(line);
    status = FindLine(*watch, 1, place);
  }
  if (status != 1) {
    char text[64];
    std::snprintf(text, sizeof text, "Cannot resolve the address at line %d", line);
    session_.ReportError(text);
    return;
  }
  // Every copy of a line of a function expanded in line: the run stops at
  // the first one reached. The copies from the PC on come first, so that a
  // unit with room for one breakpoint stops at the next copy on the way.
  std::vector<uint32_t> copies = IsListFileActive()
                                     ? std::vector<uint32_t>{place.address}
                                     : LineCopyAddresses(session_, place.file, place.line, place.address);
  std::rotate(copies.begin(),
              std::find_if(copies.begin(), copies.end(), [this](uint32_t a) { return a >= uint32_t(session_.pc); }),
              copies.end());
  UntilUnload([&] {
    BeginRun();
    RunToAddress(copies, true);
    MarkStale();
    EndCommand(Snapshot(SnapshotAfterBreak));
  });
}

// ---- after a stop

void TRunControl::AfterTargetHalted(bool snapshot) {
  session_.SetSessionState(dsHaltedBusy);
  ShowCurrentLine(true);
  if (session_.TakeProgramChangedNotice()) kx::ShowXMessageBox(kProgramChangedText, "Debugger", 0);
  session_.RefreshVisibleWindows();
  if (snapshot && WriteSnapshot) WriteSnapshot();
  session_.SetSessionState(dsHalted);
}

void TRunControl::ShowCurrentLine(bool openFile) {
  TWatchProxy* watch = session_.GetWatchProxy();
  if (!watch) return;
  try {
    LinePlace place;
    place.address = uint32_t(session_.pc);
    if (FindLine(*watch, 3, place) == 1) {
      session_.currentFile = int(place.file);
      session_.currentLine = int(place.line);
      MarkExecutionLine(int(place.file), int(place.line), openFile, int(place.listLine));
    } else {
      MarkExecutionLine(session_.currentFile, -1, openFile, -1);
    }
  } catch (const std::exception&) {
    session_.ReportError("VIXWATCH_FIND_LINE Internal Error");
  }
}

std::string TRunControl::ListFileName() const { return session_.ProjectBasePath() + ".lst"; }

bool TRunControl::IsListFileActive() {
  const std::string list = ListFileName();
  return documents_.IsOpen(list) && documents_.ActiveFile() == list;
}

void TRunControl::MarkExecutionLine(int fileIndex, int line, bool openFile, int listLine) {
  documents_.ClearExecutionLines();
  const std::string list = ListFileName();
  const bool listOpen = documents_.IsOpen(list);
  if (listOpen) documents_.SetExecutionLine(list, listLine);
  std::string source;
  if (fileIndex >= 0 && fileIndex < session_.SourceFileCount()) source = session_.GetSourceFileName(fileIndex);
  bool sourceOpen = !source.empty() && documents_.IsOpen(source);
  if (!source.empty() && !sourceOpen && openFile) {
    documents_.Open(source);
    sourceOpen = documents_.IsOpen(source);
  }
  if (sourceOpen) documents_.SetExecutionLine(source, line);
  if (line == -1) return;
  const std::string active = documents_.ActiveFile();
  if ((listOpen && active == list) || (sourceOpen && active == source)) return;
  if (sourceOpen) documents_.Activate(source);
  else if (listOpen) documents_.Activate(list);
}

void TRunControl::OpenSourceAtLine(int fileIndex) {
  if (fileIndex < 0 || fileIndex >= session_.SourceFileCount()) return;
  const std::string file = session_.GetSourceFileName(fileIndex);
  if (!documents_.IsOpen(file)) documents_.Open(file);
}

bool TRunControl::GetEditorPosition(int& fileIndex, int& line) {
  const std::string file = documents_.ActiveFile();
  line = documents_.CursorLine();
  fileIndex = file.empty() ? -1 : session_.FindSourceFileIndex(file);
  return fileIndex >= 0 && line > 0;
}

}  // namespace dbg
