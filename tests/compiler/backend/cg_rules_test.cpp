// Code-generation rules checked one by one: the code they produce and,
// where it runs, the RAM it leaves (our simulator on the 16F57, gpsim on
// the parts it models) against the value g++ computes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "backend/kx_cg_links.h"
#include "backend/kx_prc_emit.h"
#include "backend/kx_prc_images.h"
#include "cg_rig.h"
#include "frontend/kx_read_diag.h"
#include "gen/kx_gen_build.h"
#include "pic12_parts.h"

using namespace lusk;
using namespace cgtest;

namespace {

// Instruction codes of the main function as generated (labels resolved).
std::vector<int> MainCodes(const Built& built) {
  std::vector<int> codes;
  for (const INSTRUCTION_RECORD& r : built.code) codes.push_back(r.code);
  return codes;
}

enum class ShiftShape { Apart, InPlace, WToW, FromIndf, ToIndf };

// The ops of a list, one a line, for failure messages.
std::string OpsText(const PR_TYPE& ops) {
  std::string text;
  const auto operand = [](const OPERAND_RECORD& o) {
    return std::to_string(o.kind) + ":" + std::to_string(o.value) + "/" + std::to_string(o.type);
  };
  for (size_t i = 1; i < ops.size(); ++i) {
    const OP_RECORD& op = ops[i];
    text += std::to_string(i) + ": op " + std::to_string(op.op_code) + " " + operand(op.operand1) + " " +
            operand(op.operand2) + " " + operand(op.operand3) + (op.label ? " L" + std::to_string(op.label) : "") +
            " scr " + std::to_string(op.source_reference) + "\n";
  }
  return text;
}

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
            const uint64_t a = (rng() | (0x80ull << (8 * (ss - 1))) | 1) & SizeMask(ss);
            const uint64_t wide = op == OP_SHIFT_LEFT ? (count >= 64 ? 0 : a << count) : (count >= 64 ? 0 : a >> count);
            const uint64_t expected = wide & SizeMask(ds);
            const bool gpsim = ++n % 150 == 0;
            const pic12::Part& part = gpsim ? f505 : f57;
            UseTarget(part, n % 2 ? 9 : 5);
            const Layout l = n % 4 < 2 ? Bank0() : OtherBanks(part);
            EXPR_RECORD r;
            EXPR_INIT(r);
            const auto A = OPERAND_ADDR_TYPED(l.a, UnsignedOfWidth(ss)), D = OPERAND_ADDR_TYPED(l.d, UnsignedOfWidth(ds));
            const auto K = OPERAND_CONST(count);
            switch (shape) {
              case ShiftShape::Apart: EMIT_OP(r, op, D, A, K); break;
              case ShiftShape::InPlace:
                EMIT_MOVE(r, D, A);
                EMIT_OP(r, op, D, D, K);
                break;
              case ShiftShape::WToW:
                EMIT_MOVE(r, OPERAND_W_TYPED(UnsignedOfWidth(ss)), A);
                EMIT_OP(r, op, OPERAND_W_TYPED(UnsignedOfWidth(ds)), OPERAND_W_TYPED(UnsignedOfWidth(ss)), K);
                EMIT_MOVE(r, D, OPERAND_W_TYPED(UnsignedOfWidth(ds)));
                break;
              case ShiftShape::FromIndf:
                EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(l.a));
                EMIT_OP(r, op, D, OPERAND_ADDR_TYPED(REG_INDF, UnsignedOfWidth(ss)), K);
                break;
              case ShiftShape::ToIndf:
                EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(l.d));
                EMIT_OP(r, op, OPERAND_ADDR_TYPED(REG_INDF, UnsignedOfWidth(ds)), A, K);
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
      // 5 bits of a word: the rotates and the mask.
      {"x << 5 on a word", OP_SHIFT_LEFT, TC_WORD, false, 5,
       {IC_RLF_W, IC_MOVWF, IC_RLF_W, IC_MOVWF, IC_RLF_F, IC_RLF_F, IC_RLF_F, IC_RLF_F, IC_RLF_F, IC_RLF_F, IC_RLF_F,
        IC_RLF_F, IC_MOVLW, IC_ANDWF_F}},
  };
  for (const Case& c : cases) {
    const Built built = CodeFor([&](EXPR_RECORD& r) {
      const auto X = OPERAND_ADDR_TYPED(x, c.type);
      EMIT_OP(r, c.op, c.inPlace ? X : OPERAND_ADDR_TYPED(d, c.type), X, OPERAND_CONST(c.count));
    });
    EXPECT_EQ(MainCodes(built), c.code) << c.what << "\n" << built.listing;
  }
}

