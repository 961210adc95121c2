#pragma once
// Part records for the wizard tests: fuse entries over a name pool of
// their own, port masks and the fields the pages read.
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace wiztest {

struct FixtureFuse {
  const char* name;
  uint16_t mask, value;
  uint8_t word = 1;
};

struct FixturePart {
  kx::TChipRecord chip;
  std::string pool;
};

inline FixturePart MakePart(const char* name, uint8_t family, const std::vector<FixtureFuse>& fuses) {
  FixturePart p;
  p.chip.SetName(name);
  p.chip.SetKind('C');
  p.chip.SetU8(kx::chip::kFamily, family);
  std::vector<std::string> names;
  unsigned i = 1;
  for (const FixtureFuse& f : fuses) {
    uint16_t index = 0;
    for (size_t k = 0; k < names.size(); ++k)
      if (names[k] == f.name) index = uint16_t(k + 1);
    if (!index) {
      names.push_back(f.name);
      p.pool.append(f.name).push_back('\0');
      index = uint16_t(names.size());
    }
    p.chip.SetFuse(i++, {f.mask, f.value, index, f.word});
  }
  return p;
}

}  // namespace wiztest
