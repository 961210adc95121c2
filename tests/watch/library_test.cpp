// The library's queries over COD and COFF files of our compiler's layout,
// written by the fixtures, and the exports of dll/vixwatch.so.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "programs.h"
#include "platform/dynlib.h"
#include "vixwatch.h"
#include "watch_library.h"

using namespace watchtest;
using watch::WatchLibrary;

namespace {

// Loads the COD version of the shared program and gives the library a RAM image with p = 7 at
// 0x20, g = 21 at 0x21 and l = 34 at 0x22. The expected values in the tests come from these three
// bytes. A failed load in SetUp keeps the test body from running.
class CodLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir.File("p.cod"), ProgramCod());
    ASSERT_EQ(lib.LoadCod(2, dir.File("p.cod")), 1);
    ram[0x20] = 7;
    ram[0x21] = 21;
    ram[0x22] = 34;
    lib.Ram().SetImage(ram, sizeof ram);
  }
  // The kind selects the key: 1 searches by file and line, 2 by list line, 3 by address. The
  // references are both input and output, so a test that chains queries sets the key again before
  // each call, while the other variables still hold the last answer.
  uint16_t Line(int kind, uint32_t& file, uint32_t& line, uint32_t& list, uint32_t& address, uint8_t& exact) {
    return lib.FindLine(uint8_t(kind), &file, &line, &list, &address, &exact);
  }
  TempDir dir;
  WatchLibrary lib;
  uint8_t ram[64] = {};
  char text[400];
};

// The file is written for version 2, so asking for 3 gives status 3 and asking for 0 gives status
// 4. A missing file gives 512, well clear of the small status codes.
TEST_F(CodLibrary, VersionChecks) {
  WatchLibrary other;
  EXPECT_EQ(other.LoadCod(3, dir.File("p.cod")), 3);
  EXPECT_EQ(other.LoadCod(0, dir.File("p.cod")), 4);
  EXPECT_EQ(other.GetFileName(0, text), 0);  // the tables are there, the flag is not
  EXPECT_EQ(other.LoadCod(2, dir.File("missing.cod")), 2 * 256);
  uint32_t a = 0, b = 0;
  lib.DebuggerIo(&a, &b);
  EXPECT_EQ(a, 0x11223344u);
  EXPECT_EQ(b, 0x55667788u);
}

// Format 1 of the compiler record has five settings bytes before the I/O
// locations, format 2 nine.
TEST_F(CodLibrary, IoLocationsFollowTheSettingsOfTheRecordsFormat) {
  // The two formats differ by four settings bytes, so reading one with the other's size would
  // start four bytes off and return other values than the ones written here.
  WriteBytes(dir.File("old.cod"), ProgramCod(1));
  WatchLibrary old;
  ASSERT_EQ(old.LoadCod(1, dir.File("old.cod")), 1);
  uint32_t a = 0, b = 0;
  old.DebuggerIo(&a, &b);
  EXPECT_EQ(a, 0x11223344u);
  EXPECT_EQ(b, 0x55667788u);
}

// Kind 1 lists the globals, 2 the locals with their function and 8 the defines. A file number past
// the end gives 4 and also empties the buffer, which still held "lib.h".
TEST_F(CodLibrary, FileNamesAndSymbolLists) {
  ASSERT_EQ(lib.GetFileName(1, text), 1);
  EXPECT_STREQ(text, "lib.h");
  EXPECT_EQ(lib.GetFileName(2, text), 4);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(lib.GetSymbolList(0, 0, 1, text, sizeof text), 1);
  EXPECT_STREQ(text, "g\r\n??x\r\n");
  EXPECT_EQ(lib.GetSymbolList(0, 5, 2, text, sizeof text), 1);
  EXPECT_STREQ(text, "p (Local to f)\r\nl (Local to main)\r\n");
  EXPECT_EQ(lib.GetSymbolList(0, 5, 8, text, sizeof text), 1);
  EXPECT_STREQ(text, "#define TEN  10\r\n");
  // Four bytes hold "g", CR, LF and the terminator. The next name does not fit, so the list stops
  // after a whole line and the status is 5 instead of 1.
  EXPECT_EQ(lib.GetSymbolList(0, 0, 1, text, 4), 5);
  EXPECT_STREQ(text, "g\r\n");
}

