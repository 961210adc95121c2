// Calls compiled from source through the call parser, checked in the
// intermediate-code dump: arguments and defaults, results of each width,
// reference parameters, overload selection, built-in calls, calls through
// pointers, the call emitters of the library, and the bad calls' statuses.
#include <array>
#include <map>
#include <sstream>

#include "builtins/kx_builtins_frame.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_builtin_table.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_func_links.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_type_helpers.h"
#include "func_test_support.h"
#include "gen/kx_gen_dump.h"
#include "gen/kx_gen_links.h"
#include "shape/kx_gen_indirect.h"

using namespace func_test;

namespace {

// The two vectors run in parallel: calls[i] and statuses[i] belong to the i-th return statement of
// the source, and a call that fails still gets an entry in both.
struct Compiled {
  HeadRun run;
  std::vector<EXPR_RECORD> calls;
  std::vector<uint8_t> statuses;
};

// ReadHeads takes in the declarations and hands the callback the name that follows each return, so
// PARSE_CALL picks up at the argument list with the declarations before it already in the symbol
// table. A bad call records its status and the run goes on, which lets one source hold a whole
// series of wrong calls.
Compiled CompileCalls(const std::string& source) {
  Compiled c;
  c.run = ReadHeads(source, 1, [&](uint16_t name) {
    EXPR_RECORD record;
    EXPR_INIT(record);
    // Because operation 1 is used up here, the FUNCTION operation of a simple call is
    // operations[2] and its first argument operations[3]; the index checks in the tests count on
    // that.
    NEW_OP(record);  // the primary level's blank operation
    uint8_t status = STATUS_NO_ERROR;
    PARSE_CALL(record, name, status);
    c.calls.push_back(record);
    c.statuses.push_back(status);
  });
  return c;
}

// Operations are numbered from 1 and op_count is itself a valid index, hence the inclusive bound.
std::string Dump(const EXPR_RECORD& record) {
  std::ostringstream out;
  for (uint16_t i = 1; i <= record.op_count; ++i) DUMP_OP(out, record.operations[i]);
  return out.str();
}

// The op codes and first operands of a call, compactly.
std::string Shape(const EXPR_RECORD& record) {
  std::string text;
  // Starts at 2 to leave out operation 1, which is the blank one after CompileCalls and the
  // FUNCTION operation when a library emitter filled the record. Each operation gives
  // "code:kind=value " with a trailing space, so expected strings must end in a space too.
  for (uint16_t i = 2; i <= record.op_count; ++i) {
    const OP_RECORD& op = record.operations[i];
    text += std::to_string(op.op_code) + ":" + std::to_string(op.operand1.kind) + "=" + std::to_string(op.operand1.value) + " ";
  }
  return text;
}

// Supplies the hook for type sizes on top of the common set-up, and drops the hooks and built-in
// registrations a test leaves behind. Without that, a handler registered in one test would still
// be found by the calls of the next.
class Calls : public FunctionTest {
 protected:
  void SetUp() override {
    FunctionTest::SetUp();
    GeneratorHooks().type_size = [](TYPE_CODE t) { return uint16_t(TYPE_SIZE(t)); };
  }
  void TearDown() override {
    // The links and registrations are undone before the base class tears down its own state, the
    // reverse of the order in SetUp.
    ResetGeneratorLinks();
    CLEAR_BUILTIN_REGISTRATIONS();
    FunctionTest::TearDown();
  }
};

}  // namespace

TEST_F(Calls, ArgumentsDefaultsAndResultWidths) {
  const Compiled c = CompileCalls(
      "int f(int a, long b = 5);\n"
      "int g(int a, int b = 7, int c);\n"
      "long w(void);\n"
      "float d(int a, int b, int c, int d);\n"
      "void v(void);\n"
      "return f(1);\nreturn g(1, , 3);\nreturn w();\nreturn d(1, 2, 3, 4);\nreturn v();\n");
  ASSERT_EQ(c.calls.size(), 5u) << c.run.errors;
  for (uint8_t s : c.statuses) EXPECT_EQ(s, STATUS_NO_ERROR);
  const uint16_t f = LOOKUP_SYMBOL(FIND_ID(true, "f"));
  // FUNCTION (RID f), the two arguments, End Func, the result in 4098.
  const EXPR_RECORD& call_f = c.calls[0];
  // Six operations: the blank one, FUNCTION, the argument 1, the default 5, End Func and the
  // result.
  ASSERT_EQ(call_f.op_count, 6);
  EXPECT_EQ(call_f.operations[2].op_code, OP_FUNCTION);
  EXPECT_EQ(call_f.operations[2].operand1.kind, OK_RID);
  EXPECT_EQ(call_f.operations[2].operand3.value, f);
  EXPECT_EQ(call_f.operations[3].operand1.value, 1);
  EXPECT_EQ(call_f.operations[4].operand1.value, 5);  // the default
  // The default takes the width of its parameter: b is a long, so the 5 goes over as a word
  // although it would fit a byte.
  EXPECT_EQ(call_f.operations[4].operand1.type, TC_WORD);
  EXPECT_EQ(call_f.operations[5].op_code, OP_END_FUNC);
  EXPECT_EQ(call_f.operations[6].operand1.kind, OK_ADDR);
  EXPECT_EQ(call_f.operations[6].operand1.value, kResultLow);
  EXPECT_EQ(call_f.operations[6].operand1.type, TC_BYTE);
  // The gap in g(1, , 3) is filled with b's default 7, so three arguments appear between code 33
  // (FUNCTION) and code 34 (End Func). Operand 1 of FUNCTION carries the identifier of the name,
  // while operand 3, checked for f above, carries the symbol entry.
  EXPECT_EQ(Shape(c.calls[1]), "33:14=" + std::to_string(FIND_ID(true, "g")) + " 0:1=1 0:1=7 0:1=3 34:5=0 0:3=4098 ");
  EXPECT_EQ(c.calls[2].operations[c.calls[2].op_count].operand1.type, TC_WORD);
  EXPECT_EQ(c.calls[3].operations[c.calls[3].op_count].operand1.value, kResultWide);  // four bytes in 4097
  EXPECT_EQ(c.calls[4].operations[c.calls[4].op_count].operand1.type, 0);  // void
}

