// The bit, byte and processor built-ins against g++ (the host side spells
// them as macros): folded from constants and computed at run time, in
// gpsim (16F505) and the rig's simulator (16F57); READ_BANK and WRITE_BANK
// followed by banked variable accesses; RESET_CPU restarting the program;
// bad arguments refused with their diagnostic.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

using acceptance::Route;

const char kHostBuiltins[] =
    "#ifndef __LUSK__\n"
    "#define bit_set(x, b) ((x) |= (1ul << (b)))\n"
    "#define bit_clear(x, b) ((x) &= ~(1ul << (b)))\n"
    "#define bit_test(x, b) (((x) >> (b)) & 1)\n"
    "#define swap(x) ((x) = (int8)((x) << 4 | (x) >> 4))\n"
    "#define make8(v, i) ((int8)((v) >> (8 * (i))))\n"
    "#define make16(h, l) ((int16)((int16)(h) << 8 | (l)))\n"
    "#define toupper(c) ((c) >= 'a' && (c) <= 'z' ? (c) & 223 : (c))\n"
    "#define tolower(c) ((c) >= 'A' && (c) <= 'Z' ? (c) | 32 : (c))\n"
    "#define abs(v) ((v) < 0 ? -(v) : (v))\n"
    "#endif\n";

TEST(MiscBuiltins, FoldedAndAtRunTimeLikeTheHost) {
  const std::string source =
      std::string(kHostBuiltins) +
      "int8 r[12];\nint16 w[3];\n#ifdef __LUSK__\n#locate r = 0x10\n#locate w = 0x30\n#endif\n"
      "void main(void) {\n"
      "  int8 x, b, c; int16 y; int32 z; signed int8 s; signed int16 t;\n"
      "  x = 0x81; b = 3; y = 0x1234; z = 0x12345678; c = 'q'; s = -100; t = -1000;\n"
      "  bit_set(x, 4); bit_clear(x, 0); r[0] = x;\n"
      "  bit_set(y, 9); bit_clear(y, 2); w[0] = y;\n"
      "  bit_set(x, b); b = 7; bit_clear(x, b); r[1] = x;\n"
      "  r[2] = bit_test(y, 9) + 2 * bit_test(y, 2) + 4 * bit_test(x, b) + 8 * bit_test(0x40, 6);\n"
      "  b = 12; r[3] = bit_test(y, b);\n"
      "  r[4] = 0x3C; swap(r[4]);\n"
      "  r[5] = make8(z, 2) ^ make8(0x1234, 1);\n"
      "  w[1] = make16(r[4], x) + make16(0x12, 0x34);\n"
      "  r[6] = toupper(c); r[7] = tolower('Q'); c = '{'; r[8] = toupper(c); c = 'M'; r[9] = tolower(c);\n"
      "  r[10] = abs(s); w[2] = abs(t) + abs(-5);\n"
      "  r[11] = toupper('a') + tolower(c);\n"
      "}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
}

// MAKE8 and BIT_TEST of a value the call saves first (a post-increment, a
// sum, a product, a call's result) beside another operand that needs a
// temporary of its own: the byte taken stays where it was saved.
TEST(MiscBuiltins, ByteOfASavedValueBesideAnotherTemporary) {
  const std::string source =
      std::string(kHostBuiltins) +
      "int16 a[2];\nint32 l;\nint8 r[8];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"
      "int16 twice(int16 v) { return v + v; }\n"
      "void main(void) {\n"
      "  int8 j, b;\n  int16 w;\n"
      "  a[0] = 0x0203; a[1] = 0x0405; l = 0x89ABCDEF; j = 1; b = 0x40; w = 0x1234;\n"
      "  r[0] = make8(w++, 0) ^ make8(a[j], 0);\n"
      "  r[1] = make8(w + 0x0101, 1) + make8(a[j], 1);\n"
      "  r[2] = make8(a[j]--, 1) - make8(l, 0);\n"
      "  r[3] = make8(twice(w), 1) ^ make8(a[j - 1], 1);\n"
      "  r[4] = make8(l * 3, 3) + make8(a[j] * b, 0);\n"
      "  r[5] = bit_test(w++, 0) + make8(a[j], 0);\n"
      "  r[6] = make8(w--, 1) + make8(twice(a[j]), 0);\n"
      "  r[7] = make8(w, 0) + make8(a[0], 1);\n"
      "}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
}