TEST_F(CodLibrary, LineQueries) {
  uint32_t file = 0, line = 3, list = 0, address = 9;
  uint8_t exact = 0;
  ASSERT_EQ(Line(1, file, line, list, address, exact), 1);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(list, 3u);
  EXPECT_EQ(exact, 1);
  line = 8;  // between two lines with code
  ASSERT_EQ(Line(1, file, line, list, address, exact), 1);
  EXPECT_EQ(address, 4u);
  EXPECT_EQ(exact, 0);
  line = 99;
  EXPECT_EQ(Line(1, file, line, list, address, exact), 4);
  // The failed query resets the address, which held 4 from the query before.
  EXPECT_EQ(address, 0u);
  list = 7;  // a list line without code
  ASSERT_EQ(Line(2, file, line, list, address, exact), 1);
  EXPECT_EQ(address, 4u);
  EXPECT_EQ(line, 9u);
  EXPECT_EQ(exact, 0);
  address = 3;  // inside the instructions of line 6
  ASSERT_EQ(Line(3, file, line, list, address, exact), 1);
  EXPECT_EQ(line, 6u);
  EXPECT_EQ(list, 6u);
  EXPECT_EQ(exact, 1);
  address = 8;
  ASSERT_EQ(Line(3, file, line, list, address, exact), 1);
  EXPECT_EQ(file, 1u);
  EXPECT_EQ(line, 2u);
  address = 9;
  EXPECT_EQ(Line(3, file, line, list, address, exact), 4);
  // An unknown kind gives 0 for a COD file; the COFF test below expects 4 for the same mistake.
  EXPECT_EQ(Line(4, file, line, list, address, exact), 0);
}

// FindFunction takes a code address, while Evaluate takes a file and a source line. That is why 5
// means f in the first (addresses 4 to 6) and main in the second, where l is visible.
TEST_F(CodLibrary, FunctionsScopesAndStack) {
  uint32_t end = 0;
  char name[256], info[40];
  ASSERT_EQ(lib.FindFunction(5, &end, name, info), 1);
  EXPECT_STREQ(name, "f");
  EXPECT_EQ(end, 6u);
  EXPECT_STREQ(info, "*((int16 *)_return_)");
  ASSERT_EQ(lib.FindFunction(2, &end, name, info), 1);
  EXPECT_STREQ(name, "main");
  EXPECT_STREQ(info, "*((int8 *)_return_)");
  // An address beyond the known functions still gives status 1, with "@cinit" as the name.
  ASSERT_EQ(lib.FindFunction(100, &end, name, info), 1);
  EXPECT_STREQ(name, "@cinit");
  uint32_t address = 0;
  EXPECT_EQ(lib.GetFunctionAddr("f", &address), 1);
  EXPECT_EQ(address, 4u);
  EXPECT_EQ(lib.GetFunctionParameters("f", text, sizeof text), 1);
  EXPECT_STREQ(text, "p,");
  EXPECT_EQ(lib.ReturnTypeCode("f"), 2);
  EXPECT_EQ(lib.GetFunctionReturnType("f"), 1);

  EXPECT_EQ(lib.Evaluate(0, 5, "l", text, sizeof text, 0), 1);
  EXPECT_STREQ(text, "34");
  // The status stays 1 for a failed expression, and the error arrives as text. A caller has to
  // look at the text to tell a value from an error.
  EXPECT_EQ(lib.Evaluate(0, 11, "l", text, sizeof text, 0), 1);  // f's scope: no l there
  EXPECT_STREQ(text, "ERROR #12 : Undefined identifier");
  EXPECT_EQ(lib.Evaluate(0, 5, "TEN + g", text, sizeof text, 0), 1);
  EXPECT_STREQ(text, "31");

  uint32_t stack[2] = {1, 8};
  // f(7) shows the value of parameter p, read from RAM address 0x20, so the result depends on the
  // image set in SetUp.
  EXPECT_EQ(lib.InterpretStack(5, 2, stack, text, sizeof text), 1);
  EXPECT_STREQ(text, "f(7)\r\nmain()isr() Interrupt\r\nmain()");
  EXPECT_EQ(lib.InterpretStack(50, 0, stack, text, sizeof text), 1);
  EXPECT_STREQ(text, "Code outside all functions\r\n");
}