TEST_F(Calls, LongResultsComeThroughAPointer) {
  HeadRun run = ReadHeads("int f(void);\nreturn f();\n", 1, [](uint16_t name) {
    const uint16_t f = LOOKUP_SYMBOL(name);
    ADD_SYMBOL(ADD_ID("six"), kKindStru, 0, 0, STATUS_NO_ERROR, 48, 0);
    // A type number can also be the symbol entry of a structure, so pointing f's type at the entry
    // just added makes its result 48 bits, or 6 bytes, wide. This has to happen before PARSE_CALL,
    // which reads the type to choose the form of the result.
    ENTRY(f).type = SYMBOL_COUNT();  // a six-byte structure result
    EXPR_RECORD wide;
    EXPR_INIT(wide);
    NEW_OP(wide);
    uint8_t status = STATUS_NO_ERROR;
    PARSE_CALL(wide, name, status);
    ASSERT_EQ(status, STATUS_NO_ERROR);
    EXPECT_EQ(wide.operations[wide.op_count].operand1.kind, OK_INDIRECT_W);  // *W through the pointer in 4098
    // The operation before the last fetches the pointer that the called function left in the
    // result location; the last one then reads through it.
    EXPECT_EQ(wide.operations[wide.op_count - 1].operand2.value, kResultLow);
    EXPECT_EQ(wide.operations[2].operand2.value, 6);  // room for the long result
  });
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
}

TEST_F(Calls, BadCallsGiveTheirStatuses) {
  const Compiled c = CompileCalls(
      "int f(int a, int b);\n"
      "int x;\n"
      "int (*fp)(int a);\n"
      "return nothere(1);\nreturn f(1);\nreturn f(1, 2, 3);\nreturn f(1 2);\nreturn x(1);\nreturn fp(1);\n"
      "return f(1,);\nreturn f(\"AB\", 2);\n");
  // In source order: the unknown name gives 9, f with one argument 89, with three 49, with the
  // comma left out 89, the plain variable x 44, the pointer fp 44, the empty last argument 89, and
  // the string for a parameter of a two-parameter function 78. PARSE_CALL does not take fp, since
  // calls through a pointer go by PARSE_POINTER_CALL.
  const std::vector<uint8_t> expected = {9, 89, 49, 89, 44, 44, 89, 78};
  EXPECT_EQ(c.statuses, expected) << c.run.errors;
}

TEST_F(Calls, ReferenceParameters) {
  const Compiled c = CompileCalls(
      "void s(int &a) { }\n"
      "void t(int &a) { }\n"
      "int x;\nlong y;\n"
      "return s(x);\nreturn s(3);\nreturn s(y);\n");
  const uint16_t s = LOOKUP_SYMBOL(FIND_ID(true, "s"));
  // Parameters follow their function in the symbol table, so s + 1 is the entry of a. This is
  // checked first because the statuses below mean nothing if the parameter was not marked as a
  // reference.
  ASSERT_NE(ENTRY(s + 1).attributes & (Attr(kAttrRefs) | Attr(kAttrRefi)), 0u)
      << "the declarator does not mark the reference parameter";
  ASSERT_EQ(c.statuses.size(), 3u);
  EXPECT_EQ(c.statuses[0], STATUS_NO_ERROR);
  // A constant has no address to refer to, and y is a word where the parameter is a byte. Here it
  // is enough that both are refused; the exact statuses are checked in the test of the shapes.
  EXPECT_NE(c.statuses[1], STATUS_NO_ERROR);
  EXPECT_NE(c.statuses[2], STATUS_NO_ERROR);
}

