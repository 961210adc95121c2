#pragma once
// Run control of a debug session: Run, Halt, Reset, Step, Step Over and Run
// to Cursor, the C-line stepping that turns the driver's machine steps into
// source-line steps with the watch library's line and function tables, the
// temporary breakpoint of a run to an address, and what follows every stop:
// the current C line marked in the editors and the visible windows
// refreshed.
//
// A run blocks inside the driver's run call while the driver pumps the
// host's messages; Halt and Disable arrive nested there.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dbg {

class TDbgSession;
class ITargetSteps;

// The editor documents as run control marks them. Files are full paths.
class IEditorDocuments {
 public:
  virtual ~IEditorDocuments() = default;
  // Every open document that shows execution marks loses its mark.
  virtual void ClearExecutionLines() = 0;
  // False when the file is not open or shows no marks.
  virtual bool SetExecutionLine(const std::string& file, int line) = 0;
  virtual bool IsOpen(const std::string& file) = 0;
  virtual void Open(const std::string& file) = 0;
  // The active editor tab's file, empty without one.
  virtual std::string ActiveFile() = 0;
  // Its cursor's line from 1, 0 without an editor.
  virtual int CursorLine() = 0;
  virtual void Activate(const std::string& file) = 0;
  // The open documents' files, and a document's breakpoint marks (lines
  // from 0) in place of the ones it shows.
  virtual std::vector<std::string> OpenFiles() = 0;
  virtual void SetBreakpointMarks(const std::string& file, const std::vector<int>& lines) = 0;
};

// The first word of a source line in each copy of it: `first` (the line's
// first word, as the watch library gives it) and, where the compiler
// expanded the line's function in line at several places, the line's first
// word in every other copy (each copy a function of its own in the debug
// file), in address order; the session's program image is searched.
std::vector<uint32_t> LineCopyAddresses(TDbgSession& session, uint32_t file, uint32_t line, uint32_t first);

class TRunControl {
 public:
  TRunControl(TDbgSession& session, ITargetSteps& steps, IEditorDocuments& documents);
  ~TRunControl();
  TRunControl(const TRunControl&) = delete;
  TRunControl& operator=(const TRunControl&) = delete;

  // ---- the commands (each ends quietly when the session goes away)
  void RunTarget();
  void HaltTarget();
  void ResetOrRestart();
  void StepInto() { Step(true); }
  void StepOver() { Step(false); }
  void RunToCursor();

  // ---- after a stop
  void AfterTargetHalted(bool snapshot);
  void ShowCurrentLine(bool openFile);
  void MarkExecutionLine(int fileIndex, int line, bool openFile, int listLine);
  // Opens the session's source file of that index unless it is open
  // (the ROM and Stack windows' double clicks).
  void OpenSourceAtLine(int fileIndex);
  // The cursor's session file index and line; false outside the session.
  bool GetEditorPosition(int& fileIndex, int& line);
  bool IsListFileActive();
  std::string ListFileName() const;

  // A temporary breakpoint at each of `addresses` the unit takes (the first
  // always), one run, the user's breakpoint back; true when every driver
  // call succeeded.
  bool RunToAddress(const std::vector<uint32_t>& addresses, bool reraise);
  bool RunToAddress(int32_t address, bool reraise) {
    return RunToAddress(std::vector<uint32_t>{uint32_t(address)}, reraise);
  }

  bool HaltRequested() const { return haltRequested_; }

  // ---- what other windows lend (empty: nothing)
  // The Break Log: whether the stop at this address is its logging
  // breakpoint, and the entry it writes for a stop.
  std::function<bool(int32_t pc)> IsLoggingBreak;
  std::function<void()> WriteLogEntry;
  // The SFR window's values are stale after the target ran.
  std::function<void()> SfrStale;
  // The snapshot dialog's "After every break" and "After each single step",
  // and the snapshot written.
  std::function<bool()> SnapshotAfterBreak, SnapshotAfterStep;
  std::function<void()> WriteSnapshot;
  // The Breaks window's first breakpoint, none when it holds none.
  std::function<std::optional<int32_t>()> FirstUserBreakpoint;

 private:
  void Step(bool into);
  void BeginRun();
  void MarkStale();
  void TargetLost(const std::string& err);
  // The end of a run or step: the stop shown, or the lost unit.
  void EndCommand(bool snapshot);
  uint8_t RunMode() const;
  bool Snapshot(const std::function<bool()>& box) const { return box && box(); }
  // The function that holds `address`: its end address (0 when none) and name.
  uint32_t FindFunction(int32_t address, std::string& name);
  bool IsAtFunctionEnd();
  // After a machine step from `stepFrom` into another function: runs
  // through a called one to its end, and (with `throughCopies`) through a
  // copy the compiler expanded in line to the word after it.
  enum class Leaving { None, RanToEnd, RanPastCopy };
  Leaving LeaveCalledFunction(bool beganAtEnd, const std::string& previousName, bool into, int32_t stepFrom,
                              bool throughCopies);
  // The word at `stepFrom` is a call (or a call stub's jump, or a jump to
  // the entry of a function the compiler enters by a jump); true when the
  // program image does not say.
  bool StepWasCall(int32_t stepFrom);
  // The first address of the function named `name`; all ones when unknown.
  uint32_t FunctionStart(const std::string& name);
  // The jump just taken from the function `fromName` (ending at `fromEnd`)
  // reached the first word of another function that lies outside it.
  bool IsFunctionEnteredByJump(const std::string& fromName, uint32_t fromEnd);
  // The step from `stepFrom` went on or skipped into a copy, ending at
  // `end`, that lies inside the function holding `stepFrom`.
  bool IsCopyEntered(int32_t stepFrom, uint32_t end);
  static bool IsCompilerRoutine(const std::string& name);
  void StepOutOfRoutine(const std::string& name);
  void StepSourceLine(bool into);
  // Where a run from the PC, on the line (in the function ending at
  // `functionEnd`), can stop instead of machine steps: the word after the
  // line when the line leaves only there, else the first word a step must
  // take or the line's last word; the PC when there is none.
  uint32_t RunWithinLineEnd(uint32_t file, uint32_t line, uint32_t functionEnd);
  // The line's words from `first` to `last` go on only to the word after
  // `last`, the function's own (only known on a part of one page).
  bool LeavesOnlyAtItsEnd(uint32_t first, uint32_t last, uint32_t functionEnd);
  // One step of a C-line step: a run to the end of such a run when it saves
  // the unit commands, else a machine step; false when the unit failed.
  bool StepWithinLine(uint32_t file, uint32_t line, uint32_t functionEnd);
  bool MachineStep();

  TDbgSession& session_;
  ITargetSteps& steps_;
  IEditorDocuments& documents_;
  bool haltRequested_ = false, targetLost_ = false;
};

}  // namespace dbg
