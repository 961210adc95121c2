/*
 * Turns one breakpoint into a logging point and collects a text line for its stops. IsLoggingBreak
 * matches a stop against the breakpoint list; WriteLogEntry then evaluates the expressions through
 * the watch library and joins the values with tabs. The breakpoint count given from outside limits
 * the chosen number and switches logging on or off.
 */
#include "break_log.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "breakpoints.h"
#include "dbg_session.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "watch_proxy.h"

namespace dbg {

std::vector<std::string> SplitExpressionList(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t end = list.find(';', start);
    const std::string item = plat::Trim(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!item.empty()) items.push_back(item);
    // The piece after the last ";" is handled before the return, so "a; ;b" gives "a" and "b", and
    // an empty list gives no items.
    if (end == std::string::npos) return items;
    start = end + 1;
  }
}

std::string TimeOfDayText(double dateTime) {
  const plat::CivilTime t = plat::DecodeDateTime(dateTime);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

void TBreakLog::ActivateSession() {
  Clear();
  editing = true;
  Notify();
}

void TBreakLog::DeactivateSession() {
  editing = false;
  Notify();
}

void TBreakLog::SetBreakpointCount(int count) {
  if (count < 1) {
    logOn = logEnabled = timeStamp = timeStampEnabled = false;
    breakMaximum = 1;
  } else {
    logEnabled = timeStampEnabled = true;
    breakMaximum = count;
  }
  // The chosen number must stay within the list: 4 becomes 2 when the count drops to 2, and 1 when
  // it drops to 0.
  breakNumber = std::min(std::max(breakNumber, 1), breakMaximum);
  Notify();
}

bool TBreakLog::IsLoggingBreak(int32_t pc) const {
  if (!logEnabled || !logOn) return false;
  for (int i = 0; i < breaks_.BreakpointCount(); ++i) {
    // The first entry in list order that fits decides the answer; later ones are not looked at.
    const int32_t address = breaks_.GetBreakpoint(i).Address;
    // A driver stops on the breakpoint's own address, or one or two units
    // past it, by the core.
    if (address == pc || address + 1 == pc || address + 2 == pc) return i + 1 == breakNumber;
  }
  return false;
}

void TBreakLog::WriteLogEntry() {
  const std::vector<std::string> items =
      SplitExpressionList(expressions + (timeStamp && timeStampEnabled ? ";%time" : ""));
  // Numbers count from 1 and list entries from 0. A number beyond the list adds no line.
  if (breakNumber < 1 || breakNumber > breaks_.BreakpointCount()) return;
  const TBreakItem& item = breaks_.GetBreakpoint(breakNumber - 1);
  TWatchProxy* watch = session_.GetWatchProxy();
  std::string line;
  const auto add = [&line](const std::string& field) { line += (line.empty() ? "" : "\t") + field; };
  try {
    for (const std::string& expression : items) {
      if (expression[0] == '%') {
        add(plat::EqualsIgnoreCase(expression, "%TIME") ? TimeOfDayText(plat::GetClock().NowDateTime())
                                                        : "[Error: unsupported flag]");
        continue;
      }
      std::vector<char> result(2048, 0);
      const bool ok = watch && watch->VIXWATCH_EVALUATE2(uint32_t(item.FileIndex), uint32_t(item.SourceLine),
                                                         expression.c_str(), result.data(), uint32_t(result.size()), 0,
                                                         &TRamImage::ReadMemoryForWatch, &session_.Ram()) == 1;
      // The last byte is forced to zero so that the string made from the buffer ends inside it,
      // even if the library filled it.
      result.back() = 0;
      add(ok ? std::string(result.data()) : "[Error evaluating the expression]");
    }
  } catch (...) {
    // The fields gathered before the exception are kept as a line, then the caller gets the
    // exception.
    results.push_back(line);
    Notify();
    throw;
  }
  results.push_back(line);
  Notify();
}

void TBreakLog::Clear() {
  results.clear();
  session_.snapshotLogMark = -1;
  Notify();
}

bool TBreakLog::Save(const std::string& fileName) {
  std::string text, error;
  for (const std::string& line : results) text += line + "\n";
  if (plat::WriteFileAtomically(fileName, text, error)) return true;
  session_.ReportError("Error saving the logging information to " + fileName);
  return false;
}

}  // namespace dbg
