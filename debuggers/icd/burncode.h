#pragma once
// The ID-code prompt ("Download to Taget Prompt"), the burn log and the
// voltage warning of a download.
#include <stdexcept>
#include <string>

namespace icd {

class TTargetState;

// Raised when the ID prompt is abandoned.
class EBurnCodeNotValid : public std::runtime_error {
 public:
  EBurnCodeNotValid() : std::runtime_error("User abort") {}
};

// Tburncode: the prompt, the value and whether it must be a number.
class TBurnCode {
 public:
  enum class Result { Open, Ok, Cancel };
  void Begin(const std::string& prompt, const std::string& value, bool numbersOnly);
  const std::string& PromptText() const { return prompt_; }
  bool NumbersOnly() const { return numbersOnly_; }
  std::string Value;
  // The "Ok" button: a number-only prompt wants an integer, and asks again
  // (or, on Cancel, gives up) when it has none.
  void Ok();
  // The window closed without "Ok".
  void Cancel() { result_ = Result::Cancel; }
  Result Outcome() const { return result_; }

 private:
  std::string prompt_;
  bool numbersOnly_ = false;
  Result result_ = Result::Open;
};

// Asks for the ID value through the windows; raises EBurnCodeNotValid when
// the user gives up.
std::string PromptBurnCode(const std::string& prompt, const std::string& value, bool numbersOnly);

// The log of burnt serial numbers: one line per burn appended to the file
// named in the HEX header.
class TBurnLog {
 public:
  static TBurnLog& Instance();
  void SetFileName(const std::string& name) { fileName_ = name; }
  const std::string& FileName() const { return fileName_; }
  // "<date> <time>" TAB hex file TAB "ID value: " value CR LF, the time
  // from the program's clock. False with `error` (file and cause) when the
  // line could not be added; the log then keeps its old text.
  bool Add(const std::string& value, const std::string& hexFile, std::string& error) const;
  // The line Add writes now.
  static std::string Line(const std::string& value, const std::string& hexFile);
  static std::string LogTime(double dateTime);

 private:
  std::string fileName_;
};

// Tvoltwarningdlg: a voltage warning with "Disable this warning".
class TVoltageWarning {
 public:
  void Begin(const std::string& text, const std::string& caption);
  const std::string& Text() const { return text_; }
  const std::string& Caption() const { return caption_; }
  bool Disabled() const { return disabled_; }
  // Ticking asks first; a No clears the box again.
  void SetDisabled(bool disabled);
  bool yes = false;

 private:
  std::string text_, caption_;
  bool disabled_ = false;
};

// True at once when the voltage warnings are off; otherwise the dialog, and
// true when the user chose "Yes". "Disable this warning" turns them off.
bool ShowVoltageWarning(const std::string& text, const std::string& caption, TTargetState& state);

}  // namespace icd
