/*
 * Holds the logic behind two download dialogs and the log of burnt values; the windows show and
 * edit these objects. A dialog call follows one path: Begin resets the object, Windows() shows it,
 * and the caller reads the answer back from it. The log is one shared object that keeps just a
 * file name, so SetFileName has to come before Add.
 */
#include "burncode.h"

#include <cstdio>

#include "icdmessages.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "targetstate.h"
#include "utility.h"

namespace icd {

void TBurnCode::Begin(const std::string& prompt, const std::string& value, bool numbersOnly) {
  prompt_ = prompt;
  Value = value;
  numbersOnly_ = numbersOnly;
  result_ = Result::Open;
}

void TBurnCode::Ok() {
  long long number = 0;
  // A free-text prompt accepts anything, even an empty value; a number prompt needs a non-empty
  // value that ParseInteger accepts. On a refusal the result stays Open unless the message box
  // returns 1.
  if (!numbersOnly_ || (!Value.empty() && plat::ParseInteger(Value, number))) {
    result_ = Result::Ok;
    return;
  }
  if (kx::ShowXMessageBox("Please enter a decimal number", "Invalid number", 1 | 2) == 1) result_ = Result::Cancel;
}

std::string PromptBurnCode(const std::string& prompt, const std::string& value, bool numbersOnly) {
  TBurnCode dialog;
  dialog.Begin(prompt, value, numbersOnly);
  Windows().ShowBurnCode(dialog);
  // Open counts as giving up too, so a window that returns without Ok having succeeded raises the
  // exception.
  if (dialog.Outcome() != TBurnCode::Result::Ok) throw EBurnCodeNotValid();
  return dialog.Value;
}

TBurnLog& TBurnLog::Instance() {
  static TBurnLog log;
  return log;
}

std::string TBurnLog::LogTime(double dateTime) {
  const plat::CivilTime t = plat::DecodeDateTime(dateTime);
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%s-%04d %02d:%02d:%02d", t.day, plat::MonthShortName(t.month), t.year,
                t.hour, t.minute, t.second);
  return text;
}

std::string TBurnLog::Line(const std::string& value, const std::string& hexFile) {
  return LogTime(plat::GetClock().NowDateTime()) + "\t" + hexFile + "\tID value: " + value + "\r\n";
}

bool TBurnLog::Add(const std::string& value, const std::string& hexFile, std::string& error) const {
  return plat::AppendToFile(fileName_, Line(value, hexFile), error);
}

void TVoltageWarning::Begin(const std::string& text, const std::string& caption) {
  text_ = text;
  caption_ = caption;
  disabled_ = false;
  yes = false;
}

void TVoltageWarning::SetDisabled(bool disabled) { disabled_ = disabled && ConfirmWarningsOff("voltage "); }

bool ShowVoltageWarning(const std::string& text, const std::string& caption, TTargetState& state) {
  if (!state.LowVoltageWarning()) return true;
  TVoltageWarning dialog;
  dialog.Begin(text, caption);
  Windows().ShowVoltageWarning(dialog);
  // The tick is stored whichever answer was given, so a No can also turn later warnings off.
  state.SetLowVoltageWarning(!dialog.Disabled());
  return dialog.yes;
}

}  // namespace icd