namespace {

// Runs a program in our simulator and, for parts it models, in gpsim.
std::vector<pic12::RunResult> RunBoth(const pic12::Part& part, const Built& built,
                                      const std::map<uint16_t, uint8_t>& ram) {
  std::vector<pic12::RunResult> runs{RunOwn(part, built, ram)};
  if (!part.gpsimName.empty()) runs.push_back(RunGpsim(part, built, ram));
  return runs;
}

// A call op of function `symbol` with its arguments.
void EmitCall(EXPR_RECORD& r, OPERAND_RECORD callee, const std::vector<OPERAND_RECORD>& arguments) {
  EMIT_OP(r, OP_FUNCTION, OPERAND_NONE(), OPERAND_NONE(), callee);
  for (const OPERAND_RECORD& a : arguments) {
    EMIT_RESULT_IN_W(r, TC_BYTE);
    r.operations[r.op_count].operand1 = a;
  }
  EMIT_OP(r, OP_END_FUNC, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
}

}  // namespace

// A function called by jump is entered in bank 0 whatever bank the caller
// had selected (it was generated for bank 0), and from optimisation level 8
// a GOTO right after the call becomes the return jump's own target.
TEST(CallRules, CallByJumpEntersInBankZeroAndReturnsStraightOn) {
  for (const char* name : {"16F57", "12F509", "16F505"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    for (const uint16_t level : {5, 9}) {
      UseTarget(part, level);
      NewTables();
      const uint16_t high = part.bankCount > 1 ? 0x30 : 0x1A;
      std::vector<FunctionSpec> functions(2);
      {
        // main: high = 1; callee(); goto over; d = 0xEE; over: d+1 = 2
        EXPR_RECORD r;
        EXPR_INIT(r);
        const uint16_t over = NEW_LABEL();
        EMIT_MOVE(r, OPERAND_ADDR(high), OPERAND_CONST(1));
        EmitCall(r, OPERAND_CONST(Callee(2)), {});
        EMIT_GOTO(r, over);
        EMIT_MOVE(r, OPERAND_ADDR(0x18), OPERAND_CONST(0xEE));
        EMIT_LABEL(r, over);
        EMIT_MOVE(r, OPERAND_ADDR(0x19), OPERAND_CONST(2));
        functions[0].ops = OpsOf(r, true);
      }
      {
        // callee: 0x11 = 7 (a banked register on the banked parts)
        EXPR_RECORD r;
        EXPR_INIT(r);
        EMIT_MOVE(r, OPERAND_ADDR(0x11), OPERAND_CONST(7));
        functions[1].ops = OpsOf(r, true);
        functions[1].page = part.Pages() - 1;
        functions[1].calledByJump = true;
      }
      const Built built = BuildProgram(functions);
      int gotos = 0;
      for (const INSTRUCTION_RECORD& r : built.code) gotos += r.code == IC_GOTO_LABEL && !(r.flags & IF_CALL_BY_JUMP);
      EXPECT_EQ(gotos, level >= 8 ? 0 : 1) << name << " level " << level << "\n" << built.listing;
      for (const pic12::RunResult& res : RunBoth(part, built, {{0x11, 0}, {0x18, 0}, {0x19, 0}})) {
        ASSERT_TRUE(res.reachedStop) << name << " " << res.error << "\n" << built.listing;
        EXPECT_EQ(res.ram[0x11], 7) << name << " level " << level << "\n" << built.listing;
        EXPECT_EQ(res.ram[0x18], 0) << name << "\n" << built.listing;
        EXPECT_EQ(res.ram[0x19], 2) << name << "\n" << built.listing;
        EXPECT_EQ(res.ram[high], 1) << name;
      }
    }
  }
}

// From level 7 a backward jump to a label whose bank selects lead to the
// bank in force goes behind them: no selects before the jump, and no
// jump around them behind a skip.
TEST(CallRules, BackwardJumpGoesBehindTheBankSelectsOfItsLabel) {
  const pic12::Part& f57 = *pic12::FindPart("16F57");
  const pic12::Part& f505 = *pic12::FindPart("16F505");
  std::map<int, size_t> sizes;
  for (const uint16_t level : {5, 9}) {
    UseTarget(f57, level);
    // do { 0x32++; } while (--0x31 != 0);
    EXPR_RECORD r;
    EXPR_INIT(r);
    const uint16_t loop = NEW_LABEL();
    EMIT_LABEL(r, loop);
    EMIT_OP(r, OP_INC, OPERAND_ADDR(0x32), OPERAND_NONE(), OPERAND_CONST(1));
    EMIT_OP(r, OP_DEC, OPERAND_ADDR(0x31), OPERAND_NONE(), OPERAND_CONST(1));
    EMIT_OP(r, OP_EQUAL_ZERO, OPERAND_ADDR(0x31), OPERAND_LABEL(loop), OPERAND_LABEL(0));
    EMIT_MOVE(r, OPERAND_ADDR(0x10), OPERAND_CONST(9));
    const PR_TYPE ops = OpsOf(r, true);
    const Built built = Build(ops);
    sizes[level] = built.code.size();
    int selects = 0;
    for (const INSTRUCTION_RECORD& i : built.code) selects += (i.code == IC_BSF || i.code == IC_BCF) && i.operand / 8 == REG_FSR;
    EXPECT_EQ(selects, level >= 7 ? 2 : 3) << "level " << level << "\n" << built.listing;
    for (const pic12::Part* part : {&f57, &f505}) {
      UseTarget(*part, level);
      const Built b = Build(ops);
      for (const pic12::RunResult& res : RunBoth(*part, b, {{0x31, 3}, {0x32, 0}, {0x10, 0}})) {
        ASSERT_TRUE(res.reachedStop) << res.error << "\n" << b.listing;
        EXPECT_EQ(res.ram[0x32], 3) << part->name << " level " << level << "\n" << b.listing;
        EXPECT_EQ(res.ram[0x31], 0) << b.listing;
        EXPECT_EQ(res.ram[0x10], 9) << b.listing;
      }
    }
  }
  EXPECT_LT(sizes[9], sizes[5]);
}

// A call through a function pointer goes to the dispatch routine named in
// the call, and each argument reaches the parameter of every function the
// pointer may reach; an argument is sign-extended into a wider parameter.
TEST(CallRules, PointerCalls) {
  for (const char* name : {"16F57", "16C54"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    UseTarget(part);
    // Functions 3 and 4, whose addresses are taken, take a byte and a word
    // as the pointer's signature does.
    NewTables();
    const int32_t signature = FunctionSymbol("signature", {{TC_BYTE}, {TC_WORD}});
    FunctionRecordAt(3, FunctionSymbol("third", {{TC_BYTE, 0x1C}, {TC_WORD, 0x1D}}, Attr(kAttrUGate)));
    FunctionRecordAt(4, FunctionSymbol("fourth", {{TC_BYTE, 0x16}, {TC_WORD, 0x18}}, Attr(kAttrUGate)));
    std::vector<FunctionSpec> functions(4);
    {
      EXPR_RECORD r;
      EXPR_INIT(r);
      OPERAND_RECORD pointer = OPERAND_VAR(signature, TC_BYTE);
      pointer.offset = Callee(2);  // the dispatch routine
      pointer.bit = 1;
      EmitCall(r, pointer, {OPERAND_ADDR(0x10), OPERAND_CONST_TYPED(-3, TC_SBYTE)});
      functions[0].ops = OpsOf(r, true);
    }
    {
      // The dispatch routine stands in for the jump through FSR: it sums
      // what both targets received.
      EXPR_RECORD r;
      EXPR_INIT(r);
      EMIT_OP(r, OP_ADD, OPERAND_ADDR(0x18), OPERAND_ADDR(0x1C), OPERAND_ADDR(0x16));
      EMIT_OP(r, OP_ADD, OPERAND_ADDR_TYPED(0x19, TC_WORD), OPERAND_ADDR_TYPED(0x1D, TC_WORD),
              OPERAND_ADDR_TYPED(0x18, TC_BYTE));
      functions[1].ops = OpsOf(r, true);
    }
    for (const int f : {2, 3}) {
      EXPR_RECORD r;
      EXPR_INIT(r);
      EMIT_OP(r, OP_NOP, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
      functions[f].ops = OpsOf(r, true);
    }
    const Built built = BuildProgram(functions);
    int calls = 0;
    for (const INSTRUCTION_RECORD& r : built.code) calls += r.code == IC_CALL_LABEL;
    EXPECT_EQ(calls, 1) << built.listing;
    for (const pic12::RunResult& res : RunBoth(part, built, {{0x10, 20}})) {
      ASSERT_TRUE(res.reachedStop) << res.error << "\n" << built.listing;
      EXPECT_EQ(res.ram[0x1C], 20) << built.listing;
      EXPECT_EQ(res.ram[0x16], 20) << built.listing;
      EXPECT_EQ(Get(res.ram, 0x1D, 2), 0xFFFDu) << built.listing;
      EXPECT_EQ(Get(res.ram, 0x18, 1), 40u) << built.listing;
      EXPECT_EQ(Get(res.ram, 0x19, 2), uint64_t(uint16_t(0xFFFD + 40))) << built.listing;
    }
  }
}

// A complement into W that the next op stores is written to the store's
// place directly (the store is consumed), unless the places overlap.
TEST(MoveRules, ComplementIntoWStoredNextIsWrittenDirectly) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  for (const int size : {1, 2, 4}) {
    for (const uint16_t to : {uint16_t(0x14), uint16_t(0x11)}) {
      UseTarget(part);
      const TYPE_CODE type = UnsignedOfWidth(size);
      EXPR_RECORD r;
      EXPR_INIT(r);
      EMIT_OP(r, OP_NOT, OPERAND_W_TYPED(type), OPERAND_ADDR_TYPED(0x10, type), OPERAND_NONE());
      EMIT_MOVE(r, OPERAND_ADDR_TYPED(to, type), OPERAND_W_TYPED(type));
      const Built built = Build(OpsOf(r));
      const bool apart = to == 0x14 || size == 1;
      bool scratch = false;
      for (const INSTRUCTION_RECORD& i : built.code) scratch = scratch || (i.reg >= 0x0A && i.reg <= 0x0D);
      EXPECT_EQ(scratch, !apart && size > 1) << size << " bytes to " << to << "\n" << built.listing;
      const uint64_t value = 0x12345678 & SizeMask(size);
      std::map<uint16_t, uint8_t> ram;
      Put(ram, 0x10, value, size);
      for (const pic12::RunResult& res : RunBoth(part, built, ram)) {
        ASSERT_TRUE(res.reachedStop) << res.error;
        EXPECT_EQ(Get(res.ram, to, size), ~value & SizeMask(size)) << size << " bytes to " << to << "\n" << built.listing;
      }
    }
  }
}

// A temporary with an explicit bit number 0..31 names that bit of its
// bytes (bit 10 is bit 2 of its second byte).
TEST(MoveRules, ExplicitBitOfATemporary) {
  UseTarget(*pic12::FindPart("16F57"));
  EXPR_RECORD r;
  EXPR_INIT(r);
  OPERAND_RECORD bit = OPERAND_TEMP_TYPED(2, TC_BIT);
  bit.bit = 128 + 10;
  EMIT_MOVE(r, bit, OPERAND_CONST_BIT(1));
  EMIT_MOVE(r, OPERAND_ADDR(0x10), bit);
  const Built built = Build(OpsOf(r));
  const pic12::RunResult res = RunOwn(*pic12::FindPart("16F57"), built, {{0x1E, 0}, {0x1F, 0}, {0x10, 0x55}});
  ASSERT_TRUE(res.reachedStop) << res.error;
  EXPECT_EQ(res.ram[0x1E], 0) << built.listing;  // temporary 2 lives at 0x1E
  EXPECT_EQ(res.ram[0x1F], 4) << built.listing;
  EXPECT_EQ(res.ram[0x10], 1) << built.listing;
}

// Each inline expansion becomes the function's entry label and a code
// block of an expansion; in debugger mode it ends with a NOP.
TEST(CallRules, InlineExpansionEntryBlockAndDebuggerNop) {
  for (const bool debugger : {false, true}) {
    const pic12::Part& part = *pic12::FindPart("16C54");
    UseTarget(part);
    CodegenLinks& t = CodegenHooks();
    t.debugger_mode = debugger;
    NewTables();
    const int32_t inlined = FunctionSymbol("inlined", {{TC_BYTE, 0x1B}});
    {
      EXPR_RECORD r;
      EXPR_INIT(r);
      EMIT_OP(r, OP_ADD, OPERAND_ADDR(0x10), OPERAND_ADDR(0x10), OPERAND_ADDR(0x1B));
      EMIT_OP(r, OP_END_FUNC, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
      PR_TYPE body = OpsOf(r, true);
      body.pop_back();
      FunctionRecordAt(7, inlined, FK_INLINE, body);
    }
    EXPR_RECORD r;
    EXPR_INIT(r);
    EmitCall(r, OPERAND_CONST(inlined), {OPERAND_CONST(3)});
    EmitCall(r, OPERAND_CONST(inlined), {OPERAND_CONST(4)});
    const Built built = Build(OpsOf(r, true));
    int nops = 0;
    for (const INSTRUCTION_RECORD& i : built.code) nops += i.code == IC_NOP;
    EXPECT_EQ(nops, debugger ? 2 : 0) << built.listing;
    std::vector<CODE_BLOCK_RECORD> blocks(CODE_BLOCK_COUNT());
    for (size_t n = 0; n < blocks.size(); ++n) GET_CODE_BLOCK(uint32_t(n + 1), blocks[n]);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NE(blocks[0].start, blocks[1].start);
    // An expansion's block, with the symbol of the function it lies in.
    EXPECT_EQ(blocks[0].flags, 0x8000 | FUNCTION(1).symbol);
    const pic12::RunResult res = RunOwn(part, built, {{0x10, 1}});
    ASSERT_TRUE(res.reachedStop) << res.error;
    EXPECT_EQ(res.ram[0x10], 8) << built.listing;
  }
}

// A signed value moved into a wider place fills exactly the bytes above
// it, in a 3-byte place and through FSR into 2-, 3- and 4-byte places.
TEST(MoveRules, SignExtensionFillsTheUpperBytesOnly) {
  struct Case {
    TYPE_CODE type;
    int size;
    bool viaFsr;
  };
  const Case cases[] = {{TC_3BYTE, 3, false}, {TC_SWORD, 2, true}, {TC_3BYTE, 3, true}, {TC_SDWORD, 4, true}};
  for (const char* name : {"16F57", "16F505"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    for (const Case& c : cases) {
      for (const int8_t value : {int8_t(-2), int8_t(5)}) {
        UseTarget(part);
        const uint16_t to = part.bankCount > 1 ? 0x30 : 0x14;
        EXPR_RECORD r;
        EXPR_INIT(r);
        if (c.viaFsr) EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(to));
        EMIT_OP(r, OP_MOVE_SE, OPERAND_ADDR_TYPED(c.viaFsr ? REG_INDF : to, c.type), OPERAND_ADDR_TYPED(0x10, TC_SBYTE),
                OPERAND_NONE());
        const Built built = Build(OpsOf(r));
        std::map<uint16_t, uint8_t> ram{{0x10, uint8_t(value)}};
        Put(ram, to, 0x77777777, 4);
        ram[to + 4] = 0x77;
        for (const pic12::RunResult& res : RunBoth(part, built, ram)) {
          ASSERT_TRUE(res.reachedStop) << res.error << "\n" << built.listing;
          const std::string where = std::string(name) + " " + std::to_string(c.size) + " bytes" +
                                    (c.viaFsr ? " through FSR" : "") + "\n" + built.listing;
          EXPECT_EQ(Get(res.ram, to, c.size), uint64_t(int64_t(value)) & SizeMask(c.size)) << where;
          for (int k = c.size; k <= 4; ++k) EXPECT_EQ(res.ram[to + k], 0x77) << "byte " << k << " " << where;
        }
      }
    }
  }
}

// A word assembled from two bytes into W and stored next goes straight to
// the store's place, unless that place is one of the parts.
TEST(MoveRules, AssembledWordStoredNextIsWrittenDirectly) {
  for (const uint16_t to : {uint16_t(0x14), uint16_t(0x13)}) {
    UseTarget(*pic12::FindPart("16C54"));
    EXPR_RECORD r;
    EXPR_INIT(r);
    EMIT_OP(r, OP_MOVE_PART, OPERAND_W_TYPED(TC_WORD), OPERAND_ADDR(0x12), OPERAND_ADDR(0x13));
    EMIT_MOVE(r, OPERAND_ADDR_TYPED(to, TC_WORD), OPERAND_W_TYPED(TC_WORD));
    const Built built = Build(OpsOf(r));
    bool scratch = false;
    for (const INSTRUCTION_RECORD& i : built.code) scratch = scratch || (i.reg >= 0x0A && i.reg <= 0x0D);
    EXPECT_EQ(scratch, to == 0x13) << built.listing;
    const pic12::RunResult res = RunOwn(*pic12::FindPart("16C54"), built, {{0x12, 0xAB}, {0x13, 0xCD}});
    ASSERT_TRUE(res.reachedStop) << res.error;
    EXPECT_EQ(Get(res.ram, to, 2), 0xABCDu) << built.listing;
  }
}

// A value of more than four bytes returns its address; a switch on a long
// value compares every byte; a long FILL is a loop that clears exactly its
// range, in any bank.
TEST(CallRules, LargeReturnsLongSwitchesAndFillLoops) {
  for (const char* name : {"16F57", "16F505", "16C54"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    UseTarget(part);
    NewTables();
    const TYPE_CODE large = StructureOfBytes("large", 8);
    const uint16_t low = part.bankCount > 1 ? 0x30 : 0x10;
    EXPR_RECORD r;
    EXPR_INIT(r);
    const uint16_t end = NEW_LABEL(), c1 = NEW_LABEL(), c2 = NEW_LABEL(), def = NEW_LABEL(), out = NEW_LABEL();
    EMIT_OP(r, OP_FILL, OPERAND_NONE(), OPERAND_CONST(low), OPERAND_CONST(low + 10));
    EMIT_OP(r, OP_SWITCH, OPERAND_NONE(), OPERAND_ADDR_TYPED(0x1C, TC_DWORD), OPERAND_NONE());
    EMIT_OP(r, OP_CASE, OPERAND_CONST_DWORD(0x00010005), OPERAND_LABEL(c1), OPERAND_NONE());
    EMIT_OP(r, OP_CASE, OPERAND_CONST_DWORD(0x00020005), OPERAND_LABEL(c2), OPERAND_NONE());
    EMIT_OP(r, OP_DEFAULT, OPERAND_NONE(), OPERAND_LABEL(def), OPERAND_NONE());
    EMIT_LABEL(r, c1);
    EMIT_MOVE(r, OPERAND_ADDR(low + 12), OPERAND_CONST(1));
    EMIT_GOTO(r, out);
    EMIT_LABEL(r, c2);
    EMIT_MOVE(r, OPERAND_ADDR(low + 12), OPERAND_CONST(2));
    EMIT_GOTO(r, out);
    EMIT_LABEL(r, def);
    EMIT_MOVE(r, OPERAND_ADDR(low + 12), OPERAND_CONST(3));
    EMIT_LABEL(r, out);
    EMIT_OP(r, OP_RETURN, OPERAND_ADDR_TYPED(0x14, large), OPERAND_LABEL(end), OPERAND_NONE());
    EMIT_LABEL(r, end);
    const Built built = Build(OpsOf(r, true));
    for (const uint32_t value : {0x00010005u, 0x00020005u, 0x00030005u, 5u}) {
      std::map<uint16_t, uint8_t> ram;
      for (int k = 0; k <= 12; ++k) ram[uint16_t(low + k)] = 0x99;
      Put(ram, 0x1C, value, 4);
      for (const pic12::RunResult& res : RunBoth(part, built, ram)) {
        ASSERT_TRUE(res.reachedStop) << res.error << "\n" << built.listing;
        const std::string where = std::string(name) + "\n" + built.listing;
        EXPECT_EQ(res.ram[low + 12], value == 0x00010005u ? 1 : value == 0x00020005u ? 2 : 3) << where;
        EXPECT_EQ(res.ram[0x0B], 0x14) << where;  // scratch 1: the address
        EXPECT_EQ(res.ram[low + 11], 0x99) << where;
        for (int k = 0; k < 11; ++k) EXPECT_EQ(res.ram[low + k], 0) << "byte " << k << " " << where;
      }
    }
  }
}

// Increments and decrements through FSR of 2- and 4-byte targets (FSR
// back where it was on every path), and of bit fields, whose post forms
// give the field's old value.
TEST(ArithmeticRules, IncrementsThroughFsrAndOfBitFields) {
  const pic12::Part& f505 = *pic12::FindPart("16F505");
  const pic12::Part& f57 = *pic12::FindPart("16F57");
  int n = 0;
  for (const int size : {2, 4}) {
    for (const OP_CODE op : {OP_INC, OP_DEC, OP_INC_POST, OP_DEC_POST}) {
      for (const uint32_t amount : {1u, 3u, 200u}) {
        for (const uint64_t value : {0ull, 0xFFull, 0xFFFFull, 0xFFFFFFFFull, 0x1234FF00ull}) {
          const pic12::Part& part = ++n % 7 == 0 ? f505 : f57;
          UseTarget(part);
          const uint64_t v = value & SizeMask(size);
          const bool inc = op == OP_INC || op == OP_INC_POST, post = op == OP_INC_POST || op == OP_DEC_POST;
          EXPR_RECORD r;
          EXPR_INIT(r);
          EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(0x30));
          EMIT_OP(r, op, OPERAND_ADDR_TYPED(REG_INDF, UnsignedOfWidth(size)), OPERAND_NONE(), OPERAND_CONST(amount));
          if (post) EMIT_MOVE(r, OPERAND_ADDR_TYPED(0x18, UnsignedOfWidth(size)), OPERAND_W_TYPED(UnsignedOfWidth(size)));
          EMIT_MOVE(r, OPERAND_ADDR(0x10), OPERAND_ADDR(REG_INDF));  // FSR must still point at 0x30
          const Built built = Build(OpsOf(r));
          std::map<uint16_t, uint8_t> ram;
          Put(ram, 0x30, v, size);
          const pic12::RunResult res = n % 7 == 0 ? RunGpsim(part, built, ram) : RunOwn(part, built, ram);
          ASSERT_TRUE(res.reachedStop) << res.error;
          const uint64_t after = (inc ? v + amount : v - amount) & SizeMask(size);
          const std::string where = std::string(part.name) + " op " + std::to_string(op) + " by " +
                                    std::to_string(amount) + "\n" + built.listing;
          EXPECT_EQ(Get(res.ram, 0x30, size), after) << where;
          EXPECT_EQ(res.ram[0x10], after & 0xFF) << where;
          if (post) {
            EXPECT_EQ(Get(res.ram, 0x18, size), v) << where;
          }
        }
      }
    }
  }
  // A 3-bit field at bit 2 and a 4-bit field at bit 4 of 0x10.
  for (const auto& [width, position] : {std::pair{3, 2}, std::pair{4, 4}}) {
    for (const OP_CODE op : {OP_INC_POST, OP_DEC_POST, OP_INC}) {
      for (const uint8_t start : {0x00, 0xFF, 0x5A}) {
        UseTarget(f57);
        OPERAND_RECORD field = OPERAND_ADDR_TYPED(0x10, TYPE_CODE(width));
        field.bit = uint8_t(position);
        EXPR_RECORD r;
        EXPR_INIT(r);
        EMIT_OP(r, op, field, OPERAND_NONE(), OPERAND_CONST(1));
        if (op != OP_INC) EMIT_MOVE(r, OPERAND_ADDR(0x11), OPERAND_W());
        const Built built = Build(OpsOf(r));
        const pic12::RunResult res = RunOwn(f57, built, {{0x10, start}, {0x11, 0xEE}});
        ASSERT_TRUE(res.reachedStop) << res.error;
        const int mask = ((1 << width) - 1) << position;
        const int old = (start & mask) >> position;
        const int now = (old + (op == OP_DEC_POST ? -1 : 1)) & ((1 << width) - 1);
        EXPECT_EQ(res.ram[0x10], (start & ~mask) | (now << position)) << built.listing;
        if (op != OP_INC) {
          EXPECT_EQ(res.ram[0x11], old) << built.listing;
        }
      }
    }
  }
}

// Every binary family with one operand reached through FSR (a source, the
// destination, or both in place), over 1-, 2- and 4-byte values; our
// simulator on the 16F57 (8-bit pointers), gpsim on the 16C54 and 16F505.
TEST(IndirectRules, BinaryOpsAndComparesThroughFsr) {
  struct Op {
    OP_CODE op;
    std::function<uint64_t(uint64_t, uint64_t)> f;
  };
  const Op ops[] = {{OP_ADD, [](uint64_t a, uint64_t b) { return a + b; }},
                    {OP_SUB, [](uint64_t a, uint64_t b) { return a - b; }},
                    {OP_BIT_AND, [](uint64_t a, uint64_t b) { return a & b; }},
                    {OP_BIT_OR, [](uint64_t a, uint64_t b) { return a | b; }},
                    {OP_XOR, [](uint64_t a, uint64_t b) { return a ^ b; }},
                    {OP_LESS, [](uint64_t a, uint64_t b) { return uint64_t(a < b); }},
                    {OP_LESS_EQUAL, [](uint64_t a, uint64_t b) { return uint64_t(a <= b); }},
                    {OP_EQUAL, [](uint64_t a, uint64_t b) { return uint64_t(a == b); }}};
  const pic12::Part* parts[] = {pic12::FindPart("16F57"), pic12::FindPart("16C54"), pic12::FindPart("16F505")};
  std::mt19937 rng(17);
  int n = 0;
  for (const Op& o : ops) {
    const bool compare = o.op == OP_LESS || o.op == OP_LESS_EQUAL || o.op == OP_EQUAL;
    for (const int size : {1, 2, 4}) {
      for (int shape = 0; shape < (compare ? 2 : 4); ++shape) {
        for (int rep = 0; rep < 3; ++rep) {
          const pic12::Part& part = *parts[++n % 15 == 0 ? 1 + (n / 15) % 2 : 0];
          UseTarget(part, n % 2 ? 9 : 5);
          const uint16_t pa = part.bankCount > 1 ? 0x30 : 0x10, pb = 0x14, pd = part.bankCount > 1 ? 0x58 : 0x18;
          const TYPE_CODE type = UnsignedOfWidth(size);
          uint64_t a = rng() & SizeMask(size), b = rng() & SizeMask(size);
          if (rep == 0) b = a;
          const auto A = OPERAND_ADDR_TYPED(pa, type), B = OPERAND_ADDR_TYPED(pb, type), D = OPERAND_ADDR_TYPED(pd, type);
          const auto Indf = OPERAND_ADDR_TYPED(REG_INDF, type);
          EXPR_RECORD r;
          EXPR_INIT(r);
          EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(compare || shape == 0 || shape == 3 ? pa : pd));
          if (compare) {
            if (shape == 0) EMIT_OP(r, o.op, OPERAND_NONE(), Indf, B);
            else EMIT_OP(r, o.op, OPERAND_NONE(), B, Indf);
            EmitConditionFlag(r, pb + 4);
          } else {
            switch (shape) {
              case 0: EMIT_OP(r, o.op, D, Indf, B); break;
              case 1: EMIT_OP(r, o.op, Indf, A, B); break;
              case 2:
                EMIT_MOVE(r, Indf, A);
                EMIT_OP(r, o.op, Indf, Indf, B);
                break;
              case 3:
                EMIT_OP(r, o.op, OPERAND_W_TYPED(type), Indf, B);
                EMIT_MOVE(r, D, OPERAND_W_TYPED(type));
                break;
            }
          }
          const Built built = Build(OpsOf(r));
          std::map<uint16_t, uint8_t> ram;
          Put(ram, pa, a, size);
          Put(ram, pb, b, size);
          Put(ram, pd, 0x5A5A5A5A, 4);
          const pic12::RunResult res = n % 15 == 0 ? RunGpsim(part, built, ram) : RunOwn(part, built, ram);
          ASSERT_TRUE(res.reachedStop) << res.error << "\n" << built.listing;
          const std::string where = std::string(part.name) + " op " + std::to_string(o.op) + " size " +
                                    std::to_string(size) + " shape " + std::to_string(shape) + "\n" + built.listing;
          if (compare) {
            const uint64_t holds = shape == 0 ? o.f(a, b) : o.f(b, a);
            EXPECT_EQ(res.ram[pb + 4], holds) << where;
          } else {
            EXPECT_EQ(Get(res.ram, pd, size), o.f(a, b) & SizeMask(size)) << where;
            EXPECT_EQ(Get(res.ram, pb, size), b) << where;
          }
        }
      }
    }
  }
}

// A + or - of 2 or 4 bytes through FSR into the bytes it reads, by an
// unsigned byte (also the very byte FSR points at, read before any byte is
// written), by a value in the scratch bytes and by constants whose carries
// and borrows run through every byte; FSR points into another bank than
// the byte's on the banked part.
TEST(IndirectRules, InPlaceUpdatesThroughFsr) {
  const pic12::Part* parts[] = {pic12::FindPart("16F57"), pic12::FindPart("16F505")};
  const uint64_t targets[] = {0x00FF, 0xFF00FFFF, 0x12345678, 0};
  for (const pic12::Part* part : parts) {
    for (const OP_CODE op : {OP_ADD, OP_SUB}) {
      for (const int size : {2, 4}) {
        for (int shape = 0; shape < 4; ++shape) {
          for (const uint64_t start : targets) {
            UseTarget(*part);
            const TYPE_CODE type = UnsignedOfWidth(size);
            const uint16_t pb = 0x14, pt = shape == 1 ? pb : part->bankCount > 1 ? 0x58 : 0x18;
            const uint64_t t = start & SizeMask(size), b = shape == 1 ? t & 0xFF : 0xC7;
            const auto Indf = OPERAND_ADDR_TYPED(REG_INDF, type);
            OPERAND_RECORD right = OPERAND_ADDR_TYPED(pb, TC_BYTE);
            EXPR_RECORD r;
            EXPR_INIT(r);
            if (shape == 2) {
              right = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, type);
              EMIT_MOVE(r, right, OPERAND_CONST(int32_t(b)));
            } else if (shape == 3) {
              right = OPERAND_CONST_TYPED(0x01FF, type);
            }
            EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(pt));
            EMIT_OP(r, op, Indf, Indf, right);
            const Built built = Build(OpsOf(r));
            std::map<uint16_t, uint8_t> ram;
            Put(ram, pt, t, size);
            if (shape == 0) Put(ram, pb, b, 1);
            const uint64_t by = shape == 3 ? 0x01FF : b;
            const uint64_t expected = (op == OP_ADD ? t + by : t - by) & SizeMask(size);
            for (const pic12::RunResult& res : RunBoth(*part, built, ram)) {
              ASSERT_TRUE(res.reachedStop) << res.error << "\n" << built.listing;
              EXPECT_EQ(Get(res.ram, pt, size), expected)
                  << part->name << " op " << int(op) << " size " << size << " shape " << shape << "\n" << built.listing;
            }
          }
        }
      }
    }
  }
}

// A computed jump takes the page bits from the target's high byte before
// it writes PCL: a label's address stored as data and jumped to, from
// every page of a 4-page part and of a 2-page part.
TEST(CallRules, ComputedJumpReachesItsTargetInEveryPage) {
  for (const char* name : {"16F57", "12F509"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    for (int page = 0; page < part.Pages(); ++page) {
      UseTarget(part);
      EXPR_RECORD r;
      EXPR_INIT(r);
      const uint16_t target = NEW_LABEL();
      OPERAND_RECORD address = OPERAND_LABEL(target);
      address.type = TC_WORD;
      EMIT_MOVE(r, OPERAND_ADDR_TYPED(0x1C, TC_WORD), address);
      EMIT_OP(r, OP_DISP, OPERAND_ADDR_TYPED(0x1C, TC_WORD), OPERAND_NONE(), OPERAND_NONE());
      EMIT_MOVE(r, OPERAND_ADDR(0x18), OPERAND_CONST(1));
      EMIT_LABEL(r, target);
      EMIT_MOVE(r, OPERAND_ADDR(0x19), OPERAND_CONST(2));
      const Built built = Build(OpsOf(r, true), page);
      for (const pic12::RunResult& res : RunBoth(part, built, {{0x18, 0}, {0x19, 0}})) {
        ASSERT_TRUE(res.reachedStop) << name << " page " << page << " " << res.error << " pc " << res.pc << "\n"
                                     << built.listing;
        EXPECT_EQ(res.ram[0x18], 0) << name << " page " << page << "\n" << built.listing;
        EXPECT_EQ(res.ram[0x19], 2) << name << " page " << page << "\n" << built.listing;
      }
    }
  }
}

// Bit fields as shift source and destination: the field is loaded
// right-aligned and the result stored into the field alone.
TEST(ShiftRules, BitFieldsInAndOut) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  for (const uint8_t x : {0x00, 0xFF, 0xA5, 0x5A}) {
    UseTarget(part);
    OPERAND_RECORD field = OPERAND_ADDR_TYPED(0x10, TYPE_CODE(3));
    field.bit = 2;  // bits 2..4
    EXPR_RECORD r;
    EXPR_INIT(r);
    EMIT_OP(r, OP_SHIFT_LEFT, OPERAND_ADDR(0x11), field, OPERAND_CONST(2));
    EMIT_OP(r, OP_SHIFT_RIGHT, field, OPERAND_ADDR(0x12), OPERAND_CONST(5));
    const Built built = Build(OpsOf(r, true));
    const pic12::RunResult res = RunOwn(part, built, {{0x10, x}, {0x11, 0}, {0x12, uint8_t(~x)}});
    ASSERT_TRUE(res.reachedStop) << res.error;
    EXPECT_EQ(res.ram[0x11], ((x >> 2) & 7) << 2) << built.listing;
    EXPECT_EQ(res.ram[0x10], (x & ~0x1C) | ((uint8_t(~x) >> 5) << 2)) << built.listing;
  }
}

// ==0 of a wider value looks at every byte (0x0100 is not zero), in a
// register, through FSR and in W.
TEST(CompareRules, ZeroTestOfWiderValuesSeesEveryByte) {
  for (const char* name : {"16F57", "16F505"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    for (const int size : {2, 4}) {
      for (const uint32_t value : {0u, 1u, 0x100u, 0x01000000u, 0x80000000u}) {
        for (int shape = 0; shape < 3; ++shape) {
          UseTarget(part);
          const TYPE_CODE type = UnsignedOfWidth(size);
          const uint16_t at = 0x30, result = 0x18;
          EXPR_RECORD r;
          EXPR_INIT(r);
          const uint16_t zero = NEW_LABEL(), done = NEW_LABEL();
          OPERAND_RECORD tested = OPERAND_ADDR_TYPED(at, type);
          if (shape == 1) {
            EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(at));
            tested = OPERAND_ADDR_TYPED(REG_INDF, type);
          } else if (shape == 2) {
            EMIT_MOVE(r, OPERAND_W_TYPED(type), tested);
            tested = OPERAND_W_TYPED(type);
          }
          EMIT_OP(r, OP_EQUAL_ZERO, tested, OPERAND_LABEL(0), OPERAND_LABEL(zero));
          EMIT_MOVE(r, OPERAND_ADDR(result), OPERAND_CONST(1));
          EMIT_GOTO(r, done);
          EMIT_LABEL(r, zero);
          EMIT_MOVE(r, OPERAND_ADDR(result), OPERAND_CONST(2));
          if (shape == 1) EMIT_MOVE(r, OPERAND_ADDR(result + 1), OPERAND_ADDR(REG_INDF));
          EMIT_LABEL(r, done);
          const Built built = Build(OpsOf(r));
          std::map<uint16_t, uint8_t> ram;
          Put(ram, at, value, 4);
          ram[result + 1] = 0x77;
          const bool viaGpsim = value == 0x100u && shape != 2;
          for (const pic12::RunResult& res :
               viaGpsim ? RunBoth(part, built, ram) : std::vector<pic12::RunResult>{RunOwn(part, built, ram)}) {
            ASSERT_TRUE(res.reachedStop) << res.error;
            const bool isZero = (value & SizeMask(size)) == 0;
            EXPECT_EQ(res.ram[result], isZero ? 2 : 1) << name << " value " << value << " size " << size << " shape "
                                                       << shape << "\n" << built.listing;
            if (shape == 1 && isZero) {
              EXPECT_EQ(res.ram[result + 1], 0) << "FSR back at the first byte\n" << built.listing;
            }
          }
        }
      }
    }
  }
}

// A signed value widened into W takes its sign from the source (W holds
// only its low byte), from a register and through FSR.
TEST(MoveRules, SignExtensionIntoW) {
  for (const char* name : {"16F57", "16F505"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    for (const auto& [from, to] : {std::pair{TC_SBYTE, TC_SWORD}, std::pair{TC_SBYTE, TC_SDWORD},
                                   std::pair{TC_SWORD, TC_SDWORD}}) {
      for (const bool viaFsr : {false, true}) {
        for (const uint32_t value : {0xFF80u, 0x0042u, 0x807Fu}) {
          UseTarget(part);
          const int fs = CG_TYPE_SIZE(TYPE_CODE(from)), ts = CG_TYPE_SIZE(TYPE_CODE(to));
          EXPR_RECORD r;
          EXPR_INIT(r);
          if (viaFsr) EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(0x30));
          EMIT_MOVE(r, OPERAND_W_TYPED(TYPE_CODE(to)), OPERAND_ADDR_TYPED(viaFsr ? REG_INDF : 0x30, TYPE_CODE(from)));
          EMIT_MOVE(r, OPERAND_ADDR_TYPED(0x18, TYPE_CODE(to)), OPERAND_W_TYPED(TYPE_CODE(to)));
          const Built built = Build(OpsOf(r));
          std::map<uint16_t, uint8_t> ram;
          Put(ram, 0x30, value, 2);
          const uint64_t expected = uint64_t(fs == 1 ? int64_t(int8_t(value)) : int64_t(int16_t(value))) & SizeMask(ts);
          for (const pic12::RunResult& res :
               viaFsr && value == 0xFF80u ? RunBoth(part, built, ram) : std::vector<pic12::RunResult>{RunOwn(part, built, ram)}) {
            ASSERT_TRUE(res.reachedStop) << res.error;
            EXPECT_EQ(Get(res.ram, 0x18, ts), expected) << name << " " << fs << " to " << ts << " bytes"
                                                        << (viaFsr ? " through FSR" : "") << "\n" << built.listing;
          }
        }
      }
    }
  }
}

// Relations between operands of different sizes and signedness compare
// the values (a negative signed value is below every unsigned one).
TEST(CompareRules, MixedSizesAndSignednessCompareByValue) {
  struct Type {
    TYPE_CODE code;
    int size;
    bool isSigned;
  };
  const Type types[] = {{TC_BYTE, 1, false}, {TC_SBYTE, 1, true}, {TC_WORD, 2, false},
                        {TC_SWORD, 2, true}, {TC_DWORD, 4, false}, {TC_SDWORD, 4, true}};
  const auto valueOf = [](uint64_t raw, const Type& t) {
    raw &= SizeMask(t.size);
    return t.isSigned && (raw >> (8 * t.size - 1)) ? int64_t(raw) - int64_t(SizeMask(t.size)) - 1 : int64_t(raw);
  };
  const pic12::Part& part = *pic12::FindPart("16F57");
  std::mt19937 rng(5);
  int n = 0;
  for (const Type& lt : types) {
    for (const Type& rt : types) {
      if (lt.code == rt.code) continue;
      for (const OP_CODE op : {OP_LESS, OP_LESS_EQUAL, OP_EQUAL}) {
        for (int shape = 0; shape < 5; ++shape) {  // registers, constant right, constant left, W left, W and constant
          for (int rep = 0; rep < 4; ++rep, ++n) {
            uint64_t a = rng(), b = rng();
            if (rep == 1) a = b;
            if (rep == 2) a |= 0x80ull << (8 * (lt.size - 1));
            if (rep == 3) b &= 0x7F;
            const int64_t av = valueOf(a, lt), bv = valueOf(b, rt);
            const bool anySigned = lt.isSigned || rt.isSigned;
            const OP_CODE code = !anySigned || op == OP_EQUAL ? op : op == OP_LESS ? OP_CODE(OP_LESS_SIGNED) : OP_CODE(OP_LESS_EQUAL_SIGNED);
            if (op == OP_EQUAL && lt.isSigned != rt.isSigned) continue;  // == compares bit patterns
            // A long in W fills the scratch bytes: a shorter signed value has no room to widen.
            if (shape == 3 && lt.size == 4 && rt.isSigned && rt.size < 4) continue;
            const bool holds = op == OP_LESS ? av < bv : op == OP_LESS_EQUAL ? av <= bv : av == bv;
            UseTarget(part, n % 2 ? 9 : 5);
            EXPR_RECORD r;
            EXPR_INIT(r);
            const auto A = OPERAND_ADDR_TYPED(0x10, lt.code), B = OPERAND_ADDR_TYPED(0x14, rt.code);
            const auto KA = OPERAND_CONST_TYPED(int32_t(av), lt.code), KB = OPERAND_CONST_TYPED(int32_t(bv), rt.code);
            if (shape >= 3) EMIT_MOVE(r, OPERAND_W_TYPED(lt.code), A);
            EMIT_OP(r, code, OPERAND_NONE(), shape == 2 ? KA : shape >= 3 ? OPERAND_W_TYPED(lt.code) : A,
                    shape == 1 || shape == 4 ? KB : B);
            EmitConditionFlag(r, 0x18);
            const Built built = Build(OpsOf(r));
            std::map<uint16_t, uint8_t> ram;
            Put(ram, 0x10, a, lt.size);
            Put(ram, 0x14, b, rt.size);
            const pic12::RunResult res = RunOwn(part, built, ram);
            ASSERT_TRUE(res.reachedStop) << res.error;
            EXPECT_EQ(res.ram[0x18], holds ? 1 : 0)
                << av << (op == OP_LESS ? " < " : op == OP_LESS_EQUAL ? " <= " : " == ") << bv << " types " << lt.code
                << "/" << rt.code << " shape " << shape << "\n" << built.listing;
          }
        }
      }
    }
  }
}

// Arithmetic and logic with a bit field as source and as destination: the
// field is read right-aligned and only its bits of the register change.
TEST(ArithmeticRules, BitFieldSourcesAndDestinations) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  struct Op {
    OP_CODE op;
    std::function<int(int, int)> f;
  };
  const Op ops[] = {{OP_ADD, [](int a, int b) { return a + b; }}, {OP_SUB, [](int a, int b) { return a - b; }},
                    {OP_BIT_AND, [](int a, int b) { return a & b; }}, {OP_BIT_OR, [](int a, int b) { return a | b; }},
                    {OP_XOR, [](int a, int b) { return a ^ b; }}};
  for (const Op& o : ops) {
    for (const uint8_t reg : {0x00, 0xFF, 0x6B}) {
      for (const uint8_t b : {0, 3, 0xF5}) {
        UseTarget(part);
        OPERAND_RECORD field = OPERAND_ADDR_TYPED(0x10, TYPE_CODE(3));
        field.bit = 3;  // bits 3..5
        EXPR_RECORD r;
        EXPR_INIT(r);
        EMIT_OP(r, o.op, OPERAND_ADDR(0x11), field, OPERAND_ADDR(0x12));  // byte := field op b
        EMIT_OP(r, o.op, field, field, OPERAND_ADDR(0x12));              // field := field op b
        const Built built = Build(OpsOf(r, true));
        const pic12::RunResult res = RunOwn(part, built, {{0x10, reg}, {0x12, b}});
        ASSERT_TRUE(res.reachedStop) << res.error;
        const int value = (reg >> 3) & 7;
        EXPECT_EQ(res.ram[0x11], o.f(value, b) & 0xFF) << int(o.op) << "\n" << built.listing;
        EXPECT_EQ(res.ram[0x10], (reg & ~0x38) | ((o.f(value, b) & 7) << 3)) << int(o.op) << "\n" << built.listing;
      }
    }
  }
}

