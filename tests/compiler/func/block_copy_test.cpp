// The block copy generator run in the simulators: RAM to RAM and string
// literal to RAM, direct and through a pointer, with constant counts on
// both sides of the in-line limits and with a count held in a variable.
// The RAM afterwards must equal a byte copy made on the host.
#include <map>
#include <vector>

#include "backend/kx_cg_links.h"
#include "cg_rig.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_ids_ram.h"
#include "func_test_support.h"
#include "shape/kx_gen_indirect.h"

using namespace func_test;
using namespace cgtest;

namespace {

// The source fills 0x10-0x19, so the count and the pointer follow it directly. A longer source
// would run into them.
constexpr uint16_t kSource = 0x10;       // ten bytes
constexpr uint16_t kCount = 0x1A;        // a count variable
constexpr uint16_t kPointer = 0x1B;      // a pointer to the destination
constexpr uint16_t kDestination = 0x30;  // bank 1, sixteen bytes
// Differs from every source byte (0xA0 to 0xBB) and from the digits of kText (0x30 to 0x39), so a
// byte missed or written past the end shows up.
constexpr uint8_t kUntouched = 0x77;
const std::string kText = "0123456789";

// The count is used either as a constant operand or as the starting value of the count variable,
// and in both cases it sets how many bytes the host copy expects.
struct CopyCase {
  const char* name;
  bool literal;
  bool through_pointer;
  int count;
  bool count_in_variable;
};

// The size comes from the bit count and not from the byte type: 80 bits make a ten-byte variable.
uint16_t Variable(const std::string& name, uint32_t bits) {
  ADD_SYMBOL(ADD_ID(name), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, bits, 0);
  return uint16_t(SYMBOL_COUNT());
}

using BlockCopy = FunctionTest;

}  // namespace

