#pragma once
// GETENV("key"): what the source may ask the compiler about the selected
// part and the compilation. The call expands to a decimal number, a
// double-quoted string or a pin name.
#include <string>

namespace lusk {

// The argument text between GETENV's parentheses: the key in double
// quotes, blanks around it. A malformed argument is reported (3, 21 or 26)
// and gives "0".
std::string GETENV_FROM_TEXT(const std::string& argument);
// The value of a key (upper case); "0" for a key no rule knows.
std::string GETENV_VALUE(const std::string& key);

// Installs GETENV into the front end's links.
void InstallGetenv();

}  // namespace lusk