TEST_F(Calls, ReferenceParameterShapes) {
  // Reference parameters marked the way the head of a #separate function
  // and of an ordinary function mark them; the arguments a byte, a
  // constant, a bit and a word.
  struct Case {
    const char* function;
    uint8_t status;
    OPERAND_KIND passed;
  };
  // One row for each return statement, in the same order. OK_NONE means that the call is refused
  // and no argument is looked at. A kAttrRefs parameter receives the address of the variable, a
  // kAttrRefi parameter the variable itself.
  const std::vector<Case> cases = {
      {"s", STATUS_NO_ERROR, OK_VAR_ADDRESS}, {"s", 22, OK_NONE}, {"s", 51, OK_NONE},
      {"s", 104, OK_NONE},                    {"i", STATUS_NO_ERROR, OK_VAR}, {"i", 92, OK_NONE},
  };
  size_t next = 0;
  const HeadRun run = ReadHeads(
      "void s(int a) { }\nvoid i(int a) { }\nint v;\nint1 b;\nlong w;\n"
      "return s(v);\nreturn s(3);\nreturn s(b);\nreturn s(w);\nreturn i(v);\nreturn i(3);\n",
      1, [&](uint16_t name) {
        // The marks are set at the first call, since s and i are in the symbol table only once
        // their heads have been read. They stay in the entries for the five calls that follow.
        if (next == 0) {
          ENTRY(LOOKUP_SYMBOL(FIND_ID(true, "s")) + 1).attributes |= Attr(kAttrRefs);
          ENTRY(LOOKUP_SYMBOL(FIND_ID(true, "i")) + 1).attributes |= Attr(kAttrRefi);
        }
        const Case& x = cases[next++];
        EXPECT_EQ(IdName(name), x.function);
        EXPR_RECORD record;
        EXPR_INIT(record);
        NEW_OP(record);
        uint8_t status = STATUS_NO_ERROR;
        PARSE_CALL(record, name, status);
        EXPECT_EQ(status, x.status) << x.function << " argument " << next;
        if (x.passed != OK_NONE) {
          EXPECT_EQ(record.operations[3].operand1.kind, x.passed);
        }
      });
  // Guards against a run that stops early: the checks inside the callback would simply not happen
  // and the test would pass on fewer cases.
  EXPECT_EQ(next, 6u) << run.errors;
}

TEST_F(Calls, OverloadSelection) {
  const Compiled c = CompileCalls(
      "int g(int a) { }\n"
      "int g(float a) { }\n"
      "int g(int a, int b) { }\n"
      "return g(3);\nreturn g(1, 2);\nreturn g(1, 2, 3);\n");
  ASSERT_EQ(c.calls.size(), 3u) << c.run.errors;
  std::vector<uint16_t> overloads;
  FIND_FUNCTIONS_NAMED(FIND_ID(true, "g"), overloads);
  ASSERT_EQ(overloads.size(), 3u);
  // The list is in the order of declaration: [0] is g(int), [1] g(float) and [2] g(int, int). For
  // g(3) the two one-parameter functions compete, and for g(1, 2) the number of arguments leaves
  // just the third.
  EXPECT_EQ(c.calls[0].operations[2].operand3.value, overloads[0]);  // 70 beats 50
  EXPECT_EQ(c.calls[1].operations[2].operand3.value, overloads[2]);
  EXPECT_EQ(c.statuses[2], 157);
  // The score depends on the order of the two types: byte and word give 65 but word and byte 40,
  // byte and float 50 but float and byte 45. Swapping the arguments of OVERLOAD_SCORE would
  // therefore change which overload wins. A pointer against a plain byte scores 0.
  EXPECT_EQ(OVERLOAD_SCORE(TC_FLOAT, TC_FLOAT), 80);
  EXPECT_EQ(OVERLOAD_SCORE(TC_FLOAT, TC_BYTE), 45);
  EXPECT_EQ(OVERLOAD_SCORE(TC_BYTE, TC_FLOAT), 50);
  EXPECT_EQ(OVERLOAD_SCORE(TC_BYTE, TC_WORD), 65);
  EXPECT_EQ(OVERLOAD_SCORE(TC_WORD, TC_BYTE), 40);
  EXPECT_EQ(OVERLOAD_SCORE(TC_BYTE, TC_SBYTE), 65);
  EXPECT_EQ(OVERLOAD_SCORE(TC_SBYTE, TC_BYTE), 60);
  EXPECT_EQ(OVERLOAD_SCORE(TC_BYTE_POINTER, TC_BYTE), 0);
}

namespace {
int handled = 0;
uint8_t handled_count = 0;
// Counts its runs and keeps the argument count of the latest one. It must leave a result in the
// record, as the call parser expects of a built-in.
void Handler(EXPR_RECORD& record, OPERAND_RECORD*, uint8_t count, uint16_t) {
  ++handled;
  handled_count = count;
  EMIT_RESULT_IN_W(record, TC_BYTE);
}
}  // namespace

