#pragma once
// Links of intermediate code wired for tests: the type sizes of the basic
// type codes (pointers 1 byte), a few structure sizes, the debug log open.
#include <gtest/gtest.h>

#include "base/kx_base_state.h"
#include "frontend/kx_read_diag.h"
#include "gen/kx_gen_build.h"
#include "gen/kx_gen_links.h"

namespace lusk::test {

// Test-only structure types: 40 is 5 bytes, 41 is 7 bytes, 42 is 65 bytes.
constexpr TYPE_CODE kStruct5 = 40, kStruct7 = 41, kStruct65 = 42;

inline uint16_t FakeTypeSize(TYPE_CODE type) {
  if (type & TC_POINTER_FLAG) return 1;
  switch (type & 0x3FF) {
    case 8: case 9: return 1;
    case 10: case 11: case 31: return 2;
    case 15: return 3;
    case 12: case 13: case 14: return 4;
    case 16: case 17: case 18: return 6;
    case 19: case 20: case 21: return 8;
    case kStruct5: return 5;
    case kStruct7: return 7;
    case kStruct65: return 65;
    default: return 0;
  }
}

class GenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGeneratorLinks();
    GeneratorHooks().type_size = FakeTypeSize;
    Driver().debug_log_on = true;
    RESET_LABELS();
    EXPR_INIT(record);
  }
  void TearDown() override {
    ResetGeneratorLinks();
    Driver().debug_log_on = false;
    RESET_LABELS();
  }
  const OP_RECORD& Op(uint16_t index) const { return record.operations[index]; }
  const OP_RECORD& Last() const { return record.operations[record.op_count]; }

  EXPR_RECORD record;
};

}  // namespace lusk::test
