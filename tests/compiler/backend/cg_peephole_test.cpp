// The peephole rules, each with a before/after case; the code before and
// after the clean-up runs in the rig's simulator from the same RAM and must
// leave the same RAM.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "backend/kx_cg_links.h"
#include "backend/kx_opt.h"
#include "backend/kx_prc_emit.h"
#include "cg_rig.h"
#include "gen/kx_gen_build.h"
#include "pic12_parts.h"

using namespace lusk;
using namespace cgtest;

namespace {

std::vector<INSTRUCTION_CODE> EmittedCodes(int from = 1) {
  std::vector<INSTRUCTION_CODE> codes;
  for (int i = from; i <= EMISSION().count; ++i) codes.push_back(EMISSION().buffer[i].code);
  return codes;
}

// Runs the statement that `emit` makes before and after the pass (in the
// given level) and compares the general-purpose RAM from several RAM fills.
void ExpectRule(uint16_t level, const std::function<void()>& emit, const std::vector<INSTRUCTION_CODE>& after,
                bool endsFunction = false, uint16_t nextLabel = 0) {
  const pic12::Part& part = *pic12::FindPart("16C54");
  UseTarget(part, level);
  RESET_EMISSION();
  // Two instructions of an earlier statement: the rules leave the first
  // two positions of a function alone.
  EMIT_CODE(IC_INCF_F, 0x1E);
  EMIT_CODE(IC_INCF_F, 0x1F);
  emit();
  const Built before = PlaceEmission();
  PEEPHOLE_STATEMENT(3, EMISSION().count, endsFunction, nextLabel);
  EXPECT_EQ(EmittedCodes(3), after) << before.listing;
  const Built cleaned = PlaceEmission();
  std::mt19937 rng(level);
  for (int fill = 0; fill < 4; ++fill) {
    std::map<uint16_t, uint8_t> ram;
    for (uint8_t a : part.Gprs()) ram[a] = static_cast<uint8_t>(fill == 0 ? 0 : fill == 1 ? 0xFF : rng());
    const pic12::RunResult x = RunOwn(part, before, ram), y = RunOwn(part, cleaned, ram);
    ASSERT_TRUE(x.reachedStop && y.reachedStop) << before.listing << cleaned.listing;
    for (uint8_t a : part.Gprs()) {
      // Scratch, save bytes and temporaries are dead after the statement.
      if ((a >= 0x0A && a <= 0x0F) || a == 0x1C || a == 0x1D) continue;
      EXPECT_EQ(x.ram[a], y.ram[a]) << "register " << int(a) << "\nbefore:\n" << before.listing << "after:\n"
                                    << cleaned.listing;
    }
  }
}

void E(INSTRUCTION_CODE code, uint16_t operand, uint16_t flags = 0) { EMIT_CODE_FLAGS(code, flags, operand); }

// The code before and after a pass leaves the same RAM from `fills` RAM
// fills (all 0, all 1, then random).
void ExpectSameRam(const pic12::Part& part, const Built& before, const Built& cleaned, const char* title, int fills,
                   unsigned seed) {
  std::mt19937 rng(seed);
  for (int fill = 0; fill < fills; ++fill) {
    std::map<uint16_t, uint8_t> ram;
    for (uint8_t a : part.Gprs()) ram[a] = static_cast<uint8_t>(fill == 0 ? 0 : fill == 1 ? 0xFF : rng());
    const pic12::RunResult x = RunOwn(part, before, ram), y = RunOwn(part, cleaned, ram);
    ASSERT_TRUE(x.reachedStop && y.reachedStop) << title;
    for (uint8_t a : part.Gprs())
      EXPECT_EQ(x.ram[a], y.ram[a]) << title << ", register " << int(a) << "\n" << before.listing << cleaned.listing;
  }
}

// A case of a pass over a whole function: the words it emits and the
// codes left after the pass.
struct WordsCase {
  const char* title;
  std::function<void()> emit;
  std::vector<INSTRUCTION_CODE> after;
};

}  // namespace

TEST(Peephole, UnneededAndTrailingFsrStepsGo) {
  ExpectRule(5, [] {
    E(IC_MOVLW, 0x10);
    E(IC_MOVWF, REG_FSR);
    E(IC_INCF_F, REG_FSR);
    E(IC_MOVF_W, REG_INDF);
    E(IC_MOVWF, 0x12);
    E(IC_DECF_F, REG_FSR, IF_FSR_STEP_BACK);
    E(IC_MOVLW, 0x16);
    E(IC_MOVWF, REG_FSR);
    E(IC_CLRF, REG_INDF);
    E(IC_DECF_F, REG_FSR, IF_FSR_STEP_BACK);
  }, {IC_MOVLW, IC_MOVWF, IC_INCF_F, IC_MOVF_W, IC_MOVWF, IC_MOVLW, IC_MOVWF, IC_CLRF});
}

// With 8-bit pointers FSR stands in the first save byte, and emission
// copies that byte into FSR in front of every INDF access: a step back
// before such a copy is needed, and the store lands on the byte it read.
TEST(Peephole, FsrStepBeforeAReloadFromTheSaveByteStays) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  UseTarget(part, 5);
  RESET_EMISSION();
  EMIT_CODE(IC_INCF_F, 0x1E);
  EMIT_CODE(IC_INCF_F, 0x1F);
  E(IC_MOVLW, 0x30);
  E(IC_MOVWF, REG_FSR);
  E(IC_INCF_F, REG_FSR);
  E(IC_MOVF_W, REG_INDF);
  E(IC_MOVWF, 0x12);
  E(IC_DECF_F, REG_FSR, IF_FSR_STEP_BACK);
  E(IC_MOVF_W, 0x12);
  E(IC_MOVWF, REG_INDF);
  PEEPHOLE_STATEMENT(3, EMISSION().count, false, 0);
  const pic12::RunResult run = RunOwn(part, PlaceEmission(), {{0x30, 0x11}, {0x31, 0x22}});
  ASSERT_TRUE(run.reachedStop);
  EXPECT_EQ(run.ram[0x30], 0x22);
  EXPECT_EQ(run.ram[0x31], 0x22);
}

TEST(Peephole, SkipOverOneGotoIsInvertedWhenItsLabelFollows) {
  ExpectRule(5, [] {
    const uint16_t label = NEW_LABEL();
    E(IC_BTFSC, 0x10 * 8 + 2);
    E(IC_GOTO_LABEL, label, IF_LABEL_OPERAND);
    E(IC_INCF_F, 0x11);
    PEEPHOLE_STATEMENT(3, 5, false, label);
    PLACE_LABEL(label);
    E(IC_INCF_F, 0x12);
  }, {IC_BTFSS, IC_INCF_F, IC_INCF_F});
}

