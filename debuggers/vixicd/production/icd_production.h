#pragma once
// The production line's operations: the debugger unit's numbered hardware
// self-tests (DBG_TEST_PRODUCTION) against a test fixture on a COM port,
// the production programmer's pin test and its socket, lamp and button
// commands. The test vectors and the fixture port serve every unit kind
// that runs these tests.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comport.h"
#include "icd_build.h"
#include "icd_frame.h"

namespace icd {

// One step of the pin test: the signal-state packet the unit sets and the
// five characters the fixture must answer for it.
struct Ttestrec {
  std::array<uint8_t, 6> states;
  const char* reply;
};

// The pin tests, one list of steps per hardware revision id.
struct Ttestvalues {
  std::vector<uint8_t> revisions;
  std::vector<std::vector<Ttestrec>> tests;

  // The list for `revision`: the first id equal to it, else the first equal
  // to it with its low five bits cleared, which then becomes `revision` (the
  // byte the fixture gets). None when neither matches.
  const std::vector<Ttestrec>* Choose(uint8_t& revision) const;
};

Ttestvalues InitProductionTestVectors();

// The fixture's sections of TESK.INI.
extern const char kProductionTestsSection[];
extern const char kProgrammerTestsSection[];

// The test fixture's port, open at 9600 baud on the COM port that "Port"
// of `section` in the host's TESK.INI names (`defaultPort` without one);
// closed when freed. Raises EICDException "Could not set up COMM port: ...
// Try modifying TESK.INI." when it cannot be opened.
std::unique_ptr<TComPort> OpenFixturePort(const char* section, int defaultPort);
// Writes the port's number back as "Port" of `section`.
void KeepFixturePortNumber(const char* section, int number);
// `count` characters from the fixture within `limitMs`, or "" when fewer
// came; `pump` processes the host's messages while it waits.
std::string ReadFixtureReply(TComPort& fixture, size_t count, uint64_t limitMs, bool pump);

// The arguments of DBG_TEST_PRODUCTION.
struct SelfTestArgs {
  uint8_t test = 0;
  uint8_t revision = 0;
  std::string firmwareVersion;  // out (test 2)
  uint8_t currentMa = 0;        // out (test 8)
  uint8_t vdd = 0, vpp = 0;     // out of test 5, in of tests 6 and 7
};

// DBG_TEST_PRODUCTION's body: one numbered test; false with the text when
// it failed.
bool RunHardwareSelfTest(SelfTestArgs& args, const ErrText& err);
// Test 8: the supply current from the fixture's reading; false with the
// text when it is out of range or the fixture did not answer.
bool MeasureSupplyCurrent(SelfTestArgs& args, const SelfTestProfile& profile, std::string& text);

// The production programmer (ICD type 4).
bool BrevanFixtureTest(const ErrText& err);
void BrevanSetTarget(char target, uint16_t setting);
void BrevanDeactivate(uint8_t mode);
uint8_t BrevanButtonPressed();
void BrevanSetStatus(uint8_t status);
void BrevanButtonControl(uint8_t mode);
void BrevanToggleClockData();

}  // namespace icd
