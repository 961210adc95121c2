// Recorded intermediate-code dumps of the expression forms: each operator,
// each access form and each assignment form, parsed as statements over a
// fixed set of declarations. The file is the parser's own output, rewritten
// (LUSK_UPDATE_GOLDEN=1) whenever the code generation changes on purpose:
// this test only detects change, it says nothing about whether a dump is
// right. The run tests against g++ judge that.
#include <gtest/gtest.h>

#include <vector>

#include "expr_test_support.h"

using namespace lusk;
using namespace expr_test;

namespace {

const char* const kDumpDeclarations =
    "int8 a, b, c; signed int8 s, t; int16 w, v; signed int16 sw; int32 d; int1 bit1, bit2; float f;\n"
    "int8 arr[4]; int16 warr[3]; int8 m2[2][3];\n"
    "struct pt { int8 x; int8 y; int16 z; } p; struct pt *pp; int8 *ptr; int16 *wp;\n"
    "_readonly int8 ro; char name[4]; struct pt q; int1 flags[20];\n"
    "int16 _fixed(2) m, n; int16 _fixed(1) m1; int16 k;\n"
    "struct fl { int1 f0; int1 f1; } *pf;\n";

const std::vector<std::string> kStatements = {
    // operators
    "a + b", "a - b", "a * b", "a / b", "a % b", "a << 2", "a >> b", "w << 3", "s >> 1", "a & b", "a | b", "a ^ b",
    "a < b", "s < t", "a > b", "a <= b", "s <= t", "a >= b", "a == b", "a != b", "w == v", "a && b", "a || b",
    "bit1 < bit2", "bit1 <= bit2", "bit1 > bit2", "bit1 >= bit2", "bit1 < a", "s + w", "(s + t) + sw",
    "a && b || c", "a ? b : c", "bit1 == bit2", "bit1 != bit2", "bit1 == 1", "bit1 != 1", "bit1 == 5", "!a", "!bit1", "~a", "-a", "-s", "+a", "a + w", "s + sw", "a * f", "f + 2.5", "f == 2.5", "f != 2.5",
    // constant folding and simplification
    "3 + 4", "200 + 100", "-1 + 0", "1.5 * 2", "a * 8", "a / 4", "a % 16", "s * 8", "a < 0", "a > 255",
    "a >= 0", "a < 255", "a < 1", "a > 0", "0 < a", "a + 0", "0 / a", "1 || a", "a && 0", "\"ab\" == \"ab\"",
    "sizeof(w)", "sizeof arr", "sizeof(int16 *)", "sizeof(\"ab\")",
    // casts
    "(int16)a", "(signed int16)s", "(int8)w", "(int8)300", "(int1)w", "(float)a",
    // access forms
    "arr[2]", "arr[a]", "m2[1][2]", "m2[a][1]", "warr[2]", "warr[a]", "p.y", "p.z", "pp->y", "pp->z", "ptr[2]",
    "wp[a]", "flags[11]", "flags[a]", "flags[a] = 1", "flags[3] = bit2", "*ptr", "*0x06", "&a", "&arr[1]", "arr", "&arr + 3", "&arr - 1",
    // increments
    "++a", "a++", "--w", "w--", "++bit1", "bit1++", "ptr++", "wp++", "(*ptr)++",
    // assignments
    "a = b", "a = 5", "w = a", "a = w", "sw = s", "s = -1", "bit1 = 1", "bit1 = bit2", "bit1 = !bit2",
    "bit1 = a > 3", "a += b", "a -= 1", "a *= 2", "a /= b", "a %= 4", "a &= b", "a |= 1", "a ^= b", "a <<= 1",
    "a >>= b", "w += a", "d <<= 1", "*ptr = 3", "pp->y = a", "arr[a] = 5", "ptr += 1", "a = b = c", "a += b = 2",
    "f = 1.5", "pp->y += 1", "pf->f1 = 1", "pf->f1 = bit2", "a = b ? c : 1", "arr = \"ab\"", "name = \"abc\"", "p = q",
    // fixed point
    "m + n", "m * n", "m / n", "m + m1", "m * 3", "m = 1.5", "m = k", "k = m", "m < n", "(_fixed(2))1.5 + (_fixed(2))2.25",
    "(_fixed(2))1.5 * (_fixed(2))2.25",
    // comma
    "a = 1, b = 2",
};

std::string Golden() { return std::string(EXPR_TEST_DIR) + "/golden/expression_forms.txt"; }

TEST(ExpressionDump, FormsAreUnchangedSinceTheDumpsWereRecorded) {
  Install();
  std::string source = kDumpDeclarations;
  for (const std::string& statement : kStatements) source += statement + ";\n";
  std::ostringstream dump;
  const expr_test::Run run = Compile(source, [&](int index) {
    EXPR_RECORD record;
    uint8_t status = STATUS_NO_ERROR;
    PARSE_EXPRESSION_STATEMENT(record, status);
    dump << "== " << kStatements.at(size_t(index)) << "\n";
    if (status != STATUS_NO_ERROR) dump << "status " << int(status) << "\n";
    else DUMP_EXPR(dump, record);
    return status;
  });
  if (std::getenv("LUSK_UPDATE_GOLDEN")) std::ofstream(Golden(), std::ios::binary) << dump.str();
  EXPECT_EQ(dump.str(), ReadText(Golden()));
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
}

}  // namespace
