// The simulated unit behind a pseudo-terminal, driven as a serial port
// through termios on the system clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "pty_peer.h"

namespace dbgtest {
namespace {

// The peer answers on its own thread from SetUp on. Tests stop it before they read the unit's
// record, so that thread is no longer changing what they look at; TearDown then calls Stop a
// second time.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unit = std::make_shared<debugunit::Unit>();
    peer = std::make_unique<debugunit::PtyPeer>(unit);
    peer->StartThread();
  }
  void TearDown() override {
    if (fd >= 0) close(fd);
    peer->Stop();
  }
  void OpenPort(speed_t speed) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    fd = open(peer->SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    SetSpeed(speed);
  }
  void SetSpeed(speed_t speed) {
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode turns off echo, line buffering and character translation, which would otherwise
    // alter or hold back the binary frames.
    cfmakeraw(&t);
    cfsetspeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
  }
  // Reads until `count` bytes came or five seconds passed.
  std::string ReadBytes(size_t count) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      // The 50 ms wait brings the loop back to its deadline check when the line is silent; on a
      // timeout the caller gets fewer bytes than it asked for.
      if (poll(&p, 1, 50) <= 0) continue;
      char c;
      if (read(fd, &c, 1) == 1) got += c;
    }
    return got;
  }
  // A short-form frame: start byte, length, code, payload, check byte.
  std::string ReadFrame() {
    std::string head = ReadBytes(2);
    if (head.size() < 2) return head;
    // The length byte counts the code and the payload, and one more byte is the check. For 04 01
    // 10 11 the length is 1, so two bytes follow the head.
    return head + ReadBytes(uint8_t(head[1]) + 1);
  }
  void Write(const std::string& bytes) { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  std::shared_ptr<debugunit::Unit> unit;
  std::unique_ptr<debugunit::PtyPeer> peer;
  int fd = -1;
};

TEST_F(PtyTest, OpeningResetsTheUnitWhichAnswersAtTheTerminalsRate) {
  OpenPort(B19200);
  std::string hello = ReadFrame();
  ASSERT_GE(hello.size(), 4u) << "the unit says hello after the reset";
  EXPECT_EQ(uint8_t(hello[2]), 0x90);
  Write(std::string("\x06", 1));               // its acknowledgement
  Write(std::string("\x04\x01\x10\x11", 4));   // firmware version
  std::string ack = ReadBytes(1);
  ASSERT_EQ(ack, std::string("\x06", 1));
  std::string reply = ReadFrame();
  ASSERT_GE(reply.size(), 4u);
  EXPECT_EQ(uint8_t(reply[2]), 0x90);
  peer->Stop();
  const debugunit::Record& record = unit->GetRecord();
  ASSERT_FALSE(record.commands.empty());
  EXPECT_EQ(record.commands.back().code, 0x10);
  EXPECT_EQ(record.resets, 1);
  ASSERT_FALSE(record.hostBaudRates.empty());
  EXPECT_EQ(record.hostBaudRates.back(), 19200u);
}

TEST_F(PtyTest, ClosingAndReopeningIsAnotherReset) {
  OpenPort(B19200);
  ASSERT_GE(ReadFrame().size(), 4u);
  close(fd);
  // Keeps TearDown from closing the same descriptor again.
  fd = -1;
  // Leaves the peer's thread time to notice the close before the port opens again.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  OpenPort(B19200);
  ASSERT_GE(ReadFrame().size(), 4u) << "a second hello";
  peer->Stop();
  EXPECT_EQ(unit->GetRecord().resets, 2);
}

}  // namespace
}  // namespace dbgtest
