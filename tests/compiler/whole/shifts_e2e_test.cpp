// Shifts and wide operations of which fewer bytes are kept than they form:
// whole-byte shifts of widened variables cut to a byte or a word, wide
// results read only in their low bytes (stored through an index or
// straight), and one-byte shifts by every count into W. Each program runs
// in gpsim against the values gcc computes from the same source, on a part
// whose bank bits lie in FSR (16F505) and on the 16F57. The programs are
// compiled through the library's COMPILE (what Vixc calls), which spares a
// process start a compile: these tests are about the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

using namespace acceptance;

// `(wide)x >> 8k` cut to the bytes x has itself, and to bytes that come
// from the sign or zeros the widening adds.
const char kSlicesOfWidenedVariables[] =
    "signed int16 s16;\nint16 u16;\nint32 u32;\nsigned int8 s8;\nint8 u8;\nint8 r[10];\nint16 w[3];\n"
    "#locate r = 0x30\n#locate w = 0x50\n"
    "void main(void) {\n"
    "  s16 = -12000; u16 = 0xBEEF; u32 = 0x89ABCDEF; s8 = -77; u8 = 0xC3; r[9] = 0x11;\n"
    "  r[0] = (int8)((int32)s16 >> 8);\n"
    "  r[1] = (int8)((int32)s16 >> 16);\n"
    "  r[2] = (int8)((signed int32)s16 >> 24);\n"
    "  r[3] = (int8)((int32)u16 >> 8);\n"
    "  r[4] = (int8)((int16)s8 >> 8);\n"
    "  r[5] = (int8)((int16)u8 >> 8);\n"
    "  r[6] = (int8)((int32)u16 >> 8) ^ (int8)((int32)s16 >> 8);\n"
    "  r[7] = (int8)((int32)(s16 + 1) >> 8);\n"
    "  r[8] = (int8)((int32)u32 >> 16);\n"
    "  r[9] += (int8)((int32)s16 >> 8);\n"
    "  w[0] = (int16)((int32)s16 >> 8);\n"
    "  w[1] = (int16)((signed int32)s16 >> 16);\n"
    "  w[2] = (int16)((int32)u8 >> 8) + (int16)((int32)u16 >> 8);\n"
    "}\n";

// Results of four bytes beside a byte worked out in W, of which a byte or
// a word is stored through an index, straight into a variable or added in.
const char kWideResultsReadInTheirLowBytes[] =
    "int8 i;\nint8 b;\nint16 h;\nint32 l;\nint8 a[4];\nint16 wa[2];\nint8 r[4];\n"
    "#locate a = 0x30\n#locate wa = 0x34\n#locate r = 0x50\n#locate l = 0x70\n"
    "void main(void) {\n"
    "  l = 0x12345678; b = 0x5B; h = 0xA55A; i = 1; r[3] = 0x21;\n"
    "  a[i] = l | (int8)(b << 2);\n"
    "  a[i + 1] = (int32)h + (int8)(b >> 3);\n"
    "  a[0] = l ^ (int8)(b << 1);\n"
    "  a[3] = ((0x14B28EC1 == a[2]) + (((int32)b) >> 15)) | ((int8)(a[2] & a[1]) << 2);\n"
    "  wa[i] = l & (int8)(b << 3);\n"
    "  wa[0] = (l - 1) | (int8)(b >> 1);\n"
    "  r[0] = l | (int8)(b << 2);\n"
    "  r[1] = (int8)(l + (int8)(b << 2));\n"
    "  r[2] = (h ^ l) | (int8)(b >> 2);\n"
    "  r[3] += l | (int8)(b << 5);\n"
    "}\n";

