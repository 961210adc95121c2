// Declarations as source text in, the symbol table dump out.
#include <gtest/gtest.h>

#include "device_test_support.h"
#include "frontend/kx_type_helpers.h"

using namespace lusk;
using namespace device_test;

namespace {

// Each test passes declaration text to Run and then reads either the returned dump and errors or
// the live symbol table. Entry, ENTRY, SYMBOL_BITS and TYPE_TEXT look at whatever the latest
// compile left behind, so entry numbers kept from one Run mean nothing after the next.
class Declarations : public ::testing::Test {
 protected:
  void SetUp() override { Install(); }
  // The dump lines after the header and _RETURN_ (the first `lines` of them).
  static std::string Body(const std::string& dump, size_t lines = 100000) {
    // Two finds step past two newlines, so the text from at + 1 starts on the third row. With
    // fewer than two newlines at becomes npos, at + 1 wraps to 0 and the whole dump comes back,
    // which a failing comparison then prints.
    size_t at = dump.find('\n');
    at = dump.find('\n', at + 1);
    size_t end = at;
    // end starts on the newline before the body and moves one row per turn, so lines = 14 leaves
    // it on the newline closing the 14th row. If the rows run out first it becomes npos and the
    // rest of the dump is returned.
    for (size_t n = 0; n < lines && end != std::string::npos; ++n) end = dump.find('\n', end + 1);
    // A length of end - at counted from at + 1 includes the closing newline: with at = 100 and end
    // = 180 it takes positions 101 to 180.
    return dump.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
  }
  CompileResult Run(const std::string& declarations) {
    return Compile("#device PIC16F57 *=8\n" + declarations);
  }
  // Goes from the name to its identifier number and from there to the symbol entry number, which
  // is the index ENTRY takes and the first column of the dump.
  static uint16_t Entry(const std::string& name) { return LOOKUP_SYMBOL(FIND_ID(false, name)); }
};

}  // namespace

