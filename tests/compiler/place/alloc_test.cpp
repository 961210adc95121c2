// Placing whole programs: function tables built through the function-table
// API, walked, placed and generated page by page, resolved, turned into the
// program image and run in the rig's simulator and in gpsim.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "backend/kx_cg.h"
#include "backend/kx_cg_links.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_alloc.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_rom.h"
#include "backend/kx_prc_tree.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"
#include "pic12_gpsim.h"
#include "pic12_sim.h"
#include "pic12_words.h"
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
  uint32_t org_start = 0, org_end = 0;  // bound to this #org range when org_end is not 0
  int table_entries = 0;  // a constant table (ADDWF PCL,F then RETLWs) instead
  uint16_t entry = 0;     // symbol entry, filled by Define
  uint16_t index = 0;     // function record
};

class Alloc : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetCodegenLinks();
  }

  // A fresh compilation on the part, with the code generator's device facts.
  const pic12::Part& Use(const std::string& part_name) {
    const pic12::Part* part = pic12::FindPart(part_name);
    EXPECT_NE(part, nullptr);
    place_test::SelectPart("PIC" + part_name);
    ResetCodegenLinks();
    CodegenLinks& t = CodegenHooks();
    t.bank_count = part->bankCount;
    t.page_count = part->Pages();
    t.pointer_bits = part->bankCount > 1 ? 8 : 5;
    t.scratch_start = SCRATCH_START();
    t.scratch_size = SCRATCH_SIZE();
    t.debugger_mode = true;  // main() ends in a jump to itself: the stop address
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
    for (Fn& f : fns)
      f.entry = f.table_entries ? DECLARE_INTERNAL_FUNCTION(ADD_ID(f.name), TC_BYTE, 0, TC_BYTE)
                                : Declare(f.name, f.separate);
    uint32_t line = 10;
    for (size_t i = 0; i < fns.size(); ++i) {
      Fn& f = fns[i];
      uint8_t status = STATUS_NO_ERROR;
      if (f.table_entries) {
        EXPR_RECORD table;
        EXPR_INIT_LARGE(table);
        EMIT_MACH_CODE(table, IC_ADDWF_F, OK_ADDR, 2, 0);
        for (int k = 0; k < f.table_entries; ++k) EMIT_MACH_CODE(table, IC_RETLW, OK_CONST, 0x40 + k, 0);
        DEFINE_FUNCTION_BODY(SYMBOL_NAME_ID(f.entry), 0, 0, line++, table, status, kConstTable, 0);
        ASSERT_EQ(status, STATUS_NO_ERROR) << f.name;
        f.index = FUNCTION_COUNT();
        continue;
      }
      OPEN_FUNCTION_RECORD(f.entry, 0, 0, status, false, 0);
      f.index = CURRENT_FUNCTION();
      if (f.org_end) {
        ASSERT_TRUE(CREATE_SEGMENT(f.org_start, f.org_end)) << f.name;
        ATTACH_FUNCTION_TO_SEGMENT(f.index, false);
      }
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
    if (main.page_image == 255) return program;
    program.stop = uint16_t(FUNCTION_ENTRY_ADDRESS(main.entry_label) + main.code_size - 1);
    return program;
  }

  static uint16_t AddressOf(const Fn& f) { return FUNCTION_ENTRY_ADDRESS(FUNCTION(f.index).entry_label); }
  static int PageOf(const Fn& f) { return AddressOf(f) / 512; }

  // The words of the stub that calls from `page` reach `callee` through:
  // from the stub label up to its jump.
  static std::vector<uint16_t> StubWords(const Program& program, int page, const Fn& callee) {
    const PAGE_IMAGE& image = PAGE_IMAGES()[size_t(PAGE_MAP()[size_t(page)])];
    for (int j = 1; j <= image.stubCount; ++j) {
      if (image.stubs[size_t(j)].targetLabel != FUNCTION(callee.index).entry_label) continue;
      int32_t at = page * 512;
      if (image.stubs[size_t(j)].stubLabel) {
        int p = 0;
        uint16_t offset = 0;
        uint8_t status = 186;
        std::string detail;
        LABEL_ADDRESS(image.stubs[size_t(j)].stubLabel, p, offset, status, detail);
        at = p * 512 + offset;
      }
      std::vector<uint16_t> words;
      do words.push_back(program.words.at(uint32_t(at++)));
      while ((words.back() & 0xE00) != 0xA00 && words.size() < 4);
      return words;
    }
    return {};
  }

  // Raise code and detail of a link that fails.
  static std::pair<int, std::string> Failure(const std::vector<Fn>& fns) {
    try {
      Link(fns);
    } catch (const Ecerror& e) {
      return {e.raise_code, e.what()};
    }
    return {0, ""};
  }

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

std::string Hex4(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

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
  int entered_by_jump = 0;
  for (const Fn& f : fns) entered_by_jump += FUNCTION(f.index).jumped_from != 0;
  EXPECT_GE(entered_by_jump, 4);
  ExpectEveryByteSet(fns, pic12::RunInSimulator(part, program.words, pic12::StopAt(program.stop, 200000)), "sim");
}

// Two-page and one-page parts, run in gpsim and in the rig's simulator,
// which must agree.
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
    ExpectEveryByteSet(fns, pic12::RunInBoth(part, program.words, options), "gpsim and sim");
  }
}

