// Initialised globals and statics become MOVE ops of the start-up list,
// one per byte, each stamped with the line of its declaration; the
// declaration errors of initialisers.
#include <cstring>

#include "init_test_support.h"

using namespace init_test;

namespace {

struct Case {
  const char* declarations;
  const char* moves;  // the start-up list after the CINIT op
};

TEST(StartupList, InitialisersBecomeMovesOfEveryByte) {
  const Case cases[] = {
      {"int8 a[4] = {1};", "a[0]=1 a[1]=0 a[2]=0 a[3]=0"},
      {"int16 w = 0x1234;", "w[0]=52 w[1]=18"},
      {"int32 d = -2;", "d[0]=254 d[1]=255 d[2]=255 d[3]=255"},
      {"int8 m[2][2] = {{1}, {3, 4}};", "m[0]=1 m[1]=0 m[2]=3 m[3]=4"},
      {"int8 m[2][2] = {1, 2, 3};", "m[0]=1 m[1]=2 m[2]=3 m[3]=0"},
      {"int8 m[][2] = {{1, 2}, {3}};", "m[0]=1 m[1]=2 m[2]=3 m[3]=0"},
      {"struct { int8 a; int16 b; int8 c; } s = {1};", "s[0]=1 s[1]=0 s[2]=0 s[3]=0"},
      {"struct { int8 a; int16 b; } s[2] = {{1, 0x203}, {4, 5}};", "s[0]=1 s[1]=3 s[2]=2 s[3]=4 s[4]=5 s[5]=0"},
      {"struct { char n[4]; int8 v; } s = {\"ab\", 5};", "s[0]=97 s[1]=98 s[2]=0 s[3]=0 s[4]=5"},
      {"struct { int8 a; struct { int8 b; int8 c; } in; int8 d; } n = {1, {2}, 4};", "n[0]=1 n[1]=2 n[2]=0 n[3]=4"},
      {"typedef int8 T3[3]; T3 t = {7, 8};", "t[0]=7 t[1]=8 t[2]=0"},
      // Bit fields share a byte: 5 | 17 << 3, then the 1-bit field in the next byte.
      {"struct { int a:3; int b:5; int c:1; } f = {5, 17, 1};", "f[0]=141 f[1]=1"},
      {"char s[] = \"ab\";", "s[0]=97 s[1]=98 s[2]=0"},
      {"char s[5] = \"ab\";", "s[0]=97 s[1]=98 s[2]=0 s[3]=0 s[4]=0"},
      {"char s[2][3] = {\"ab\", \"c\"};", "s[0]=97 s[1]=98 s[2]=0 s[3]=99 s[4]=0 s[5]=0"},
      {"int1 flag = 1;", "flag[0]=1"},
      {"int1 bits[10] = {1, 0, 1, 0, 0, 0, 0, 0, 1, 1};", "bits[0]=5 bits[1]=3"},
      {"int8 x; int8 *p = &x;", "p[0]=&x"},
      {"int8 x, y; int8 *p[] = {&x, &y, 0};", "p[0]=&x p[1]=&y p[2]=0"},
      {"int8 arr[4]; int8 *q = &arr[2];", "q[0]=&arr+2"},
      // A variable at a fixed address gives its address as a number.
      {"#byte port = 6\nint8 *r = &port;", "r[0]=6"},
      {"char *t = \"hi\";", "@STRING[0]=104 @STRING[1]=105 @STRING[2]=0 t[0]=&@STRING"},
      {"static int8 z = 7; static int8 zz;", "z[0]=7 zz[0]=0"},
      {"int8 u = 1, v = 2 + 3 * 4;", "u[0]=1 v[0]=14"},
  };
  for (const Case& c : cases) {
    const CompileRun run = Compile(c.declarations);
    EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << c.declarations << "\n" << run.errors;
    EXPECT_EQ(StartupMoves(), c.moves) << c.declarations;
  }
}

// Floats are stored in the Microchip layout: the exponent byte first, then
// the sign over the top mantissa bits; the fields come from g++'s single.
TEST(StartupList, FloatsInTheDeviceLayout) {
  for (float value : {-2.75f, 1.0f, 0.1f, 12345.678f}) {
    uint32_t ieee = 0;
    std::memcpy(&ieee, &value, sizeof ieee);
    const uint32_t exponent = (ieee >> 23) & 0xFF, sign = ieee >> 31, mantissa = ieee & 0x7FFFFF;
    const uint32_t device = exponent | (sign << 15) | ((mantissa >> 16) << 8) | ((mantissa >> 8 & 0xFF) << 16) |
                            ((mantissa & 0xFF) << 24);
    std::ostringstream source, moves;
    source.precision(9);
    source << "float f = " << value << ";";
    for (int k = 0; k < 4; ++k) moves << (k ? " " : "") << "f[" << k << "]=" << (device >> (8 * k) & 0xFF);
    const CompileRun run = Compile(source.str());
    EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << source.str() << "\n" << run.errors;
    EXPECT_EQ(StartupMoves(), moves.str()) << source.str();
  }
}

TEST(StartupList, OpenArraysTakeTheirSizeFromTheInitialiser) {
  Compile("char s[] = \"abc\"; int16 w[] = {1, 2, 3};");
  const uint16_t s = Entry("s"), w = Entry("w");
  EXPECT_EQ(ENTRY(s).entries, 4);
  EXPECT_EQ(SYMBOL_BITS(s), 32u);
  EXPECT_EQ(ENTRY(w).entries, 3);
  EXPECT_EQ(SYMBOL_BITS(w), 48u);
  for (uint16_t e : {s, w}) {
    EXPECT_TRUE(HAS_ATTRIBUTE(kAttrArray, e));
    EXPECT_FALSE(HAS_ATTRIBUTE(kAttrOpenArray, e));
  }
}

TEST(StartupList, EachDeclarationKeepsItsLineAndTypes) {
  Compile("int8 a = 1;\nint16 b = 2;\nint1 c = 1;\nint8 x; int8 *p = &x;");
  const EXPR_RECORD& list = CINIT_RECORD();
  ASSERT_EQ(list.op_count, 6);
  EXPECT_EQ(list.operations[1].op_code, OP_CINIT);
  EXPECT_EQ(list.operations[1].operand1.value, 2);
  // The source line sits in the third operand, one step per declaration line.
  const int32_t first = list.operations[2].operand3.value;
  EXPECT_GT(first, 0);
  const int32_t steps[] = {0, 1, 1, 2, 3};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(list.operations[k + 2].operand3.value, first + steps[k]) << k;
  EXPECT_EQ(list.operations[2].operand1.type, TC_BYTE);
  EXPECT_EQ(list.operations[4].operand1.type, TC_BYTE);  // the bytes of a word
  EXPECT_EQ(list.operations[5].operand1.type, TC_BIT);
  EXPECT_EQ(list.operations[5].operand2.type, TC_BIT);
  EXPECT_EQ(list.operations[6].operand1.type, TC_BYTE_POINTER);

  // Committed into @cinit in blocks, one per declaration line.
  uint32_t committed_lines = 0;
  StartupHooks().commit_expr = [&](EXPR_RECORD&, uint32_t, uint8_t&) { ++committed_lines; };
  uint8_t status = STATUS_NO_ERROR;
  COMMIT_IN_BLOCKS(CINIT_RECORD(), 0, status);
  ResetStartupLinks();
  EXPECT_EQ(committed_lines, 5u);  // the CINIT op, then one run per line
}

TEST(StartupList, LocalsGoToThePendingList) {
  Compile("int8 g = 1;", [] { SET_CURRENT_SCOPE(kFirstEntry); });
  EXPECT_EQ(Moves(PENDING_LOCAL_INITS(), 0), "g[0]=1");
  EXPECT_EQ(StartupMoves(), "");
}

struct Error {
  const char* declarations;
  uint8_t code;
};

TEST(StartupList, InitialiserErrors) {
  std::string strings;
  for (int k = 0; k < 257; ++k) strings += "\"s\",";
  const std::string many_strings = "const char *names[] = {" + strings + "};";
  std::string values;
  for (int k = 0; k < 33; ++k) values += "1,";
  const std::string too_big = "int8 big[] = {" + values + "};";
  const Error cases[] = {
      {"char s[3] = \"abc\";", 3},               // no room for the terminator
      {"int8 a[2] = {1, 2, 3};", 68},            // too many initialisers
      {"int8 a[2] = {1, 2;", 68},
      {"struct { int8 a; int8 b; } s = {1, 2, 3};", 68},
      {"union { int8 a; int16 b; } u = {1};", 69},
      {"int8 x; int8 y = x;", 21},              // not a constant
      {"int8 x; int8 y = &x + x;", 21},
      {"const char *n[] = {\"a\", 5};", 17},     // a string table holds strings only
      {many_strings.c_str(), 99},                // the start table has room for 256
      {too_big.c_str(), 76},                     // the declarator's size limit
      {"int8 s = \"ab\";", 21},
      {"char *n[] = {\"a\"};", 76},              // a string table is 256 bytes a string
  };
  for (const Error& c : cases) {
    const CompileRun run = Compile(c.declarations);
    EXPECT_EQ(run.first.raise_code, c.code) << c.declarations << "\n" << run.errors;
  }
}

TEST(StartupList, ByteElementCannotHoldATwoByteAddress) {
  const CompileRun run = Compile("int8 x; int8 y = &x; int8 *p = &x;", [] { DEVICE_SETTINGS().pointer_bytes = 2; });
  EXPECT_EQ(run.first.raise_code, 21) << run.errors;
  const CompileRun wide = Compile("int8 x; int8 *p = &x;", [] { DEVICE_SETTINGS().pointer_bytes = 2; });
  EXPECT_EQ(wide.first.raise_code, STATUS_NO_ERROR) << wide.errors;
  // The pointer's second byte continues the address and makes no MOVE.
  EXPECT_EQ(StartupMoves(), "p[0]=&x");
}

}  // namespace
