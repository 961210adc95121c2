// The built-in table and the built-in library frame: registration at
// #device, look-up in every letter case, the dispatch of a call to its
// handler with the failure path, the extended symbol file lines and #use.
#include <sstream>
#include <stdexcept>

#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_builtin_table.h"
#include "func_test_support.h"

using namespace func_test;

namespace {

// What the last call of Record was given. It lives outside the fixture so that a plain handler
// function can reach it, and SetUp resets it for each test.
struct Seen {
  int calls = 0;
  uint8_t count = 0;
  uint16_t variant = 0;
  int32_t first = 0;
  bool flag = false;
} seen;

// Notes its arguments in seen, with -1 as the first value when there are none, and emits one op so
// that a test can see the result arrive in the record.
void Record(EXPR_RECORD& record, OPERAND_RECORD* arguments, uint8_t count, uint16_t variant) {
  ++seen.calls;
  seen.count = count;
  seen.variant = variant;
  seen.first = count ? arguments[0].value : -1;
  seen.flag = BUILTIN_CALL_FLAG();
  EMIT_RESULT_IN_W(record, TC_BYTE);
}
// Refuse and Crash stand for the two kinds of failure a call tells apart: an Ecerror keeps its own
// code, here 87, while any other standard exception becomes internal error 36.
void Refuse(EXPR_RECORD&, OPERAND_RECORD*, uint8_t, uint16_t) { throw Ecerror(87, "BAD"); }
void Crash(EXPR_RECORD&, OPERAND_RECORD*, uint8_t, uint16_t) { throw std::runtime_error("boom"); }

// Registrations outlive a single test, so they are cleared both before the base set-up and before
// the base tear-down.
class Frame : public FunctionTest {
 protected:
  void SetUp() override {
    CLEAR_BUILTIN_REGISTRATIONS();
    seen = Seen();
    FunctionTest::SetUp();
  }
  void TearDown() override {
    CLEAR_BUILTIN_REGISTRATIONS();
    FunctionTest::TearDown();
  }
  // Puts a built-in on the list of its group, from which #device later fills the table.
  // REGISTER_BUILTIN, in contrast, writes to the table directly.
  static void Add(BuiltinGroup group, const std::string& name, BUILTIN_HANDLER handler, uint16_t code = 0,
                  uint16_t variant = 0, const std::string& kinds = "") {
    BUILTIN_REGISTRATION r;
    r.name = name, r.handler = handler, r.count_code = code, r.variant = variant, r.kinds = kinds;
    ADD_BUILTIN_REGISTRATION(group, r);
  }
  static std::string Name(uint16_t n) {
    std::string text;
    ID_NAME(BUILTIN(n).name_id, text);
    return text;
  }
};

}  // namespace

TEST_F(Frame, TableRegistersLowerCaseNamesAndCutsKinds) {
  RESET_BUILTIN_TABLE();
  // The count code 0x21 holds the fewest arguments in its low digit and the most in its high
  // digit, hence the "1 2" in the symbol file line. Of the four kind letters only three are kept.
  REGISTER_BUILTIN(Record, "DELAY_MS", 0x21, "LSLX");
  REGISTER_BUILTIN_EX(Record, "Output_A", 1, 65, "");
  REGISTER_BUILTIN(Record, "printf", 254, "");
  ASSERT_EQ(BUILTIN_COUNT(), 3);
  EXPECT_EQ(BUILTIN(1).kinds, "LSL");
  EXPECT_EQ(BUILTIN(2).variant, 65);
  EXPECT_EQ(FIND_BUILTIN(FIND_ID(true, "delay_ms")), 1);
  EXPECT_EQ(FIND_BUILTIN(FIND_ID(true, "DeLaY_Ms")), 1);  // identifiers are case-insensitive here
  std::ostringstream esym;
  WRITE_BUILTIN_ESYM_RECORDS(esym);
  EXPECT_EQ(esym.str(), "F B \"delay_ms\" 1 2\nF B \"output_a\" 1 0\nF B \"printf\" 1 255\n");
  // 49 is 0x31, which reads as 1 to 3 arguments by its two digits. The codes from 250 up have
  // ranges of their own: 254, for example, is one argument or more.
  const std::pair<uint16_t, std::pair<unsigned, unsigned>> codes[] = {
      {250, {2, 2}}, {251, {1, 1}}, {252, {1, 1}}, {253, {0, 255}}, {254, {1, 255}}, {255, {2, 2}}, {49, {1, 3}}};
  for (const auto& [code, range] : codes) {
    // Starts at 9, which is in none of the expected ranges, so a bound that is not set shows up.
    unsigned low = 9, high = 9;
    BUILTIN_COUNT_RANGE(code, low, high);
    EXPECT_EQ(std::make_pair(low, high), range) << code;
  }
}