// Functions bound to #org ranges on every page of a four-page part: the
// stubs at the start of main()'s page set only the page bits that differ
// (bit 1 through STATUS,6, bit 0 through STATUS,5), and the program runs.
TEST_F(Alloc, StubsSetOnlyThePageBitsThatDiffer) {
  using namespace pic12::op;
  const pic12::Part& part = Use("16F57");
  const std::vector<uint16_t> ram = FreeRam(part);
  std::vector<Fn> fns = {
      {"main", ram[0], 0, {1, 1, 2, 2, 3, 3, 4, 4}, false, 0x500, 0x57F},
      {"on0", ram[1], 5, {}, false, 0x180, 0x1FF},
      {"on1", ram[2], 5, {}, false, 0x300, 0x37F},
      {"on2", ram[3], 5, {}, false, 0x580, 0x5FF},
      {"on3", ram[4], 5, {}, false, 0x700, 0x77F},
  };
  Define(fns);
  const Program program = Link(fns);
  EXPECT_EQ(AddressOf(fns[0]), 0x500);
  const auto to = [&](int n) { return GOTO(AddressOf(fns[size_t(n)])); };
  EXPECT_EQ(StubWords(program, 0, fns[0]), (std::vector<uint16_t>{BSF(STATUS, PA1), to(0)}));
  EXPECT_EQ(StubWords(program, 2, fns[1]), (std::vector<uint16_t>{BCF(STATUS, PA1), to(1)}));
  EXPECT_EQ(StubWords(program, 2, fns[2]), (std::vector<uint16_t>{BCF(STATUS, PA1), BSF(STATUS, PA0), to(2)}));
  EXPECT_EQ(StubWords(program, 2, fns[3]), (std::vector<uint16_t>{to(3)}));
  EXPECT_EQ(StubWords(program, 2, fns[4]), (std::vector<uint16_t>{BSF(STATUS, PA0), to(4)}));
  ExpectEveryByteSet(fns, pic12::RunInSimulator(part, program.words, pic12::StopAt(program.stop, 200000)), "sim");
}

// Calls and jumps of a page reach the page's functions in its lower half
// directly: no word of the program is a jump to them that something else
// jumps to or calls. One in the upper half keeps its stub, and CALL goes
// there.
TEST_F(Alloc, LowFunctionsOfThePageAreReachedWithoutAStub) {
  using namespace pic12::op;
  const pic12::Part& part = Use("12F509");
  const std::vector<uint16_t> ram = FreeRam(part);
  std::vector<Fn> fns = {{"main", ram[0], 0, {1, 1, 2, 3, 3}},
                         {"twice", ram[1], 5, {}},  // called
                         {"once", ram[2], 5, {}},   // entered by a jump
                         {"high", ram[3], 5, {}, false, 0x120, 0x17F}};
  Define(fns);
  const Program program = Link(fns);
  std::set<uint32_t> targets;  // where the program's jumps and calls go
  for (const auto& [a, w] : program.words) {
    if ((w & 0xE00) == 0xA00) targets.insert((a & ~0x1FFu) | (w & 0x1FF));
    if ((w & 0xF00) == 0x900) targets.insert((a & ~0x1FFu) | (w & 0xFF));
  }
  for (const int n : {1, 2}) {
    SCOPED_TRACE(fns[size_t(n)].name);
    const uint16_t entry = AddressOf(fns[size_t(n)]);
    EXPECT_LT(entry % 512, 256);
    EXPECT_TRUE(targets.count(entry));
    for (const uint32_t t : targets) EXPECT_NE(program.words.at(t), GOTO(entry)) << "a stub at " << Hex4(t);
  }
  EXPECT_EQ(AddressOf(fns[3]), 0x120);
  EXPECT_EQ(StubWords(program, 0, fns[3]), (std::vector<uint16_t>{GOTO(0x120)}));
  ExpectEveryByteSet(fns, pic12::RunInBoth(part, program.words, pic12::StopAt(program.stop, 200000)), "gpsim and sim");
}

