#pragma once
// A simulated unit with a target part and the test chip family selected for
// it, ready to run the programming sequences.
#include <functional>
#include <map>
#include <string>

#include "fixture.h"
#include "test_chip.h"

namespace dbgtest {

class ChipTest : public DriverTest {
 protected:
  void TearDown() override;
  // Opens a session on a unit whose socket holds `part`; selects its chip.
  TestChip& Start(const std::string& part, debugunit::UnitSettings settings = {});
  // `words` 14-bit words from word address `at`, as a HEX file in `path`.
  static std::string WriteWordImage(const std::string& path, uint32_t at, const std::vector<uint16_t>& words);
  // The target's program memory, read directly from the simulated part.
  std::vector<uint16_t> TargetWords(uint32_t at, size_t count) const;

  TestChipFamily family;
  std::shared_ptr<debugunit::Unit> unit;
};

// A progress callback that records every percent and answers false from
// the given call on (-1: never).
struct ProgressLog {
  static std::vector<int> percents;
  static int cancelAt;
  static std::function<void()> onCall;
  static bool Callback(int32_t percent, bool canCancel, const uint8_t* caption);
  static void Reset(int cancelAtCall = -1);
};

}  // namespace dbgtest
