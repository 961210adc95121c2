// Chip-family selection, the verification report and the fuse routines
// over the device database, and target detection on the simulated unit.
#include <algorithm>
#include <filesystem>

#include "chip_fixture.h"
#include "fmcicd.h"
#include "host_callbacks.h"
#include "icd_detect.h"
#include "icd_dspic.h"
#include "icd_errors.h"
#include "icd_getpic.h"
#include "icd_pic18.h"
#include "icd_results.h"
#include "kx_chipr.h"
#include "session_state.h"
#include "temp_dir.h"

namespace dbgtest {
namespace {

// EXPECT_TRUE does not stop the caller, so a name the device file lacks is reported as a failure
// and the test goes on with whatever the record then holds. The device file has to be chosen with
// SetDeviceFile beforehand.
kx::TChipRecord Part(const std::string& name) {
  kx::TDeviceFileRecord record;
  EXPECT_TRUE(kx::FindDeviceRecord(name, record)) << name;
  return kx::TChipRecord(record);
}

// The classes the library registers for PIC18 and the 24-bit core.
void RestoreFamilies() {
  // The registration outlives a test, so a fixture that put TestChip factories in place has to
  // call this in its TearDown, or later tests would get TestChip objects for these two classes.
  icd::RegisterChipFamily(icd::ChipClass::Pic18, icd::Pic18Factory());
  icd::RegisterChipFamily(icd::ChipClass::Dspic, icd::DspicFactory());
}

// Runs the selection with TestChip objects standing in for the PIC18 and 24-bit classes. Members
// are destroyed in reverse order, so getPic goes before family, and both go after TearDown has put
// the library's factories back.
class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    for (auto c : {icd::ChipClass::Pic18, icd::ChipClass::Dspic})
      icd::RegisterChipFamily(c, [] { return std::make_unique<TestChip>(); });
  }
  void TearDown() override {
    RestoreFamilies();
  }
  TestChipFamily family;
  icd::TGetPic getPic;
};

// The breakpoint added to the first object serves as a marker: selecting the same part by name
// must return the very object selected by id, while another part must come with an empty list.
// StoreBurnMode runs before there is a chip and StoreEraseMode after, so both ways for a mode to
// reach the object are covered.
TEST_F(SelectionTest, TheSamePartKeepsItsObject) {
  getPic.StoreBurnMode(1);
  icd::TFPIC* first = getPic.SelectById(0x1066, 2);  // a 16F628A of another revision
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ChipName(), "PIC16F628A");
  EXPECT_EQ(first->memorySelection, 1) << "modes set before detection reach the chip";
  first->breakpoints.Add(0x10);
  getPic.StoreEraseMode(1);
  EXPECT_EQ(getPic.SelectByName("PIC16F628A"), first);
  EXPECT_EQ(first->eraseMode, 1);
  icd::TFPIC* other = getPic.SelectByName("PIC18F452");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->breakpoints.Count(), 0u);
}

// The lookups by id and by name fail differently: an id without a part gives null, and an unknown
// name also returns null but leaves CurrentChip as it was. That is why a valid part is selected
// between the two.
TEST_F(SelectionTest, RecordsWithoutAChipObject) {
  EXPECT_EQ(getPic.SelectById(0x0001, 0xFF), nullptr) << "an id that masks to 0";
  ASSERT_NE(getPic.SelectByName("PIC16F628A"), nullptr);
  kx::TChipRecord noAlgorithm = Part("PIC16F628A");
  EXPECT_EQ(getPic.SelectByName("NOSUCHPART"), nullptr);
  EXPECT_NE(getPic.CurrentChip(), nullptr) << "a failed lookup by name keeps the chip";
  // A record whose programming byte is 0 yields no chip object, although its name and family are
  // still those of a known part.
  noAlgorithm.SetU8(kx::chip::kProgramming, 0);
  EXPECT_EQ(icd::CreateChipForFamily(noAlgorithm), nullptr);
}

TEST_F(SelectionTest, TwentyFourBitFlagByName) {
  icd::TFPIC* chip = getPic.SelectByName("PIC24FJ64GA002");
  ASSERT_NE(chip, nullptr);
  EXPECT_TRUE(chip->mode24);
  EXPECT_TRUE(getPic.SelectByName("PIC24FJ64GA002")->mode24) << "kept objects get it again";
  EXPECT_FALSE(getPic.SelectByName("PIC18F452")->mode24);
}