TEST_F(CodLibrary, AddedDefinesExpand) {
  EXPECT_EQ(lib.AddDefine("SQR(a)", "((a)*(a))", text), 1);
  EXPECT_STREQ(text, "");
  // int8 times int8 stays 8 bits wide, as on the target (21 * 21 = 441).
  EXPECT_EQ(lib.Evaluate(0, 5, "SQR(g)", text, sizeof text, 0), 1);
  // 441 does not fit in 8 bits: 441 - 256 = 185 is what remains. The cast in the next call widens
  // the operands, and the full 441 comes back.
  EXPECT_STREQ(text, std::to_string(uint8_t(21 * 21)).c_str());
  EXPECT_EQ(lib.Evaluate(0, 5, "SQR((int16)g)", text, sizeof text, 0), 1);
  EXPECT_STREQ(text, "441");
  // A define with an empty body is accepted but does not appear in the list, which shows only TEN
  // and SQR.
  lib.AddDefine("ONE", "", text);
  EXPECT_EQ(lib.GetSymbolList(0, 0, 8, text, sizeof text), 1);
  EXPECT_STREQ(text, "#define TEN  10\r\n#define SQR  (a) ((a)*(a))\r\n");
}

// Each query has to answer 0 before a file is loaded, and again after a load that failed. The bad
// file gives 0x9000, and the two queries after it show that it left nothing usable behind.
TEST(WatchLibraryState, NothingLoadedAnswersZero) {
  WatchLibrary lib;
  char text[64];
  uint32_t v = 0;
  uint8_t exact = 0;
  EXPECT_EQ(lib.GetFileName(0, text), 0);
  EXPECT_EQ(lib.GetSymbolList(0, 0, 1, text, sizeof text), 0);
  EXPECT_EQ(lib.Evaluate(0, 0, "1", text, sizeof text, 0), 0);
  EXPECT_EQ(lib.AddDefine("A", "1", text), 0);
  EXPECT_EQ(lib.InterpretStack(0, 0, nullptr, text, sizeof text), 0);
  EXPECT_EQ(lib.FindFunction(0, &v, text, text), 0);
  EXPECT_EQ(lib.FindLine(1, &v, &v, &v, &v, &exact), 0);
  EXPECT_EQ(lib.GetFunctionAddr("main", &v), 0);
  EXPECT_EQ(lib.GetFunctionParameters("main", text, sizeof text), 0);
  EXPECT_EQ(lib.GetFunctionReturnType("main"), 0);
  TempDir dir;
  WriteText(dir.File("bad.cof"), "not a coff file at all");
  EXPECT_EQ(lib.LoadCoff(dir.File("bad.cof")), 0x9000);
  EXPECT_EQ(lib.GetFileName(0, text), 0);
  EXPECT_EQ(lib.FindLine(3, &v, &v, &v, &v, &exact), 0);
}

class CoffLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir.File("p.cof"), ProgramCoff().Build());
    ASSERT_EQ(lib.LoadCoff(dir.File("p.cof")), 1);
    ram[0x20] = 7;
    ram[0x21] = 21;
    lib.Ram().SetImage(ram, sizeof ram);
  }
  TempDir dir;
  WatchLibrary lib;
  uint8_t ram[64] = {};
  char text[400];
};

