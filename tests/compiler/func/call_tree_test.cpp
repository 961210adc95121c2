// The call tree walked from main(): call counts, levels of the locals,
// recursion and missing functions, identical constant tables, the
// classification against the two-level hardware stack and the order of
// the local-RAM assignment.
#include <map>
#include <string>
#include <vector>

#include "base/kx_base_state.h"
#include "frontend/kx_chips.h"

#include "func_test_support.h"

using namespace func_test;

namespace {

using CallTree = FunctionTest;

struct Names {
  uint16_t main, a, b, c, d, e;
};

// main (2 bytes of locals) calls a, b and c; a (3) and b (1) both call d
// (2); c (4) is a leaf; e is never called.
Names Fixture() {
  Names n{FunctionTest::Function("main"), FunctionTest::Function("a"), FunctionTest::Function("b"),
          FunctionTest::Function("c"),    FunctionTest::Function("d"), FunctionTest::Function("e")};
  FunctionTest::Body(n.main, 2, {n.a, n.b, n.c}, true);
  FunctionTest::Body(n.a, 3, {n.d});
  FunctionTest::Body(n.b, 1, {n.d});
  FunctionTest::Body(n.c, 4, {});
  FunctionTest::Body(n.d, 2, {});
  FunctionTest::Body(n.e, 1, {});
  return n;
}

std::vector<uint16_t> Callees(uint16_t function) {
  std::vector<uint16_t> list;
  for (uint16_t e = FUNCTION(function).first_edge; e != 0; e = CALL_EDGE(e).next) list.push_back(CALL_EDGE(e).callee);
  return list;
}

}  // namespace

TEST_F(CallTree, FixtureProgramLevelsCountsAndKinds) {
  ASSERT_EQ(HARDWARE_STACK_LEVELS(), 2);
  Fixture();
  WALK_CALL_TREE();
  // Hand-worked: a, b and c sit above main's 2 bytes; d above a's 3 bytes
  // (level 5), which b's call (level 3) does not lower.
  struct Expect {
    uint16_t index, mem_at, calls;
    FUNCTION_KIND kind;
  };
  const Expect expected[] = {{1, 0, 1, FK_INLINE},   {2, 2, 1, FK_INLINE},   {3, 2, 1, FK_INLINE},
                             {4, 2, 1, FK_SEPARATE}, {5, 5, 2, FK_SEPARATE}, {6, 0, 0, FK_NOT_USED}};
  for (const Expect& x : expected) {
    SCOPED_TRACE(SYMBOL_NAME_TEXT(FUNCTION(x.index).symbol));
    EXPECT_EQ(FUNCTION(x.index).mem_at, x.mem_at);
    EXPECT_EQ(FUNCTION(x.index).calls_main, x.calls);
    EXPECT_EQ(FUNCTION(x.index).kind, x.kind);
  }
  EXPECT_EQ(HIGHEST_LOCAL_LEVEL(), 7);
  EXPECT_EQ(Callees(1), (std::vector<uint16_t>{2, 3, 4}));
  EXPECT_EQ(Callees(2), (std::vector<uint16_t>{5}));
  EXPECT_EQ(CALL_DEPTH(2), 1);        // a is expanded, d is called
  EXPECT_EQ(COUNT_REAL_CALLS(1), 3);  // d through a and b, and c
  FUNCTION(1).kind = FK_MAIN;
  uint16_t main_depth = 9, interrupt_depth = 9;
  STACK_DEPTH(main_depth, interrupt_depth);
  EXPECT_EQ(main_depth, 1);
  EXPECT_EQ(interrupt_depth, 0);
  EXPECT_EQ(Driver().link_phase, kCallTreeClassify);
}

TEST_F(CallTree, LocalRamInAscendingLevelsWithShifts) {
  // A global g, and a local of each function: a byte, but a word for a.
  // On the 16F57 the globals start at 0x0A and the locals above them at
  // 0x0B plus the function's level; 0x0E is reserved, so a's word (level
  // 2) skips the one byte 0x0D before it, and a's callee d goes up by one.
  const Names n = Fixture();
  ADD_SYMBOL(ADD_ID("g"), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, 8, 0);
  const uint16_t g = SYMBOL_COUNT();
  std::map<uint16_t, uint16_t> local;  // function symbol -> its local
  for (const uint16_t f : {n.main, n.a, n.b, n.c, n.d, n.e}) {
    const TYPE_CODE type = f == n.a ? TC_WORD : TC_BYTE;
    ADD_SYMBOL(ADD_ID("l" + SYMBOL_NAME_TEXT(f)), kKindVar, type, 0, STATUS_NO_ERROR, TYPE_BITS(type), 0);
    ENTRY(SYMBOL_COUNT()).scope = f;
    local[f] = SYMBOL_COUNT();
  }
  RESERVE_RAM_BYTE(0x0E);
  WALK_CALL_TREE();
  ASSIGN_LOCAL_RAM();
  bool bit = false;
  const auto at = [&](uint16_t entry) { return SYMBOL_LOCATION(entry, bit); };
  EXPECT_EQ(at(g), 0x0Au);  // the globals first, below every local
  // The shell sort over the levels 0 2 2 2 5 0 gives main, e, a, c, b, d;
  // e is never called and gets nothing.
  const uint16_t order[] = {1, 6, 2, 4, 3, 5};
  for (uint16_t p = 1; p <= 6; ++p) EXPECT_EQ(FUNCTION(p).order, order[p - 1]);
  EXPECT_EQ(at(local[n.main]), 0x0Bu);
  EXPECT_EQ(at(local[n.b]), 0x0Du);
  EXPECT_EQ(at(local[n.c]), 0x0Du);
  EXPECT_EQ(at(local[n.a]), 0x0Fu);
  EXPECT_EQ(FUNCTION(2).mem_at, 3);
  EXPECT_EQ(FUNCTION(5).mem_at, 6);  // raised along a's edge: 0 + 3 + 3
  EXPECT_EQ(at(local[n.d]), 0x12u);  // six bytes of levels past the reserved one
  EXPECT_EQ(CURRENT_LOCALS_FUNCTION(), 0xFFFF);
}

