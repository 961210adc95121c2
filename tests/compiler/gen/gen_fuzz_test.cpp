// Random builder calls, good and bad arguments mixed, then the dump: every
// call either succeeds or raises a diagnostic, and nothing crashes.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "frontend/kx_read_diag.h"
#include "gen/kx_gen_dump.h"
#include "gen_test_support.h"

namespace lusk::test {
namespace {

// Builder calls pile up in the fixture's one record for 20 rounds of 100 steps, so up to 2000
// calls land between resets and later ones meet a record that is already full of operations and
// temporaries. The record's bounds are checked after each step, and the dump and the byte round
// trip run after each round.
TEST_F(GenTest, RandomCallsRaiseDiagnosticsOrSucceed) {
  // The fixed seed repeats the number sequence, but C++ leaves the order of the operand()
  // arguments below open, so another compiler may build different calls.
  std::mt19937 random(4103);
  // Both ends are included: any(-2, 5) takes the remainder by 8 and yields -2 to 5.
  auto any = [&](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
  auto operand = [&] {
    OPERAND_RECORD o;
    o.kind = uint8_t(any(0, 25));
    o.type = uint16_t(random());
    o.value = int32_t(random());
    o.offset = int16_t(random());
    o.bit = uint8_t(random());
    return o;
  };
  int refused = 0;
  for (int round = 0; round < 200; ++round) {
    if (round % 20 == 0) EXPR_INIT(record);
    for (int step = 0; step < 100; ++step) {
      uint8_t status = STATUS_NO_ERROR;
      try {
        switch (any(0, 11)) {
          case 0: EMIT_OP(record, uint8_t(any(0, 60)), operand(), operand(), operand()); break;
          case 1: EMIT_UNARY(record, uint8_t(any(0, 60)), operand()); break;
          case 2: SET_OP_LABEL(record, uint16_t(random())); break;
          case 3: SET_CONST_OPERAND(record, any(-2, 5), int32_t(random()), uint16_t(random())); break;
          case 4: EMIT_MOVE(record, OPERAND_TEMP(any(-3, 70)), OPERAND_DYN_ADDRESS(any(-3, 70), 8)); break;
          case 5: ALLOC_TEMP(record, uint16_t(any(0, 45)), status); break;
          case 6: FREE_TEMP(record, any(-3, 70), uint16_t(any(0, 45))); break;
          case 7: EMIT_MACH_CODE(record, uint8_t(any(0, 70)), uint8_t(any(0, 20)), int32_t(random()),
                                 uint16_t(random())); break;
          case 8: EMIT_MACH_CODE_BIT(record, uint8_t(any(0, 70)), operand(), any(-2, 10)); break;
          case 9: NEW_OP_ON_RESULT(record); break;
          case 10: EMIT_CGEN(record, int32_t(random()), int32_t(random())); break;
          default: EMIT_LABEL(record, uint16_t(random())); break;
        }
      } catch (const Ecerror& e) {
        // Code 36 is the one accepted refusal; any other code ends the test.
        ASSERT_EQ(e.raise_code, 36) << e.what();
        ++refused;
      }
      // Checked after refused calls too, since a throw must leave the record usable. Operations
      // count from 1, so op_count itself must be a valid index.
      ASSERT_LT(record.op_count, record.operations.size());
      ASSERT_LE(HIGHEST_TEMP_IN_USE(record), record.temp_high_water);
    }
    std::ostringstream log;
    DUMP_EXPR(log, record);
    for (uint16_t i = 1; i <= record.op_count; ++i) {
      const OP_BYTES bytes = OP_TO_BYTES(record.operations[i]);
      ASSERT_EQ(OP_TO_BYTES(OP_FROM_BYTES(bytes.data())), bytes);
    }
  }
  // Without a refusal the bad arguments would have tested nothing.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace lusk::test