TEST_F(Calls, BuiltinCallsReachTheirHandler) {
  BUILTIN_REGISTRATION r;
  r.name = "DELAY_MS", r.handler = Handler, r.count_code = 0x21;
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, r);
  // The record is reused, so OPT keeps the same handler and differs in name and count code.
  r.name = "OPT", r.count_code = 16;
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, r);
  handled = 0;
  const Compiled c = CompileCalls(
      "int delay_ms(int a) { }\n"
      "return Delay_Ms(5);\nreturn delay_ms(5, 6);\nreturn delay_ms();\nreturn opt();\nreturn opt(1, 2);\n");
  // DELAY_MS takes one or two arguments and gives 89 for none; the spelling Delay_Ms shows that
  // case does not matter. OPT accepts an empty list, while its second argument gives 49.
  const std::vector<uint8_t> expected = {STATUS_NO_ERROR, STATUS_NO_ERROR, 89, STATUS_NO_ERROR, 49};
  EXPECT_EQ(c.statuses, expected) << c.run.errors;
  // A user function of the name does not replace the built-in; with too
  // many arguments the handler has run when the ")" is missed.
  EXPECT_EQ(handled, 4);
  // Left by opt(1, 2), the last call: one argument had been read when the handler ran.
  EXPECT_EQ(handled_count, 1);
}

TEST_F(Calls, CallsThroughPointersAndTheirTargets) {
  // 777 is just a value that is easy to recognise; it has to turn up again as the offset of the
  // call's third operand.
  CallHooks().goto_pointer_routine = [] { return uint16_t(777); };
  const HeadRun run = ReadHeads("int (*fp)(int a);\nint add(int x) { }\nreturn fp(9);\n", 1, [](uint16_t name) {
    const uint16_t fp = LOOKUP_SYMBOL(name);
    const uint16_t signature = ENTRY(fp).type;
    // Taking the address is what makes add a possible target; without it NEXT_POINTER_TARGET below
    // would not find the function.
    TAKE_FUNCTION_ADDRESS(LOOKUP_SYMBOL(FIND_ID(true, "add")));
    EXPR_RECORD record;
    // No blank operation is added here, so the load of the pointer is operation 1 and FUNCTION
    // operation 2.
    EXPR_INIT(record);
    uint8_t status = STATUS_NO_ERROR;
    PARSE_POINTER_CALL(record, OPERAND_VAR(fp, signature), signature, status);
    ASSERT_EQ(status, STATUS_NO_ERROR) << Dump(record);
    EXPECT_EQ(record.operations[1].op_code, OP_MOVE);  // the pointer's address into FSR
    EXPECT_EQ(record.operations[1].operand1.value, 4);
    EXPECT_EQ(record.operations[1].operand2.kind, OK_VAR_ADDRESS);
    const OP_RECORD& call = record.operations[2];
    EXPECT_EQ(call.op_code, OP_FUNCTION);
    // The third operand holds bit 1 for a call through a pointer, the dispatch routine as offset
    // and the signature as value. The call-tree walk reads the same layout to find the functions
    // that may be reached, so both sides have to change together.
    EXPECT_EQ(call.operand3.bit, 1);
    EXPECT_EQ(call.operand3.offset, 777);
    EXPECT_EQ(call.operand3.value, signature);
    EXPECT_EQ(record.operations[3].operand1.value, 9);
    // Zero starts the search; each successful step leaves the entry it found in cursor.
    uint16_t cursor = 0;
    ASSERT_TRUE(NEXT_POINTER_TARGET(cursor, TYPE_CODE(call.operand3.value)));
    EXPECT_EQ(SYMBOL_NAME_TEXT(cursor), "add");
  });
  ResetCallLinks();
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
}

TEST_F(Calls, LibraryCallEmitters) {
  const uint16_t routine = DECLARE_INTERNAL_FUNCTION(ADD_ID("@PUTCHAR_1"), TC_BYTE, 1, TC_BYTE);
  EXPR_RECORD record;
  EXPR_INIT(record);
  EMIT_FUNCTION_CALL(record, ENTRY(routine).name, OPERAND_CONST(65), OPERAND_NONE(), OPERAND_NONE());
  EXPECT_EQ(Shape(record), "0:1=65 34:5=0 0:5=0 ");  // op 1 is the FUNCTION op
  EXPECT_EQ(record.operations[1].operand3.value, routine);
  // Empties the record, so that the last operation examined next belongs to the second call alone.
  EXPR_INIT(record);
  EMIT_SYMBOL_CALL(record, routine, OPERAND_NONE(), OPERAND_ADDR(20), OPERAND_CONST(1));
  EXPECT_EQ(record.operations[record.op_count].op_code, OP_MOVE);
  EXPECT_EQ(record.operations[record.op_count].operand2.value, kResultLow);
  try {
    // The identifier exists, but no function was declared under it. This emitter then throws,
    // unlike the parser, which hands back a status.
    EMIT_DEFINED_ROUTINE_CALL(record, ADD_ID("@PUTCHAR_2"), OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
    FAIL() << "no diagnostic";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 117);
    EXPECT_STREQ(e.what(), "In call_1");
  }
  // Built from a count because a string literal would end at its first zero byte.
  EXPECT_EQ(STDIO_ROUTINE_ADDRESSES(), std::string(8, '\0'));
}