// Several unit kinds share one image object, so the test compares pointers for sharing and uses
// dynamic_cast to tell the two image classes apart. Kinds outside both groups give null.
TEST_F(SelectionTest, UnitImageObjectByUnitKind) {
  auto* packet = dynamic_cast<icd::TFVixICD*>(getPic.GetIcdChip(icd::kIcd));
  ASSERT_NE(packet, nullptr);
  for (uint8_t type : {icd::kFirmwareMustReload, icd::kProductionProgrammer, icd::kBootloaderRunning,
                       icd::kSlotProgrammer, icd::kGangProgrammer})
    EXPECT_EQ(getPic.GetIcdChip(type), packet) << int(type);
  for (int type : {int(icd::kBadResponse), 8}) EXPECT_EQ(getPic.GetIcdChip(uint8_t(type)), nullptr) << type;
  // Fetched again instead of reusing the earlier pointer, because the rejected kinds were asked
  // for in between.
  packet = dynamic_cast<icd::TFVixICD*>(getPic.GetIcdChip(icd::kIcd));
  packet->SetPic18Image(true);
  // Asks anew on every call, so each check looks at the object that is current at that moment. The
  // PIC18 image flag acts as the marker that tells a kept object from a newly made one.
  auto kept = [&] { return dynamic_cast<icd::TFVixICD*>(getPic.GetIcdChip(icd::kIcd)); };
  EXPECT_TRUE(kept()->Pic18Image()) << "kept while the kind stays";
  icd::TFPIC* older = getPic.GetIcdChip(icd::kNoResponse);
  EXPECT_NE(dynamic_cast<icd::TFMCICD*>(older), nullptr) << "the older unit's image";
  EXPECT_EQ(getPic.GetIcdChip(icd::kNoResponse), older);
  EXPECT_FALSE(kept()->Pic18Image()) << "a new object after another kind";
}

