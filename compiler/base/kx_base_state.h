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

// The phases of a link, by the letter the driver keeps while each runs
// (link phases 65 to 81 are 'A' to 'Q'); a failure report names it. The
// steps run in the order A B C D E F G I J K H, then the files L to Q.
enum LinkPhase : char {
  kLinkNone = 0,
  kLinkCallTree = 'A',       // call tree and function classes
  kLinkLocalRam = 'B',       // globals, then each function's locals
  kLinkOverlays = 'C',       // names placed at other variables, _RETURN_
  kLinkImportedRam = 'D',    // RAM sections of imported objects
  kLinkStartup = 'E',        // the start-up routine @cinit
  kLinkDebugLog = 'F',       // function dump into the debug log
  kLinkRomAllocation = 'G',  // ROM placement with code generation
  kLinkImage = 'H',          // the program image
  kLinkObjectCode = 'I',     // the two object-file steps
  kLinkObjectSymbols = 'J',
  kLinkLabels = 'K',  // label addresses and ROM data words
  kLinkProgramFiles = 'L',
  kLinkSymbolFile = 'M',
  kLinkListFile = 'N',
  kLinkDebugFile = 'O',
  kLinkProjectFile = 'P',
  kLinkMapFile = 'Q',
  // Stages of the call-tree walk inside kLinkCallTree.
  kCallTreeFromMain = '1',
  kCallTreeFromRoots = '2',
  kCallTreeFromOrgRoots = '3',
  kCallTreeClassify = '4',
};

struct DriverState {
  LinkPhase link_phase = kLinkNone;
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
// The unit list: the program's source units. COMPILE restarts it with the
// main source + " (main)", or empty for a link; each imported unit object
// adds its file. ADD_UNIT is false when the file is listed already (letter
// case does not count).
void RESET_UNIT_LIST(const std::string& first);
bool ADD_UNIT(const std::string& file_name);
// The "Units:" block of the symbol files (CR LF lines), empty without units.
std::string UNITS_BLOCK_TEXT();

}  // namespace lusk
