// The file disassemblers: HEX files gpasm writes listed by our routines
// and by gpdasm agree line by line; the labels of a four-page program the
// compiler wrote mark the starts its list file shows; the listing line
// examples; HEX records as they are meant (upper addresses, lower-case
// digits, only data as data); a failure writes nothing.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "dasm_files.h"
#include "gpdasm_oracle.h"
#include "normalise.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using picdis_test::Core;
using testsupport::ReadFile;

// Our listing's lines by word address: "ADDR: WORD  text" (14-bit listing
// with addresses) or "ADDR text" (the PIC18 and PIC24 listings).
std::map<uint32_t, std::string> ListedTexts(const std::string& listing, bool withWord, uint32_t addressUnit) {
  std::map<uint32_t, std::string> texts;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = withWord ? line.find(": ") : line.find(' ');
    if (colon == std::string::npos || colon == 0) continue;
    const uint32_t address = uint32_t(std::stoul(line.substr(0, colon), nullptr, 16)) / addressUnit;
    texts[address] = withWord ? (line.size() > colon + 8 ? line.substr(colon + 8) : "") : line.substr(colon + 1);
  }
  return texts;
}

// Assembles `source` with gpasm; the HEX file's path.
std::string Assemble(const testsupport::TempDir& dir, const std::string& processor, const std::string& source) {
  const std::string asmPath = dir.Write("prog.asm", source);
  EXPECT_EQ(testsupport::RunCaptured({"gpasm", "-p", processor, "-o", dir / "prog.hex", asmPath}, dir / "gpasm.out"), 0)
      << ReadFile(dir / "gpasm.out");
  return dir / "prog.hex";
}

// gpdasm's canonical line and ours agree; CALL and GOTO targets, which we
// complete with their page bits, agree in the bits of the instruction.
void ExpectSame(Core core, uint32_t address, const std::string& ours, const picdis_test::GpdasmLine& theirs) {
  std::string a = picdis_test::CanonicalFromDecoder(core, ours), b = picdis_test::CanonicalFromGpdasm(theirs);
  static const std::regex jump(R"(^(call|goto) (\d+)$)");
  std::smatch ma, mb;
  if (core != Core::Pic18 && std::regex_match(a, ma, jump) && std::regex_match(b, mb, jump) && ma[1] == mb[1]) {
    const unsigned mask = core == Core::MidRange ? 0x7FF : (ma[1] == "call" ? 0xFF : 0x1FF);
    EXPECT_EQ(std::stoul(ma[2]) & mask, std::stoul(mb[2]) & mask) << address << ": " << ours;
    return;
  }
  EXPECT_EQ(a, b) << "word " << address << ": ours \"" << ours << "\"";
}

void CompareWithGpdasm(const std::string& processor, const std::string& source, Core core) {
  testsupport::TempDir dir;
  const std::string hex = Assemble(dir, processor, source);
  std::string error;
  const std::map<uint32_t, picdis_test::GpdasmLine> gpdasm = picdis_test::RunGpdasmOnHex(processor, hex, error);
  ASSERT_EQ(error, "");
  ASSERT_FALSE(gpdasm.empty());
  const std::string out = dir / "prog.lst";
  if (core == Core::Pic18) {
    ASSERT_TRUE(tools::DisassembleFile16(hex, out, error)) << error;
    const std::map<uint32_t, std::string> ours = ListedTexts(ReadFile(out), false, 2);
    for (const auto& [address, line] : gpdasm) {
      if (address >= 0x100000 || line.mnemonic.empty()) continue;  // configuration; second words
      const auto it = ours.find(address);
      ASSERT_NE(it, ours.end()) << address;
      // A two-word instruction stands on the line of its second word.
      const std::string text = it->second.empty() ? ours.at(address + 1) : it->second;
      ExpectSame(core, address, text, line);
    }
    return;
  }
  tools::Listing14Options options;
  options.mode14 = core == Core::MidRange;
  options.numbers = picdis::NumberFormat::Simple;
  options.labels = tools::LabelFormat::Addresses;
  ASSERT_TRUE(tools::DisassembleFile14(hex, out, options, true, error)) << error;
  const std::map<uint32_t, std::string> ours = ListedTexts(ReadFile(out), true, 1);
  for (const auto& [address, line] : gpdasm) {
    if (address >= 0x2000) continue;  // IDs and configuration: listed raw
    ASSERT_TRUE(ours.count(address)) << address;
    ExpectSame(core, address, ours.at(address), line);
  }
  for (const auto& [address, text] : ours)
    EXPECT_TRUE(address >= 0x2000 || gpdasm.count(address)) << "listed only by us: " << address << " " << text;
}

