// The start-up list run in gpsim: its MOVE ops go through the code
// generator with the variables at fixed RAM addresses, and the RAM after
// the run must hold the bytes g++ lays out for the same initialiser text.
#include <cstring>
#include <map>

#include "backend/kx_cg_links.h"
#include "cg_rig.h"
#include "frontend/kx_ids_ram.h"
#include "init_test_support.h"
#include "pic12_parts.h"

using namespace init_test;

namespace {

#define TEXT_OF(...) #__VA_ARGS__
#define TEXT(...) TEXT_OF(__VA_ARGS__)

struct __attribute__((packed)) Named {
  char n[4];
  uint8_t v;
  uint16_t w;
};
struct __attribute__((packed)) StartupFlags {
  uint8_t a : 3;
  uint8_t b : 5;
  uint8_t c : 1;
};

#define BYTES {1, 2}
#define WORDS {0x1234, 0xBEEF, 9}
#define LONG -5
#define MATRIX {{1}, {4, 5, 6}}
#define NAMED {"ab", 5, 0x102}
#define FLAGS {{5, 17, 1}, {2, 3}}
const uint8_t kBytes[6] = BYTES;
const uint16_t kStartupWords[] = WORDS;
const int32_t kLong = LONG;
const uint8_t kMatrix[2][3] = MATRIX;
const Named kNamed = NAMED;
// The second record leaves its last member to the zero fill, as the
// compiler's initialiser does.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const StartupFlags kStartupFlags[2] = FLAGS;
#pragma GCC diagnostic pop

// The device's 32-bit float layout of a value, from g++'s single.
std::vector<uint8_t> DeviceFloat(float value) {
  uint32_t ieee = 0;
  std::memcpy(&ieee, &value, sizeof ieee);
  const uint32_t mantissa = ieee & 0x7FFFFF;
  return {uint8_t(ieee >> 23), uint8_t((ieee >> 31) << 7 | mantissa >> 16), uint8_t(mantissa >> 8),
          uint8_t(mantissa)};
}

constexpr uint16_t kFirstVariable = 0x10;  // 12 bytes below the rig's temporaries

// Runs the start-up list with every global variable from 0x10 upward;
// the RAM after the run, and each variable's address.
std::vector<uint8_t> RunStartup(std::map<std::string, uint16_t>& addresses) {
  const pic12::Part& part = *pic12::FindPart("12F509");
  uint16_t next = kFirstVariable;
  for (uint16_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e) {
    if (ENTRY(e).kind != kKindVar || ENTRY(e).scope != 0 || HAS_ATTRIBUTE(kAttrAll, e)) continue;
    if (SYMBOL_NAME_TEXT(e) == "_RETURN_") continue;
    SET_SYMBOL_LOCATION(e, next);
    addresses[Name(e)] = next;
    next = uint16_t(next + SYMBOL_BYTES(e));
  }
  EXPECT_LE(next, 0x1C);
  EXPR_RECORD main_ops;
  EXPR_INIT_LARGE(main_ops);
  const EXPR_RECORD& list = CINIT_RECORD();
  for (uint16_t k = 2; k <= list.op_count; ++k) main_ops.operations[NEW_OP(main_ops)] = list.operations[k];
  cgtest::UseTarget(part);
  const cgtest::Built built = cgtest::Build(cgtest::OpsOf(main_ops, true));
  const pic12::RunResult result = cgtest::RunGpsim(part, built, {});
  EXPECT_TRUE(result.ok) << result.error << "\n" << built.listing;
  return result.ram;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& ram, uint16_t address, size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t k = 0; k < count; ++k) bytes.push_back(address + k < ram.size() ? ram[address + k] : 0xEE);
  return bytes;
}

TEST(StartupRun, GlobalsHoldTheirInitialValuesInGpsim) {
  struct Case {
    std::string declarations;
    const char* variable;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"int8 a[6] = " TEXT(BYTES) ";", "a", BytesOf(kBytes)},
      {"int16 w[] = " TEXT(WORDS) ";", "w", BytesOf(kStartupWords)},
      {"int32 l = " TEXT(LONG) ";", "l", BytesOf(kLong)},
      {"int8 m[2][3] = " TEXT(MATRIX) ";", "m", BytesOf(kMatrix)},
      {"struct { char n[4]; int8 v; int16 w; } r = " TEXT(NAMED) ";", "r", BytesOf(kNamed)},
      {"struct { int a:3; int b:5; int c:1; } f[2] = " TEXT(FLAGS) ";", "f", BytesOf(kStartupFlags)},
      {"float x = -0.375;", "x", DeviceFloat(-0.375f)},
  };
  for (const Case& c : cases) {
    const CompileRun run = Compile(c.declarations);
    ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << c.declarations << "\n" << run.errors;
    std::map<std::string, uint16_t> addresses;
    const std::vector<uint8_t> ram = RunStartup(addresses);
    EXPECT_EQ(Slice(ram, addresses[c.variable], c.expected.size()), c.expected) << c.declarations;
  }
}

TEST(StartupRun, PointersHoldTheAddressesOfTheirTargets) {
  const CompileRun run = Compile("int8 x[3]; int8 *p = &x[2]; char *t = \"ok\";");
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  std::map<std::string, uint16_t> addresses;
  const std::vector<uint8_t> ram = RunStartup(addresses);
  EXPECT_EQ(ram.at(addresses["p"]), addresses["x"] + 2);
  EXPECT_EQ(ram.at(addresses["t"]), addresses["@STRING"]);
  EXPECT_EQ(Slice(ram, addresses["@STRING"], 3), (std::vector<uint8_t>{'o', 'k', 0}));
}

}  // namespace

#undef TEXT_OF
#undef TEXT
#undef BYTES
#undef WORDS
#undef LONG
#undef MATRIX
#undef NAMED
#undef FLAGS
