// The symbol table's own rules: scopes and blocks, labels, temporaries and
// growth, packing of the entries, and the type-code queries.
#include <gtest/gtest.h>

#include "device_test_support.h"
#include "frontend/kx_type_helpers.h"

using namespace lusk;
using namespace device_test;

namespace {

class SymbolTable : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    Compile("#device PIC16F57 *=8\n");
    // Drops what the compile left, so a test's first own entry follows the built-in ones; the dump
    // below shows it as number 34.
    INIT_SYMBOL_TABLE();
  }
  static uint16_t Id(const std::string& name) { return ADD_ID(name); }
  // Adds under parent 0 in the current scope, with the width that belongs to the type. A new entry
  // is appended, so the count is also its number.
  static uint16_t Add(const std::string& name, uint8_t kind = kKindVar, TYPE_CODE type = 8, uint32_t attributes = 0) {
    ADD_SYMBOL(Id(name), kind, type, 0, STATUS_NO_ERROR, TYPE_BITS(type), attributes);
    return SYMBOL_COUNT();
  }
};

}  // namespace

TEST_F(SymbolTable, BlocksHideTheirNamesWhenClosed) {
  const uint16_t function = Add("f", kKindProc, 8);
  const uint16_t global = Add("x");
  SET_CURRENT_SCOPE(function);
  uint16_t mark = 0;
  BLOCK_SCOPE(true, mark);
  const uint16_t inner = Add("x");
  EXPECT_EQ(LOOKUP_SYMBOL(Id("x")), inner);
  uint16_t nested = 0;
  BLOCK_SCOPE(true, nested);
  EXPECT_EQ(LOOKUP_SYMBOL(Id("x")), inner);
  // The name is visible from the nested block but belongs to the enclosing one, so a declaration
  // here would not collide.
  EXPECT_EQ(FIND_SYMBOL(Id("x"), false, 0, true), 0);  // declarations collide only in their own block
  BLOCK_SCOPE(false, nested);
  BLOCK_SCOPE(false, mark);
  EXPECT_EQ(LOOKUP_SYMBOL(Id("x")), global);
  // Closing a block keeps the entry and adds 0x8000 to its scope. Lookups then miss it, while the
  // low bits still tell which function owns it.
  EXPECT_EQ(ENTRY(inner).scope, 0x8000 + function);
  BLOCK_SCOPE(true, mark);
  EXPECT_EQ(FIND_SYMBOL(Id("x"), false, 0, true), 0);  // a sibling block may declare it again
  BLOCK_SCOPE(false, mark);
  // The global function is found first even with a local of that name.
  const uint16_t local_f = Add("f");
  uint8_t status = STATUS_NO_ERROR;
  EXPECT_EQ(FIND_FUNCTION_SYMBOL(Id("f"), status), function);
  EXPECT_EQ(LOOKUP_SYMBOL(Id("f")), local_f);
  EXPECT_EQ(FIND_VARIABLE(Id("nothing"), status), 0);
  // 9 is the status for a name that isn't found at all.
  EXPECT_EQ(status, 9);
  status = STATUS_NO_ERROR;
  EXPECT_EQ(FIND_VARIABLE(Id("f"), status), local_f);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  SET_CURRENT_SCOPE(0);
  EXPECT_EQ(FIND_VARIABLE(Id("f"), status), function);
  // In the global scope the name leads to the function. Its number is returned all the same, and
  // status 45 says that it is no variable.
  EXPECT_EQ(status, 45);
}

TEST_F(SymbolTable, HiddenGlobalsAreNotFound) {
  const uint16_t a = Add("a");
  // The range includes both ends; here it holds the single entry a, which stays in the table and
  // is merely marked.
  HIDE_GLOBALS(a, SYMBOL_COUNT());
  EXPECT_EQ(LOOKUP_SYMBOL(Id("a")), 0);
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrInvis, a));
}