namespace {

// What the ops of a random program leave in RAM, worked out on the host:
// moves, the bitwise and additive ops, shifts, complements, increments,
// unsigned relations with their bit test, ==0, labels and GOTOs written as
// machine code; FSR and INDF; temporaries at 0x1C + n as the rig puts them.
std::map<uint16_t, uint8_t> InterpretOps(const PR_TYPE& ops, std::map<uint16_t, uint8_t> ram,
                                      const PR_TYPE* callee = nullptr) {
  uint32_t w = 0;
  const auto size = [](const OPERAND_RECORD& o) { return int(CG_TYPE_SIZE(o.type)); };
  const auto at = [&](const OPERAND_RECORD& o) {
    if (o.kind == OK_DYN) return uint16_t(0x1C + o.value);
    return o.value == REG_INDF ? uint16_t(ram[REG_FSR]) : uint16_t(o.value);
  };
  const auto read = [&](const OPERAND_RECORD& o) -> uint32_t {
    if (o.kind == OK_CONST) return uint32_t(o.value) & uint32_t(SizeMask(size(o)));
    if (o.kind == OK_W) return w & uint32_t(SizeMask(size(o)));
    uint32_t v = 0;
    for (int k = size(o) - 1; k >= 0; --k) v = v << 8 | ram[uint16_t(at(o) + k)];
    return v;
  };
  const auto write = [&](const OPERAND_RECORD& o, uint32_t v) {
    if (o.kind == OK_W) {
      w = v;
      return;
    }
    const uint16_t base = at(o);
    for (int k = 0; k < size(o); ++k) ram[uint16_t(base + k)] = uint8_t(v >> (8 * k));
  };
  const auto jump = [&](uint16_t label) {
    for (size_t i = 1; i < ops.size(); ++i) {
      if (ops[i].label == label) return i;
    }
    ADD_FAILURE() << "label " << label << " missing";
    return ops.size();
  };
  for (size_t i = 1, steps = 0; i < ops.size() && steps < 100000; ++steps) {
    const OP_RECORD& op = ops[i];
    const uint32_t a = op.operand2.kind ? read(op.operand2) : 0, b = op.operand3.kind ? read(op.operand3) : 0;
    switch (op.op_code) {
      case OP_MOVE: write(op.operand1, a); break;
      case OP_MOVE_SE: {
        const int bits = 8 * size(op.operand2);
        write(op.operand1, (a >> (bits - 1)) & 1 ? a | ~uint32_t(SizeMask(size(op.operand2))) : a);
        break;
      }
      case OP_ADD: write(op.operand1, a + b); break;
      case OP_SUB: write(op.operand1, a - b); break;
      case OP_BIT_AND: write(op.operand1, a & b); break;
      case OP_BIT_OR: write(op.operand1, a | b); break;
      case OP_XOR: write(op.operand1, a ^ b); break;
      case OP_DEC: write(op.operand1, read(op.operand1) - b); break;
      case OP_INC: write(op.operand1, read(op.operand1) + b); break;
      case OP_NOT: write(op.operand1, ~a); break;
      case OP_SHIFT_LEFT: write(op.operand1, b >= 32 ? 0 : a << b); break;
      case OP_SHIFT_RIGHT: write(op.operand1, b >= 32 ? 0 : a >> b); break;
      case OP_LESS: case OP_LESS_EQUAL: case OP_EQUAL: case OP_NOT_EQUAL: case OP_LESS_SIGNED:
      case OP_LESS_EQUAL_SIGNED: {
        const auto value = [&](uint32_t v, const OPERAND_RECORD& o) {
          const int bits = 8 * size(o);
          return CG_IS_SIGNED(o.type) && (v >> (bits - 1)) ? int64_t(v) - (int64_t(1) << bits) : int64_t(v);
        };
        const int64_t x = value(a, op.operand2), y = value(b, op.operand3);
        const bool holds = op.op_code == OP_LESS || op.op_code == OP_LESS_SIGNED ? x < y
                           : op.op_code == OP_LESS_EQUAL || op.op_code == OP_LESS_EQUAL_SIGNED ? x <= y
                           : op.op_code == OP_EQUAL ? x == y : x != y;
        const OP_RECORD& test = ops[i + 1];  // a BIT TEST: operand 3 when it holds, operand 2 when not
        i = jump(uint16_t(holds ? test.operand3.value : test.operand2.value));
        continue;
      }
      case OP_EQUAL_ZERO:
        if ((read(op.operand1) & 0xFF) != 0) {
          i = jump(uint16_t(op.operand2.value));
          continue;
        }
        break;
      case OP_MACH_CODE:
        if (op.operand2.value == IC_GOTO_LABEL) {
          i = jump(uint16_t(op.operand3.value));
          continue;
        }
        break;
      case OP_SWITCH: {
        const uint32_t v = read(op.operand2);
        size_t k = i + 1, to = 0;
        for (; k < ops.size() && (ops[k].op_code == OP_CASE || ops[k].op_code == OP_DEFAULT); ++k) {
          if (to == 0 && (ops[k].op_code == OP_DEFAULT || uint32_t(ops[k].operand1.value) == v))
            to = jump(uint16_t(ops[k].operand2.value));
        }
        i = to ? to : k;
        continue;
      }
      case OP_FUNCTION:
        // The one function a program calls (no arguments), up to its End Func.
        if (callee) ram = InterpretOps(*callee, ram);
        while (i < ops.size() && ops[i].op_code != OP_END_FUNC) ++i;
        break;
      default: break;
    }
    ++i;
  }
  return ram;
}

}  // namespace

