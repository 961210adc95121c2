#pragma once
// Once every variable has its place: the parameters and locals of each
// function moved to bytes of another bank that no function active beside it
// takes, then globals moved, one at a time or two of one size swapped, to
// free bytes of another bank, wherever the program's operations then change
// fewer bank bits. `held` pairs a function whose parameters hold arguments
// with a function called meanwhile.
#include <cstdint>
#include <utility>
#include <vector>

namespace lusk {

void MOVE_VARIABLES_TO_FEWER_BANK_SELECTS(const std::vector<std::pair<uint16_t, uint16_t>>& held);

}  // namespace lusk
