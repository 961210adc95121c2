#pragma once
// The acceptance rig: a C program of ours is built twice, by gcc on the host
// (which computes the values the program leaves in its located variables)
// and by our compiler for a 12-bit part (through Vixc or the library's
// COMPILE); the compiled program runs in gpsim and the rig's simulator (the
// latter alone where gpsim lacks the part) up to the SLEEP that ends main(),
// and its RAM is compared with the host's values.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pic12_gpsim.h"

namespace acceptance {

// A variable the program places at a fixed RAM address (#locate or #byte).
struct LocatedVariable {
  std::string name;
  uint16_t address = 0;
};
// The #locate and #byte lines of the source, in source order.
std::vector<LocatedVariable> LocatedVariables(const std::string& source);

// RAM byte address -> the value the program must leave there and which
// variable byte it is ("total+2").
struct ExpectedByte {
  uint8_t value = 0;
  std::string where;
};
using ExpectedRam = std::map<uint16_t, ExpectedByte>;

// Compiles the program with gcc (host prelude, dialect lines hidden behind
// __LUSK__, "signed int8" written as the host's int8_t) in `dir`, runs it
// and collects the bytes of the located variables. False with `error` set.
// `extraFlags` go to gcc (the random tester's sanitizers).
bool ComputeOnHost(const std::string& source, const std::vector<LocatedVariable>& variables,
                   const std::string& dir, ExpectedRam& expected, std::string& error,
                   const std::vector<std::string>& extraFlags = {});

// The same for a program of several units, each compiled apart by gcc and
// all linked; the first holds main() and the located variables. A program
// built before in this process (the same units, variables and flags) is
// not built again.
bool ComputeUnitsOnHost(const std::vector<std::string>& units, const std::vector<LocatedVariable>& variables,
                        const std::string& dir, ExpectedRam& expected, std::string& error,
                        const std::vector<std::string>& extraFlags = {});

// gcc's values of several programs of one unit each, worked out ahead by
// one host build and kept for this process, so that ComputeOnHost with the
// same source, variables (the source's #locate and #byte lines) and flags
// finds them without a build of its own. The programs are compiled as
// ComputeOnHost compiles them, all in one translation unit (one gcc
// process), each program's names given a prefix of its own so that they
// stay its own. What the shared build cannot take (a program gcc refuses
// or whose run fails) is left to ComputeOnHost, which reports it. `dir` is
// a folder for the build.
void ComputeAheadOnHost(const std::vector<std::string>& sources, const std::string& dir,
                        const std::vector<std::string>& extraFlags = {});

enum class Route { Vixc, Library };

struct CompileOutcome {
  bool ok = false;
  std::string error;  // the compiler's messages when it failed
  pic12::ProgramWords words;  // program memory of the HEX file
};
// Compiles the program for the part in `dir` ("#device PIC<part>", with
// "*=8" on parts with RAM banks, put in front of the source).
CompileOutcome CompileForPart(const std::string& source, const pic12::Part& part, Route route,
                              const std::string& dir);

// Runs the program (in gpsim and the rig's simulator, which must end alike,
// when gpsim models the part, else in the rig's simulator alone), with
// every general-purpose register holding 0xA5 at the start (and the
// `registers` given their values), until the SLEEP that ends main(). False
// with `error` set when there is no such SLEEP, the run does not get there
// or a call overflows the stack.
bool RunToEnd(const pic12::Part& part, const pic12::ProgramWords& words, pic12::RunResult& result,
              std::string& error, const std::map<uint16_t, uint8_t>& registers = {});

// "" when every expected byte is in RAM, else one line per wrong byte.
std::string CompareRam(const ExpectedRam& expected, const std::vector<uint8_t>& ram);

// The check of a compiled program in `dir`: gcc's values of its located
// variables, the run of `words` to its end and the comparison. "" when the
// program leaves gcc's values, else what went wrong; a program that locates
// no result fails.
std::string CompareWithHost(const std::string& source, const pic12::Part& part, const pic12::ProgramWords& words,
                            const std::string& dir);

// The whole check of one program in `dir`: gcc's values, our compile for
// the part, the run to its end and the comparison. "" when the program
// leaves gcc's values, else what went wrong. `words`, when given, receives
// the compiled program memory.
std::string RunLikeTheHost(const std::string& source, const pic12::Part& part, Route route, const std::string& dir,
                           pic12::ProgramWords* words = nullptr);

// The same through the library, on a part named like "16F57", in a
// temporary folder of its own.
std::string RunThroughTheLibrary(const std::string& source, const char* part);

// A program for a part (named like "16F57") and a title for its messages.
struct ProgramOnPart {
  std::string source, title;
  const char* part;
};
// Each program through the library, in a folder of its own, gcc's values
// of all worked out ahead in one host build; the outcome of each as
// RunLikeTheHost gives it, with its title and part in front when it fails.
std::vector<std::string> RunEachThroughTheLibrary(const std::vector<ProgramOnPart>& programs);

}  // namespace acceptance