TEST(Peephole, GotoToTheNextInstructionGoesUnlessBehindASkip) {
  ExpectRule(5, [] {
    const uint16_t a = NEW_LABEL(), b = NEW_LABEL();
    E(IC_INCF_F, 0x10);
    E(IC_GOTO_LABEL, a, IF_LABEL_OPERAND);
    PLACE_LABEL(a);
    E(IC_BTFSC, 0x11 * 8);
    E(IC_GOTO_LABEL, b, IF_LABEL_OPERAND);
    PLACE_LABEL(b);
    E(IC_INCF_F, 0x12);
  }, {IC_INCF_F, IC_BTFSC, IC_GOTO_LABEL, IC_INCF_F});
}

TEST(Peephole, StoreAndReloadOfOneRegister) {
  ExpectRule(5, [] {
    E(IC_MOVF_W, 0x10);
    E(IC_MOVWF, 0x10);
    E(IC_MOVWF, 0x11);
    E(IC_MOVF_W, 0x11);
    E(IC_MOVWF, 0x12);
  }, {IC_MOVF_W, IC_MOVWF, IC_MOVWF});
  // The reload sets Z for the test that ends the statement: it stays.
  ExpectRule(5, [] {
    E(IC_MOVWF, 0x11);
    E(IC_MOVF_W, 0x11);
    E(IC_BTFSS, BIT_Z);
    E(IC_INCF_F, 0x12);
  }, {IC_MOVWF, IC_MOVF_W, IC_BTFSS, IC_INCF_F});
}

TEST(Peephole, TwoLoadsAndRedundantZeroTests) {
  ExpectRule(5, [] {
    E(IC_INCF_F, 0x13);
    E(IC_MOVF_W, 0x10);
    E(IC_MOVF_W, 0x11);
    E(IC_IORLW, 0);
    E(IC_MOVWF, 0x12);
    E(IC_DECF_F, 0x14);
    E(IC_MOVF_F, 0x14);
    E(IC_BTFSC, BIT_Z);
    E(IC_INCF_F, 0x15);
  }, {IC_INCF_F, IC_MOVF_W, IC_MOVWF, IC_DECF_F, IC_BTFSC, IC_INCF_F});
}

TEST(Peephole, DecrementAndTestAtEveryLevel) {
  for (const uint16_t level : {0, 5}) {
    ExpectRule(level, [] {
      E(IC_DECF_F, 0x10);
      E(IC_BTFSS, BIT_Z);
      E(IC_INCF_F, 0x11);
    }, {IC_DECFSZ_F, IC_INCF_F});
  }
  // A jump target keeps its test.
  ExpectRule(5, [] {
    const uint16_t label = NEW_LABEL();
    E(IC_DECF_F, 0x10);
    PLACE_LABEL(label);
    E(IC_BTFSS, BIT_Z);
    E(IC_INCF_F, 0x11);
  }, {IC_DECF_F, IC_BTFSS, IC_INCF_F});
}

TEST(Peephole, TemporariesAtLevelSeven) {
  auto temp = [](INSTRUCTION_CODE code, uint16_t reg) {
    EMIT_INSTRUCTION(code, reg, EMISSION().sourceLine, IF_TEMPORARY, 0, reg);
  };
  ExpectRule(7, [&] {
    E(IC_MOVF_W, 0x10);
    temp(IC_MOVWF, 0x1C);
    temp(IC_MOVF_W, 0x1C);
    E(IC_MOVWF, 0x12);
  }, {IC_MOVF_W, IC_MOVWF});
  // The temporary's readers read the source; the store goes.
  ExpectRule(7, [&] {
    E(IC_MOVF_W, 0x10);
    temp(IC_MOVWF, 0x1D);
    E(IC_MOVF_W, 0x11);
    temp(IC_ADDWF_W, 0x1D);
    E(IC_MOVWF, 0x12);
  }, {IC_MOVF_W, IC_ADDWF_W, IC_MOVWF});
  // Below level 7 only the reload goes (the store of a register and its
  // reload), the store into the temporary stays.
  ExpectRule(5, [&] {
    E(IC_MOVF_W, 0x10);
    temp(IC_MOVWF, 0x1C);
    temp(IC_MOVF_W, 0x1C);
    E(IC_MOVWF, 0x12);
  }, {IC_MOVF_W, IC_MOVWF, IC_MOVWF});
}

// op t,F; MOVF t,W on a temporary read no more: op t,W. Not while the
// temporary is read again, nor behind a skip.
TEST(Peephole, ResultOfATemporaryStraightToW) {
  auto temp = [](INSTRUCTION_CODE code, uint16_t reg) {
    EMIT_INSTRUCTION(code, reg, EMISSION().sourceLine, IF_TEMPORARY, 0, reg);
  };
  auto statement = [&](const std::function<void()>& middle) {
    return [&, middle] {
      E(IC_MOVLW, 0x0F);
      temp(IC_MOVWF, 0x1C);
      E(IC_MOVF_W, 0x10);
      middle();
      temp(IC_MOVF_W, 0x1C);
      E(IC_MOVWF, 0x12);
    };
  };
  for (INSTRUCTION_CODE op : {IC_ANDWF_F, IC_ADDWF_F, IC_SUBWF_F, IC_COMF_F, IC_DECF_F}) {
    ExpectRule(7, statement([&] { temp(op, 0x1C); }),
               {IC_MOVLW, IC_MOVWF, IC_MOVF_W, static_cast<INSTRUCTION_CODE>(op + 1), IC_MOVWF});
  }
  ExpectRule(7, [&] {
    statement([&] { temp(IC_ANDWF_F, 0x1C); })();
    temp(IC_INCF_W, 0x1C);
    E(IC_MOVWF, 0x13);
  }, {IC_MOVLW, IC_MOVWF, IC_MOVF_W, IC_ANDWF_F, IC_MOVF_W, IC_MOVWF, IC_INCF_W, IC_MOVWF});
  ExpectRule(7, statement([&] {
    E(IC_BTFSC, 0x11 * 8);
    temp(IC_ANDWF_F, 0x1C);
  }), {IC_MOVLW, IC_MOVWF, IC_MOVF_W, IC_BTFSC, IC_ANDWF_F, IC_MOVF_W, IC_MOVWF});
}

