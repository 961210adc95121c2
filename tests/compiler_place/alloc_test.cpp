// Placing whole programs: function tables built through the function-table
// API, walked, placed and generated page by page, resolved, turned into the
// program image and run in the rig's simulator and in gpsim.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "kx_cg.h"
#include "kx_cg_links.h"
#include "kx_gen_build.h"
#include "kx_ids.h"
#include "kx_read_macros.h"
#include "kx_prc.h"
#include "kx_prc_alloc.h"
#include "kx_prc_images.h"
#include "kx_prc_links.h"
#include "kx_prc_rom.h"
#include "kx_prc_tree.h"
#include "pic12_gpsim.h"
#include "pic12_sim.h"
#include "place_test_support.h"

namespace {

using namespace lusk;

// One function of a test program: the RAM byte it sets, the words of
// padding it carries and the functions it calls (by position, each call a
// statement of its own).
struct Fn {
  std::string name;
  uint16_t ram = 0;
  int padding = 0;
  std::vector<int> calls;
  bool separate = false;  // declared #separate
  uint16_t entry = 0;     // symbol entry, filled by Define
  uint16_t index = 0;     // function record
};

class Alloc : public ::testing::Test {
 protected:
  void TearDown() override {
    CgTarget() = CodegenTarget{};
    PrcLinks() = FunctionTableLinks();
  }

  // A fresh compilation on the part, with the code generator's device facts.
  const pic12::Part& Use(const std::string& part_name) {
    const pic12::Part* part = pic12::FindPart(part_name);
    EXPECT_NE(part, nullptr);
    place_test::SelectPart("PIC" + part_name);
    CgTarget() = CodegenTarget{};
    PrcLinks() = FunctionTableLinks();
    InstallFunctionTargets();
    CodegenTarget& t = CgTarget();
    t.bankCount = part->bankCount;
    t.pageCount = part->Pages();
    t.pointerBits = part->bankCount > 1 ? 8 : 5;
    t.scratchStart = SCRATCH_START();
    t.scratchSize = SCRATCH_SIZE();
    t.debuggerMode = true;  // main() ends in a jump to itself: the stop address
    INIT_ROM_SEGMENTS();
    INIT_SYMBOL_TABLE();
    RESET_LABELS();
    RESET_BACK_END();
    RESET_CALL_TREE();
    return *part;
  }

  // Bank-0 general-purpose bytes outside the scratch area.
  static std::vector<uint16_t> FreeRam(const pic12::Part& part) {
    std::vector<uint16_t> bytes;
    for (uint16_t a = part.firstGpr; a < 0x20; ++a)
      if (a < SCRATCH_START() || a >= SCRATCH_START() + SCRATCH_SIZE()) bytes.push_back(a);
    return bytes;
  }

  static uint16_t Declare(const std::string& name, bool separate) {
    ADD_SYMBOL(ADD_ID(name), kKindProc, TC_BYTE, 0, STATUS_NO_ERROR, TYPE_BITS(TC_BYTE),
               separate ? Attr(kAttrSeparate) : 0);
    const uint16_t entry = SYMBOL_COUNT();
    ENTRY(entry).location = NEW_LABEL();
    return entry;
  }

