#pragma once
// Operations of the advanced window without its widgets: reading the target
// into a HEX file (whole, or the data EEPROM alone), writing one program
// word, and the configuration fuses' two texts.
#include <stdexcept>
#include <string>
#include <vector>

namespace icd {

class TDriverLibraries;
class TTargetState;

// The target (program, data EEPROM and configuration) into `fileName`;
// false, with the driver's text shown, when the driver fails.
bool ReadTargetToFile(TDriverLibraries& drivers, const std::string& fileName);
// The data EEPROM alone: burn mode 2, the upload, burn mode 7 again.
bool ReadDataToFile(TDriverLibraries& drivers, const std::string& fileName);

// A hexadecimal text of the one-word window: trimmed, one to six digits,
// no prefix; anything else throws with "Invalid hex conversion" (+ the text
// when a character is wrong).
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
long StrictHexToInt(const std::string& text);

// "Write One Word": writes `value` to program `address` and reads it back.
// In fast program mode a word already programmed asks first. The outcome
// becomes the target state's status text. Conversion errors throw before
// the driver is called.
void WriteOneWord(TDriverLibraries& drivers, TTargetState& state, const std::string& addressText,
                  const std::string& valueText);

// The lines of the configuration window: the raw bytes as 16-bit words
// (high byte first, "3FFF "; every third field skipped for a dsPIC), and the
// decoded settings one field a line. Fields are separated by tabs.
std::vector<std::string> FuseWordLines(const std::string& rawHex, bool dsPic);
std::vector<std::string> FuseSettingLines(const std::string& decoded);

}  // namespace icd
