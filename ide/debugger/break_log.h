#pragma once
// The Break Log window without its controls: one breakpoint made a logging
// point. At each stop there the run control asks IsLoggingBreak, the log
// appends a line of the expressions' values (and the time), and the target
// runs on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dbg {

class TDbgSession;
class TBreakpoints;

class TBreakLog {
 public:
  TBreakLog(TDbgSession& session, TBreakpoints& breaks) : session_(session), breaks_(breaks) {}

  // A session start clears the results and allows editing; its end stops it.
  void ActivateSession();
  void DeactivateSession();
  // The Breaks window's count: below 1 logging is switched off.
  void SetBreakpointCount(int count);
  // Whether the stop at `pc` (the breakpoint, or one or two units past it) is at
  // the chosen logging breakpoint.
  bool IsLoggingBreak(int32_t pc) const;
  void WriteLogEntry();
  void Clear();
  // False (reported) when the file cannot be written.
  bool Save(const std::string& fileName);

  // The controls.
  bool logOn = false, logEnabled = false;  // "Log:"
  int breakNumber = 1, breakMaximum = 1;   // "Break:" (read-only at a maximum of 1)
  bool timeStamp = false, timeStampEnabled = false;
  bool editing = false;  // the expression edit and the Clear and Save buttons
  std::string expressions;
  std::vector<std::string> results;

  std::function<void()> Changed;

 private:
  void Notify() {
    if (Changed) Changed();
  }

  TDbgSession& session_;
  TBreakpoints& breaks_;
};

// The items of an expression list: split at ";", trimmed, empty ones left out.
std::vector<std::string> SplitExpressionList(const std::string& list);
// "hh:mm:ss" of a day fraction.
std::string TimeOfDayText(double dateTime);

}  // namespace dbg