// SWAP of an element reached at run time (an index, a pointer, a pointer
// parameter) exchanges the nibbles of the element itself, in upper banks,
// and the bank-0 variable written next is still found.
TEST(MiscBuiltins, SwapOfAnElementReachedAtRunTime) {
  const std::string source =
      std::string(kHostBuiltins) +
      "int8 c[4];\nint8 d[3];\nint8 z;\nint8 r[6];\n"
      "#ifdef __LUSK__\n#locate c = 0x50\n#locate d = 0x72\n#locate z = 0x10\n#locate r = 0x30\n#endif\n"
      "void swapin(int8 *p) { swap(*p); z++; }\n"
      "void main(void) {\n  int8 i;\n  int8 *p;\n"
      "  c[0] = 0x12; c[1] = 0x34; c[2] = 0x56; c[3] = 0x78; d[0] = 0x9A; d[1] = 0xBC; d[2] = 0xDE; z = 1; i = 1;\n"
      "  swap(c[i]); z += 2; r[0] = c[1];\n"
      "  p = &d[2]; swap(*p); z++; r[1] = d[2];\n"
      "  swap(c[i + 2]); swapin(&d[i]); swapin(&c[0]);\n"
      "  r[2] = c[3]; r[3] = d[1]; r[4] = c[0]; r[5] = z;\n"
      "}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
}

// BIT_TEST with a constant bit above 7 of a value read at run time (an
// element, a member of an element, a value through a pointer): the bit
// of the upper byte, not of the lowest.
TEST(MiscBuiltins, BitTestOfAnUpperByteReadAtRunTime) {
  const std::string source =
      std::string(kHostBuiltins) +
      "struct dev { int8 flags; int16 cfg; };\nstruct dev d[2];\nint16 w[2];\nint32 l[2];\nint8 r[6];\n"
      "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"
      "void main(void) {\n  int8 i;\n  int16 *p;\n"
      "  d[0].cfg = 0xFEFF; d[1].cfg = 0x0100; w[0] = 0x0001; w[1] = 0x0200; l[1] = 0x00800000; i = 1;\n"
      "  r[0] = bit_test(d[i].cfg, 9) + 2 * bit_test(d[i].cfg, 8);\n"
      "  r[1] = bit_test(w[i], 9) + 2 * bit_test(w[i - 1], 8);\n"
      "  r[2] = bit_test(l[i], 23) + 2 * bit_test(l[i], 15);\n"
      "  p = &w[1];\n  r[3] = bit_test(*p, 9);\n"
      "  if (bit_test(w[i - 1], 8)) r[4] = 1; else r[4] = 2;\n"
      "  r[5] = bit_test(w[i], 9) && !bit_test(d[i].cfg, 9);\n"
      "}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
}

// The host's shifts and rotates of a block of bytes, lowest byte first,
// and the set test of a string.
const char kHostBlocks[] =
    "#ifndef __LUSK__\n"
    "static int8 ShiftBlock(int8 *p, int n, int in, int left) {\n"
    "  for (int i = 0; i < n; i++) {\n"
    "    int k = left ? i : n - 1 - i, out = left ? p[k] >> 7 : p[k] & 1;\n"
    "    p[k] = left ? (int8)(p[k] << 1 | in) : (int8)(p[k] >> 1 | in << 7); in = out;\n"
    "  }\n"
    "  return in;\n"
    "}\n"
    "#define shift_left(p, n, b) ShiftBlock((int8 *)(p), n, (b) != 0, 1)\n"
    "#define shift_right(p, n, b) ShiftBlock((int8 *)(p), n, (b) != 0, 0)\n"
    "#define rotate_left(p, n) ShiftBlock((int8 *)(p), n, ((int8 *)(p))[(n) - 1] >> 7, 1)\n"
    "#define rotate_right(p, n) ShiftBlock((int8 *)(p), n, ((int8 *)(p))[0] & 1, 0)\n"
    "#define isamong(v, s) ((v) != 0 && strchr(s, v) != 0)\n"
    "#include <string.h>\n"
    "#endif\n";

