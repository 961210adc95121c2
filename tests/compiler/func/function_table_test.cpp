// The function table: record layout, opening, committing with the trimming
// of dead trailing ops, closing, library routines and constant tables, the
// interrupt rule, look-ups and the debug dump.
#include <cstring>
#include <sstream>

#include "func_test_support.h"

using namespace func_test;

namespace {

using Table = FunctionTest;

// A constant table "@constN" whose elements are RETLW-style ops.
uint16_t ConstTable(const std::string& name, std::initializer_list<int32_t> values, bool end_in_retlw = true) {
  // The body is one CGEN op, one op per value and a RETURN, so element n lies at pr + 1 + n and
  // three values make five ops. Clearing end_in_retlw puts a different op between the last value
  // and the RETURN.
  const uint16_t entry = FunctionTest::Function(name);
  EXPR_RECORD record;
  EXPR_INIT(record);
  EMIT_OP(record, OP_CGEN, OPERAND_CONST(1), OPERAND_NONE(), OPERAND_NONE());
  for (int32_t v : values) EMIT_OP(record, OP_MACH_CODE, OPERAND_NONE(), OPERAND_CONST(45), OPERAND_CONST(v));
  if (!end_in_retlw) EMIT_OP(record, OP_MACH_CODE, OPERAND_NONE(), OPERAND_CONST(3), OPERAND_CONST(0));
  EMIT_OP(record, OP_RETURN, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_FUNCTION_BODY(SYMBOL_NAME_ID(entry), 0, 0, 7, record, status, kConstTable, 0);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  return entry;
}

}  // namespace

TEST_F(Table, RecordBytesKeepTheFileOffsets) {
  FUNCTION_RECORD f;
  // The bytes of each multi-byte value differ, so a swapped byte order shows: 0x1234 must put 0x34
  // at offset 0, and pr must run from 0x04 at 16 to 0x01 at 19.
  f.symbol = 0x1234, f.owner = -1, f.mem_at = 0x0607, f.calls_main = 0x0A0B, f.first_edge = 0x0C0D;
  f.dyn_address[63] = 0x0E0F, f.reentrant = 1, f.result_mask = 0x0F, f.pr = 0x01020304;
  const FUNCTION_BYTES b = FUNCTION_TO_BYTES(f);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[16], 0x04);
  EXPECT_EQ(b[19], 0x01);
  EXPECT_EQ(b[28], 0xFF);
  EXPECT_EQ(b[42], 0x07);
  EXPECT_EQ(b[170], 0x0F);
  EXPECT_EQ(b[172], 0x0B);
  EXPECT_EQ(b[184], 0x0D);
  EXPECT_EQ(b[208], 1);
  EXPECT_EQ(b[218], 0x0F);
  // The struct in memory is itself the file layout. Moving a field, changing its width or letting
  // padding in breaks this comparison.
  EXPECT_EQ(std::memcmp(&f, b.data(), b.size()), 0);
  const FUNCTION_RECORD back = FUNCTION_FROM_BYTES(b.data());
  EXPECT_EQ(FUNCTION_TO_BYTES(back), b);
}

TEST_F(Table, ParameterSizeCodes) {
  // The cases fit three ranges: up to 64 the code is the size itself, 65 and 66 are one and two
  // units of four bytes, and 129 and 130 are one and two units of two.
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {2, 2}, {64, 64}, {65, 4}, {66, 8}, {129, 2}, {130, 4}};
  for (auto [code, bytes] : cases) EXPECT_EQ(DECODE_PARAMETER_SIZE(code), bytes) << int(code);
}

