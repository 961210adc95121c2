// Function heads read from source: parameters with defaults, VOID lists,
// "...", old-style declarations, prototypes and their definitions, the
// overload rules and their diagnostics; internal and generated functions,
// function pointers and their targets.
#include <sstream>

#include "backend/kx_prc_generated.h"
#include "frontend/kx_ids_func.h"
#include "func_test_support.h"

using namespace func_test;

namespace {

// Searches the symbol table left by the latest ReadHeads; the next run initialises that table
// again, so look names up before it.
uint16_t Named(const std::string& name) { return LOOKUP_SYMBOL(FIND_ID(true, name)); }

using Heads = FunctionTest;

}  // namespace

TEST_F(Heads, ParametersDefaultsAndPrototypes) {
  const HeadRun run = ReadHeads(
      "int f(int a, long b = 5);\n"
      "int f(int x, long y = 5) { }\n"
      "void g(void) { }\n"
      "void h(void *p) { }\n"
      "void k(int n, ...) { }\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  // Parameters sit directly after their function in the symbol table: f + 1 is the first and f + 2
  // the second.
  const uint16_t f = run.heads[0];
  EXPECT_EQ(run.heads[1], f);  // the definition found its prototype
  // The definition clears the prototype mark on the shared entry.
  EXPECT_FALSE(ENTRY(f).attributes & Attr(kAttrPrototype));
  EXPECT_EQ(SYMBOL_NAME_TEXT(f + 1), "x");  // the definition's names
  EXPECT_EQ(SYMBOL_NAME_TEXT(f + 2), "y");
  uint16_t without = 0, total = 0;
  PARAMETER_COUNTS(f, without, total);
  EXPECT_EQ(total, 2);
  // Only a counts as lacking a default; y has one.
  EXPECT_EQ(without, 1);
  uint32_t value = 0;
  TYPE_CODE type = 0;
  ASSERT_TRUE(PARAMETER_DEFAULT(f + 2, value, type));
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(type, TC_WORD);
  EXPECT_FALSE(PARAMETER_DEFAULT(f + 1, value, type));
  uint8_t status = STATUS_NO_ERROR;
  // A lone void is an empty list, while "void *p" is a real parameter, kept as a byte type with
  // the pointer attribute.
  EXPECT_EQ(PARAMETER_COUNT(FIND_ID(true, "g"), status), 0);
  EXPECT_EQ(PARAMETER_COUNT(FIND_ID(true, "h"), status), 1);
  const uint16_t h = Named("h");
  EXPECT_EQ(ENTRY(h + 1).type, TC_BYTE);
  EXPECT_TRUE(ENTRY(h + 1).attributes & Attr(kAttrPtr));
  const uint16_t k = Named("k");
  // The "..." becomes a hidden parameter behind n, a 16-bit pointer.
  EXPECT_EQ(SYMBOL_NAME_TEXT(k + 2), "_VA_LIST");
  EXPECT_EQ(ENTRY(k + 2).type, TC_BYTE_POINTER);
  EXPECT_EQ(SYMBOL_BITS(k + 2), 16u);
  // The name exists as an identifier but has no function. The count is 0 as for g, so only the
  // status tells the two apart.
  EXPECT_EQ(PARAMETER_COUNT(ADD_ID("nowhere"), status), 0);
  EXPECT_EQ(status, 9);
}

TEST_F(Heads, DifferentHeadsWithoutOverloading) {
  // The 0 turns overloading off; ReadHeads otherwise uses mode 1.
  const HeadRun run = ReadHeads("int f(int a);\nint f(long a) { }\n", 0);
  EXPECT_EQ(run.first.raise_code, 23) << run.errors;
  EXPECT_NE(run.errors.find("Param 1 "), std::string::npos) << run.errors;
  // Even after the error both heads share one entry.
  EXPECT_EQ(run.heads[1], run.heads[0]);
}

TEST_F(Heads, OverloadsAndTheirDiagnostics) {
  // The parameter types differ, so under mode 1 each head gets its own entry, and the first is
  // marked as overloaded as well.
  HeadRun run = ReadHeads("int f(int a) { }\nint f(long a) { }\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  ASSERT_EQ(run.heads.size(), 2u);
  EXPECT_NE(run.heads[0], run.heads[1]);
  EXPECT_TRUE(ENTRY(run.heads[0]).attributes & Attr(kAttrOverLoad));
  // Here the parameters agree and only the attribute differs, which has its own code, 158.
  run = ReadHeads("int f(int a) { }\n#separate int f(int a) { }\n");
  EXPECT_EQ(run.first.raise_code, 158) << run.errors;
  // Another parameter name does not make an overload, so this is a second body for the same
  // function.
  run = ReadHeads("int f(int a) { }\nint f(int b) { }\n");
  EXPECT_EQ(run.first.raise_code, 25) << run.errors;
}

TEST_F(Heads, BadParameterListsAreDiagnosed) {
  // The last three are old-style heads: a declared name that is not in the list, an array of two
  // dimensions, and a colon where the semicolon belongs. Reusing the name f is harmless because
  // every ReadHeads starts with an empty symbol table.
  const std::pair<const char*, uint8_t> cases[] = {
      {"int f(int a, void) { }\n", 125},
      {"int f(int a b) { }\n", 26},
      {"int f(_readonly int a) { }\n", 125},
      {"int f(a, b) int c; { }\n", 23},
      {"int f(a) int a [2][3]; { }\n", 23},
      {"int f(a) int a: { }\n", 30},
  };
  for (const auto& [source, code] : cases) {
    const HeadRun run = ReadHeads(source);
    EXPECT_EQ(run.first.raise_code, code) << source << run.errors;
  }
}

TEST_F(Heads, OldStyleParameters) {
  // The types arrive after the names, so this checks that each declaration lands on the entry of
  // its own name.
  const HeadRun run = ReadHeads("int f(a, b) int a; char *b; { }\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const uint16_t f = run.heads[0];
  EXPECT_EQ(ENTRY(f + 1).type, TC_BYTE);
  EXPECT_FALSE(ENTRY(f + 1).attributes & Attr(kAttrPtr));
  EXPECT_TRUE(ENTRY(f + 2).attributes & Attr(kAttrPtr));
  EXPECT_TRUE(ENTRY(f + 2).attributes & Attr(kAttrChar));
}

TEST_F(Heads, FunctionPointersFindTheirTargets) {
  const HeadRun run = ReadHeads(
      "int (*op)(int a);\n"
      "int add(int x) { }\n"
      "int two(int x, int y) { }\n"
      "long wide(int x) { }\n"
      "int sub(int x) { }\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const uint16_t op = Named("op");
  ASSERT_NE(op, 0);
  // The pointer's type is the index of a second entry, the signature that ReadHeads declares under
  // the name "*op".
  const uint16_t signature = ENTRY(op).type;
  EXPECT_TRUE(ENTRY(signature).attributes & Attr(kAttrGate));
  EXPECT_EQ(POINTER_SIGNATURE(TYPE_CODE(op)), signature);
  // All four addresses are taken, so the signature alone decides: two has an extra parameter and
  // wide returns a long, which leaves add and sub.
  for (const char* name : {"add", "two", "wide", "sub"}) TAKE_FUNCTION_ADDRESS(Named(name));
  // Zero starts the search; each call moves the cursor to the entry it found.
  uint16_t cursor = 0;
  std::vector<std::string> targets;
  while (NEXT_POINTER_TARGET(cursor, TYPE_CODE(signature))) targets.push_back(SYMBOL_NAME_TEXT(cursor));
  EXPECT_EQ(targets, (std::vector<std::string>{"add", "sub"}));
}

TEST_F(Heads, InternalAndGeneratedFunctions) {
  InstallFunctionTable();
  // The arguments after the result type are pairs of count and type: one byte, then one word, so
  // mul + 2 is the 16-bit parameter.
  const uint16_t mul = DECLARE_INTERNAL_FUNCTION_MIXED(ADD_ID("@MUL816"), TC_WORD, 1, TC_BYTE, 1, TC_WORD);
  EXPECT_TRUE(ENTRY(mul).attributes & Attr(kAttrSeparate));
  EXPECT_EQ(SYMBOL_BITS(mul + 2), 16u);
  EXPECT_EQ(ENTRY(mul + 2).parent, mul);
  // kInlineResult stands in the place of a result type but yields a byte result plus the inline
  // attribute.
  const uint16_t inl = DECLARE_INTERNAL_FUNCTION(ADD_ID("@cinit"), kInlineResult, 0, TC_BYTE);
  EXPECT_EQ(ENTRY(inl).type, TC_BYTE);
  EXPECT_TRUE(ENTRY(inl).attributes & Attr(kAttrInline));
  EXPR_RECORD record;
  EXPR_INIT(record);
  EMIT_OP(record, OP_MACH_CODE, OPERAND_NONE(), OPERAND_CONST(45), OPERAND_CONST(7));
  // The entry number takes the place of "#", so entry 12 would be named "@const12".
  const uint16_t table = DEFINE_GENERATED_FUNCTION("@CONST#", record);
  EXPECT_EQ(SYMBOL_NAME_TEXT(table), "@const" + std::to_string(table));
  EXPECT_EQ(FUNCTION(FIND_FUNCTION_RECORD(table)).kind, FK_CONST);
  // Returns the entry label, not a symbol or record index, so the record is looked up by name.
  const uint16_t label = DECLARE_IMPORTED_FUNCTION("imported_fn");
  const uint16_t imported = FIND_FUNCTION_BY_NAME_ID(FIND_ID(true, "imported_fn"));
  EXPECT_EQ(FUNCTION(imported).kind, FK_SEPARATE_ASM);
  EXPECT_EQ(FUNCTION(imported).entry_label, label);
  int built = 0;
  // One callback declares the entry and the other fills the body; the counter in build shows
  // whether a repeated request builds again.
  auto declare = [](uint16_t id) { return DECLARE_INTERNAL_FUNCTION(id, TC_BYTE, 1, TC_BYTE); };
  auto build = [&](EXPR_RECORD& body, uint16_t entry) {
    ++built;
    EMIT_MOVE(body, OPERAND_VAR(entry + 1, TC_BYTE), OPERAND_CONST(0));
  };
  // The result is a name identifier, not a symbol entry, so the checks below pass it to IdName and
  // to the look-up by name. The final 3 comes back as the source reference of the routine's first
  // op.
  const uint16_t first = DEFINE_LIBRARY_ROUTINE("SPI_XFER_", "1", declare, build, 3);
  const uint16_t again = DEFINE_LIBRARY_ROUTINE("SPI_XFER_", "1", declare, build, 3);
  EXPECT_EQ(first, again);
  EXPECT_EQ(built, 1);  // defined once per program
  EXPECT_EQ(IdName(first), "@SPI_XFER_1");
  EXPECT_EQ(PROGRAM_OP(FUNCTION(FIND_FUNCTION_BY_NAME_ID(first)).pr).source_reference, 3u);
}