TEST(FileDisassembler, BaselineProgramAgreesWithGpdasm) {
  CompareWithGpdasm("p16f54", R"(  list p=16f54
  org 0
start:
  movlw 0x12
  iorlw 0xA5
  andlw 0x0F
  xorlw 0xFF
  retlw 3
  movwf 0x08
  clrf 0x09
  clrw
  subwf 0x0A,W
  decf 0x0B,F
  iorwf 0x0C,W
  andwf 0x0D,F
  xorwf 0x0E,W
  addwf 0x0F,F
  movf 0x10,W
  comf 0x11,F
  incf 0x12,W
  decfsz 0x13,F
  rrf 0x14,W
  rlf 0x15,F
  swapf 0x16,W
  incfsz 0x17,F
  bcf 0x06,0
  bsf 0x06,7
  btfsc 0x03,2
  btfss 0x03,0
  nop
  option
  sleep
  clrwdt
  tris 6
  call sub
  goto start
sub:
  retlw 0
  org 0x100
  goto 0x1F0
  end
)",
                    Core::Baseline);
}

TEST(FileDisassembler, ClassicMidRangeProgramAgreesWithGpdasm) {
  CompareWithGpdasm("p16f877a", R"(  list p=16f877a
  __config 0x3F72
  org 0
  goto start
  org 4
  retfie
start:
  movlw 0x12
  addlw 0x05
  sublw 0x20
  andlw 0x0F
  iorlw 0x80
  xorlw 0xFF
  retlw 0x41
  movwf 0x20
  clrf 0x21
  clrw
  subwf 0x22,W
  decf 0x23,F
  iorwf 0x24,W
  andwf 0x25,F
  xorwf 0x26,W
  addwf 0x27,F
  movf 0x28,W
  comf 0x29,F
  incf 0x2A,W
  decfsz 0x2B,F
  rrf 0x2C,W
  rlf 0x2D,F
  swapf 0x2E,W
  incfsz 0x2F,F
  bcf 0x05,0
  bsf 0x03,5
  btfsc 0x03,2
  btfss 0x0C,4
  nop
  return
  sleep
  clrwdt
  call sub
  bsf 0x0A,3
  goto far
sub:
  return
  org 0x800
far:
  goto far
  end
)",
                    Core::MidRange);
}

TEST(FileDisassembler, Pic18ProgramAgreesWithGpdasm) {
  CompareWithGpdasm("p18f452", R"(  list p=18f452
  org 0
  goto start
  org 0x18
  retfie 1
start:
  movlw 0x12
  addlw 5
  sublw 0x20
  movwf 0x20, 0
  movff 0x20, 0x121
  lfsr 1, 0x100
  call sub, 0
  rcall sub
  bra next
next:
  btfsc 0x20, 3, 0
  incf 0x21, F, 1
  decfsz 0x22, W, 0
  tblrd*+
  tblwt*-
  mullw 3
  mulwf 0x23, 0
  cpfseq 0x24, 0
  setf 0x25, 0
  negf 0x26, 1
  bnz next
  bc start
  clrwdt
  daw
  pop
  push
  reset
  sleep
sub:
  return 0
  end
)",
                    Core::Pic18);
}

