#pragma once
// The texts a debugger driver library hands its callers about its options:
// each option is one descriptor "Name;Type;Values;Value;Hint", and a
// driver's values are kept in the settings file under a section made from
// its name. The IDE and the control program read them alike.
#include <string>

namespace kx {

// The section (and key) under which a name's values are kept: blanks become
// "_", ASCII letters upper case.
std::string DebuggerIniSection(const std::string& name);
// Field `field` (1-based) of a descriptor; a ";" in the hint ends it.
std::string DescriptorField(const std::string& descriptor, int field);

}  // namespace kx