// Shifts and rotates of variables and of blocks through pointers, with
// constant and computed bits shifted in.
TEST(MiscBuiltins, ShiftsAndRotatesLikeTheHost) {
  const std::string source =
      std::string(kHostBlocks) +
      "int8 r[2];\nint32 d[2];\nint8 blk[3];\nint16 w;\n"
      "#ifdef __LUSK__\n#locate r = 0x10\n#locate d = 0x30\n#locate blk = 0x38\n#locate w = 0x3B\n#endif\n"
      "void main(void) {\n"
      "  int8 x, *p;\n"
      "  w = 0x8421; d[0] = 0x80000001; blk[0] = 0x81; blk[1] = 0x42; blk[2] = 0x24; x = 3;\n"
      "  r[0] = shift_left(&w, 2, 1);\n"
      "  r[0] += 2 * shift_right(&d[0], 4, x > 2);\n"
      "  p = blk;\n"
      "  r[1] = shift_left(p, 3, x == 7);\n"
      "  r[1] += 2 * shift_right(p, 3, 1);\n"
      "  rotate_left(&d[0], 4); rotate_right(&w, 2);\n"
      "  rotate_right(p, 3); rotate_right(p, 3); rotate_left(p, 2);\n"
      "  d[1] = 0x00018000; rotate_left(&d[1], 3);\n"
      "}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
}

// ISAMONG of constants and of variables against runs and single
// characters; MAKE32 of parts of mixed sizes.
TEST(MiscBuiltins, SetsAndMake32LikeTheHost) {
  const std::string source =
      std::string(kHostBlocks) +
      "int8 r[3];\nint16 w;\nint32 k[4];\n"
      "#ifdef __LUSK__\n#locate r = 0x10\n#locate w = 0x14\n#locate k = 0x30\n#endif\n"
      "void main(void) {\n"
      "  int8 x, c;\n"
      "  c = '5'; r[0] = isamong(c, \"0123456789\") + 2 * isamong(5, \"0123456789\") + 4 * isamong('5', \"0123456789\");\n"
      "  c = 'q'; r[1] = isamong(c, \"aeiou\") + 2 * isamong(c, \"pqrz\"); c = 'z'; r[1] += 4 * isamong(c, \"pqrz\");\n"
      "  c = 0xFF; r[2] = isamong(c, \"\\xfe\\xff\") + 2 * isamong(c, \"ab\"); c = 'o'; r[2] += 4 * isamong(c, \"aeiou\");\n"
      "  x = 0x12; w = 0x3456;\n"
      "#ifdef __LUSK__\n"
      "  k[0] = make32(x, w, 0x78); k[1] = make32(w, w); k[2] = make32(x); k[3] = make32(0x12, 0x3456);\n"
      "#else\n"
      "  k[0] = (int32)x << 24 | (int32)w << 8 | 0x78; k[1] = (int32)w << 16 | w; k[2] = x; k[3] = 0x123456;\n"
      "#endif\n"
      "}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
}

// OFFSETOFBIT of a structure type, a tag, a variable and an array element;
// _VA_ARG walking an argument list of size bytes and arguments.
TEST(MiscBuiltins, AddressesLikeTheHost) {
  const char source[] =
      "#ifndef __LUSK__\n#include <stddef.h>\n"
      "#define offsetofbit(t, m) (offsetof(__typeof__(t), m) * 8)\n"
      "static int8 *VaArg(int8 **p) { int8 *a = *p + 1; *p += **p; return a; }\n"
      "#define _va_arg(p) VaArg(&(p))\n"
      "#endif\n"
      "typedef struct { int8 a; int16 h; int8 big[8]; int8 z; } S;\n"
      "struct T { int16 u, v; };\n"
      "struct T t;\nint8 r[4];\nint16 w[2];\n"
      "#ifdef __LUSK__\n#locate r = 0x10\n#locate w = 0x16\n#endif\n"
      "void main(void) {\n"
      "  int8 list[6], *ap;\n"
      "  r[0] = offsetofbit(S, h); w[0] = offsetofbit(S, z) + offsetofbit(S, big[5]); r[1] = offsetofbit(struct T, v) + offsetofbit(t, u);\n"
      "  list[0] = 2; list[1] = 0x11; list[2] = 3; list[3] = 0x34; list[4] = 0x12; list[5] = 0;\n"
      "  ap = list;\n  r[2] = *_va_arg(ap);\n  w[1] = *(int16 *)_va_arg(ap);\n  r[3] = ap - list;\n"
      "}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
}

