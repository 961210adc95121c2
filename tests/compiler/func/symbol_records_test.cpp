// Symbol records for debug files and unit objects: debug copies with the
// program addresses, entries appended on import, and imported functions
// matched against earlier declarations (aliases, duplicates, overloads).
#include "backend/kx_prc_generated.h"
#include "base/kx_base_state.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_records.h"
#include "func_test_support.h"

using namespace func_test;

namespace {

class Records : public FunctionTest {
 protected:
  void SetUp() override {
    FunctionTest::SetUp();
    InstallFunctionTable();
    // The list belongs to the driver, not to the fixture; entries left from another test would
    // upset the count of duplicates checked below.
    Driver().duplicate_definitions.clear();
  }
  void TearDown() override {
    ResetSymbolRecordLinks();
    FunctionTest::TearDown();
  }
};

// An imported function record with n Byte parameters, as a unit gives it.
uint16_t ImportFunction(const std::string& name, int parameters, uint32_t attributes = 0) {
  IDS_ENTRY f;
  f.name = ADD_ID(name), f.kind = kKindProc, f.type = TC_BYTE, f.attributes = attributes;
  const uint16_t entry = IMPORT_SYMBOL_RECORDS(f, IDS_EXTRA_ENTRY{}, SOURCE_POSITION{});
  // The entry number is known only once the import has returned it, so the field is set here,
  // before the parameters follow.
  ENTRY(entry).entries = entry;
  for (int k = 0; k < parameters; ++k) {
    IDS_ENTRY p;
    // The parameters are imported straight after their function and name it as parent, so
    // parameter k has the entry number entry + 1 + k. The tests count on this. The function is not
    // matched against earlier ones yet: that waits for the next imported function or
    // FINISH_SYMBOL_IMPORT.
    p.name = ADD_ID("p" + std::to_string(k)), p.kind = kKindPara, p.type = TC_BYTE, p.parent = entry, p.bits = 8;
    IMPORT_SYMBOL_RECORDS(p, IDS_EXTRA_ENTRY{}, SOURCE_POSITION{});
  }
  return entry;
}

}  // namespace

TEST_F(Records, DebugCopiesCarryProgramAddresses) {
  const uint16_t placed = Function("placed"), never = Function("never");
  Body(placed, 0, {});
  Body(never, 0, {});
  // Function numbers follow the order in which the bodies are defined, so 1 is "placed".
  FUNCTION(1).placed = 1;
  FUNCTION(1).code_size = 9;
  images.PutLabel(FUNCTION(1).entry_label, 0x120);
  IDS_ENTRY r;
  ASSERT_TRUE(GET_SYMBOL_FOR_DEBUG(placed, r));
  EXPECT_EQ(r.location, 0x120);
  // In the debug copy of a function the parent field carries the code size.
  EXPECT_EQ(r.parent, 9);
  ASSERT_TRUE(GET_SYMBOL_FOR_DEBUG(never, r));
  // 0xFFFF stands for a function that has no program address.
  EXPECT_EQ(r.location, 0xFFFF);
  EXPECT_FALSE(GET_SYMBOL_FOR_DEBUG(SYMBOL_COUNT() + 1, r));
  // A CONST array: the first data word of its table, past the jump code.
  ADD_SYMBOL(ADD_ID("tab"), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, 24, Attr(kAttrConst));
  const uint16_t tab = SYMBOL_COUNT();
  // The table is tied to its array by name, "@const" and the array's entry number, so tab has to
  // be read before this call adds another symbol.
  const uint16_t table = Function("@const" + std::to_string(tab));
  EXPR_RECORD record;
  EXPR_INIT(record);
  EMIT_OP(record, OP_MACH_CODE, OPERAND_NONE(), OPERAND_CONST(45), OPERAND_CONST(1));
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_FUNCTION_BODY(SYMBOL_NAME_ID(table), 0, 0, 1, record, status, kConstTable, 0);
  ASSERT_TRUE(GET_SYMBOL_FOR_DEBUG(tab, r));
  EXPECT_EQ(r.location, 0xFFFF);  // not placed yet
  // The body defined last has the highest function number, so FUNCTION_COUNT() names the table
  // just made.
  FUNCTION(FUNCTION_COUNT()).placed = 1;
  images.PutLabel(FUNCTION(FUNCTION_COUNT()).entry_label, 0x120);
  // The word at the entry label is marked as code and the next one as data, so the lookup has to
  // pass 0x120 and stop at 0x121.
  images.PutKind(0x120, 'C');
  images.PutKind(0x121, '5');
  ASSERT_TRUE(GET_SYMBOL_FOR_DEBUG(tab, r));
  EXPECT_EQ(r.location, 0x121);
}

