// The compile driver: progress codes and their order, the first error and
// the per-call reset, the linking sequence and its failures, the abort
// request, the top-level loop and function bodies.
#include <fstream>

#include "base/kx_base_diag.h"
#include "driver_fixture.h"

namespace driver_test {
namespace {

using Codes = std::vector<int32_t>;

// The requested output kinds each add a "Writing" code, and the expected list fixes their order
// between the link at 70 and the memory report at 100 to 102. Raise code 186 is what a compile
// without errors returns throughout these tests.
TEST_F(DriverTest, CleanProgramReportsEveryStepInOrder) {
  Request r;
  r.debug_type = 1;
  r.list_format = 0;
  r.options = 0x01 | 0x02 | 0x08;
  r.error_format = 1;
  const Result result = Run(kCleanProgram, r);
  EXPECT_EQ(result.raise_code, 186);
  EXPECT_EQ(result.codes, (Codes{10, 11, 0, 75, 70, 80, 90, 93, 98, 96, 91, 92, 100, 101, 102, 20, 95, 21}));
  EXPECT_EQ(Text(10), "prog.c");
  EXPECT_EQ(Text(11), "in " + dir.path() + "/");
  EXPECT_EQ(Text(0), "  ");
  EXPECT_EQ(Text(75), "Compiling:  prog.c");
  EXPECT_EQ(Text(70), "     Linking");
  EXPECT_EQ(Text(80), "     Writing prog.hex");
  EXPECT_EQ(Text(90), "     Writing prog.sym");
  EXPECT_EQ(Text(93), "     Writing prog.lst");
  EXPECT_EQ(Text(98), "     Writing prog.cod");
  EXPECT_EQ(Text(96), "     Writing prog.pjt");
  EXPECT_EQ(Text(91), "     Writing prog.TRE");
  EXPECT_EQ(Text(92), "     Writing prog.STA");
  EXPECT_EQ(Text(100), "Memory usage:");
  const std::string rom = Text(101), ram = Text(102);
  EXPECT_TRUE(rom.starts_with("          ROM=") && rom.ends_with("%")) << rom;
  EXPECT_TRUE(ram.starts_with("      RAM=") && ram.find("% - ") != std::string::npos) << ram;
  EXPECT_EQ(Text(95), "     Keeping prog.$$$");
  EXPECT_TRUE(Text(20).starts_with("Files: 1,  Statements: ")) << Text(20);
  EXPECT_TRUE(Text(21).starts_with("0 Errors,  0 Warnings,  Time: ")) << Text(21);
  // Index 13 is code 101 in the list above. Its text starts with 14 characters up to and including
  // "ROM=", so dropping those and the closing percent sign leaves the bare number: a 16-character
  // text leaves one digit.
  EXPECT_EQ(std::to_string(Reports()[13].value), rom.substr(14, rom.size() - 15));  // the ROM percentage as the value
  EXPECT_EQ(result.message, "No errors.\r\n\nMemory usage:  \r\n" + rom + "\r\n" + ram);
  EXPECT_EQ(result.file, "");
  EXPECT_EQ(result.line, 1);
  EXPECT_EQ(result.first_column, 1);
  EXPECT_EQ(result.last_column, 1);
  // The progress lines spell TRE and STA in capitals, while the files are looked up in lower case.
  for (const char* name : {"prog.hex", "prog.sym", "prog.lst", "prog.cod", "prog.pjt", "prog.tre", "prog.sta"})
    EXPECT_TRUE(Wrote(name)) << name;
  const std::string errors = testsupport::ReadFile(dir / "prog.err");
  EXPECT_NE(errors.find("No Errors"), std::string::npos) << errors;
}

// With host kind 0 the codes 75, 20 and 21 drop out. The linking, writing and memory codes still
// arrive in the same relative order.
TEST_F(DriverTest, WithoutInteractiveHostTheHostCodesStayOut) {
  Request r;
  r.host_kind = 0;
  const Result result = Run(kCleanProgram, r);
  EXPECT_EQ(result.codes, (Codes{10, 11, 0, 70, 80, 90, 100, 101, 102}));
}

TEST_F(DriverTest, MapAndCoffFilesTakeTheirCodes) {
  Request r;
  r.debug_type = 2;
  // Debug type 2 adds code 97 after the symbol file's 90. The request is then reused, so the
  // second run differs only in the two fields set again below.
  EXPECT_EQ(Run(kCleanProgram, r).codes, (Codes{10, 11, 0, 75, 70, 80, 90, 97, 100, 101, 102, 20, 21}));
  r.debug_type = 4;
  r.options = 0x10 | 0x20;  // symbol file only with a COD file
  EXPECT_EQ(Run(kCleanProgram, r).codes, (Codes{10, 11, 0, 75, 70, 80, 99, 100, 101, 102, 20, 21}));
  EXPECT_EQ(Text(99), "     Writing prog.cof");
}

TEST_F(DriverTest, ProgramFileFormatNamesOrSkipsTheProgramFile) {
  Request r;
  // Format 255 removes code 80 alone; the symbol file and the memory report still follow.
  r.program_format = 255;
  EXPECT_EQ(Run(kCleanProgram, r).codes, (Codes{10, 11, 0, 75, 70, 90, 100, 101, 102, 20, 21}));
  r.program_format = 2;
  // The output specification replaces the usual hex extension, both in the progress text and in
  // the name of the file on disk.
  r.output_spec = "bin";
  Run(kCleanProgram, r);
  EXPECT_EQ(Text(80), "     Writing prog.bin");
  EXPECT_TRUE(Wrote("prog.bin"));
}

TEST_F(DriverTest, FirstErrorComesBackAndTheNextCompileStartsClean) {
  const Result bad = Run("int x;\n");
  EXPECT_EQ(bad.raise_code, 113);
  EXPECT_EQ(bad.message, "A #DEVICE required before this line");
  EXPECT_EQ(bad.file, "prog.c");
  EXPECT_EQ(bad.line, 1);
  // An error before linking leaves out 70 and everything after it, including the statement count
  // of code 20. Only the closing error count, 21, is still sent.
  EXPECT_EQ(bad.codes, (Codes{10, 11, 0, 75, 21}));
  EXPECT_TRUE(Text(21).starts_with("1 Errors,  0 Warnings")) << Text(21);
  EXPECT_NE(testsupport::ReadFile(dir / "prog.err").find("A #DEVICE required before this line"), std::string::npos);

  const Result good = Run(kCleanProgram);
  EXPECT_EQ(good.raise_code, 186);
  EXPECT_EQ(good.file, "");
  EXPECT_EQ(good.line, 1);
}

TEST_F(DriverTest, DeclarationErrorsOfTheTopLevel) {
  struct Case {
    const char* source;
    uint16_t raise_code;
  };
  // Each source reaches the top-level loop with a different fault. The struct case is the
  // counterpart that must compile, so a struct definition followed by further declarations ends
  // with 186.
  for (const Case& c : {Case{"#device PIC16C54\nint ;\n", 22}, Case{"#device PIC16C54\nvoid ;\n", 70},
                        Case{"#device PIC16C54\nstruct s { int a; };\nint y;\nvoid main(void) {}\n", 186},
                        Case{"#device PIC16C54\nreturn;\n", 35}, Case{"#device PIC99X99\nint x;\n", 19}}) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Run(c.source).raise_code, c.raise_code);
  }
}