TEST_F(Declarations, DumpOfBasicTypesAndModifiers) {
  const CompileResult run = Run(
      "int a; signed b; long c; short d; unsigned long e; signed long f; int32 g; long long h;\n"
      "float i; char j; static int k; volatile int l; int1 m;\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  // The comparison is exact, padding and trailing blanks included. Plain int is an unsigned Byte
  // here, so only SIGNED gives the S types. The last number is the size in bits and the one before
  // it the location, which stays 65535 for a variable that has not been placed.
  EXPECT_EQ(Body(run.dump),
            " 34   11>   a                           0      0  Var   Byte     0     65535      8 \n"
            " 35   12>   b                           0      0  Var   SByte     0     65535      8 \n"
            " 36   13>   c                           0      0  Var   Word     0     65535     16 \n"
            " 37   14>   d                           0      0  Var   Bit      0     65535      1 \n"
            " 38   15>   e                           0      0  Var   Word     0     65535     16 \n"
            " 39   16>   f                           0      0  Var   SWord     0     65535     16 \n"
            " 40   17>   g                           0      0  Var   DWord    0     65535     32 \n"
            " 41   18>   h                           0      0  Var   DWord    0     65535     32 \n"
            " 42   19>   i                           0      0  Var   Float    0     65535     32 \n"
            " 43   20>   j                           0      0  Var   Byte     0     65535      8 Char  \n"
            " 44   21>   k                           0      0  Var   Byte     0     65535      8 Static \n"
            " 45   22>   l                           0      0  Var   Byte     0     65535      8 Vol  \n"
            " 46   23>   m                           0      0  Var   Bit      0     65535      1 \n");
}

// Covers how members are laid out: bit fields share a byte while they fit, other members start on
// a byte boundary, and union members all start at bit 0.
TEST_F(Declarations, NestedStructuresUnionsAndBitFields) {
  const CompileResult run = Run(
      "struct pt { int x:3; int y:5; int z:1; int w; } p;\n"
      "union u { int a; long b; struct { int c; int d; } s; } v;\n"
      "struct h { int a:3; int b; } q;\n"
      "struct pk { int a:3; int b:3; } __attribute__((__packed__)) pv;\n"
      "struct three { int a:1; int b:1; int c:1; } t;\n"
      "struct anon { int k; union { int m; long n; }; } an;\n"
      "struct bits { unsigned : 3; int r:2; } bt;\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  // In pt, x and y fill bits 0 to 7 (3 + 5), z takes bit 8, and w needs a whole byte, so it moves
  // on to bit 16 and the total is 24. The union is as large as its largest members, 16 bits. The
  // unnamed structure gets an entry of its own (43) that s names as its type. The limit of 14 rows
  // stops after v; the later structures are checked one by one below.
  EXPECT_EQ(Body(run.dump, 14),
            " 34   11>   pt                          0      0  Stru  None     4     65535     24 \n"
            " 35   12>   x                          34  65535  Elem  Bits     0         0      3 \n"
            " 36   13>   y                          34  65535  Elem  Bits     0         3      5 \n"
            " 37   14>   z                          34  65535  Elem  Bit      0         8      1 \n"
            " 38   15>   w                          34  65535  Elem  Byte     0        16      8 \n"
            " 39   16>   p                           0      0  Var     34     0     65535     24 \n"
            " 40   17>   u                           0      0  Unio  None     3     65535     16 \n"
            " 41   18>   a                          40  65535  Elem  Byte     0         0      8 \n"
            " 42   19>   b                          40  65535  Elem  Word     0         0     16 \n"
            " 43  65535>   FFFF             40      0  Stru  None     2     65535     16 \n"
            " 44   20>   c                          43  65535  Elem  Byte     0         0      8 \n"
            " 45   21>   d                          43  65535  Elem  Byte     0         8      8 \n"
            " 46   22>   s                          40  65535  Elem    43     0         0     16 \n"
            " 47   23>   v                           0      0  Var     40     0     65535     16 \n");
  EXPECT_EQ(SYMBOL_BITS(Entry("q")), 16u);  // the byte member moves to the next byte
  EXPECT_EQ(SYMBOL_BITS(Entry("pv")), 6u);  // packed: no rounding to bytes
  // The three one-bit fields use 3 bits, rounded up to a full byte because this structure is not
  // packed.
  EXPECT_EQ(SYMBOL_BITS(Entry("t")), 8u);
  // A member of an anonymous union inside a structure.
  uint8_t status = STATUS_NO_ERROR;
  // The search is given the outer structure's type, although n is declared inside the union. The
  // result is an entry number, 0 when nothing matches, and the reason for a failure comes back
  // separately in status.
  const uint16_t n = FIND_MEMBER(ENTRY(Entry("an")).type, FIND_ID(false, "n"), false, status, 0, false);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  // Stops the test on a failed search, so that the name is not asked for with entry 0.
  ASSERT_NE(n, 0);
  EXPECT_EQ(SYMBOL_NAME_TEXT(n), "n");
  // An unnamed field after a lone UNSIGNED.
  const uint16_t bits = ENTRY(Entry("bt")).type;
  // The unnamed field counts as an entry although it can't be looked up by name, and its 3 bits
  // push r to bit 3.
  EXPECT_EQ(ENTRY(bits).entries, 2);
  const uint16_t r = FIND_MEMBER(bits, FIND_ID(false, "r"), false, status, 0, false);
  EXPECT_EQ(ENTRY(r).location, 3);
  EXPECT_EQ(ENTRY(r).type, 2);
}

// The third argument of FIND_MEMBER tells an arrow (true) from a dot (false). The two have to
// match the operand: node is a structure and takes a dot, list is a pointer and does not. Each
// kind of mismatch has its own status code.
TEST_F(Declarations, MembersThroughDotsAndArrows) {
  Run("struct q { struct q *next; int v; } node, *list;\n");
  // This is the identifier number of the name, not a symbol entry; members are matched by
  // identifier within the given type.
  const uint16_t v = FIND_ID(false, "v");
  uint8_t status = STATUS_NO_ERROR;
  EXPECT_NE(FIND_MEMBER(DECLARED_TYPE_OF(Entry("node")), v, false, status, 0, false), 0);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_EQ(FIND_MEMBER(DECLARED_TYPE_OF(Entry("node")), v, true, status, 0, false), 0);
  EXPECT_EQ(status, 55);
  // Cleared before each further search, so that the code checked next can only come from that
  // call.
  status = STATUS_NO_ERROR;
  EXPECT_EQ(FIND_MEMBER(DECLARED_TYPE_OF(Entry("list")), v, false, status, 0, false), 0);
  EXPECT_EQ(status, 47);
  status = STATUS_NO_ERROR;
  // Type 8 is plain int8, which has no members at all, and that gives a third code, different from
  // the wrong operator.
  EXPECT_EQ(FIND_MEMBER(8, v, false, status, 0, false), 0);
  EXPECT_EQ(status, 9);
}

TEST_F(Declarations, EnumerationsWithExplicitValues) {
  const CompileResult run = Run(
      "enum e1 { A, B } x; enum e2 { C = 300, D }; enum e3 { E = -1, F = 5 };\n"
      "enum { G = -1, H }; enum e5 { I = -2, J = 200 };\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  // The range of the values picks the type: 0 to 1 fits a Bit, 300 needs a Word, -1 to 5 fits an
  // SByte, and -2 to 200 needs an SWord because 200 is above 127. The constants are sized on their
  // own, so -1 is stored as the Byte 255 and J stays a Byte inside an SWord enumeration. Counting
  // on from G = -1 gives H = 0.
  EXPECT_EQ(Body(run.dump),
            " 34   11>   e1                          0      0  Type  Bit      0     65535      1 Enum  \n"
            " 35   12>   A                           0      0  Cons  Byte     0         0      8 \n"
            " 36   13>   B                           0      0  Cons  Byte     0         1      8 \n"
            " 37   14>   x                           0      0  Var     34     0     65535      1 \n"
            " 38   15>   e2                          0      0  Type  Word     0     65535     16 Enum  \n"
            " 39   16>   C                           0      0  Cons  Word     0       300     16 \n"
            " 40   17>   D                           0      0  Cons  Word     0       301     16 \n"
            " 41   18>   e3                          0      0  Type  SByte     0     65535      8 Enum  \n"
            " 42   19>   E                           0      0  Cons  Byte     0       255      8 \n"
            " 43   20>   F                           0      0  Cons  Byte     0         5      8 \n"
            " 44  65535>   FFFF              0      0  Type  SByte     0     65535      8 Enum  \n"
            " 45   21>   G                           0      0  Cons  Byte     0       255      8 \n"
            " 46   22>   H                           0      0  Cons  Byte     0         0      8 \n"
            " 47   23>   e5                          0      0  Type  SWord     0     65535     16 Enum  \n"
            " 48   24>   I                           0      0  Cons  Byte     0       254      8 \n"
            " 49   25>   J                           0      0  Cons  Byte     0       200      8 \n");
  // The two mistakes are on separate lines and both must be reported, so parsing has to go on
  // after the repeated P.
  const CompileResult bad = Run("enum k { P, P };\nenum m { Q R };\n");
  EXPECT_NE(bad.errors.find("First Declaration of P"), std::string::npos) << bad.errors;
  EXPECT_NE(bad.errors.find("Expecting a , or }"), std::string::npos) << bad.errors;
}

TEST_F(Declarations, ArraysTypedefChainsAndPointers) {
  const CompileResult run = Run(
      "typedef int T1; typedef T1 T2; typedef T2 *P2; P2 *pp; T2 arr[3][4];\n"
      "struct pt { int a; int b; } ps[2]; int *p; int **q2; char *s[4]; void *vp; int open[];\n"
      "typedef struct later *LP; struct later { int z; };\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  // A typedef keeps a link to the entry it was made from (T2 to 34, P2 to 35) instead of a
  // flattened type. In arr the variable holds the first dimension, 3, and an unnamed Subs entry
  // holds the second, 4. The sizes are 4 * 8 = 32 bits for one row and 3 * 32 = 96 for the whole
  // array.
  EXPECT_EQ(Body(run.dump, 6),
            " 34   11>   T1                          0      0  Type  Byte     0     65535      8 \n"
            " 35   12>   T2                          0      0  Type    34     0     65535      8 \n"
            " 36   13>   P2                          0      0  Type    35     0     65535      8 Ptr    \n"
            " 37   14>   pp                          0      0  Var     36     0     65535      8 Ptr    \n"
            " 38   15>   arr                         0      0  Var     35     3     65535     96 Array  \n"
            " 39  65535>   FFFF             38      0  Subs    35     4     65535     32 Array  \n");
  // Here the chain is followed to its end: P2 to T2 to T1 to int8, code 8, with 0x8000 added for
  // the pointer.
  EXPECT_EQ(TYPEDEF_TYPE(FIND_ID(false, "P2")), 0x8008);
  // The text form stops at the first typedef name, so arr shows T2 and pp shows P2, while a
  // structure without a typedef is written out by its members.
  EXPECT_EQ(TYPE_TEXT(Entry("arr")), "T2[3][4]");
  EXPECT_EQ(TYPE_TEXT(Entry("ps")), "{int8 a,int8 b}[2]");
  EXPECT_EQ(TYPE_TEXT(Entry("pp")), "*P2");
  // A pointer to a pointer points to a type entry of its own, a pointer to int8.
  EXPECT_EQ(TYPE_TEXT(Entry("q2")), "**int8");
  const uint16_t pointed = ENTRY(Entry("q2")).type;
  EXPECT_EQ(ENTRY(pointed).type, 8);
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrPtr, pointed));
  // The entry holds the bare number of the type pointed to; the pointer bit 0x8000 is added only
  // when the declared type is asked for.
  EXPECT_EQ(DECLARED_TYPE_OF(Entry("q2")), TYPE_CODE(pointed | 0x8000));
  EXPECT_EQ(TYPE_TEXT(Entry("s")), "*int8[4]");
  // An array of four pointers, not a pointer to an array: 4 * 8 bits = 32.
  EXPECT_EQ(SYMBOL_BITS(Entry("s")), 32u);
  // A void pointer is stored with type 8, the same code as a pointer to int8, so the type alone
  // does not tell them apart.
  EXPECT_EQ(ENTRY(Entry("vp")).type, 8);
  // Empty brackets without an initialiser: a pointer.
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrPtr, Entry("open")));
  EXPECT_FALSE(HAS_ATTRIBUTE(kAttrArray, Entry("open")));
  // The forward reference is patched when the tag is declared.
  const uint16_t later = FIND_TAG_IN_SCOPE(FIND_ID(false, "later"), true);
  EXPECT_EQ(ENTRY(Entry("LP")).type, later);
  TYPE_DESCRIPTOR d;
  DESCRIBE_TYPE(Entry("arr"), d);
  EXPECT_EQ(d.dimension_count, 2);
  EXPECT_EQ(d.dimensions[0], 3);
  EXPECT_EQ(d.dimensions[1], 4);
  // The level is the number of subscripts already applied: after one, a row of four int8 is left
  // (4 bytes), after two a single int8 (1 byte).
  EXPECT_EQ(ELEMENT_BYTES_AT_LEVEL(d, 1), 4u);
  EXPECT_EQ(ELEMENT_BYTES_AT_LEVEL(d, 2), 1u);
  DESCRIBE_TYPE(Entry("ps"), d);
  EXPECT_TRUE(d.structure);
  DESCRIBE_TYPE(Entry("pp"), d);
  EXPECT_TRUE(d.pointer);
}

