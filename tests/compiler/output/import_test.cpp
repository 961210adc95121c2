// #import of Intel HEX files written by gpasm and srec_cat, and of raw
// binary files: the program's HEX file holds exactly the imported bytes
// (srec_cmp), no code lies over them and the program still runs.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>

#include "acceptance_rig.h"
#include "output_fixture.h"
#include "pic12_parts.h"
#include "run_tool.h"

namespace outputtest {
namespace {

// An Intel HEX record with its checksum, the digits in lower case.
std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  uint8_t sum = uint8_t(data.size() + (address >> 8) + (address & 0xFF) + type);
  char text[16];
  std::snprintf(text, sizeof text, ":%02x%04x%02x", unsigned(data.size()), address, type);
  std::string line = text;
  for (uint8_t b : data) {
    std::snprintf(text, sizeof text, "%02x", b);
    line += text;
    sum = uint8_t(sum + b);
  }
  std::snprintf(text, sizeof text, "%02x\n", uint8_t(-sum));
  return line + text;
}

const char kProgram[] = "int8 r;\nvoid main() {\n  r = 0x5A;\n}\n";

class ImportTest : public OutputTest {
 protected:
  // Compiles the program with the #import line, lists it and checks that
  // the program HEX holds exactly `expected`'s bytes between the byte
  // addresses, that no list line shows code there and that the program
  // runs to its end with its result.
  void CheckImport(const std::string& import_line, const std::string& expected, uint32_t low, uint32_t high) {
    Options o;
    o.list_format = 0;
    ASSERT_EQ(Compile("#device PIC16F505\n" + import_line + "\n" + kProgram, o), 186) << Read("prog.err");
    std::string hex = Read("prog.hex"), plain;
    for (size_t at = 0; at < hex.size();) {
      const size_t end = hex.find('\n', at);
      const std::string line = hex.substr(at, end - at + 1);
      if (line[0] != ';') plain += line;
      at = end == std::string::npos ? hex.size() : end + 1;
    }
    const std::string program = dir.Write("plain.hex", plain);
    char lo[16], hi[16];
    std::snprintf(lo, sizeof lo, "0x%X", low);
    std::snprintf(hi, sizeof hi, "0x%X", high + 1);
    EXPECT_EQ(RunTool({"srec_cmp", program, "-Intel", "-crop", lo, hi, expected, "-Intel", "-crop", lo, hi},
                  dir / "cmp.txt"), 0)
        << testsupport::ReadFile(dir / "cmp.txt");
    for (uint32_t word = low / 2; word <= high / 2; ++word) {
      char address[16];
      std::snprintf(address, sizeof address, "\n%04X:", word);
      EXPECT_EQ(Read("prog.lst").find(address), std::string::npos) << "code at " << address;
    }
    pic12::ProgramWords all, words;
    std::string error;
    ASSERT_TRUE(pic12::ReadInhx8m(plain, all, error)) << error;
    const pic12::Part& part = *pic12::FindPart("16F505");
    for (const auto& [a, w] : all)
      if (a < uint32_t(part.programWords)) words[a] = w;
    pic12::RunResult result;
    ASSERT_TRUE(acceptance::RunToEnd(part, words, result, error)) << error;
    const int r = SymbolAddress(Read("prog.sym"), "r");
    ASSERT_GE(r, 0);
    EXPECT_EQ(result.ram.at(size_t(r)), 0x5A);
  }
};

TEST_F(ImportTest, HexFromGpasmInBothFormats) {
  dir.Write("d.asm", "\tprocessor 16f505\n\torg 0x180\n\tretlw 0x12\n\tretlw 0x34\n\tretlw 0xab\n\tend\n");
  for (const char* format : {"inhx8m", "inhx32"}) {
    SCOPED_TRACE(format);
    const std::string hex = dir / (std::string(format) + ".hex");
    ASSERT_EQ(RunTool({"gpasm", "-a", format, "-o", hex, dir / "d.asm"}, dir / "gpasm.txt"), 0);
    CheckImport("#import(HEX, FILE=" + hex + ")", hex, 0x300, 0x305);
    CheckImport("#import(HEX, FILE=" + hex + ", RANGE=0x181:0x181)", hex, 0x302, 0x303);
  }
}

TEST_F(ImportTest, HexFromSrecCatWithSegmentAndStartRecordsInLowerCase) {
  dir.Write("d.bin", std::string("\x01\x0A\x02\x0B\x03\x0C\x04\x0D", 8));
  const std::string made = dir / "made.hex";
  ASSERT_EQ(RunTool({"srec_cat", dir / "d.bin", "-binary", "-offset", "0x200", "-o", made, "-Intel",
                 "-execution-start-address=0x200"},
                dir / "srec.txt"),
            0);
  // A segment base of 0x100 bytes moves the data record at 0x100 to 0x200;
  // start addresses of both kinds carry no data.
  std::string text = Record(3, 0, {0, 0, 0x02, 0}) + Record(2, 0, {0x00, 0x10});
  std::string srec = testsupport::ReadFile(made);
  for (char& c : srec) c = char(std::tolower(static_cast<unsigned char>(c)));
  const size_t data = srec.find(":08");
  ASSERT_NE(data, std::string::npos) << srec;
  const std::string record = srec.substr(data, srec.find('\n', data) - data + 1);
  text += Record(0, 0x100, {1, 0x0A, 2, 0x0B, 3, 0x0C, 4, 0x0D}) + Record(2, 0, {0, 0}) +
          srec.substr(0, data) + srec.substr(data + record.size());
  const std::string hex = dir.Write("lower.hex", text);
  ASSERT_EQ(RunTool({"srec_cmp", hex, "-Intel", made, "-Intel"}, dir / "same.txt"), 0)
      << testsupport::ReadFile(dir / "same.txt");
  CheckImport("#import(HEX, FILE=" + hex + ")", made, 0x200, 0x207);
}

TEST_F(ImportTest, RawFileLandsAtTheTopOfTheHighestFreeSegment) {
  dir.Write("d.bin", std::string("\x11\x01\x22\x02\x33\x03", 6));
  const std::string expected = dir / "raw.hex";
  // 16F505: the reset word 0x3FF is kept, so the three words end at 0x3FE.
  ASSERT_EQ(RunTool({"srec_cat", dir / "d.bin", "-binary", "-offset", "0x7F8", "-o", expected, "-Intel"},
                dir / "srec.txt"),
            0);
  CheckImport("#import(RAW, FILE=" + dir / "d.bin" + ")", expected, 0x7F8, 0x7FD);
}

TEST_F(ImportTest, BadImportsAreReportedWithTheirFile) {
  dir.Write("big.bin", std::string(2100, '\x7F'));
  dir.Write("cut.hex", ":0603000012083408AB08EE\n:0603\n:00000001FF\n");
  dir.Write("sum.hex", ":0603000012083408AB08EF\n");
  dir.Write("char.hex", ":06030000120834X8AB08EE\n");
  dir.Write("notes.hex", "; nothing but a comment\n");
  dir.Write("empty.hex", "");
  dir.Write("binary.hex", std::string("\x00\xff\x7f\n\x01\x02", 6));
  struct Case {
    std::string line;
    uint16_t raise;
    std::string shown;
  };
  for (const Case& c : {Case{"#import(HEX, FILE=missing.hex)", 13, "missing.hex"},
                        Case{"#import(RAW, FILE=big.bin)", 60, "big.bin needs 1050"},
                        Case{"#import(HEX, FILE=cut.hex)", 123, "cut.hex line 2"},
                        Case{"#import(HEX, FILE=sum.hex)", 123, "sum.hex line 1"},
                        Case{"#import(HEX, FILE=char.hex)", 123, "char.hex line 1"},
                        Case{"#import(HEX, FILE=notes.hex)", 123, "notes.hex holds no HEX records"},
                        Case{"#import(HEX, FILE=empty.hex)", 123, "empty.hex holds no HEX records"},
                        Case{"#import(HEX, FILE=binary.hex)", 123, "binary.hex holds no HEX records"}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Compile("#device PIC16F505\n" + c.line + "\n" + kProgram), c.raise);
    EXPECT_NE(Read("prog.err").find(c.shown), std::string::npos) << Read("prog.err");
  }
}

// An output that cannot be written is reported with its path, fails the
// compile and leaves no partial file.
TEST_F(OutputTest, UnwritableOutputsFailWithTheirPath) {
  Options o;
  o.list_format = 0;
  std::filesystem::create_directory(dir / "prog.lst");
  EXPECT_EQ(Compile(std::string("#device PIC16F505\n") + kProgram, o), 114);
  EXPECT_NE(Read("prog.err").find("prog.lst"), std::string::npos) << Read("prog.err");
  std::filesystem::remove(dir / "prog.lst");
  std::filesystem::create_symlink("/dev/full", dir / "prog.lst");
  EXPECT_EQ(Compile(std::string("#device PIC16F505\n") + kProgram, o), 114);
  EXPECT_NE(Read("prog.err").find("prog.lst"), std::string::npos) << Read("prog.err");
  EXPECT_FALSE(std::filesystem::is_regular_file(dir / "prog.lst"));
  std::filesystem::remove(dir / "prog.lst");
  std::filesystem::remove(dir / "prog.sym");
  std::filesystem::create_directory(dir / "prog.sym");
  EXPECT_EQ(Compile(std::string("#device PIC16F505\n") + kProgram, o), 114);
  EXPECT_NE(Read("prog.err").find("prog.sym"), std::string::npos) << Read("prog.err");
}

// A folder the compile may read but not write. Permissions do not stop
// root, so the compile runs in a child process that gives root's rights
// up first; it reads the device database from a copy the child may read.
// The child's exit status is the raise code, 255 when the message does not
// name the file that failed first: the error file.
TEST_F(OutputTest, UnwritableFolderFailsTheCompile) {
  const std::string install = dir.MakeDir("install");
  std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", install + "/devices4.dat");
  Options o;
  o.list_format = 0;
  o.install_dir = install + "/";
  const std::string source = dir.Write("ro/prog.c", std::string("#device PIC16F505\n") + kProgram);
  using std::filesystem::perms;
  std::filesystem::permissions(dir.path(), perms::owner_all | perms::others_read | perms::others_exec);
  std::filesystem::permissions(dir / "ro", perms::owner_read | perms::owner_exec | perms::others_read | perms::others_exec);
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(254);
    // The message names the error file and the cause; no other file in the
    // working folder takes its lines.
    if (chdir((dir / "ro").c_str()) != 0) _exit(253);
    const uint16_t raise = CompilePath(source, o);
    _exit(message.find(dir / "ro/prog.err: Permission denied") == std::string::npos ? 255 : raise);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::filesystem::permissions(dir / "ro", perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 114);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "ro"), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace outputtest
