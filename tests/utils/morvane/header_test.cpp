// The register header generator: every identifier of the headers made for
// the built database's 12-bit and 14-bit parts against gputils' register
// files, the lines of the fixture cases, replacing a file only when asked,
// and a generated header compiled into a small program.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "gputils_check.h"
#include "morvane_fixture.h"
#include "mvgenreg.h"
#include "platform/paths.h"
#include "pic12_compile.h"
#include "platform/text.h"
#include "register_fixture.h"

namespace morvanetest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "line without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class HeaderTest : public DatabaseTest {
 protected:
  HeaderTest() : frame_([this]() -> mv::EntryList& { return list_; }) {}
  std::vector<std::string> Generate(const std::string& part) {
    EXPECT_TRUE(frame_.LoadRegisters(part));
    gen_.MakeIncludeFile(frame_, dir_.path());
    return Lines(gen_.Text(frame_));
  }
  mv::EntryList list_;
  mv::RegisterFrame frame_;
  mv::HeaderGenerator gen_;
};

TEST_F(HeaderTest, EveryIdentifierIsGputilsOwn) {
  Open();
  std::vector<std::string> parts;
  kx::ForEachDevice([&](const kx::TChipRecord& p) { return parts.push_back(p.Name()), true; },
                    kx::FamilyBit(kx::kFamily12Bit) | kx::FamilyBit(kx::kFamily14Bit));
  ASSERT_GT(parts.size(), 50u);
  const std::regex byteLine(R"(^#(byte|word) MCU_(\w+) = 0x([0-9A-F]{3,})$)");
  const std::regex bitLine(R"(^#bit    MCU_(\w+) = MCU_(\w+)\.(\d+)$)");
  size_t bytes = 0, bits = 0, checkedParts = 0;
  std::vector<std::string> unchecked;
  for (const std::string& part : parts) {
    const std::string gp = "p" + plat::LowerCase(part.substr(3));
    const devdbcheck::Header header = devdbcheck::HeaderFor(gp);
    if (header.path.empty()) continue;  // gputils has no register file for it
    ++checkedParts;
    const devdbcheck::IncFacts inc = devdbcheck::ReadInc(header.path, devdbcheck::PartSymbol(gp));
    for (const std::string& line : Generate(part)) {
      std::smatch m;
      if (std::regex_match(line, m, byteLine)) {
        const unsigned address = unsigned(std::stoul(m[3], nullptr, 16));
        auto [lo, hi] = inc.registers.equal_range(address);
        bool named = false;
        for (auto it = lo; it != hi; ++it) named |= it->second == m[2];
        // A combined pair is named after its low register in gputils only
        // for some parts: then the L register is there.
        if (m[1] == "word" && !named)
          for (auto it = lo; it != hi; ++it) named |= it->second == std::string(m[2]) + "L";
        EXPECT_TRUE(named) << part << ": " << line;
        bytes += m[1] == "byte";
      } else if (std::regex_match(line, m, bitLine)) {
        // gputils writes active-low bits as NOT_name. A name its section
        // of the register lacks (or a register without a section) cannot
        // be checked: counted apart.
        const auto section = inc.bits.find(m[2]);
        const unsigned bit = unsigned(std::stoul(m[3]));
        std::vector<unsigned> given;
        if (section != inc.bits.end())
          for (const std::string& name : {std::string(m[1]), "NOT_" + std::string(m[1])}) {
            auto [lo, hi] = section->second.equal_range(name);
            for (auto it = lo; it != hi; ++it) given.push_back(it->second);
          }
        if (given.empty()) {
          unchecked.push_back(part + ": " + line);
          continue;
        }
        EXPECT_NE(std::find(given.begin(), given.end(), bit), given.end()) << part << ": " << line;
        ++bits;
      } else {
        ADD_FAILURE() << part << ": unexpected line " << line;
      }
    }
  }
  EXPECT_GT(checkedParts, 50u);
  EXPECT_GT(bytes, 500u);
  EXPECT_GT(bits, 1000u);
  // gputils names no bits of the 16C52, 16C54B and 16CR54B ports (family
  // sections) and no PA bits of the 16C54 and 16C55/56; PA2 is a spare bit.
  EXPECT_LT(unchecked.size(), bits / 10) << unchecked.front();
}

