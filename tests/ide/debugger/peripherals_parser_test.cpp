// The peripheral description parser: the format's worked example as a
// golden text, and its edge cases as one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "peripherals_parser.h"

namespace {

// Image bytes by address.
std::vector<uint8_t> Image(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  // Bytes not listed read 0. Addresses must lie below 0x200, as the assignment below has no bounds
  // check.
  std::vector<uint8_t> image(0x200, 0);
  for (const auto& [address, value] : bytes) image[address] = value;
  return image;
}

TEST(PeripheralsParser, WorkedExample) {
  // 0x8D is 10001101, so bit 7 is 1 and GIE shows the name given for 1. T0IF is tagged PIC18,
  // which is not among the tags passed in, so it gives no line.
  std::vector<std::string> lines = {":INTCON,0B,FF(PIC16)", "!GIE,INTCON.7", "0:disabled", "1:enabled",
                                    "!T0IF,INTCON.2(PIC18)"};
  // Old content must be replaced, not appended to.
  std::vector<std::string> output = {"old"};
  std::string error;
  ASSERT_TRUE(dbg::DescribePeripherals(Image({{0x0B, 0x8D}}), {"PIC16", "TIM1"}, lines, output, error)) << error;
  EXPECT_EQ(output, (std::vector<std::string>{"INTCON     0B    10001101   0x8D  ", "", "",
                                               "GIE        0B.7            1   enabled"}));
}

TEST(PeripheralsParser, EdgeCases) {
  // Each row runs with the single tag PIC16. The number after the colon in an item is a bit count:
  // R.0:3 takes the low three bits of 0x9D, 101, which is 5. In R.4:2,R.0 the first item gives 01
  // in two bits and R.0 adds a 1 above them, again 5. A mask only turns bits of the pattern into
  // X: 0x55 under F0 is 0101XXXX, while the hexadecimal column keeps 0x55.
  struct Row {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> registers, groups;  // the lines before and after the two empty ones
  } rows[] = {
      {"a register defined twice keeps the last applying line, listed where it was first made",
       {":A,10,FF", ":B,11,0F", ":A,12,F0(PIC16)", ":A,13,FF(PIC18)"},
       {"A          12    0101XXXX   0x55  ", "B          11    XXXX0010   0x22  "},
       {}},
      {"a group listed twice keeps the last items; its names accumulate",
       {":R,0B,FF", "!G,R.0", "0:zero", "!G,R.4:2(!PIC18)", "1:one", "!G,R.7(PIC18)", "2:two"},
       {"R          0B    10011101   0x9D  "},
       {"G          0B.4-6          1   one"}},
      {"the first item lands in the lowest bits", {":R,0B,FF", "!G,R.4:2,R.0"}, {"R          0B    10011101   0x9D  "},
       {"G          0B.4-6,0B.0     5   "}},
      {"a value beyond the names shows none; blank lines keep the run open",
       {":R,0B,FF", "!G,R.0:3", "", "0:zero", "// only a comment", "1:one"}, {"R          0B    10011101   0x9D  "},
       {"G          0B.0-3          5   "}},
      {"a register line closes the run", {":R,0B,FF", "!G,R.0", ":S,0C,FF", "1:one"},
       {"R          0B    10011101   0x9D  ", "S          0C    00000000   0x00  "}, {"G          0B.0            1   "}},
      {"lower-case hexadecimal is no address; a mask ends at its tag", {":R,0b,FF", ":S,0B,0F(PIC16)"},
       {"S          0B    XXXX1101   0x9D  "}, {}},
      {"items of unknown registers are dropped", {":R,0B,FF", "!G,Q.1,R.2"}, {"R          0B    10011101   0x9D  "},
       {"G          0B.2            1   "}},
      {"malformed lines are skipped",
       {":R0B", ":,0B,FF", ":R,0B,FF(PIC16", "!G", "!G,.1", "!G,R.", "!H,R.1(PIC16", "text outside a run"}, {}, {}},
      {"a register past the image reads 0", {":R,FFFF,FF"}, {"R          FFFF  00000000   0x00  "}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A copy, because the parser cuts comments out of the lines it is given.
    std::vector<std::string> lines = row.lines, output;
    std::string error;
    // The call must succeed even for rows of malformed lines, which are skipped without an error.
    ASSERT_TRUE(dbg::DescribePeripherals(Image({{0x0B, 0x9D}, {0x10, 0x33}, {0x11, 0x22}, {0x12, 0x55}}),
                                         {"PIC16"}, lines, output, error))
        << error;
    // The two empty lines stand between registers and groups even if both are empty, so the
    // malformed row still expects exactly two lines.
    std::vector<std::string> expected = row.registers;
    expected.insert(expected.end(), {"", ""});
    expected.insert(expected.end(), row.groups.begin(), row.groups.end());
    EXPECT_EQ(output, expected);
  }
}

// Unlike a malformed register or group line, a value name without a number fails the whole call.
// Blanks around the number and the name are accepted, so the line for 1 passes and x is the one
// reported.
TEST(PeripheralsParser, ValueNamesNeedDecimalNumbers) {
  std::vector<std::string> lines = {":R,0B,FF", "!G,R.0", " 1 : one  // cut", "x:two"}, output;
  std::string error;
  EXPECT_FALSE(dbg::DescribePeripherals(Image({}), {}, lines, output, error));
  EXPECT_EQ(error, "'x' is not a valid integer value");
  EXPECT_EQ(lines[2], " 1 : one  ") << "comments are cut in place";
}

TEST(PeripheralsParser, Helpers) {
  // A column pads its text but does not cut it: abcdef overruns its width of 3, and one blank
  // separates it from the next column.
  EXPECT_EQ(dbg::PadColumns({{3, "abcdef"}, {4, "x"}}), "abcdef x   ");
  // An empty column of width 0 still leaves its separator, hence the leading blank.
  EXPECT_EQ(dbg::PadColumns({{0, ""}, {2, "a"}}), " a ");
  EXPECT_EQ(dbg::BitPatternText(0xA5, 0xF0), "1010XXXX");
  // Blanks inside the text go too, not just those at the ends.
  EXPECT_EQ(dbg::StripBlanks(" a b\tc\r\n"), "abc");
  uint32_t v = 0;
  // Surrounding blanks are accepted, but lower-case digits and an empty text are not.
  EXPECT_TRUE(dbg::HexTextToInt(" 1F ", v));
  EXPECT_EQ(v, 0x1Fu);
  EXPECT_FALSE(dbg::HexTextToInt("0b", v));
  EXPECT_FALSE(dbg::HexTextToInt("", v));
}

}  // namespace

// ---- the window's sections, tags and section lines

#include "kx_dirs.h"
#include "peripherals_view.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

namespace {

// Points the directories at a temporary folder that has no sfr.txt until a test puts one there,
// while the device records come from the suite's own file.
class Peripherals : public testing::Test {
 protected:
  void SetUp() override {
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    dir.MakeDir("dll");
    kx::ResetDirs(dir / "tesk");  // installed in the folder
  }
  // Restores the default directories, so that later tests do not look in the removed folder.
  void TearDown() override { kx::ResetDirs(); }
  // Can be called again within a test to change the part; the same view is set up anew. A failed
  // assertion leaves only this helper, not the calling test.
  void Part(const std::string& name) {
    kx::TDeviceFileRecord record;
    ASSERT_TRUE(kx::FindDeviceRecord(name, record)) << name;
    view.SetupForPart(kx::TChipRecord(record));
  }
  // Gives -1 for a key the part lacks, which the tests also use to check that a section is absent.
  int Index(const std::string& key) {
    const auto& keys = view.Keys();
    const auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? -1 : int(it - keys.begin());
  }
  bool HasTag(const std::string& tag) {
    const auto& tags = view.FeatureTags();
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
  }

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
  dbg::TPeripherals view;
};

// No sfr.txt exists here, so these lines are generated for the part. The PIC16 has a PORT and a
// TRIS line for each of five ports, 10 in all; the PIC18 adds LAT, making 15, so its second port
// starts at index 3.
TEST_F(Peripherals, PortLinesOfEachCore) {
  Part("PIC16F877A");
  ASSERT_TRUE(view.LoadSection(Index("#PORTS")));
  EXPECT_EQ(view.SectionLines().size(), 10u);
  EXPECT_EQ(view.SectionLines()[0], ":PORTA,05,3F");
  EXPECT_EQ(view.SectionLines()[1], ":TRISA,85,3F");
  Part("PIC18F452");
  ASSERT_TRUE(view.LoadSection(Index("#PORTS")));
  ASSERT_EQ(view.SectionLines().size(), 15u);
  EXPECT_EQ(view.SectionLines()[3], ":PORTB,F81,FF");
  EXPECT_EQ(view.SectionLines()[4], ":TRISB,F93,FF");
  EXPECT_EQ(view.SectionLines()[5], ":LATB,F8A,FF");
  Part("PIC12F508");
  ASSERT_TRUE(view.LoadSection(Index("#PORTS")));
  EXPECT_TRUE(view.SectionLines().empty()) << "the 12-bit core has no port lines";
}

TEST_F(Peripherals, SectionsAndTagsFollowThePart) {
  Part("PIC16F877A");
  EXPECT_EQ(view.Captions().front(), "Analog/Digital Conv");
  EXPECT_TRUE(HasTag("A/DNORM"));
  EXPECT_TRUE(HasTag("PIC16"));
  // The part's own name comes last among the tags, which lets a description line apply to a single
  // part.
  EXPECT_EQ(view.FeatureTags().back(), "PIC16F877A");
  EXPECT_GE(Index("#EEPROM"), 0);
  Part("PIC12F508");
  EXPECT_EQ(Index("#ADC"), -1);
  EXPECT_FALSE(HasTag("A/DNORM"));
  EXPECT_FALSE(HasTag("INTS"));
  EXPECT_EQ(Index("#EEPROM"), -1);
  EXPECT_EQ(view.Keys(), (std::vector<std::string>{"#PORTS", "#TIMER0", "#OSR", "#IR"}));
}

TEST_F(Peripherals, SectionsFromTheFile) {
  Part("PIC16F877A");
  // No file: the message names it and the text stays.
  std::vector<std::string> report = {"kept"};
  // ShowSection works on the selected section, whereas LoadSection takes an index.
  view.Select(Index("#TIMER0"));
  EXPECT_FALSE(view.ShowSection({}, report));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: Error reading " + kx::GetQuandelDir() + "sfr.txt"});
  EXPECT_EQ(report, std::vector<std::string>{"kept"});

  // Only a truly empty line ends a section: the line with one blank is kept, and LATER falls
  // outside. The last line has no line end and must still be read.
  dir.Write("sfr.txt", "#TIMER0\r\n:TMR0,01,FF\r\n \r\n!T,TMR0.0\r\n\r\n:LATER,02,FF\r\n#TIMER0\r\n:SECOND,03,FF\r\n#IR\r\n"
                       ":INTCON,0B,FF\r\n:LAST,0C,FF");
  ASSERT_TRUE(view.LoadSection(Index("#TIMER0")));
  EXPECT_EQ(view.SectionLines(), (std::vector<std::string>{":TMR0,01,FF", " ", "!T,TMR0.0"}))
      << "the first of two, up to the empty line";
  ASSERT_TRUE(view.LoadSection(Index("#IR")));
  EXPECT_EQ(view.SectionLines(), (std::vector<std::string>{":INTCON,0B,FF", ":LAST,0C,FF"})) << "up to the end";
  ASSERT_TRUE(view.LoadSection(Index("#CCP")));
  EXPECT_TRUE(view.SectionLines().empty()) << "a key the file lacks";

  std::vector<uint8_t> image(0x200, 0);
  image[1] = 0x81;
  // TIMER0 is still selected although other sections were loaded since, so the report shows TMR0
  // from address 1 and not the empty lines of the last load.
  ASSERT_TRUE(view.ShowSection(image, report));
  EXPECT_EQ(report[0].substr(0, 35), "TMR0       01    10000001   0x81  ");
}

// The installed descriptions: every section of each described part gives
// registers, and every group it shows has bits of those registers.
TEST_F(Peripherals, TheInstalledDescriptionsDescribeEachPart) {
  // Puts the real descriptions where the view looks for them.
  std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/data/sfr.txt", kx::GetQuandelDir() + "sfr.txt");
  for (const char* part : {"PIC16F877A", "PIC18F452", "PIC12F508"}) {
    Part(part);
    for (size_t i = 0; i < view.Keys().size(); ++i) {
      SCOPED_TRACE(std::string(part) + " " + view.Keys()[i]);
      if (view.Keys()[i] == "#PORTS") continue;  // generated
      view.Select(int(i));
      std::vector<std::string> report;
      ASSERT_TRUE(view.ShowSection(std::vector<uint8_t>(0x1000, 0), report));
      // The 12-bit core has no interrupts.
      if (view.Keys()[i] == "#IR" && std::string(part) == "PIC12F508") continue;
      // One register line and the two empty lines are the least a described section can give.
      ASSERT_GE(report.size(), 3u);
      EXPECT_NE(report[0], "") << "registers";
      const auto blank = std::find(report.begin(), report.end(), "");
      // Skips both empty lines to reach the groups. The 15 characters from column 11 hold the bit
      // locations, so blanks there mean that none of the group's items matched a register.
      for (auto line = blank + 2; line < report.end(); ++line)
        EXPECT_NE(line->substr(11, 15), std::string(15, ' ')) << *line;
    }
  }
  EXPECT_TRUE(dialogs.log.empty()) << testing::PrintToString(dialogs.log);
}

// The project stores the caption, not the index. Setting up the part again resets the selection to
// 0, which shows that the load restores it; an unknown caption leaves the selection as it was.
TEST_F(Peripherals, TheProjectKeepsTheSection) {
  Part("PIC16F877A");
  view.Select(Index("#IR"));
  plat::IniFile ini(dir / "p.pjt");
  view.SaveSettings(ini);
  EXPECT_EQ(ini.ReadString("debugperif", "selected", ""), "Interrupts");
  Part("PIC16F877A");
  EXPECT_EQ(view.Selected(), 0);
  view.LoadSettings(ini);
  EXPECT_EQ(view.Selected(), Index("#IR"));
  ini.WriteString("debugperif", "selected", "No such peripheral");
  view.LoadSettings(ini);
  EXPECT_EQ(view.Selected(), Index("#IR"));
}

}  // namespace
