#pragma once
// Fields and calls of the compiler driver that the front end and back end
// read or make, kept here until the driver proper is built on them. The
// import and placement calls refuse with a diagnostic until the object
// file readers exist.
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace lusk {

struct DriverState {
  char link_phase = 0;             // 'A'..'Q' for link phases 65..81
  uint16_t optimisation_level = 9;
  bool debug_log_on = false;
  std::vector<std::pair<uint16_t, uint16_t>> duplicate_definitions;
  std::vector<std::string> unit_files;
};
DriverState& Driver();

// The development environment of the project file: no such program here,
// so the path is empty and the mode "2".
void READ_MPLAB_MODE(std::string& mplab_path, std::string& development_mode);
void SHORT_FILE_NAME(const std::string& path, std::string& text);
void RECORD_DUPLICATE_DEFINITION(uint16_t function_entry, uint16_t earlier_entry);
void WRITE_UNITS_BLOCK(std::ostream& file);
// Object-file imports; raise Ecerror (13 for a missing unit, 123 otherwise).
void IMPORT_UNIT_OBJECT(const std::string& file_name);
void IMPORT_COFF_FILE(const std::string& file_name);

}  // namespace lusk
