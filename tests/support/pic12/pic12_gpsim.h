#pragma once
// Runs 12-bit programs in gpsim (batch mode, cycle guard, RAM read back) and
// other outside tools with their output captured.
#include <cstdint>
#include <string>
#include <utility>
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

// Writes of one register while a program runs: the cycle at which the
// writing instruction started and the register's value after it.
using RegisterWrites = std::vector<std::pair<uint64_t, uint8_t>>;

// Runs the program in gpsim for `cycles` with its log of the writes of
// `reg` (a full RAM address); `setup` lines go into the script before the
// run (stimuli, for instance).
RegisterWrites GpsimRegisterWrites(const Part& part, const ProgramWords& words, int reg, uint64_t cycles,
                                   const std::string& setup = "");
// The same from the rig's own simulator: each change of the register.
RegisterWrites SimulatorRegisterWrites(const Part& part, const ProgramWords& words, int reg, uint64_t cycles);
// The same from a simulator loaded and set up by the caller.
RegisterWrites SimulatorRegisterWrites(Simulator& sim, int reg, uint64_t cycles);

// Runs the program in gpsim and in the rig's own simulator, on a part both
// model. The result is gpsim's, with the own simulator's count of stack
// overflows; it fails (ok false) when the two end in different states.
RunResult RunInBoth(const Part& part, const ProgramWords& words, const RunOptions& options);

// What differs between two runs of one program: stop reached, PC, W, cycle
// count, STATUS flags and page bits, FSR and every general-purpose
// register. "" when nothing does.
std::string DescribeDifferences(const Part& part, const RunResult& ours, const RunResult& gpsim);

// Parses gpsim's output of "dump r", "cycles" and the break messages.
RunResult ParseGpsimOutput(const Part& part, const std::string& output,
                           const RunOptions& options);

}  // namespace pic12