namespace {
std::vector<OPERAND_RECORD> seen_arguments;
void Keep(EXPR_RECORD& record, OPERAND_RECORD* arguments, uint8_t count, uint16_t) {
  // Copies the operands so that they can be examined after the call has been parsed.
  seen_arguments.assign(arguments, arguments + count);
  EMIT_RESULT_IN_W(record, TC_WORD);
}
}  // namespace

TEST_F(Calls, LabelAndBitOffsetArgumentForms) {
  BUILTIN_REGISTRATION r;
  r.name = "LABEL_ADDRESS", r.handler = Keep, r.count_code = 251;
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, r);
  r.name = "OFFSETOFBIT", r.count_code = 250;
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, r);
  r.name = "PRINTF", r.count_code = 254;
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, r);
  std::vector<std::vector<OPERAND_RECORD>> got;
  std::vector<uint8_t> statuses;
  const HeadRun run = ReadHeads(
      "struct pair { int lo; int hi; } p;\n"
      "int f(int a) { }\n"
      "return label_address(there);\nreturn offsetofbit(p, hi);\nreturn printf(f, 3);\n"
      "return offsetofbit(p, nothing);\nreturn label_address(f);\n",
      1, [&](uint16_t name) {
        EXPR_RECORD record;
        EXPR_INIT(record);
        NEW_OP(record);
        uint8_t status = STATUS_NO_ERROR;
        // A call refused before its handler runs would otherwise show the arguments of the call
        // before it.
        seen_arguments.clear();
        PARSE_CALL(record, name, status);
        got.push_back(seen_arguments);
        statuses.push_back(status);
      });
  ASSERT_EQ(statuses.size(), 5u) << run.errors;
  EXPECT_EQ(statuses[0], STATUS_NO_ERROR);
  ASSERT_EQ(got[0].size(), 1u);
  EXPECT_EQ(got[0][0].kind, OK_LAB);
  EXPECT_NE(got[0][0].value, 0);  // a label made for the name
  EXPECT_EQ(statuses[1], STATUS_NO_ERROR) << run.errors;
  ASSERT_EQ(got[1].size(), 2u);
  // Member offsets are counted in bits: lo takes 8, so hi starts at 8.
  EXPECT_EQ(got[1][1].value, 8);  // hi lies one byte in
  EXPECT_EQ(statuses[2], STATUS_NO_ERROR);
  ASSERT_EQ(got[2].size(), 2u);
  EXPECT_EQ(got[2][0].kind, OK_LAB);  // a function name is a label for code 254
  EXPECT_EQ(statuses[3], 47);  // the member look-up's own status
  EXPECT_EQ(statuses[4], 61);
}

TEST_F(Calls, FunctionPointerParameters) {
  std::vector<uint8_t> statuses;
  std::vector<EXPR_RECORD> calls;
  const HeadRun run = ReadHeads(
      "int (*fp)(int a);\n"
      "int add(int x) { }\n"
      "int apply(int op, int v) { }\n"
      "int n;\n"
      "return apply(add, 2);\nreturn apply(n, 2);\nreturn apply(fp, 2);\n",
      1, [&](uint16_t name) {
        // The first parameter takes the pointer's signature as its type.
        const uint16_t apply = LOOKUP_SYMBOL(name);
        // Parameter entries come right after the function, so apply + 1 is op. Its declared int is
        // replaced before the arguments are parsed, because they are checked against this type.
        ENTRY(apply + 1).type = ENTRY(LOOKUP_SYMBOL(FIND_ID(true, "fp"))).type;
        EXPR_RECORD record;
        EXPR_INIT(record);
        NEW_OP(record);
        uint8_t status = STATUS_NO_ERROR;
        PARSE_CALL(record, name, status);
        calls.push_back(record);
        statuses.push_back(status);
      });
  ASSERT_EQ(statuses.size(), 3u) << run.errors;
  EXPECT_EQ(statuses[0], STATUS_NO_ERROR);
  EXPECT_EQ(calls[0].operations[3].operand1.kind, OK_LAB);
  // Passing the function's name counts as taking its address. The mark matters later: the call
  // tree considers just functions with kAttrUGate as targets of a pointer call.
  EXPECT_TRUE(ENTRY(LOOKUP_SYMBOL(FIND_ID(true, "add"))).attributes & Attr(kAttrUGate));
  EXPECT_EQ(statuses[1], 44);
  EXPECT_EQ(statuses[2], STATUS_NO_ERROR);
  EXPECT_EQ(calls[2].operations[3].operand1.kind, OK_VAR);
}