// Page 0 is mostly taken: a large function goes to page 1, and the small
// one after it, generated there first, is generated again in page 0 where
// it also fits. The stub on page 0 for page 1 is BSF STATUS,5 and a jump;
// with the internal oscillator page 0 starts with the store to OSCCAL.
TEST_F(Alloc, FirstFitMovesAFunctionBackToAnEarlierPage) {
  using namespace pic12::op;
  const pic12::Part& part = Use("12F509");
  ROM_SEGMENTS().table[1].used = 400;  // as if #rom data filled it
  const std::vector<uint16_t> ram = FreeRam(part);
  std::vector<Fn> fns = {{"main", ram[0], 0, {1, 1, 2, 2}}, {"large", ram[1], 200, {}}, {"small", ram[2], 20, {}}};
  Define(fns);
  uint8_t status = STATUS_NO_ERROR;
  APPLY_FUSES("INTRC", status);  // the start-up then stores the calibration value
  ASSERT_EQ(status, STATUS_NO_ERROR);
  const Program program = Link(fns);
  EXPECT_EQ(PageOf(fns[1]), 1);
  EXPECT_EQ(PageOf(fns[2]), 0);
  EXPECT_EQ(PageOf(fns[0]), 0);
  EXPECT_EQ(StubWords(program, 0, fns[1]), (std::vector<uint16_t>{BSF(STATUS, PA0), GOTO(AddressOf(fns[1]))}));
  EXPECT_EQ(program.words.at(0), MOVWF(5));  // the calibration value the reset word loads goes to OSCCAL
  ExpectEveryByteSet(fns, pic12::RunInBoth(part, program.words, pic12::StopAt(program.stop, 200000)), "gpsim and sim");
}

TEST_F(Alloc, OutOfRomReportsTheSegmentsExamined) {
  // Bound to an #org range that is too small: only that range is reported,
  // less the words page 0 keeps for its stub to main().
  Use("16F57");
  std::vector<Fn> fns = {{"main", 0x10, 0, {1, 1}}, {"boxed", 0x11, 40, {}, false, 0x100, 0x10F}};
  Define(fns);
  auto [code, detail] = Failure(fns);
  EXPECT_EQ(code, 60);
  EXPECT_EQ(detail.substr(0, 44), "  boxed\r\n  Seg 00100-0010F, 000D left, need ");
  EXPECT_EQ(std::count(detail.begin(), detail.end(), '\n'), 2) << detail;
  EXPECT_EQ(FUNCTION(fns[1].index).page_image, 255);

  // A program larger than the part: every segment is listed.
  Use("16C54");
  fns = {{"main", 0x10, 0, {1, 1, 2, 2}}, {"one", 0x11, 300, {}}, {"two", 0x12, 300, {}}};
  Define(fns);
  std::tie(code, detail) = Failure(fns);
  EXPECT_EQ(code, 60);
  EXPECT_EQ(detail.substr(0, 22), "  two\r\n  Seg 00000-001") << detail;
  EXPECT_NE(detail.find("  Seg 001FF-001FF, 0000 left"), std::string::npos) << detail;

  // No main(): nothing for the reset word's jump.
  Use("16C54");
  uint8_t status = STATUS_NO_ERROR;
  OPEN_FUNCTION_RECORD(Declare("helper", false), 0, 0, status, false, 0);
  CLOSE_FUNCTION_RECORD(0, false, status);
  try {
    ALLOCATE_ROM();
    ADD_FAILURE() << "placed without main()";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 59);
  }
}