// Each row is compiled on its own, so every one can declare v without clashing with the row
// before.
TEST_F(Declarations, TypeWordsUnderTheSettings) {
  struct Case {
    const char* source;
    TYPE_CODE type;
  };
  // In the integer pairs the signed code is the unsigned one plus 1: 8 and 9, 10 and 11, 12 and
  // 13. CHAR has the same code as int8, and _fixed(2) keeps int8's 8 in the low byte with further
  // bits above it.
  const Case cases[] = {
      {"int v;", 8},           {"int8 v;", 8},          {"long v;", 10},          {"short v;", 1},
      {"signed v;", 9},        {"unsigned v;", 8},      {"signed long v;", 11},   {"long long v;", 12},
      {"signed int32 v;", 13}, {"unsigned long int v;", 10}, {"char v;", 8},    {"signed char v;", 9},
      {"float v;", 14},        {"int1 v;", 1},          {"_fixed(2) int v;", 0x4808},
  };
  for (const Case& c : cases) {
    const CompileResult run = Run(c.source);
    EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << c.source << run.errors;
    EXPECT_EQ(ENTRY(Entry("v")).type, c.type) << c.source;
  }
  // Reads the v left by the last row of the table, so the _fixed row has to stay last.
  EXPECT_EQ(TYPE_TEXT(Entry("v")), "int8:FP2");
  // Calls Compile directly because Run would put its own #device line in front. Under ANSI plain
  // int turns signed (9), and UNSIGNED is needed to get 8.
  Compile("#device PIC16F57 ANSI\nint v; unsigned int w;\n");
  EXPECT_EQ(ENTRY(Entry("v")).type, 9);
  EXPECT_EQ(ENTRY(Entry("w")).type, 8);
}

