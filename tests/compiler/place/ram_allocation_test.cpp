// RAM addresses of global variables over the banks of a part, against the
// part's RAM map from the device database.
#include <gtest/gtest.h>

#include <set>

#include "../frontend/device/device_test_support.h"
#include "frontend/kx_ids_ram.h"

namespace {

using namespace lusk;
using device_test::Compile;
using device_test::CompileResult;

// Checks where variables land in RAM by comparing their addresses with the part's own RAM map. A
// test compiles declarations or adds symbol entries by hand, runs the globals pass through
// AllocateGlobals, and then, where it needs them, places the locals of single functions. The
// symbol table and the RAM maps are global state shared by these steps, so the order matters:
// globals and statics take their bytes first, and locals go around them.
class RamAllocation : public ::testing::Test {
 protected:
  void SetUp() override { device_test::Install(); }
  static uint16_t Entry(const std::string& name) { return LOOKUP_SYMBOL(FIND_ID(false, name)); }
  // The result is a byte address, except for a one-bit variable, where it is the byte address
  // times 8 plus the bit number.
  static uint32_t Location(const std::string& name) {
    bool bit = false;
    return SYMBOL_LOCATION(Entry(name), bit);
  }
  static bool NoRoom(const std::string& name) { return (ENTRY(Entry(name)).attributes & Attr(kAttrNoRoom)) != 0; }
  // Runs the globals pass; the raise code it ended with (186: none).
  static int AllocateGlobals() {
    CLEAR_FINAL_RAM_MAP();
    try {
      // The failure comes back as a value, so a test can still examine what was placed before and
      // after it.
      ALLOCATE_GLOBAL_VARIABLES(0, 0);
    } catch (const Ecerror& e) {
      return e.raise_code;
    }
    return STATUS_NO_ERROR;
  }
};

TEST_F(RamAllocation, BitsShareAByteAndBytesTakeFreshOnes) {
  const CompileResult run = Compile("#device PIC16F57\nshort b1, b2, b3; int c; long d;\nint e;\n#byte al = e\n");
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  RamMap device{};
  COPY_RAM_MAP(device);
  ASSERT_EQ(AllocateGlobals(), STATUS_NO_ERROR);
  // A short is a single bit here, so dividing by 8 gives its byte. The next check then requires b1
  // to be bit 0 of that byte.
  const uint32_t byte = Location("b1") / 8;
  EXPECT_EQ(Location("b1"), byte * 8);
  EXPECT_EQ(Location("b2"), byte * 8 + 1);
  EXPECT_EQ(Location("b3"), byte * 8 + 2);
  // Five distinct bytes are expected: one for the three bits, one for c, two for the long d and
  // one for e.
  const std::set<uint32_t> bytes = {byte, Location("c"), Location("d"), Location("d") + 1, Location("e")};
  EXPECT_EQ(bytes.size(), 5u);  // nothing shares the byte of the bits
  for (uint32_t a : bytes) {
    EXPECT_EQ(device[a], 0) << a;  // free in the part's map
    EXPECT_FALSE(a >= SCRATCH_START() && a < uint32_t(SCRATCH_START()) + SCRATCH_SIZE()) << a;
  }
  // An overlay such as al takes its address from e, so it can be resolved only after e has been
  // placed.
  RESOLVE_OVERLAY_LOCATIONS();
  EXPECT_EQ(Location("al"), Location("e"));
  uint16_t globals_free = 0, final_free = 0, device_free = 0;
  RAM_USAGE_COUNTS(globals_free, final_free, device_free);
  EXPECT_EQ(globals_free, final_free);
  // The bytes free in the part's map must add up to those still free, the five taken by variables
  // and the scratch area.
  EXPECT_EQ(globals_free + 5u + SCRATCH_SIZE(), std::count(device.begin(), device.end(), 0));
}

TEST_F(RamAllocation, ArraysFillEveryBankThenRunOutWith63) {
  std::string source = "#device PIC16F57 *=8\n";
  for (int i = 0; i < 12; ++i) source += "int a" + std::to_string(i) + "[8];\n";
  source += "short last;\n";
  const CompileResult run = Compile(source);
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  RamMap device{};
  COPY_RAM_MAP(device);
  // Twelve arrays of 8 bytes need 96 bytes, more than this part can give, so the pass ends with
  // 63.
  EXPECT_EQ(AllocateGlobals(), 63);
  std::set<uint32_t> taken, banks;
  int placed = 0;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "a" + std::to_string(i);
    if (NoRoom(name)) {
      // An array that found no room is marked and keeps location 0, so it must be left out of the
      // overlap check.
      EXPECT_EQ(Location(name), 0u);
      continue;
    }
    ++placed;
    for (uint32_t a = Location(name); a < Location(name) + 8; ++a) {
      EXPECT_EQ(device[a], 0) << name << " at " << a;  // one run of free bytes
      EXPECT_TRUE(taken.insert(a).second) << name << " overlaps at " << a;
      // A bank spans 32 addresses, so the quotient is the bank number.
      banks.insert(a / 32);
    }
  }
  EXPECT_GE(banks.size(), 4u);  // the 16F57 has four banks of RAM
  EXPECT_LT(placed, 12);
  EXPECT_FALSE(NoRoom("last"));  // the pass goes on after a failure
}

}  // namespace