TEST(Peephole, LoadsOfWhatWAlreadyHolds) {
  auto v = [](INSTRUCTION_CODE code, uint16_t reg) { E(code, reg, IF_TEMPORARY); };
  // A literal and a register W holds, also behind a store through FSR.
  ExpectRule(6, [&] {
    E(IC_MOVLW, 0xFF);
    v(IC_MOVWF, 0x10);
    E(IC_MOVLW, 0xFF);
    v(IC_MOVWF, 0x11);
    E(IC_MOVWF, REG_INDF);
    v(IC_MOVF_W, 0x11);
    v(IC_MOVWF, 0x12);
  }, {IC_MOVLW, IC_MOVWF, IC_MOVWF, IC_MOVWF, IC_MOVWF});
  // Kept: a variable read back (it may lie on a special register whose
  // read differs from what was written), the register changed in place, by
  // a skip's decrement, through INDF (FSR points at it), and a load whose Z
  // is tested.
  ExpectRule(6, [&] {
    E(IC_MOVLW, 0xFF);
    E(IC_MOVWF, 0x10, IF_VARIABLE);
    E(IC_INCF_F, 0x13);
    E(IC_MOVF_W, 0x10, IF_VARIABLE);
    E(IC_MOVWF, 0x12);
  }, {IC_MOVLW, IC_MOVWF, IC_INCF_F, IC_MOVF_W, IC_MOVWF});
  for (const INSTRUCTION_CODE change : {IC_INCF_F, IC_DECFSZ_F, IC_SWAPF_F}) {
    ExpectRule(6, [&] {
      v(IC_MOVF_W, 0x11);
      v(IC_MOVWF, 0x10);
      v(change, 0x10);
      v(IC_INCF_F, 0x13);
      v(IC_INCF_F, 0x13);
      v(IC_MOVF_W, 0x10);
      v(IC_MOVWF, 0x12);
    }, {IC_MOVF_W, IC_MOVWF, change, IC_INCF_F, IC_INCF_F, IC_MOVF_W, IC_MOVWF});
  }
  ExpectRule(6, [&] {
    E(IC_MOVLW, 0x10);
    E(IC_MOVWF, REG_FSR);
    v(IC_MOVF_W, 0x11);
    v(IC_MOVWF, 0x10);
    E(IC_INCF_F, REG_INDF);
    v(IC_MOVF_W, 0x10);
    v(IC_MOVWF, 0x12);
  }, {IC_MOVLW, IC_MOVWF, IC_MOVF_W, IC_MOVWF, IC_INCF_F, IC_MOVF_W, IC_MOVWF});
  ExpectRule(6, [&] {
    v(IC_MOVF_W, 0x11);
    v(IC_MOVWF, 0x10);
    v(IC_INCF_F, 0x13);
    v(IC_MOVF_W, 0x10);
    E(IC_BTFSC, BIT_Z);
    v(IC_INCF_F, 0x12);
  }, {IC_MOVF_W, IC_MOVWF, IC_INCF_F, IC_MOVF_W, IC_BTFSC, IC_INCF_F});
  // A reload whose Z is tested goes where the load or XOR that left the
  // value in W set Z and only stores ran since; not when that load may have
  // been skipped.
  for (const INSTRUCTION_CODE load : {IC_MOVF_W, IC_XORWF_W}) {
    ExpectRule(6, [&] {
      v(load, 0x11);
      v(IC_MOVWF, 0x10);
      v(IC_MOVWF, 0x14);
      v(IC_MOVF_W, 0x10);
      E(IC_BTFSC, BIT_Z);
      v(IC_INCF_F, 0x12);
    }, {load, IC_MOVWF, IC_MOVWF, IC_BTFSC, IC_INCF_F});
  }
  ExpectRule(6, [&] {
    E(IC_BTFSS, 0x13 * 8);
    v(IC_MOVF_W, 0x11);
    v(IC_MOVWF, 0x10);
    v(IC_MOVF_W, 0x10);
    E(IC_BTFSC, BIT_Z);
    v(IC_INCF_F, 0x12);
  }, {IC_BTFSS, IC_MOVF_W, IC_MOVWF, IC_MOVF_W, IC_BTFSC, IC_INCF_F});
}

TEST(Peephole, StoreIntoATemporaryWrittenAgainUnreadGoes) {
  auto t = [](INSTRUCTION_CODE code, uint16_t reg) { E(code, reg, IF_TEMPORARY); };
  auto statement = [&](const std::function<void()>& between) {
    return [&, between] {
      E(IC_SWAPF_W, 0x10);
      t(IC_MOVWF, 0x1C);
      E(IC_MOVLW, 0x05);
      between();
      t(IC_MOVWF, 0x1C);
      E(IC_INCF_W, 0x1C);
      E(IC_MOVWF, 0x12);
    };
  };
  ExpectRule(7, statement([] {}), {IC_SWAPF_W, IC_MOVLW, IC_MOVWF, IC_INCF_W, IC_MOVWF});
  // Kept: the second store may be skipped; the temporary is read or
  // changed in place first.
  ExpectRule(7, statement([] { E(IC_BTFSC, 0x11 * 8); }),
             {IC_SWAPF_W, IC_MOVWF, IC_MOVLW, IC_BTFSC, IC_MOVWF, IC_INCF_W, IC_MOVWF});
  ExpectRule(7, statement([&] {
    t(IC_ADDWF_W, 0x1C);
    E(IC_MOVWF, 0x13);
  }), {IC_SWAPF_W, IC_MOVWF, IC_MOVLW, IC_ADDWF_W, IC_MOVWF, IC_MOVWF, IC_INCF_W, IC_MOVWF});
  ExpectRule(7, statement([&] { t(IC_RLF_F, 0x1C); }),
             {IC_SWAPF_W, IC_MOVWF, IC_MOVLW, IC_RLF_F, IC_MOVWF, IC_INCF_W, IC_MOVWF});
}

// A copy into a temporary stays when the store that seems to end the
// temporary's use may be skipped.
TEST(Peephole, CopyIntoATemporaryKeptBeforeASkippedStore) {
  ExpectRule(7, [] {
    E(IC_MOVF_W, 0x10);
    E(IC_MOVWF, 0x1C, IF_TEMPORARY);
    E(IC_MOVLW, 0x05);
    E(IC_BTFSC, 0x11 * 8);
    E(IC_MOVWF, 0x1C, IF_TEMPORARY);
    E(IC_INCF_W, 0x1C, IF_TEMPORARY);
    E(IC_MOVWF, 0x12);
  }, {IC_MOVF_W, IC_MOVWF, IC_MOVLW, IC_BTFSC, IC_MOVWF, IC_INCF_W, IC_MOVWF});
}

TEST(Peephole, ProtectedStatementIsLeftAlone) {
  ExpectRule(5, [] {
    SET_PROTECTED(1);
    E(IC_MOVF_W, 0x10);
    E(IC_MOVF_W, 0x11);
    E(IC_MOVWF, 0x12);
    SET_PROTECTED(0);
  }, {IC_MOVF_W, IC_MOVF_W, IC_MOVWF});
}

TEST(Peephole, FunctionPassInvertsSkipsOverOneInstruction) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  UseTarget(part, 9);
  RESET_EMISSION();
  const uint16_t label = NEW_LABEL();
  E(IC_BTFSC, 0x10 * 8 + 1);
  E(IC_GOTO_LABEL, label, IF_LABEL_OPERAND);
  E(IC_INCF_F, 0x11);
  PLACE_LABEL(label);
  E(IC_INCF_F, 0x12);
  const Built before = PlaceEmission();
  INVERT_SKIPS_IN_FUNCTION();
  EXPECT_EQ(EmittedCodes(), (std::vector<INSTRUCTION_CODE>{IC_BTFSS, IC_INCF_F, IC_INCF_F}));
  const Built after = PlaceEmission();
  for (const uint8_t v : {0x00, 0x02}) {
    std::map<uint16_t, uint8_t> ram{{0x10, v}, {0x11, 7}, {0x12, 9}};
    const auto x = RunOwn(part, before, ram).ram, y = RunOwn(part, after, ram).ram;
    for (uint8_t a : part.Gprs()) EXPECT_EQ(x[a], y[a]) << int(a);
  }
}

