/*
 * Sets up a chip on the simulated unit for the sequence tests and records their progress calls.
 * Start loads the device file, opens the session, puts the part in the socket and then selects the
 * chip object, which the tests drive directly. WriteWordImage makes their input and TargetWords
 * reads the result past the driver. The progress log is static because the callback is a plain
 * function, so TearDown resets it between tests.
 */
#include "chip_fixture.h"

#include "hexfile.h"
#include "icd_getpic.h"
#include "icd_results.h"
#include "kx_chipr.h"

namespace dbgtest {

std::vector<int> ProgressLog::percents;
int ProgressLog::cancelAt = -1;
std::function<void()> ProgressLog::onCall;

bool ProgressLog::Callback(int32_t percent, bool, const uint8_t*) {
  percents.push_back(percent);
  if (onCall) onCall();
  // The call is counted before the test: with cancelAt 3 the first three calls answer true and the
  // fourth false; with 0 the first already cancels.
  return cancelAt < 0 || int(percents.size()) <= cancelAt;
}

void ProgressLog::Reset(int cancelAtCall) {
  percents.clear();
  cancelAt = cancelAtCall;
  onCall = nullptr;
}

void ChipTest::TearDown() {
  ProgressLog::Reset();
  icd::VerificationResultsInstance().ClearProblems();
  icd::GetPicInstance().Reset();
  DriverTest::TearDown();
}

TestChip& ChipTest::Start(const std::string& part, debugunit::UnitSettings settings) {
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  unit = OpenSession(settings);
  unit->AttachTarget(debugunit::Target::FromDatabase(part));
  icd::TFPIC* chip = icd::GetPicInstance().SelectByName(part);
  if (!chip) throw std::runtime_error("no chip object for " + part);
  // Unchecked cast: it relies on the fixture's family having made the selected chip.
  return static_cast<TestChip&>(*chip);
}

std::string ChipTest::WriteWordImage(const std::string& path, uint32_t at, const std::vector<uint16_t>& words) {
  icd::THEXWriter writer;
  for (size_t i = 0; i < words.size(); i += 8) {
    icd::memdata block;
    block.address = 2 * (at + uint32_t(i));
    for (size_t j = i; j < std::min(words.size(), i + 8); ++j) block.data += {char(words[j] & 0xFF), char(words[j] >> 8)};
    writer.AddRecord(block);
  }
  writer.WriteFile(path, "", false);
  return path;
}

std::vector<uint16_t> ChipTest::TargetWords(uint32_t at, size_t count) const {
  std::vector<uint16_t> words;
  for (size_t i = 0; i < count; ++i) words.push_back(uint16_t(unit->GetTarget()->ReadUnit(at + uint32_t(i), true, 0)));
  return words;
}

}  // namespace dbgtest
