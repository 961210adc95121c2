#pragma once
// What the dialogs about a target connection say and keep: the texts of the
// "Verification Errors" and "Clock and Connection Review" advice, the
// driver-warning setting ("ICD-WARNINGS"/"warnings" of tesk.ini) and the
// maker's support contacts quoted in the troubleshooting advice.
#include <cstdint>
#include <string>
#include <vector>

namespace targetdiag {

// ---- "Verification Errors"
extern const char* const kVerificationRequirementsLabel;
extern const std::vector<std::string> kVerificationRequirements;
extern const char* const kOtherSuggestionsLabel;
extern const std::vector<std::string> kVerificationSuggestions1;
extern const std::vector<std::string> kVerificationSuggestions2;
extern const char* const kRunFullDiagnostic;

// ---- "Clock and Connection Review"
extern const char* const kClockHelpLabel;
struct ClockFuse {
  const char* fuse;
  const char* description;
};
extern const std::vector<ClockFuse> kClockFuses;
extern const char* const kAlsoCheckLabel;
extern const std::vector<std::string> kAlsoCheck;

// ---- the driver's warnings
// Whether the driver's warnings are shown: "warnings" of "ICD-WARNINGS" is
// "on" (the default), compared ignoring case.
bool DriverWarningsOn();
// Writes "on" or "off"; plat::IniFileError when tesk.ini cannot be written.
void SetDriverWarningsOn(bool on);

// The question a driver asks before a risky step, as its dialog keeps it.
class TDriverWarning {
 public:
  TDriverWarning(std::string message, std::string caption)
      : message_(std::move(message)), caption_(std::move(caption)) {}
  // False when the warnings are off: the answer is then 0 and nothing is shown.
  bool ShouldShow() const { return DriverWarningsOn(); }
  const std::string& Message() const { return message_; }
  const std::string& Caption() const { return caption_; }
  // After the dialog: the setting follows "Show Warnings"; 0 continue, 1 stop.
  uint8_t Finish(bool continued, bool showWarnings) const;

 private:
  std::string message_, caption_;
};

// ---- the maker's support contacts, settings of tesk.ini ("Support")
struct SupportContacts {
  std::string webPage, phone, email;
};
SupportContacts ReadSupportContacts();

}  // namespace targetdiag
