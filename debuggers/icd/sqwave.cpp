/*
 * Runs a signal test on a worker thread that loops over driver calls until a shared atomic flag is
 * set by the owner or by a failed ID read. The base class owns the thread, the flag and the sinks,
 * and the derived constructors start the loop. For the ID test, the driver's answer text is cut
 * into lines and turned into a number. Three such numbers elect a reference, and later readings
 * are counted against it.
 */
#include "sqwave.h"

#include <cstdio>

#include "driverbinding.h"
#include "drivertext.h"
#include "firmware/versioncompare.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace icd {

bool AnswerValue(const std::string& answer, const std::string& key, std::string& value) {
  size_t from = 0;
  // After the last line the start lies one past the size, which ends the loop. A "\r\n" pair
  // yields an empty line in between, which has no "=" and is skipped.
  while (from <= answer.size()) {
    size_t end = answer.find_first_of("\r\n", from);
    if (end == std::string::npos) end = answer.size();
    const std::string line = answer.substr(from, end - from);
    const size_t equals = line.find('=');
    if (equals != std::string::npos && plat::Trim(line.substr(0, equals)) == key) {
      value = plat::Trim(line.substr(equals + 1));
      return true;
    }
    from = end + 1;
  }
  return false;
}

bool FamilyReading(const std::string& answer, long long& reading) {
  for (const char* key : {"PIC16", "PIC18", "DSPIC"}) {
    std::string value;
    if (!AnswerValue(answer, key, value)) continue;
    // Without a "/" find gives npos and substr keeps the whole value; "1F40/3" is cut to "1F40".
    reading = fw::HexStrToInt(value.substr(0, value.find('/')));
    return true;
  }
  return false;
}

bool ValidReading(long long reading) { return reading != 0 && reading != 0x3FFF && reading != 0xFFFF && reading != -1; }

long long ReferenceReading(const std::array<long long, 3>& readings) {
  long long reference = 0;
  int best = 0;
  for (size_t k = 0; k < readings.size(); ++k) {
    // A valid reading weighs 2, plus 1 for each later equal one, and an invalid one weighs 0.
    // Readings A, B, B weigh 2, 3, 2, so B wins; A, B, C all weigh 2 and the strict comparison
    // keeps A.
    int weight = 2 * ValidReading(readings[k]);
    for (size_t later = k + 1; later < readings.size(); ++later)
      if (readings[later] == readings[k]) weight += ValidReading(readings[later]);
    if (weight > best) {
      best = weight;
      reference = readings[k];
    }
  }
  return reference;
}

namespace {

std::string Hex8(long long value) {
  char text[24];
  // The mask keeps the low 32 bits, so a negative value stays eight digits wide: -1 prints as
  // FFFFFFFF.
  std::snprintf(text, sizeof text, "%08llX", (unsigned long long)value & 0xFFFFFFFFull);
  return text;
}

std::string Counts(long long reference, uint32_t correct, uint32_t incorrect) {
  return "Device ID: " + Hex8(reference) + " Correct count: " + std::to_string(correct) +
         " Incorrect count: " + std::to_string(incorrect);
}

}  // namespace

std::string RunningLine(long long reference, uint32_t correct, uint32_t incorrect) {
  if (reference == 0) return "Correct result counting is disabled due to an incorrect device ID";
  return Counts(reference, correct, incorrect);
}

std::string EndLine(long long reference, uint32_t correct, uint32_t incorrect) {
  if (reference == 0) return "A valid device ID could not be found";
  const double total = double(correct) + double(incorrect);
  char percent[32];
  // No counted reading gives 0.00 instead of a division by zero; 3 correct and 1 incorrect give
  // 75.00.
  std::snprintf(percent, sizeof percent, "%.2f", total == 0 ? 0.0 : 100.0 * correct / total);
  return Counts(reference, correct, incorrect) + " Percentage correct: " + percent;
}

// ---- The worker ----

