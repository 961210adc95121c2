#pragma once
// Runs 12-bit programs in gpsim (batch mode, cycle guard, RAM read back) and
// other outside tools with their output captured.
#include <string>
#include <vector>

#include "pic12_parts.h"
#include "pic12_sim.h"

#include "run_tool.h"

namespace pic12 {

using testsupport::RunCaptured;

// Loads the program into gpsim's model of the part (which must have a
// gpsimName), runs it until the stop address or the cycle guard, and reads
// RAM, W, PC and the cycle count back. The cycle count is counted from the
// reset word, also for parts whose gpsim model starts at address 0. A part
// whose gpsim model ignores the page bits refuses programs beyond page 0.
RunResult RunInGpsim(const Part& part, const ProgramWords& words, const RunOptions& options);

// Parses gpsim's output of "dump r", "cycles" and the break messages.
RunResult ParseGpsimOutput(const Part& part, const std::string& output,
                           const RunOptions& options);

}  // namespace pic12
