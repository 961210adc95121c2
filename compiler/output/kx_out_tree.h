#pragma once
// The call-tree file (.tre: the call graph from main() and the other root
// functions, drawn with code-page 437 box characters) and the statistics
// file (.sta: memory use, per-file and per-function figures, program
// metrics and the ROM segment map), written next to the first source file.
#include <cstdint>
#include <string>

namespace lusk {

// The call tree when the requested name holds ".TRE" or ".tre", else the
// statistics.
void WRITE_TREE_OR_STATISTICS(const std::string& requested);
// "N minutes" below an hour, else "H hours, M minutes".
std::string DURATION_TEXT(uint32_t minutes);

}  // namespace lusk
