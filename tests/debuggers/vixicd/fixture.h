#pragma once
// The driver linked in-process over the simulated bridge, on virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "d2comm.h"
#include "dbg_api.h"
#include "debugunit.h"
#include "export_frame.h"
#include "icd_frame.h"
#include "platform/clock.h"

namespace dbgtest {

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Attaches a unit and opens the session's port on it, as a session opening
  // leaves it (type 1 = ICD unless given).
  std::shared_ptr<debugunit::Unit> OpenSession(debugunit::UnitSettings settings = {}, uint8_t icdType = icd::kIcd);
  std::shared_ptr<debugunit::Unit> Attach(debugunit::UnitSettings settings = {});

  plat::FakeClock clock;
  std::unique_ptr<plat::ScopedClock> scoped;
  debugunit::Bench& bench = debugunit::TheBench();
};

// An error-text buffer with its capacity.
struct Err {
  uint8_t bytes[256] = {};
  int32_t capacity = 255;
  std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]); }
};

std::string Text(const uint8_t* pascal);
// "0x1F": a number as the assembler and srecord read it.
std::string HexNumber(unsigned value);
// A progress callback that cancels the verify step and nothing else.
bool CancelInTheVerify(int32_t, bool canCancel, const uint8_t* caption);

// DBG_DOWNLOAD_TO_TARGET of `path` without progress; `debug` goes in as 1.
bool Download(const std::string& path, uint8_t& debug, Err& err);
// DBG_UPDATE_FIRMWARE with the file at `path`.
bool Update(const std::string& path, Err& err, TProgressCallback progress = nullptr);

// True when the unit information record holds its size and nothing else.
bool OnlySizeSet(const TIcdInfoRecord& info);

// Bytes from a list of values.
std::string B(std::initializer_list<int> values);

}  // namespace dbgtest