// Whole-byte right shifts of variables combined by & | ^ with other
// values, 32- and 16-bit, straight, in place, through an index and in a
// comparison; beside them forms read as they stand: a slice of three
// bytes, a slice added, a volatile variable, a placed one. The values are
// set by the caller, so that nothing is folded.
const char kSlicesCombined[] =
    "int32 b, c;\nint16 h, k;\nvolatile int32 vb;\nint32 pb;\nint8 i;\n"
    "int32 r32[3];\nint16 r16[3];\nint8 r8[3];\n"
    "#locate r32 = 0x30\n#locate r8 = 0x3C\n#locate r16 = 0x50\n#locate pb = 0x56\n"
    "void combine(void) {\n"
    "  r32[0] = (b >> 16) ^ (b << 24);\n"
    "  r32[1] = c & (b >> 24);\n"
    "  r32[2] = ((b >> 8) | c) + ((vb >> 16) ^ c);\n"
    "  r32[0] ^= b >> 16;\n"
    "  r16[0] = (h >> 8) ^ k;\n"
    "  r16[1] = ((pb >> 24) & c) + (b >> 16) + c;\n"
    "  r16[2] = ((c >> 16) ^ (b >> 16)) | (h >> 8);\n"
    "  r8[i] = (b >> 24) | (k >> 8);\n"
    "  r8[0] = ((b >> 16) ^ c) == 0x1357AF47;\n"
    "  r8[2] = ((h >> 8) & k) != 0;\n"
    "}\n"
    "void main(void) {\n"
    "  b = 0x89ABCDEF; c = 0x13572468; h = 0xBEEF; k = 0x5AA5; vb = 0xF0E1D2C3; pb = 0x0FEDCBA9; i = 1;\n"
    "  combine();\n"
    "}\n";

// A byte shifted by every count from 0 to 8 into W, from a variable and
// from a value worked out in W, and stored through an index.
std::string ByteShiftsIntoW() {
  std::string body;
  for (int k = 0; k <= 8; ++k) {
    const std::string n = std::to_string(k);
    body += "  r[" + n + "] = (int8)(x << " + n + ") ^ 0x5A;\n  q[" + n + "] = (int8)(x >> " + n + ") + 3;\n";
    body += "  p[" + n + "] = (int8)((int8)(x + 1) << " + n + ") | 1;\n  t[i] = (int8)((int8)(x - 1) >> " + n +
            ");\n  i++;\n";
  }
  return "int8 x;\nint8 i;\nint8 r[9];\nint8 q[9];\nint8 p[9];\nint8 t[9];\n"
         "#locate r = 0x30\n#locate q = 0x50\n#locate p = 0x70\n#locate t = 0x10\n"
         "void main(void) {\n  x = 0xB7; i = 0;\n" +
         body + "}\n";
}

// A value of `type` shifted by each count from `first` to `last` (one
// function a count), every result summed into a register of its own: from
// a register in one bank into another (apart), in place, into W and on to
// an add, from a value worked out in W, into a narrower destination, and
// by a count known to be held in a local of one byte, two or four.
std::string ShiftsByEveryCount(const std::string& type, const std::string& value, const char* op, int first,
                               int last) {
  std::string functions, calls;
  const char* countTypes[] = {"int8", "int16", "int32"};
  for (int k = first; k <= last; ++k) {
    const std::string n = std::to_string(k), name = "by" + n;
    functions += "void " + name + "(void) {\n  " + countTypes[k % 3] + " m;\n" +
                 "  t = x " + op + " " + n + ";\n  apart += t;\n"
                 "  t = x;\n  t " + op + "= " + n + ";\n  inplace ^= t;\n"
                 "  inw += x " + op + " " + n + ";\n"
                 "  fromw ^= (x + " + n + ") " + op + " " + n + ";\n"
                 "  narrow += x " + op + " " + n + ";\n"
                 "  m = " + n + ";\n  known += x " + op + " m;\n}\n";
    calls += "  " + name + "();\n";
  }
  return type + " x, t, apart, inplace, inw, fromw, known;\nint8 narrow;\n"
         "#locate x = 0x38\n#locate t = 0x58\n#locate apart = 0x10\n#locate inplace = 0x30\n"
         "#locate inw = 0x50\n#locate fromw = 0x70\n#locate known = 0x14\n#locate narrow = 0x18\n" +
         functions + "void main(void) {\n  x = " + value + ";\n  t = 0; apart = 0; inplace = 0; inw = 0; fromw = 0;\n"
         "  known = 0; narrow = 0;\n" + calls + "}\n";
}

// A byte (not known where it is shifted) shifted left by a known count
// held in two bytes is worked on in two bytes, as the run-time shift by
// that count is (the high byte of the shift is not lost, whatever the
// count).
std::string ByteByAWordCount() {
  std::string body;
  for (const int k : {1, 3, 5, 6, 7, 8, 9, 12, 15}) body += "  m = " + std::to_string(k) + ";\n  r += x << m;\n  h += (x << m) >> 8;\n";
  return "int8 x, h;\nint16 r;\n#locate r = 0x10\n#locate h = 0x12\nvoid shifts(void) {\n  int16 m;\n" + body +
         "}\nvoid main(void) {\n  x = 0xB7; r = 0; h = 0;\n  shifts();\n}\n";
}