// Random straight-line programs (moves, arithmetic, logic, shifts and
// increments over registers in two banks, temporaries, W and FSR) leave
// the same RAM at every optimisation level: the clean-up and the W and
// bank tracking change the code, never what it does.
TEST(PeepholeRules, RandomProgramsRunAlikeAtEveryLevel) {
  const pic12::Part* parts[] = {pic12::FindPart("16F57"), pic12::FindPart("16F505"), pic12::FindPart("16C54")};
  std::mt19937 rng(1234);
  // Places share all their bytes or none (a partial overlap needs a union
  // or a cast; the byte loops do not order their accesses for it).
  const uint16_t places[] = {0x10, 0x14, 0x18, 0x30, 0x34, 0x50};
  const OP_CODE binary[] = {OP_ADD, OP_SUB, OP_BIT_AND, OP_BIT_OR, OP_XOR};
  for (int program = 0; program < 600; ++program) {
    RESET_LABELS();  // each program is a compile of its own
    const pic12::Part& part = *parts[program / 2 % 3];
    // A part with one bank folds the places into 0x10..0x1F.
    const auto cell = [&](uint16_t at) { return part.bankCount > 1 ? at : uint16_t(0x10 | (at & 0x0F)); };
    std::vector<uint16_t> cells;
    for (uint16_t at = 0x10; at < 0x58; ++at) {
      if ((at & 0x10 || at >= 0x50) && cell(at) == at) cells.push_back(at);
    }
    EXPR_RECORD r;
    EXPR_INIT(r);
    std::vector<uint32_t> statements;
    uint32_t scr = 1;
    // Temporaries live within a statement: programs that use them are one.
    const bool oneStatement = program % 2 == 0;
    for (int i = 0; i < 14; ++i) {
      const TYPE_CODE type = rng() % 4 == 0 ? TC_DWORD : rng() % 3 == 0 ? TC_WORD : TC_BYTE;
      bool indfUsed = false;  // one operand per op at most goes through FSR
      const auto place = [&] {
        const int k = rng() % 8;
        if (k == 6 && oneStatement && type != TC_DWORD) return OPERAND_TEMP_TYPED(1, type);
        if (k == 7 && !indfUsed) {
          indfUsed = true;
          return OPERAND_ADDR_TYPED(REG_INDF, type);
        }
        return OPERAND_ADDR_TYPED(cell(places[k % 6]), type);
      };
      const OPERAND_RECORD d = place(), a = place();
      const OPERAND_RECORD b = rng() % 3 == 0 ? OPERAND_CONST_TYPED(int32_t(rng() % 300), type) : place();
      // FSR lives within a statement: each use loads it.
      if (indfUsed) EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(cell(0x34)));
      switch (rng() % 8) {
        case 7: {
          // A signed value widened.
          const OPERAND_RECORD from = a.kind == OK_ADDR && a.value == REG_INDF ? OPERAND_ADDR(cell(places[rng() % 6])) : a;
          EMIT_OP(r, OP_MOVE_SE, OPERAND_ADDR_TYPED(cell(places[rng() % 6]), rng() % 2 ? TC_SDWORD : TC_SWORD),
                  OPERAND_ADDR_TYPED(uint16_t(from.kind == OK_ADDR ? from.value : places[0]), TC_SBYTE), OPERAND_NONE());
          break;
        }
        case 6:
          if (type != TC_DWORD) {
            // By a count in a register.
            EMIT_OP(r, rng() % 2 ? OP_SHIFT_LEFT : OP_SHIFT_RIGHT, d, a, OPERAND_ADDR(cell(places[rng() % 6])));
            break;
          }
          [[fallthrough]];
        case 0: EMIT_MOVE(r, d, a); break;
        case 1:
          EMIT_OP(r, binary[rng() % 5], OPERAND_W_TYPED(type), a, b);
          EMIT_MOVE(r, d, OPERAND_W_TYPED(type));
          break;
        case 2: EMIT_OP(r, binary[rng() % 5], d, a, b); break;
        case 3: EMIT_OP(r, rng() % 2 ? OP_SHIFT_LEFT : OP_SHIFT_RIGHT, d, a, OPERAND_CONST(int(rng() % 10))); break;
        case 4: EMIT_OP(r, rng() % 2 ? OP_INC : OP_DEC, d.value == 0 && d.kind == OK_ADDR ? a : d, OPERAND_NONE(),
                        OPERAND_CONST(int(1 + rng() % 3))); break;
        case 5: EMIT_OP(r, OP_NOT, OPERAND_W_TYPED(type), a, OPERAND_NONE()); EMIT_MOVE(r, d, OPERAND_W_TYPED(type)); break;
      }
      while (statements.size() < r.op_count) statements.push_back(scr);
      if (!oneStatement && rng() % 2) ++scr;
    }
    PR_TYPE ops = OpsOf(r);
    for (size_t i = 1; i + 1 < ops.size(); ++i) ops[i].source_reference = statements[i - 1];
    std::map<uint16_t, uint8_t> ram;
    const auto value = [&] { return rng() % 3 == 0 ? uint8_t(0) : uint8_t(rng()); };
    for (const uint16_t at : cells) ram[at] = value();
    std::vector<uint8_t> first;
    std::string firstListing;
    for (const uint16_t level : {0, 5, 7, 9}) {
      UseTarget(part, level);
      Built built;
      try {
        built = Build(ops);
      } catch (const Ecerror& e) {
        FAIL() << e.what();
      }
      pic12::RunResult res = RunOwn(part, built, ram);
      ASSERT_TRUE(res.reachedStop) << res.error;
      std::vector<uint8_t> state;
      for (const uint16_t at : cells) {
        if (at < 0x1C || at >= 0x20) state.push_back(res.ram[at]);  // temporaries may differ
      }
      if (level == 0) {
        // g++ works the program out too.
        std::map<uint16_t, uint8_t> expected = InterpretOps(ops, ram);
        for (const uint16_t at : cells) {
          ASSERT_EQ(res.ram[at], expected[at]) << "program " << program << " byte " << at << "\n" << built.listing
                                               << "\nops:\n" << OpsText(ops);
        }
      }
      if (level == 0) {
        first = state;
        firstListing = built.listing;
      } else {
        EXPECT_EQ(state, first) << "program " << program << " level " << level << "\n" << built.listing
                                << "\nat level 0:\n" << firstListing;
      }
    }
  }
}