TEST_F(Records, AddedAndCopiedRecords) {
  IDS_ENTRY data;
  data.name = ADD_ID("coff_data"), data.kind = kKindVar, data.type = TC_BYTE, data.bits = 8;
  data.attributes = Attr(kAttrExtern), data.location = 0, data.entries = 7;
  const uint16_t n = ADD_SYMBOL_ENTRY(data);
  // The 7 given in entries is not taken over: an added record starts with 0 there.
  EXPECT_EQ(ENTRY(n).entries, 0);
  EXPECT_EQ(EXTRA(n).location_high, 0);
  IDS_ENTRY r;
  IDS_EXTRA_ENTRY x;
  SOURCE_POSITION p;
  ASSERT_TRUE(GET_SYMBOL_RECORDS(n, r, x, p));
  EXPECT_EQ(r.name, data.name);
  // The packed forms are compared, which covers the record's packed fields at once and not just
  // the name.
  EXPECT_EQ(PackEntry(r), PackEntry(ENTRY(n)));
  EXPECT_FALSE(GET_SYMBOL_RECORDS(n + 1, r, x, p));
}

TEST_F(Records, ImportedDefinitionOfAPrototypeBecomesItsAlias) {
  const HeadRun run = ReadHeads("int f(int a, int b);\n");
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const uint16_t prototype = run.heads[0];
  const uint16_t imported = ImportFunction("f", 2);
  FINISH_SYMBOL_IMPORT();
  EXPECT_EQ(ENTRY(imported).kind, kKindAka);
  // An alias keeps in its type field the number of the entry it stands for, not a data type.
  EXPECT_EQ(ENTRY(imported).type, prototype);
  EXPECT_EQ(ENTRY(imported + 2).type, prototype + 2);  // its parameters too
  // The prototype's entry stays the valid one: it loses its prototype mark and takes the parameter
  // names of the definition, so "a" becomes "p0".
  EXPECT_FALSE(ENTRY(prototype).attributes & Attr(kAttrPrototype));
  EXPECT_EQ(SYMBOL_NAME_TEXT(prototype + 1), "p0");
}

TEST_F(Records, TwoDefinitionsAreDuplicatesAndDifferentHeadsOverloads) {
  const HeadRun run = ReadHeads("int f(int a) { }\n#separate int g(int a) { }\n");
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const uint16_t imported = ImportFunction("f", 1);
  ImportFunction("f", 2);  // starts a new function: the first is settled
  // The first import has the same head as the f already defined, and is recorded as its duplicate
  // before FINISH_SYMBOL_IMPORT runs. The second, with two parameters, is still open here and
  // later makes f an overload.
  EXPECT_EQ(Driver().duplicate_definitions.size(), 1u);
  EXPECT_EQ(Driver().duplicate_definitions[0].first, imported);
  FINISH_SYMBOL_IMPORT();
  EXPECT_TRUE(ENTRY(run.heads[0]).attributes & Attr(kAttrOverLoad));
  ImportFunction("g", 1, Attr(kAttrInline));  // #INLINE against #SEPARATE
  FINISH_SYMBOL_IMPORT();
  EXPECT_EQ(Reported(158), "Invalid overload function  g");
}

TEST_F(Records, WithoutOverloadingDifferentHeadsReport23) {
  ReadHeads("int f(int a);\n", 0);
  const uint16_t imported = ImportFunction("f", 2);
  FINISH_SYMBOL_IMPORT();
  EXPECT_EQ(ENTRY(imported).kind, kKindAka);  // aliased all the same
  FIRST_ERROR first;
  GET_FIRST_ERROR(first);
  // The differing parameter count is reported as an error although the alias has been made.
  EXPECT_EQ(first.raise_code, 23);
  // A function alone in the table never becomes its own alias.
  INIT_SYMBOL_TABLE();
  const uint16_t alone = ImportFunction("solo", 0);
  FINISH_SYMBOL_IMPORT();
  EXPECT_EQ(ENTRY(alone).kind, kKindProc);
}

TEST_F(Records, MembersOfADuplicateTypeBecomeAliases) {
  ADD_SYMBOL(ADD_ID("pt"), kKindStru, 0, 0, STATUS_NO_ERROR, 16, 0);
  const uint16_t original = SYMBOL_COUNT();
  ADD_SYMBOL(ADD_ID("x"), kKindElem, TC_BYTE, original, STATUS_NO_ERROR, 8, 0);
  ADD_SYMBOL(ADD_ID("pt2"), kKindStru, 0, 0, STATUS_NO_ERROR, 16, 0);
  const uint16_t copy = SYMBOL_COUNT();
  ADD_SYMBOL(ADD_ID("x"), kKindElem, TC_BYTE, copy, STATUS_NO_ERROR, 8, 0);
  // The first argument turns into the alias, the second stays as it is. Each x was added right
  // after its structure, so copy + 1 and original + 1 are the matching members.
  ALIAS_MEMBERS(copy, original);
  EXPECT_EQ(ENTRY(copy).kind, kKindAka);
  EXPECT_EQ(ENTRY(copy + 1).type, original + 1);
}
