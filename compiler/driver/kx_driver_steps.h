#pragma once
// The start-up call at the top of main() and the link steps of a program
// build.
#include <cstdint>

#include "base/kx_base_state.h"
#include "frontend/kx_read_source.h"

namespace lusk {

// Declares @cinit and commits its call at the start of main(), on the
// source line `line`.
void CommitMainStartup(uint32_t line, uint8_t& status);
// Runs one link step of the linking sequence.
void RunLinkStep(LinkPhase phase, uint8_t& status);

}  // namespace lusk
