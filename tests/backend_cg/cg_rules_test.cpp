// Code-generation rules checked one by one: the code they produce and,
// where it runs, the RAM it leaves (our simulator on the 16F57, gpsim on
// the parts it models) against the value g++ computes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "cg_rig.h"
#include "kx_cg_links.h"
#include "kx_gen_build.h"
#include "kx_prc_emit.h"
#include "kx_read_diag.h"
#include "pic12_parts.h"

using namespace lusk;
using namespace cgtest;

namespace {

uint64_t Mask(int size) { return (1ull << (8 * size)) - 1; }

TYPE_CODE Unsigned(int size) { return size == 1 ? TC_BYTE : size == 2 ? TC_WORD : TC_DWORD; }

// Instruction codes of the main function as generated (labels resolved).
std::vector<int> Codes(const Built& built) {
  std::vector<int> codes;
  for (const INSTRUCTION_RECORD& r : built.code) codes.push_back(r.code);
  return codes;
}

enum class ShiftShape { Apart, InPlace, WToW, FromIndf, ToIndf };

}  // namespace

// Constant shifts over every count, for every pair of 1-, 2- and 4-byte
// source and destination and every place the value can be in. Our
// simulator runs every case; gpsim (16F505: banked, 8-bit FSR) a sample.
TEST(ShiftRules, EveryConstantCountAndShape) {
  const pic12::Part& f57 = *pic12::FindPart("16F57");
  const pic12::Part& f505 = *pic12::FindPart("16F505");
  std::mt19937 rng(7);
  int n = 0;
  for (const int ss : {1, 2, 4}) {
    for (const int ds : {1, 2, 4}) {
      for (const OP_CODE op : {OP_SHIFT_LEFT, OP_SHIFT_RIGHT}) {
        for (int count = 0; count <= 8 * std::max(ss, ds) + 1; ++count) {
          for (const ShiftShape shape : {ShiftShape::Apart, ShiftShape::InPlace, ShiftShape::WToW,
                                         ShiftShape::FromIndf, ShiftShape::ToIndf}) {
            if (shape == ShiftShape::InPlace && ss != ds) continue;
            const uint64_t a = (rng() | (0x80ull << (8 * (ss - 1))) | 1) & Mask(ss);
            const uint64_t wide = op == OP_SHIFT_LEFT ? (count >= 64 ? 0 : a << count) : (count >= 64 ? 0 : a >> count);
            const uint64_t expected = wide & Mask(ds);
            const bool gpsim = ++n % 150 == 0;
            const pic12::Part& part = gpsim ? f505 : f57;
            UseTarget(part, n % 2 ? 9 : 5);
            const Layout l = n % 4 < 2 ? Bank0() : OtherBanks(part);
            EXPR_RECORD r;
            EXPR_INIT(r);
            const auto A = OPERAND_ADDR_TYPED(l.a, Unsigned(ss)), D = OPERAND_ADDR_TYPED(l.d, Unsigned(ds));
            const auto K = OPERAND_CONST(count);
            switch (shape) {
              case ShiftShape::Apart: EMIT_OP(r, op, D, A, K); break;
              case ShiftShape::InPlace:
                EMIT_MOVE(r, D, A);
                EMIT_OP(r, op, D, D, K);
                break;
              case ShiftShape::WToW:
                EMIT_MOVE(r, OPERAND_W_TYPED(Unsigned(ss)), A);
                EMIT_OP(r, op, OPERAND_W_TYPED(Unsigned(ds)), OPERAND_W_TYPED(Unsigned(ss)), K);
                EMIT_MOVE(r, D, OPERAND_W_TYPED(Unsigned(ds)));
                break;
              case ShiftShape::FromIndf:
                EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(l.a));
                EMIT_OP(r, op, D, OPERAND_ADDR_TYPED(REG_INDF, Unsigned(ss)), K);
                break;
              case ShiftShape::ToIndf:
                EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(l.d));
                EMIT_OP(r, op, OPERAND_ADDR_TYPED(REG_INDF, Unsigned(ds)), A, K);
                break;
            }
            Built built;
            try {
              built = Build(OpsOf(r));
            } catch (const Ecerror& e) {
              FAIL() << e.what();
            }
            std::map<uint16_t, uint8_t> ram;
            Put(ram, l.a, a, ss);
            Put(ram, l.d, 0xA5A5A5A5, 4);
            const pic12::RunResult res = gpsim ? RunGpsim(part, built, ram) : RunOwn(part, built, ram);
            ASSERT_TRUE(res.reachedStop) << res.error << "\n" << built.listing;
            ASSERT_EQ(Get(res.ram, l.d, ds), expected)
                << (op == OP_SHIFT_LEFT ? "<<" : ">>") << count << " from " << ss << " to " << ds << " bytes, shape "
                << int(shape) << ", a=" << std::hex << a << (gpsim ? " gpsim" : " own") << "\n" << built.listing;
            if (shape != ShiftShape::InPlace) {
              ASSERT_EQ(Get(res.ram, l.a, ss), a) << "source changed\n" << built.listing;
            }
          }
        }
      }
    }
  }
}

