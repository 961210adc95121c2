#include "kx_prc_alloc.h"

#include <sstream>

namespace lusk {

void ALLOCATE_ROM() {}

void WRITE_ROM_ALLOCATION(std::ostream& out, bool long_format) { out << ROM_ALLOCATION_TEXT(long_format); }

std::string ROM_ALLOCATION_TEXT(bool) { return {}; }

uint32_t PRIVATE_TABLES_SIZE(uint16_t) { return 0; }

void InstallFunctionTargets() {}

}  // namespace lusk