TEST(VerificationReport, LinesAndConfigurationPairs) {
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  icd::TVerificationResults results;
  // In the report the fourth argument is printed before the second: this entry becomes address
  // 0010, then 3FFF, then 1234. The entry of kind 4 below adds no address or values.
  results.AddProblem(0x10, 0x1234, 2, 0x3FFF);
  results.AddProblem(0x10, 0, 4, 0);
  EXPECT_EQ(results.ReportText(), "0010\t3FFF\t1234\t\r\n\r\n\r\n");
  results.ClearProblems();
  EXPECT_EQ(results.ReportText(), "");
  results.SetChipRecord(Part("PIC16F628A"));
  // Kind 0 prints two-digit values, where kind 2 above printed four. The configuration entries of
  // kind 3 below get eight-digit addresses and are taken two at a time.
  results.AddProblem(3, 0x55, 0, 0x54);
  results.AddProblem(0x2007, 0x3F, 3, 0x3F);  // a pair as the chips enter it: the high byte first
  results.AddProblem(0x2008, 0x3F, 3, 0x1F);
  results.AddProblem(0x2009, 0x00, 3, 0x00);  // an odd last entry is left out
  std::string report = results.ReportText();
  EXPECT_EQ(report.substr(0, 17), "\r\n0003\t54\t55\t\r\n\r\n");
  EXPECT_NE(report.find("00002007\t3F\t3F\t\r\n00002008\t1F\t3F\t\r\n"), std::string::npos) << report;
  // 0x3F1F is put together from the fourth arguments of the pair, 0x3F as the high byte and 0x1F
  // as the low one. The description starts with a space and separates names by spaces, while the
  // report uses tabs and no leading separator, hence the replacement and substr(1).
  std::string read = icd::DescribeConfigWord(Part("PIC16F628A"), 1, 0x3F1F);
  std::replace(read.begin(), read.end(), ' ', '\t');
  EXPECT_NE(report.find("\r\n" + read.substr(1) + "\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("00002009"), std::string::npos);
  // Three line ends belong to the first 17 characters and two to the address lines of the pair,
  // which leaves two for the fuse texts.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 7) << report;
}

TEST(BreakpointList, AddAndRemove) {
  icd::TBreakPointList list;
  EXPECT_TRUE(list.Add(0x20));
  // A duplicate address is refused and the count stays at 1, so a single Remove is enough to take
  // it out again.
  EXPECT_FALSE(list.Add(0x20));
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_FALSE(list.Remove(0x21));
  EXPECT_TRUE(list.Remove(0x20));
  EXPECT_EQ(list.Count(), 0u);
}

// The fuse routines on the database's own fuse tables.
TEST(ConfigWords, FromTheFuseTables) {
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  kx::TChipRecord p16 = Part("PIC16F628A");
  EXPECT_EQ(icd::ConfigWordCount(p16), 1u);
  // HS oscillator, the watchdog and low-voltage programming off, the
  // power-up timer on (its bit clear), no protection (the CP bits set).
  EXPECT_EQ(icd::DescribeConfigWord(p16, 1, 0x3F62), " HS NOWDT PUT MCLR BROWNOUT NOLVP NOCPD NOPROTECT");
  // The part has one configuration word, so asking for word 2 gives an empty text instead of an
  // error.
  EXPECT_EQ(icd::DescribeConfigWord(p16, 2, 0x3F62), "");
  kx::TChipRecord p18 = Part("PIC18F452");
  EXPECT_GT(icd::ConfigWordCount(p18), 4u);
  kx::TChipRecord p24 = Part("PIC24FJ64GA002");
  EXPECT_EQ(icd::ConfigWordCount(p24), 1u) << "two configuration words are one 24-bit word";
  kx::TChipRecord none = p16;
  // Fuse entries are numbered from 1, so the loop includes kFuseEntries itself. With the table
  // emptied, the count still does not fall below one word, and the image has no bit cleared.
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) none.SetFuse(i, {});
  EXPECT_EQ(icd::ConfigWordCount(none), 1u);
  EXPECT_EQ(icd::ConfigUsedBitsImage(none), "\xFF\xFF");
}

// The reserved and no-debug values and the word counts, on a copy of the
// database whose name pool gains the names a fuse table fixture needs.
TEST(ConfigWords, ReservedNoDebugAndTheTwentyFourBitCount) {
  // AddPoolName below changes the database's name pool, so the work is done on a copy and the
  // shared devices4.dat keeps its contents for the other tests.
  testsupport::TempDir dir;
  std::filesystem::copy_file(std::string(SUITE_ROOT_DIR) + "/devices4.dat", dir / "devices4.dat");
  kx::SetDeviceFile(dir / "devices4.dat");
  uint16_t value = 0;
  EXPECT_TRUE(icd::FindNoDebugFuseValue(Part("PIC16F877A"), value));
  EXPECT_EQ(value, 0x0800) << "the DEBUG bit set";
  EXPECT_FALSE(icd::FindNoDebugFuseValue(Part("PIC18F452"), value)) << "14-bit parts only";
  kx::TChipRecord chip = Part("PIC16F628A");
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) chip.SetFuse(i, {});
  const uint16_t reserved = kx::AddPoolName("RESERVED"), other = kx::AddPoolName("CP");
  // The fields are the bit mask, the value within that mask, the pool index of the name and the
  // number of the configuration word.
  chip.SetFuse(1, {0x0200, 0x0200, reserved, 1});
  chip.SetFuse(2, {0x0C00, 0x0400, reserved, 2});  // the last one wins
  chip.SetFuse(3, {0x3000, 0x3000, other, 2});
  // The image holds the low byte of each word first and has the masks of the RESERVED entries
  // cleared: 0xFFFF without 0x0200 is 0xFDFF, and without 0x0C00 it is 0xF3FF. The 0x3000 mask of
  // CP in word 2 stays set.
  EXPECT_EQ(icd::ConfigUsedBitsImage(chip), std::string("\xFF\xFD\xFF\xF3", 4));
  EXPECT_TRUE(icd::FindReservedFuseValue(chip, value));
  EXPECT_EQ(value, 0x0400);
  // 0x3400 masked with 0x0C00 gives 0x0400, the RESERVED value, and masked with 0x3000 gives
  // 0x3000, the CP value. The entry for word 1 plays no part here.
  EXPECT_EQ(icd::DescribeConfigWord(chip, 2, 0x3400), " RESERVED CP");
  chip.SetFuse(3, {0x3000, 0x3000, other, 7});
  // The count follows the highest word number in the table, not the number of words in use: the
  // entries name words 1, 2 and 7.
  EXPECT_EQ(icd::ConfigWordCount(chip), 7u);
  chip.SetU8(kx::chip::kFamily, kx::kFamilyPic24);
  EXPECT_EQ(icd::ConfigWordCount(chip), 4u) << "seven words of 16 bits are four of 24";
  // Words are counted in pairs with an odd one rounded up, so 7 and 8 both give 4.
  chip.SetFuse(3, {0x3000, 0x3000, other, 8});
  EXPECT_EQ(icd::ConfigWordCount(chip), 4u);
  EXPECT_FALSE(icd::FindReservedFuseValue(chip, value)) << "14-bit parts only";
  // The database has to be switched back before dir goes out of scope, or later lookups would be
  // left pointing at the temporary copy.
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
}

