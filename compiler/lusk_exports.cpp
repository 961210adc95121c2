// The exported interface of the compiler library.
#include <cstring>

#include "compiler_api.h"
#include "kx_read_source.h"
#include "platform/export.h"

namespace {
constexpr char kVersionText[] = "4.084;12/17/2008";
}

SUITE_EXPORT void GET_VERSION32(char* buffer) {
  try {
    if (buffer) std::memcpy(buffer, kVersionText, sizeof kVersionText);
  } catch (...) {
  }
}

SUITE_EXPORT uint32_t GET_LINES(void) {
  try {
    return lusk::LinesCompiled();
  } catch (...) {
    return 0;
  }
}
