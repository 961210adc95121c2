/*
 * Holds the one driver state all callers share, and keeps the unit list in it: reset first, then
 * added to, then printed in the order added.
 */
#include "base/kx_base_state.h"

#include "platform/text.h"

namespace lusk {

DriverState& Driver() {
  // Built on the first call, so static initialisers elsewhere can use it too.
  static DriverState state;
  return state;
}

void READ_MPLAB_MODE(std::string& mplab_path, std::string& development_mode) {
  mplab_path.clear();
  development_mode.assign(1, '2');
}

void SHORT_FILE_NAME(const std::string& path, std::string& text) { text = path; }

void RECORD_DUPLICATE_DEFINITION(uint16_t function_entry, uint16_t earlier_entry) {
  Driver().duplicate_definitions.emplace_back(function_entry, earlier_entry);
}

void RESET_UNIT_LIST(const std::string& first) {
  Driver().unit_files.clear();
  if (!first.empty()) Driver().unit_files.push_back(first);
}

bool ADD_UNIT(const std::string& file_name) {
  // Whole names are compared, so "A.C" matches a listed "a.c" but not "a.c (main)"; the spelling
  // listed first stays.
  const std::string wanted = plat::UpperCase(file_name);
  for (const std::string& unit : Driver().unit_files)
    if (plat::UpperCase(unit) == wanted) return false;
  Driver().unit_files.push_back(file_name);
  return true;
}

std::string UNITS_BLOCK_TEXT() {
  if (Driver().unit_files.empty()) return {};
  std::string text = "\r\nUnits:\r\n";
  for (const std::string& unit : Driver().unit_files) text += "    " + unit + "\r\n";
  return text;
}

}  // namespace lusk