TEST_F(Table, OpenCommitCloseFillsTheRecord) {
  const uint16_t f = Function("f", TC_WORD);
  uint8_t status = STATUS_NO_ERROR;
  // 66 is a size code, not a byte count; it decodes to the 8 parameter bytes checked below.
  OPEN_FUNCTION_RECORD(f, 3, 66, status, false, 0);
  EXPR_RECORD record;
  EXPR_INIT(record);
  ALLOC_TEMP(record, TC_WORD, status);
  EMIT_MOVE(record, OPERAND_VAR(f + 0, TC_BYTE), OPERAND_CONST(1));
  COMMIT_EXPR(record, 42, status);
  // Starts at 7 so that the 0 expected afterwards proves the call wrote it.
  uint16_t out = 7;
  EXPECT_EQ(NEXT_STAGED_OP_INDEX(out), 2u);
  EXPECT_EQ(out, 0);
  // The 5 replaces the three locals given at the opening, but total keeps its value of 3 + 8 + 1 =
  // 12.
  CLOSE_FUNCTION_RECORD(5, false, status);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  const FUNCTION_RECORD& r = FUNCTION(1);
  EXPECT_EQ(r.symbol, f);
  EXPECT_EQ(r.entry_label, ENTRY(f).location);
  EXPECT_EQ(r.kind, FK_UNKNOWN);
  EXPECT_EQ(r.params, 8);
  EXPECT_EQ(r.local, 5);
  EXPECT_EQ(r.dyn, 1);
  EXPECT_EQ(r.total, 3 + 8 + 1);  // computed at the commit, with the locals known then
  // Program ops are numbered from 1, so the first function closed starts there.
  EXPECT_EQ(r.pr, 1u);
  EXPECT_EQ(r.prn, 1);
  // No owner; only a private table, as in a later test, names the function it belongs to.
  EXPECT_EQ(r.owner, -1);
  EXPECT_EQ(r.fixed216, 31);
  EXPECT_EQ(r.result_mask, 1);
  EXPECT_EQ(PROGRAM_OP(1).source_reference, 42u);
  EXPECT_EQ(LAST_CLOSED_FUNCTION(), 1);
  EXPECT_EQ(CURRENT_FUNCTION(), 0);
}

TEST_F(Table, DeadTrailingOpsAreTrimmedAndLabelsKept) {
  const uint16_t f = Function("f");
  uint8_t status = STATUS_NO_ERROR;
  OPEN_FUNCTION_RECORD(f, 0, 0, status, false, 0);
  EXPR_RECORD only_w;  // loads W only: nothing is committed
  EXPR_INIT(only_w);
  EMIT_MOVE(only_w, OPERAND_W(), OPERAND_CONST(3));
  COMMIT_EXPR(only_w, 1, status);
  EXPECT_EQ(STAGED_OP_COUNT(), 0u);
  EXPR_RECORD labelled;  // a live op, a dead op, two labelled dead ops
  EXPR_INIT(labelled);
  EMIT_MOVE(labelled, OPERAND_VAR(f, TC_BYTE), OPERAND_CONST(1));
  EMIT_MOVE(labelled, OPERAND_W(), OPERAND_CONST(2));
  EMIT_MOVE(labelled, OPERAND_W(), OPERAND_CONST(3));
  SET_OP_LABEL(labelled, 77);
  EMIT_LABEL(labelled, 78);
  COMMIT_EXPR(labelled, 2, status);
  // Of the four ops only the unlabelled dead one disappears. The dead move carrying label 77 stays
  // as a NOP, so a jump to 77 still has a target.
  ASSERT_EQ(STAGED_OP_COUNT(), 3u);
  EXPECT_EQ(STAGED_OP(1).op_code, OP_MOVE);
  EXPECT_EQ(STAGED_OP(2).op_code, OP_NOP);
  EXPECT_EQ(STAGED_OP(2).label, 77);
  EXPECT_EQ(STAGED_OP(3).label, 78);
  // The kept ops of a bit test or a return are not dead even with W first.
  EXPR_RECORD ret;
  EXPR_INIT(ret);
  EMIT_OP(ret, OP_RETURN, OPERAND_W(), OPERAND_NONE(), OPERAND_NONE());
  COMMIT_EXPR(ret, 3, status);
  EXPECT_EQ(STAGED_OP_COUNT(), 4u);
  // Renames the label on ops that are already staged, without adding or moving any.
  REPLACE_LABEL(78, 90);
  EXPECT_EQ(STAGED_OP(3).label, 90);
  EXPR_RECORD first;
  EXPR_INIT(first);
  EMIT_MOVE(first, OPERAND_VAR(f, TC_BYTE), OPERAND_CONST(9));
  // Inserted before op 1, so the earlier first move becomes op 2 and the count goes from 4 to 5.
  INSERT_OPS(first, 1, 4, status);
  EXPECT_EQ(STAGED_OP(1).operand2.value, 9);
  EXPECT_EQ(STAGED_OP(2).operand2.value, 1);
  EXPECT_EQ(STAGED_OP_COUNT(), 5u);
}