TEST_F(CallTree, DeepChainsAreExpandedToFitTheStack) {
  // Each called twice: main -> a -> b -> c. Three call levels do not fit
  // two: a is expanded, b and c are called.
  const uint16_t main = Function("main"), a = Function("a"), b = Function("b"), c = Function("c");
  Body(main, 0, {a, a}, true);
  Body(a, 0, {b, b});
  Body(b, 0, {c, c});
  Body(c, 0, {});
  WALK_CALL_TREE();
  EXPECT_EQ(FUNCTION(2).kind, FK_INLINE);
  EXPECT_EQ(FUNCTION(3).kind, FK_SEPARATE);
  EXPECT_EQ(FUNCTION(4).kind, FK_SEPARATE);
  EXPECT_EQ(FUNCTION(2).shared, 0);
  EXPECT_EQ(FUNCTION(3).shared, 1);  // an inline function called twice shares its callees
  EXPECT_LE(CALL_DEPTH(1), 3);
}

TEST_F(CallTree, SingleCallsAreInlineExceptDirectLeavesOfMain) {
  const uint16_t main = Function("main"), a = Function("a"), b = Function("b");
  const uint16_t kept = Function("kept", TC_BYTE, Attr(kAttrInline));
  Body(main, 0, {a, kept}, true);
  Body(a, 0, {b});
  Body(b, 0, {});
  Body(kept, 0, {});
  WALK_CALL_TREE();
  EXPECT_EQ(FUNCTION(2).kind, FK_SEPARATE);  // depth 0 below stack - 1
  EXPECT_EQ(FUNCTION(3).kind, FK_INLINE);
  EXPECT_EQ(FUNCTION(4).kind, FK_INLINE);  // declared inline stays
  EXPECT_EQ(FUNCTION(4).created_kind, FK_INLINE);
}

TEST_F(CallTree, RecursionAndMissingFunctionsStopTheLink) {
  const uint16_t main = Function("main"), a = Function("a"), b = Function("b");
  Body(main, 0, {a, a}, true);  // twice in sequence is no recursion
  Body(a, 0, {b});
  Body(b, 0, {a});
  try {
    WALK_CALL_TREE();
    FAIL() << "no diagnostic";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 58);
    EXPECT_STREQ(e.what(), "[a]");
  }
  RESET_BACK_END();
  const uint16_t m2 = Function("main"), ghost = Function("ghost");
  Body(m2, 0, {ghost}, true);
  try {
    WALK_CALL_TREE();
    FAIL() << "no diagnostic";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 98);
    EXPECT_STREQ(e.what(), "... ghost  SCR=10 ");
  }
  RESET_BACK_END();
  Body(m2, 0, {Function("@cinit")}, true);
  EXPECT_NO_THROW(WALK_CALL_TREE());  // a missing @cinit is skipped
  RESET_BACK_END();
  Body(Function("f"), 0, {});
  try {
    WALK_CALL_TREE();
    FAIL() << "no diagnostic";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 59);
  }
}

TEST_F(CallTree, LevelsRiseWhenReachedHigherLater) {
  // main calls q (3 bytes) then p (7); both call f, which is reached at
  // level 3 first and at level 7 later.
  const uint16_t main = Function("main"), q = Function("q"), p = Function("p"), f = Function("f"), g = Function("g");
  Body(main, 0, {q, p}, true);
  Body(q, 3, {f});
  Body(p, 7, {f});
  Body(f, 1, {g});
  Body(g, 1, {});
  WALK_CALL_TREE();
  EXPECT_EQ(FUNCTION(4).mem_at, 7);  // first 3, then 7
  EXPECT_EQ(FUNCTION(5).mem_at, 8);  // its callee follows
  EXPECT_EQ(HIGHEST_LOCAL_LEVEL(), 9);
}