RegisterFixture HeaderFixture(bool tmr1lLast) {
  RegisterFixture f;
  f.names = {"TMR1L", "TMR1H", "RA0", "RA1", "X", "T1", "T2", "PORTA"};
  f.categories = {"TIMER1 Timer one", "PORTS The ports"};
  kx::ByteRegister tmr1l{"TMR1L", 1, {}}, tmr1h{"TMR1H", 1, {}}, porta{"PORTA", 2, {}};
  tmr1l.bitNames = {6, 0, 0, 0, 0, 0, 0, 0};
  tmr1h.bitNames = {7, 0, 0, 0, 0, 0, 0, 0};
  porta.bitNames = {3, 4, 5, 0, 0, 0, 0, 0};  // RA0, RA1, and "X" (one character)
  f.definitions = {tmr1l, tmr1h, porta};
  if (tmr1lLast)
    f.parts = {{"PIC16TEST", 1, {{0x05, 3}, {0x0F, 2}, {0x0E, 1}}}};
  else
    f.parts = {{"PIC16TEST", 1, {{0x05, 3}, {0x0E, 1}, {0x0F, 2}}}};
  return f;
}

TEST_F(HeaderTest, LowHighPairsAndBitLines) {
  HeaderFixture(false).Write(db_);
  EXPECT_EQ(Generate("PIC16TEST"),
            (std::vector<std::string>{"#byte MCU_PORTA = 0x005", "#bit    MCU_RA0 = MCU_PORTA.0",
                                      "#bit    MCU_RA1 = MCU_PORTA.1", "#word MCU_TMR1 = 0x00E",
                                      "#byte MCU_TMR1H = 0x00F", "#bit    MCU_T2 = MCU_TMR1H.0"}));
  EXPECT_EQ(gen_.ofile, dir_ / "PIC16TEST_registers.h");
  ASSERT_EQ(gen_.cats.size(), 2u);
  EXPECT_EQ(gen_.cats[0].first, "PORTS The ports");
  EXPECT_EQ(gen_.cats[1].first, "TIMER1 Timer one");

  // The timer group unchecked: only the port's lines.
  gen_.cats[1].second = false;
  EXPECT_EQ(Lines(gen_.Text(frame_)).size(), 3u);
  gen_.cats[1].second = true;
  // No register lines: bits located by address.
  gen_.dobyte = false;
  EXPECT_EQ(Lines(gen_.Text(frame_))[0], "#bit    MCU_RA0 = 0x005.0");
  // The register name added to the bit prefix.
  gen_.dobyte = true;
  gen_.bitwantsbyte = true;
  EXPECT_EQ(Lines(gen_.Text(frame_))[1], "#bit    MCU_PORTARA0 = MCU_PORTA.0");
}

TEST_F(HeaderTest, LowRegisterInTheLastRowStandsAlone) {
  HeaderFixture(true).Write(db_);
  const std::vector<std::string> lines = Generate("PIC16TEST");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], "#byte MCU_TMR1H = 0x00F");
  EXPECT_EQ(lines[5], "#byte MCU_TMR1L = 0x00E");
  EXPECT_EQ(lines[6], "#bit    MCU_T1 = MCU_TMR1L.0");
}

TEST_F(HeaderTest, SixteenBitPartWritesWordsAndSixteenBits) {
  Open();
  const std::vector<std::string> lines = Generate("DSPIC33FJ128GP802");
  ASSERT_FALSE(lines.empty());
  int highBits = 0;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("#byte", 0), std::string::npos) << line;
    EXPECT_EQ(line.find("??"), std::string::npos) << line;
    if (line.rfind("#bit", 0) == 0 && std::stoi(line.substr(line.rfind('.') + 1)) >= 8) ++highBits;
  }
  EXPECT_GT(highBits, 0);
  EXPECT_EQ(lines[0].rfind("#word MCU_", 0), 0u) << lines[0];
}