TEST_F(DriverTest, MissingSourceIsReportedAsAFileError) {
  Request r;
  // The path is passed on without writing a file there first. The error file is still created, and
  // takes its name from the source that could not be opened.
  const Result result = RunPath(dir / "absent.c", r);
  EXPECT_EQ(result.raise_code, 13);
  EXPECT_NE(result.message.find("File can not be opened"), std::string::npos) << result.message;
  EXPECT_TRUE(testsupport::ReadFile(dir / "absent.err").find("File can not be opened") != std::string::npos);
}

TEST_F(DriverTest, ErrorFileSpecificationAppends) {
  const std::string log = dir.Write("log.txt", "earlier\n");
  Request r;
  // The two angle brackets before the name ask for appending. If the file were opened afresh, the
  // line written above would be gone and the first expectation would fail.
  r.error_file_arg = ">>" + log;
  Run("int x;\n", r);
  const std::string text = testsupport::ReadFile(log);
  EXPECT_TRUE(text.starts_with("earlier\n")) << text;
  EXPECT_NE(text.find("A #DEVICE required"), std::string::npos) << text;
}

TEST_F(DriverTest, ExtensionSplit) {
  struct Case {
    const char *path, *base, *extension;
  };
  // A capital C marks the default for a path without a usable extension, while one that is present
  // keeps its spelling. The four letters of "cpp1" stay in the base, a dot in a directory name
  // does not count, and a trailing dot gives an empty extension rather than the default.
  for (const Case& c : {Case{"a/prog.c", "a/prog", "c"}, Case{"a/prog", "a/prog", "C"},
                        Case{"a/prog.cpp1", "a/prog.cpp1", "C"}, Case{"a.b/prog", "a.b/prog", "C"},
                        Case{"prog.", "prog", ""}}) {
    std::string base, extension;
    lusk::SPLIT_SOURCE_PATH(c.path, base, extension);
    EXPECT_EQ(base, c.base) << c.path;
    EXPECT_EQ(extension, c.extension) << c.path;
  }
}

