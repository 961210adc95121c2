#pragma once
// Random but terminating 12-bit programs that touch what the rig's
// simulator models: every instruction, direct access to every RAM bank
// through FSR's bank bits, indirect access, skips, counted loops, forward
// jumps, computed jumps through PCL, calls two levels deep, and jumps and
// calls into other program pages.
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "pic12_parts.h"

namespace pic12 {

class RandomProgram {
 public:
  // With `crossPages` false the program stays in page 0.
  RandomProgram(const Part& part, uint32_t seed, bool crossPages = true, int items = 60);

  ProgramWords words;
  uint16_t done = 0;  // the program ends in a jump to itself here

 private:
  int Random(int bound) { return static_cast<int>(rng_() % static_cast<unsigned>(bound)); }
  bool Chance(int percent) { return Random(100) < percent; }
  void Put(uint32_t& cursor, uint16_t word) { words[cursor++] = word; }
  int FileOperand(bool& readOnly);
  uint16_t StraightOp();
  void Item();
  void SetFsr();
  void PageBits(int page);
  uint16_t NearSub(bool nested);
  uint16_t FarSub(int page);

  const Part& part_;
  std::mt19937 rng_;
  uint32_t at_ = 0;  // main code cursor (page 0)
  std::vector<uint32_t> pageCursor_;
  std::vector<uint16_t> nearSubs_;
  std::vector<uint16_t> farSubs_;
  std::vector<uint8_t> fsrTargets_;
  int counter_ = 0;
  int pages_ = 1;
};

}  // namespace pic12
