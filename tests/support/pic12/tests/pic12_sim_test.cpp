// The rig's 12-bit simulator against gpsim on random programs, its INHX8M
// writer against gpasm, and what only the own simulator can run (4-page and
// 8-bank parts).
#include <gtest/gtest.h>

#include <sstream>

#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "pic12_random_program.h"
#include "pic12_sim.h"
#include "pic12_words.h"
#include "temp_dir.h"

using namespace pic12;
using namespace pic12::op;

namespace {

std::string Hex(int v) {
  std::ostringstream out;
  out << "0x" << std::hex << v;
  return out.str();
}

// What both simulators must agree on after a run.
void ExpectSameOutcome(const Part& part, const RunResult& ours, const RunResult& gpsim, const std::string& what) {
  ASSERT_TRUE(gpsim.ok) << what << ": " << gpsim.error;
  ASSERT_TRUE(ours.reachedStop) << what << ": own simulator ended at pc " << Hex(ours.pc);
  ASSERT_TRUE(gpsim.reachedStop) << what << ": gpsim ended at pc " << Hex(gpsim.pc);
  EXPECT_EQ(DescribeDifferences(part, ours, gpsim), "") << what;
}

RunResult RunBoth(const Part& part, const ProgramWords& words, uint16_t stop,
                  const std::map<uint16_t, uint8_t>& initialRam, RunResult& gpsim) {
  RunOptions options;
  options.stopAddress = stop;
  options.initialRam = initialRam;
  options.maxCycles = 50000;
  gpsim = RunInGpsim(part, words, options);
  return RunInSimulator(part, words, options);
}

}  // namespace

TEST(Pic12Rig, FindsPartsByAnySpelling) {
  ASSERT_NE(FindPart("16f57"), nullptr);
  EXPECT_EQ(FindPart("PIC16F57"), FindPart("p16f57"));
  EXPECT_EQ(FindPart("16F57")->Pages(), 4);
  EXPECT_EQ(FindPart("nothing"), nullptr);
  EXPECT_EQ(FindPart("12F509")->Gprs().size(), 25u + 16u);
  EXPECT_EQ(FindPart("16F505")->FsrReadOnes(), 0x80);
}

TEST(Pic12Rig, GpsimRunnerRefusesWhatItCannotRun) {
  const RunResult noModel = RunInGpsim(*FindPart("16F57"), WordsAt({GOTO(0)}), StopAt(0));
  EXPECT_FALSE(noModel.ok);
  EXPECT_NE(noModel.error.find("no model"), std::string::npos);
  const RunResult secondPage = RunInGpsim(*FindPart("16C56"), WordsAt({GOTO(0)}, 0x200), StopAt(0));
  EXPECT_FALSE(secondPage.ok);
  EXPECT_NE(secondPage.error.find("page 0"), std::string::npos);
}

// The writer's records are the ones gpasm writes for the same program.
TEST(Pic12Rig, Inhx8mMatchesGpasm) {
  const Part& part = *FindPart("16C56");
  testsupport::TempDir dir;
  std::string source = "    processor p16c56\n    __config 0xFFB\n    org 0\n";
  ProgramWords words;
  for (int i = 0; i < 21; ++i) {
    words[i] = static_cast<uint16_t>(0xC00 + i);
    source += "    movlw " + Hex(i) + "\n";
  }
  source += "    org 0x203\n    retlw 0x7F\n    org 0x3FF\n    goto 0\n    end\n";
  words[0x203] = 0x87F;
  words[0x3FF] = 0xA00;
  const std::string asmPath = dir.Write("p.asm", source);
  ASSERT_EQ(RunCaptured({"gpasm", "-a", "inhx8m", "-o", dir / "p.hex", asmPath}, dir / "gpasm.out"), 0)
      << testsupport::ReadFile(dir / "gpasm.out");
  const std::string gpasmHex = testsupport::ReadFile(dir / "p.hex");
  EXPECT_EQ(WriteInhx8m(part, words), gpasmHex);

  // Read back, with comment lines as the compiler writes them.
  ProgramWords read;
  std::string error;
  ASSERT_TRUE(ReadInhx8m("; a comment\n" + gpasmHex + ";CRC=1234\n", read, error)) << error;
  words[0xFFF] = part.configWord;
  EXPECT_EQ(read, words);
  EXPECT_FALSE(ReadInhx8m(":0200000000FF00\n", read, error));  // bad checksum
  EXPECT_FALSE(ReadInhx8m(":0100000000FF\n", read, error));     // half a word
  EXPECT_FALSE(ReadInhx8m(":00000004FC\n", read, error));       // address record without address
}