// A constant table's computed jump clears bit 8 of the program counter: the
// table and the stubs before it must stay below page offset 256.
TEST_F(Alloc, ConstantTablesStayInTheLowHalfOfAPage) {
  // 250 entries after 10 words already used: no room below offset 256.
  Use("16C54");
  ROM_SEGMENTS().table[1].used = 10;
  std::vector<Fn> fns = {{"main", 0x10, 0, {1, 1}}, {"@const7", 0, 0, {}, false, 0, 0, 250}};
  Define(fns);
  EXPECT_EQ(Failure(fns), std::make_pair(60, std::string("  @const7")));

  // 236 entries fit.
  Use("16C54");
  ROM_SEGMENTS().table[1].used = 10;
  fns = {{"main", 0x10, 0, {1, 1}}, {"@const7", 0, 0, {}, false, 0, 0, 236}};
  Define(fns);
  Link(fns);
  EXPECT_LT(AddressOf(fns[1]) + FUNCTION(fns[1].index).code_size, 256);

  // Tables at the start of page 0 and the stubs laid before them exceed
  // 254 words.
  Use("16C54");
  fns = {{"main", 0x10, 0, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}}, {"@const7", 0, 0, {}, false, 0, 0, 248}};
  for (int k = 2; k <= 6; ++k) fns.push_back({"f" + std::to_string(k), uint16_t(0x10 + k), 0, {}});
  Define(fns);
  EXPECT_EQ(Failure(fns).first, 67);
}

