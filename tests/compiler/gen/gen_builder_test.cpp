// The builder: constructors, emitters, labels, temporaries and the misuse
// that must end in an internal-error diagnostic rather than bad code.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frontend/kx_read_diag.h"
#include "gen_test_support.h"

namespace lusk::test {
namespace {

// Checks the builder that fills an expression record: operand constructors, emitters that append
// operations, the label counter and the reservation of temporary bytes. The tests work on the
// fixture's record and look at the newest operation through Last(). Operations count from 1,
// because slot 0 of the vector is already taken after initialisation, and op_count is the index of
// the newest one. Operands are mostly compared as byte images, so a wrong value in a field that
// the test does not name fails too. Exhausted temporaries come back as a status byte, while misuse
// and counters at their limit throw Ecerror.
bool SameOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return OPERAND_TO_BYTES(a) == OPERAND_TO_BYTES(b);
}

// Joins the byte images of the stored operations, slot 0 included, so that a record can be
// compared before and after a call. The op count and the temporary reservations are not part of
// the image; a test that cares about them checks them separately.
std::vector<uint8_t> RecordImage(const EXPR_RECORD& record) {
  std::vector<uint8_t> image;
  for (const OP_RECORD& op : record.operations) {
    const OP_BYTES bytes = OP_TO_BYTES(op);
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  return image;
}

// The type does not limit the number held: OPERAND_ADDR(4097) stays TC_BYTE, and 0xFFFF comes back
// as 65535, not -1, because the value field has 32 bits. The bit field must be 0 from each
// constructor listed; callers that want a bit set it afterwards.
TEST_F(GenTest, ConstructorsFillKindTypeValueOffset) {
  struct Case {
    const char* name;
    OPERAND_RECORD operand;
    OPERAND_KIND kind;
    TYPE_CODE type;
    int32_t value;
    int16_t offset;
  };
  const Case cases[] = {
      {"W", OPERAND_W(), OK_W, TC_BYTE, 0, 0},
      {"W word", OPERAND_W_WORD(), OK_W, TC_WORD, 0, 0},
      {"W typed", OPERAND_W_TYPED(TC_FLOAT), OK_W, TC_FLOAT, 0, 0},
      {"none", OPERAND_NONE(), OK_NONE, TC_BYTE, 0, 0},
      {"const", OPERAND_CONST(-7), OK_CONST, TC_BYTE, -7, 0},
      {"const word", OPERAND_CONST_WORD(1000), OK_CONST, TC_WORD, 1000, 0},
      {"const dword", OPERAND_CONST_DWORD(100000), OK_CONST, TC_DWORD, 100000, 0},
      {"const bit", OPERAND_CONST_BIT(1), OK_CONST, TC_BIT, 1, 0},
      {"const typed", OPERAND_CONST_TYPED(5, TC_SWORD), OK_CONST, TC_SWORD, 5, 0},
      {"addr", OPERAND_ADDR(4097), OK_ADDR, TC_BYTE, 4097, 0},
      {"addr word", OPERAND_ADDR_WORD(0xFFFF), OK_ADDR, TC_WORD, 65535, 0},
      {"addr typed", OPERAND_ADDR_TYPED(3, TC_BIT), OK_ADDR, TC_BIT, 3, 0},
      {"var", OPERAND_VAR(40, TC_WORD), OK_VAR, TC_WORD, 40, 0},
      {"var at", OPERAND_VAR_AT(40, 3, TC_BYTE), OK_VAR, TC_BYTE, 40, 3},
      {"&var", OPERAND_VAR_ADDRESS(40, 2), OK_VAR_ADDRESS, 0x8008, 40, 2},
      {"&var byte", OPERAND_VAR_ADDRESS_BYTE(40), OK_VAR_ADDRESS, TC_BYTE, 40, 0},
      {"temp", OPERAND_TEMP(1), OK_DYN, TC_BYTE, 1, 0},
      {"temp typed", OPERAND_TEMP_TYPED(64, TC_DWORD), OK_DYN, TC_DWORD, 64, 0},
      {"&dyn", OPERAND_DYN_ADDRESS(9, 0x8008), OK_DYN_ADDRESS, 0x8008, 9, 0},
      {"label", OPERAND_LABEL(65535), OK_LAB, TC_NONE, 65535, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.operand.kind, c.kind) << c.name;
    EXPECT_EQ(c.operand.type, c.type) << c.name;
    EXPECT_EQ(c.operand.value, c.value) << c.name;
    EXPECT_EQ(c.operand.offset, c.offset) << c.name;
    EXPECT_EQ(c.operand.bit, 0) << c.name;
  }
  // Kind, type, value, offset and bit are all given distinctive values here, so a copy that
  // dropped one of them would show in the byte image.
  OPERAND_RECORD odd = OPERAND_VAR_AT(12, -4, TC_BIT);
  odd.bit = 6;
  EXPECT_TRUE(SameOperand(OPERAND_COPY(odd), odd));
  // SET_OPERAND takes the value before the type, while the record stores the type before the
  // value. The brace list in the next check follows the record's order, so the two lines differ on
  // purpose.
  SET_OPERAND(odd, OK_USA, 77, TC_SWORD, 9, 255);
  EXPECT_TRUE(SameOperand(odd, OPERAND_RECORD{OK_USA, 0, TC_SWORD, 77, 9, 255, 0}));
}

TEST_F(GenTest, FirstLabelAfterResetIsOneAndTheCounterMovesOn) {
  EXPECT_EQ(NEW_LABEL(), 1);
  EXPECT_EQ(NEW_LABEL(), 2);
  SET_NEXT_LABEL(500);
  EXPECT_EQ(NEW_LABEL(), 500);
  RESET_LABELS();
  EXPECT_EQ(NEW_LABEL(), 1);
}

TEST_F(GenTest, LabelCounterNeverWrapsToNoLabel) {
  SET_NEXT_LABEL(65535);
  EXPECT_EQ(NEW_LABEL(), 65535);
  // 65535 is the largest 16-bit label. One step further would wrap to 0, the number an operation
  // carries when it has no label, so the builder must raise instead of returning it.
  try {
    NEW_LABEL();
    FAIL() << "label 0 handed out";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 99);
  }
}

TEST_F(GenTest, SetConstOperandWidensByValueAndPicksTheSlot) {
  struct Case {
    int32_t value;
    TYPE_CODE type;
    TYPE_CODE stored;
  };
  // An unsigned type that is too small grows to the next one that holds the value: 300 as a byte
  // becomes a word, 70000 as a byte or word becomes a dword. 255 and 65535 still fit. Negative
  // values and signed types keep the type given, even 300 as TC_SBYTE.
  const Case cases[] = {
      {300, TC_BYTE, TC_WORD},   {70000, TC_BYTE, TC_DWORD}, {70000, TC_WORD, TC_DWORD},
      {255, TC_BYTE, TC_BYTE},   {65535, TC_WORD, TC_WORD},  {-5, TC_BYTE, TC_BYTE},
      {300, TC_SBYTE, TC_SBYTE}, {70000, TC_SWORD, TC_SWORD},
  };
  for (const Case& c : cases) {
    // A new operation for each case, with W in all three operands, shows that slot 2 writes
    // operand3 and leaves operand2 alone.
    EMIT_OP(record, OP_ADD, OPERAND_W(), OPERAND_W(), OPERAND_W());
    SET_CONST_OPERAND(record, 2, c.value, c.type);
    EXPECT_TRUE(SameOperand(Last().operand3, OPERAND_CONST_TYPED(c.value, c.stored))) << c.value;
    EXPECT_EQ(Last().operand2.kind, OK_W);
  }
  const uint16_t count = record.op_count;
  // Slots count from 0: slot 0 is operand1 and slot 1 is operand2. Both change the newest
  // operation in place.
  SET_CONST_OPERAND(record, 0, 1, TC_BYTE);
  EXPECT_EQ(Last().operand1.kind, OK_CONST);
  SET_CONST_OPERAND(record, 1, 2, TC_BYTE);
  EXPECT_EQ(Last().operand2.value, 2);
  // Slots outside 0 to 3 are ignored without an error, and no operation is added.
  SET_CONST_OPERAND(record, 4, 9, TC_BYTE);
  SET_CONST_OPERAND(record, -1, 9, TC_BYTE);
  EXPECT_EQ(record.op_count, count);
  // Slot 3 is the special one: it appends a NOP and puts the constant in its operand1, widened by
  // the same rule, so 70000 arrives as a dword.
  SET_CONST_OPERAND(record, 3, 70000, TC_BYTE);
  ASSERT_EQ(record.op_count, count + 1);
  EXPECT_EQ(Last().op_code, OP_NOP);
  EXPECT_TRUE(SameOperand(Last().operand1, OPERAND_CONST_DWORD(70000)));
}

TEST_F(GenTest, TemporariesAreTakenFirstFitAndTheHighWaterMarkStays) {
  uint8_t status = STATUS_NO_ERROR;
  // Three bytes take 1 to 3 and the dword takes 4 to 7, which sets the high-water mark to 7.
  // Freeing the dword lowers the highest byte in use to 3 but not the mark, since the mark tells
  // how much room the whole expression needs.
  EXPECT_EQ(ALLOC_TEMP(record, TC_3BYTE, status), 1);
  const uint8_t four = ALLOC_TEMP(record, TC_DWORD, status);
  EXPECT_EQ(four, 4);
  EXPECT_EQ(record.temp_high_water, 7);
  FREE_TEMP(record, four, TC_DWORD);
  for (int t = 1; t <= 7; ++t) EXPECT_EQ(TEMP_RESERVED(record, t), t <= 3) << t;
  EXPECT_EQ(record.temp_high_water, 7);
  EXPECT_EQ(HIGHEST_TEMP_IN_USE(record), 3);
  // A bit needs one byte; a hole of one byte does not take a word.
  EXPECT_EQ(ALLOC_TEMP(record, TC_BIT, status), 4);
  // Frees the middle byte of the three-byte temporary: a release works on the bytes named, not on
  // the original reservation. The word then skips byte 2, because byte 3 is still held, and takes
  // 5 and 6; the next single byte fills the hole.
  FREE_TEMP(record, 2, TC_BYTE);
  EXPECT_EQ(ALLOC_TEMP(record, TC_WORD, status), 5);
  EXPECT_EQ(ALLOC_TEMP(record, TC_BYTE, status), 2);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_EQ(HIGHEST_TEMP_IN_USE(EXPR_RECORD{}), 0);
}

TEST_F(GenTest, TemporaryAreaExhaustedGivesExpressionTooComplex) {
  uint8_t status = STATUS_NO_ERROR;
  for (int t = 1; t <= 63; ++t) ASSERT_EQ(ALLOC_TEMP(record, TC_BYTE, status), t);
  EXPECT_EQ(ALLOC_TEMP(record, TC_WORD, status), 0);  // only byte 64 is free
  EXPECT_EQ(status, 42);
  EXPECT_FALSE(TEMP_RESERVED(record, 64));
  EXPECT_EQ(record.temp_high_water, 63);
  // A status that already holds an error is kept, so the first cause is the one reported. The
  // failed request still returns 0, which is no valid temporary number.
  uint8_t earlier = 17;  // the first error wins
  EXPECT_EQ(ALLOC_TEMP(record, TC_WORD, earlier), 0);
  EXPECT_EQ(earlier, 17);
  // The status is still 42 from the failed word, yet a byte that fits is granted: an earlier error
  // does not stop later reservations.
  EXPECT_EQ(ALLOC_TEMP(record, TC_BYTE, status), 64);
  EXPECT_EQ(record.temp_high_water, 64);
  EXPR_RECORD empty;
  EXPR_INIT(empty);
  uint8_t too_big = STATUS_NO_ERROR;
  // An empty area refuses a type larger than its 64 bytes in the same way as a full one, with 0
  // and status 42.
  EXPECT_EQ(ALLOC_TEMP(empty, kStruct65, too_big), 0);
  EXPECT_EQ(too_big, 42);
}

// Random reservations of every size the compiler uses and of odd-sized
// structures, checked against a plain model of the 64 bytes.
TEST_F(GenTest, TemporariesNeverOverlapUnderRandomUse) {
  const TYPE_CODE types[] = {TC_BIT, TC_BYTE, TC_WORD, TC_3BYTE, TC_DWORD, 16, 20, kStruct5, kStruct7};
  // The fixed seed makes a failing step repeatable. Requests outnumber releases by about two to
  // one, so the area fills up and refusals are tested as well as grants.
  std::mt19937 random(4102);
  bool model[65] = {};
  int high = 0;
  std::vector<std::pair<int, TYPE_CODE>> held;
  for (int step = 0; step < 20000; ++step) {
    if (!held.empty() && random() % 3 == 0) {
      const size_t pick = random() % held.size();
      const auto [first, type] = held[pick];
      FREE_TEMP(record, first, type);
      for (int t = first; t < first + std::max<int>(1, FakeTypeSize(type)); ++t) model[t] = false;
      held.erase(held.begin() + long(pick));
      continue;
    }
    const TYPE_CODE type = types[random() % std::size(types)];
    // A size below one is raised to one byte, as a bit still occupies a whole temporary. The
    // release above must use the same rounding, or the model would drift from the record.
    const int n = std::max<int>(1, FakeTypeSize(type));
    int expected = 0;
    // Finds the lowest start whose n bytes are all free, byte by byte. With bytes 1 and 3 held, a
    // word is expected at 4, not at 2. If nothing fits, expected stays 0, the number ALLOC_TEMP
    // returns on failure.
    for (int s = 1; s + n - 1 <= 64 && expected == 0; ++s) {
      bool free = true;
      for (int t = s; t < s + n; ++t) free = free && !model[t];
      if (free) expected = s;
    }
    uint8_t status = STATUS_NO_ERROR;
    const int got = ALLOC_TEMP(record, type, status);
    ASSERT_EQ(got, expected);
    ASSERT_EQ(status, expected == 0 ? 42 : STATUS_NO_ERROR);
    // A refused request reserves nothing, so neither the model nor the mark may move.
    if (got == 0) continue;
    for (int t = got; t < got + n; ++t) model[t] = true;
    high = std::max(high, got + n - 1);
    held.emplace_back(got, type);
    ASSERT_EQ(record.temp_high_water, high);
  }
  for (int t = 1; t <= 64; ++t) ASSERT_EQ(TEMP_RESERVED(record, t), model[t]) << t;
}

TEST_F(GenTest, RecordFillsItsReservedRoomInPlaceThenGrowsByAThousand) {
  EXPECT_EQ(record.operations.size(), 1u);
  EXPECT_GE(record.operations.capacity(), 150u);
  const OP_RECORD* first = record.operations.data();
  // Slot 0 plus 149 operations fill the 150 slots reserved at the start, so the vector must not
  // have reallocated.
  for (int i = 1; i <= 149; ++i) NEW_OP(record);
  EXPECT_EQ(record.operations.size(), 150u);
  EXPECT_EQ(record.operations.data(), first);  // no operation moved
  // Operation 150 resizes the vector to 149 + 1000 slots. From here size() runs ahead of op_count,
  // so the newest operation has to be found through op_count and not at the end of the vector.
  EXPECT_EQ(NEW_OP(record), 150);
  EXPECT_EQ(record.operations.size(), 1149u);
  EXPR_INIT_LARGE(record);
  EXPECT_EQ(record.op_count, 0);
  EXPECT_EQ(record.operations.size(), 1u);
  EXPECT_GE(record.operations.capacity(), 700u);
}

TEST_F(GenTest, ReinitialisingClearsCountsTemporariesAndPendingPointer) {
  uint8_t status = STATUS_NO_ERROR;
  ALLOC_TEMP(record, TC_DWORD, status);
  record.pending_pointer_op = 3;
  EMIT_LABEL(record, 4);
  EXPR_INIT(record);
  EXPECT_EQ(record.op_count, 0);
  EXPECT_EQ(record.temp_high_water, 0);
  EXPECT_EQ(record.pending_pointer_op, 0);
  EXPECT_EQ(HIGHEST_TEMP_IN_USE(record), 0);
  EXPECT_EQ(NEW_OP(record), 1);
  EXPECT_EQ(Last().label, 0);  // the old operation left nothing behind
}

TEST_F(GenTest, OperationCountStopsAtItsSixteenBitLimit) {
  // op_count has 16 bits. The limit must be tested before the count is raised, so that the failed
  // call leaves 65535 in place and not 0.
  for (int i = 1; i <= 65535; ++i) NEW_OP(record);
  try {
    NEW_OP(record);
    FAIL() << "op count wrapped";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 99);
  }
  EXPECT_EQ(record.op_count, 65535);
}

