// The port tests of the communication diagnostics and the byte structures.
#include <algorithm>

#include "byte_structures.h"
#include "com_diagnostics.h"
#include "fixture.h"
#include "icd_errors.h"

namespace dbgtest {
namespace {

TEST(ByteStructures, StackAndQueueOrder) {
  icd::TByteStack stack;
  icd::TByteQueue queue;
  for (uint8_t b : {1, 2, 3}) {
    stack.Put(b);
    queue.Put(b);
  }
  EXPECT_EQ(stack.Item(0), 1);
  EXPECT_EQ(queue.Item(0), 1);
  auto stackCopy = stack.Clone();
  auto queueCopy = queue.Clone();
  for (uint8_t b : {3, 2, 1}) EXPECT_EQ(stack.Take(), b);
  for (uint8_t b : {1, 2, 3}) EXPECT_EQ(queue.Take(), b);
  for (uint8_t b : {3, 2, 1}) EXPECT_EQ(stackCopy->Take(), b);
  for (uint8_t b : {1, 2, 3}) EXPECT_EQ(queueCopy->Take(), b);
  try {
    icd::TByteQueue empty;
    empty.Take();
    ADD_FAILURE();
  } catch (const icd::EBSStructEmpty& e) {
    EXPECT_EQ(e.Message(), "The TByteQueue was empty");
  }
  EXPECT_THROW(stack.Take(), icd::EByteStructureException);
}

TEST_F(DriverTest, BaudSweepFindsTheOneFailingRate) {
  debugunit::UnitSettings settings;
  settings.failsAbove = 230400;
  auto unit = Attach(settings);
  icd::Link().icdType = icd::kIcd;  // the session's unit
  icd::TComDiagnostics diagnostics;
  std::vector<std::string> failed;
  std::string message;
  diagnostics.BaudSweep(0, failed, message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(failed, std::vector<std::string>{"250000"});
  EXPECT_EQ(icd::DevicePort().Baud(), 250000);
  // Before the sweep the unit was reset and its session started: the
  // firmware version asked, then the rate raised for this unit (firmware
  // 2.50, revision 0xC3) from 250000 to 921600.
  const auto& rates = unit->GetRecord().baudRates;
  ASSERT_GE(rates.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(rates.begin(), rates.begin() + 3), (std::vector<uint32_t>{19200, 921600, 9600}));
  const auto& commands = unit->GetRecord().commands;
  auto firstChange = std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.code == 0x11; });
  EXPECT_NE(std::find_if(commands.begin(), firstChange, [](const auto& c) { return c.code == 0x10; }), firstChange);
  // The unit went through every rate.
  for (uint32_t rate : {9600u, 38400u, 57600u, 115200u, 250000u})
    EXPECT_NE(std::find(rates.begin(), rates.end(), rate), rates.end()) << rate;
}

TEST_F(DriverTest, BaudSweepOfASilentUnit) {
  debugunit::UnitSettings settings;
  settings.personality = debugunit::Personality::Silent;
  Attach(settings);
  icd::TComDiagnostics diagnostics;
  std::vector<std::string> failed;
  std::string message;
  diagnostics.BaudSweep(0, failed, message);
  EXPECT_EQ(message, "COMM test failed: No response from the device.");
}

TEST_F(DriverTest, ResetAndOpenTests) {
  Attach();
  icd::TComDiagnostics diagnostics;
  std::string message;
  diagnostics.ResetTest(0, message);
  EXPECT_EQ(message, "");
  diagnostics.OpenTest(0, message);
  EXPECT_EQ(message, "");
  diagnostics.OpenTest(5, message);
  EXPECT_EQ(message, "Could not open the USB port. Device Not Found.");
  bench.devices[0].unit->Settings().personality = debugunit::Personality::BadHello;
  message.clear();
  diagnostics.ResetTest(0, message);
  EXPECT_EQ(message, "Bad response from the ICD.");
}

TEST_F(DriverTest, PacketTest) {
  auto unit = Attach();
  icd::TComDiagnostics diagnostics;
  std::string message;
  diagnostics.PacketTest(0, message);
  EXPECT_EQ(message, "");
  // A unit that acknowledges 0x10 but answers nothing: the unpacking fails.
  unit->Arm(debugunit::Fault::NoReply, 1);
  icd::Link().port.reset();
  // The probe after the reset comes first; the fault waits for 0x10.
  diagnostics.PacketTest(0, message);
  EXPECT_EQ(message.find("Response code was invalid. "), std::string::npos) << message;
  EXPECT_NE(message.find("bad checksum"), std::string::npos) << message;
  unit->Arm(debugunit::Fault::Silence);
  message.clear();
  diagnostics.PacketTest(0, message);
  EXPECT_EQ(message, "No Acknowledgment");
}

}  // namespace
}  // namespace dbgtest
