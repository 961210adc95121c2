#pragma once
// One call of COMPILE: the per-call state, the opening of the compile, the
// end with its summary and the results handed back to the host.
#include <cstdint>
#include <string>

#include "base/kx_base_diag.h"
#include "compiler_api.h"

namespace lusk {

struct CompileArguments {
  const char* source_path = nullptr;
  const char* install_dir = nullptr;
  const char* include_path = nullptr;
  const char* default_include_path = nullptr;
  const char* defines = nullptr;
  uint32_t debug_file_type = 0;
  uint32_t program_file_format = 0;
  uint32_t list_format = 255;
  uint32_t error_file_format = 0;
  uint32_t optimisation_level = 9;
  uint32_t option_bits = 0;
  const char* output_spec = nullptr;
  const char* error_file_spec = nullptr;
  char* out_message = nullptr;
  char* out_file = nullptr;
  uint16_t* out_line = nullptr;
  uint16_t* out_first_column = nullptr;
  uint16_t* host_kind_last_column = nullptr;
  uint16_t* out_part_id = nullptr;
  CompileProgressCallback progress = nullptr;
  uint16_t* out_raise_code = nullptr;
};

// Option bits of a compile.
enum CompileOption : uint16_t {
  kOptTreeFile = 0x01,
  kOptStatisticsFile = 0x02,
  kOptOutputSpec = 0x04,
  kOptKeepScratch = 0x08,
  kOptNoProjectFile = 0x10,
  kOptSymbolsOnlyWithCod = 0x20,
  kOptDebugger = 0x40,
};

// What the driver keeps while one compile runs.
struct CompileContext {
  std::string base_path;  // source path without its extension
  std::string extension;  // "C" when the path has none
  std::string output_spec;
  std::string error_file_arg;
  std::string icd_text;
  std::string summary;
  std::string symbol_kind = ".sym";
  std::string output_base;
  bool symbol_file_written = false;
  bool progress_flag = false;
  bool unit_build = false;
  uint8_t status = STATUS_NO_ERROR;
  uint8_t debug_file_type = 0;
  uint16_t program_file_format = 0;
  uint16_t list_format = 255;
  uint16_t error_file_format = 0;
  uint16_t option_bits = 0;
  uint32_t start_seconds = 0;
  bool cdebug_dump_defines = false;
  bool cdebug_dump_labels = false;
};
CompileContext& Compile();

// The body of COMPILE; never throws.
void RUN_COMPILE(const CompileArguments& arguments);
// Asks the running compile to stop at the next declaration.
void REQUEST_ABORT();
bool ABORT_REQUESTED();

// Splits "name.ext" (ext of at most 3 characters) into base and extension;
// otherwise the whole text is the base and the extension "C".
void SPLIT_SOURCE_PATH(const std::string& path, std::string& base, std::string& extension);
uint32_t SECONDS_SINCE_MIDNIGHT();
// The file name of the source (no folder), with `suffix` appended.
std::string SourceFileName(const std::string& suffix);

}  // namespace lusk