// A page bit restored behind a call and selected again for the next jump
// is written once, with the second value; a label, jump, call, write of
// STATUS or skip between, or the select words of a far jump, keep both.
TEST(Peephole, PageBitWrittenTwiceBeforeAnyJumpIsWrittenOnce) {
  UseTarget(*pic12::FindPart("16F57"), 9);
  constexpr uint16_t pa1 = 3 * 8 + 6, pa0 = 3 * 8 + 5;
  struct Case {
    const char* what;
    std::function<void()> between;
    INSTRUCTION_CODE second;  // IC_GOTO_LABEL_FAR: the second write is a far jump's select
    bool merged;
  };
  const Case cases[] = {
      {"straight code and the other page bit", [] { E(IC_INCF_F, 0x11); E(IC_BSF, pa0); }, IC_GOTO_LABEL, true},
      {"a bit test of STATUS's flags", [] { E(IC_BTFSC, BIT_Z); E(IC_INCF_F, 0x11); }, IC_GOTO_LABEL, true},
      {"a label", [] { PLACE_LABEL(NEW_LABEL()); E(IC_INCF_F, 0x11); }, IC_GOTO_LABEL, false},
      {"a call", [] { E(IC_CALL, 0x20); }, IC_GOTO_LABEL, false},
      {"a write of STATUS", [] { E(IC_MOVWF, REG_STATUS); }, IC_GOTO_LABEL, false},
      {"a write of PCL", [] { E(IC_ADDWF_F, REG_PCL); }, IC_GOTO_LABEL, false},
      {"a skip before the second", [] { E(IC_BTFSS, 0x10 * 8); }, IC_GOTO_LABEL, false},
      {"nothing, the second a far jump's select", [] {}, IC_GOTO_LABEL_FAR, false},
  };
  for (const Case& c : cases) {
    RESET_EMISSION();
    E(IC_CALL, 0x10);
    E(IC_BSF, pa1);
    c.between();
    const uint16_t target = NEW_LABEL();
    if (c.second == IC_GOTO_LABEL_FAR) {
      EMIT_INSTRUCTION(IC_GOTO_LABEL_FAR, 0, 0, IF_JUMP_CALL, 1, 3);
    } else {
      E(IC_BCF, pa1);
      E(IC_GOTO_LABEL, target, IF_LABEL_OPERAND);
    }
    std::vector<INSTRUCTION_CODE> expected = EmittedCodes();
    PAGE_BITS_WRITTEN_TWICE_IN_FUNCTION();
    if (c.merged) {
      expected[1] = IC_BCF;
      expected.erase(expected.end() - 2);
    }
    EXPECT_EQ(EmittedCodes(), expected) << c.what;
    EXPECT_EQ(EMISSION().buffer[2].operand, pa1) << c.what;
  }
}

// Whole generated programs at level 9 against level 0: same RAM.
TEST(Peephole, GeneratedCodeRunsTheSameAtEveryLevel) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  std::mt19937 rng(5);
  int differing = 0;
  for (int round = 0; round < 12; ++round) {
    const Layout l = round % 2 ? OtherBanks(part) : Bank0();
    std::map<uint16_t, uint8_t> ram;
    for (uint8_t a : part.Gprs()) ram[a] = static_cast<uint8_t>(rng());
    std::vector<uint8_t> results[2];
    std::string listings[2];
    for (int pass = 0; pass < 2; ++pass) {
      UseTarget(part, pass ? 9 : 0);
      EXPR_RECORD r;
      EXPR_INIT(r);
      const TYPE_CODE t = round % 3 == 0 ? TC_BYTE : round % 3 == 1 ? TC_WORD : TC_DWORD;
      const uint16_t yes = NEW_LABEL(), no = NEW_LABEL();
      EMIT_OP(r, OP_ADD, OPERAND_TEMP_TYPED(1, t), OPERAND_ADDR_TYPED(l.a, t), OPERAND_ADDR_TYPED(l.b, t));
      EMIT_OP(r, OP_SUB, OPERAND_W_TYPED(t), OPERAND_TEMP_TYPED(1, t), OPERAND_CONST(3));
      EMIT_MOVE(r, OPERAND_ADDR_TYPED(l.d, t), OPERAND_W_TYPED(t));
      EMIT_OP(r, OP_LESS, OPERAND_NONE(), OPERAND_ADDR_TYPED(l.d, t), OPERAND_ADDR_TYPED(l.a, t));
      EMIT_OP(r, OP_BIT_TEST, OPERAND_NONE(), OPERAND_LABEL(no), OPERAND_LABEL(yes));
      EMIT_LABEL(r, yes);
      EMIT_OP(r, OP_DEC, OPERAND_ADDR(l.b), OPERAND_NONE(), OPERAND_CONST(1));
      EMIT_LABEL(r, no);
      EMIT_OP(r, OP_SHIFT_LEFT, OPERAND_ADDR_TYPED(l.a, t), OPERAND_ADDR_TYPED(l.a, t), OPERAND_CONST(3));
      EMIT_OP(r, OP_BIT_OR, OPERAND_ADDR(l.b + 1), OPERAND_ADDR(l.b + 1), OPERAND_CONST(0x10));
      const Built built = Build(OpsOf(r, round % 2 == 0));
      const pic12::RunResult res = RunOwn(part, built, ram);
      ASSERT_TRUE(res.reachedStop) << built.listing;
      results[pass] = res.ram;
      listings[pass] = built.listing;
    }
    differing += listings[0] != listings[1];
    for (uint8_t a : part.Gprs()) {
      if (a >= 0x0A && a <= 0x0F) continue;
      EXPECT_EQ(results[0][a], results[1][a]) << "register " << int(a) << "\nlevel 0:\n" << listings[0]
                                              << "level 9:\n" << listings[1];
    }
  }
  EXPECT_GT(differing, 0);
}

