#pragma once
// Windows code page 1252, the 8-bit character set of RTF text.
#include <cstdint>

namespace rtf {

// The character a byte stands for.
char16_t Cp1252ToUnicode(uint8_t byte);
// The byte of a character, or -1 when code page 1252 lacks it.
int UnicodeToCp1252(char16_t ch);

}  // namespace rtf