// Listing lines of one image in the three number formats.
TEST(FileDisassembler, LinesOfTheThreeNumberFormats) {
  tools::Image14 image(tools::kImage14Words, 0xFFFF);
  image[0] = 0xA05;  // GOTO 5, itself a target of the GOTO at 1
  image[1] = 0xA00;
  tools::Listing14Options options;
  EXPECT_EQ(tools::Listing14(image, options), "0000: L0000: GOTO   L0005\r\n       GOTO   L0000\r\n");
  image[0] = 0xA05;
  image[1] = 0xFFFF;
  EXPECT_EQ(tools::Listing14(image, options), "0000:        GOTO   L0005\r\n");
  options.mode14 = true;
  options.labels = tools::LabelFormat::Addresses;
  const struct {
    uint16_t word;
    picdis::NumberFormat numbers;
    const char* text;
  } cases[] = {
      {0x3012, picdis::NumberFormat::C, "MOVLW  0x12"},   {0x1683, picdis::NumberFormat::C, "BSF    3,5"},
      {0x0085, picdis::NumberFormat::C, "MOVWF  5"},      {0x30A5, picdis::NumberFormat::Asm, "MOVLW  0A5h"},
      {0x300A, picdis::NumberFormat::Simple, "MOVLW  A"}, {0x3009, picdis::NumberFormat::Asm, "MOVLW  9"},
      {0x300A, picdis::NumberFormat::C, "MOVLW  0xA"},
  };
  for (const auto& c : cases) {
    tools::Image14 one(tools::kImage14Words, 0xFFFF);
    one[0x10] = c.word;
    options.numbers = c.numbers;
    const std::string word = [&] {
      char text[8];
      std::snprintf(text, sizeof text, "%04X", c.word);
      return std::string(text);
    }();
    EXPECT_EQ(tools::Listing14(one, options), "0010: " + word + "  " + c.text + "\r\n");
  }
  // The configuration word is listed raw.
  tools::Image14 config(tools::kImage14Words, 0xFFFF);
  config[0x2007] = 0x3F72;
  EXPECT_EQ(tools::Listing14(config, options), "2007: 3F72\r\n");
  // A 12-bit part's configuration word lies above its program memory (at
  // 0xFFF): data, as gpdasm lists it, not an XORLW.
  tools::Listing14Options baseline = options;
  baseline.mode14 = false;
  tools::Image14 config12(tools::kImage14Words, 0xFFFF);
  config12[0xFFF] = 0x0FD5;
  EXPECT_EQ(tools::Listing14(config12, baseline), "0FFF: 0FD5\r\n");
}

// A program of four pages compiled by Vixc: the label pass's targets, with
// their page bits from STATUS, checked against its list file and symbol
// map: the entry stubs' GOTOs reach the functions' starts, every CALL a
// stub or a function, and every function is labelled.
TEST(FileDisassembler, LabelsOfAFourPageProgramAreItsBlocks) {
  testsupport::TempDir dir;
  std::string source = "#device PIC16F57\nint8 x, y;\n";
  std::string body;
  for (int i = 0; i < 80; ++i) body += "  y += a; y ^= " + std::to_string(i % 200 + 1) + ";\n";
  for (int n = 1; n <= 3; ++n)
    source += "int8 f" + std::to_string(n) + "(int8 a) {\n" +
              (n > 1 ? "  y = f" + std::to_string(n - 1) + "(y);\n" : "") + body + "  return y;\n}\n";
  source += "void main() {\n  x = f3(3);\n  x = f1(x);\n  x = f2(x);\n}\n";
  const std::string c = dir.Write("pages.c", source);
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", c}, dir / "vixc.out"), 0)
      << ReadFile(dir / "pages.err");
  // The entry stubs: the code lines at the head of the list file, before
  // its first source line; the functions: the symbol map's ROM allocation.
  std::set<uint32_t> stubs, functions, pages;
  bool head = true;
  std::istringstream lst(ReadFile(dir / "pages.lst"));
  static const std::regex code(R"(^([0-9A-F]{4}):  \S)");
  for (std::string line; std::getline(lst, line);) {
    std::smatch m;
    if (line.rfind("....", 0) == 0) head = false;
    if (!std::regex_search(line, m, code)) continue;
    const uint32_t address = uint32_t(std::stoul(m[1], nullptr, 16));
    pages.insert(address >> 9);
    if (head) stubs.insert(address);
  }
  std::istringstream sym(ReadFile(dir / "pages.sym"));
  bool rom = false;
  for (std::string line; std::getline(sym, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "ROM Allocation:") rom = true;
    else if (line.empty()) rom = false;
    else if (rom) functions.insert(uint32_t(std::stoul(line.substr(0, 4), nullptr, 16)));
  }
  ASSERT_EQ(functions.size(), 3u) << "f1, f2 and main; f3 is called once and expanded in main";
  EXPECT_EQ(pages.size(), 4u) << "code in all four pages";
  tools::Image14 image;
  std::string error;
  ASSERT_TRUE(tools::LoadImage14(ReadFile(dir / "pages.hex"), true, image, error)) << error;
  // A stub's GOTO reaches a function; a CALL reaches a stub or a function.
  size_t jumps = 0;
  for (size_t p = 0; p < image.size(); ++p) {
    const long t = tools::JumpTarget14(image, p, false);
    if (t < 0 || image[p] == 0xFFFF) continue;
    ++jumps;
    const bool call = (image[p] & 0xF00) == 0x900;
    if (p == 0x7FF) {
      EXPECT_EQ(t, 0) << "the reset vector reaches the start-up stub";
    } else if (stubs.count(uint32_t(p)) && !call) {
      EXPECT_TRUE(functions.count(uint32_t(t))) << std::hex << "stub GOTO at " << p << " to " << t;
    } else if (call) {
      EXPECT_TRUE(stubs.count(uint32_t(t)) || functions.count(uint32_t(t)))
          << std::hex << "CALL at " << p << " to " << t;
    }
  }
  EXPECT_GE(jumps, 8u);
  const std::vector<bool> marks = tools::LabelTargets14(image, false);
  for (uint32_t f : functions) EXPECT_TRUE(marks[f]) << std::hex << "function " << f << " unlabelled";
}

