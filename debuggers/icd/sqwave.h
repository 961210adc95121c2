#pragma once
// The advanced window's two signal tests, each on a worker thread until its
// owner stops it: a square wave of the programming voltage on MCLR, and
// device-ID reads without pause that drive B6 and B7 and count how often the
// ID comes back right. While a test runs its thread is the driver's only
// caller. Reports and error messages go to sinks the owner hands over; they
// are called on the worker, which never waits for the user-interface thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace icd {

class TDriverLibraries;

using TReportProc = std::function<void(const std::string& text)>;

struct TSignalSinks {
  // The test's status text, each time it changes.
  TReportProc report;
  // A driver failure's text, for the "ICD Error" message.
  TReportProc failure;
  // The MCLR test's pause with the voltage on (ms); the program's clock when empty.
  std::function<void(uint32_t ms)> wait;
};

// The value of `key` in an answer of name=value lines; false when no line has that name.
bool AnswerValue(const std::string& answer, const std::string& key, std::string& value);
// A device-ID answer's reading: the value of the first of "PIC16", "PIC18"
// and "DSPIC" that it holds, as hexadecimal, cut before a "/" (the dsPIC
// revision); false without any of them.
bool FamilyReading(const std::string& answer, long long& reading);
// 0, 0x3FFF, 0xFFFF and -1 are what a missing or mute part reads.
bool ValidReading(long long reading);
// Of three readings, the one most often read among the valid ones (ties keep
// the earliest); 0 when none is valid.
long long ReferenceReading(const std::array<long long, 3>& readings);
// The running and the end line of the B6/B7 test.
std::string RunningLine(long long reference, uint32_t correct, uint32_t incorrect);
std::string EndLine(long long reference, uint32_t correct, uint32_t incorrect);

class TSignalTest {
 public:
  virtual ~TSignalTest() { Finish(); }
  TSignalTest(const TSignalTest&) = delete;
  TSignalTest& operator=(const TSignalTest&) = delete;
  // The owner's stop request; the worker sees it at its next check.
  void RequestStop() { stop_ = true; }
  bool StopRequested() const { return stop_; }
  // Waits for the worker's end.
  void Join();

 protected:
  TSignalTest(TDriverLibraries& drivers, TSignalSinks sinks) : drivers_(drivers), sinks_(std::move(sinks)) {}
  void Launch(std::function<void()> body) { thread_ = std::thread(std::move(body)); }
  // Stops and joins; derived classes call it first in their destructors.
  void Finish();
  // The status text of `lines`, each ended by a line break.
  void Report(std::initializer_list<std::string> lines);
  void Failed(const std::string& text);

  TDriverLibraries& drivers_;
  TSignalSinks sinks_;
  std::atomic<bool> stop_{false};

 private:
  std::thread thread_;
};

class TSqWaveMCLR : public TSignalTest {
 public:
  TSqWaveMCLR(TDriverLibraries& drivers, TSignalSinks sinks);
  ~TSqWaveMCLR() override { Finish(); }

 private:
  void Execute();
};

class TSqWaveICD : public TSignalTest {
 public:
  // `testFamily`: 1 PIC16, 2 PIC18, 4 dsPIC.
  TSqWaveICD(TDriverLibraries& drivers, TSignalSinks sinks, uint8_t testFamily);
  ~TSqWaveICD() override { Finish(); }

 private:
  void Execute();
  bool ReadId(std::string& answer, std::string& err);
  bool FindReference(long long& reference);
  uint8_t familySet_;
};

}  // namespace icd