namespace {

// The argument operands of calls compiled in one run, with their statuses.
struct ArgumentRun {
  std::vector<std::vector<OPERAND_RECORD>> arguments;
  std::vector<uint8_t> statuses;
};

// Skips whatever comes before the FUNCTION operation, such as the blank one or the computing of
// arguments, and gathers the first operands up to End Func. Without a FUNCTION operation the
// result is empty. It stops at the first End Func, so it does not suit a call with another call
// among its arguments.
std::vector<OPERAND_RECORD> ArgumentsOf(const EXPR_RECORD& record) {
  std::vector<OPERAND_RECORD> arguments;
  uint16_t i = 1;
  while (i <= record.op_count && record.operations[i].op_code != OP_FUNCTION) ++i;
  for (++i; i <= record.op_count && record.operations[i].op_code != OP_END_FUNC; ++i)
    arguments.push_back(record.operations[i].operand1);
  return arguments;
}

}  // namespace

TEST_F(Calls, StringArgumentsIntoProgramMemory) {
  std::map<uint32_t, uint8_t> rom;
  uint32_t next_block = 0x1F0;
  DeclarationHooks().allocate_rom_block = [&](uint32_t words) {
    // Zero tells the caller that there is no room; blocks are handed out downwards from
    // next_block.
    if (next_block < words) return uint32_t(0);
    next_block -= words;
    return next_block;
  };
  CallHooks().rom_data_put_byte = [&](uint32_t address, uint8_t byte, uint8_t&) { rom[address] = byte; };
  ArgumentRun got;
  const HeadRun run = ReadHeads(
      "int rd(int a, int b, int c) { }\nint wr(int a, int b, int c) { }\n"
      "void show(char *s) { }\n"
      "return show(\"Hi\");\nreturn show(\"a much longer text than fits\");\n",
      1, [&](uint16_t name) {
        // The address space and the pointer parameter are set up once, at the first call, when rd,
        // wr and show have all been declared.
        if (got.statuses.empty()) {
          ADDRESSMOD_RECORD space;
          space.mode = 3;
          space.read_function = FIND_ID(true, "rd");
          space.write_function = FIND_ID(true, "wr");
          uint8_t status = STATUS_NO_ERROR;
          DEFINE_ADDRESSMOD(ADD_ID("prog"), space, status);
          ASSERT_EQ(status, STATUS_NO_ERROR);
          const uint16_t parameter = LOOKUP_SYMBOL(name) + 1;
          ENTRY(parameter).attributes |= Attr(kAttrPtr);
          ENTRY(parameter).type = MAKE_SPACE_POINTER_TYPE(FIND_ID(true, "prog"), TC_BYTE);
          next_block = 0x1F0;
        } else {
          // The second text has 28 characters and its terminating 0, 29 words in all, so a limit
          // of 8 makes the allocator return 0.
          next_block = 8;  // no room for the second text
        }
        EXPR_RECORD record;
        EXPR_INIT(record);
        NEW_OP(record);
        uint8_t status = STATUS_NO_ERROR;
        PARSE_CALL(record, name, status);
        got.arguments.push_back(ArgumentsOf(record));
        got.statuses.push_back(status);
      });
  // The hooks hold references to locals of this test and must be gone before it returns.
  DeclarationHooks().allocate_rom_block = nullptr;
  ResetCallLinks();
  ASSERT_EQ(got.statuses.size(), 2u) << run.errors;
  EXPECT_EQ(got.statuses[0], STATUS_NO_ERROR);
  ASSERT_EQ(got.arguments[0].size(), 1u);
  EXPECT_EQ(got.arguments[0][0].kind, OK_CONST);
  EXPECT_EQ(got.arguments[0][0].type, TC_DWORD);
  // "Hi" needs three words with its terminating 0, and 0x1F0 - 3 is 0x1ED. The argument is this
  // word address, while the bytes are stored at twice the address.
  EXPECT_EQ(got.arguments[0][0].value, 0x1F0 - 3);
  // One character a word, its high byte 0, the terminating 0 included.
  const std::map<uint32_t, uint8_t> expected{{2 * 0x1ED, 'H'}, {2 * 0x1ED + 1, 0}, {2 * 0x1EE, 'i'},
                                             {2 * 0x1EE + 1, 0}, {2 * 0x1EF, 0},   {2 * 0x1EF + 1, 0}};
  // Comparing the whole map also shows that the refused second call wrote nothing.
  EXPECT_EQ(rom, expected);
  EXPECT_EQ(got.statuses[1], 60);  // out of ROM
}