TEST(UnitMeasurements, ClockFromCount) {
  EXPECT_DOUBLE_EQ(icd::ClockFrequencyFromCount(0xC5, 16), 128);
  EXPECT_DOUBLE_EQ(icd::ClockFrequencyFromCount(0x05, 32), 3.68);
  EXPECT_DOUBLE_EQ(icd::ClockFrequencyFixedFactor(32), 40);
  // A count of zero raises EICDException, so no caller gets an infinite frequency.
  EXPECT_THROW(icd::ClockFrequencyFromCount(0xC5, 0), icd::EICDException);
}

// The supply and erase commands the readings and the selection choose, as
// the unit receives them.
class MeasurementTest : public ChipTest {
 protected:
  // The payloads of the commands with `code` since the last call.
  std::vector<std::string> Sent(uint8_t code) {
    // The position in the unit's command list is shared by every code. A call also moves past
    // commands with other codes, so they cannot be asked for afterwards.
    std::vector<std::string> payloads;
    const auto& commands = unit->GetRecord().commands;
    for (; seen < commands.size(); ++seen)
      if (commands[seen].code == code) payloads.push_back(commands[seen].payload);
    return payloads;
  }
  size_t seen = 0;
};

TEST_F(MeasurementTest, SupplyVoltageChoosesTheProgrammingSupply) {
  Start("PIC16F628A");
  // 5.003245 V is 191 counts of 0.026195 V. The same step turns the reading of 140 used below into
  // 3.667 V, which is under the 4 V limit.
  EXPECT_NEAR(icd::TargetVddVolts(), 5.003245, 1e-9);
  EXPECT_FALSE(icd::TargetVddBelow4V());
  struct Case {
    uint8_t revision;
    bool checkVdd;
    uint8_t vdd;
    int kind;
  };
  const Case cases[] = {
      {0x05, false, 191, 1},  // the oldest units: 3 volts
      {0x25, false, 191, 0},
      {0x05, true, 191, 0},  // the target's own supply is high enough
      {0x05, true, 140, 1},  // 3.667 V: by the revision again
      {0xC5, true, 140, 0},
  };
  for (const Case& c : cases) {
    unit->Settings().vddReading = c.vdd;
    // The result is dropped on purpose: this moves past earlier commands, so the next call returns
    // just what SelectProgrammingSupply sent.
    Sent(0x40);
    icd::SelectProgrammingSupply(c.revision, c.checkVdd);
    EXPECT_EQ(Sent(0x40), std::vector<std::string>{B({c.kind})}) << int(c.revision) << " " << int(c.vdd);
  }
  // The last case left the reading at 140, so the check that was false at the start now holds.
  EXPECT_TRUE(icd::TargetVddBelow4V());
}

TEST_F(MeasurementTest, EraseCommandsForTheSelection) {
  Start("PIC16F628A");
  struct Case {
    uint8_t areas;
    bool wholeChipOnly;
    std::vector<std::string> kinds;
  };
  // Bits 0 and 1 of the areas choose payloads 0 and 1. With all three bits set, payload 2 goes out
  // first, and wholeChipOnly then suppresses the other two. Bit 2 alone sends no erase command,
  // nor does 3 with wholeChipOnly.
  const Case cases[] = {
      {7, false, {B({2}), B({0}), B({1})}},
      {7, true, {B({2})}},
      {1, false, {B({0})}},
      {2, false, {B({1})}},
      {3, true, {}},
      {4, false, {}},
  };
  for (const Case& c : cases) {
    Sent(0x43);
    icd::EraseAreas(c.areas, c.wholeChipOnly);
    EXPECT_EQ(Sent(0x43), c.kinds) << int(c.areas) << " " << c.wholeChipOnly;
  }
}