struct ShiftProgram {
  const char* title;
  std::string source;
};

// Every count, left and right, of signed and unsigned values of one, two
// and four bytes (right shifts are logical here: signed values shifted
// right are not negative).
TEST(ShiftsRun, EveryCountInEveryShape) {
  struct Values {
    const char* type;
    const char* value;
    const char* op;
    int bits;
  };
  const Values values[] = {{"int8", "0xB5", "<<", 8},           {"int8", "0xB5", ">>", 8},
                           {"signed int8", "-75", "<<", 8},      {"signed int8", "0x5B", ">>", 8},
                           {"int16", "0xB5C3", "<<", 16},        {"int16", "0xB5C3", ">>", 16},
                           {"signed int16", "-18493", "<<", 16}, {"signed int16", "0x5AC3", ">>", 16},
                           {"int32", "0xB5C3E1A7", "<<", 32},    {"int32", "0xB5C3E1A7", ">>", 32},
                           {"signed int32", "-1245249881", "<<", 32}, {"signed int32", "0x5AC3E1A7", ">>", 32}};
  std::vector<ProgramOnPart> programs;
  for (const Values& v : values) {
    const int last = v.bits == 32 ? 31 : v.bits;
    for (const char* part : {"16F505", "16F57"}) {
      // As many counts to a program as fit the part's memory.
      const bool small = std::string(part) == "16F505";
      const int group = v.bits == 32 ? (small ? 2 : 4) : v.bits == 16 ? 6 : 9;
      for (int first = 0; first <= last; first += group) {
        programs.push_back({ShiftsByEveryCount(v.type, v.value, v.op, first, std::min(first + group - 1, last)),
                            std::string(v.type) + " " + v.value + " " + v.op + " from " + std::to_string(first),
                            part});
      }
    }
  }
  for (const std::string& outcome : RunEachThroughTheLibrary(programs)) EXPECT_EQ(outcome, "");
}

TEST(ShiftsRun, LeaveTheHostsValues) {
  const ShiftProgram programs[] = {{"slices of widened variables", kSlicesOfWidenedVariables},
                                   {"wide results read in their low bytes", kWideResultsReadInTheirLowBytes},
                                   {"byte shifts into W", ByteShiftsIntoW()},
                                   {"a byte by a known two-byte count", ByteByAWordCount()},
                                   {"whole-byte slices combined by & | ^", kSlicesCombined}};
  std::vector<std::string> sources;
  for (const ShiftProgram& program : programs) sources.push_back(program.source);
  testsupport::TempDir ahead;
  ComputeAheadOnHost(sources, ahead.path());
  for (const ShiftProgram& program : programs) {
    for (const char* part : {"16F505", "16F57"}) {
      testsupport::TempDir dir;
      EXPECT_EQ(RunLikeTheHost(program.source, *pic12::FindPart(part), Route::Library, dir.path()), "")
          << program.title << " on the " << part;
    }
  }
}

// Words of the program compiled for the part.
size_t WordsOf(const std::string& source, const char* part) {
  testsupport::TempDir dir;
  const CompileOutcome compiled = CompileForPart(source, *pic12::FindPart(part), Route::Library, dir.path());
  EXPECT_TRUE(compiled.ok) << compiled.error << source;
  return compiled.words.size();
}

