#pragma once
// Bytes as text of hexadecimal pairs, as the settings files store binary
// values.
#include <string>
#include <string_view>

namespace shell {

// Each byte as two upper-case hexadecimal digits.
std::string EncodeHexText(std::string_view bytes);
// False (and `bytes` empty) when the text is not whole pairs of hexadecimal
// digits; an empty text decodes to nothing.
bool DecodeHexText(std::string_view text, std::string& bytes);

}  // namespace shell