TEST_F(SymbolTable, LabelsUsedBeforeTheyAreDefined) {
  uint16_t label = Id("done"), other = 0;
  uint8_t status = STATUS_NO_ERROR;
  // The first use of an unknown label makes an entry whose entries field is 0, the mark of a label
  // still to be defined.
  const uint16_t used = LOOKUP_OR_DEFINE_LABEL(false, label, other, status);
  EXPECT_EQ(ENTRY(used).entries, 0);
  EXPECT_TRUE(FIND_UNDEFINED_LABELS());
  uint16_t again = Id("done");
  // The definition fills in the entry made by the earlier use, so code that already refers to it
  // keeps the right number.
  EXPECT_EQ(LOOKUP_OR_DEFINE_LABEL(true, again, other, status), used);
  EXPECT_EQ(again, label);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_FALSE(FIND_UNDEFINED_LABELS());
  // The calls may rewrite the name passed to them, so it is set again before the label is defined
  // a second time, which gives status 25.
  again = Id("done");
  LOOKUP_OR_DEFINE_LABEL(true, again, other, status);
  EXPECT_EQ(status, 25);
}

TEST_F(SymbolTable, GrowthKeepsPendingTemporariesAndCommitRenumbers) {
  IDS_ENTRY temp;
  temp.name = kNoName;
  temp.kind = kKindType;
  temp.type = 10;
  temp.bits = 16;
  const uint32_t slot = ADD_TEMPORARY_ENTRY(temp);
  // The variable's type is the number of the pending temporary, a reference that growth and commit
  // must both carry along.
  const uint16_t user = Add("user", kKindVar, TYPE_CODE(slot));
  while (SYMBOL_COUNT() < 2100) Add("");  // grows the arrays while the temporary waits
  EXPECT_GT(SymbolSlots(), 2000u);
  // Past the arrays' end: an empty entry, and nothing written there stays.
  const uint32_t end = uint32_t(SymbolSlots());
  // A write to a number past the arrays must neither extend them nor change what later reads of
  // such numbers give.
  ENTRY(end).bits = 99;
  EXPECT_EQ(ENTRY(end).bits, IDS_ENTRY().bits);
  EXPECT_EQ(ENTRY(end + 5000).type, IDS_ENTRY().type);
  EXPECT_EQ(SymbolSlots(), end);
  // Read again after the growth, because the temporary's number may no longer be the slot it was
  // given.
  const uint32_t moved = ENTRY(user).type;
  EXPECT_EQ(ENTRY(moved).type, 10);  // the entry follows its temporary
  COMMIT_TEMPORARY_ENTRIES();
  // Committing turns the temporary into the newest regular entry, and the variable's type is
  // renumbered to match.
  EXPECT_EQ(ENTRY(user).type, SYMBOL_COUNT());
  EXPECT_EQ(ENTRY(SYMBOL_COUNT()).bits, 16);
  EXPECT_EQ(TEMP_ENTRY_COUNT(), 0);
}

TEST_F(SymbolTable, EntriesPackTo19And10Bytes) {
  IDS_ENTRY e;
  e.name = 0x1234;
  e.scope = 0x4005;
  e.parent = 0x0102;
  e.type = 0x8008;
  e.entries = 3;
  e.location = 0xBEEF;
  e.bits = 24;
  e.kind = kKindVar;
  e.attributes = Attr(kAttrPtr) | Attr(kAttrBank3);
  const std::array<uint8_t, 19> bytes = PackEntry(e);
  // Words are stored low byte first: 0x1234 starts with 0x34, and the type 0x8008 has its high
  // byte 0x80 at 7. The kind is at 14 and the four attribute bytes fill 15 to 18.
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[7], 0x80);
  EXPECT_EQ(bytes[14], kKindVar);
  EXPECT_EQ(bytes[15], 0x08);
  EXPECT_EQ(bytes[18], 0x20);
  const IDS_ENTRY back = UnpackEntry(bytes);
  // Compares the packed forms, so a field that unpacking loses shows up as a differing byte.
  EXPECT_EQ(PackEntry(back), bytes);
  IDS_EXTRA_ENTRY x;
  x.location_high = 0x0102;
  x.size_high = 7;
  EXPECT_EQ(PackExtra(UnpackExtra(PackExtra(x))), PackExtra(x));
  EXPECT_EQ(PackExtra(x)[8], 7);
}