// GOTO_ADDRESS to a LABEL_ADDRESS skips a statement. The jump goes
// through PCL, which reaches the first 256 words of a page only, and
// enters the label in the bank in force at the jump: a one-bank part.
TEST(MiscBuiltins, GotoALabelAddress) {
  const char source[] =
      "#ifndef __LUSK__\n#define label_address(l) 0\n#define goto_address(a) goto there\n#endif\n"
      "int8 r;\nint16 w;\n#ifdef __LUSK__\n#locate r = 0x10\n#locate w = 0x12\n#endif\n"
      "void main(void) {\n  int16 y;\n"
      "  y = label_address(there);\n  r = 1;\n  goto_address(y);\n  r = 2;\nthere:\n  w = 7;\n}\n";
  EXPECT_EQ(acceptance::RunThroughTheLibrary(source, "12F508"), "");
}

// SLEEP stops the program where it is called: the run reaches the first
// of the two SLEEP words (the call's, then main's end) with the value
// written before the call.
TEST(MiscBuiltins, SleepStopsWhereCalled) {
  testsupport::TempDir dir;
  const pic12::Part& part = *pic12::FindPart("16F505");
  const acceptance::CompileOutcome outcome = acceptance::CompileForPart(
      "int8 x;\n#locate x = 0x10\nvoid main(void) {\n  x = 1;\n  sleep();\n  x = 2;\n}\n", part, Route::Library,
      dir.path());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  std::vector<uint16_t> sleeps;
  for (const auto& [address, word] : outcome.words)
    if (word == 0x003) sleeps.push_back(uint16_t(address));
  ASSERT_EQ(sleeps.size(), 2u);
  const pic12::RunResult run = pic12::RunInBoth(part, outcome.words, pic12::StopAt(sleeps[0], 10000));
  ASSERT_TRUE(run.ok && run.reachedStop) << run.error;
  EXPECT_EQ(run.ram.at(0x10), 1);
}

// A bit value (a tested bit, a bit variable, a bit-array element)
// compared with 0 and 1 and used as a number: only the bit counts, not
// the rest of the byte that holds it.
TEST(MiscBuiltins, BitValuesComparedLikeTheHost) {
  const std::string source =
      std::string(kHostBuiltins) +
      "int8 r[8];\nint1 f, g, a[12];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
      "void main(void) {\n"
      "  int8 x, y, b;\n"
      "  x = 0xF7; y = 0x08; b = 3; f = 1; g = 0; a[9] = 1; a[10] = 0;\n"
      "  if (bit_test(x, 3) == 0) r[0] = 1; else r[0] = 2;\n"
      "  if (bit_test(y, 3) == 0) r[1] = 1; else r[1] = 2;\n"
      "  r[2] = (bit_test(x, b) == 0) + 2 * (bit_test(y, b) != 0) + 4 * (bit_test(y, 3) == 1);\n"
      "  r[3] = (f == 0) + 2 * (f != 0) + 4 * (g == 0) + 8 * (f == 1) + 16 * (g != 1);\n"
      "  r[4] = bit_test(y, 3) + f + (g == 0);\n"
      "  if (f == 0) r[5] = 1; else r[5] = 2;\n"
      "  r[6] = (a[9] == 0) + 2 * (a[10] == 0) + 4 * (a[9] != 0);\n"
      "  if (a[b + 6] == 0) r[7] = 1; else r[7] = 2;\n"
      "}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
}

// The delay routines called from a function main calls, at a slow and a
// fast clock, with and without watchdog restarts: no call overflows the
// two-level stack (the rig's simulator counts them on the 16F57).
TEST(MiscBuiltins, DelaysFitTheStack) {
  for (const char* clock : {"clock=4000000", "clock=20000000", "clock=32768,restart_wdt"}) {
    const std::string source =
        std::string("#ifdef __LUSK__\n#use delay(") + clock +
        ")\n#else\n#define delay_ms(n)\n#define delay_us(n)\n#define delay_cycles(n)\n#endif\n"
        "int8 r;\nint16 w;\n#ifdef __LUSK__\n#locate r = 0x10\n#locate w = 0x11\n#endif\n"
        "void wait(int8 n) {\n  delay_ms(n); delay_us(n); delay_ms(3); delay_us(700); delay_cycles(100);\n"
        "  w = 300; delay_us(w); delay_ms(w - 298);\n  r += n;\n}\n"
        "void main(void) {\n  r = 0;\n  wait(2);\n  wait(1);\n}\n";
    for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part << " " << clock;
  }
}

