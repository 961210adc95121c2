#pragma once
// Relocation of imported COFF objects once their sections are placed:
// symbol values move with their sections, external names are found in the
// other imported files, and every relocation entry patches its instruction
// words by the rules of the file's device family (12-bit, 14-bit, PIC18).
#include <cstdint>
#include <string>
#include <vector>

#include "coff_format.h"
#include "output/kx_out_coff_files.h"

namespace lusk {

// What one file's relocations need of its device: the family code (0 the
// 12-bit core, 1 the 14-bit core, 3 PIC18), its program pages and its RAM
// banks.
struct RelocationDevice {
  uint8_t family = 0;
  uint32_t pages = 1;
  uint32_t banks = 1;
};
RelocationDevice RELOCATION_DEVICE(const coff::TCoff& file);
uint32_t PROGRAM_PAGE_COUNT(uint8_t family, uint32_t program_words);

enum class RelocationResult {
  kApplied,
  kUnsupported,
  kNotWordAligned,
  kOutOfRange,
  kBadMovffTarget,
  kOutsideData,
  kUnknownFamily
};

// Applies one entry to the section's raw data. `v` is the symbol's value
// plus the entry's offset, `section_address` and `section_size` the
// section's `s_paddr` and `s_size`. `register_name` receives the register
// a MOVFF may not write.
RelocationResult APPLY_RELOCATION(const RelocationDevice& device, const coff::RelocEntry& entry, int64_t v,
                                  uint32_t section_address, uint32_t section_size, std::vector<uint8_t>& data,
                                  std::string& register_name);

// Step 3 of placing imported code: symbol values, external names,
// relocation entries, in that order; false after the first step that
// failed (every fault reported).
bool RELOCATE_COFF_IMPORTS(std::vector<CoffImportFile>& files);

}  // namespace lusk