TEST_F(BlockCopy, CopiesRunLikeAHostCopy) {
  // The counts lie on both sides of the limits: 8 and 9 for a direct RAM copy, 5 and 7 through a
  // pointer. None may be above 10, since the source and the text have only ten bytes. The zero
  // counts expect the destination to stay as it was.
  const CopyCase cases[] = {
      {"ram none", false, false, 0, false},      {"ram 3", false, false, 3, false},
      {"ram 8 in line", false, false, 8, false}, {"ram 9 loop", false, false, 9, false},
      {"ram pointer 5", false, true, 5, false},  {"ram pointer 7 loop", false, true, 7, false},
      {"ram variable 0", false, false, 0, true}, {"ram variable 6", false, true, 6, true},
      {"text 6 in line", true, false, 6, false}, {"text pointer 5", true, true, 5, false},
      {"text 10 loop", true, false, 10, false},  {"text pointer variable 4", true, true, 4, true},
      {"text variable 0", true, false, 0, true},
  };
  for (const char* part_name : {"16F57", "12F509"}) {
    const pic12::Part& part = *pic12::FindPart(part_name);
    // The 16F57 runs in the project's own simulator even if it has a gpsim name.
    const bool in_gpsim = !part.gpsimName.empty() && std::string(part_name) != "16F57";
    for (const CopyCase& c : cases) {
      // Every case starts from empty symbol and string tables, so its variables and its literal do
      // not depend on the cases before it.
      INIT_SYMBOL_TABLE();
      RESET_STRING_CONST_TABLES();
      const uint16_t table_routine = Function("@const1");
      const uint16_t source = Variable("source", 80), destination = Variable("destination", 128);
      const uint16_t count = Variable("count", 8), pointer = Variable("pointer", 8);
      uint8_t status = STATUS_NO_ERROR;
      const uint16_t table = DEFINE_STRING_CONST_TABLE(kText, status);
      OPERAND_RECORD from = OPERAND_VAR_ADDRESS(source, 0);
      // Replaces the RAM source by the string table. The table is defined for RAM cases as well,
      // because its routine is built into each program below.
      if (c.literal) SET_OPERAND(from, OK_STR, table, TC_BYTE_POINTER, 0, 0);
      const OPERAND_RECORD arguments[3] = {
          c.through_pointer ? OPERAND_VAR(pointer, TC_BYTE) : OPERAND_VAR_ADDRESS(destination, 0), from,
          c.count_in_variable ? OPERAND_VAR(count, TC_BYTE) : OPERAND_CONST_TYPED(c.count, TC_WORD)};
      EXPR_RECORD record;
      EXPR_INIT(record);
      Builtins().GEN_MEMCPY(record, arguments, 3, 0);

      UseTarget(part);
      SET_SYMBOL_LOCATION(source, kSource);
      SET_SYMBOL_LOCATION(destination, kDestination);
      SET_SYMBOL_LOCATION(count, kCount);
      SET_SYMBOL_LOCATION(pointer, kPointer);
      RESET_BACK_END();
      // Record 1 is the copy code and record 2 the table routine, in the same order as the
      // functions vector that follows.
      FunctionRecordAt(1, 0);
      FunctionRecordAt(2, table_routine);
      std::vector<FunctionSpec> functions(2);
      functions[0].ops = OpsOf(record);
      functions[1].ops = OpsOf(FIND_STRING_CONST_TABLE(table)->body, true);
      std::map<uint16_t, uint8_t> ram;
      std::vector<uint8_t> expected(16, kUntouched);
      for (int k = 0; k < 16; ++k) ram[uint16_t(kDestination + k)] = kUntouched;
      // The source bytes rise in steps of 3, from 0xA0 to 0xBB, so a wrong offset gives a wrong
      // value.
      for (int k = 0; k < 10; ++k) ram[uint16_t(kSource + k)] = uint8_t(0xA0 + 3 * k);
      ram[kCount] = uint8_t(c.count);
      ram[kPointer] = kDestination;
      // Has to come after the source bytes are filled in, because the RAM cases read them back
      // from the same map.
      for (int k = 0; k < c.count; ++k) expected[k] = c.literal ? uint8_t(kText[k]) : ram[uint16_t(kSource + k)];
      const std::string where = std::string(part_name) + " " + c.name;
      Built built;
      // A build that ends in a diagnostic fails this case only and the loop goes on, whereas a
      // program that does not reach its stop ends the whole test.
      try {
        built = BuildProgram(functions);
      } catch (const Ecerror& e) {
        ADD_FAILURE() << where << ": " << e.what();
        continue;
      }
      const pic12::RunResult result = in_gpsim ? RunGpsim(part, built, ram) : RunOwn(part, built, ram);
      ASSERT_TRUE(result.reachedStop) << where << " " << result.error << "\n" << built.listing;
      // All sixteen bytes are compared, so those after the count must still hold 0x77.
      std::vector<uint8_t> got(result.ram.begin() + kDestination, result.ram.begin() + kDestination + 16);
      EXPECT_EQ(got, expected) << where << "\n" << built.listing;
    }
  }
}

TEST_F(BlockCopy, LiteralDestinationsAndCountsAreRefused) {
  uint8_t status = STATUS_NO_ERROR;
  OPERAND_RECORD literal;
  SET_OPERAND(literal, OK_STR, DEFINE_STRING_CONST_TABLE("ab", status), TC_BYTE_POINTER, 0, 0);
  const OPERAND_RECORD good = OPERAND_VAR_ADDRESS(Variable("v", 32), 0);
  // In turn: a literal as the destination, a literal as the count, and a plain number as the
  // destination where an address operand is needed. Each must raise 41, and a call that returns
  // normally is a failure.
  const std::vector<std::vector<OPERAND_RECORD>> bad = {
      {literal, good, OPERAND_CONST(2)}, {good, good, literal}, {OPERAND_CONST(0x30), good, OPERAND_CONST(2)}};
  for (const auto& arguments : bad) {
    EXPR_RECORD record;
    EXPR_INIT(record);
    try {
      Builtins().GEN_MEMCPY(record, arguments.data(), 3, 0);
      ADD_FAILURE() << "no diagnostic";
    } catch (const Ecerror& e) {
      EXPECT_EQ(e.raise_code, 41);
    }
  }
}
