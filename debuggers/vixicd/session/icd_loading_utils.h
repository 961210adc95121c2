#pragma once
// Small utilities of the loading side: the serial-number converter of the
// production programmers, the COFF reader that lists code sections as
// instructions, the debug-output trace and the software-support defaults.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "coff_dump.h"
#include "dbg_api.h"

namespace icd {

// The serial-number settings the production programmers keep.
struct TSerialSettings {
  uint32_t address = 0;        // where the number goes in the target
  bool byteMemory = false;     // the number goes to byte-wide memory (data EEPROM)
  uint32_t writeLength = 0;    // bytes to write when the stored kind is not 0
  uint8_t storedKind = 0;      // 0 or 1: a number held in bytes; 2 or 3: a text
  uint8_t outputForm = 0;      // 0 raw, 1 number, 2 text
  bool widen = false;          // text form: every byte followed by a zero byte
  std::array<std::string, 32> slotValues;  // each slot's stored value
};

class TSerialNumConverter {
 public:
  // The slot's stored value as text: a number (first byte highest) in
  // decimal, or the stored characters.
  static std::string SerialToText(const TSerialSettings& settings, uint8_t slot);
  // The bytes to write for the slot's serial number. The number form with
  // a text that is no decimal number raises EICDException.
  static std::string MakeSerialData(const TSerialSettings& settings, uint8_t outputForm, const std::string& partName,
                                    uint8_t slot);
};

// The COFF reader whose section dump lists program words as instructions
// (14-bit and PIC18 parts; others list nothing).
class TCoff2 : public coff::TCoff {
 public:
  void DumpSectionData(std::ostream& out, uint32_t address, uint32_t wordCount, const uint16_t* words) const override;
};

// Sends at most 255 characters to the system's debug channel.
void TraceDebug(const std::string& text);

bool HasFeatureFlag(const TSwSupportInfo& record);

}  // namespace icd
