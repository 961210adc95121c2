#pragma once
// #import and #export: what the compile brings in from other files and the
// build records that decide the output files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lusk {

struct BUILD_CONTROL_RECORD {
  uint8_t kind = 0;  // 0 program file, 1 unit object, 2 COFF object
  std::string output_file;
  uint8_t selection = 2;  // 0 ONLY, 1 EXCEPT, 2 no list
  std::vector<std::string> names;
  uint8_t odd = 1, even = 1;
  uint32_t lower_bound = 0, upper_bound = 0xFFFFFF;
  uint32_t word_offset = 0;
  std::string extra_comment;
};

constexpr size_t kMaxBuildRecords = 10;

struct BuildRecords {
  std::vector<BUILD_CONTROL_RECORD> records = std::vector<BUILD_CONTROL_RECORD>(1);  // record n is [n - 1]
  size_t index = 1;
};
BuildRecords& BUILD_RECORDS();
BUILD_CONTROL_RECORD& CURRENT_BUILD_RECORD();
void RESET_BUILD_RECORDS();
// The output file of the current build when it is a unit-object build.
std::string UNIT_BUILD_OUTPUT();
void SET_UNIT_OBJECT_OUTPUT(const std::string& file_name);

// What #import hands to the importers (kind: 'U' unit object, 'C' COFF,
// 'H' Intel HEX, 'R' raw binary).
struct ImportRequest {
  char kind = 'U';
  std::string path;
  uint8_t selection = 2;
  std::vector<std::string> names;
  uint32_t lower = 0xFFFFFF, upper = 0xFFFFFF;  // RAW may change them
  uint8_t duplicates = 3;
};
struct ImportLinks {
  // Raises Ecerror on failure.
  std::function<void(ImportRequest& request)> import_file = [](ImportRequest&) {};
};
ImportLinks& ImportHooks();
void ResetImportLinks();

void IMPORT_DIRECTIVE();
void EXPORT_DIRECTIVE();

// Plugs both handlers into the dispatcher and the build records into the
// compile set-up.
void InstallImportExportDirectives();

}  // namespace lusk
