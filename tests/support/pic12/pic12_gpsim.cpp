/*
 * Runs programs in the external gpsim simulator through generated command scripts, turns its
 * printed text back into result values and checks them against the rig's own Simulator. A run
 * writes a HEX file and a script into a temporary directory, starts gpsim with its output captured
 * and picks the values out with regular expressions. RunInBoth gives the same words and options to
 * both simulators and lets DescribeDifferences decide whether the result still counts as ok.
 */
#include "pic12_gpsim.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "temp_dir.h"


namespace pic12 {

namespace {

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Opcodes 0x800 to 0xBFF load the PC and take two cycles: GOTO 0 (0xA00) gives 2, MOVLW (0xC00)
// gives 1. RunInGpsim uses this for the reset word.
int CyclesOf(uint16_t word) {
  const bool jump = word >= 0x800 && word < 0xC00;  // RETLW, CALL, GOTO
  return jump ? 2 : 1;
}

}  // namespace

// Later pc and cycle lines overwrite earlier ones, while W is taken from its first match. The
// dump, W and the cycle count must all turn up, or ok stays false and the error names the first
// one missing.
RunResult ParseGpsimOutput(const Part& part, const std::string& output, const RunOptions& options) {
  RunResult result;
  result.ram.assign(part.RamSize(), 0);
  static const std::regex dumpLine(R"(^([0-9a-f]{4}):\s+((?:(?:[0-9a-f]{2}|--)\s){16}))");
  static const std::regex wLine(R"(\bW\s+=\s+([0-9a-fA-F]{2})\b)");
  static const std::regex pcLine(R"(^pc = 0x([0-9a-fA-F]+))");
  static const std::regex cyclesLine(R"(^(\d+) = 0x[0-9A-Fa-f]+\s*$)");
  bool sawDump = false, sawW = false, sawCycles = false;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // gpsim's prompt may precede the first line of a command's output.
    const size_t prompt = line.rfind("**gpsim> ");
    // The prompt is 9 characters long. It has to go because most of the patterns are anchored to
    // the start of the line; rfind also drops several prompts in a row.
    if (prompt != std::string::npos) line.erase(0, prompt + 9);
    std::smatch m;
    if (std::regex_search(line, m, dumpLine)) {
      const int base = std::stoi(m[1], nullptr, 16);
      std::istringstream bytes(m[2].str());
      std::string byte;
      for (int i = 0; i < 16 && bytes >> byte; ++i) {
        // Cells shown as "--" keep the 0 from the assign above, and rows beyond the part's RAM are
        // dropped: a one-bank part keeps 0x00 to 0x1F.
        if (base + i < part.RamSize() && byte != "--") result.ram[base + i] = static_cast<uint8_t>(std::stoi(byte, nullptr, 16));
      }
      sawDump = true;
    } else if (!sawW && std::regex_search(line, m, wLine)) {
      result.w = static_cast<uint8_t>(std::stoi(m[1], nullptr, 16));
      sawW = true;
    } else if (std::regex_search(line, m, pcLine)) {
      result.pc = static_cast<uint16_t>(std::stoi(m[1], nullptr, 16));
    } else if (std::regex_search(line, m, cyclesLine)) {
      result.cycles = std::stoull(m[1]);
      sawCycles = true;
    }
  }
  if (!sawDump || !sawW || !sawCycles) {
    result.error = "gpsim output lacks " + std::string(!sawDump ? "the RAM dump" : !sawW ? "W" : "the cycle count");
    return result;
  }
  result.ok = true;
  // Both the final PC and the breakpoint message are needed; without a stop address this is false.
  result.reachedStop = options.stopAddress && result.pc == *options.stopAddress &&
                       output.find("Hit a Breakpoint!") != std::string::npos;
  return result;
}

RegisterWrites GpsimRegisterWrites(const Part& part, const ProgramWords& words, int reg, uint64_t cycles,
                                   const std::string& setup) {
  testsupport::TempDir dir;
  const std::string hex = dir.Write("prog.hex", WriteInhx8m(part, WithResetWord(part, words)));
  const std::string log = dir / "writes.log";
  const std::string script =
      dir.Write("run.stc", "load " + hex + "\n" + setup + "log on " + log + "\nlog w " + std::to_string(reg) +
                               "\nbreak c " + std::to_string(cycles) + "\nrun\nquit\n");
  RunCaptured({"gpsim", "-i", "-p", std::string(part.gpsimName), "-c", script}, dir / "gpsim.out", 300);
  std::istringstream in(testsupport::ReadFile(log));
  static const std::regex stamp(R"(^0x([0-9A-Fa-f]+) )");
  static const std::regex wrote(R"(Wrote: 0x([0-9A-Fa-f]+) to \S+\(0x([0-9A-Fa-f]+)\))");
  RegisterWrites writes;
  uint64_t cycle = 0;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    // A stamp line sets the cycle for the "Wrote" lines after it, until the next stamp.
    if (std::regex_search(line, m, stamp)) cycle = std::stoull(m[1], nullptr, 16);
    else if (std::regex_search(line, m, wrote) && std::stoi(m[2], nullptr, 16) == reg)
      writes.emplace_back(cycle, uint8_t(std::stoi(m[1], nullptr, 16)));
  }
  return writes;
}

