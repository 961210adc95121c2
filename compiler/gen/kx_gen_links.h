#pragma once
// What intermediate code needs of the compiler's other subsystems: the
// size of a type code (type-code helpers), the source reference of the
// statement being compiled (for internal errors) and the label tables of
// the page images. Each subsystem
// installs its function here when it is linked in; until then the
// defaults below serve.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "gen/kx_gen_types.h"

namespace lusk {

// The labels of one page image, in table order: (label, word offset).
struct PAGE_LABEL_TABLE {
  uint16_t image_index = 0;
  int32_t page = -1;
  std::vector<std::pair<uint16_t, uint16_t>> labels;
};

struct GeneratorLinks {
  // Size in bytes of a value of the type (0 for bit types).
  std::function<uint16_t(TYPE_CODE)> type_size = [](TYPE_CODE) { return uint16_t(1); };
  // Running source line of the statement being compiled, 0 when none.
  std::function<uint32_t()> source_reference = [] { return uint32_t(0); };
  // Every page image in index order with its label table.
  std::function<std::vector<PAGE_LABEL_TABLE>()> page_label_tables = [] {
    return std::vector<PAGE_LABEL_TABLE>();
  };
};

// The links in use; other subsystems assign their members.
GeneratorLinks& GeneratorHooks();
void ResetGeneratorLinks();

}  // namespace lusk
