#pragma once
// The compiler's program file: Intel HEX (INHX8 byte records or INHX16 word
// records) with its leading and trailing comment lines and the CRC line, or
// the raw binary image.
#include <cstdint>
#include <string>
#include <vector>

namespace lusk {

// Program-file formats.
constexpr uint8_t kFormatInhx8 = 0, kFormatInhx16 = 1, kFormatBinary = 2, kFormatNone = 255;

// "dd-MMM-yy hh:mm" of the compiler's clock, with English month names (the
// HEX file's CRC line, the list file's header).
std::string DATE_TIME_STAMP();

// The #hexcomment and #serialize lines, emptied at the start of every compile.
std::vector<std::string>& HEXCOMMENT_LIST();

void WRITE_PROGRAM_FILE(const std::string& file_name, uint8_t format, uint32_t lower_bound,
                        const std::string& extra_comment, uint8_t even, uint8_t odd, uint32_t word_offset,
                        uint32_t upper_bound);

void WRITE_INTEL_HEX(std::string file_name, bool word_format, uint8_t& status, uint32_t lower_bound,
                     uint32_t upper_bound, uint32_t word_offset, uint8_t odd, uint8_t even);

}  // namespace lusk