// A program too large for the part fails in ROM allocation: the steps after
// it and the program files stay out, the symbol file is still written.
TEST_F(DriverTest, LinkStepErrorStopsTheStepsThatNeedACleanCompile) {
  std::string source = "#device PIC16C54\n#byte port = 6\nvoid main(void) {\n";
  // The stored values run from 2 to 201 and then start again at 2, so they fit in a byte and
  // neighbouring stores never repeat a value.
  for (int i = 0; i < 300; ++i) source += "  port = " + std::to_string(i % 200 + 2) + ";\n";
  const Result result = Run(source + "}\n");
  EXPECT_EQ(result.raise_code, uint16_t(lusk::kOutOfRom)) << result.message;
  Codes codes = result.codes;
  // The number of these warnings follows the number of stores, so they are removed to leave the
  // fixed step codes in their order.
  std::erase(codes, 213);  // the warnings of the stores
  EXPECT_EQ(codes, (Codes{10, 11, 0, 75, 70, 90, 21}));
  EXPECT_FALSE(Wrote("prog.hex"));
  EXPECT_TRUE(Wrote("prog.sym"));
}

TEST_F(DriverTest, UnitBuildWritesObjectAndUnitSymbols) {
  const Result result = Run("#device PIC16C54\n#export(RELOCATABLE)\nint x;\nint y = 3;\n");
  EXPECT_EQ(result.raise_code, 186) << result.message;
  // A relocatable unit has no linking step and no memory report: 94 for the object file takes the
  // place of 70 and 80. The symbol file comes after it, this time reported with its full path.
  EXPECT_EQ(result.codes, (Codes{10, 11, 0, 75, 94, 90, 21}));
  EXPECT_EQ(Text(94), "     Writing prog.o");
  EXPECT_EQ(Text(90), "     Writing " + dir.path() + "/prog.osym");
  EXPECT_TRUE(Wrote("prog.o"));
  EXPECT_TRUE(Wrote("prog.osym"));
  // The result text stays empty here, unlike the "No errors." and memory usage of a linked
  // program.
  EXPECT_EQ(result.message, "");
}

void AbortAtFirstFile(int32_t, const char*, int32_t code) {
  // Code 75 is sent before the source is compiled, and only to an interactive host, so the request
  // is raised from inside the running compile.
  if (code == 75) lusk::REQUEST_ABORT();
}

TEST_F(DriverTest, AbortRequestFromTheCallbackStopsTheCompile) {
  const std::string path = dir.Write("prog.c", kCleanProgram);
  char message[256], file[256];
  // This variable works in both directions: it carries the host kind in and the last error column
  // out. Without the interactive kind, code 75 would not be sent and the callback would never ask
  // for the abort.
  uint16_t line, first, last = kInteractiveHostKind, part, raise;
  // The arguments are filled in by hand so that the progress member can point at AbortAtFirstFile.
  // The other pointers refer to locals, which must outlive the call.
  lusk::CompileArguments a;
  a.source_path = path.c_str();
  a.install_dir = SUITE_ROOT_DIR "/";
  a.error_file_spec = "LST";
  a.out_message = message;
  a.out_file = file;
  a.out_line = &line;
  a.out_first_column = &first;
  a.host_kind_last_column = &last;
  a.out_part_id = &part;
  a.progress = AbortAtFirstFile;
  a.out_raise_code = &raise;
  lusk::RUN_COMPILE(a);
  EXPECT_EQ(raise, 156);
  EXPECT_STREQ(message, "User aborted compilation");
  // The next compile clears the request.
  const Result again = Run(kCleanProgram);
  EXPECT_EQ(again.raise_code, 186);
}

