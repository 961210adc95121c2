#pragma once
#include <string_view>

namespace plat {
// Trace text for developers: written to stderr when SUITE_DEBUG is set.
void DebugOutput(std::string_view text);
}  // namespace plat