// Random programs with branches and counted loops over registers in
// several banks leave the same RAM at every optimisation level: label
// banks, jumps retargeted behind bank selects and the skip rules keep
// what the code does.
TEST(PeepholeRules, RandomBranchingProgramsRunAlikeAtEveryLevel) {
  const pic12::Part* parts[] = {pic12::FindPart("16F57"), pic12::FindPart("16F505"), pic12::FindPart("12F509")};
  std::mt19937 rng(4321);
  const uint16_t places[] = {0x10, 0x12, 0x31, 0x33, 0x52, 0x75};  // 0x52/0x75 in banks 2 and 3 where there are
  const OP_CODE binary[] = {OP_ADD, OP_SUB, OP_BIT_AND, OP_BIT_OR, OP_XOR};
  const OP_CODE relations[] = {OP_LESS, OP_LESS_EQUAL, OP_EQUAL, OP_NOT_EQUAL};
  for (int program = 0; program < 600; ++program) {
    RESET_LABELS();
    NewTables();
    const pic12::Part& part = *parts[program % 3];
    EXPR_RECORD r;
    EXPR_INIT(r);
    std::vector<uint32_t> statements;
    uint32_t scr = 1;
    const auto endStatement = [&] {
      while (statements.size() < r.op_count) statements.push_back(scr);
      if (rng() % 2) ++scr;
    };
    const auto place = [&](TYPE_CODE type) {
      const uint16_t at = places[rng() % 6];
      return OPERAND_ADDR_TYPED(part.bankCount > 2 || at < 0x50 ? at : uint16_t(at - 0x40), type);
    };
    const auto straightInto = [&](EXPR_RECORD& r) {
      const TYPE_CODE type = rng() % 3 == 0 ? TC_WORD : TC_BYTE;
      OPERAND_RECORD b = rng() % 3 == 0 ? OPERAND_CONST_TYPED(int32_t(rng() % 300), type) : place(type);
      if (rng() % 3 == 0) {
        // Through FSR (loaded in the same statement).
        EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(place(TC_BYTE).value));
        b = OPERAND_ADDR_TYPED(REG_INDF, type);
      }
      if (rng() % 2) {
        EMIT_OP(r, binary[rng() % 5], place(type), place(type), b);
      } else {
        EMIT_OP(r, binary[rng() % 5], OPERAND_W_TYPED(type), place(type), b);
        EMIT_MOVE(r, place(type), OPERAND_W_TYPED(type));
      }
    };
    const auto straight = [&] { straightInto(r); };
    // The function the program calls: a statement or two of its own.
    EXPR_RECORD c;
    EXPR_INIT(c);
    straightInto(c);
    straightInto(c);
    const PR_TYPE calleeOps = OpsOf(c);
    int calls = 0;
    for (int block = 0; block < 6; ++block) {
      switch (rng() % 5) {
        case 4: {
          // switch (v) { case a: ...; case b: ...; default: ... }
          const TYPE_CODE types[] = {TC_BYTE, TC_WORD, TC_DWORD};
          const TYPE_CODE type = types[rng() % 3];
          const uint32_t mask = uint32_t(SizeMask(CG_TYPE_SIZE(type)));
          const uint16_t a = NEW_LABEL(), b = NEW_LABEL(), other = NEW_LABEL(), e = NEW_LABEL();
          EMIT_OP(r, OP_SWITCH, OPERAND_NONE(), place(type), OPERAND_NONE());
          // Zero bytes are common in RAM: cases near 0 and near a random value.
          EMIT_OP(r, OP_CASE, OPERAND_CONST_TYPED(int32_t(rng() % 3 & mask), type), OPERAND_LABEL(a), OPERAND_NONE());
          EMIT_OP(r, OP_CASE, OPERAND_CONST_TYPED(int32_t(rng() & mask & ~0xFFu), type), OPERAND_LABEL(b),
                  OPERAND_NONE());
          if (rng() % 2) EMIT_OP(r, OP_DEFAULT, OPERAND_NONE(), OPERAND_LABEL(other), OPERAND_NONE());
          else EMIT_GOTO(r, e);
          endStatement();
          for (const uint16_t label : {a, b, other}) {
            EMIT_LABEL(r, label);
            straight();
            EMIT_GOTO(r, e);
            endStatement();
          }
          EMIT_LABEL(r, e);
          break;
        }
        case 3: {
          // A call, now and then followed by a jump over some code.
          ++calls;
          EmitCall(r, OPERAND_CONST(Callee(2)), {});
          if (rng() % 2) {
            const uint16_t over = NEW_LABEL();
            EMIT_GOTO(r, over);
            straight();
            EMIT_LABEL(r, over);
          }
          break;
        }
        case 0: straight(); break;
        case 1: {
          // if (a REL b) { ... } else { ... }
          const TYPE_CODE types[] = {TC_BYTE, TC_WORD, TC_SBYTE, TC_SWORD, TC_DWORD, TC_SDWORD};
          const TYPE_CODE type = types[rng() % 6];
          const bool isSigned = CG_IS_SIGNED(type);
          const uint16_t t = NEW_LABEL(), f = NEW_LABEL(), e = NEW_LABEL();
          const OPERAND_RECORD b = rng() % 2 ? OPERAND_CONST_TYPED(int32_t(rng() % 256) - (isSigned ? 128 : 0), type)
                                             : place(type);
          OP_CODE relation = relations[rng() % 4];
          if (isSigned && relation == OP_LESS) relation = OP_LESS_SIGNED;
          if (isSigned && relation == OP_LESS_EQUAL) relation = OP_LESS_EQUAL_SIGNED;
          OPERAND_RECORD left = place(type);
          if (rng() % 3 == 0) {
            EMIT_MOVE(r, OPERAND_W_TYPED(type), left);
            left = OPERAND_W_TYPED(type);
          } else if (rng() % 3 == 0 && b.kind != OK_W) {
            EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(left.value));
            left = OPERAND_ADDR_TYPED(REG_INDF, type);
          }
          EMIT_OP(r, relation, OPERAND_NONE(), left, b);
          EMIT_OP(r, OP_BIT_TEST, OPERAND_NONE(), OPERAND_LABEL(f), OPERAND_LABEL(t));
          endStatement();
          EMIT_LABEL(r, t);
          straight();
          endStatement();
          EMIT_GOTO(r, e);
          EMIT_LABEL(r, f);
          straight();
          endStatement();
          EMIT_LABEL(r, e);
          break;
        }
        case 2: {
          // for (c = n; c != 0; --c) { ... } with c in a bank of its own
          const uint16_t loop = NEW_LABEL();
          const OPERAND_RECORD counter = OPERAND_ADDR(part.bankCount > 2 ? 0x7E : 0x3E);
          EMIT_MOVE(r, counter, OPERAND_CONST(int32_t(1 + rng() % 3)));
          endStatement();
          EMIT_LABEL(r, loop);
          straight();
          endStatement();
          EMIT_OP(r, OP_DEC, counter, OPERAND_NONE(), OPERAND_CONST(1));
          EMIT_OP(r, OP_EQUAL_ZERO, counter, OPERAND_LABEL(loop), OPERAND_LABEL(0));
          break;
        }
      }
      endStatement();
    }
    EMIT_MOVE(r, OPERAND_ADDR(0x11), OPERAND_CONST(0xE7));  // the end is reached
    endStatement();
    PR_TYPE ops = OpsOf(r);
    for (size_t i = 1; i + 1 < ops.size(); ++i) ops[i].source_reference = statements[i - 1];
    std::map<uint16_t, uint8_t> ram;
    // The banked registers of the part, not the mirrors of 0..0x0F.
    const uint16_t ramEnd = uint16_t(0x20 * part.bankCount);
    for (uint16_t at = 0x10; at < ramEnd; ++at) {
      if (at & 0x10) ram[at] = rng() % 2 ? uint8_t(0) : uint8_t(rng());  // zero bytes make bytes compare equal
    }
    std::vector<uint8_t> first;
    std::string firstListing;
    const int calleePage = int(rng() % part.Pages());
    for (const uint16_t level : {0, 5, 7, 8, 9}) {
      UseTarget(part, level);
      std::vector<FunctionSpec> functions(2);
      functions[0].ops = ops;
      functions[1].ops = calleeOps;
      functions[1].page = calleePage;
      functions[1].calledByJump = calls == 1;  // one call site: in by GOTO, back by a return jump
      Built built;
      try {
        built = BuildProgram(functions);
      } catch (const Ecerror& e) {
        std::string dump;
        for (int p = 0; p < part.Pages(); ++p) {
          const PAGE_IMAGE& image = PAGE_IMAGES()[p];
          for (int o = 0; o < image.used; ++o)
            dump += std::to_string(p * 512 + o) + ": " + std::to_string(image.words[o].code) + " " +
                    std::to_string(image.words[o].operand) + "\n";
          for (const auto& l : image.labels) dump += "L" + std::to_string(l.first) + "@" + std::to_string(l.second) + " ";
          dump += "\n";
        }
        FAIL() << e.what() << " level " << level << " page " << calleePage << "\n" << dump << OpsText(calleeOps);
      }
      if (built.code.size() > 400) break;  // main must fit its page (the rig does not split it)
      const pic12::RunResult res = RunOwn(part, built, ram);
      ASSERT_TRUE(res.reachedStop) << "program " << program << " level " << level << " pc " << res.pc << " "
                                   << res.error << "\n" << built.listing;
      if (program % 100 == 1 && level == 9 && !part.gpsimName.empty()) {
        // Now and then gpsim runs the same words.
        const pic12::RunResult other = RunGpsim(part, built, ram);
        ASSERT_TRUE(other.reachedStop) << other.error;
        for (uint16_t at = 0x10; at < ramEnd; ++at) {
          if (at & 0x10) {
            EXPECT_EQ(other.ram[at], res.ram[at]) << "gpsim, program " << program << " byte " << at;
          }
        }
      }
      std::vector<uint8_t> state;
      for (uint16_t at = 0x10; at < ramEnd; ++at) {
        if (at & 0x10) state.push_back(res.ram[at]);
      }
      if (level == 0) {
        first = state;
        firstListing = built.listing;
        // g++ works the program out too.
        std::map<uint16_t, uint8_t> expected = InterpretOps(ops, ram, &calleeOps);
        for (uint16_t at = 0x10; at < ramEnd; ++at) {
          if (at & 0x10) {
            ASSERT_EQ(res.ram[at], expected[at]) << "program " << program << " byte " << at << "\n" << built.listing
                                                 << "\nops:\n" << OpsText(ops);
          }
        }
      } else {
        EXPECT_EQ(state, first) << "program " << program << " level " << level << "\n" << built.listing
                                << "\nat level 0:\n" << firstListing << "\nops:\n" << OpsText(ops);
      }
    }
  }
}