TEST_F(Frame, FindOrAddIdTellsNewNames) {
  uint16_t id = 0, again = 0;
  uint8_t is_new = 0;
  FIND_OR_ADD_ID("@@PRINTF_U_STDOUT", id, is_new);
  EXPECT_EQ(is_new, 1);
  FIND_OR_ADD_ID("@@PRINTF_U_STDOUT", again, is_new);
  EXPECT_EQ(is_new, 0);
  EXPECT_EQ(again, id);
}

TEST_F(Frame, TableRefusesThe256thEntry) {
  RESET_BUILTIN_TABLE();
  for (int n = 1; n <= 255; ++n) REGISTER_BUILTIN(Record, "b" + std::to_string(n), 0, "");
  try {
    // The table is full at 255 entries. The next one raises 99 before anything is stored, so the
    // count stays as it was.
    REGISTER_BUILTIN(Record, "one_too_many", 0, "");
    FAIL() << "no diagnostic";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 99);
  }
  EXPECT_EQ(BUILTIN_COUNT(), 255);
}

TEST_F(Frame, DeviceRegistersTheGroupsInTheirOrder) {
  // Registered on purpose in another order than the one expected. The table lists the Misc group
  // before the String group, and inside Misc it has reset_cpu, abs and swap, whatever the order of
  // registration.
  Add(BuiltinGroup::String, "STRCPY", Record, 2);
  Add(BuiltinGroup::Misc, "SWAP", Record, 1);
  Add(BuiltinGroup::Misc, "RESET_CPU", Record, 0);
  Add(BuiltinGroup::Misc, "ABS", Record, 1);
  Add(BuiltinGroup::Eeprom, "READ_EEPROM", Record, 1);
  BUILTIN_REGISTRATION ulp;
  // A built-in whose present function returns false is left out of the table, so the look-up of
  // sleep_ulpwu below fails.
  ulp.name = "SLEEP_ULPWU", ulp.handler = Record, ulp.present = [] { return false; };
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, ulp);
  device_test::Compile("#device PIC16F57\n");
  ASSERT_EQ(BUILTIN_COUNT(), 4);
  EXPECT_EQ(Name(1), "reset_cpu");
  EXPECT_EQ(Name(2), "abs");
  EXPECT_EQ(Name(3), "swap");
  EXPECT_EQ(Name(4), "strcpy");  // no data EEPROM of type 6: no EEPROM names
  EXPECT_TRUE(Builtins().IS_BUILTIN(FIND_ID(true, "Reset_Cpu")));
  EXPECT_FALSE(Builtins().IS_BUILTIN(FIND_ID(true, "sleep_ulpwu")));
  EXPECT_GT(LIBRARY_STATE().device_line_scr, 0u);
  EXPECT_EQ(LIBRARY_STATE().putc_routine, -1);
  // A #device given again rebuilds the table from scratch.
  REGISTER_BUILTIN(Record, "from_use", 0, "");
  // Starts the table again with the three Misc names, so both from_use and strcpy are gone. The
  // argument becomes device_line_scr.
  Builtins().REGISTER_MISC_BUILTINS(5);
  EXPECT_EQ(BUILTIN_COUNT(), 3);
  EXPECT_EQ(LIBRARY_STATE().device_line_scr, 5u);
}

TEST_F(Frame, CallsReachTheHandlerWithItsVariantAndFlag) {
  RESET_BUILTIN_TABLE();
  REGISTER_BUILTIN_EX(Record, "OUTPUT_HIGH", 1, 7, "L");
  const uint16_t id = FIND_ID(true, "output_high");
  std::string kinds;
  uint8_t status = STATUS_NO_ERROR;
  EXPECT_EQ(Builtins().BUILTIN_INFO(id, kinds, status), 1);
  EXPECT_EQ(kinds, "L");
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPR_RECORD record;
  EXPR_INIT(record);
  const OPERAND_RECORD args[] = {OPERAND_CONST(42)};
  // The variant 7 comes from the table entry and the flag from this call. The handler reads the
  // flag through BUILTIN_CALL_FLAG and not as a parameter.
  Builtins().CALL_BUILTIN(record, id, args, 1, 1, status);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.variant, 7);
  EXPECT_EQ(seen.first, 42);
  EXPECT_TRUE(seen.flag);
  EXPECT_EQ(record.op_count, 1);  // the result in W
  // The flag must follow each call and not stay set from the one before.
  Builtins().CALL_BUILTIN(record, id, nullptr, 0, 0, status);
  EXPECT_FALSE(seen.flag);
  EXPECT_EQ(seen.first, -1);
  // Calling a name that is not in the table runs no handler and leaves the status alone, so
  // seen.calls stays at 2. Only BUILTIN_INFO reports such a name, with status 9.
  Builtins().CALL_BUILTIN(record, ADD_ID("not_a_builtin"), args, 1, 1, status);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  Builtins().BUILTIN_INFO(ADD_ID("not_a_builtin"), kinds, status);
  EXPECT_EQ(status, 9);
  EXPECT_TRUE(IS_BUILTIN_HANDLER(Record));
  // Crash has the right signature but is not in the table, so it does not count as a handler here.
  EXPECT_FALSE(IS_BUILTIN_HANDLER(Crash));
}