namespace {

// Adds an entry directly; its scope is set afterwards.
uint32_t At(uint16_t e) {
  bool bit = false;
  return SYMBOL_LOCATION(e, bit);
}

// The width selects the type: 1 bit gives type 1, 8 bits type 2 and other widths type 3, while a
// procedure gets 0. The new symbol is the last one, so the count is its entry number.
uint16_t Add(const std::string& name, uint8_t kind, uint32_t bits, uint16_t scope, uint32_t attributes = 0) {
  ADD_SYMBOL(ADD_ID(name), kind, kind == kKindProc ? 0 : TYPE_CODE(bits == 1 ? 1 : bits == 8 ? 2 : 3), 0, 0, bits, attributes);
  const uint16_t e = SYMBOL_COUNT();
  ENTRY(e).scope = scope;
  return e;
}

TEST_F(RamAllocation, LocalsOverlayByLevelAndFramesUseOffsets) {
  const CompileResult run = Compile("#device PIC16F57 *=8\nint g;\n");
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const uint16_t f1 = Add("f1", kKindProc, 0, 0), l1 = Add("l1", kKindVar, 8, f1);
  const uint16_t f2 = Add("f2", kKindProc, 0, 0), l2 = Add("l2", kKindVar, 8, f2);
  const uint16_t f3 = Add("f3", kKindProc, 0, 0), l3 = Add("l3", kKindVar, 8, f3);
  const uint16_t s3 = Add("s3", kKindVar, 8, f3, Attr(kAttrStatic));
  ASSERT_EQ(AllocateGlobals(), STATUS_NO_ERROR);
  const uint32_t static_at = At(s3);  // placed with the globals
  std::array<uint16_t, 64> slots{};
  uint16_t shift = 0;
  // The second argument is the number of bytes to leave free below the function's locals: f1 and
  // f2 pass 0 and may share a byte, f3 passes 3.
  ALLOCATE_FUNCTION_LOCALS(f1, 0, 0, shift, slots, 0);
  ALLOCATE_FUNCTION_LOCALS(f2, 0, 0, shift, slots, 0);
  EXPECT_EQ(At(l1), At(l2));  // same level: the same byte
  ALLOCATE_FUNCTION_LOCALS(f3, 3, 0, shift, slots, 2);
  RamMap device{};
  COPY_RAM_MAP(device);
  int free_between = 0;
  // The count starts at l1's own byte and leaves out the static, which holds a byte of its own.
  // With three bytes skipped, l3 lands on the fourth.
  for (uint32_t a = At(l1); a < At(l3); ++a) free_between += device[a] == 0 && a != static_at;
  EXPECT_EQ(free_between, 3);  // three bytes left to the callers' locals
  // Placing the locals of f3 must not move its static, which the globals pass has already placed.
  EXPECT_EQ(At(s3), static_at);
  EXPECT_NE(slots[0], 0);
  EXPECT_NE(slots[1], slots[0]);

  const uint16_t r = Add("r", kKindProc, 0, 0);
  const uint16_t r8 = Add("r8", kKindVar, 8, r), r16 = Add("r16", kKindVar, 16, r), r1 = Add("r1", kKindVar, 1, r);
  uint16_t frame = 0;
  ALLOCATE_FRAME_LOCALS(r, frame, slots, 0);
  // Frame locals get offsets from 0x800000 instead of RAM addresses. The byte takes offset 0 and
  // the 16-bit variable the next even offset, 2. The bit goes to byte 4, written as 4 * 8 = 32,
  // and the frame size is rounded up from 5 to 6.
  EXPECT_EQ(At(r8), 0x800000u);
  EXPECT_EQ(At(r16), 0x800002u);
  EXPECT_EQ(At(r1), 0x800000u + 32);
  EXPECT_EQ(frame, 6);
}

TEST_F(RamAllocation, SecondDefinitionWithOtherParametersRaises23) {
  const CompileResult run = Compile("#device PIC16F57 *=8\n");
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const uint16_t first = Add("f", kKindProc, 0, 0);
  Add("a", kKindPara, 8, first);
  const uint16_t second = Add("f", kKindProc, 0, 0);
  Add("a", kKindPara, 8, second);
  ASSERT_EQ(AllocateGlobals(), STATUS_NO_ERROR);
  std::array<uint16_t, 64> slots{};
  uint16_t shift = 0;
  ALLOCATE_FUNCTION_LOCALS(second, 0, 0, shift, slots, 0);
  EXPECT_EQ(ENTRY(first).kind, kKindProcDup);
  // A parameter is added right after its procedure, so entry + 1 is its entry. Both definitions
  // must use the same location for it.
  EXPECT_EQ(ENTRY(first + 1).location, ENTRY(second + 1).location);

  const uint16_t third = Add("f", kKindProc, 0, 0);
  Add("a", kKindPara, 16, third);
  // Makes second an ordinary procedure again, so the 16-bit parameter of third meets an earlier
  // definition with an 8-bit one.
  ENTRY(second).kind = kKindProc;
  int code = 0;
  try {
    ALLOCATE_FUNCTION_LOCALS(third, 0, 0, shift, slots, 0);
  } catch (const Ecerror& e) {
    code = e.raise_code;
  }
  EXPECT_EQ(code, 23);
}

}  // namespace