// The W an FSR step back leaves (MOVLW -3) is not taken for a later load of
// the same constant: the clean-up removes a step back that no later access
// through FSR in the statement needs.
TEST(PeepholeRules, FsrStepBackLeavesNoWForLaterLoads) {
  for (const uint16_t level : {5, 9}) {
    const pic12::Part& part = *pic12::FindPart("16F57");
    UseTarget(part, level);
    EXPR_RECORD r;
    EXPR_INIT(r);
    EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(0x34));
    EMIT_MOVE(r, OPERAND_ADDR_TYPED(REG_INDF, TC_DWORD), OPERAND_ADDR_TYPED(0x10, TC_DWORD));
    EMIT_MOVE(r, OPERAND_ADDR(0x18), OPERAND_CONST(0xFD));
    const Built built = Build(OpsOf(r));
    const pic12::RunResult res = RunOwn(part, built, {{0x10, 1}, {0x11, 2}, {0x12, 3}, {0x13, 4}, {0x18, 0}});
    ASSERT_TRUE(res.reachedStop) << res.error;
    EXPECT_EQ(res.ram[0x18], 0xFD) << "level " << level << "\n" << built.listing;
    EXPECT_EQ(Get(res.ram, 0x34, 4), 0x04030201u) << built.listing;
  }
}