TEST_F(SymbolTable, DumpOfAnonymousEntriesAndTypeNumbers) {
  // An entry without a name is dumped with the number 65535 and the text FFFF.
  ADD_SYMBOL(kNoName, kKindStru, 0, 0, STATUS_NO_ERROR, 8, 0);
  Add("w", kKindVar, 31);
  Add("q", kKindVar, 21, Attr(kAttrStatic) | Attr(kAttrPrototype));
  std::ostringstream dump;
  DUMP_SYMBOL_TABLE(dump);
  // Spaces count, since the whole text is compared. Codes 31 and 21 appear as numbers, and the
  // identifier numbers of w and q are asked for because they depend on what was added before.
  EXPECT_EQ(dump.str(),
            " #   --ID--       Parent    SCOPE KIND  TYPE  ENTRIES  LOCATION BITS ATTRIBS\n"
            " 33    9>   _RETURN_                    0      0  Var   Byte     0     65535      8 Al  \n"
            " 34  65535>   FFFF              0      0  Stru  None     0     65535      8 \n"
            " 35   " + std::to_string(Id("w")) + ">   w                           0      0  Var     31     0     65535     16 \n"
            " 36   " + std::to_string(Id("q")) + ">   q                           0      0  Var     21     0     65535     64 "
            "Static Prototype \n");
}

TEST_F(SymbolTable, TypeQueries) {
  const uint16_t t = Add("T", kKindType, 10);
  // Builds a chain: v has type P, P is a pointer to T, and T is type 10. The queries below differ
  // in how far they follow it.
  const uint16_t p = Add("P", kKindType, t, Attr(kAttrPtr));
  const uint16_t v = Add("v", kKindVar, p);
  // The pointer mark is ignored here, so the width is that of type 10 and not that of a pointer.
  EXPECT_EQ(TYPE_BITS(0x8000 | 10), 16u);
  EXPECT_EQ(TYPE_BITS(32), 0u);
  EXPECT_EQ(TYPE_BITS(25), 10u);
  EXPECT_EQ(BASE_TYPE(v), 10);
  EXPECT_EQ(RESOLVE_TYPEDEF(t), 10);
  EXPECT_EQ(RESOLVE_TYPEDEF(p), 0x8000 | 10);  // the pointer mark is kept, the chain followed
  EXPECT_EQ(VALUE_TYPE_OF(v), 8);  // a pointer with one-byte data pointers
  EXPECT_EQ(ELEMENT_TYPE(0x800A), 10);
  // Takes off one level only and stops at T, where BASE_TYPE goes on to 10.
  EXPECT_EQ(ELEMENT_TYPE(p), t);
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrPtr, 0x8008));
  EXPECT_FALSE(SET_ATTRIBUTE(kAttrVol, 0x8000 | v));
  EXPECT_TRUE(IS_BIT_SIZED_TYPE(3));
  EXPECT_TRUE(IS_BIT_SIZED_TYPE(23));
  EXPECT_FALSE(IS_BIT_SIZED_TYPE(8));
  EXPECT_EQ(STORAGE_TYPE(0x800A), 8);
  EXPECT_EQ(GATE_TYPE_OR_BYTE_POINTER(v), 0x8008);
}

