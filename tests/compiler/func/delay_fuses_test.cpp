// The oscillator fuses #use delay chooses, on stub fuse tables: the PLL,
// USB and oscillator-control formats no 12-bit part has, and the names our
// #fuses vocabulary spells otherwise.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "builtins/kx_builtins_delay.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_read_diag.h"

using namespace lusk;

namespace {

// Replaces the delay code's view of the device fuses with three callbacks, so a test states which
// fuses exist and then reads back which ones were chosen. Select puts the clock into the shared
// library state before it calls the chooser, because the chooser takes only the options as an
// argument. Both the table and the clock are global, so each test has to leave them reset.
class StubFuses : public testing::Test {
 protected:
  // Fuse name -> 1 present, 2 selected; the format code; what was applied.
  std::map<std::string, uint8_t> fuses;
  // Read through a callback that captures the fixture, so a test can change it between selections
  // without installing the table again.
  uint8_t format = 0;
  // Grows over successive selections in the order the fuses are applied; a test either clears it
  // or compares the whole sequence at the end.
  std::vector<std::string> applied;

  void SetUp() override {
    DELAY_FUSE_TABLE() = {[this] { return format; },
                          [this](const std::string& name) {
                            // Uses find because operator[] would add the name to the map; an
                            // absent fuse answers 0.
                            const auto it = fuses.find(name);
                            return it == fuses.end() ? uint8_t(0) : it->second;
                          },
                          [this](const std::string& name) { applied.push_back(name); }};
  }
  void TearDown() override {
    // The installed callbacks hold a pointer to this fixture, which is destroyed after the test,
    // so they must not stay in the global table.
    ResetDelayFuseTable();
    LIBRARY_STATE().clock_frequency = 0;
  }
  void Have(std::initializer_list<const char*> names) {
    for (const char* name : names) fuses[name] = 1;
  }
  bool Select(uint32_t clock, DELAY_CLOCK_OPTIONS options) {
    LIBRARY_STATE().clock_frequency = clock;
    return SELECT_OSCILLATOR_FUSES(options);
  }
  // Joins raise code and text, as in "86 No PLL"; an empty string means nothing was raised.
  std::string Failure(uint32_t clock, DELAY_CLOCK_OPTIONS options) {
    try {
      Select(clock, options);
    } catch (const Ecerror& e) {
      return std::to_string(e.raise_code) + " " + e.what();
    }
    return "";
  }
  using Names = std::vector<std::string>;
};

TEST_F(StubFuses, UsbPartsGetTheirDividerAndCpuClock) {
  Have({"PLL1", "PLL5", "USBDIV", "CPUDIV1", "CPUDIV2", "HSPLL", "HS", "XTPLL", "XT", "ECIO", "EC_IO"});
  DELAY_CLOCK_OPTIONS crystal;
  crystal.crystal = 20000000;
  // The PLL number brings the crystal to 4 MHz: 20 / 5 here, and 4 / 1 for PLL1 below. The result
  // is false although four fuses are applied, so it does not tell whether any fuse was chosen.
  EXPECT_FALSE(Select(48000000, crystal));
  EXPECT_EQ(applied, (Names{"USBDIV", "PLL5", "CPUDIV1", "HSPLL"}));

  applied.clear();
  DELAY_CLOCK_OPTIONS oscillator;
  oscillator.oscillator = 4000000;
  Select(4000000, oscillator);
  EXPECT_EQ(applied, (Names{"USBDIV", "PLL1", "CPUDIV1", "ECIO"}));

  applied.clear();
  crystal.crystal = 4000000;
  // Half the 4 MHz crystal: CPUDIV2 makes the 2 MHz clock, and plain XT is taken although XTPLL is
  // present.
  Select(2000000, crystal);
  EXPECT_EQ(applied, (Names{"USBDIV", "PLL1", "CPUDIV2", "XT"}));
}

TEST_F(StubFuses, FormatsElevenToThirteen) {
  Have({"HSPLL", "ECPLL", "XT", "HS", "LP"});
  DELAY_CLOCK_OPTIONS crystal;
  crystal.crystal = 8000000;
  format = 11;
  // Format 11 applies nothing, even with HSPLL present and a clock of four times the crystal.
  Select(32000000, crystal);
  EXPECT_TRUE(applied.empty());

  format = 12;
  DELAY_CLOCK_OPTIONS slow;
  slow.internal = 31000;
  // An internal clock adds no fuse in format 12, so the HSPLL below comes from the crystal alone.
  Select(31000, slow);
  EXPECT_TRUE(applied.empty());
  Select(32000000, crystal);
  EXPECT_EQ(applied, (Names{"HSPLL"}));

  applied.clear();
  format = 13;
  DELAY_CLOCK_OPTIONS oscillator;
  oscillator.oscillator = 10000000;
  // 40 MHz is four times the oscillator, which gives ECPLL. The three crystals after it run at
  // their own frequency and are told apart by range: 4 MHz XT, 100 kHz LP, 10 MHz HS.
  Select(40000000, oscillator);
  crystal.crystal = 4000000;
  Select(4000000, crystal);
  crystal.crystal = 100000;
  Select(100000, crystal);
  crystal.crystal = 10000000;
  Select(10000000, crystal);
  EXPECT_EQ(applied, (Names{"ECPLL", "XT", "LP", "HS"}));
}

TEST_F(StubFuses, CrystalAndOscillatorByFrequency) {
  Have({"LP", "XT", "HS", "EC_IO", "X4", "E4_IO"});
  DELAY_CLOCK_OPTIONS crystal, oscillator;
  crystal.crystal = 1000000;
  Select(4000000, crystal);  // four times the crystal: the x4 fuse
  oscillator.oscillator = 5000000;
  // 20 / 5 is four and takes E4_IO; the same oscillator at its own 5 MHz takes EC_IO.
  Select(20000000, oscillator);
  Select(5000000, oscillator);
  crystal.crystal = 150000;
  Select(150000, crystal);
  EXPECT_EQ(applied, (Names{"X4", "E4_IO", "EC_IO", "LP"}));

  crystal.crystal = 8000000;
  // 32 / 8 is four, yet X4, which served the 1 MHz crystal, is not taken here; 20 / 8 is 2.5 and
  // gets the other message.
  EXPECT_EQ(Failure(32000000, crystal), "86 No PLL");
  EXPECT_EQ(Failure(20000000, crystal), "86 Invalid combination");
}

TEST_F(StubFuses, DirectiveNamesFindOurFuseWords) {
  Have({"IOSCFS_4", "IOSCFS_8", "INTRC", "EXTRC", "EXTRC_IO"});
  DELAY_CLOCK_OPTIONS internal;
  internal.internal = 8000000;
  EXPECT_TRUE(Select(8000000, internal));
  EXPECT_EQ(applied, (Names{"IOSCFS_8", "INTRC"}));

  applied.clear();
  internal.internal = 4100000;  // within 7 % of 4 MHz
  EXPECT_TRUE(Select(4100000, internal));
  internal.internal = 6000000;
  // 6 MHz is near neither 4 nor 8, so no speed fuse is applied and the result is false, but INTRC
  // still is, hence its second place in the list.
  EXPECT_FALSE(Select(6000000, internal));
  DELAY_CLOCK_OPTIONS rc;
  rc.rc = 4000000;
  Select(4000000, rc);
  EXPECT_EQ(applied, (Names{"IOSCFS_4", "INTRC", "INTRC", "EXTRC_IO"}));

  fuses.clear();
  Have({"XT"});
  EXPECT_EQ(Failure(8000000, internal), "86 No Internal Osc");
}

TEST_F(StubFuses, InternalFrequencyCheckByFormat) {
  Have({"INTRC_IO", "NOPLLEN", "PLLEN"});
  // Overrides the 1 that Have stored: the fuse now counts as selected, not merely present.
  fuses["INTRC_IO"] = 2;
  format = 15;
  LIBRARY_STATE().clock_frequency = 8000000;
  CHECK_INTERNAL_FREQUENCY(true, false);
  LIBRARY_STATE().clock_frequency = 500000;
  CHECK_INTERNAL_FREQUENCY(true, false);
  EXPECT_EQ(applied, (Names{"PLLEN", "NOPLLEN"}));
  LIBRARY_STATE().clock_frequency = 3000000;
  EXPECT_THROW(CHECK_INTERNAL_FREQUENCY(true, false), Ecerror);
  CHECK_INTERNAL_FREQUENCY(false, false);  // only the first directive is checked

  format = 14;
  LIBRARY_STATE().clock_frequency = 64000000;
  // 64 MHz passes in format 14 but raises in format 7, where 32 MHz passes.
  CHECK_INTERNAL_FREQUENCY(true, false);
  format = 7;
  EXPECT_THROW(CHECK_INTERNAL_FREQUENCY(true, false), Ecerror);
  LIBRARY_STATE().clock_frequency = 32000000;
  CHECK_INTERNAL_FREQUENCY(true, false);
  format = 3;
  LIBRARY_STATE().clock_frequency = 3000000;
  CHECK_INTERNAL_FREQUENCY(true, true);  // a speed fuse was chosen
  EXPECT_THROW(CHECK_INTERNAL_FREQUENCY(true, false), Ecerror);
  format = 0;
  CHECK_INTERNAL_FREQUENCY(true, false);
}

TEST(DelaySplit, CountsAboveAByteSplitIntoTwoBytes) {
  struct Row {
    uint16_t total, outer, inner;
  };
  for (const Row& row : {Row{1000, 4, 250}, Row{257, 2, 128}, Row{65000, 254, 255}, Row{510, 2, 255}}) {
    uint16_t outer = 0, inner = 0;
    // The four rows fit outer = total / 256 + 1 and inner = total / outer, both rounded down: 257
    // gives 2 and 128, a product of 256.
    SPLIT_DELAY_COUNT(row.total, outer, inner, 0);
    EXPECT_EQ(outer, row.outer) << row.total;
    EXPECT_EQ(inner, row.inner) << row.total;
    EXPECT_LE(outer * inner, row.total);
  }
  uint16_t outer = 0, inner = 0;
  // The last argument comes off the inner count: 250 - 3 = 247.
  SPLIT_DELAY_COUNT(1000, outer, inner, 3);
  EXPECT_EQ(inner, 247);
}

TEST(DelayPlan, RoutineBuilderChoices) {
  const DELAY_ROUTINE_PLAN us4 = PLAN_DELAY_ROUTINE(1.0);  // 4 MHz, microseconds
  EXPECT_EQ(us4.units_per_pass, 4);
  EXPECT_EQ(us4.pass_cycles, 4);
  EXPECT_EQ(us4.overhead, 18);
  EXPECT_EQ(us4.overhead_units, 18);
  // The same 18 cycles are less than one unit of 1000 cycles, so the overhead rounds to 0.
  const DELAY_ROUTINE_PLAN ms4 = PLAN_DELAY_ROUTINE(1000.0);
  EXPECT_EQ(ms4.units_per_pass, 1);
  EXPECT_EQ(ms4.overhead_units, 0);
  // A unit is 0.008192 cycles here, so 18 cycles would be about 2197 units.
  EXPECT_EQ(PLAN_DELAY_ROUTINE(32768 / 4e6).overhead_units, 255);  // capped
}

}  // namespace