TEST_F(Declarations, LocatedVariables) {
  const CompileResult run = Run(
      "#byte PORTB = 6\n#bit B0 = 48\n#word W = 10\nint v;\n#locate v = 20\n"
      "struct f { int a:3; } fs;\nint alias;\n#byte alias = v\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const IDS_ENTRY portb = ENTRY(Entry("PORTB"));
  // Compared for equality, so PORTB may carry no attribute besides kAttrAll.
  EXPECT_EQ(portb.attributes, Attr(kAttrAll));
  EXPECT_EQ(portb.location, 6);
  EXPECT_EQ(ENTRY(Entry("B0")).type, 1);
  EXPECT_EQ(ENTRY(Entry("W")).type, 10);
  // #locate changes a variable that already exists: it gets the address and is marked like one
  // made by #byte.
  EXPECT_EQ(ENTRY(Entry("v")).location, 20);
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrAll, Entry("v")));
  const IDS_ENTRY alias = ENTRY(Entry("alias"));
  // For an alias the location field holds the entry number of the other variable, not its address
  // 20. The kAttrAl flag is what tells the two meanings apart, so look at it before using the
  // location.
  EXPECT_EQ(alias.location, Entry("v"));
  EXPECT_TRUE(alias.attributes & Attr(kAttrAl));
  const CompileResult twice = Run("#byte R = 5\n#byte R = Q\n");
  EXPECT_NE(twice.errors.find("Undefined identifier"), std::string::npos) << twice.errors;
}

