// The simulated unit behind a pseudo-terminal, driven as a serial port
// through termios on the system clock.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "platform/dynlib.h"
#include "pty_peer.h"

namespace dbgtest {
namespace {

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
    fd = open(peer->SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    SetSpeed(speed);
  }
  void SetSpeed(speed_t speed) {
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
  }
  // Reads until `count` bytes came or the time passed.
  std::string ReadBytes(size_t count, std::chrono::milliseconds within = std::chrono::seconds(5)) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + within;
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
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
  fd = -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  OpenPort(B19200);
  ASSERT_GE(ReadFrame().size(), 4u) << "a second hello";
  peer->Stop();
  EXPECT_EQ(unit->GetRecord().resets, 2);
}

// The unit waits for its terminal: nothing is said before a program opens
// it, and that first open is the reset whose hello the program reads.
TEST_F(PtyTest, TheFirstOpenIsTheResetThatSaysHello) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(unit->GetRecord().resets, 0) << "no reset before anyone opened the terminal";
  OpenPort(B19200);
  std::string hello = ReadFrame();
  ASSERT_GE(hello.size(), 4u);
  EXPECT_EQ(uint8_t(hello[2]), 0x90);
  EXPECT_EQ(ReadBytes(1, std::chrono::milliseconds(200)), "") << "one hello only";
  peer->Stop();
  EXPECT_EQ(unit->GetRecord().resets, 1);
}

// A reply the unit sent while its terminal was closed is gone with the
// line: the next program reads the hello of its own reset first.
TEST_F(PtyTest, RepliesQueuedWhileClosedAreLost) {
  OpenPort(B19200);
  ASSERT_GE(ReadFrame().size(), 4u);
  Write(std::string("\x06", 1));
  Write(std::string("\x04\x01\x1A\x1B", 4));  // supported families: reply E5
  close(fd);
  fd = -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  OpenPort(B19200);
  std::string first = ReadFrame();
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(uint8_t(first[2]), 0x90) << "the hello, not the old reply";
}

// The modem lines through the line library, as a program that preloads it
// sees them: DTR and RTS reach the unit (DTR off and on again resets it),
// CTS and DSR come back from it.
TEST_F(PtyTest, ModemLinesThroughTheLineLibrary) {
  plat::DynamicLibrary lines;
  ASSERT_TRUE(lines.Open(std::string(SUITE_BUILD_DIR) + "/tests/vixsim_lines.so")) << lines.Error();
  auto lineIoctl = lines.Bind<int (*)(int, unsigned long, ...)>("ioctl");
  ASSERT_TRUE(lineIoctl);
  OpenPort(B19200);
  ASSERT_GE(ReadFrame().size(), 4u);
  int bits = TIOCM_DTR;
  ASSERT_EQ(lineIoctl(fd, TIOCMBIC, &bits), 0);
  bits = TIOCM_RTS;
  ASSERT_EQ(lineIoctl(fd, TIOCMBIS, &bits), 0);
  int state = 0;
  ASSERT_EQ(lineIoctl(fd, TIOCMGET, &state), 0);
  EXPECT_EQ(state & (TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR), TIOCM_RTS | TIOCM_CTS | TIOCM_DSR);
  bits = TIOCM_DTR;
  ASSERT_EQ(lineIoctl(fd, TIOCMBIS, &bits), 0);
  std::string hello = ReadFrame();
  ASSERT_GE(hello.size(), 4u) << "DTR back on resets the unit";
  EXPECT_EQ(uint8_t(hello[2]), 0x90);
  peer->Stop();
  EXPECT_TRUE(unit->Rts());
  EXPECT_EQ(unit->GetRecord().resets, 2);
  // Another request on a terminal that no vixsim serves fails as before.
  int other[2];
  ASSERT_EQ(pipe(other), 0);
  EXPECT_EQ(lineIoctl(other[0], TIOCMGET, &state), -1);
  EXPECT_EQ(errno, ENOTTY);
  close(other[0]);
  close(other[1]);
}

}  // namespace
}  // namespace dbgtest
