// Watch expressions evaluated against a memory image: the expected values
// come from the same C expressions computed on the host with the target's
// integer widths.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "kx_float.h"
#include "watch_eval.h"

using namespace watch;
using watchtest::Sym;

namespace {

// Builds a small program by hand: a symbol table and 96 bytes of memory that belong together. Var
// adds a symbol and stores its value, Add just the symbol, and Eval runs one expression and
// returns the text a watch would show. Errors arrive in the same text, so the tests compare
// strings throughout.
class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first identifier, since the tables refuse names until the settings
    // are known. The last argument chooses the float format; the float test changes it to 6 for
    // IEEE.
    symbols.ApplyCompilerSettings(1, 8, 1);
    std::memset(image, 0, sizeof image);
    // The source works on this array itself, so bytes changed by a test are seen by the next
    // evaluation, and assignments can be checked in the array.
    ram.SetImage(image, sizeof image);
    Var("c8", {.address = 0x10}, 200);
    Var("s8", {.type = 9, .address = 0x11}, uint8_t(-5));
    Var("w", {.type = 10, .address = 0x12, .size = 16}, 0x1234, 2);
    Var("sw", {.type = 11, .address = 0x14, .size = 16}, uint16_t(-300), 2);
    Var("d", {.type = 12, .address = 0x16, .size = 32}, 100000, 4);
    Var("f", {.type = 14, .address = 0x1E, .size = 32}, *kx::REAL_TO_MCHP_FLOAT32(1.5), 4);
    Var("ch", {.address = 0x22, .flags = kFlagChar}, 'A');
    Var("nl", {.address = 0x23, .flags = kFlagChar}, 10);
    Var("str", {.dimension = 6, .address = 0x24, .size = 48, .flags = kFlagChar | kFlagArray}, 0);
    std::memcpy(image + 0x24, "ab", 2);
    // Sizes are in bits, so 64 means eight bytes. The entry gives the first dimension, and the
    // unnamed entry right behind it the second, making a[2][4]; nothing may be added between the
    // two.
    Var("a", {.dimension = 2, .address = 0x30, .size = 64, .flags = kFlagArray}, 0);
    Add("", {.dimension = 4, .kind = kKindDimension});
    // Element [i][j] holds 4 * i + j + 1, so a wrong row or column shows up in the value.
    for (int i = 0; i < 8; ++i) image[0x30 + i] = uint8_t(i + 1);
    Var("m", {.dimension = 2, .address = 0x38, .size = 32, .flags = kFlagArray}, 0);
    Add("", {.dimension = 2, .kind = kKindDimension});
    for (int i = 0; i < 4; ++i) image[0x38 + i] = uint8_t(i + 1);
    // Members refer to their structure by its index, so it has to be added first. Their addresses
    // are bit offsets from its start: "b" begins at bit 8, the second byte.
    pt = Add("pt", {.type = 32, .size = 32, .kind = kKindStruct});
    Add("a", {.owner = uint16_t(pt), .address = 0});
    Add("b", {.owner = uint16_t(pt), .type = 10, .address = 8, .size = 16});
    // Bit 27 is bit 3 of the fourth byte, which is why 0x08 at image[0x43] sets this member of
    // "s".
    Add("flag", {.owner = uint16_t(pt), .type = 1, .address = 27, .size = 1});
    Var("s", {.type = uint16_t(pt), .address = 0x40, .size = 32}, 0);
    image[0x40] = 1;
    image[0x41] = 2;
    image[0x43] = 0x08;  // flag
    // Points at "s", and the next pointer at "c8"; both are one byte wide.
    Var("ps", {.type = uint16_t(pt), .address = 0x48, .flags = kFlagPointer}, 0x40);
    Var("p8", {.address = 0x49, .flags = kFlagPointer}, 0x10);
    // The enumerators name this entry as their type and keep their value in the address field, so
    // the 5 stored in "col" is shown as BLUE.
    uint32_t color = Add("color", {.kind = kKindType, .flags = kFlagEnum});
    Add("RED", {.type = uint16_t(color), .address = 0, .kind = kKindEnumerator});
    Add("GREEN", {.type = uint16_t(color), .address = 1, .kind = kKindEnumerator});
    Add("BLUE", {.type = uint16_t(color), .address = 5, .kind = kKindEnumerator});
    Var("col", {.type = uint16_t(color), .address = 0x4A}, 5);
    main = Add("main", {.kind = kKindFunction});
    other = Add("other", {.kind = kKindFunction});
    // The first "x" belongs to main and the second to no function; the different values show which
    // one the scope rule picked.
    Var("x", {.scope = uint16_t(main), .address = 0x50}, 11);
    Var("x", {.address = 0x51}, 22);
    // For a single bit the address counts bits: 0x52 * 8 + 2 is bit 2 of byte 0x52, matching the
    // value 0x04.
    Var("bitv", {.type = 1, .address = 0x52 * 8 + 2, .size = 1}, 0x04);
    Var("gone", {.address = 0x5F}, 0);  // a byte beyond a short image
    symbols.AddDefine("SQR (a) ((a)*(a))");
    symbols.AddDefine("STR (a) #a");
    // Expands to itself and must end in an error, not in endless expansion.
    symbols.AddDefine("LOOP LOOP+1");
    symbols.AddDefine("TWICE (a) (a+a)");
    symbols.AddDefine("TEN 10");
  }

  // A symbol is given in two steps, first its name and then its entry, with name 0 for an unnamed
  // one. The index returned is what later entries use as owner, type or scope.
  uint32_t Add(const std::string& name, Sym s) {
    symbols.AddSymbolName(name.empty() ? 0 : symbols.AddIdentifier(name));
    std::vector<uint8_t> b = s.Bytes();
    symbols.AddSymbolEntry(b.data());
    return symbols.LastEntry();
  }
  void Var(const std::string& name, Sym s, uint32_t value, int bytes = 1) {
    Add(name, s);
    // Bits are addressed by bit number, other variables by byte. The value is then stored low byte
    // first, as the target keeps it.
    uint32_t address = s.type == 1 ? s.address / 8 : s.address;
    for (int i = 0; i < bytes; ++i) image[address + i] = uint8_t(value >> (8 * i));
  }

  std::string Eval(const std::string& text, bool lineBreaks = false) {
    // Starts the buffer afresh for each expression, so no text is left from the one before. A new
    // Evaluator is made each time, while symbols and memory persist, and so do the effects of an
    // assignment.
    out.Begin(buffer, sizeof buffer, lineBreaks, 0);
    Evaluator(symbols, ram, out).EvaluateExpression(text);
    return buffer;
  }

  SymbolTables symbols;
  RamSource ram;
  OutputText out;
  uint8_t image[0x60];
  char buffer[600];
  uint32_t pt = 0, main = 0, other = 0;
};