// A byte in W compared for <= with the constant 0 (or, signed, with -128,
// which is 0 once the sign bits are flipped) is parked before the constant
// is loaded through W.
TEST(CompareRules, WAgainstZeroBound) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  for (const bool isSigned : {false, true}) {
    for (const uint8_t x : {0x00, 0x01, 0x80, 0xFF}) {
      UseTarget(part);
      const TYPE_CODE type = isSigned ? TC_SBYTE : TC_BYTE;
      EXPR_RECORD r;
      EXPR_INIT(r);
      EMIT_MOVE(r, OPERAND_W_TYPED(type), OPERAND_ADDR_TYPED(0x10, type));
      EMIT_OP(r, isSigned ? OP_LESS_EQUAL_SIGNED : OP_LESS_EQUAL, OPERAND_NONE(), OPERAND_W_TYPED(type),
              OPERAND_CONST_TYPED(isSigned ? -128 : 0, type));
      EmitConditionFlag(r, 0x18);
      const Built built = Build(OpsOf(r));
      const pic12::RunResult res = RunOwn(part, built, {{0x10, x}, {0x18, 0x55}});
      ASSERT_TRUE(res.reachedStop) << res.error;
      EXPECT_EQ(res.ram[0x18], x == (isSigned ? 0x80 : 0x00) ? 1 : 0)
          << (isSigned ? "signed " : "") << int(x) << "\n" << built.listing;
    }
  }
}

