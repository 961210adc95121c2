#pragma once
// "Extract Calibration Data" without its window: the parts that carry
// factory calibration, the calibration words of a HEX image and the
// include file of "#rom" lines that puts them back, and the control
// program's command line that reads a target into a HEX file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace tools {

// The parts of `families` with an OSCCAL location, and the PIC14000 kind
// (its name holds "14000"), in file order.
std::vector<std::string> CalibrationParts(kx::DeviceSet families);

// The words `first` to `last` that a HEX text holds, low byte first; a word
// keeps the first non-zero value the file gives it; a word the file does not
// give is not in `words`. False with `error` when the text is no Intel HEX.
bool ReadCalibrationWords(const std::string& hexText, uint32_t first, uint32_t last,
                          std::map<uint32_t, uint16_t>& words, std::string& error);

// The text of a Microchip 32-bit float constant in the include file: eight
// significant digits in exponent form, a blank before a value that is not
// negative (1.5 -> " 1.5000000E+00").
std::string CalibrationConstantText(uint32_t pattern);

// The include file for the part: one "#rom" line of the last program word
// (its calibration word), or for the PIC14000 kind the five lines of its
// calibration constants at 0x0FC0 (words the image lacks of that table are
// 0). False with `error` when the part is not in the database, the HEX text
// cannot be read or it holds no calibration word: a zero word written in
// its place would erase the part's calibration.
bool CalibrationIncludeText(const std::string& partName, const std::string& hexText, std::string& text,
                            std::string& error);

// "Create": reads `hexFile`, writes `includeFile` through a temporary file;
// false with `error` naming the file that failed, nothing written then.
bool CreateCalibrationInclude(const std::string& partName, const std::string& hexFile, const std::string& includeFile,
                              std::string& error);

// The control program's arguments that read the target into `hexFile`.
std::vector<std::string> ReadTargetArguments(const std::string& hexFile, const std::string& partName);

}  // namespace tools