// The file goes to the user's projects folder, else home; the browse
// button's choice replaces it.
TEST_F(HeaderTest, FolderOfTheFileAndTheBrowseButton) {
  const std::string settings = dir_ / "tesk.ini";
  EXPECT_EQ(mv::DefaultHeaderFolder(settings), plat::UserHome());
  const std::string projects = dir_.MakeDir("Projects");
  dir_.Write("tesk.ini", "[teskform]\nproject_dir=" + projects + "\n");
  EXPECT_EQ(mv::DefaultHeaderFolder(settings), projects);
  dir_.Write("tesk.ini", "[teskform]\nproject_dir=" + dir_ / "gone" + "\n");
  EXPECT_EQ(mv::DefaultHeaderFolder(settings), plat::UserHome());

  gen_.ofile = projects + "/PIC16F54_registers.h";
  dialogs_.Text(dir_ / "mine");
  gen_.Browse();
  EXPECT_EQ(gen_.ofile, dir_ / "mine.h");
  EXPECT_EQ(dialogs_.log.back(), "file: Generate Register Defines");
  dialogs_.Cancel();
  gen_.Browse();
  EXPECT_EQ(gen_.ofile, dir_ / "mine.h");
}

TEST_F(HeaderTest, ReplacingAFileIsAskedAndAtomic) {
  HeaderFixture(false).Write(db_);
  Generate("PIC16TEST");
  gen_.ofile = dir_ / "out.h";
  std::string error;
  ASSERT_TRUE(gen_.Generate(frame_, error)) << error;
  EXPECT_EQ(testsupport::ReadFile(gen_.ofile), gen_.Text(frame_));
  EXPECT_TRUE(dialogs_.log.empty());
  // Declined: the old file stays.
  dir_.Write("out.h", "old");
  dialogs_.Button(2);
  EXPECT_FALSE(gen_.Generate(frame_, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(testsupport::ReadFile(gen_.ofile), "old");
  dialogs_.Button(3);
  EXPECT_TRUE(gen_.Generate(frame_, error));
  EXPECT_EQ(testsupport::ReadFile(gen_.ofile), gen_.Text(frame_));
  // A folder that does not exist: the message names the file.
  gen_.ofile = dir_ / "none/out.h";
  EXPECT_FALSE(gen_.Generate(frame_, error));
  EXPECT_NE(error.find("out.h"), std::string::npos) << error;
}

// A generated 12-bit header in a small program: the identifiers reach the
// addresses and bits of the part (MOVWF 6, BSF 6,3).
TEST_F(HeaderTest, GeneratedBaselineHeaderCompiles) {
  Open();
  Generate("PIC16F505");
  const std::string header = gen_.Text(frame_);
  ASSERT_NE(header.find("#byte MCU_PORTB = 0x006"), std::string::npos);
  ASSERT_NE(header.find("#bit    MCU_RB3 = MCU_PORTB.3"), std::string::npos);
  testsupport::TempDir work;
  work.Write("regs.h", header);
  const pic12::CompiledProgram built = pic12::CompileWithVixc(
      work, "#include <16F505.h>\n#include \"regs.h\"\nvoid main() {\n  MCU_PORTB = 0x55;\n  MCU_RB3 = 1;\n}\n",
      {pic12::DeviceHeaderOption()});
  ASSERT_TRUE(built.ok) << built.messages;
  std::vector<uint16_t> words;
  for (const auto& [address, word] : built.words) words.push_back(word);
  auto has = [&](std::vector<uint16_t> run) {
    return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
  };
  EXPECT_TRUE(has({0xC55, 0x026})) << "MOVLW 55h, MOVWF 6";
  EXPECT_TRUE(has({0x566})) << "BSF 6,3";
}

}  // namespace
}  // namespace morvanetest