class DetectionTest : public ChipTest {
 protected:
  // A unit whose firmware supports `families` with `part` on its socket,
  // answering with `id` instead of the part's own when given.
  void Board(const std::string& part, uint8_t families, int id = -1) {
    debugunit::UnitSettings settings;
    settings.supportedFamilies = families;
    Start(part, settings);
    // The id is replaced after Start, once the unit has its target. The parameter is an int so
    // that -1 can mean "keep the part's own id" while 0 remains a usable id.
    if (id >= 0) unit->GetTarget()->SetDeviceId(uint16_t(id));
  }
  // Folds both outcomes into one string, the chip's name on success and the error text otherwise,
  // so a failed comparison shows the reason for the failure.
  std::string Detect(bool keepPower = false) {
    Err e;
    icd::TFPIC* chip = icd::DetectTargetChip(keepPower, {e.bytes, e.capacity});
    return chip ? chip->ChipName() : e.Text();
  }
  std::string IdReads() const {
    std::string reads;
    // The length 3 is given explicitly because the compared bytes end in a zero, which would
    // otherwise cut the string short.
    for (const auto& c : unit->GetRecord().commands)
      if (c.code == 0x44) reads += c.payload.substr(0, 3) == std::string("\x06\x20\0", 3) ? "16 " : "other ";
    return reads;
  }
  void SetUp() override {
    ChipTest::SetUp();
    for (auto c : {icd::ChipClass::Pic18, icd::ChipClass::Dspic})
      icd::RegisterChipFamily(c, [] { return std::make_unique<TestChip>(); });
  }
  // The forced name lives in the shared setup and would steer detection in later tests. It is
  // cleared here so that this happens even when an assertion ends a test early.
  void TearDown() override {
    RestoreFamilies();
    icd::Setup().forcedChipName.clear();
    ChipTest::TearDown();
  }
};

// These texts are compared character for character, so the order of the line-end characters counts
// as well.
const char kTypeLine[] = "\r\nMake sure you select the correct target type(Normal or Jseries)\n\r";
const char kFirmwareLine[] =
    "\r\nMake sure you update the ICD to firmware that supports the target\n\rchip's device family.";

TEST_F(DetectionTest, FindsThePartsOfEachFamily) {
  for (const char* part : {"PIC16F628A", "PIC18F452", "PIC12F675"}) {
    Board(part, 7);
    EXPECT_EQ(Detect(), part);
    EXPECT_FALSE(unit->GetRecord().vppOn) << part;
    // Running TearDown and SetUp by hand gives the next part a fresh unit. The pair ends with
    // SetUp, which leaves the fixture ready for the next Board call and for the framework's own
    // TearDown.
    TearDown();
    SetUp();
  }
  Board("PIC16F628A", 7);
  EXPECT_EQ(Detect(true), "PIC16F628A");
  EXPECT_TRUE(unit->GetRecord().vppOn) << "KeepPower";
}

// The firmware hint is added when the unit lacks a family, as with 2, and is missing with 7. An id
// of 0x3FFF, all 14 bits set, counts as no answer, whereas 0x1234 and 0x2FE0 are reported as
// unknown devices with the id in the text.
TEST_F(DetectionTest, TextsWhenNothingIsFound) {
  Board("PIC16F628A", 2);  // firmware for PIC18 only
  EXPECT_EQ(Detect(), std::string("Could not detect target chip") + kTypeLine + kFirmwareLine);
  EXPECT_EQ(IdReads(), "other ") << "only the PIC18 id is read";
  EXPECT_FALSE(unit->GetRecord().vppOn);
  TearDown();
  SetUp();
  Board("PIC16F628A", 7, 0x3FFF);
  EXPECT_EQ(Detect(), std::string("Could not detect target chip") + kTypeLine);
  TearDown();
  SetUp();
  Board("PIC18F452", 7, 0x1234);
  EXPECT_EQ(Detect(), std::string("Could not detect target chip,Unknown PIC18 device, ID: 1234 if this is a valid "
                                  "id, then make sure the algorithm inside Morvane is set correctly.") +
                          kTypeLine);
  EXPECT_FALSE(unit->GetRecord().vppOn);
  TearDown();
  SetUp();
  Board("PIC16F628A", 7, 0x2FE0);
  EXPECT_NE(Detect().find("Unknown PIC12/16 device, ID: 2FE0"), std::string::npos);
}

