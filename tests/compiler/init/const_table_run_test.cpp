// Constant tables run in gpsim: main calls the table with every index in
// W and stores what it returns; the bytes must be those g++ lays out for
// the same initialiser text.
#include <cstring>

#include "cg_rig.h"
#include "init_test_support.h"
#include "pic12_parts.h"

using namespace init_test;

namespace {

#define TEXT_OF(...) #__VA_ARGS__
#define TEXT(...) TEXT_OF(__VA_ARGS__)

struct __attribute__((packed)) Record {
  uint8_t a;
  uint16_t b;
  uint8_t c[2];
};
struct __attribute__((packed)) Flags {
  uint8_t a : 3;
  uint8_t b : 5;
  uint8_t c : 1;
};

#define WORDS {0x1234, 0xBEEF, 7, 0x80}
#define RECORDS {{1, 0x203, {4}}, {5, 0x607, {8, 9}}}
#define FLAGS {{5, 17, 1}, {2, 3}}
const uint16_t kWords[] = WORDS;
const Record kRecords[] = RECORDS;
// The second record leaves its last member to the zero fill, as the
// compiler's initialiser does.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const Flags kFlags[] = FLAGS;
#pragma GCC diagnostic pop
const char kText[] = "Tab!";

constexpr uint16_t kFirstResult = 0x10;  // up to 12 bytes below the rig's temporaries

// Builds main (reads every index into RAM) and the table of `variable`,
// runs them, and returns the bytes read.
std::vector<uint8_t> ReadBack(const std::string& variable, size_t count) {
  const pic12::Part& part = *pic12::FindPart("12F509");
  const uint16_t index = CONST_TABLE_FUNCTION(Entry(variable));
  if (index == 0) return {};
  const FUNCTION_RECORD& f = FUNCTION(index);
  PR_TYPE table(1);
  for (uint32_t k = f.pr; k < f.pr + f.prn; ++k) table.push_back(PROGRAM_OP(k));
  for (size_t k = 1; k < table.size(); ++k) table[k].source_reference = 1;
  table.push_back(OP_RECORD{});
  const uint16_t start = NEW_LABEL();
  table[1].label = start;

  EXPR_RECORD main_ops;
  EXPR_INIT_LARGE(main_ops);
  for (size_t i = 0; i < count; ++i) {
    EMIT_MACH_CODE(main_ops, IC_MOVLW, OK_CONST, int32_t(i), 0);
    EMIT_MACH_CODE(main_ops, IC_CALL_LABEL, OK_LAB, start, 0);
    EMIT_MACH_CODE(main_ops, IC_MOVWF, OK_ADDR, int32_t(kFirstResult + i), 0);
  }
  cgtest::UseTarget(part);
  std::vector<cgtest::FunctionSpec> functions(2);
  functions[0].ops = cgtest::OpsOf(main_ops);
  functions[1].ops = table;
  const cgtest::Built built = cgtest::BuildProgram(functions);
  const pic12::RunResult result = cgtest::RunGpsim(part, built, {});
  EXPECT_TRUE(result.ok) << result.error << "\n" << built.listing;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(uint8_t(cgtest::Get(result.ram, uint16_t(kFirstResult + i), 1)));
  return bytes;
}

TEST(ConstTableRun, EveryEntryReadsBackInGpsim) {
  struct Case {
    std::string declaration;
    const char* variable;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"const int16 w[] = " TEXT(WORDS) ";", "w", BytesOf(kWords)},
      {"const struct { int8 a; int16 b; int8 c[2]; } r[2] = " TEXT(RECORDS) ";", "r", BytesOf(kRecords)},
      {"const struct { int a:3; int b:5; int c:1; } f[2] = " TEXT(FLAGS) ";", "f", BytesOf(kFlags)},
      {"const char s[] = \"Tab!\";", "s", BytesOf(kText)},
  };
  for (const Case& c : cases) {
    const CompileRun run = Compile(c.declaration);
    ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << c.declaration << "\n" << run.errors;
    ASSERT_LE(c.expected.size(), 12u);
    EXPECT_EQ(ReadBack(c.variable, c.expected.size()), c.expected) << c.declaration;
  }
}

}  // namespace

#undef TEXT_OF
#undef TEXT
#undef WORDS
#undef RECORDS
#undef FLAGS