TEST_F(Table, SecondOpenAndCloseWithoutOpenFail) {
  const uint16_t f = Function("f"), g = Function("g");
  uint8_t status = STATUS_NO_ERROR;
  OPEN_FUNCTION_RECORD(f, 0, 0, status, false, 0);
  EXPR_RECORD record;
  EXPR_INIT(record);
  EMIT_MOVE(record, OPERAND_VAR(f, TC_BYTE), OPERAND_CONST(1));
  COMMIT_EXPR(record, 1, status);
  // The refused opening adds no record, but it does throw away the op already staged for f.
  OPEN_FUNCTION_RECORD(g, 0, 0, status, false, 0);
  EXPECT_EQ(status, 103);
  EXPECT_EQ(FUNCTION_COUNT(), 1);
  EXPECT_EQ(STAGED_OP_COUNT(), 0u);
  status = STATUS_NO_ERROR;
  CLOSE_FUNCTION_RECORD(0, false, status);
  // At most one function can be open, so the second of two closes in a row must fail.
  CLOSE_FUNCTION_RECORD(0, false, status);
  EXPECT_EQ(status, 36);
  EXPECT_NE(Reported(36).find("CLF"), std::string::npos);
}

TEST_F(Table, InterruptRule) {
  uint8_t status = STATUS_NO_ERROR;
  const uint16_t global = Body(Function("isr"), 0, {}, false, kInterruptCodeGlobal);
  // The interrupt code makes the function a root, while declared_kind keeps what the source said.
  // The global handler is filed under 0 and the default one, in the next test, under -1.
  EXPECT_EQ(FUNCTION(global).kind, FK_ROOT);
  EXPECT_EQ(FUNCTION(global).declared_kind, FK_UNKNOWN);
  EXPECT_EQ(INTERRUPTS().INTERRUPT_HANDLER(0), global);
  OPEN_FUNCTION_RECORD(Function("t0"), 0, 0, status, false, 3);
  EXPECT_EQ(status, 132);
  EXPECT_EQ(FUNCTION(FUNCTION_COUNT()).kind, FK_ROOT);  // the record exists all the same
  // The refused handler still has an open record, so it must be closed.
  CLOSE_FUNCTION_RECORD(0, false, status);
  EXPECT_NE(Reported(132).find("Already have a #int_global"), std::string::npos);
}

TEST_F(Table, InterruptRuleForDefaultAndSpecificHandlers) {
  uint8_t status = STATUS_NO_ERROR;
  const uint16_t fallback = Body(Function("dflt"), 0, {}, false, kInterruptCodeDefault);
  EXPECT_EQ(INTERRUPTS().INTERRUPT_HANDLER(-1), fallback);
  status = STATUS_NO_ERROR;
  OPEN_FUNCTION_RECORD(Function("dflt2"), 0, 0, status, false, kInterruptCodeDefault);
  // A second default handler has its own code, 80, whereas mixing global and specific handlers
  // gives 132 in either order, with a text that tells which came first.
  EXPECT_EQ(status, 80);
  CLOSE_FUNCTION_RECORD(0, false, status);
  status = STATUS_NO_ERROR;
  // Body itself expects a clean status, so this also shows that a specific handler may join a
  // default one.
  Body(Function("t1"), 0, {}, false, 5);
  OPEN_FUNCTION_RECORD(Function("glob"), 0, 0, status, false, kInterruptCodeGlobal);
  EXPECT_EQ(status, 132);
  EXPECT_NE(Reported(132).find("Can not mix GLOBAL with non-global"), std::string::npos);
}

TEST_F(Table, ConstantTablesAndTheirLookups) {
  const uint16_t text = ConstTable("@const1", {'A', 'B', 0});
  const uint16_t high = ConstTable("@const2", {0x41, 0x80, 0}, false);
  // Both tables were just added, so they are the last two records.
  const uint16_t a = FUNCTION_COUNT() - 1, b = FUNCTION_COUNT();
  EXPECT_EQ(FUNCTION(a).kind, FK_CONST);
  EXPECT_NE(FUNCTION(a).table_label, 0);
  EXPECT_EQ(FUNCTION(a).prn, 5);
  EXPECT_EQ(FUNCTION(a).ret_at, 0);
  EXPECT_EQ(FUNCTION(b).ret_at, 1);  // does not end in its RETLW
  // The number in a table's name and its symbol entry coincide here, so the literals 1 and 2 mean
  // the same tables as text and high.
  EXPECT_EQ(CONST_TABLE_FUNCTION(1), a);
  EXPECT_EQ(CONST_TABLE_FUNCTION(high), b);
  // Elements count from 0 and skip the leading CGEN op, so element 1 is the second value.
  EXPECT_EQ(CONST_TABLE_ELEMENT(1, 1), 'B');
  EXPECT_EQ(CONST_TABLE_ELEMENT_KIND(1, 1), OK_CONST);
  EXPECT_TRUE(CONST_TABLE_IS_7BIT_STRING(text));
  EXPECT_EQ(FUNCTION(a).is_7bit_string, 1);
  // Its 0x80 does not fit in seven bits.
  EXPECT_FALSE(CONST_TABLE_IS_7BIT_STRING(2));
  EXPECT_EQ(CONST_TABLE_LABEL(SYMBOL_NAME_ID(text)), FUNCTION(a).table_label);
  // An unknown table also answers 0, the same as a terminator, so the value alone does not prove
  // that the table exists.
  EXPECT_EQ(CONST_TABLE_ELEMENT(99, 0), 0);
  // Two of the five ops go, leaving three. The second table lies behind them in the program list,
  // so its pr must still lead to its own first element afterwards.
  DELETE_FUNCTION_OPS(1, 1, 2);
  EXPECT_EQ(FUNCTION(a).prn, 3);
  EXPECT_EQ(CONST_TABLE_ELEMENT(1, 0), 0);  // the terminator moved up
  EXPECT_EQ(PROGRAM_OP(FUNCTION(b).pr + 1).operand3.value, 0x41);  // the next table stays
}