TEST_F(EvalTest, ArithmeticMatchesTheHost) {
  // Host variables with the values and widths of their namesakes in SetUp; both places have to be
  // changed together.
  uint8_t c8 = 200;
  int8_t s8 = -5;
  uint16_t w = 0x1234;
  int16_t sw = -300;
  uint32_t d = 100000;
  // The casts in the expected values cut the host's wider results to the target's width. d * 50000
  // is 5000000000 and wraps to 705032704, and (int16)70000 leaves 4464. (short)3 gives 1, as a
  // short is a single bit here.
  struct Case {
    const char* expr;
    std::string expected;
  } cases[] = {
      {"c8", std::to_string(c8)},
      {"s8", std::to_string(s8)},
      {"sw", std::to_string(sw)},
      {"300+1+1", std::to_string(300 + 1 + 1)},
      {"c8 + 1", std::to_string(c8 + 1)},
      {"w * 2", std::to_string(uint16_t(w * 2))},
      {"sw / 7", std::to_string(int16_t(sw / 7))},
      {"sw % 7", std::to_string(int16_t(sw % 7))},
      {"d + d", std::to_string(uint32_t(d + d))},
      {"d * 50000", std::to_string(uint32_t(d * 50000u))},
      {"w >> 4", std::to_string(uint16_t(w >> 4))},
      {"w << 4", std::to_string(uint16_t(w << 4))},
      {"c8 & 0x0F", std::to_string(c8 & 0x0F)},
      {"c8 | 1", std::to_string(c8 | 1)},
      {"c8 ^ 0xFF", std::to_string(c8 ^ 0xFF)},
      {"~c8", std::to_string(uint8_t(~c8))},
      {"-c8", std::to_string(-c8)},
      {"!5", "0"},
      {"!0", "1"},
      {"c8 > 100 && s8 < 0", "1"},
      {"s8 < 0 ? w : 7", std::to_string(w)},
      {"sw < s8", std::to_string(sw < s8)},
      {"(signed int8)c8", std::to_string(int8_t(c8))},
      {"(int16)70000", std::to_string(uint16_t(70000))},
      {"(int32)sw", std::to_string(uint32_t(int32_t(sw)))},
      {"(short)3", "1"},
      {"0x1FF + 0", std::to_string(0x1FF)},
      {"'\\x41'", "65"},
      {"'\\101' + 0", "65"},
      {"012", "10"},
      {"0b101", "5"},
      {"SQR(w)", std::to_string(uint16_t(w * w))},
      {"SQR(c8+1)", std::to_string(uint16_t((c8 + 1) * (c8 + 1)))},
      {"TWICE(TEN)", "20"},
      {"sizeof(int16)", "2"},
      {"sizeof(s)", "4"},
      {"sizeof a", "8"},
      {"sizeof(pt)", "4"},
      {"sizeof(int8 *)", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}

TEST_F(EvalTest, FloatsUseTheTargetFormat) {
  EXPECT_EQ(Eval("f"), "1.5");
  EXPECT_EQ(Eval("1.5e2"), "150");
  EXPECT_EQ(Eval("f * 2"), "3");
  EXPECT_EQ(Eval("f + sw"), "-298.5");
  EXPECT_EQ(Eval("(float)3"), "3");
  // Conversion to an integer rounds 1.5 up to 2, where C on the host would cut it to 1.
  EXPECT_EQ(Eval("(int8)f"), "2");
  EXPECT_EQ(Eval("f > 1"), "1");
  EXPECT_EQ(Eval("f,.2"), "1.50");
  // Operations without a floating point form are refused with an error instead of turning the
  // value into an integer.
  EXPECT_EQ(Eval("f % 2"), "ERROR #3 : Floating point numbers not supported");
  EXPECT_EQ(Eval("!f"), "ERROR #3 : Floating point numbers not supported");
  EXPECT_EQ(Eval("(double)1"), "ERROR #3 : Floating point numbers not supported");
  // IEEE single when the program was compiled for that family.
  symbols.ApplyCompilerSettings(1, 8, 6);
  float ieee = 2.25f;
  // The settings change how the bytes are read but not the bytes themselves, so the value has to
  // be stored again in the new format.
  std::memcpy(image + 0x1E, &ieee, 4);
  EXPECT_EQ(Eval("f"), "2.25");
}

// A structure declared inside another without a name of its own is an
// entry owned by the outer structure, as its members are: it is no member.
TEST_F(EvalTest, AStructureDeclaredInsideAnotherIsNoMember) {
  // 56 bits are seven bytes: one for "n" and three elements of two bytes each for "a".
  const uint32_t outer = Add("outer", {.type = 32, .size = 56, .kind = kKindStruct});
  Add("n", {.owner = uint16_t(outer), .address = 0});
  const uint32_t inner = Add("", {.owner = uint16_t(outer), .type = 32, .size = 16, .kind = kKindStruct});
  Add("b", {.owner = uint16_t(inner), .address = 0});
  Add("c", {.owner = uint16_t(inner), .address = 8});
  Add("a", {.owner = uint16_t(outer), .type = uint16_t(inner), .dimension = 3, .address = 8, .size = 48,
            .flags = kFlagArray});
  // "n" is at 0x54 and the array starts at 0x55. In a[2].c the index skips four bytes and the
  // member one more, which leads to 0x5A and the value 6.
  Var("o", {.type = uint16_t(outer), .address = 0x54, .size = 56}, 10);
  for (int i = 0; i < 6; ++i) image[0x55 + i] = uint8_t(i + 1);
  EXPECT_EQ(Eval("o"), "(n: 10, a: ((b: 1, c: 2),(b: 3, c: 4),(b: 5, c: 6)))");
  EXPECT_EQ(Eval("o.a[2].c"), "6");
}

TEST_F(EvalTest, ObjectsArraysAndStructures) {
  // Row 1 starts four bytes into the array, so this is the byte at 0x36, which holds 7.
  EXPECT_EQ(Eval("a[1][2]"), "7");
  EXPECT_EQ(Eval("a[1]"), "(5,6,7,8)");
  EXPECT_EQ(Eval("a"), "((1,2,3,4),(5,6,7,8))");
  EXPECT_EQ(Eval("m"), "((1,2),(3,4))");
  EXPECT_EQ(Eval("a[2]"), "ERROR #45 : Subscript out of range");
  EXPECT_EQ(Eval("a[1][2][0]"), "ERROR #64 : Too many subscripts");
  EXPECT_EQ(Eval("a[1"), "ERROR #30 : Expecting a ]");
  // The array has room for six characters, but the text ends at the first zero.
  EXPECT_EQ(Eval("str"), "(\"ab\")");
  EXPECT_EQ(Eval("s", true), "(a: 1, \r\nb: 2, \r\nflag: 1)");
  EXPECT_EQ(Eval("s"), "(a: 1, b: 2, flag: 1)");
  EXPECT_EQ(Eval("s.b"), "2");
  EXPECT_EQ(Eval("ps->b"), "2");
  EXPECT_EQ(Eval("(*ps).a"), "1");
  EXPECT_EQ(Eval("*p8"), "200");
  EXPECT_EQ(Eval("p8[0] + 0"), "200");
  EXPECT_EQ(Eval("&w"), std::to_string(0x12));
  EXPECT_EQ(Eval("s->b"), "ERROR #66 : Previous identifier must be a pointer");
  // "." does not follow a pointer, just as "->" above does not accept a plain structure.
  EXPECT_EQ(Eval("ps.b"), "ERROR #56 : Element is not a member");
  EXPECT_EQ(Eval("s.zz"), "ERROR #56 : Element is not a member");
  EXPECT_EQ(Eval("c8.a"), "ERROR #57 : Expecting a structure/union");
  EXPECT_EQ(Eval("col"), "BLUE (5)");
  EXPECT_EQ(Eval("GREEN"), "GREEN (1)");
  EXPECT_EQ(Eval("bitv"), "1");
}

TEST_F(EvalTest, ErrorsOfTheReaderAndParser) {
  struct Case {
    const char* expr;
    int error;
  } cases[] = {
      {"1/0", 65},     {"x y", 22},     {"nosuch", 12},   {"main", 117},   {"other()", 117},
      {"'ab'", 5},     {"\"text\"", 6}, {"STR(x)", 6},     {"LOOP", 11},    {"SQR", 9},
      {"SQR(1", 10},   {"/* open", 25}, {"c8 $ 1", 1},     {"0x", 51},      {"09", 51},
      {"(c8", 58},     {"c8 ? 1", 60},  {"5 = 1", 61},     {"++5", 49},     {"&5", 61},
      {"pt", 54},      {"(struct pt)c8", 34}, {"(unsigned float)1", 38}, {"(long char)1", 38},
  };
  for (const Case& c : cases) {
    // The wording is taken from ErrorText, so this table pins down the error numbers and the form
    // of the message.
    std::string expected = "ERROR #" + std::to_string(c.error) + " : " + ErrorText(c.error);
    EXPECT_EQ(Eval(c.expr), expected) << c.expr;
  }
  // Nesting deeper than any watch needs is refused, not followed to a crash.
  EXPECT_EQ(Eval(std::string(100000, '(') + "1"), "ERROR #22 : Bad expression syntax");
  EXPECT_EQ(Eval(std::string(100000, '-') + "1"), "ERROR #22 : Bad expression syntax");
  // Fifty levels must still work, so the limit tested above cannot be set too low.
  EXPECT_EQ(Eval(std::string(50, '(') + "1" + std::string(50, ')')), "1");
}

TEST_F(EvalTest, AssignmentsWriteTheImage) {
  EXPECT_EQ(Eval("c8 = 3"), "3");
  EXPECT_EQ(image[0x10], 3);
  EXPECT_EQ(image[0x11], uint8_t(-5));  // the next byte is untouched
  // 0x1234 + 0x100 is 0x1334. The sum shows in the high byte at 0x13, so both bytes of the
  // variable are written.
  EXPECT_EQ(Eval("w += 0x100"), std::to_string(0x1334));
  EXPECT_EQ(image[0x13], 0x13);
  EXPECT_EQ(Eval("s.flag = 0"), "0");
  EXPECT_EQ(image[0x43], 0x00);
  // Sets the neighbours of the flag and clears the flag itself. The result 0xFF shows that writing
  // one bit keeps the other seven.
  image[0x43] = 0xF7;
  EXPECT_EQ(Eval("s.flag = 1"), "1");
  EXPECT_EQ(image[0x43], 0xFF);
  // The postfix form shows the old value and stores the new one; the prefix form below shows what
  // it stores.
  EXPECT_EQ(Eval("c8++"), "3");
  EXPECT_EQ(image[0x10], 4);
  EXPECT_EQ(Eval("--c8"), "3");
  EXPECT_EQ(Eval("f = 2"), "2");
  EXPECT_EQ(Eval("ps->a = 9"), "9");
  EXPECT_EQ(image[0x40], 9);
  EXPECT_EQ(Eval("ps[0].b"), "2");
  // From here on "ps" no longer points at "s", so expressions that go through it have to stay
  // above. The structure has four bytes, hence the step from 0x40 to 0x44, while "p8" moves by
  // one.
  EXPECT_EQ(Eval("ps++"), std::to_string(0x40));
  EXPECT_EQ(image[0x48], 0x44);  // by the size of the structure
  EXPECT_EQ(Eval("++p8"), std::to_string(0x11));
}

TEST_F(EvalTest, ScopeChoosesLocalsFirst) {
  symbols.SetScope(main);
  EXPECT_EQ(Eval("x"), "11");
  symbols.SetScope(other);
  // The function "other" has no "x" of its own, so the lookup falls back to the global one.
  EXPECT_EQ(Eval("x"), "22");
}

TEST_F(EvalTest, FormatsAndSpecifiers) {
  // With S the memory from 0x10 on is shown up to the first zero: c8, s8, w, sw and the three low
  // bytes of d, whose top byte is that zero. The number of digits for B follows the type, 16 for w
  // and 32 for an int32.
  struct Case {
    const char* expr;
    const char* expected;
  } cases[] = {
      {"w,H", "0x1234"},
      {"w,B", "0001001000110100"},
      {"c8, h", "0xC8"},
      {"ch", "'A'"},
      {"ch,C", "'A'"},
      {"nl", "'\\n'"},
      {"p8,S", "\"\xC8\xFB\x34\x12\xD4\xFE\xA0\x86\x01\""},
      {"d,Q", "Unknown format specifier : Q"},
      {"f,.x", "Wrong preceision value : ..x"},
      {"(int32)d,B", "00000000000000011000011010100000"},
      {"col,H", "BLUE (0x05)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}

TEST_F(EvalTest, RamFailuresAreReportedInTheText) {
  // The source is told that the image ends at 0x50, so the variable at 0x5F lies outside although
  // the array still has that byte.
  ram.SetImage(image, 0x50);
  EXPECT_EQ(Eval("gone"), "ERROR : The address 0x5F is not within the valid range");
  ram.SetCallback([](void*, uint16_t, uint16_t, uint8_t**) { return false; }, nullptr);
  EXPECT_EQ(Eval("c8"), "ERROR : Error reading RAM from the Target Device.");
  // A new source has neither an image nor a callback, which is reported as a third kind of
  // failure.
  ram = RamSource();
  EXPECT_EQ(Eval("c8"), "ERROR : AccessRAM Internal Error.");
}

TEST_F(EvalTest, CallbackReadsAndWritesThroughItsPointers) {
  struct Target {
    uint8_t* image;
    int calls = 0;
  } target{image};
  // The lambda captures nothing, so its state travels through the user pointer. It returns the
  // place of the byte and not its value, which lets the evaluator write through the same pointer.
  ram.SetCallback(
      [](void* user, uint16_t address, uint16_t count, uint8_t** data) {
        auto* t = static_cast<Target*>(user);
        ++t->calls;
        EXPECT_EQ(count, 1);
        *data = t->image + address;
        return true;
      },
      &target);
  EXPECT_EQ(Eval("w"), std::to_string(0x1234));
  // Two calls for a 16-bit variable, since memory is asked for one byte at a time.
  EXPECT_EQ(target.calls, 2);
  EXPECT_EQ(Eval("c8 = 77"), "77");
  EXPECT_EQ(image[0x10], 77);
}

TEST(OutputTextTest, BoundsWrapsAndOverflow) {
  char buffer[200];
  OutputText out;
  // A buffer of one byte has room for the closing zero and nothing else, so even one character
  // overflows.
  out.Begin(buffer, 1, false, 0);
  out.Append("x");
  EXPECT_STREQ(buffer, "");
  EXPECT_TRUE(out.Overflowed());

  out.Begin(buffer, 200, true, 80);
  out.EndItem();
  out.Append(std::string(79, 'a'));
  EXPECT_EQ(std::string(buffer), "\r\n\r\n" + std::string(79, 'a'));
  EXPECT_FALSE(out.Overflowed());

  // Six bytes hold five characters and the closing zero; the rest is dropped and the overflow is
  // noted.
  out.Begin(buffer, 6, false, 0);
  out.Append("abcdefgh");
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_TRUE(out.Overflowed());
  out.Begin(buffer, 0, false, 0);  // no room at all: nothing is written
  out.Append("abc");
  // The text of the previous step is still there, so with size 0 not even a closing zero was
  // stored.
  EXPECT_STREQ(buffer, "abcde");
}

TEST(SymbolTablesTest, IdentifiersAndDefines) {
  SymbolTables symbols;
  // Before the compiler settings are applied a name is refused.
  EXPECT_THROW(symbols.AddIdentifier("x"), WatchError);
  symbols.ApplyCompilerSettings(0, 8, 1);
  uint16_t id = symbols.AddIdentifier("main.x");
  // The function's name before the dot is dropped, leaving the plain identifier.
  EXPECT_EQ(symbols.Identifier(id), "x");
  EXPECT_EQ(symbols.AddIdentifier("X"), id);  // case-insensitive program
  // 0 is the number that also stands for an unnamed symbol.
  EXPECT_EQ(symbols.AddIdentifier("??32767"), 0);
  symbols.AddDefine("SQR (a) ((a)*(a))");
  symbols.AddDefine("ONE ");
  symbols.AddDefine("P  (1+2)");
  // Three defines were added, but "ONE " has no value and is not kept.
  ASSERT_EQ(symbols.Defines().size(), 2u);
  EXPECT_EQ(*symbols.DefineValue(symbols.AddIdentifier("SQR")), "(a) ((a)*(a))");
  // Just the first space is taken as the separator. The one that remains tells a value that begins
  // with a parenthesis from a parameter list like that of SQR.
  EXPECT_EQ(*symbols.DefineValue(symbols.AddIdentifier("P")), " (1+2)");
  EXPECT_EQ(symbols.SymbolName(5), "?0");
}

}  // namespace
