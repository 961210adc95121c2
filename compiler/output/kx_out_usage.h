#pragma once
// Memory figures of a linked program, shared by the compile summary, the
// list file's header and the statistics file.
#include <cstdint>

namespace lusk {

struct RomUsage {
  uint32_t used = 0;
  uint32_t used_with_fragments = 0;
  uint32_t percent = 0;
  uint32_t largest_free = 0;
  uint32_t percent_with_fragments = 0;
  uint32_t total = 0;
};
struct RamUsage {
  uint32_t main_level = 0;
  uint32_t worst_case = 0;
  uint32_t main_percent = 0;
  uint32_t worst_percent = 0;
};

// Over the ROM segments: words used, with the unused fragments between
// used segments, and the largest free block.
RomUsage ROM_USAGE();
// RAM bytes used at main() level and in the worst case over all paths.
RamUsage RAM_USAGE();
// Nearest integer, halves to even.
uint32_t ROUNDED(double value);

}  // namespace lusk
