// Shifts into W next to values that live in the scratch bytes: a source
// there, or a value a later op still reads. The result must be right and
// the scratch bytes the shift does not own must keep their values. Our
// simulator (16F57) runs every case, gpsim (16C54) a sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "cg_rig.h"
#include "frontend/kx_read_diag.h"
#include "gen/kx_gen_build.h"
#include "pic12_parts.h"

using namespace lusk;
using namespace cgtest;

namespace {

constexpr uint16_t kScratchOp = 4097;  // scratch 0 as an operand
constexpr uint16_t kScratchRam = 0x0A;  // where the rig puts scratch 0


// A value the scratch byte n holds before the shift.
uint8_t Live(int n) { return uint8_t(0x5A + 0x11 * n); }

struct Ran {
  std::vector<uint8_t> ram;
  std::string listing;
};

// Runs the ops in our simulator, and in gpsim as well when asked; both must
// reach the end and leave the same RAM.
Ran RunShift(const EXPR_RECORD& r, const std::map<uint16_t, uint8_t>& ram, bool gpsim) {
  const pic12::Part& f57 = *pic12::FindPart("16F57");
  const pic12::Part& c54 = *pic12::FindPart("16C54");
  Ran run;
  UseTarget(f57);
  Built built;
  try {
    built = Build(OpsOf(r));
  } catch (const Ecerror& e) {
    ADD_FAILURE() << e.what();
    return run;
  }
  run.listing = built.listing;
  const pic12::RunResult own = RunOwn(f57, built, ram);
  EXPECT_TRUE(own.reachedStop) << own.error << "\n" << built.listing;
  run.ram = own.ram;
  if (gpsim) {
    UseTarget(c54);
    const Built forC54 = Build(OpsOf(r));
    const pic12::RunResult sim = RunGpsim(c54, forC54, ram);
    EXPECT_TRUE(sim.reachedStop) << sim.error << "\n" << forC54.listing;
    for (uint16_t at = 0x08; at < 0x20 && at < sim.ram.size() && at < own.ram.size(); ++at) {
      EXPECT_EQ(sim.ram[at], own.ram[at]) << "gpsim and our simulator differ at " << at << "\n" << forC54.listing;
    }
  }
  return run;
}

}  // namespace

// The case that showed the fault: W is stored in scratch 0 and scratch 1,
// then scratch 1 shifted into W; scratch 0 is still read afterwards.
TEST(ShiftScratch, ShiftIntoWLeavesTheOtherScratchByte) {
  const uint16_t wIn = 0x10, out = 0x14;
  for (const uint8_t value : {uint8_t(0xB7), uint8_t(0x01), uint8_t(0x80)}) {
    for (const OP_CODE op : {OP_SHIFT_RIGHT, OP_SHIFT_LEFT}) {
      EXPR_RECORD r;
      EXPR_INIT(r);
      EMIT_MOVE(r, OPERAND_W_TYPED(TC_BYTE), OPERAND_ADDR_TYPED(wIn, TC_BYTE));
      EMIT_MOVE(r, OPERAND_ADDR_TYPED(kScratchOp, TC_BYTE), OPERAND_W_TYPED(TC_BYTE));
      EMIT_MOVE(r, OPERAND_ADDR_TYPED(kScratchOp + 1, TC_BYTE), OPERAND_W_TYPED(TC_BYTE));
      EMIT_OP(r, op, OPERAND_W_TYPED(TC_BYTE), OPERAND_ADDR_TYPED(kScratchOp + 1, TC_BYTE), OPERAND_CONST(3));
      EMIT_MOVE(r, OPERAND_ADDR_TYPED(out, TC_BYTE), OPERAND_W_TYPED(TC_BYTE));
      const Ran run = RunShift(r, {{wIn, value}}, true);
      ASSERT_FALSE(run.ram.empty());
      const uint8_t expected = op == OP_SHIFT_RIGHT ? uint8_t(value >> 3) : uint8_t(value << 3);
      EXPECT_EQ(run.ram[out], expected) << run.listing;
      EXPECT_EQ(run.ram[kScratchRam], value) << "scratch 0 overwritten\n" << run.listing;
      EXPECT_EQ(run.ram[kScratchRam + 1], value) << "the source overwritten\n" << run.listing;
    }
  }
}