// A temporary cleared by CLRF and then combined as if it held anything:
// XOR and OR with it fold while it is known to hold 0, and its clear goes
// once nothing reads it. Each statement also runs before and after in the
// simulator; the uses of W and of Z after the fold store into RAM.
TEST(Peephole, BytesKnownToHoldZero) {
  constexpr uint16_t t = 0x1C, z = 0x1D;
  auto temp = [](INSTRUCTION_CODE code, uint16_t reg) { E(code, reg, IF_TEMPORARY); };
  auto zTest = [] {
    E(IC_BTFSC, BIT_Z);
    E(IC_INCF_F, 0x12);
  };
  auto storeW = [] { E(IC_MOVWF, 0x13); };
  auto newW = [] {
    E(IC_MOVF_W, 0x11);
    E(IC_MOVWF, 0x12);
  };
  const std::vector<WordsCase> cases = {
      {"0 ^ x into W is x", [&] { temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_XORWF_W, 0x10); zTest(); storeW(); },
       {IC_MOVF_W, IC_BTFSC, IC_INCF_F, IC_MOVWF}},
      {"0 | x into W is x", [&] { temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_IORWF_W, 0x10); zTest(); storeW(); },
       {IC_MOVF_W, IC_BTFSC, IC_INCF_F, IC_MOVWF}},
      {"x ^= 0 goes", [&] { temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_XORWF_F, 0x10); newW(); },
       {IC_MOVF_W, IC_MOVWF}},
      {"x |= 0 goes", [&] { temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_IORWF_F, 0x10); newW(); },
       {IC_MOVF_W, IC_MOVWF}},
      {"XOR into a 0 byte stores W, Z from the load",
       [&] { temp(IC_CLRF, t); E(IC_MOVF_W, 0x10); temp(IC_XORWF_F, t); zTest(); temp(IC_MOVF_W, t); storeW(); },
       {IC_MOVF_W, IC_BTFSC, IC_INCF_F, IC_MOVF_W, IC_MOVWF}},
      {"a copy of a 0 byte is a clear",
       [&] { temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_MOVWF, 0x10); zTest(); newW(); },
       {IC_CLRF, IC_BTFSC, IC_INCF_F, IC_MOVF_W, IC_MOVWF}},
      {"two 0 bytes, one folded into the other",
       [&] { temp(IC_CLRF, t); temp(IC_CLRF, z); temp(IC_MOVF_W, t); temp(IC_IORWF_F, z); temp(IC_MOVF_W, z);
             E(IC_XORWF_F, 0x10); newW(); },
       {IC_MOVF_W, IC_MOVWF}},
      // Kept: W read after; Z tested after; no Z from the instruction
      // before; the byte changed in place, through INDF, behind a skip,
      // after a label; a port; ADD (it sets C); W wanted past the
      // statement's end.
      {"W read after", [&] { temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_XORWF_F, 0x10); storeW(); },
       {IC_CLRF, IC_MOVF_W, IC_XORWF_F, IC_MOVWF}},
      {"Z tested after", [&] { temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_XORWF_F, 0x10); zTest(); newW(); },
       {IC_CLRF, IC_MOVF_W, IC_XORWF_F, IC_BTFSC, IC_INCF_F, IC_MOVF_W, IC_MOVWF}},
      {"Z of a literal's XOR tested",
       [&] { temp(IC_CLRF, t); E(IC_MOVLW, 0x05); temp(IC_XORWF_F, t); zTest(); temp(IC_MOVF_W, t); storeW(); },
       {IC_CLRF, IC_MOVLW, IC_XORWF_F, IC_BTFSC, IC_INCF_F, IC_MOVF_W, IC_MOVWF}},
      {"changed in place",
       [&] { temp(IC_CLRF, t); temp(IC_BSF, t * 8 + 3); temp(IC_MOVF_W, t); E(IC_XORWF_F, 0x10); newW(); },
       {IC_CLRF, IC_BSF, IC_MOVF_W, IC_XORWF_F, IC_MOVF_W, IC_MOVWF}},
      {"written through INDF",
       [&] { E(IC_MOVLW, t); E(IC_MOVWF, REG_FSR); temp(IC_CLRF, t); E(IC_MOVLW, 0x07); E(IC_MOVWF, REG_INDF);
             temp(IC_MOVF_W, t); E(IC_XORWF_F, 0x10); newW(); },
       {IC_MOVLW, IC_MOVWF, IC_CLRF, IC_MOVLW, IC_MOVWF, IC_MOVF_W, IC_XORWF_F, IC_MOVF_W, IC_MOVWF}},
      {"cleared behind a skip",
       [&] { E(IC_BTFSC, 0x11 * 8); temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_XORWF_F, 0x10); newW(); },
       {IC_BTFSC, IC_CLRF, IC_MOVF_W, IC_XORWF_F, IC_MOVF_W, IC_MOVWF}},
      {"a label between",
       [&] { temp(IC_CLRF, t); E(IC_INCF_F, 0x13); PLACE_LABEL(NEW_LABEL()); temp(IC_MOVF_W, t); E(IC_XORWF_F, 0x10);
             newW(); },
       {IC_CLRF, IC_INCF_F, IC_MOVF_W, IC_XORWF_F, IC_MOVF_W, IC_MOVWF}},
      {"a copy with W read after", [&] { temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_MOVWF, 0x10); storeW(); },
       {IC_CLRF, IC_MOVF_W, IC_MOVWF, IC_MOVWF}},
      {"a clear whose Z is tested", [&] { E(IC_MOVF_W, 0x11); temp(IC_CLRF, t); zTest(); storeW(); },
       {IC_MOVF_W, IC_CLRF, IC_BTFSC, IC_INCF_F, IC_MOVWF}},
      {"changed right before the XOR",
       [&] { temp(IC_CLRF, t); E(IC_MOVLW, 0x05); temp(IC_COMF_F, t); temp(IC_XORWF_F, t); temp(IC_MOVF_W, t); storeW(); },
       {IC_CLRF, IC_MOVLW, IC_COMF_F, IC_XORWF_W, IC_MOVWF}},
      {"a port ^= 0", [&] { temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_XORWF_F, 0x06); newW(); },
       {IC_CLRF, IC_MOVF_W, IC_XORWF_F, IC_MOVF_W, IC_MOVWF}},
      {"0 + x sets C", [&] {
         E(IC_BSF, BIT_C); temp(IC_CLRF, t); temp(IC_MOVF_W, t); E(IC_ADDWF_W, 0x10); storeW(); E(IC_RLF_F, 0x12); },
       {IC_BSF, IC_CLRF, IC_MOVF_W, IC_ADDWF_W, IC_MOVWF, IC_RLF_F}},
      {"W past the end", [&] { temp(IC_CLRF, t); newW(); temp(IC_MOVF_W, t); E(IC_XORWF_F, 0x10); },
       {IC_CLRF, IC_MOVF_W, IC_MOVWF, IC_MOVF_W, IC_XORWF_F}},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.title);
    ExpectRule(7, c.emit, c.after);
  }
}

