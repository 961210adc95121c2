// Program and verify with faults injected at random points: every run must
// end in a clear exception, in results that list the differences, or with
// the target holding the image. Silent corruption never passes.
#include <random>

#include "chip_fixture.h"
#include "icd_errors.h"
#include "icd_loaders.h"
#include "icd_results.h"
#include "temp_dir.h"

namespace dbgtest {
namespace {

using debugunit::Fault;

class ReliabilityTest : public ChipTest {};

TEST_F(ReliabilityTest, SeededFaultsDuringProgramAndVerify) {
  const Fault faults[] = {Fault::FlipBit,     Fault::LoseHostBytes, Fault::LoseUnitBytes,     Fault::WrongCode,
                          Fault::BadCommandCode, Fault::Garbage,     Fault::NakFirstFrame,     Fault::WithholdAck,
                          Fault::NoReply,     Fault::WrongEcho,     Fault::UnsolicitedPacket, Fault::TargetWriteLost};
  testsupport::TempDir dir;
  int raised = 0, listed = 0, clean = 0;
  for (unsigned seed = 1; seed <= 48; ++seed) {
    std::mt19937 random(seed);
    std::vector<uint16_t> words(300);
    for (uint16_t& w : words) w = uint16_t(random() & 0x3FFF);
    TestChip& chip = Start("PIC16F628A");
    chip.LoadFile(icd::TGetFileLoader::Instance().GetLoader(WriteWordImage(dir / "a.hex", 0, words)));
    ProgressLog::Reset();
    ProgressLog::onCall = [&] {
      if (random() % 3 == 0) unit->Arm(faults[random() % std::size(faults)], 1 + int(random() % 3));
    };
    try {
      chip.ProgramChip(ProgressLog::Callback, false, false, true);
      if (icd::VerificationResultsInstance().HasProgramProblems()) {
        ++listed;
        // Every listed word is one the target really lacks.
        for (const auto& p : icd::VerificationResultsInstance().Problems(2))
          EXPECT_NE(unit->GetTarget()->ReadUnit(p.Address, true, 255), p.ExpectedValue) << seed;
      } else {
        EXPECT_EQ(TargetWords(0, words.size()), words) << "silent corruption with seed " << seed;
        ++clean;
      }
    } catch (const icd::EICDException& e) {
      EXPECT_FALSE(e.Message().empty());
      ++raised;
    }
    TearDown();
    SetUp();
  }
  EXPECT_GT(clean, 0);
  EXPECT_GT(raised + listed, 0);
  RecordProperty("raised", raised);
  RecordProperty("listed", listed);
  RecordProperty("clean", clean);
}

}  // namespace
}  // namespace dbgtest
