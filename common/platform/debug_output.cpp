/*
 * Writes newline-ended trace text to stderr, deciding once, at the first call, whether it is
 * enabled.
 */
#include "debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

void DebugOutput(std::string_view text) {
  static const bool enabled = std::getenv("SUITE_DEBUG") != nullptr;
  if (!enabled) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace plat