// The function-wide walk drops writes of temporaries nothing reads later
// (with the bit test that only chose whether one ran) and loads of W that
// are loaded again unread; a call comes back to the next word and reads
// only bytes it may know as its own parameters or reach by an address the
// code loads, and after a return only such bytes may be read.
TEST(Peephole, FunctionPassDropsTemporaryWritesNothingReads) {
  constexpr uint16_t T = IF_TEMPORARY;
  const std::vector<WordsCase> cases = {
      {"a sign fill nobody reads goes with its test",
       [] {
         E(IC_MOVF_W, 0x10);
         E(IC_MOVWF, 0x1C, T);
         E(IC_CLRF, 0x1D, T);
         E(IC_BTFSC, 0x1C * 8 + 7, T);
         E(IC_DECF_F, 0x1D, T);
         E(IC_MOVF_W, 0x1C, T);
         E(IC_MOVWF, 0x12);
         E(IC_RETLW, 0);
       },
       {IC_MOVF_W, IC_MOVWF, IC_MOVF_W, IC_MOVWF, IC_RETLW}},
      {"a test a skip may pass over stays",
       [] {
         E(IC_MOVF_W, 0x10);
         E(IC_MOVWF, 0x1C, T);
         E(IC_BTFSS, 0x11 * 8);
         E(IC_BTFSC, 0x1C * 8 + 7, T);
         E(IC_DECF_F, 0x1D, T);
         E(IC_RETLW, 0);
       },
       {IC_MOVF_W, IC_MOVWF, IC_BTFSS, IC_BTFSC, IC_DECF_F, IC_RETLW}},
      {"a value read after a call stays",
       [] {
         E(IC_MOVF_W, 0x10);
         E(IC_MOVWF, 0x1C, T);
         E(IC_CALL, 0x40);
         E(IC_MOVF_W, 0x1C, T);
         E(IC_MOVWF, 0x12);
         E(IC_RETLW, 0);
       },
       {IC_MOVF_W, IC_MOVWF, IC_CALL, IC_MOVF_W, IC_MOVWF, IC_RETLW}},
      {"a parameter on a temporary's byte is read by the call",
       [] {
         E(IC_MOVLW, 3);
         E(IC_MOVWF, 0x1C);
         E(IC_CALL, 0x40);
         E(IC_MOVF_W, 0x10);
         E(IC_MOVWF, 0x1C, T);
         E(IC_INCF_W, 0x1C, T);
         E(IC_MOVWF, 0x12);
         E(IC_RETLW, 0);
       },
       {IC_MOVLW, IC_MOVWF, IC_CALL, IC_MOVF_W, IC_MOVWF, IC_INCF_W, IC_MOVWF, IC_RETLW}},
      {"a store written again unread and a load of W loaded again go",
       [] {
         E(IC_MOVF_W, 0x1C, T);
         E(IC_MOVF_W, 0x11);
         E(IC_MOVWF, 0x1D, T);
         E(IC_MOVWF, 0x12);
         E(IC_CLRF, 0x1D, T);
         E(IC_RETLW, 0);
       },
       {IC_MOVF_W, IC_MOVWF, IC_CLRF, IC_RETLW}},
      {"a store before a return goes",
       [] {
         E(IC_MOVF_W, 0x11);
         E(IC_MOVWF, 0x1D, T);
         E(IC_MOVWF, 0x12);
         E(IC_RETLW, 0);
       },
       {IC_MOVF_W, IC_MOVWF, IC_RETLW}},
      {"a store before the jump back of a function called by jump goes",
       [] {
         E(IC_MOVF_W, 0x11);
         E(IC_MOVWF, 0x1D, T);
         E(IC_MOVWF, 0x12);
         E(IC_GOTO_LABEL_FAR, 0, IF_JUMP_CALL);
       },
       {IC_MOVF_W, IC_MOVWF, IC_GOTO_LABEL_FAR}},
      {"a store before a return stays where its address is loaded (a wide value returned)",
       [] {
         E(IC_MOVF_W, 0x11);
         E(IC_MOVWF, 0x1D, T);
         E(IC_MOVLW, 0x1C);
         E(IC_MOVWF, 0x0B);
         E(IC_RETLW, 0);
       },
       {IC_MOVF_W, IC_MOVWF, IC_MOVLW, IC_MOVWF, IC_RETLW}},
      {"a byte whose address the code loads may be read by the call",
       [] {
         E(IC_MOVLW, 0x1C);
         E(IC_MOVWF, 0x0B);
         E(IC_MOVF_W, 0x10);
         E(IC_MOVWF, 0x1D, T);
         E(IC_CALL, 0x40);
         E(IC_CLRF, 0x1D, T);
         E(IC_RETLW, 0);
       },
       {IC_MOVLW, IC_MOVWF, IC_MOVF_W, IC_MOVWF, IC_CALL, IC_CLRF, IC_RETLW}},
  };
  for (const WordsCase& c : cases) {
    UseTarget(*pic12::FindPart("16C54"), 9);
    RESET_EMISSION();
    c.emit();
    DEAD_SCRATCH_WRITES_IN_FUNCTION();
    EXPECT_EQ(EmittedCodes(), c.after) << c.title;
  }
}

namespace {

// Appends a word as it stands, without the emitter's bank handling; a
// label named by `label` stands before it.
void Word(INSTRUCTION_CODE code, uint16_t operand, uint16_t flags = 0, uint16_t label = 0) {
  EMISSION_STATE& e = EMISSION();
  INSTRUCTION_RECORD& r = e.buffer[++e.count];
  r = INSTRUCTION_RECORD{};
  r.code = code;
  r.operand = operand;
  r.flags = flags;
  r.reg = IS_BIT_INSTRUCTION(code) ? uint16_t(operand / 8) : operand;
  if (label == 0) return;
  r.flags |= IF_LABEL_BEFORE;
  e.localLabels.emplace_back(label, e.count);
}

constexpr uint16_t kBank5 = REG_FSR * 8 + 5, kBank6 = REG_FSR * 8 + 6;

}  // namespace