TEST_F(GenTest, MachineCodeOperandsAndBitAddresses) {
  // 135 is 128 + 7: the builder stores 7 as the offset and sets bit to 255, which marks the offset
  // as a bit address. The 5 in the next call has no 128 in it and stays a plain offset with bit 0.
  EMIT_MACH_CODE(record, IC_BSF, OK_ADDR, 3, 135);
  EXPECT_EQ(Last().op_code, OP_MACH_CODE);
  EXPECT_EQ(Last().operand1.kind, OK_NONE);
  EXPECT_TRUE(SameOperand(Last().operand2, OPERAND_CONST(IC_BSF)));
  EXPECT_TRUE(SameOperand(Last().operand3, OPERAND_RECORD{OK_ADDR, 0, TC_BYTE, 3, 7, 255, 0}));
  EMIT_MACH_CODE(record, IC_MOVLW, OK_CONST, 0x12345, 5);  // 16 bits of the value kept
  EXPECT_TRUE(SameOperand(Last().operand3, OPERAND_RECORD{OK_CONST, 0, TC_BYTE, 0x2345, 5, 0, 0}));
  const OPERAND_RECORD var = OPERAND_VAR_AT(40, 2, TC_WORD);
  // The bit address counts from the start of the variable: byte offset 2 and bit 5 give 2 * 8 + 5
  // = 21. The operand passed in keeps its offset of 2.
  EMIT_MACH_CODE_BIT(record, IC_BTFSC, var, 5);
  EXPECT_TRUE(SameOperand(Last().operand3, OPERAND_RECORD{OK_VAR, 0, TC_WORD, 40, 21, 255, 0}));
  EXPECT_EQ(var.offset, 2);
  EXPECT_EQ(EMIT_GOTO(record, 9), 4);
  EXPECT_TRUE(SameOperand(Last().operand2, OPERAND_CONST(41)));
  EXPECT_TRUE(SameOperand(Last().operand3, OPERAND_RECORD{OK_LAB, 0, TC_BYTE, 9, 0, 0, 0}));
}