// HEX records: the upper address of type 04 places PIC18 code above 64 KB
// and keeps PIC24 configuration out of program space; lower-case digits
// read; only type 00 is data.
TEST(FileDisassembler, HexRecordsAsTheyAreMeant) {
  testsupport::TempDir dir;
  const std::string pic18 = dir.Write("far.hex",
                                      ":020000040001F9\n"
                                      ":0400000012ef34f0e1\n"  // GOTO at 0x10000, lower-case digits
                                      ":0400000300003800C1\n"  // a record of another type: no data
                                      ":00000001FF\n");
  std::string error;
  ASSERT_TRUE(tools::DisassembleFile16(pic18, dir / "far.lst", error)) << error;
  const std::string listing = ReadFile(dir / "far.lst");
  EXPECT_NE(listing.find("10000 \r\n10002 GOTO"), std::string::npos) << listing.substr(listing.size() - 60);
  EXPECT_EQ(listing.find("0000 GOTO"), std::string::npos);
  EXPECT_EQ(listing.rfind("0000 NOP", 0), 0u) << "uncovered words are all ones";
  // PIC24: the configuration at program counter 0xF80000 stays out; the
  // reset GOTO stands on line 0001.
  const std::string pic24 = dir.Write("pic24.hex",
                                      ":080000000002040000000000F2\n"
                                      ":0200000401F009\n"
                                      ":04000000FFFF0000FE\n"
                                      ":00000001FF\n");
  ASSERT_TRUE(tools::DisassembleFile24(pic24, dir / "pic24.lst", error)) << error;
  EXPECT_EQ(ReadFile(dir / "pic24.lst"), "0001 GOTO    200\r\n");
}

TEST(FileDisassembler, AFailureWritesNothing) {
  testsupport::TempDir dir;
  const std::string bad = dir.Write("bad.hex", ":10000000ZZ\n");
  std::string error;
  EXPECT_FALSE(tools::DisassembleFile14(bad, dir / "out.asm", {}, true, error));
  EXPECT_EQ(error,
            "Cannot disassemble " + bad + ": line 1 is cut short or holds a character that is no hexadecimal digit");
  EXPECT_FALSE(tools::DisassembleFile16(dir / "missing.hex", dir / "out.asm", error));
  EXPECT_NE(error.find("missing.hex"), std::string::npos) << error;
  EXPECT_FALSE(tools::DisassembleFile24(bad, dir / "out.asm", error));
  EXPECT_EQ(ReadFile(dir / "out.asm"), "");
  // A binary file of any length is words from its start.
  const std::string bin = dir.Write("prog.bin", std::string("\x05\x0A\x00\x00", 4));
  ASSERT_TRUE(tools::DisassembleFile14(bin, dir / "out.asm", {}, false, error)) << error;
  EXPECT_EQ(ReadFile(dir / "out.asm"), "0000:        GOTO   L0005\r\n       NOP\r\n");
  // A listing that cannot be written names its file.
  EXPECT_FALSE(tools::DisassembleFile14(bin, dir / "none/out.asm", {}, false, error));
  EXPECT_NE(error.find(dir / "none/out.asm"), std::string::npos) << error;
}

}  // namespace