  // The bodies of the functions, main first: ram = position + 1, the
  // padding as NOPs, then the calls.
  static void Define(std::vector<Fn>& fns) {
    for (Fn& f : fns) f.entry = Declare(f.name, f.separate);
    uint32_t line = 10;
    for (size_t i = 0; i < fns.size(); ++i) {
      Fn& f = fns[i];
      uint8_t status = STATUS_NO_ERROR;
      OPEN_FUNCTION_RECORD(f.entry, 0, 0, status, false, 0);
      f.index = CURRENT_FUNCTION();
      EXPR_RECORD set;
      EXPR_INIT(set);
      EMIT_MOVE(set, OPERAND_ADDR(f.ram), OPERAND_CONST(int32_t(i + 1)));
      COMMIT_EXPR(set, line++, status);
      for (int left = f.padding; left > 0; left -= 100) {
        EXPR_RECORD pad;
        EXPR_INIT(pad);
        for (int k = 0; k < std::min(left, 100); ++k) EMIT_MACH_CODE(pad, IC_NOP, OK_NONE, 0, 0);
        COMMIT_EXPR(pad, line++, status);
      }
      for (int callee : f.calls) {
        EXPR_RECORD call;
        EXPR_INIT(call);
        const uint16_t e = fns[size_t(callee)].entry;
        EMIT_OP(call, OP_FUNCTION, OPERAND_CONST(SYMBOL_NAME_ID(e)), OPERAND_CONST(0), OPERAND_CONST_WORD(e));
        EMIT_OP(call, OP_END_FUNC, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
        COMMIT_EXPR(call, line++, status);
      }
      EXPR_RECORD end;  // the body's return label, as every function body ends
      EXPR_INIT(end);
      EMIT_LABEL(end, NEW_LABEL());
      COMMIT_EXPR(end, line++, status);
      CLOSE_FUNCTION_RECORD(0, i == 0, status);
      ASSERT_EQ(status, STATUS_NO_ERROR) << f.name;
    }
  }

  struct Program {
    pic12::ProgramWords words;
    uint16_t stop = 0;
  };

  // Walk, placement, labels, program image and HEX file, read back.
  static Program Link(const std::vector<Fn>& fns) {
    WALK_CALL_TREE();
    ALLOCATE_ROM();
    RESOLVE_LABELS();
    BUILD_ROM_IMAGE();
    testsupport::TempDir dir;
    uint8_t status = STATUS_NO_ERROR;
    WRITE_INTEL_HEX(dir / "t.hex", false, status, 0, 0xFFFFFF, 0, 1, 1);
    EXPECT_EQ(status, STATUS_NO_ERROR);
    Program program;
    std::string error;
    EXPECT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "t.hex"), program.words, error)) << error;
    const FUNCTION_RECORD& main = FUNCTION(fns[0].index);
    program.stop = uint16_t(FUNCTION_ENTRY_ADDRESS(main.entry_label) + main.code_size - 1);
    return program;
  }

  static int PageOf(const Fn& f) { return FUNCTION_ENTRY_ADDRESS(FUNCTION(f.index).entry_label) / 512; }

  static void ExpectEveryByteSet(const std::vector<Fn>& fns, const pic12::RunResult& run, const char* who) {
    ASSERT_TRUE(run.ok) << who << ": " << run.error;
    EXPECT_TRUE(run.reachedStop) << who << " pc=" << run.pc;
    EXPECT_EQ(run.stackOverflows, 0) << who;
    for (size_t i = 0; i < fns.size(); ++i)
      EXPECT_EQ(run.ram[fns[i].ram], i + 1) << who << ": " << fns[i].name << " at " << PageOf(fns[i]);
  }

  // main() calls every other function; odd ones twice (called through a
  // stub), even ones once (entered by a jump); fn2 also calls fn1.
  static std::vector<Fn> Filling(const pic12::Part& part, int count, int padding) {
    const std::vector<uint16_t> ram = FreeRam(part);
    std::vector<Fn> fns;
    Fn main{"main", ram[0], 0, {}};
    fns.push_back(main);
    for (int k = 1; k <= count; ++k) {
      Fn f{"fn" + std::to_string(k), ram[size_t(k)], padding + (k * 7) % 23, {}};
      f.separate = k == 1;
      fns.push_back(f);
      if (k == 1) continue;
      fns[0].calls.push_back(k);
      if (k % 2) fns[0].calls.push_back(k);
    }
    fns[2].calls.push_back(1);
    return fns;
  }
};

// More than three quarters of the part's program memory holds code.
void ExpectMostlyFull(const pic12::Part& part, const pic12::ProgramWords& words) {
  int used = 0;
  for (const auto& [a, w] : words) used += a < uint32_t(part.programWords);
  EXPECT_GT(used * 4, part.programWords * 3) << used << " words";
}

// Most of a four-page part: every function reached, across pages through
// the stubs (page bit 1 included), in the rig's simulator.
TEST_F(Alloc, FourPagesFilledAndEveryFunctionRuns) {
  const pic12::Part& part = Use("16F57");
  std::vector<Fn> fns = Filling(part, 12, 112);
  Define(fns);
  const Program program = Link(fns);
  ExpectMostlyFull(part, program.words);
  std::set<int> pages;
  for (const Fn& f : fns)
    if (FUNCTION(f.index).kind != FK_INLINE) pages.insert(PageOf(f));
  EXPECT_EQ(pages.size(), 4u);
  ExpectEveryByteSet(fns, pic12::RunInSimulator(part, program.words, pic12::StopAt(program.stop, 200000)), "sim");
}

// Two-page and one-page parts, run in gpsim and in the rig's simulator.
TEST_F(Alloc, TwoPagesAndOnePageRunInGpsim) {
  struct Case {
    const char* part;
    int count, padding;
  } cases[] = {{"12F509", 6, 125}, {"16C54", 3, 115}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const pic12::Part& part = Use(c.part);
    std::vector<Fn> fns = Filling(part, c.count, c.padding);
    Define(fns);
    const Program program = Link(fns);
    ExpectMostlyFull(part, program.words);
    const pic12::RunOptions options = pic12::StopAt(program.stop, 200000);
    ExpectEveryByteSet(fns, pic12::RunInSimulator(part, program.words, options), "sim");
    ExpectEveryByteSet(fns, pic12::RunInGpsim(part, program.words, options), "gpsim");
  }
}

}  // namespace