TEST_F(Frame, HandlerFailuresBecomeStatuses) {
  RESET_BUILTIN_TABLE();
  REGISTER_BUILTIN(Refuse, "refuse", 0, "");
  EXPR_RECORD record;
  EXPR_INIT(record);
  uint8_t status = STATUS_NO_ERROR;
  // The exception does not leave the call: its code becomes the status, and its text is kept for
  // the report, after "::".
  Builtins().CALL_BUILTIN(record, FIND_ID(true, "refuse"), nullptr, 1, 0, status);
  EXPECT_EQ(status, 87);
  EXPECT_NE(Reported(status).find(":: BAD"), std::string::npos);
}

TEST_F(Frame, OtherExceptionsAreInternalErrorsNamingTheBuiltin) {
  RESET_BUILTIN_TABLE();
  REGISTER_BUILTIN(Crash, "Crash_Me", 0, "");
  EXPR_RECORD record;
  EXPR_INIT(record);
  uint8_t status = STATUS_NO_ERROR;
  Builtins().CALL_BUILTIN(record, FIND_ID(true, "crash_me"), nullptr, 1, 0, status);
  EXPECT_EQ(status, 36);
  // The report uses the name as the table keeps it, in lower case, although it was registered as
  // "Crash_Me".
  EXPECT_NE(Reported(status).find("Built in call fail, crash_me"), std::string::npos);
}

TEST_F(Frame, UseDirectiveDispatchesOnItsWord) {
  std::string got;
  // The letter case of the word does not matter for the look-up, and the handler is given the word
  // in upper case. The rest is passed on as written, with the closing parenthesis still on it.
  SET_USE_HANDLER("rs232", [&](const std::string& word, const std::string& rest, uint32_t line) {
    got = word + "|" + rest + "|" + std::to_string(line);
  });
  Builtins().USE_DIRECTIVE("Rs232(BAUD=9600,XMIT=PIN_A0)", 12);
  EXPECT_EQ(got, "RS232|BAUD=9600,XMIT=PIN_A0)|12");  // the options after "("
  int heads = 0;
  // Counts the calls in a local variable, so the hook is replaced by an empty function right after
  // use. Left in place it would refer to a variable that no longer exists.
  DECLARE_DYNAMIC_HEAD_HOOK() = [&] { ++heads; };
  Builtins().USE_DIRECTIVE("dynamic_memory(whatever)", 3);
  DECLARE_DYNAMIC_HEAD_HOOK() = [] {};
  EXPECT_EQ(heads, 1);
  try {
    Builtins().USE_DIRECTIVE("foo(bar)", 1);
    FAIL() << "no diagnostic";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 88);
    EXPECT_STREQ(e.what(), "\"FOO\"");
  }
  // A null handler removes the entry, and "RS232" names the same one as the "rs232" set above. The
  // word then raises a diagnostic again.
  SET_USE_HANDLER("RS232", nullptr);
  EXPECT_THROW(Builtins().USE_DIRECTIVE("RS232(BAUD=9600)", 1), Ecerror);
}

// The integer multiply and divide exist for 1, 2 and 4 bytes: another
// width is an internal error, never an operation left out.
TEST_F(Frame, MultiplyOrDivideOfAnotherWidthIsAnInternalError) {
  for (TYPE_CODE type : {TYPE_CODE(15), TYPE_CODE(16), TYPE_CODE(19)})
    for (OP_CODE op : {OP_MUL, OP_DIV, OP_MOD}) {
      EXPR_RECORD r;
      EXPR_INIT(r);
      EMIT_OP(r, op, OPERAND_W_TYPED(type), OPERAND_CONST_TYPED(3, type), OPERAND_CONST_TYPED(5, type));
      uint8_t status = STATUS_NO_ERROR;
      // Stays 0 if the call returns normally, so a status that is only set, without an exception,
      // fails the check as well.
      int raised = 0;
      try {
        Builtins().GEN_INT_MULDIV(r, status);
      } catch (const Ecerror& e) {
        raised = e.raise_code;
      }
      EXPECT_EQ(raised, kInternalError) << int(type) << " " << int(op);
    }
}