TEST_F(Declarations, BadDeclarationsGiveTheirDiagnostics) {
  struct Case {
    const char* source;
    const char* message;
  };
  // Some rows sit right beside a limit. The fields y:4 and z:6 need 10 bits and can't share a
  // byte, while 3 + 5 in the layout test just fits. Both subscripts of huge are in range, yet 200
  // * 200 = 40000 bytes is too much. The array with six subscripts takes only 32 bytes, one less
  // than big[33], so its size does not hide the subscript message. The extern row differs in type,
  // which keeps the two declarations from merging.
  const Case cases[] = {
      {"int x; int x;", "Identifier is already used in this scope"},
      {"int big[33];", "Data item too big"},
      {"int wrap[65537];", "Subscript out of range"},
      {"int none[0];", "Subscript out of range"},
      {"int neg[-1];", "Subscript out of range"},
      {"int huge[200][200];", "Data item too big"},
      {"struct a { int x:9; };", "Number of bits is out of range"},
      {"struct b { int y:4; int z:6; };", "Number of bits is out of range"},
      {"struct c { int w:0; };", "Number of bits is out of range"},
      {"struct s { struct s x; };", "Recursively defined structures not permitted"},
      {"int1 *pb;", "Pointers to bits are not permitted"},
      {"int a b;", "Expecting a ; or ,"},
      {"int 5;", "Expecting an identifier"},
      {"nosuchtype v;", "Unknown type"},
      {"struct z v;", "Expecting a {"},
      {"int m[3;", "Expecting a ]"},
      {"extern int f; long f;", "Identifier is already used in this scope"},
      {"signed float v;", "This type can not be qualified with this qualifier"},
      {"int a[2][2][2][2][2][1];", "Too many subscripts"},
  };
  for (const Case& c : cases) {
    const CompileResult run = Run(c.source);
    // Searches for the message instead of comparing the whole listing, so follow-on errors in the
    // same row do not matter.
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.source << "\n" << run.errors;
  }
  const CompileResult again = Run("int x;\nint x;\n");
  EXPECT_NE(again.errors.find("Line 3"), std::string::npos) << again.errors;
  EXPECT_NE(again.errors.find("First Declaration of x"), std::string::npos) << again.errors;
}

TEST_F(Declarations, ExternMergesWithTheDefinition) {
  Run("extern int e; int e; int arr[4]; extern int arr[4];\n");
  // The first declaration gets entry 34 in the dumps above, so a count of 35 means e and arr have
  // one entry each and the repeated declarations added none. The pairs cover both orders, extern
  // first and extern last.
  EXPECT_EQ(SYMBOL_COUNT(), 35);
  // Once the definition is seen the flag has to go, or e would still count as defined elsewhere.
  EXPECT_FALSE(HAS_ATTRIBUTE(kAttrExtern, Entry("e")));
}

TEST_F(Declarations, TooManySymbolsIsALimitNotACrash) {
  std::string source;
  // The number of variables has to exceed what kMaxEntry leaves room for; if that constant grows,
  // this count must grow with it.
  for (int i = 0; i < 16400; ++i) source += "int v" + std::to_string(i) + ";\n";
  const CompileResult run = Run(source);
  EXPECT_NE(run.errors.find("Internal compiler limit reached"), std::string::npos);
  // The table is filled up to its last entry and then stays there, however many declarations
  // follow.
  EXPECT_EQ(SYMBOL_COUNT(), kMaxEntry);
}