RegisterWrites SimulatorRegisterWrites(const Part& part, const ProgramWords& words, int reg, uint64_t cycles) {
  Simulator sim(part);
  sim.Load(words);
  return SimulatorRegisterWrites(sim, reg, cycles);
}

// Compares the register before and after each step, so a write of the value already there leaves
// no entry. An instruction that starts at cycle 10 and changes the register to 5 gives {10, 5}.
RegisterWrites SimulatorRegisterWrites(Simulator& sim, int reg, uint64_t cycles) {
  RegisterWrites writes;
  uint8_t last = sim.ReadRegister(reg);
  while (sim.cycles < cycles) {
    const uint64_t start = sim.cycles;
    // A sleeping simulator no longer advances cycles, so without this exit the loop would never
    // end.
    if (!sim.Step()) break;
    const uint8_t now = sim.ReadRegister(reg);
    if (now != last) writes.emplace_back(start, now);
    last = now;
  }
  return writes;
}

RunResult RunInGpsim(const Part& part, const ProgramWords& words, const RunOptions& options) {
  RunResult failed;
  if (part.gpsimName.empty()) {
    failed.error = "gpsim has no model of " + std::string(part.name);
    return failed;
  }
  if (part.gpsimIgnoresPageBits) {
    for (const auto& [address, word] : words) {
      // The reset word is exempt because it lies at the last address, 0x3FF for 1024 words, and
      // would otherwise rule out programs that are confined to page 0.
      if (address >= 512 && address != part.ResetAddress()) {
        failed.error = "gpsim's model of " + std::string(part.name) + " cannot run code beyond page 0";
        return failed;
      }
    }
  }
  const ProgramWords program = WithResetWord(part, words);
  testsupport::TempDir dir;
  const std::string hex = dir.Write("prog.hex", WriteInhx8m(part, program));
  std::string script = "load " + hex + "\n";
  for (const auto& [address, value] : options.initialRam) {
    script += "reg(" + Hex(address) + ") = " + Hex(value) + "\n";
  }
  // The setup and both breaks must come before "run"; the dump and the cycle count after it then
  // show the state in which the run stopped.
  script += options.gpsimSetup;
  if (options.stopAddress) script += "break e " + Hex(*options.stopAddress) + "\n";
  script += "break c " + std::to_string(options.maxCycles) + "\nrun\ndump r\ncycles\nquit\n";
  const std::string scriptPath = dir.Write("run.stc", script);
  const std::string outputPath = dir / "gpsim.out";
  const int rc = RunCaptured({"gpsim", "-i", "-p", std::string(part.gpsimName), "-c", scriptPath}, outputPath);
  const std::string output = testsupport::ReadFile(outputPath);
  if (rc != 0) {
    failed.error = "gpsim ended with code " + std::to_string(rc) + ":\n" + output;
    return failed;
  }
  RunResult result = ParseGpsimOutput(part, output, options);
  if (!result.ok) result.error += ":\n" + output;
  // These models never execute the reset word, so its cycles are added to match a simulator that
  // starts there: 2 for GOTO 0. at() finds the word because WithResetWord has supplied it.
  if (part.gpsimStartsAtZero) result.cycles += CyclesOf(program.at(part.ResetAddress()));
  return result;
}

std::string DescribeDifferences(const Part& part, const RunResult& ours, const RunResult& gpsim) {
  std::string text;
  auto differ = [&](const std::string& what, unsigned own, unsigned theirs) {
    if (own != theirs) text += what + ": own simulator " + Hex(own) + ", gpsim " + Hex(theirs) + "\n";
  };
  differ("stop reached", ours.reachedStop, gpsim.reachedStop);
  differ("PC", ours.pc, gpsim.pc);
  differ("W", ours.w, gpsim.w);
  differ("cycles", unsigned(ours.cycles), unsigned(gpsim.cycles));
  // TO, PD and bit 7 of STATUS are masked out and cannot cause a difference.
  constexpr uint8_t kFlagsAndPageBits = 0x67;  // PA1, PA0, Z, DC, C
  differ("STATUS", ours.ram.at(3) & kFlagsAndPageBits, gpsim.ram.at(3) & kFlagsAndPageBits);
  differ("FSR", ours.ram.at(4), gpsim.ram.at(4));
  // Apart from STATUS and FSR, special registers such as TMR0 and the ports are not compared.
  for (uint8_t a : part.Gprs()) differ("register " + Hex(a), ours.ram.at(a), gpsim.ram.at(a));
  return text;
}

RunResult RunInBoth(const Part& part, const ProgramWords& words, const RunOptions& options) {
  RunResult gpsim = RunInGpsim(part, words, options);
  const RunResult ours = RunInSimulator(part, words, options);
  // A failed gpsim run has no end state to compare, so its own error goes back unchanged.
  if (!gpsim.ok) return gpsim;
  // The gpsim parser does not fill in this count, so it comes from the own simulator.
  gpsim.stackOverflows = ours.stackOverflows;
  const std::string differences = DescribeDifferences(part, ours, gpsim);
  if (!differences.empty()) {
    gpsim.ok = false;
    gpsim.error = "gpsim and the own simulator end differently:\n" + differences;
  }
  return gpsim;
}

}  // namespace pic12