TEST_F(CoffLibrary, FilesFunctionsAndLines) {
  // main.c and MAIN.C count as one file, so lib.h has number 1 although it is the third file
  // symbol, and number 2 does not exist.
  ASSERT_EQ(lib.GetFileName(1, text), 1);
  EXPECT_STREQ(text, "lib.h");
  EXPECT_EQ(lib.GetFileName(2, text), 4);
  uint32_t end = 0, address = 0;
  char name[256], info[40];
  ASSERT_EQ(lib.FindFunction(5, &end, name, info), 1);
  EXPECT_STREQ(name, "f");
  EXPECT_EQ(end, 6u);
  EXPECT_STREQ(info, "");
  // The status is 1 with an empty name, so callers have to check the name too. Looking up the same
  // function by name gives 4.
  ASSERT_EQ(lib.FindFunction(20, &end, name, info), 1);  // no ".ef": never found
  EXPECT_STREQ(name, "");
  EXPECT_EQ(lib.GetFunctionAddr("f", &address), 1);
  EXPECT_EQ(address, 4u);
  EXPECT_EQ(lib.GetFunctionAddr("nofn", &address), 4);

  uint32_t file = 0, line = 5, list = 0;
  uint8_t exact = 0;
  address = 0;
  ASSERT_EQ(lib.FindLine(1, &file, &line, &list, &address, &exact), 1);
  EXPECT_EQ(address, 1u);  // the lower of two addresses of line 5
  EXPECT_EQ(list, 5u);
  address = 2;
  ASSERT_EQ(lib.FindLine(3, &file, &line, &list, &address, &exact), 1);
  EXPECT_EQ(line, 5u);
  EXPECT_EQ(list, 6u);
  EXPECT_EQ(exact, 1);
  address = 3;  // between two entries: the lower one's line
  ASSERT_EQ(lib.FindLine(3, &file, &line, &list, &address, &exact), 1);
  EXPECT_EQ(line, 5u);
  EXPECT_EQ(exact, 0);
  list = 7;
  ASSERT_EQ(lib.FindLine(2, &file, &line, &list, &address, &exact), 1);
  EXPECT_EQ(address, 4u);
  EXPECT_EQ(line, 9u);
  EXPECT_EQ(exact, 0);
  file = 1;
  line = 2;
  ASSERT_EQ(lib.FindLine(1, &file, &line, &list, &address, &exact), 1);
  EXPECT_EQ(address, 5u);
  file = 0;
  line = 4;
  ASSERT_EQ(lib.FindLine(1, &file, &line, &list, &address, &exact), 1);
  EXPECT_EQ(address, 1u);
  EXPECT_EQ(exact, 0);
  line = 11;
  EXPECT_EQ(lib.FindLine(1, &file, &line, &list, &address, &exact), 4);
  EXPECT_EQ(lib.FindLine(7, &file, &line, &list, &address, &exact), 4);
}

TEST_F(CoffLibrary, ScopeStackAndDefines) {
  EXPECT_EQ(lib.Evaluate(0, 10, "p + g", text, sizeof text, 0), 1);
  EXPECT_STREQ(text, "28");
  EXPECT_EQ(lib.Evaluate(0, 10, "TEN * 2", text, sizeof text, 0), 1);
  EXPECT_STREQ(text, "20");
  // The only stack entry is 40, printed as 0x28 in the last line. The "main()" line therefore
  // comes from the current address in f and not from the stack.
  uint32_t stack[1] = {40};
  EXPECT_EQ(lib.InterpretStack(5, 1, stack, text, sizeof text), 1);
  EXPECT_STREQ(text, "f(7)\r\nmain() Interrupt\r\nCode 0x28 is outside all functions\r\n");
  EXPECT_EQ(lib.InterpretStack(5, 1, stack, text, 10), 5);
  // Both start at 1 to show that the call writes zeros for a COFF file and does not leave them
  // untouched.
  uint32_t a = 1, b = 1;
  lib.DebuggerIo(&a, &b);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
}