TEST(TypeHelpers, SizesRangesAndCommonTypes) {
  // A constant gets the smallest type that holds it, unsigned unless it is negative. -128 still
  // fits the signed byte, 9, and -129 needs the next signed type, 11.
  EXPECT_EQ(CONST_TYPE(-128), 9);
  EXPECT_EQ(CONST_TYPE(-129), 11);
  EXPECT_EQ(CONST_TYPE(255), 8);
  EXPECT_EQ(CONST_TYPE(65536), 12);
  EXPECT_EQ(CONST_TYPE(-32769), 13);
  // At equal size the signed type wins, whichever side it is on; otherwise the larger type wins,
  // and the float type 14 beats the integers.
  EXPECT_EQ(COMMON_TYPE(9, 8), 9);
  EXPECT_EQ(COMMON_TYPE(8, 9), 9);
  EXPECT_EQ(COMMON_TYPE(10, 14), 14);
  EXPECT_EQ(COMMON_TYPE(14, 12), 14);
  EXPECT_EQ(COMMON_TYPE(8, 10), 10);
  EXPECT_EQ(TYPE_SIZE(3), 0u);
  EXPECT_EQ(TYPE_SIZE(31), 2u);
  EXPECT_EQ(TYPE_SIZE(16), 6u);
  // A fixed-point code is 0x4000 plus 1024 times the decimals plus the base type. With base type
  // 10 it takes 2 bytes, whatever the decimals.
  EXPECT_EQ(TYPE_SIZE(0x4000 + 2 * 1024 + 10), 2u);
  // Plain codes beside the first symbol code and pointers to them.
  EXPECT_EQ(TYPE_SIZE(0), 0u);
  EXPECT_EQ(TYPE_SIZE(8), 1u);
  EXPECT_EQ(TYPE_SIZE(32), 255u);
  // A pointer's size doesn't depend on what it points to.
  EXPECT_EQ(TYPE_SIZE(0x8000 | 8), TYPE_SIZE(0x8000 | 12));
  EXPECT_EQ(TYPE_SIZE(0x8000 | 21), TYPE_SIZE(0x8000 | 9));
  EXPECT_EQ(BIT_FIELD_MASK(23), 255);
  EXPECT_EQ(BIT_FIELD_MASK(3), 7);
  // Code 24 is a field of nine bits, one more than code 23, so its mask is 2^9 - 1 = 511.
  EXPECT_EQ(BIT_FIELD_MASK(24), 511);
  // Zero needs its own check, because the usual test n & (n - 1) would accept it.
  EXPECT_FALSE(IS_POWER_OF_TWO(0));
  EXPECT_TRUE(IS_POWER_OF_TWO(1));
  EXPECT_FALSE(IS_POWER_OF_TWO(6));
  EXPECT_EQ(LOG2_FLOOR(4), 2u);
  EXPECT_EQ(LOG2_FLOOR(7), 2u);
  EXPECT_EQ(LOG2_FLOOR(0), 0u);
  EXPECT_EQ(COUNT_SET_BITS(0xF0F1), 9u);
  EXPECT_EQ(UNSIGNED_TYPE_OF_SIZE(3), 15);
  EXPECT_EQ(UNSIGNED_TYPE_OF_SIZE(5), 0x8008);
  EXPECT_EQ(SIGNED_TYPE(16), 18);
  EXPECT_EQ(UNSIGNED_TYPE(21), 20);
  int64_t max = 0, min = 0;
  ASSERT_TRUE(TYPE_VALUE_RANGE(13, max, min));
  EXPECT_EQ(min, -2147483647LL - 1);  // the lowest 32-bit value is one a signed operand holds
  ASSERT_TRUE(TYPE_VALUE_RANGE(0x8000 | 10, max, min));
  // No fixture selects a part here, so the limit follows the pointer size of the settings in
  // force.
  EXPECT_EQ(max, DEVICE_SETTINGS().pointer_bytes == 1 ? 255 : 65535);
  EXPECT_FALSE(TYPE_VALUE_RANGE(14, max, min));
  EXPECT_EQ(FIXED_DECIMALS(0x4000 + 3 * 1024 + 8), 3u);
  EXPECT_EQ(FIXED_SCALE(0x4000 + 3 * 1024 + 8), 1000u);
  EXPECT_EQ(FIXED_BASE_TYPE(0x4000 + 3 * 1024 + 8), 8);
}

TEST(TypeHelpers, FloatConstantsRoundTrip) {
  for (double x : {0.0, 1.0, -2.5, 3.14159, 1e10}) {
    EXPECT_FLOAT_EQ(float(DECODE_FLOAT_CONST(ENCODE_FLOAT_CONST(14, 0, x), 14)), float(x)) << x;
  }
  // For a type that isn't a float the integer argument, 77, comes back and the floating value is
  // ignored.
  EXPECT_EQ(ENCODE_FLOAT_CONST(8, 77, 1.0), 77u);
}