TEST_F(DriverTest, FunctionBodiesAndTheMissingReturnValue) {
  Request r;
  r.error_format = 0x4000;
  const Result result =
      Run("#device PIC16C54\nint x;\nvoid f(void);\nint g(void) { }\nvoid main(void) { ; { x = 1; } }\n", r);
  // The missing return value in g is written to the error file, yet the compile still ends with
  // 186, so it does not count as an error. The body of main also covers an empty statement and a
  // nested block.
  EXPECT_EQ(result.raise_code, 186) << result.message;
  EXPECT_NE(testsupport::ReadFile(dir / "prog.err").find("Function not void and does not return a value"),
            std::string::npos);
}

TEST_F(DriverTest, BodyWithoutClosingBraceIsAnError) {
  // The source ends while the body of main is still open, which gives 68 instead of a function
  // accepted as complete.
  EXPECT_EQ(Run("#device PIC16C54\nvoid main(void) { ;\n").raise_code, 68);
}

}  // namespace
}  // namespace driver_test

#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"

namespace driver_test {
namespace {

// Location of a variable of the last compile.
uint32_t LocationOf(const std::string& name, bool& single_bit) {
  uint8_t status = lusk::STATUS_NO_ERROR;
  // The name is turned into an identifier first, and the identifier into a symbol entry. Both
  // lookups use the tables left by the last compile, so Run must come before this.
  const uint16_t entry = lusk::FIND_VARIABLE(lusk::FIND_ID(true, name), status);
  single_bit = false;
  // Entry 0 means that no variable was found. The all-ones value lets the tests tell that apart
  // from a real location, including location 0.
  return entry ? lusk::SYMBOL_LOCATION(entry, single_bit) : 0xFFFFFFFF;
}

TEST_F(DriverTest, LocatedDataPlacesBytesAndBits) {
  const Result result = Run(
      "#device PIC16C54\n#byte port = 6\n#bit flag = 6.3\n#bit wide = 8.13\n#bit pin = port.2\n"
      "#byte after = port + 2\nint y;\nvoid main(void) {}\n");
  ASSERT_EQ(result.raise_code, 186) << result.message;
  bool bit = false;
  EXPECT_EQ(LocationOf("port", bit), 6u);
  // A bit location is the byte address times 8 plus the bit number: 6 * 8 + 3 = 51. For "wide" the
  // bit number 13 is above 7, giving 77, which is bit 5 of byte 9.
  EXPECT_EQ(LocationOf("flag", bit), 51u);
  EXPECT_TRUE(bit);
  EXPECT_EQ(LocationOf("wide", bit), 8u * 8 + 13);
  // "pin" and "after" are placed relative to "port"; the linker resolves them.
  EXPECT_NE(LocationOf("pin", bit), 0xFFFFFFFFu);
  EXPECT_NE(LocationOf("after", bit), 0xFFFFFFFFu);
}

TEST_F(DriverTest, PlacementDirectiveErrors) {
  struct Case {
    const char* source;
    uint16_t raise_code;
    const char* detail;
  };
  // The same bit number can pass or fail by how the address is given: 6.32 is accepted on a
  // constant address, while y.32 on a variable gives 29. Range messages print decimal numbers, so
  // 0x30:0x20 is reported as 48 and 32.
  for (const Case& c : {Case{"#bit b = 6.32\n", 186, ""}, Case{"#byte y = 5\n#bit b = y.32\n", 29, ""},
                        Case{"#byte y = 5\n#bit b = y + 40.1\n", 90, "40 is not 0..31"},
                        Case{"#bit b 6.3\n", 75, ""}, Case{"#byte = 6\n", 22, ""}, Case{"#byte b = ;\n", 79, ""},
                        Case{"#bit b = 6\nint x;\n", 96, ""},
                        Case{"#reserve 0x30:0x20\n", 90, "48 is not less than 32"},
                        Case{"#rom 0x100 = {1}\n", 186, ""}, Case{"#rom 0x100 = 1\n", 27, "Expecting a {"}}) {
    SCOPED_TRACE(c.source);
    // The device line goes in front because declarations before it fail with 113, and an empty
    // main follows so that the accepted cases can link.
    const Result result = Run(std::string("#device PIC16C54\n") + c.source + "void main(void) {}\n");
    EXPECT_EQ(result.raise_code, c.raise_code) << result.message;
    EXPECT_NE(testsupport::ReadFile(dir / "prog.err").find(c.detail), std::string::npos);
  }
}

}  // namespace
}  // namespace driver_test