TEST_F(Calls, StringBufferPartsOfStatementsAndFunctions) {
  // Two statements of one function reuse the buffer; a second function has
  // its own part of it (its caller's strings stay intact while it runs).
  std::vector<std::vector<OPERAND_RECORD>> got;
  const HeadRun run = ReadHeads(
      "void one(char *s) { }\nvoid two(char *s, char *t) { }\nvoid m1(void) { }\nvoid m2(void) { }\n"
      "return two(\"ab\", \"cd\");\nreturn one(\"efg\");\nreturn one(\"hi\");\n",
      1, [&](uint16_t name) {
        DEVICE_SETTINGS().strings_in_ram = true;
        uint8_t status = STATUS_NO_ERROR;
        // got.size() is the number of calls already made: at 0 the record of m1 is opened, at 1
        // the call stays in m1, and at 2 m1 is closed and m2 opened. The part of the buffer a
        // string gets depends on the open function record.
        if (got.size() != 1) {
          if (got.size() == 2) CLOSE_FUNCTION_RECORD(0, false, status);
          OPEN_FUNCTION_RECORD(LOOKUP_SYMBOL(FIND_ID(true, got.empty() ? "m1" : "m2")), 0, 0, status, false, 0);
        }
        EXPR_RECORD record;
        EXPR_INIT(record);
        NEW_OP(record);
        PARSE_CALL(record, name, status);
        EXPECT_EQ(status, STATUS_NO_ERROR);
        got.push_back(ArgumentsOf(record));
      });
  ASSERT_EQ(got.size(), 3u) << run.errors;
  const uint16_t buffer = LOOKUP_SYMBOL(FIND_ID(false, "@STRPARAM"));
  auto offsets = [&](const std::vector<OPERAND_RECORD>& arguments) {
    std::vector<int> at;
    for (const OPERAND_RECORD& a : arguments) {
      EXPECT_EQ(a.kind, OK_VAR_ADDRESS);
      EXPECT_EQ(a.value, buffer);
      at.push_back(a.offset);
    }
    return at;
  };
  // "ab" takes bytes 0 to 2 and "cd" 3 to 5. The next statement starts again at 0 with the four
  // bytes of "efg", so m1 needs 6 at most. m2 begins at 6 and its "hi" takes three more, which
  // makes the buffer 9 bytes long.
  EXPECT_EQ(offsets(got[0]), (std::vector<int>{0, 3}));
  EXPECT_EQ(offsets(got[1]), (std::vector<int>{0}));
  EXPECT_EQ(offsets(got[2]), (std::vector<int>{6}));
  EXPECT_EQ(SYMBOL_BYTES(buffer), 9u);
}

TEST_F(Calls, VariableArgumentListForms) {
  ArgumentRun got;
  const HeadRun run = ReadHeads(
      "int8 x;\nvoid v(int8 n, ...) { }\n"
      "return v(1, );\nreturn v();\nreturn v(1, 2, x);\n",
      1, [&](uint16_t name) {
        EXPR_RECORD record;
        EXPR_INIT(record);
        NEW_OP(record);
        uint8_t status = STATUS_NO_ERROR;
        PARSE_CALL(record, name, status);
        got.arguments.push_back(ArgumentsOf(record));
        got.statuses.push_back(status);
      });
  const std::vector<uint8_t> expected = {89, 89, STATUS_NO_ERROR};
  EXPECT_EQ(got.statuses, expected) << run.errors;
  ASSERT_EQ(got.arguments.size(), 3u);
  // The named parameter n is passed as usual, and everything after it becomes a single argument,
  // the address of the list.
  ASSERT_EQ(got.arguments[2].size(), 2u);
  EXPECT_EQ(got.arguments[2][1].kind, OK_VAR_ADDRESS);  // the packed list in the buffer
  EXPECT_EQ(got.arguments[2][1].type, TC_WORD);
  EXPECT_EQ(SYMBOL_BYTES(LOOKUP_SYMBOL(FIND_ID(false, "@STRPARAM"))), 5u);  // 2 1  2 x  0
}

TEST(LcdInit, SegmentEnableBytes) {
  std::array<bool, 40> segments{};
  for (unsigned s : {0u, 7u, 8u, 21u, 39u}) segments[s] = true;
  // In this form segment s is bit s % 8 of byte s / 8: 0 and 7 give 0x81, 8 gives 0x01, 21 gives
  // 0x20 in the third byte and 39 gives 0x80 in the fifth. The fourth byte stays 0 but is still
  // present.
  EXPECT_EQ(LCD_SEGMENT_ENABLE_BYTES(2, segments), (std::vector<uint8_t>{0x81, 0x01, 0x20, 0x00, 0x80}));
  // The first driver variant: bit b stands for segments 5b .. 5b+4.
  EXPECT_EQ(LCD_SEGMENT_ENABLE_BYTES(1, segments), (std::vector<uint8_t>{0x01 | 0x02 | 0x10 | 0x80}));
  EXPECT_EQ(LCD_SEGMENT_ENABLE_BYTES(1, std::array<bool, 40>{}), (std::vector<uint8_t>{0}));
}