// Source lines still resolve without the extension block. List lines give 4 and the stack gives 6,
// while the list of defines succeeds and is empty.
TEST(CoffLibraryPlain, WithoutExtensionBlock) {
  CoffBuilder b = ProgramCoff();
  b.extension = false;
  TempDir dir;
  WriteBytes(dir.File("p.cof"), b.Build());
  WatchLibrary lib;
  ASSERT_EQ(lib.LoadCoff(dir.File("p.cof")), 1);
  uint32_t file = 0, line = 5, list = 0, address = 0;
  uint8_t exact = 0;
  ASSERT_EQ(lib.FindLine(1, &file, &line, &list, &address, &exact), 1);
  EXPECT_EQ(address, 1u);
  EXPECT_EQ(lib.FindLine(2, &file, &line, &list, &address, &exact), 4);
  char text[64];
  EXPECT_EQ(lib.InterpretStack(5, 0, nullptr, text, sizeof text), 6);
  EXPECT_EQ(lib.GetSymbolList(0, 0, 8, text, sizeof text), 1);
  EXPECT_STREQ(text, "");
}

TEST(VixwatchExports, LoadAndEvaluateThroughTheLibrary) {
  plat::DynamicLibrary so;
  ASSERT_TRUE(so.Open(std::string(SUITE_ROOT_DIR) + "/dll/vixwatch.so")) << so.Error();
  for (const char* name :
       {"VIXWATCH_LOAD_COFF", "VIXWATCH_LOAD_COD", "VIXWATCH_GET_FILENAME", "VIXWATCH_GET_SYMBOL_LIST",
        "VIXWATCH_EVALUATE", "VIXWATCH_EVALUATE2", "VIXWATCH_ADD_DEFINE", "VIXWATCH_INTERPRET_STACK",
        "VIXWATCH_INTERPRET_STACK2", "VIXWATCH_FIND_FUNCTION", "VIXWATCH_FIND_LINE", "VIXWATCH_DEBUGGER_IO",
        "VIXWATCH_GET_FUNCTION_ADDR", "VIXWATCH_GET_FUNCTION_PARAMETERS", "VIXWATCH_GET_FUNCTION_RETURNTYPE"})
    EXPECT_NE(so.Symbol(name), nullptr) << name;
  // decltype takes the signatures from the header without calling the functions, so a changed
  // export changes these casts with it. `so` has to stay open for as long as the pointers are
  // used.
  auto load = reinterpret_cast<decltype(&VIXWATCH_LOAD_COD)>(so.Symbol("VIXWATCH_LOAD_COD"));
  auto evaluate2 = reinterpret_cast<decltype(&VIXWATCH_EVALUATE2)>(so.Symbol("VIXWATCH_EVALUATE2"));
  auto evaluate = reinterpret_cast<decltype(&VIXWATCH_EVALUATE)>(so.Symbol("VIXWATCH_EVALUATE"));
  char out[32];
  // The exports take no handle, so this call has to come before the load to see the answer for
  // nothing loaded.
  EXPECT_EQ(evaluate(0, 0, "1", out, sizeof out, 0, nullptr, 0), 0);
  TempDir dir;
  WriteBytes(dir.File("p.cod"), ProgramCod());
  ASSERT_EQ(load(0x10002, dir.File("p.cod").c_str()), 1);  // only the low 16 bits count
  uint8_t ram[64] = {};
  ram[0x21] = 200;
  // A lambda without captures converts to a plain function pointer, so the RAM array has to travel
  // through `user`. g is 200 here, and 200 + 300 = 500 shows that the sum is not cut to 8 bits.
  auto read = [](void* user, uint16_t address, uint16_t, uint8_t** data) {
    *data = static_cast<uint8_t*>(user) + address;
    return true;
  };
  EXPECT_EQ(evaluate2(0, 5, "g + 300", out, sizeof out, 0, read, ram), 1);
  EXPECT_STREQ(out, "500");
  // Output bounded by the caller's size, and invalid input is text, not a result.
  EXPECT_EQ(evaluate(0, 5, "g +", out, 8, 0, ram, sizeof ram), 1);
  EXPECT_STREQ(out, "ERROR #");
  EXPECT_EQ(evaluate(0, 5, nullptr, out, sizeof out, 0, ram, sizeof ram), 1);
}

}  // namespace
