/*
 * Builds settings section names and picks single fields out of option descriptors.
 */
#include "driver_options.h"

#include "platform/text.h"

namespace kx {

std::string DebuggerIniSection(const std::string& name) {
  std::string section = name;
  for (char& c : section) c = c == ' ' ? '_' : plat::ToUpperAscii(c);
  return section;
}

std::string DescriptorField(const std::string& descriptor, int field) {
  // The added ";" closes the last field like the others; for "a;b", field 2 gives "b" and field 3
  // an empty text.
  std::string rest = descriptor + ";";
  for (int i = 1; i < field; ++i) {
    const size_t semicolon = rest.find(';');
    if (semicolon == std::string::npos) return "";
    rest.erase(0, semicolon + 1);
  }
  const size_t end = rest.find(';');
  return end == std::string::npos ? rest : rest.substr(0, end);
}

}  // namespace kx