TEST_F(Table, PrivateTablesAndRoutinesWhileAFunctionIsOpen) {
  const uint16_t f = Function("f");
  const uint16_t routine = Function("@MUL88", TC_WORD);
  uint8_t status = STATUS_NO_ERROR;
  OPEN_FUNCTION_RECORD(f, 0, 0, status, false, 0);
  EXPR_RECORD body;
  EXPR_INIT(body);
  EMIT_MOVE(body, OPERAND_VAR(routine, TC_BYTE), OPERAND_CONST(0));
  // Defining a complete function while f is open must not disturb f: the routine becomes record 2
  // and f stays current. f's ops are only staged until it closes, so the routine's ops can enter
  // the program list ahead of them.
  DEFINE_FUNCTION_BODY(SYMBOL_NAME_ID(routine), 2, 2, 0, body, status, kRoutine, 0);
  // The same one-op body serves again, since only the ownership fields of this table are checked.
  DEFINE_FUNCTION_BODY(SYMBOL_NAME_ID(Function("@const9")), 0, 0, 5, body, status, kPrivateConstTable, 0);
  EXPECT_EQ(CURRENT_FUNCTION(), 1);
  CLOSE_FUNCTION_RECORD(0, false, status);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_EQ(FUNCTION(2).internal, 1);
  EXPECT_EQ(FUNCTION(2).params, 2);
  EXPECT_EQ(FUNCTION(2).result_mask, 1);
  EXPECT_EQ(FUNCTION(3).owner, 1);
  EXPECT_EQ(FUNCTION(3).private_table, 1);
  // The flag is set on the owner, not on the table.
  EXPECT_EQ(FUNCTION(1).needs_table, 1);
  // The routine and the table take one op each, 1 and 2, so f starts at 3 although its record is
  // the first.
  EXPECT_EQ(FUNCTION(1).pr, 3u);  // the library ops went to the program list first
  // A name that is not a function is the look-up's diagnostic.
  ADD_SYMBOL(ADD_ID("v"), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, 8, 0);
  try {
    DEFINE_FUNCTION_BODY(ADD_ID("v"), 0, 0, 0, body, status, kRoutine, 0);
    FAIL() << "no diagnostic";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 44);
  }
  // The failed definition leaves no record behind.
  EXPECT_EQ(FUNCTION_COUNT(), 3);
}