TEST_F(GenTest, ResultContinuesFromThePreviousOperation) {
  EMIT_OP(record, OP_ADD, OPERAND_TEMP_TYPED(3, TC_WORD), OPERAND_VAR(40, TC_WORD), OPERAND_CONST(1));
  // The new operation starts with the previous one's operand1, its result, so that later code can
  // go on from that value without knowing where it lies.
  NEW_OP_ON_RESULT(record);
  EXPECT_TRUE(SameOperand(Last().operand1, OPERAND_TEMP_TYPED(3, TC_WORD)));
  EXPECT_EQ(Last().operand2.kind, OK_NONE);
  EMIT_UNARY(record, OP_INC, OPERAND_VAR(41, TC_BYTE));
  EXPECT_TRUE(SameOperand(Last().operand1, Last().operand2));
  SET_OP_LABEL(record, 12);
  EXPECT_EQ(Last().label, 12);
  EXPR_INIT(record);
  NEW_OP_ON_RESULT(record);  // nothing before it: a blank value
  EXPECT_EQ(Last().operand1.kind, OK_NONE);
}

// Each misuse ends in raise code 36 with its tag and the statement's source
// reference; the record is left exactly as it was.
TEST_F(GenTest, MisuseRaisesInternalErrorAndLeavesTheRecordAlone) {
  struct Case {
    const char* name;
    std::function<void(EXPR_RECORD&)> call;
    const char* tag;
  };
  const Case cases[] = {
      {"op code 49", [](EXPR_RECORD& r) { EMIT_OP(r, 49, OPERAND_W(), OPERAND_W(), OPERAND_W()); }, "GENOP"},
      {"unary op 255", [](EXPR_RECORD& r) { EMIT_UNARY(r, 255, OPERAND_W()); }, "GENOP"},
      {"label on no op", [](EXPR_RECORD& r) { SET_OP_LABEL(r, 3); }, "GENOP"},
      {"constant on no op", [](EXPR_RECORD& r) { SET_CONST_OPERAND(r, 1, 3, TC_BYTE); }, "GENOP"},
      {"temporary 0", [](EXPR_RECORD& r) { EMIT_MOVE(r, OPERAND_TEMP(0), OPERAND_W()); }, "OPERAND"},
      {"temporary 65", [](EXPR_RECORD& r) { EMIT_MOVE(r, OPERAND_TEMP_TYPED(65, TC_WORD), OPERAND_W()); },
       "OPERAND"},
      {"&Dyn -1", [](EXPR_RECORD& r) { EMIT_MOVE(r, OPERAND_W(), OPERAND_DYN_ADDRESS(-1, 0x8008)); }, "OPERAND"},
      {"*Dyn 0", [](EXPR_RECORD&) { OPERAND_RECORD o; SET_OPERAND(o, OK_INDIRECT_DYN, 0, TC_BYTE, 0, 0); },
       "OPERAND"},
      {"free past byte 64", [](EXPR_RECORD& r) { FREE_TEMP(r, 64, TC_WORD); }, "OPERAND"},
      {"free byte 0", [](EXPR_RECORD& r) { FREE_TEMP(r, 0, TC_BYTE); }, "OPERAND"},
      {"instruction 56", [](EXPR_RECORD& r) { EMIT_MACH_CODE(r, 56, OK_CONST, 0, 0); }, "OPERAND"},
      {"instruction 200", [](EXPR_RECORD& r) { EMIT_MACH_CODE_OPERAND(r, 200, OPERAND_W()); }, "OPERAND"},
      {"mach code Dyn 0", [](EXPR_RECORD& r) { EMIT_MACH_CODE(r, IC_MOVWF, OK_DYN, 0, 0); }, "OPERAND"},
      {"bit 8", [](EXPR_RECORD& r) { EMIT_MACH_CODE_BIT(r, IC_BSF, OPERAND_ADDR(3), 8); }, "OPERAND"},
      {"bit -1", [](EXPR_RECORD& r) { EMIT_MACH_CODE_BIT(r, IC_BSF, OPERAND_ADDR(3), -1); }, "OPERAND"},
      {"bit address overflow",
       [](EXPR_RECORD& r) { EMIT_MACH_CODE_BIT(r, IC_BCF, OPERAND_VAR_AT(40, 4096, TC_BYTE), 0); }, "OPERAND"},
  };
  // Two source references show that the number in the message is read through the hook when the
  // error is raised.
  for (uint32_t scr : {0u, 1029u}) {
    // The hook outlives this loop pass, so it captures the number by value; a reference would
    // dangle.
    GeneratorHooks().source_reference = [scr] { return scr; };
    for (const Case& c : cases) {
      EXPR_RECORD r;
      EXPR_INIT(r);
      const std::vector<uint8_t> before = RecordImage(r);
      try {
        c.call(r);
        ADD_FAILURE() << c.name << ": accepted";
      } catch (const Ecerror& e) {
        EXPECT_EQ(e.raise_code, 36) << c.name;
        EXPECT_EQ(std::string(e.what()), std::string(c.tag) + " SCR=" + std::to_string(scr)) << c.name;
      }
      // Arguments must be checked before an operation is appended. The bit address case shows the
      // range: 4096 * 8 is 32768, one more than the 16-bit offset can hold.
      EXPECT_EQ(r.op_count, 0) << c.name;
      EXPECT_EQ(RecordImage(r), before) << c.name;
    }
  }
  // The raise code selects a row of the error table; the number shown to the user is a separate
  // field, and that field decides whether it counts as an error.
  EXPECT_STREQ(FindErrorRow(36).text, "Internal Error - Contact VIX");
  EXPECT_EQ(KindOfShownNumber(FindErrorRow(36).shown_number), DiagnosticKind::Error);
}

}  // namespace
}  // namespace lusk::test