// 1-, 2- and 4-byte values shifted into W of 1, 2 and 4 bytes by constant
// counts and by a count held in a scratch byte or in W, the source in RAM, in W or
// at each place in the scratch bytes, every scratch byte holding a value.
// The source keeps its value wherever the scratch bytes leave room for the
// work beside it, and no more scratch bytes change than the work needs
// (W's own bytes aside: scratch 3 for two bytes, all four for four).
TEST(ShiftScratch, ShiftsIntoWKeepTheScratchBytesTheyDoNotOwn) {
  const uint16_t a = 0x10, d = 0x14;
  enum { kInRam = -2, kInW = -1 };
  int n = 0;
  for (const int ss : {1, 2, 4}) {
    for (const int ds : {1, 2, 4}) {
      for (const OP_CODE op : {OP_SHIFT_LEFT, OP_SHIFT_RIGHT}) {
        const int work = op == OP_SHIFT_LEFT ? ds : std::max(ss, ds) == 3 ? 4 : std::max(ss, ds);
        for (const int count : {1, 3, 4, 7, 9, 12, 15, 17, 31, -1, -2}) {
          if (count >= 8 * std::max(ss, ds)) continue;
          // -1: the count is in a scratch byte, -2: in W (a 4-byte result
          // needs a reserved counter, which this program has not).
          const bool variable = count < 0, countInW = count == -2;
          if (variable && work > 2) continue;
          for (int at = kInRam; at + ss <= 4; ++at) {
            if (countInW && at == kInW) continue;
            // The count goes into a scratch byte of its own that no W value uses.
            int countAt = -1;
            for (int k = 3; variable && k >= 0 && countAt < 0; --k) {
              const bool wUses = (k == 3 && (ds >= 2 || (at == kInW && ss >= 2))) || ds == 4 || (at == kInW && ss == 4);
              if (!(at >= 0 && k >= at && k < at + ss) && !wUses) countAt = k;
            }
            if (countInW) countAt = -1;
            else if (variable && countAt < 0) continue;
            const int shiftBy = variable ? 5 : count;
            const uint64_t value = (0x9C3A5E81ull >> (8 * (4 - ss))) & SizeMask(ss);
            const uint64_t shifted = op == OP_SHIFT_LEFT ? value << shiftBy : value >> shiftBy;
            const uint64_t expected = shifted & SizeMask(ds);

            EXPR_RECORD r;
            EXPR_INIT(r);
            for (int k = 0; k < 4; ++k) {
              EMIT_MOVE(r, OPERAND_ADDR_TYPED(uint16_t(kScratchOp + k), TC_BYTE), OPERAND_CONST(Live(k)));
            }
            if (countAt >= 0) EMIT_MOVE(r, OPERAND_ADDR_TYPED(uint16_t(kScratchOp + countAt), TC_BYTE), OPERAND_CONST(shiftBy));
            OPERAND_RECORD source = OPERAND_ADDR_TYPED(a, UnsignedOfWidth(ss));
            if (at == kInW) {
              EMIT_MOVE(r, OPERAND_W_TYPED(UnsignedOfWidth(ss)), source);
              source = OPERAND_W_TYPED(UnsignedOfWidth(ss));
            } else if (at >= 0) {
              EMIT_MOVE(r, OPERAND_ADDR_TYPED(uint16_t(kScratchOp + at), UnsignedOfWidth(ss)), source);
              source = OPERAND_ADDR_TYPED(uint16_t(kScratchOp + at), UnsignedOfWidth(ss));
            }
            if (countInW) EMIT_MOVE(r, OPERAND_W_TYPED(TC_BYTE), OPERAND_CONST(shiftBy));
            const OPERAND_RECORD countOperand = countInW   ? OPERAND_W_TYPED(TC_BYTE)
                                                : variable ? OPERAND_ADDR_TYPED(uint16_t(kScratchOp + countAt), TC_BYTE)
                                                           : OPERAND_CONST(count);
            EMIT_OP(r, op, OPERAND_W_TYPED(UnsignedOfWidth(ds)), source, countOperand);
            EMIT_MOVE(r, OPERAND_ADDR_TYPED(d, UnsignedOfWidth(ds)), OPERAND_W_TYPED(UnsignedOfWidth(ds)));

            std::map<uint16_t, uint8_t> ram;
            Put(ram, a, value, ss);
            const Ran run = RunShift(r, ram, ++n % 12 == 0);
            ASSERT_FALSE(run.ram.empty());
            std::ostringstream what;
            what << (op == OP_SHIFT_LEFT ? "<<" : ">>") << (countInW ? "w" : variable ? "n" : std::to_string(count)) << " of " << ss
                 << " bytes at " << at << " into W of " << ds << " bytes\n" << run.listing;
            ASSERT_EQ(Get(run.ram, d, ds), expected) << what.str();

            // What each scratch byte should still hold.
            uint8_t before[4];
            bool owned[4] = {ds == 4, ds == 4, ds == 4, ds >= 2 || (at == kInW && ss == 2)};
            for (int k = 0; k < 4; ++k) before[k] = Live(k);
            if (at >= 0) {
              for (int k = 0; k < ss; ++k) before[at + k] = uint8_t(value >> (8 * k));
            }
            if (at == kInW && ss == 4) {
              for (int k = 0; k < 4; ++k) before[k] = uint8_t(value >> (8 * k)), owned[k] = true;
            }
            if (countAt >= 0) before[countAt] = uint8_t(shiftBy);
            const auto named = [&](int k) { return (at >= 0 && k >= at && k < at + ss) || (countAt >= 0 && k == countAt); };
            // Room: a run of `work` bytes apart from those read, and one
            // more byte for a loop counter.
            bool room = false;
            for (int first = 0; first + work <= 4; ++first) {
              int apart = 0;
              for (int k = 0; k < 4; ++k) apart += !named(k) && (k < first || k >= first + work);
              bool free = true;
              for (int k = first; k < first + work; ++k) free = free && !named(k);
              room = room || (free && (!variable || apart > 0));
            }
            int changed = 0;
            for (int k = 0; k < 4; ++k) {
              if (owned[k] || run.ram[kScratchRam + k] == before[k]) continue;
              if (named(k) && room) ADD_FAILURE() << "scratch " << k << " read by the shift was overwritten\n" << what.str();
              if (!named(k)) ++changed;
            }
            EXPECT_LE(changed, work + (variable ? 1 : 0)) << "scratch bytes overwritten\n" << what.str();
          }
        }
      }
    }
  }
}