TEST_F(Table, LookupsByLabelNameAndAddress) {
  const uint16_t f = Function("f"), g = Function("g");
  // Both functions now share one entry label, so a look-up by label has two candidates.
  ENTRY(g).location = ENTRY(f).location;
  Body(f, 0, {});
  Body(g, 0, {});
  EXPECT_EQ(FUNCTION_IDENT_OF_LABEL(ENTRY(f).location), SYMBOL_NAME_ID(g));  // the later one
  EXPECT_EQ(FIND_FUNCTION_RECORD(g), 2);
  EXPECT_EQ(FIND_FUNCTION_BY_NAME_ID(SYMBOL_NAME_ID(g)), 2);
  uint16_t size = 9;
  // Nothing is placed yet: the address is -1, and the size is overwritten with 0 instead of
  // keeping the 9.
  EXPECT_EQ(FUNCTION_ADDRESS_BY_IDENT(SYMBOL_NAME_ID(f), size), -1);
  EXPECT_EQ(size, 0);
  images.PutLabel(FUNCTION(2).entry_label, 0x102);  // f's too, unplaced
  // Only g is marked as placed. The shared label now has an address, yet f must still count as
  // unplaced.
  FUNCTION(2).placed = 1;
  FUNCTION(2).code_size = 12;
  EXPECT_EQ(FUNCTION_ADDRESS_BY_SYMBOL(g, size), 0x102);
  EXPECT_EQ(size, 12);
  // Not found is 0xFFFF for this look-up, but -1 for those by identifier and by name.
  EXPECT_EQ(FUNCTION_ADDRESS_BY_SYMBOL(f, size), 0xFFFF);
  EXPECT_EQ(FUNCTION_ADDRESS_BY_NAME("g"), 0x102);
  EXPECT_EQ(FUNCTION_ADDRESS_BY_NAME("nothing_here"), -1);
  images.PutLabel(3, 30);
  images.PutLabel(5, 50);
  // With 0x8000 the last two arguments are labels: 3 and 5 resolve to 30 and 50, and the stored
  // end is the last address inside the block, 49. Without it, as in the next call, the 7 is taken
  // as the address itself.
  EXPECT_EQ(ADD_CODE_BLOCK(2, 0x8000, 3, 5), g);
  ADD_CODE_BLOCK(1, 0, 7, 9);
  CODE_BLOCK_RECORD block;
  ASSERT_TRUE(GET_CODE_BLOCK(1, block));
  EXPECT_EQ(block.start, 30);
  EXPECT_EQ(block.end, 49);
  ASSERT_TRUE(GET_CODE_BLOCK(2, block));
  EXPECT_EQ(block.start, 7);
  EXPECT_FALSE(GET_CODE_BLOCK(3, block));
}

TEST_F(Table, DumpListsLevelsAndRecords) {
  const uint16_t leaf = Function("leaf");
  const uint16_t main = Function("main");
  Body(leaf, 2, {});
  Body(main, 1, {leaf}, true);
  // Set after leaf and main are built, so only spaced shows AUTO_RAM=3 in the dump.
  SET_AUTO_RAM(3);
  Body(Function("spaced"), 0, {});
  // Runs once all the bodies exist, so the walk can see the call from main to leaf; spaced has no
  // caller and is listed as Not Used.
  WALK_CALL_TREE();
  // 0x1A appears twice in the dump, as decimal 26 after Dyn@ and as hexadecimal 01A in the DYN
  // line.
  FUNCTION(1).dyn_address[0] = 0x1A;
  std::ostringstream out;
  DUMP_FUNCTIONS(out);
  const std::string text = out.str();
  EXPECT_NE(text.find("   1\t   0\tleaf\n   0\t   1\tmain\n"), std::string::npos) << text;
  EXPECT_NE(text.find("leaf (1)  L=1  PR=1  PRn=0  Class=Separate\n"
                      "    Local=2  Total=0   Params=0   Dyn=0  Mem@=1 Dyn@=26\n"
                      "    DYN=1=01A \n"
                      "    RET_AT=0\n"
                      "   1+0 Callers,  Calls=>  \n\n"),
            std::string::npos)
      << text;
  // The empty leaf takes no ops, so main also starts at 1. Its single call is two ops, the call
  // and its end, which puts spaced at 3.
  EXPECT_NE(text.find("main (2)  L=2  PR=1  PRn=2  Class=Inline\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   1+0 Callers,  Calls=>  leaf \n"), std::string::npos) << text;
  EXPECT_NE(text.find("spaced (3)  L=3  PR=3  PRn=0  Class= AUTO_RAM=3Not Used\n"), std::string::npos) << text;
}

TEST_F(Table, AFunctionOfMoreOpsThanItsRecordCountsIsRefused) {
  const uint16_t f = Function("huge");
  uint8_t status = STATUS_NO_ERROR;
  OPEN_FUNCTION_RECORD(f, 0, 0, status, false, 0);
  EXPR_RECORD record;
  EXPR_INIT(record);
  for (int k = 0; k < 1000; ++k) EMIT_MOVE(record, OPERAND_VAR(f, TC_BYTE), OPERAND_CONST(k));
  // 66 commits of 1000 ops make 66000, just above the 65535 that sixteen bits can count; 65
  // commits would stay below it.
  for (int k = 0; k < 66; ++k) COMMIT_EXPR(record, 1, status);
  CLOSE_FUNCTION_RECORD(0, false, status);
  EXPECT_EQ(status, 99);
  // The refusal still ends the open function, and none of its ops reach the program list.
  EXPECT_EQ(CURRENT_FUNCTION(), 0);
  EXPECT_EQ(PROGRAM_OP_COUNT(), 0u);
}