// WRITE_BANK and READ_BANK, with constant and variable banks, each
// followed by an access to a variable in another bank, which must select
// its own bank again.
TEST(MiscBuiltins, BankAccessThenBankedVariable) {
  const char source[] =
      "int8 probe, other, got, bk, off;\n"
      "#ifdef __LUSK__\n#locate probe = 0x33\n#locate other = 0x50\n#locate got = 0x70\n"
      "#else\n#define write_bank(b, o, v) (probe = (v))\n#define read_bank(b, o) (probe)\n#endif\n"
      "void main(void) {\n"
      "  other = 1;\n  write_bank(1, 3, 0x42);\n  other = other + 5;\n  got = read_bank(1, 3);\n  other++;\n"
      "  bk = 1; off = 3;\n  write_bank(bk, off, got + 1);\n  other++;\n  got = read_bank(bk, off) + 1;\n"
      "  other++;\n}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
  // One bank: offsets count from the first general-purpose register, 0x07.
  const char one_bank[] =
      "int8 probe, other;\n"
      "#ifdef __LUSK__\n#locate probe = 0x1A\n#locate other = 0x1B\n"
      "#else\n#define write_bank(b, o, v) (probe = (v))\n#define read_bank(b, o) (probe)\n#endif\n"
      "void main(void) {\n  other = 1;\n  write_bank(0, 0x13, 0x42);\n  other = read_bank(0, 0x13) + other;\n}\n";
  EXPECT_EQ(acceptance::RunThroughTheLibrary(one_bank, "12F508"), "");
}

// The program runs three times: RESET_CPU goes back through the reset
// vector (the host calls main again), and RAM keeps what was counted.
TEST(MiscBuiltins, ResetCpuRestartsTheProgram) {
  const char source[] =
      "int8 mark, runs;\n#ifdef __LUSK__\n#locate mark = 0x10\n#locate runs = 0x11\n"
      "#else\n#define reset_cpu() main()\n#endif\n"
      "void main(void) {\n  if (mark != 0x5A) { mark = 0x5A; runs = 0; }\n  runs++;\n  if (runs < 3) reset_cpu();\n}\n";
  // One page (the reset vector reached by a jump), two and four pages.
  for (const char* part : {"12F508", "16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(source, part), "") << part;
}

// Each bad call stops the compile with its message; no HEX is written.
TEST(MiscBuiltins, BadArgumentsAreRefused) {
  struct Bad {
    const char* statement;
    const char* message;
  };
  const Bad cases[] = {
      {"int1 f; bit_set(f, 1);", "Number of bits is out of range"},
      {"bit_set(5, 1);", "Expecting LVALUE"},
      {"x = make8(x, y);", "Invalid parameters to built in function"},
      {"y = _mul(s, x);", "Invalid type conversion"},
      {"swap(3);", "Expecting LVALUE"},
      {"write_bank(1, 20, x);", "Invalid parameters to built in function"},
      {"x = read_bank(4, 0);", "Invalid parameters to built in function"},
      {"shift_left(&x, y, 1);", "Invalid parameters to built in function"},
      {"rotate_right(5, 1);", "Invalid parameters to built in function"},
      {"x = isamong(x, y);", "Character constant constructed incorrectly"},
      {"x = make32(s, x, y, x, y);", "Invalid parameters to built in function"},
      {"x = offsetofbit(x, y);", "Expecting a structure/union"},
      {"x = offsetofbit(struct Q, y);", "Element is not a member"},
  };
  for (const Bad& bad : cases) {
    testsupport::TempDir dir;
    const std::string source =
        std::string("struct Q { int8 a; };\nint8 x, y; signed int8 s;\nvoid main(void) {\n  ") + bad.statement + "\n}\n";
    const acceptance::CompileOutcome outcome =
        acceptance::CompileForPart(source, *pic12::FindPart("16F505"), Route::Library, dir.path());
    EXPECT_FALSE(outcome.ok) << bad.statement;
    EXPECT_NE(outcome.error.find(bad.message), std::string::npos) << bad.statement << "\n" << outcome.error;
    // The #device line comes first: the statement is on line 5.
    EXPECT_NE(outcome.error.find("line 5"), std::string::npos) << bad.statement << "\n" << outcome.error;
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/prog.hex")) << bad.statement;
  }
}

}  // namespace