void TSignalTest::Join() {
  // A joined thread is no longer joinable, so the base destructor can run Finish again after the
  // derived one.
  if (thread_.joinable()) thread_.join();
}

void TSignalTest::Finish() {
  RequestStop();
  Join();
}

void TSignalTest::Report(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  if (sinks_.report) sinks_.report(text);
}

void TSignalTest::Failed(const std::string& text) {
  if (sinks_.failure) sinks_.failure(text);
}

// ---- MCLR square wave ----

TSqWaveMCLR::TSqWaveMCLR(TDriverLibraries& drivers, TSignalSinks sinks) : TSignalTest(drivers, std::move(sinks)) {
  if (!sinks_.wait) sinks_.wait = [](uint32_t ms) { plat::GetClock().SleepMs(ms); };
  // Started last, because the worker uses the wait sink filled in above.
  Launch([this] { Execute(); });
}

void TSqWaveMCLR::Execute() {
  const std::initializer_list<std::string> status = {"Now generating a 13v square wave on MCLR.",
                                                     "Click on the same button again to stop"};
  Report(status);
  PascalText err;
  auto voltage = [&](uint8_t on) {
    if (drivers_.Dbg().DBG_SET_PROGRAMMING_VOLTAGE(on, err.out(), PascalText::kCapacity)) return true;
    Failed(err.str());
    if (sinks_.report) sinks_.report(err.str());
    return false;
  };
  while (!stop_) {
    if (!voltage(1)) return;
    // The flag is looked at only at the top of the loop, so a stop during this pause still goes
    // through the switch-off below.
    sinks_.wait(1000);
    if (!voltage(0)) return;
    Report(status);
  }
  Report({"Operation complete"});
}

// ---- B6/B7 device-ID signal ----

TSqWaveICD::TSqWaveICD(TDriverLibraries& drivers, TSignalSinks sinks, uint8_t testFamily)
    : TSignalTest(drivers, std::move(sinks)), familySet_(uint8_t(1u << testFamily)) {
  // The family number becomes a bit: 1, 2 and 4 give 0x02, 0x04 and 0x10. It is set before the
  // worker starts, as the first read needs it.
  Launch([this] { Execute(); });
}

bool TSqWaveICD::ReadId(std::string& answer, std::string& err) {
  PascalText lines, error;
  const bool read = drivers_.Dbg().DBG_GET_DEVICE_ID(familySet_, lines.out(), PascalText::kCapacity, error.out(),
                                                     PascalText::kCapacity);
  answer = lines.str();
  err = error.str();
  if (!read) Failed(err);
  return read;
}

bool TSqWaveICD::FindReference(long long& reference) {
  std::array<long long, 3> readings = {0, 0, 0};
  for (long long& reading : readings) {
    std::string answer, err;
    if (stop_ || !ReadId(answer, err)) return false;
    // An answer without a known family counts as 0, which is never valid, so it cannot become the
    // reference.
    if (!FamilyReading(answer, reading)) reading = 0;
  }
  reference = ReferenceReading(readings);
  return true;
}

void TSqWaveICD::Execute() {
  const std::string first = "Now generating a signal on B6 and B7.", second = "Click on the same button again to stop";
  Report({first, second, ""});
  long long reference = 0;
  uint32_t correct = 0, incorrect = 0;
  // A stop or a failed read during the search skips the loop, and the end line then reports that
  // no valid ID was found.
  if (!FindReference(reference)) RequestStop();
  while (!stop_) {
    Report({first, second, RunningLine(reference, correct, incorrect)});
    std::string answer, err;
    if (!ReadId(answer, err)) {
      RequestStop();
      Report({err});
      break;
    }
    long long reading = 0;
    // An answer that names no known family adds to neither count.
    if (FamilyReading(answer, reading)) ++(reading == reference ? correct : incorrect);
    Report({first, second, RunningLine(reference, correct, incorrect)});
  }
  Report({EndLine(reference, correct, incorrect)});
}

}  // namespace icd
