/*
 * Condenses the linker's segment table and RAM counts into used amounts and rounded percentages,
 * with zero totals guarded.
 */
#include "output/kx_out_usage.h"

#include <algorithm>
#include <cmath>

#include "backend/kx_prc.h"
#include "backend/kx_prc_rom.h"
#include "frontend/kx_ids_ram.h"

namespace lusk {

uint32_t ROUNDED(double value) { return value <= 0 ? 0 : uint32_t(std::nearbyint(value)); }

RomUsage ROM_USAGE() {
  RomUsage u;
  const std::vector<SEGMENT_RECORD>& table = ROM_SEGMENTS().table;
  uint32_t fragments = 0, previous_free = 0;
  bool any_used = false;
  for (size_t s = 1; s < table.size(); ++s) {
    const SEGMENT_RECORD& r = table[s];
    const uint32_t size = uint32_t(r.end - r.start + 1);
    const uint32_t free = size > r.used ? size - r.used : 0;
    u.used += r.used;
    u.total += size;
    u.largest_free = s == 1 ? free : std::max(u.largest_free, free);
    if (r.used == 0) continue;
    // Free space counts as a fragment only once a later used segment follows. With 10 free in the
    // first, 20 free in the second and an unused third, fragments are 10.
    if (any_used) fragments += previous_free;
    any_used = true;
    previous_free = free;
  }
  u.used_with_fragments = u.used + fragments;
  if (u.total != 0) {
    u.percent = ROUNDED(u.used * 100.0 / u.total);
    u.percent_with_fragments = ROUNDED(u.used_with_fragments * 100.0 / u.total);
  }
  return u;
}

RamUsage RAM_USAGE() {
  uint16_t main_free = 0, worst_free = 0, total = 0;
  RAM_USAGE_COUNTS(main_free, worst_free, total);
  // Signed, because taking off main's own RAM can pass zero. With total 100, 80 free and 10 for
  // main, 30 are used; a negative value is capped at the total below.
  int32_t a = main_free;
  if (const uint16_t main = MAIN_FUNCTION()) a -= FUNCTION(main).total;
  RamUsage u;
  u.main_level = a > total ? 0 : uint32_t(total - a);
  u.main_level = std::min<uint32_t>(u.main_level, total);
  u.worst_case = worst_free > total ? total : uint32_t(total - worst_free);
  const double t = total == 0 ? 1 : total;
  u.main_percent = ROUNDED(u.main_level / t * 100);
  u.worst_percent = ROUNDED(u.worst_case / t * 100);
  return u;
}

}  // namespace lusk