// A long value in W (scratch 0 to 3) compared with constants whose low
// bytes differ from its own.
TEST(CompareRules, LongInWAgainstConstants) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  for (const OP_CODE op : {OP_LESS, OP_LESS_EQUAL, OP_EQUAL}) {
    for (const uint32_t c : {0x12345600u, 0x12345678u, 0x123456FFu, 0x12345677u, 0x12345679u}) {
      UseTarget(part);
      EXPR_RECORD r;
      EXPR_INIT(r);
      EMIT_MOVE(r, OPERAND_W_TYPED(TC_DWORD), OPERAND_ADDR_TYPED(0x10, TC_DWORD));
      EMIT_OP(r, op, OPERAND_NONE(), OPERAND_W_TYPED(TC_DWORD), OPERAND_CONST_TYPED(int32_t(c), TC_DWORD));
      EmitConditionFlag(r, 0x18);
      const Built built = Build(OpsOf(r));
      std::map<uint16_t, uint8_t> ram;
      Put(ram, 0x10, 0x12345678, 4);
      const pic12::RunResult res = RunOwn(part, built, ram);
      ASSERT_TRUE(res.reachedStop) << res.error;
      const uint32_t x = 0x12345678;
      const bool holds = op == OP_LESS ? x < c : op == OP_LESS_EQUAL ? x <= c : x == c;
      EXPECT_EQ(res.ram[0x18], holds ? 1 : 0) << int(op) << " " << std::hex << c << "\n" << built.listing;
    }
  }
}