uint8_t lastCallback = 0;
void TargetErrorCallback(uint8_t code) { lastCallback = code; }

TEST_F(DetectionTest, TheErrorCallbackGetsTheShortText) {
  Board("PIC16F628A", 7, 0x1234);
  icd::Callbacks().targetError = TargetErrorCallback;
  // The id 0x1234 belongs to no known part, yet neither it nor the hint lines show up once a
  // callback is installed.
  EXPECT_EQ(Detect(), "Could not detect target chip");
  EXPECT_EQ(lastCallback, 255);
  EXPECT_FALSE(unit->GetRecord().vppOn);
}

TEST_F(DetectionTest, PowerGoesOffWhenTheUnitFails) {
  Board("PIC16F628A", 7);
  // Command 0x44 carries the id reads, so refusing it makes detection fail midway with programming
  // voltage involved. The text then names the failed read, and the voltage must still end up off.
  unit->Settings().refusedCommands = {0x44};
  EXPECT_EQ(Detect().substr(0, 27), "Could not read target ROM: ");
  EXPECT_FALSE(unit->GetRecord().vppOn);
}

// Forcing a name checks it against the database but not against the chip, so PIC18F452 is accepted
// with a PIC16F628A on the socket. The mismatch comes to light in TestTargetBody, which reads the
// id.
TEST_F(DetectionTest, ForcedNamesAndIdReads) {
  Board("PIC16F628A", 7);
  Err e;
  EXPECT_TRUE(icd::ForceTargetChipBody("PIC18F452", {e.bytes, e.capacity}));
  EXPECT_FALSE(icd::ForceTargetChipBody("PIC99X1", {e.bytes, e.capacity}));
  EXPECT_EQ(e.Text(),
            "The currently selected chip does not support ICD programming/debugging. Contact Vix to add this support.");
  EXPECT_EQ(icd::Setup().forcedChipName, "PIC18F452") << "the old name stays";
  // The chip answers with another part's id: the test names both.
  uint8_t name[256] = {};
  // The buffers are zeroed and one byte larger than the size passed in, so the text read back from
  // them is terminated in any case.
  EXPECT_FALSE(icd::TestTargetBody(name, 255, {e.bytes, e.capacity}));
  EXPECT_EQ(e.Text(), "Nothing was done on the target: the part chosen for the target is a PIC18F452, but the chip "
                      "on the target answers with the device id 1060 of a PIC16F628A");
  EXPECT_FALSE(unit->GetRecord().vppOn);
  // A unit that fails the id read says so, not that the part is unknown.
  unit->Settings().refusedCommands = {0x44};
  EXPECT_FALSE(icd::TestTargetBody(name, 255, {e.bytes, e.capacity}));
  EXPECT_EQ(e.Text().substr(0, 27), "Could not read target ROM: ") << e.Text();
  unit->Settings().refusedCommands.clear();
  EXPECT_TRUE(icd::ForceTargetChipBody("PIC16F628A", {e.bytes, e.capacity}));
  EXPECT_TRUE(icd::TestTargetBody(name, 255, {e.bytes, e.capacity})) << e.Text();
  EXPECT_EQ(Text(name), "PIC16F628A");
  EXPECT_TRUE(icd::ForceTargetChipBody("", {e.bytes, e.capacity}));
  uint8_t text[256] = {};
  // A PIC16F628A answers with 1060 for its own family, and the other families' lines are still
  // printed, with zeros.
  ASSERT_TRUE(icd::ReadDeviceIdsBody(0x16, text, 255, {e.bytes, e.capacity})) << e.Text();
  EXPECT_EQ(Text(text), "PIC16=1060\r\nPIC18=0000\r\nDSPIC=0000/00\r\nRevision=00");
  EXPECT_FALSE(unit->GetRecord().vppOn);
  // A selection of 0 succeeds. The buffer still holds the previous report, so the empty text below
  // shows that the call does write to it.
  ASSERT_TRUE(icd::ReadDeviceIdsBody(0, text, 255, {e.bytes, e.capacity}));
  EXPECT_EQ(Text(text), "");
  EXPECT_FALSE(unit->GetRecord().vppOn);
}

}  // namespace
}  // namespace dbgtest