namespace {

// Records what the per-character form hands the library.
class PutLibrary : public BuiltinFrame {
 public:
  uint16_t function = 0;
  std::string text;
  void GEN_PUT_CONST_STRING(EXPR_RECORD& record, uint16_t function_symbol, const OPERAND_RECORD& literal,
                            uint8_t&, bool) override {
    function = function_symbol;
    // The literal operand carries the number of a string table, not the text; "?" shows up in the
    // test if no such table exists.
    const STRING_CONST_TABLE* table = FIND_STRING_CONST_TABLE(uint16_t(literal.value));
    text = table ? table->bytes : "?";
    EMIT_RESULT_IN_W(record, TC_BYTE);
  }
};

}  // namespace

TEST_F(Calls, OneByteParameterWithAStringIsCalledPerCharacter) {
  PutLibrary library;
  SetBuiltinLibrary(&library);
  const Compiled c = CompileCalls("void put(int8 c) { }\nreturn put(\"AB\");\n");
  // The library is a local object, so it is taken out before the first ASSERT, which could leave
  // the test early.
  SetBuiltinLibrary(nullptr);
  ASSERT_EQ(c.statuses.size(), 1u) << c.run.errors;
  EXPECT_EQ(c.statuses[0], STATUS_NO_ERROR);
  EXPECT_EQ(library.function, LOOKUP_SYMBOL(FIND_ID(true, "put")));
  // The length 3 includes the terminating 0, which the table keeps as part of its bytes.
  EXPECT_EQ(library.text, std::string("AB", 3));
}

namespace {
// A result naming its arguments' bytes, as MAKE16 gives it.
void JoinBytes(EXPR_RECORD& record, OPERAND_RECORD* arguments, uint8_t, uint16_t) {
  // The result refers to the argument operands instead of holding a copy, so it stays valid just
  // as long as they do.
  EMIT_OP(record, OP_MOVE_PART, OPERAND_W_TYPED(TC_WORD), arguments[0], arguments[1]);
}
}  // namespace

TEST_F(Calls, MovePartResultsKeepTheArgumentTemporaries) {
  BUILTIN_REGISTRATION r;
  r.name = "JOIN", r.handler = JoinBytes, r.count_code = 2;
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, r);
  // Arguments that are computed values, so each goes to a temporary.
  std::vector<EXPR_RECORD> calls;
  const HeadRun run = ReadHeads("int a;\nint b;\nreturn join(a + b, a - b);\n", 1, [&](uint16_t name) {
    EXPR_RECORD record;
    EXPR_INIT(record);
    NEW_OP(record);
    uint8_t status = STATUS_NO_ERROR;
    PARSE_CALL(record, name, status);
    EXPECT_EQ(status, STATUS_NO_ERROR);
    calls.push_back(record);
  });
  ASSERT_EQ(calls.size(), 1u) << run.errors;
  const OP_RECORD& last = calls[0].operations[calls[0].op_count];
  ASSERT_EQ(last.op_code, OP_MOVE_PART);
  ASSERT_EQ(last.operand2.kind, OK_DYN);
  // The result has not been used yet. If the call released these temporaries on its way out, the
  // next computed value could take them and overwrite the bytes the result still names.
  EXPECT_TRUE(TEMP_RESERVED(calls[0], last.operand2.value));
  EXPECT_TRUE(TEMP_RESERVED(calls[0], last.operand3.value));
}

TEST_F(Calls, PartsWithoutAnLcdDriverGetNoLcdSetUp) {
  ASSERT_EQ(DEVICE_DIRECT_LCD(), 0);  // PIC16F57
  INIT_STARTUP_LISTS();
  // Taken after the start-up lists are initialised, so that their own contents do not count as LCD
  // code.
  const uint16_t before = GLOBAL_INIT_CODE().op_count;
  std::array<bool, 40> segments{};
  // With all segments requested, an unchanged operation count can come only from the part having
  // no driver, not from an empty request.
  segments.fill(true);
  GEN_LCD_INIT(segments);
  EXPECT_EQ(GLOBAL_INIT_CODE().op_count, before);
}

TEST_F(Calls, ValuesWiderThanAPointedObjectGoThroughATemporary) {
  const Compiled c = CompileCalls("int32 big;\nint8 small;\nvoid takes(int16 *p) { }\n"
                                  "return takes(big);\nreturn takes(small);\n");
  ASSERT_EQ(c.calls.size(), 2u) << c.run.errors;
  const std::vector<OPERAND_RECORD> wide = ArgumentsOf(c.calls[0]), narrow = ArgumentsOf(c.calls[1]);
  ASSERT_EQ(wide.size(), 1u);
  // big has 4 bytes against the 2 of an int16, so a word temporary is passed in its place. small,
  // at 1 byte, is not wider and goes over as the variable itself.
  EXPECT_EQ(wide[0].kind, OK_DYN);
  EXPECT_EQ(wide[0].type, TC_WORD);
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_EQ(narrow[0].kind, OK_VAR);
}