TEST_F(SymbolTable, ServicesOfTheBuiltInLibrary) {
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_CONSTANT(Id("LIMIT"), 300, status);
  const uint16_t limit = LOOKUP_SYMBOL(Id("LIMIT"));
  // 300 doesn't fit in a byte, so the constant gets type 10, although its bits field stays 8.
  EXPECT_EQ(ENTRY(limit).type, 10);
  EXPECT_EQ(ENTRY(limit).bits, 8);
  // Defining a constant again replaces its value in the same entry without an error. A name held
  // by a variable, as below, gives status 25 instead.
  DEFINE_CONSTANT(Id("LIMIT"), 7, status);
  EXPECT_EQ(ENTRY(limit).location, 7);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  Add("busy");
  DEFINE_CONSTANT(Id("busy"), 1, status);
  EXPECT_EQ(status, 25);
  const uint16_t buffer = STRING_PARAMETER_BUFFER(4);
  // All requests share one buffer that grows to the largest size asked for: 4, then 10, and a
  // later 2 leaves it at 10.
  EXPECT_EQ(STRING_PARAMETER_BUFFER(10), buffer);
  EXPECT_EQ(SYMBOL_BYTES(buffer), 10u);
  EXPECT_EQ(STRING_PARAMETER_BUFFER(2), buffer);
  EXPECT_EQ(SYMBOL_BYTES(buffer), 10u);
  const uint16_t bytes = DECLARE_GLOBAL_BYTE_ARRAY("@tbl", 5);
  EXPECT_EQ(ENTRY(bytes).attributes, Attr(kAttrArray));
  EXPECT_EQ(ENTRY(bytes).entries, 5);
  const uint16_t g = DECLARE_GLOBAL_VARIABLE(Id("flag"), 1, 8);
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrStatic, g));
  // Given a pointer type, the entry is stored as type 8. The address goes into its location, and
  // kAttrAll marks it as placed.
  SET_SYMBOL_TYPE(g, 0x8000 | 10, 0x12);
  EXPECT_EQ(ENTRY(g).type, 8);
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrAll, g));
  bool single = true;
  EXPECT_EQ(SYMBOL_LOCATION(g, single), 0x12u);
  EXPECT_FALSE(single);
}

TEST_F(SymbolTable, LocalSizesAndListingNames) {
  const uint16_t f = Add("f", kKindProc, 8);
  SET_CURRENT_SCOPE(f);
  ADD_SYMBOL(Id("p1"), kKindPara, 10, f, STATUS_NO_ERROR, 16, 0);
  // A second parameter of the same name still takes its own room: 2 bytes and 1 byte make 3.
  ADD_SYMBOL(Id("p1"), kKindPara, 8, f, STATUS_NO_ERROR, 8, 0);
  Add("a", kKindVar, 10);
  Add("b", kKindVar, 1);
  Add("s", kKindVar, 8, Attr(kAttrStatic));
  EXPECT_EQ(PARAMETERS_SIZE(), 3);
  EXPECT_EQ(LOCAL_VARIABLES_SIZE(), 3);  // 16 + 1 bits
  SET_CURRENT_SCOPE(0);
  const uint16_t v = Add("v", kKindVar, 10);
  SET_LOCATION(v, 0x20);
  EXPECT_EQ(SYMBOLIC_ADDRESS_TEXT(v, 0x20, 8), "v");
  EXPECT_EQ(SYMBOLIC_ADDRESS_TEXT(v, 0x21, 8), "v+1");
  // The last argument is a bit number, and 8 means the whole byte. Address 0x21 is one past v at
  // 0x20, so bit 3 there reads "v+1.3".
  EXPECT_EQ(SYMBOLIC_ADDRESS_TEXT(v, 0x21, 3), "v+1.3");
  // f + 2 is the second p1, the entry added two after the function. The text of a parameter puts
  // the function's name in front and its own name in capitals.
  SET_LOCATION(uint16_t(f + 2), 0x10);
  EXPECT_EQ(SYMBOLIC_ADDRESS_TEXT(uint16_t(f + 2), 0x10, 8), "f.P1");
}