TEST_F(CallTree, FunctionPointerCallsReachEveryTarget) {
  // The pointer's type is a signature: t1 and t2, whose addresses are
  // taken, are the functions of that signature it can reach.
  const uint16_t main = Function("main"), dispatch = Function("@PTRCALL"), signature = Function("signature");
  const uint16_t t1 = Function("t1", TC_BYTE, Attr(kAttrUGate)), t2 = Function("t2", TC_BYTE, Attr(kAttrUGate));
  auto build = [&] {
    uint8_t status = STATUS_NO_ERROR;
    OPEN_FUNCTION_RECORD(main, 0, 0, status, false, 0);
    EXPR_RECORD record;
    EXPR_INIT(record);
    OPERAND_RECORD target = OPERAND_CONST_WORD(signature);  // the pointer type
    target.offset = int16_t(dispatch);
    target.bit = 1;
    EMIT_OP(record, OP_FUNCTION, OPERAND_CONST(0), OPERAND_CONST(1), target);
    COMMIT_EXPR(record, 33, status);
    CLOSE_FUNCTION_RECORD(0, true, status);
    Body(dispatch, 0, {});
    Body(t1, 0, {});
    Body(t2, 0, {});
  };
  build();
  WALK_CALL_TREE();
  EXPECT_EQ(FUNCTION(2).kind, FK_ROOT);
  EXPECT_EQ(FUNCTION(3).kind, FK_SEPARATE);
  EXPECT_EQ(FUNCTION(4).kind, FK_SEPARATE);
  EXPECT_EQ(FUNCTION(4).shared, 1);
  EXPECT_EQ(FUNCTION(3).mem_at, 1);  // the extra temporary byte of the call
  EXPECT_EQ(Callees(1), (std::vector<uint16_t>{3, 4}));
  RESET_BACK_END();
  build();
  for (const uint16_t target : {t1, t2}) ENTRY(target).attributes &= ~Attr(kAttrUGate);  // no address taken
  try {
    WALK_CALL_TREE();
    FAIL() << "no diagnostic";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 130);
    EXPECT_EQ(std::string(e.what()), std::to_string(signature) + " SCR=33");
  }
}

TEST_F(CallTree, IdenticalConstantTablesShareOneCopy) {
  const uint16_t main = Function("main");
  const uint16_t one = Function("@const1"), two = Function("@const2"), org = Function("@const3");
  for (uint16_t table : {one, two, org}) {
    EXPR_RECORD record;
    EXPR_INIT(record);
    EMIT_OP(record, OP_CGEN, OPERAND_CONST(1), OPERAND_NONE(), OPERAND_NONE());
    for (int v : {int('h'), int('i'), 0})
      EMIT_OP(record, OP_MACH_CODE, OPERAND_NONE(), OPERAND_CONST(45), OPERAND_CONST(v));
    uint8_t status = STATUS_NO_ERROR;
    DEFINE_FUNCTION_BODY(SYMBOL_NAME_ID(table), 0, 0, 1, record, status, kConstTable, 0);
  }
  FUNCTION(3).segment = 4;  // a table in an #org segment is never replaced
  Body(main, 0, {two, one}, true);
  WALK_CALL_TREE();
  // The last table that is free of a replacement claims the others.
  EXPECT_EQ(FUNCTION(1).identical_table, org);
  EXPECT_EQ(FUNCTION(2).identical_table, org);
  EXPECT_EQ(FUNCTION(3).identical_table, 0);
  EXPECT_EQ(PROGRAM_OP(FUNCTION(4).pr).operand3.value, org);  // the calls were redirected
  EXPECT_EQ(PROGRAM_OP(FUNCTION(4).pr).operand1.value, SYMBOL_NAME_ID(org));
  EXPECT_EQ(FUNCTION(3).calls_main, 2);
  EXPECT_EQ(FUNCTION(1).calls_main + FUNCTION(2).calls_main, 0);  // unused copies
}

TEST_F(CallTree, VolatileConstantsMakeByteTables) {
  ADD_SYMBOL(ADD_ID("v"), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, 8, Attr(kAttrVol));
  const uint16_t volatile_entry = SYMBOL_COUNT();
  const uint16_t table = Function("@const" + std::to_string(volatile_entry));
  EXPR_RECORD record;
  EXPR_INIT(record);
  EMIT_OP(record, OP_MACH_CODE, OPERAND_NONE(), OPERAND_CONST(45), OPERAND_CONST(1));
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_FUNCTION_BODY(SYMBOL_NAME_ID(table), 0, 0, 1, record, status, kConstTable, 0);
  Body(Function("main"), 0, {}, true);
  WALK_CALL_TREE();
  EXPECT_EQ(FUNCTION(1).kind, FK_CONST_BT);
  EXPECT_TRUE(IS_CONST_BT_TABLE(table));
}
