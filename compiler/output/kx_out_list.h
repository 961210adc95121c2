#pragma once
// The list file: every listed source line followed by the program words
// generated for it (address, machine word, disassembly), a header with the
// memory figures and the sections of configuration words, ID locations and
// ROM data. The same pass makes the source-line records.
#include <cstdint>
#include <string>
#include <vector>

namespace lusk {

// List-format bits beside the style (bits 0-1: 0 List, 1 Opcode, 2 Old, 3 Sym).
enum : uint8_t { kListOpcodeLayout = 0x04, kListSymbolic = 0x10, kListLongFiller = 0x20 };

struct LISTING_ENTRY {
  uint32_t listed_line = 0;
  uint32_t address = 0;
  uint32_t line_key = 0;
  uint8_t listed_file = 0;
};
// The program words with a source line, sorted by line key then address,
// as the last listing pass left them.
const std::vector<LISTING_ENTRY>& LISTING_TABLE();
// Lines of the last list file's header.
uint32_t LIST_HEADER_LINES();

// Writes the list file; with an empty path nothing is written, but the
// table and the source-line records are made (for the debug files).
void WRITE_LIST_FILE(const std::string& path, const std::string& symbol_path, uint8_t format,
                     const std::string& version, const std::string& family);

}  // namespace lusk
