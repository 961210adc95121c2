#pragma once
// The imported COFF files as the import keeps them, for the relocation and
// the COFF debug file, and the linker's messages.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coff_dump.h"

namespace lusk {

// One exported name of an imported file: its symbol index in the file and
// the compiler's number for it (the function's label for code, the
// variable's symbol-table entry for data).
struct CoffImportName {
  uint32_t symbol = 0;
  uint16_t number = 0;
  bool code = false;
};

struct CoffImportFile {
  std::string path;
  std::unique_ptr<coff::TCoff> coff;
  std::map<std::string, CoffImportName> names;
};

// A linker message with its arguments; a reason, when given, follows it.
void REPORT_LINKER_DIAGNOSTIC(uint8_t code, const std::vector<std::string>& args, const std::string& reason = "");
// A section's name, inline or in the file's string table.
std::string SECTION_NAME(const coff::TCoff& file, const uint8_t* field);

}  // namespace lusk
