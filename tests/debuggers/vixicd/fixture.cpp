/*
 * Runs the driver against a simulated bridge on a fake clock, and wraps a few exports so that
 * tests can pass std::string paths and compare plain text. SetUp puts the clock in place before it
 * starts the driver, and TearDown drops the message pump and stops the driver before the clock
 * goes. A session is made by hand: a unit joins the shared bench, a port is opened on it, and the
 * link gets the baud rate and unit type directly.
 */
#include "fixture.h"

#include <algorithm>
#include <cstdio>

#include "d2xx.h"
#include "icd_host.h"

namespace dbgtest {

void DriverTest::SetUp() {
  scoped = std::make_unique<plat::ScopedClock>(&clock);
  icd::EnsureDriverStarted();
  bench.Reset();
  icd::BindD2xx(debugunit::BridgeSymbol, "simulated bridge");
}

void DriverTest::TearDown() {
  icd::SetMessagePump(nullptr);
  icd::StopDriver();
  bench.Reset();
  scoped.reset();
}

std::shared_ptr<debugunit::Unit> DriverTest::Attach(debugunit::UnitSettings settings) {
  auto unit = std::make_shared<debugunit::Unit>(settings);
  bench.Attach(unit);
  return unit;
}

std::shared_ptr<debugunit::Unit> DriverTest::OpenSession(debugunit::UnitSettings settings, uint8_t icdType) {
  auto unit = Attach(settings);
  auto port = new icd::TD2Comm();
  icd::Link().port = icd::SessionPort(port);
  EXPECT_TRUE(port->OpenByIndex(0));
  icd::Link().port->SetBaud(19200);  // the rate of a unit after its reset
  icd::Link().icdType = icdType;
  return unit;
}

bool Download(const std::string& path, uint8_t& debug, Err& err) {
  uint8_t name[256];
  icd::WriteText(name, 255, path);
  debug = 1;
  return DBG_DOWNLOAD_TO_TARGET(name, &debug, nullptr, err.bytes, err.capacity);
}

bool Update(const std::string& path, Err& err, TProgressCallback progress) {
  uint8_t name[256];
  icd::WriteText(name, 255, path);
  return DBG_UPDATE_FIRMWARE(name, progress, err.bytes, err.capacity);
}

bool OnlySizeSet(const TIcdInfoRecord& info) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&info);
  // The size field fills the first 4 bytes, so the scan for zeros starts behind it.
  return info.size == 1656 && std::all_of(bytes + 4, bytes + sizeof info, [](uint8_t b) { return b == 0; });
}

std::string B(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

std::string Text(const uint8_t* pascal) { return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]); }

std::string HexNumber(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

bool CancelInTheVerify(int32_t, bool canCancel, const uint8_t* caption) {
  // False means cancel, so both conditions must hold: cancelling is allowed and the caption starts
  // with "Verify".
  return !(canCancel && Text(caption).rfind("Verify", 0) == 0);
}

}  // namespace dbgtest
