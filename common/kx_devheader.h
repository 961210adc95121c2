#pragma once
// Device header files (Devices/<part>.h): the #device line, TRUE and
// FALSE, the PIN_xx constants (register address x 8 + bit), the #fuses
// words and the built-ins' argument constants of a part, generated from
// its device database record.
#include <string>
#include <string_view>
#include <vector>

#include "kx_chipr.h"

namespace kx {

// "PIC16F54" -> "16F54.h": a PIC part's name without its leading letters;
// other parts keep their whole name ("SX28AC" -> "SX28AC.h").
std::string DeviceHeaderFileName(std::string_view partName);

// The database's register definitions, whose names the register maps of
// the parts number: the 8-bit ones, and the 16-bit ones that the maps of
// PIC24 and dsPIC parts number.
struct RegisterDefinitions {
  const std::vector<ByteRegister>& bytes;
  const std::vector<WordRegister>& words;
};

// The port register of a port letter on the part: the register named
// "PORT" + letter in the part's register map, else, on 8-bit parts, the
// compiler's fixed numbering (A 5, B 6 ... J 13); 0 when there is none.
unsigned PortRegisterOf(const TChipRecord& part, const RegisterDefinitions& registers, char letter);

// The entry of a code field's code list that the part's value selects
// ("1,9B,9C,9D" for the 16F886's "ECCP"); empty past the list's end.
std::string CodeText(const TChipRecord& part, const char* label);

// The header text. Fuse names come from the loaded name pool, register
// names from `registers`.
std::string DeviceHeaderText(const TChipRecord& part, const RegisterDefinitions& registers);

// The argument constants of the part's peripheral built-ins: timer 0, the
// watchdog, the restart cause, comparator and reference on 12-bit parts,
// and the A/D converter on every part that has one; one "//////// title"
// section each.
std::string ArgumentConstantsText(const TChipRecord& part);

// Writes the header into `folder`; false with a message on failure.
bool WriteDeviceHeader(const std::string& folder, const TChipRecord& part, const RegisterDefinitions& registers,
                       std::string& error);

}  // namespace kx