// Bank selects over a whole function of the 16F57 (four banks): a select
// made for a label whose code selects another bank straight away, and one
// of a bit every way in has set already, go; one behind a skip stays, and
// so does bank 0 before a call into code that reads it. A call into code
// that leaves the bank alone passes the bank through. The code before and
// after runs in the simulator from several RAM fills and leaves the same
// RAM.
TEST(Peephole, BankSelectsNoWayNeedsGo) {
  constexpr uint16_t L = 900, F = 901;
  struct Case {
    const char* title;
    std::function<void()> emit;
    BANK_USE callee;  // what the called function does with the bank bits
    std::vector<INSTRUCTION_CODE> after;
    int entryReads;  // what this code reads of them before setting them (bit 6: 2)
  };
  const BANK_USE unknown, readsNone{0, false}, readsBit5{1, false}, alone{0, true};
  const auto callWithBank1Around = [](bool bankZeroAfter) {
    return [bankZeroAfter] {
      Word(IC_BSF, kBank5);
      Word(IC_MOVWF, 0x30);
      Word(IC_BCF, kBank5);
      Word(IC_CALL_LABEL, F, IF_LABEL_OPERAND);
      if (bankZeroAfter) {
        Word(IC_INCF_F, 0x10);
        return;
      }
      Word(IC_BSF, kBank5);
      Word(IC_INCF_F, 0x30);
      Word(IC_BCF, kBank5);
    };
  };
  const std::vector<Case> cases = {
      {"the select for a label whose code selects another bank goes",
       [] {
         Word(IC_BSF, kBank5);
         Word(IC_MOVF_W, 0x30);
         Word(IC_BTFSC, BIT_Z);
         Word(IC_GOTO_LABEL, L, IF_LABEL_OPERAND);
         Word(IC_MOVWF, 0x31);
         Word(IC_BCF, kBank5);
         Word(IC_BSF, kBank6, 0, L);
         Word(IC_BCF, kBank5);
         Word(IC_INCF_F, 0x50);
         Word(IC_BCF, kBank6);
       },
       unknown,
       {IC_BSF, IC_MOVF_W, IC_BTFSC, IC_GOTO_LABEL, IC_MOVWF, IC_BSF, IC_BCF, IC_INCF_F, IC_BCF}, 2},
      {"a bit both ways in have set goes",
       [] {
         Word(IC_BSF, kBank5);
         Word(IC_MOVF_W, 0x30);
         Word(IC_BTFSC, BIT_Z);
         Word(IC_GOTO_LABEL, L, IF_LABEL_OPERAND);
         Word(IC_MOVWF, 0x31);
         Word(IC_BSF, kBank5, 0, L);
         Word(IC_INCF_F, 0x30);
         Word(IC_BCF, kBank5);
       },
       unknown,
       {IC_BSF, IC_MOVF_W, IC_BTFSC, IC_GOTO_LABEL, IC_MOVWF, IC_INCF_F, IC_BCF}, 2},
      {"a select behind a skip stays",
       [] {
         Word(IC_BSF, kBank5);
         Word(IC_BTFSC, 0x30 * 8);
         Word(IC_BSF, kBank5);
         Word(IC_INCF_F, 0x30);
         Word(IC_BCF, kBank5);
       },
       unknown,
       {IC_BSF, IC_BTFSC, IC_BSF, IC_INCF_F, IC_BCF}, 2},
      {"bank 0 for a call into code that reads no bank bit goes", callWithBank1Around(false), readsNone,
       {IC_BSF, IC_MOVWF, IC_CALL_LABEL, IC_BSF, IC_INCF_F, IC_BCF}, 2},
      {"bank 0 for a call into code that reads bank bit 5 stays", callWithBank1Around(false), readsBit5,
       {IC_BSF, IC_MOVWF, IC_BCF, IC_CALL_LABEL, IC_BSF, IC_INCF_F, IC_BCF}, 2},
      {"a call into code that leaves the bank alone keeps bank 1 across it", callWithBank1Around(false), alone,
       {IC_BSF, IC_MOVWF, IC_CALL_LABEL, IC_INCF_F, IC_BCF}, 2},
      {"bank 0 read behind a call that leaves the bank alone is selected before it", callWithBank1Around(true),
       alone, {IC_BSF, IC_MOVWF, IC_BCF, IC_CALL_LABEL, IC_INCF_F}, 2},
  };
  const pic12::Part& part = *pic12::FindPart("16F57");
  for (const Case& c : cases) {
    UseTarget(part, 9);
    RESET_EMISSION();
    c.emit();
    const bool runs = c.callee.readsOnEntry == 0xFF;
    const Built before = runs ? PlaceEmission() : Built{};
    const BANK_USE callee = c.callee;
    const BANK_USE use = NEEDLESS_BANK_SELECTS_IN_FUNCTION(true, [callee](uint16_t) { return callee; });
    EXPECT_EQ(use.readsOnEntry, c.entryReads) << c.title;
    EXPECT_EQ(EmittedCodes(), c.after) << c.title;
    if (!runs) continue;
    ExpectSameRam(part, before, PlaceEmission(), c.title, 4, 7);
  }
}

// Code that reaches only the bytes every bank shares and leaves by RETLW
// (a table of them behind a computed jump too) leaves the bank alone; a
// banked register, INDF or a call does not.
TEST(Peephole, CodeOfSharedBytesLeavesTheBankAlone) {
  const auto use = [](const std::vector<std::pair<INSTRUCTION_CODE, uint16_t>>& words) {
    UseTarget(*pic12::FindPart("16F57"), 9);
    RESET_EMISSION();
    for (const auto& [code, operand] : words) Word(code, operand, code == IC_CALL_LABEL ? IF_LABEL_OPERAND : 0);
    return NEEDLESS_BANK_SELECTS_IN_FUNCTION(true, [](uint16_t) { return BANK_USE{}; }).leavesBankAlone;
  };
  EXPECT_TRUE(use({{IC_MOVF_W, 0x0A}, {IC_ADDWF_F, 0x0B}, {IC_RETLW, 0}}));
  EXPECT_TRUE(use({{IC_ADDWF_F, REG_PCL}, {IC_RETLW, 1}, {IC_RETLW, 2}}));
  EXPECT_FALSE(use({{IC_MOVF_W, 0x0A}, {IC_ADDWF_F, 0x10}, {IC_RETLW, 0}}));
  EXPECT_FALSE(use({{IC_MOVF_W, REG_INDF}, {IC_RETLW, 0}}));
  EXPECT_FALSE(use({{IC_CALL_LABEL, 901}, {IC_RETLW, 0}}));
}

// Page selects over a whole function of the 16F57 lying in page 1: a
// select of the bit value every way in already holds goes (the function's
// own page at its entry and at a label, the callee's page behind a call);
// one behind a skip, one a way in leaves otherwise, and the selects of a
// far jump stay.
TEST(Peephole, PageSelectsEveryWayInHasMadeGo) {
  constexpr uint16_t pa0 = 3 * 8 + 5, pa1 = 3 * 8 + 6, L = 910, P0 = 911, UNKNOWN = 912;
  const std::vector<WordsCase> cases = {
      {"the next call by jump into the page a call returned in needs no select",
       [] {
         Word(IC_INCF_F, 0x10);
         Word(IC_CALL_LABEL, P0, IF_LABEL_OPERAND);
         Word(IC_BCF, pa0);
         Word(IC_GOTO_LABEL, 920, IF_LABEL_OPERAND | IF_CALL_BY_JUMP);
         Word(IC_INCF_F, 0x10);
         Word(IC_BCF, pa1);
         Word(IC_RETLW, 0);
       },
       {IC_INCF_F, IC_CALL_LABEL, IC_GOTO_LABEL, IC_INCF_F, IC_RETLW}},
      {"the own page selected again at the entry and behind a call by jump",
       [] {
         Word(IC_INCF_F, 0x10);
         Word(IC_BSF, pa0);
         Word(IC_GOTO_LABEL, 920, IF_LABEL_OPERAND | IF_CALL_BY_JUMP);
         Word(IC_BSF, pa0);
         Word(IC_RETLW, 0);
       },
       {IC_INCF_F, IC_GOTO_LABEL, IC_RETLW}},
      {"a label brings the own page",
       [] {
         Word(IC_CALL_LABEL, P0, IF_LABEL_OPERAND);
         Word(IC_BCF, pa0, 0, L);
         Word(IC_GOTO_LABEL, 920, IF_LABEL_OPERAND | IF_CALL_BY_JUMP);
         Word(IC_RETLW, 0);
       },
       {IC_CALL_LABEL, IC_BCF, IC_GOTO_LABEL, IC_RETLW}},
      {"a select behind a skip stays, and so does one past a skipped restore",
       [] {
         Word(IC_CALL_LABEL, P0, IF_LABEL_OPERAND);
         Word(IC_BTFSC, 0x10 * 8);
         Word(IC_BSF, pa0);
         Word(IC_BCF, pa0);
         Word(IC_GOTO_LABEL, 920, IF_LABEL_OPERAND | IF_CALL_BY_JUMP);
         Word(IC_RETLW, 0);
       },
       {IC_CALL_LABEL, IC_BTFSC, IC_BSF, IC_BCF, IC_GOTO_LABEL, IC_RETLW}},
      {"behind a call of unknown code, a write of STATUS or a call of an address nothing is known",
       [] {
         Word(IC_CALL_LABEL, UNKNOWN, IF_LABEL_OPERAND);
         Word(IC_BSF, pa0);
         Word(IC_MOVWF, REG_STATUS);
         Word(IC_BSF, pa0);
         Word(IC_CALL, 0x20);
         Word(IC_BSF, pa0);
         Word(IC_RETLW, 0);
       },
       {IC_CALL_LABEL, IC_BSF, IC_MOVWF, IC_BSF, IC_CALL, IC_BSF, IC_RETLW}},
      {"the selects of a far jump stay",
       [] {
         Word(IC_INCF_F, 0x10);
         Word(IC_BSF, pa0);
         Word(IC_BCF, pa1);
         Word(IC_GOTO_LABEL_FAR, 920, IF_LABEL_OPERAND | IF_JUMP_CALL);
       },
       {IC_INCF_F, IC_BSF, IC_BCF, IC_GOTO_LABEL_FAR}},
  };
  for (const WordsCase& c : cases) {
    UseTarget(*pic12::FindPart("16F57"), 9);
    RESET_EMISSION();
    c.emit();
    NEEDLESS_PAGE_SELECTS_IN_FUNCTION(1, [](uint16_t label) { return label == P0 ? 0 : -1; });
    EXPECT_EQ(EmittedCodes(), c.after) << c.title;
  }
}