// Random programs on every part gpsim models: both simulators end with the
// same registers, W, flags, FSR and cycle count.
class RandomProgramsAgree : public testing::TestWithParam<std::string> {};

TEST_P(RandomProgramsAgree, OwnSimulatorAndGpsim) {
  const Part* part = FindPart(GetParam());
  ASSERT_NE(part, nullptr);
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    const RandomProgram program(*part, seed * 7919 + part->programWords, !part->gpsimIgnoresPageBits);
    // Every general-purpose register starts with a value of its own.
    std::map<uint16_t, uint8_t> initial;
    for (uint8_t a : part->Gprs()) initial[a] = static_cast<uint8_t>(a * 37 + seed);
    RunResult gpsim;
    const RunResult ours = RunBoth(*part, program.words, program.done, initial, gpsim);
    ExpectSameOutcome(*part, ours, gpsim, std::string(part->name) + " seed " + std::to_string(seed));
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

std::vector<std::string> GpsimPartNames() {
  std::vector<std::string> names;
  for (const Part* part : GpsimParts()) names.emplace_back(part->name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(GpsimParts, RandomProgramsAgree, testing::ValuesIn(GpsimPartNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A write to PCL clears PC bit 8: a jump table at offset 0x100 or above of
// a page lands in the lower half.
TEST(Pic12Rig, ComputedJumpClearsBitEight) {
  const Part& part = *FindPart("16F505");
  ProgramWords words = WordsAt({GOTO(0x120)});
  words[0x120] = MOVLW(1);
  words[0x121] = ADDWF(PCL, F);  // PCL reads 0x22: jumps to 0x023, not 0x123
  words[0x123] = MOVLW(0x11);
  words[0x124] = GOTO(0x124);
  words[0x023] = MOVLW(0x22);
  words[0x024] = GOTO(0x024);
  for (uint16_t stop : {0x024, 0x124}) {
    const RunOptions options = StopAt(stop, 200);
    const RunResult gpsim = RunInGpsim(part, words, options);
    const RunResult ours = RunInSimulator(part, words, options);
    ASSERT_TRUE(gpsim.ok) << gpsim.error;
    EXPECT_EQ(ours.reachedStop, stop == 0x024);
    EXPECT_EQ(gpsim.reachedStop, stop == 0x024);
  }
  const RunResult ours = RunInSimulator(part, words, StopAt(0x024, 200));
  EXPECT_EQ(ours.w, 0x22);
}

// Four pages: jumps and calls reach every page through PA1:PA0, and returns
// come back to the full address.
TEST(Pic12Rig, FourPagePartJumpsAndCallsAcrossPages) {
  const Part& part = *FindPart("16F57");
  ProgramWords words = WordsAt({
      BSF(STATUS, PA0), BSF(STATUS, PA1), CALL(0x10),   // call page 3, offset 0x10
      MOVWF(0x10),                                        // bank 0: 0x10 := 0x33
      BCF(STATUS, PA0), GOTO(0x20),                       // page 2, offset 0x20
  });
  words[0x610] = RETLW(0x33);
  words[0x420] = MOVLW(0x44);
  words[0x421] = BSF(FSR, 5);
  words[0x422] = BSF(FSR, 6);
  words[0x423] = MOVWF(0x1F);                             // bank 3: 0x7F := 0x44
  words[0x424] = BCF(STATUS, PA1);
  words[0x425] = GOTO(0x100);                             // back to page 0
  words[0x100] = GOTO(0x100);
  const RunResult r = RunInSimulator(part, words, StopAt(0x100, 1000));
  ASSERT_TRUE(r.reachedStop) << Hex(r.pc);
  EXPECT_EQ(r.ram[0x10], 0x33);
  EXPECT_EQ(r.ram[0x7F], 0x44);
  EXPECT_EQ(r.ram[4], 0x60 | 0x80);  // FSR bit 7 reads 1
  // reset word GOTO 0 (2) + BSF, BSF (2) + CALL (2) + RETLW (2) + MOVWF, BCF (2)
  // + GOTO (2) + MOVLW, BSF, BSF, MOVWF, BCF (5) + GOTO (2)
  EXPECT_EQ(r.cycles, 19u);
}

// Eight banks through FSR bits 5..7; addresses 0x00..0x0F of every bank are
// those of bank 0.
TEST(Pic12Rig, EightBankPartSelectsBanksThroughThreeFsrBits) {
  const Part& part = *FindPart("16F59");
  const RunResult r = RunInSimulator(part, WordsAt({
      MOVLW(0xF5), MOVWF(FSR), MOVLW(0x5A), MOVWF(INDF),  // 0xF5 := 0x5A
      MOVLW(0xE0), MOVWF(FSR), MOVLW(0x0B), MOVWF(0x1F),  // bank 7 direct: 0xFF := 0x0B
      MOVWF(0x0C),                                        // unbanked 0x0C
      MOVLW(0x30), MOVWF(FSR), MOVF(0x15, W), MOVWF(0x10), // bank 1 reads 0x35 (0)
      MOVLW(0xEC), MOVWF(FSR), MOVF(INDF, W),              // 0xEC is 0x0C
      GOTO(17)}), StopAt(17, 1000));
  ASSERT_TRUE(r.reachedStop);
  EXPECT_EQ(r.ram[0xF5], 0x5A);
  EXPECT_EQ(r.ram[0xFF], 0x0B);
  EXPECT_EQ(r.ram[0x0C], 0x0B);
  EXPECT_EQ(r.ram[0xEC], 0x0B);
  EXPECT_EQ(r.w, 0x0B);
  EXPECT_EQ(r.ram[4], 0xEC);  // all 8 FSR bits are implemented
}

TEST(Pic12Rig, OptionTrisAndSleep) {
  Simulator sim(*FindPart("16F57"));
  sim.Load(WordsAt({MOVLW(0xC7), OPTION(), MOVLW(0x0F), TRIS(7), MOVLW(0x11), TRIS(5), SLEEP(), MOVLW(1)}));
  const RunResult r = sim.Run(RunOptions{});
  EXPECT_TRUE(r.sleeping);
  EXPECT_EQ(r.w, 0x11);
  EXPECT_EQ(sim.option, 0xC7);
  EXPECT_EQ(sim.tris[7], 0x0F);
  EXPECT_EQ(sim.tris[5], 0x11);
  EXPECT_EQ(sim.tris[6], 0xFF);  // untouched since reset
  EXPECT_EQ(r.ram[3] & 0x18, 0x10);  // SLEEP: TO (bit 4) set, PD (bit 3) clear
  EXPECT_EQ(r.cycles, 2u + 7u);  // reset GOTO 0, seven instructions up to SLEEP
}

// The 2-level stack: a third call pushes out the oldest return address,
// which the rig counts.
TEST(Pic12Rig, ThirdNestedCallOverflowsTheStack) {
  const Part& part = *FindPart("16F54");
  const RunResult r = RunInSimulator(part, WordsAt({
      CALL(3), MOVWF(0x10), GOTO(2),
      CALL(5), RETLW(1),
      CALL(7), RETLW(2),
      RETLW(3)}), StopAt(2, 1000));
  EXPECT_EQ(r.stackOverflows, 1);
  // The innermost return goes to 6, the next two to 4: the outer call's
  // return address is lost, so main never gets control back.
  EXPECT_FALSE(r.reachedStop);
}

// A run in both simulators measures stack overflows (the own simulator
// counts them, gpsim cannot; after an overflow gpsim's returns do not
// follow the part's two-level stack, so the runs also end apart) and fails
// where the two end differently: TMR0 counts in gpsim only.
TEST(Pic12Rig, RunInBothCountsOverflowsAndCatchesDifferences) {
  const Part& part = *FindPart("16F54");
  const ProgramWords nested = WordsAt({CALL(3), MOVWF(0x10), GOTO(2), CALL(5), RETLW(1), CALL(7), RETLW(2), RETLW(3)});
  EXPECT_EQ(RunInBoth(part, nested, StopAt(2, 1000)).stackOverflows, 1);
  EXPECT_FALSE(RunInGpsim(part, nested, StopAt(2, 1000)).stackOverflows.has_value());
  const ProgramWords twoLevels = WordsAt({CALL(3), MOVWF(0x10), GOTO(2), CALL(5), RETLW(1), RETLW(2)});
  const RunResult both = RunInBoth(part, twoLevels, StopAt(2, 1000));
  ASSERT_TRUE(both.ok) << both.error;
  EXPECT_TRUE(both.reachedStop);
  EXPECT_EQ(both.stackOverflows, 0);
  EXPECT_EQ(both.ram[0x10], 1);

  const RunResult timer = RunInBoth(part, WordsAt({MOVLW(0xC8), OPTION(), NOP(), NOP(), NOP(), MOVF(1, W), GOTO(6)}),
                                    StopAt(6, 1000));
  EXPECT_FALSE(timer.ok);
  EXPECT_NE(timer.error.find("W: own simulator"), std::string::npos) << timer.error;
}