namespace {

// The main function's code for ops made by `make`, on the 16C54.
Built CodeFor(const std::function<void(EXPR_RECORD&)>& make, uint16_t level = 5) {
  UseTarget(*pic12::FindPart("16C54"), level);
  EXPR_RECORD r;
  EXPR_INIT(r);
  make(r);
  return Build(OpsOf(r));
}

}  // namespace

// The short forms constant shifts take, before (byte moves and a rotate
// loop clearing the carry each time) and after (one rotate per bit, a mask).
TEST(ShiftRules, ConstantShiftsTakeTheirShortForms) {
  const uint16_t x = 0x10, d = 0x14;
  struct Case {
    const char* what;
    OP_CODE op;
    TYPE_CODE type;
    bool inPlace;
    int count;
    std::vector<int> code;
  };
  const Case cases[] = {
      {"x << 1 in place", OP_SHIFT_LEFT, TC_BYTE, true, 1, {IC_BCF, IC_RLF_F}},
      {"x >> 4", OP_SHIFT_RIGHT, TC_BYTE, false, 4, {IC_SWAPF_W, IC_MOVWF, IC_MOVLW, IC_ANDWF_F}},
      {"x >> 4 in place", OP_SHIFT_RIGHT, TC_BYTE, true, 4, {IC_SWAPF_F, IC_MOVLW, IC_ANDWF_F}},
      {"x << 7", OP_SHIFT_LEFT, TC_BYTE, false, 7, {IC_CLRF, IC_BTFSC, IC_BSF}},
      {"x >> 15 on a word", OP_SHIFT_RIGHT, TC_WORD, false, 15, {IC_CLRF, IC_CLRF, IC_BTFSC, IC_BSF}},
      {"x >> 8 on a word", OP_SHIFT_RIGHT, TC_WORD, false, 8, {IC_MOVF_W, IC_MOVWF, IC_CLRF}},
      {"x << 3 on a word", OP_SHIFT_LEFT, TC_WORD, false, 3,
       {IC_RLF_W, IC_MOVWF, IC_RLF_W, IC_MOVWF, IC_RLF_F, IC_RLF_F, IC_RLF_F, IC_RLF_F, IC_MOVLW, IC_ANDWF_F}},
      {"x << 12 on a word", OP_SHIFT_LEFT, TC_WORD, false, 12, {IC_SWAPF_W, IC_MOVWF, IC_CLRF, IC_MOVLW, IC_ANDWF_F}},
  };
  for (const Case& c : cases) {
    const Built built = CodeFor([&](EXPR_RECORD& r) {
      const auto X = OPERAND_ADDR_TYPED(x, c.type);
      EMIT_OP(r, c.op, c.inPlace ? X : OPERAND_ADDR_TYPED(d, c.type), X, OPERAND_CONST(c.count));
    });
    EXPECT_EQ(Codes(built), c.code) << c.what << "\n" << built.listing;
  }
}