// Tables read back through their computed jumps: a shared one read by
// main() and one private to each of two readers, one on each page of a
// two-page part; each private table lies in its reader's page.
TEST_F(Alloc, TablesReadBackThroughTheirStubsOnBothPages) {
  const pic12::Part& part = Use("12F509");
  const std::vector<uint16_t> ram = FreeRam(part);
  const auto table = [](const std::string& name, int first, uint8_t kind) {
    const uint16_t entry = DECLARE_INTERNAL_FUNCTION(ADD_ID(name), TC_BYTE, 0, TC_BYTE);
    EXPR_RECORD body;
    EXPR_INIT(body);
    EMIT_MACH_CODE(body, IC_ADDWF_F, OK_ADDR, 2, 0);
    for (int k = 0; k < 8; ++k) EMIT_MACH_CODE(body, IC_RETLW, OK_CONST, first + k, 0);
    uint8_t status = STATUS_NO_ERROR;
    DEFINE_FUNCTION_BODY(SYMBOL_NAME_ID(entry), 0, 0, 5, body, status, kind, 0);
    EXPECT_EQ(status, STATUS_NO_ERROR);
    return entry;
  };
  // ram = table[k], in one statement: W is the index at the call.
  const auto read = [](uint16_t table_entry, int k, uint16_t into, uint32_t line) {
    EXPR_RECORD r;
    EXPR_INIT(r);
    EMIT_MOVE(r, OPERAND_W(), OPERAND_CONST(k));
    EMIT_OP(r, OP_FUNCTION, OPERAND_CONST(SYMBOL_NAME_ID(table_entry)), OPERAND_CONST(0),
            OPERAND_CONST_WORD(table_entry));
    EMIT_OP(r, OP_END_FUNC, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
    EMIT_MOVE(r, OPERAND_ADDR(into), OPERAND_W());
    uint8_t status = STATUS_NO_ERROR;
    COMMIT_EXPR(r, line, status);
    EXPECT_EQ(status, STATUS_NO_ERROR);
  };
  const auto call = [](uint16_t callee, uint32_t line) {
    EXPR_RECORD r;
    EXPR_INIT(r);
    EMIT_OP(r, OP_FUNCTION, OPERAND_CONST(SYMBOL_NAME_ID(callee)), OPERAND_CONST(0), OPERAND_CONST_WORD(callee));
    EMIT_OP(r, OP_END_FUNC, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
    uint8_t status = STATUS_NO_ERROR;
    COMMIT_EXPR(r, line, status);
  };
  const uint16_t shared = table("shared", 0x40, kConstTable);
  const uint16_t main = Declare("main", false), reader0 = Declare("reader0", false), reader1 = Declare("reader1", false);
  const struct {
    uint16_t entry;
    uint32_t org_start, org_end;
    int first, k;
  } readers[] = {{reader0, 0, 0, 0x50, 2}, {reader1, 0x300, 0x37F, 0x60, 5}};
  std::vector<uint16_t> tables;
  for (size_t n = 0; n < 2; ++n) {
    uint8_t status = STATUS_NO_ERROR;
    OPEN_FUNCTION_RECORD(readers[n].entry, 0, 0, status, false, 0);
    if (readers[n].org_end) {
      ASSERT_TRUE(CREATE_SEGMENT(readers[n].org_start, readers[n].org_end));
      ATTACH_FUNCTION_TO_SEGMENT(CURRENT_FUNCTION(), false);
    }
    tables.push_back(table("own" + std::to_string(n), readers[n].first, kPrivateConstTable));
    read(tables.back(), readers[n].k, ram[n + 1], 20 + uint32_t(n));
    CLOSE_FUNCTION_RECORD(0, false, status);
  }
  uint8_t status = STATUS_NO_ERROR;
  OPEN_FUNCTION_RECORD(main, 0, 0, status, false, 0);
  const uint16_t main_index = CURRENT_FUNCTION();
  read(shared, 3, ram[0], 30);
  for (uint16_t reader : {reader0, reader0, reader1, reader1}) call(reader, 31);
  CLOSE_FUNCTION_RECORD(0, true, status);

  std::vector<Fn> fns(1);
  fns[0].index = main_index;
  const Program program = Link(fns);
  for (size_t n = 0; n < 2; ++n) {
    const uint16_t at = FUNCTION_ENTRY_ADDRESS(ENTRY(tables[n]).location);
    EXPECT_EQ(at / 512, n) << "own" << n;
    EXPECT_LT(at % 512 + FUNCTION(FIND_FUNCTION_RECORD(tables[n])).code_size, 256) << "own" << n;
  }
  const pic12::RunResult run = pic12::RunInBoth(part, program.words, pic12::StopAt(program.stop, 200000));
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_TRUE(run.reachedStop) << run.pc;
  EXPECT_EQ(run.stackOverflows, 0);
  EXPECT_EQ(run.ram[ram[0]], 0x43);
  EXPECT_EQ(run.ram[ram[1]], 0x52);
  EXPECT_EQ(run.ram[ram[2]], 0x65);
}

// The symbol file's ROM allocation list, short and long, with a constant
// table shown by the name of its constant.
TEST_F(Alloc, RomAllocationList) {
  Use("16C54");
  ADD_SYMBOL(ADD_ID("message"), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, TYPE_BITS(TC_BYTE), 0);
  const uint16_t message = SYMBOL_COUNT();
  std::vector<Fn> fns = {{"main", 0x10, 0, {1, 1, 2, 2}},
                         {"@const" + std::to_string(message), 0, 0, {}, false, 0, 0, 3},
                         {"helper", 0x11, 0, {}}};
  Define(fns);
  Link(fns);
  const std::string main = Hex4(AddressOf(fns[0])), table = Hex4(AddressOf(fns[1])), helper = Hex4(AddressOf(fns[2]));
  EXPECT_EQ(ROM_ALLOCATION_TEXT(false),
            "\r\nROM Allocation:\r\n" + main + "  main\r\n" + table + "  message\r\n" + helper + "  helper\r\n");
  std::ostringstream out;
  WRITE_ROM_ALLOCATION(out, true);
  EXPECT_EQ(out.str(), "\r\nROM Allocation:\r\n" + std::string("main") + std::string(56, ' ') + " ADDR   " + main +
                           "\r\nmessage" + std::string(53, ' ') + " ADDR   " + table + "\r\nhelper" +
                           std::string(54, ' ') + " ADDR   " + helper + "\r\n");
  // The table lies first, right behind the jump to main(): the calls reach
  // it and the helper in the lower half without stubs.
  EXPECT_EQ(table, "0001");
}

}  // namespace
