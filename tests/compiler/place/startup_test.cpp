// The start-up routine's lists: repeated set-up blocks, runs committed with
// their source lines, RAM clearing and the dynamic-memory free list.
#include <gtest/gtest.h>

#include "../frontend/device/device_test_support.h"
#include "backend/kx_ins_image.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_read_image.h"
#include "gen/kx_gen_build.h"

namespace {

using namespace lusk;

// Keeps one run of operations that the start-up code committed, with its source line. The
// fixture's commit hook appends these in order, so a test can tell RAM clearing, the free list and
// the variable initialisations apart by position. Prepare compiles a source, empties the start-up
// lists and adds the @cinit procedure. Tests then fill the lists, and GENERATE_CINIT turns them
// into commits.
struct Commit {
  std::vector<OP_RECORD> ops;
  uint32_t line;
};

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    device_test::Install();
    InstallProgramImage();
    InstallImageDirectives();  // #zero_ram
    StartupHooks().commit_expr = [this](EXPR_RECORD& r, uint32_t line, uint8_t&) {
      // Operations are numbered from 1, so the copy skips element 0. It is a real copy, so later
      // changes to the record cannot alter what was captured.
      commits.push_back({std::vector<OP_RECORD>(r.operations.begin() + 1, r.operations.begin() + 1 + r.op_count), line});
    };
    StartupHooks().close_function_record = [this] { closed = true; };
  }
  void TearDown() override { ResetStartupLinks(); }
  void Prepare(const std::string& source) {
    const device_test::CompileResult run = device_test::Compile(source);
    ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
    INIT_STARTUP_LISTS();
    ADD_SYMBOL(ADD_ID("@cinit"), kKindProc, 0, 0, 0, 0, 0);
  }
  static EXPR_RECORD Moves(std::initializer_list<std::pair<uint16_t, int32_t>> moves, int32_t line = 0) {
    EXPR_RECORD r;
    EXPR_INIT(r);
    for (auto [address, value] : moves) {
      EMIT_MOVE(r, OPERAND_ADDR(address), OPERAND_CONST(value));
      // The third operand of a move carries its source line, which later decides the line of the
      // commit. With numbering from 1, op_count is the index of the move just emitted.
      r.operations[r.op_count].operand3 = OPERAND_CONST(line);
    }
    return r;
  }
  std::vector<Commit> commits;
  bool closed = false;
};

TEST_F(Startup, RepeatedSetUpBlockIsDropped) {
  Prepare("#device PIC16F57\n");
  EXPR_RECORD closing;
  EXPR_INIT(closing);
  EMIT_CGEN(closing, 112, 1);
  // Both rounds append the same block, ended by the closing operation. The second must vanish, or
  // the count would exceed 4.
  for (int round = 0; round < 2; ++round) {
    APPEND_INIT_CODE(Moves({{0x10, 1}}));
    APPEND_INIT_CODE(Moves({{0x11, 2}}));
    APPEND_INIT_CODE(closing);
  }
  EXPECT_EQ(GLOBAL_INIT_CODE().op_count, 4);  // prefix, two moves, closing op
  APPEND_INIT_CODE(Moves({{0x12, 3}, {0x13, 4}}));
  // Two moves account for 6, so the new block also brings one operation of its own.
  EXPECT_EQ(GLOBAL_INIT_CODE().op_count, 7);
  EMIT_INIT_BYTE(0x15, 0xAB);
  // Seven operations were present, so the byte initialisation is number 8 and follows without
  // another prefix.
  const OP_RECORD& move = GLOBAL_INIT_CODE().operations[8];
  EXPECT_EQ(move.op_code, OP_MOVE);
  EXPECT_EQ(move.operand1.value, 0x15);
  EXPECT_EQ(move.operand2.value, 0xAB);
}

TEST_F(Startup, CinitRunsZeroRamAndDynamicMemory) {
  Prepare("#device PIC16F57 *=8\nint a;\n#zero_ram\n");
  CINIT_RECORD() = Moves({{0x10, 5}, {0x11, 6}}, 7);
  EXPR_RECORD second = Moves({{0x12, 8}}, 9);
  APPEND_CINIT_OPS(1, &second.operations[1]);
  // The globals need their addresses before the clearing and the free list are generated, because
  // the free list is built from the bytes they leave.
  CLEAR_FINAL_RAM_MAP();
  ALLOCATE_GLOBAL_VARIABLES(0, 0);
  DECLARE_DYNAMIC_HEAD();
  GENERATE_CINIT(3);
  EXPECT_TRUE(closed);
  ASSERT_GE(commits.size(), 4u);
  // The RAM clearing: every free run of the part once, never the scratch bytes.
  RamMap initial{};
  COPY_INITIAL_RAM_MAP(initial);
  size_t cleared = 0;
  for (const OP_RECORD& op : commits[0].ops) {
    if (op.op_code != OP_FILL) continue;
    // Both ends of a fill are inclusive.
    for (int32_t a = op.operand2.value; a <= op.operand3.value; ++a) {
      EXPECT_EQ(initial[size_t(a)], 0) << a;
      EXPECT_FALSE(a >= SCRATCH_START() && a < SCRATCH_START() + SCRATCH_SIZE()) << a;
      ++cleared;
    }
  }
  // Taken together with the checks in the loop, the total shows that no free byte was left out,
  // apart from the scratch area.
  EXPECT_EQ(cleared + SCRATCH_SIZE(), size_t(std::count(initial.begin(), initial.end(), 0)));
  // The free list: each block of at least 8 free bytes starts with its usable
  // size and the next block's address.
  const std::vector<OP_RECORD>& dynamic = commits[1].ops;
  ASSERT_GE(dynamic.size(), 2u);
  EXPECT_EQ(dynamic.back().op_code, OP_CGEN);
  const RamMap& final_map = RAM_ALLOCATION().final_map;
  // The first move's constant is the address of the first free block, which must still be unused
  // after the globals were placed.
  uint32_t head = uint32_t(dynamic[0].operand2.value);
  EXPECT_EQ(final_map[head], 0);
  // The variable initialisations keep their own lines.
  EXPECT_EQ(commits[commits.size() - 2].line, 7u);
  EXPECT_EQ(commits.back().line, 9u);
}

}  // namespace