// Choices of W between two loads and jumps to jumps, made straight: the
// code before and after runs in the simulator from several RAM fills and
// leaves the same RAM; where a load ahead of the test would change the
// tested bit or Z, or a return lands on a GOTO, the words stay.
TEST(Peephole, ChoicesOfWAndJumpsToJumpsMadeStraight) {
  static constexpr uint16_t A = 930, B = 931, C = 932, D = 933;
  constexpr uint16_t carry = REG_STATUS * 8 + 0;
  // A jump to B first, then BTFSC test; GOTO A; w0; GOTO B; A: w1;
  // B: MOVWF 0x12, and Z tested behind.
  const auto choice = [](uint16_t test, INSTRUCTION_CODE w0, INSTRUCTION_CODE w1) {
    return [=] {
      Word(IC_RRF_W, 0x10);
      Word(IC_BTFSC, 0x15 * 8 + 3);
      Word(IC_GOTO_LABEL, B, IF_LABEL_OPERAND);
      Word(IC_MOVF_F, 0x11);
      Word(IC_BTFSC, test);
      Word(IC_GOTO_LABEL, A, IF_LABEL_OPERAND);
      Word(w0, w0 == IC_MOVLW ? 0x5A : 0x13);
      Word(IC_GOTO_LABEL, B, IF_LABEL_OPERAND);
      Word(w1, w1 == IC_MOVLW ? 0xA5 : 0x14, 0, A);
      Word(IC_MOVWF, 0x12, 0, B);
      Word(IC_BTFSC, BIT_Z);
      Word(IC_INCF_F, 0x16);
    };
  };
  // Jumps to C, where a GOTO D waits behind a jump: they go to D and the
  // GOTO goes, unless a callee's return lands on C.
  const auto jumps = [](bool returnLandsOnC) {
    return [=] {
      if (returnLandsOnC) EMISSION().returnLabels.push_back(C);
      Word(IC_BTFSC, 0x10 * 8 + 1);
      Word(IC_GOTO_LABEL, C, IF_LABEL_OPERAND);
      Word(IC_INCF_F, 0x11);
      Word(IC_BTFSC, 0x10 * 8 + 2);
      Word(IC_GOTO_LABEL, C, IF_LABEL_OPERAND);
      Word(IC_INCF_F, 0x12);
      Word(IC_GOTO_LABEL, D, IF_LABEL_OPERAND);
      Word(IC_GOTO_LABEL, D, IF_LABEL_OPERAND, C);
      Word(IC_INCF_F, 0x13, 0, D);
    };
  };
  using V = std::vector<INSTRUCTION_CODE>;
  const V tail{IC_MOVWF, IC_BTFSC, IC_INCF_F};
  const auto with = [&tail](V choice) {
    V words{IC_RRF_W, IC_BTFSC, IC_GOTO_LABEL, IC_MOVF_F};
    words.insert(words.end(), choice.begin(), choice.end());
    words.insert(words.end(), tail.begin(), tail.end());
    return words;
  };
  const V kept{IC_BTFSC, IC_GOTO_LABEL, IC_MOVF_W, IC_GOTO_LABEL, IC_MOVF_W};
  const std::vector<WordsCase> cases = {
      {"two bytes on the carry", choice(carry, IC_MOVF_W, IC_MOVF_W),
       with({IC_MOVF_W, IC_BTFSS, IC_MOVF_W})},
      {"a constant or a byte", choice(carry, IC_MOVF_W, IC_MOVLW),
       with({IC_MOVLW, IC_BTFSS, IC_MOVF_W})},
      {"two constants on Z", choice(BIT_Z, IC_MOVLW, IC_MOVLW), with({IC_MOVLW, IC_BTFSS, IC_MOVLW})},
      {"a byte ahead of a test of Z stays", choice(BIT_Z, IC_MOVF_W, IC_MOVF_W), with(kept)},
      {"a byte ahead of a constant would set Z the constant leaves", choice(carry, IC_MOVLW, IC_MOVF_W),
       with({IC_BTFSC, IC_GOTO_LABEL, IC_MOVLW, IC_GOTO_LABEL, IC_MOVF_W})},
      {"jumps to a jump", jumps(false),
       {IC_BTFSC, IC_GOTO_LABEL, IC_INCF_F, IC_BTFSC, IC_GOTO_LABEL, IC_INCF_F, IC_GOTO_LABEL, IC_INCF_F}},
      {"a jump a return lands on stays", jumps(true),
       {IC_BTFSC, IC_GOTO_LABEL, IC_INCF_F, IC_BTFSC, IC_GOTO_LABEL, IC_INCF_F, IC_GOTO_LABEL, IC_GOTO_LABEL,
        IC_INCF_F}},
  };
  const pic12::Part& part = *pic12::FindPart("16F57");
  for (const WordsCase& c : cases) {
    UseTarget(part, 9);
    RESET_EMISSION();
    c.emit();
    const Built before = PlaceEmission();
    JUMPS_TO_JUMPS_IN_FUNCTION();
    TWO_VALUE_CHOICES_IN_FUNCTION();
    EXPECT_EQ(EmittedCodes(), c.after) << c.title;
    ExpectSameRam(part, before, PlaceEmission(), c.title, 8, 11);
  }
}