// A count known to be held in a local takes the shift by the constant
// where that is no longer than the counted loop, and the loop elsewhere
// (as a volatile count, never followed, keeps it): the program is no
// longer than the shorter of the two (a loop over a count that is not
// volatile may read it from W after its store). The store of the count
// goes with the loop.
TEST(ShiftsRun, AKnownCountTakesTheShorterForm) {
  struct Case {
    const char* type;
    const char* shift;  // a statement of x and the count c
    int count;
  };
  const Case cases[] = {
      {"int32", "r = x << c;", 7},  {"int32", "r = x >> c;", 6},  {"int32", "x <<= c;", 5},
      {"int32", "r = x >> c;", 5},  {"int32", "r = x << c;", 14}, {"int32", "r = x >> c;", 40},
      {"int32", "x <<= c;", 2},     {"int32", "x >>= c;", 7},     {"int32", "x <<= c;", 1},
      {"int16", "r = x << c;", 6},  {"int16", "x >>= c;", 3},     {"int16", "r = x >> c;", 14},
      {"int8", "r = x << c;", 3},   {"int8", "x >>= c;", 6},      {"int8", "r = (x + 1) << c;", 2},
      {"int32", "x <<= c;", 6},     {"int32", "r = (x + 1) >> c;", 6},
  };
  for (const Case& c : cases) {
    const std::string head = std::string(c.type) + " x, r;\nvoid main(void) {\n";
    const std::string count = std::to_string(c.count);
    std::string literal = c.shift;
    literal.replace(literal.find('c'), 1, count);
    const std::string known = head + "  int8 c;\n  c = " + count + ";\n  " + c.shift + "\n}\n";
    const std::string kept = head + "  volatile int8 c;\n  c = " + count + ";\n  " + c.shift + "\n}\n";
    for (const char* part : {"16F505", "16F57"}) {
      const size_t constant = WordsOf(head + "  " + literal + "\n}\n", part), loop = WordsOf(kept, part);
      EXPECT_NE(constant, loop) << c.type << " " << c.shift << " by " << c.count << " on the " << part;
      EXPECT_LE(WordsOf(known, part), std::min(constant, loop))
          << c.type << " " << c.shift << " by " << c.count << " on the " << part;
    }
  }
}

// Twins that must compile to the same words: a whole-byte shift of a
// widened variable cut to bytes the variable has itself reads those bytes
// as the same shift of the variable does (no copy of the widened value),
// and a four-byte result cut to a byte costs what the byte operation costs
// (stored through an index, straight, or beside a shift into W).
TEST(ShiftsRun, CutResultsCostWhatTheirNarrowFormsCost) {
  struct Twins {
    const char* title;
    const char* declarations;
    const char* wide;
    const char* narrow;
  };
  const Twins twins[] = {
      {"slices of widened variables", "signed int16 s16;\nint32 u32;\nint8 r[3];\nint16 w;\n#locate r = 0x30\n",
       "  r[0] = (int8)((int32)s16 >> 8);\n  r[1] += (int8)((signed int32)s16 >> 8);\n"
       "  w = (int16)((int32)u32 >> 16);\n",
       "  r[0] = (int8)(s16 >> 8);\n  r[1] += (int8)(s16 >> 8);\n  w = (int16)(u32 >> 16);\n"},
      {"wide results cut to a byte",
       "int8 i;\nint8 b;\nint32 l;\nint8 a[4];\nint8 r[4];\n#locate a = 0x30\n#locate r = 0x50\n#locate l = 0x70\n",
       "  a[i] = l | (int8)(b << 2);\n  r[0] = l | (int8)(b << 2);\n  r[1] = l ^ (int8)(b >> 3);\n"
       "  r[2] += l | (int8)(b << 5);\n",
       "  a[i] = (int8)l | (int8)(b << 2);\n  r[0] = (int8)l | (int8)(b << 2);\n  r[1] = (int8)l ^ (int8)(b >> 3);\n"
       "  r[2] += (int8)l | (int8)(b << 5);\n"},
  };
  for (const Twins& t : twins) {
    const std::string head = std::string(t.declarations) + "void main(void) {\n";
    for (const char* part : {"16F505", "16F57"})
      EXPECT_EQ(WordsOf(head + t.wide + "}\n", part), WordsOf(head + t.narrow + "}\n", part))
          << t.title << " on the " << part;
  }
}

// Whole-byte slices combined by & | ^ read the variable's bytes where
// they are combined: fewer words than with the variable volatile, whose
// slices are copied out first as written.
TEST(ShiftsRun, SlicesCombinedReadTheVariablesBytes) {
  const std::string body =
      "V int32 b;\nint32 c, r;\nV int16 h;\nint16 k, q;\n"
      "void main(void) {\n  r = (b >> 16) ^ (b << 24);\n  r &= b >> 24;\n  q = (h >> 8) | k;\n}\n";
  for (const char* part : {"16F505", "16F57"})
    EXPECT_LT(WordsOf("#define V\n" + body, part), WordsOf("#define V volatile\n" + body, part)) << part;
}

}  // namespace
