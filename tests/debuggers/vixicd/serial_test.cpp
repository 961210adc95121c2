// The serial build: the COM port on pseudo-terminals, and sessions through
// the exports with simulated units behind the ports of the settings' table.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "com_diagnostics.h"
#include "comport.h"
#include "dbg_api.h"
#include "export_frame.h"
#include "fixture.h"
#include "icd_build.h"
#include "icd_frame.h"
#include "icd_host.h"
#include "kx_chipr.h"
#include "serial_fixture.h"
#include "session_state.h"
#include "test_chip.h"

namespace dbgtest {
namespace {

using debugunit::Personality;
using debugunit::UnitSettings;

// The text of the TComException `work` raises; empty when none.
template <typename F>
std::string ComFailure(F&& work) {
  try {
    work();
  } catch (const icd::TComException& e) {
    // Only TComException becomes text. An exception of another type leaves the helper and fails
    // the calling test, so an empty result does mean that nothing was raised.
    return e.what();
  }
  return std::string();
}

// The values repeat after 251 bytes, since 7 and 251 share no factor: i = 35 gives 245 and i = 36
// gives 252 % 251 = 1. A lost, doubled or swapped stretch therefore shows in a comparison unless
// it is shifted by a multiple of 251.
std::string Pattern(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += char(i * 7 % 251);
  return bytes;
}

// ---- the port ----

TEST_F(SerialTest, RingPeekReadPurgeAndWrite) {
  RawPty far;
  MapCom(5, far.Path());
  icd::TComPort port;
  port.SetPortNumber(5);
  port.SetOpen(true);
  EXPECT_EQ(port.DeviceName(), "COM5");
  // An empty port raises at once instead of waiting or handing back a zero that could pass for
  // data.
  EXPECT_EQ(ComFailure([&] { port.ReadByte(); }), "No data on COM port");

  far.Write("\x11");
  EXPECT_EQ(port.PeekByte(1), 0x11) << "one buffered byte is enough to peek position 1";
  EXPECT_EQ(ComFailure([&] { port.PeekByte(2); }), "The COM buffer is too small");
  // The ring now holds 11 22 33 44 55. Peek positions count from 1, so position 2 is 0x22. Reading
  // three leaves 44 55, and the next request for three takes neither of them.
  far.Write("\x22\x33\x44\x55");
  EXPECT_EQ(port.PeekByte(2), 0x22);
  EXPECT_EQ(port.BytesAvailable(0), 5u) << "peeking consumes nothing";
  EXPECT_EQ(port.ReadBlock(3), "\x11\x22\x33");
  EXPECT_EQ(port.ReadBlock(3), "") << "two bytes are not three";
  EXPECT_EQ(port.BytesAvailable(0), 2u);

  // 44 55 are left from the reads above and 66 77 have just arrived, so the purge has to empty
  // both places where input can wait.
  far.Write("\x66\x77");
  port.PurgeInput();
  EXPECT_FALSE(port.HasData()) << "the ring and the device's queue are empty";

  port.WriteString("abc");
  port.WriteByte('d');
  EXPECT_EQ(far.ReadAll(), "abcd");
  port.SetOpen(false);
  // Once the port is closed the calls differ: a single byte and a line change raise, each with its
  // own text, while a string is dropped silently.
  EXPECT_EQ(ComFailure([&] { port.WriteByte('e'); }), "Could not output to COM port");
  EXPECT_EQ(ComFailure([&] { port.WriteString("f"); }), "") << "a closed port takes text without a word";
  EXPECT_EQ(ComFailure([&] { port.SetDtr(true); }), "The com port is not open");
}

TEST_F(SerialTest, AFullRingLeavesTheRestWaitingInTheDevice) {
  RawPty far;
  MapCom(5, far.Path());
  icd::TComPort port;
  port.SetPortNumber(5);
  port.SetOpen(true);
  // The length must be at least the ring size plus 1000. With less, the second check could not
  // find the ring full again after 1000 bytes were read.
  const std::string sent = Pattern(9000);
  far.Write(sent);
  EXPECT_EQ(port.BytesAvailable(5000), icd::TComPort::kRingSize);
  std::string got = port.Read(1000);
  EXPECT_EQ(port.BytesAvailable(5000), icd::TComPort::kRingSize) << "refilled across the ring's end";
  while (port.HasData()) got += port.Read(700);
  // Comparing the whole text proves the order as well as the count, across the wrap and the mixed
  // read sizes of 1000 and 700.
  EXPECT_EQ(got, sent);
}

TEST_F(SerialTest, LineRatesReachTheFarEnd) {
  RawPty far;
  MapCom(5, far.Path());
  icd::TComPort port;
  port.SetPortNumber(5);
  port.SetBaudRate(57600);
  port.SetOpen(true);
  EXPECT_EQ(far.LineRate(), 57600u) << "a rate set while closed is used by the open";
  // 250000 has no constant among the standard termios rates, while 921600 and 9600 have one, so
  // the list covers both ways of setting a line. It also goes up and then down.
  for (uint32_t rate : {250000u, 921600u, 9600u}) {
    port.SetBaudRate(rate);
    EXPECT_EQ(far.LineRate(), rate);
  }
  // A terminal has no modem lines: the changes are taken, CTS reads off.
  port.SetDtr(false);
  // The two lines get opposite values so that a mix-up between their stored states would show.
  port.SetRts(true);
  EXPECT_FALSE(port.DtrState());
  EXPECT_TRUE(port.RtsState());
  EXPECT_FALSE(port.GetCts());
}

TEST_F(SerialTest, HeldMissingAndWrongDevicesAreRefusedByName) {
  RawPty held, free;
  MapCom(6, held.Path());
  MapCom(7, free.Path());
  icd::TComPort holder;  // another holder, not counted by the tracker
  // A raw path gives port number 0, which is why the tracker does not count this holder. Its lock
  // on the device is the only thing that makes COM6 unavailable.
  holder.SetDevicePath(held.Path());
  holder.SetOpen(true);
  EXPECT_FALSE(icd::IsComPortAvailable(6));

  icd::TComPort port;
  // A closed port checks the number first and refuses it there, so the text names only the number
  // and no device is mentioned.
  EXPECT_EQ(ComFailure([&] { port.SetPortNumber(6); }), "Invalid com port number: 6");
  std::string message;
  icd::TComDiagnostics().OpenTest(6, message);
  EXPECT_EQ(message, "Port number: 6 is not avalible");
  port.SetPortNumber(7);
  port.SetOpen(true);
  // On an open port the change of number goes as far as opening the new device. The failure then
  // carries the device's name and reason, and the port ends up closed instead of back on COM7.
  std::string text = ComFailure([&] { port.SetPortNumber(6); });
  // rfind with start position 0 can match only at the beginning, so a result of 0 means the text
  // starts with these words. The part that follows in the brackets is checked loosely by the next
  // line.
  EXPECT_EQ(text.rfind("Could not open device: COM6 (", 0), 0u) << text;
  EXPECT_NE(text.find("in use"), std::string::npos) << text;
  EXPECT_FALSE(port.IsOpen());

  // A regular file opens without trouble but is no terminal, so it fails one step later than the
  // missing path and the folder do, with a different text.
  const std::string plain = dir.Write("plain", "");
  struct Case {
    std::string path;
    std::string text;
  } cases[] = {{dir / "nothing", "Could not open device: COM8 (" + dir / "nothing" + ": No such file or directory)"},
               {dir.path(), "Could not open device: COM8 (" + dir.path() + ": Is a directory)"},
               {plain, "Could not setup COMM device"}};
  for (const Case& c : cases) {
    MapCom(8, c.path);
    icd::TComPort other;
    // SetPortNumber would refuse an unavailable number before any open. Giving the name directly
    // lets the open itself fail, which is the text under test.
    other.SetDevicePath("COM8");
    EXPECT_EQ(ComFailure([&] { other.SetOpen(true); }), c.text);
    EXPECT_FALSE(other.IsOpen());
  }
  // A flock belongs to the open file description. A descriptor left behind by the failed set-up
  // would make this fresh one fail, and LOCK_NB turns that into a failed check instead of a hang.
  int fd = open(plain.c_str(), O_RDWR);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "a failed set-up gives the device back";
  close(fd);
}

TEST_F(SerialTest, PortNumbersAndTheTracker) {
  icd::TComPort port;
  // Only upper-case COM followed by nothing but digits yields a number. Lower case, a missing
  // number, a trailing letter or a plain path gives 0.
  for (auto [name, number] : {std::pair{"COM7", 7}, {"/dev/pts/3", 0}, {"com7", 0}, {"COM", 0}, {"COM7x", 0}}) {
    port.SetDevicePath(name);
    EXPECT_EQ(port.GetPortNumber(), number) << name;
  }
  // The tracker does not keep a mark for 120, so for this number the answer has to come from
  // trying the device. 121 has been given none and is refused.
  icd::GetPortTracker().MarkOpen(120);
  EXPECT_FALSE(icd::GetPortTracker().IsOpen(120));
  RawPty far;
  MapCom(120, far.Path());
  EXPECT_TRUE(icd::IsComPortAvailable(120)) << "the device is tried";
  EXPECT_FALSE(icd::IsComPortAvailable(121));

  // A port this library holds is available through the tracker.
  MapCom(5, far.Path());
  port.SetPortNumber(5);
  port.SetOpen(true);
  // A second open of a held device would be refused by its lock. The tracker's mark is what lets
  // the library report its own port as available, and closing must take the mark away again.
  EXPECT_TRUE(icd::GetPortTracker().IsOpen(5));
  EXPECT_TRUE(DBG_IS_PORT_AVALIBLE(5));
  port.SetOpen(false);
  EXPECT_FALSE(icd::GetPortTracker().IsOpen(5));
}

// ---- sessions ----

TEST_F(SerialTest, BothOpeningsTakeTheWholePortNumber) {
  // Two digits are needed here: an opening that took just one of them would look for port 1 or 2,
  // where no unit is attached.
  auto unit = AttachUnit(12);
  WriteDriverSettings("PORT=Com12\n");
  for (bool current : {true, false}) {
    std::string err;
    // The count is taken anew for each opening, because the second one starts while the session of
    // the first still exists and must reset the unit again.
    int resets = unit->GetRecord().resets;
    EXPECT_TRUE(Open(err, current)) << err;
    EXPECT_GT(unit->GetRecord().resets, resets);
    EXPECT_EQ(icd::Settings().comPortNumber, 12);
    EXPECT_EQ(icd::Unit().firmwareVersion, "Vix 2.50");
    EXPECT_EQ(unit->UnitBaud(), 115200u) << "no BAUD_RATE: 115200, never raised";
    EXPECT_EQ(unit->GetRecord().hostBaudRates.back(), 115200u);
  }
  uint8_t name[256] = {};
  DBG_NAME(name);
  // The name comes back as a length byte followed by the text, so the string starts at name + 1
  // and is name[0] characters long.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "RAZ-Azerid");
}

TEST_F(SerialTest, SettingsThatCannotBeUsedReleaseTheLockAndThePort) {
  // The single unit sits on COM3. The PORT cases therefore find no port, while the BAUD_RATE cases
  // name a working one and fail on the rate alone; 12345 is a number, yet not an accepted rate.
  AttachUnit(3);
  struct Case {
    const char* lines;
    const char* text;
  } cases[] = {{"PORT=Com4\n", "COMM port does not exist"},
               {"PORT=\n", "COMM port does not exist"},
               {"PORT=Comx\n", "COMM port does not exist"},
               {"PORT=Com-3\n", "COMM port does not exist"},
               {"PORT=Com3\nBAUD_RATE=fast\n", "Invalid baud rate fast"},
               {"PORT=Com3\nBAUD_RATE=-5\n", "Invalid baud rate -5"},
               {"PORT=Com3\nBAUD_RATE=12345\n", "Invalid baud rate 12345"}};
  for (const Case& c : cases) {
    WriteDriverSettings(c.lines);
    std::string err;
    EXPECT_FALSE(Open(err)) << c.lines;
    EXPECT_EQ(err, c.text) << c.lines;
    EXPECT_FALSE(DBG_LOCK()) << c.lines;
    // No port object and a closed one are both accepted. Availability alone would not prove the
    // release, as a port this library still holds is reported available too.
    EXPECT_TRUE(!icd::Link().port || !icd::Link().port->IsOpen()) << c.lines;
    EXPECT_TRUE(icd::IsComPortAvailable(3)) << c.lines;
  }
}

TEST_F(SerialTest, UnitsWithoutASessionGiveTheirTexts) {
  const std::string reload =
      "The VIX firmware needs to be reloaded, Use the update F/W button the utility to update to the lateste firmware";
  // Result and text are independent: a unit waiting in its bootloader opens with true and still
  // fills the error text, so a host has to look at both.
  struct Case {
    Personality personality;
    bool hasFirmware;
    bool current;
    bool result;
    std::string text;
    const char* version;
  } cases[] = {
      {Personality::Silent, true, true, false, "No response from icd, check connection and power to icd", "Unknown"},
      {Personality::IcdBootloader, false, true, true, reload, "Unknownnew"},
      {Personality::IcdBootloader, false, false, true, reload, "Unknownnew"},
      {Personality::BadHello, true, true, false,
       "Bad response from icd. Try reseting the icd by a power recycle and retry the operation. If the operation "
       "fails after several attempts the bootloader might be damaged. Contact VIX for reprogramming the unit ",
       "Unknown"},
      {Personality::BadHello, true, false, false,
       "Bad response from icd. Try reseting the unit by a power recycle and retry the operation. If the operation "
       "fails after several attempts the bootloader might be damaged. Contact VIX for reprogramming the unit ",
       "Unknown"},
  };
  // Each case gets a port of its own. The increment sits in the settings line, after AttachUnit
  // has used the number, so the unit and the PORT entry agree.
  int port = 1;
  for (const Case& c : cases) {
    UnitSettings settings;
    settings.personality = c.personality;
    settings.bootloaderHasFirmware = c.hasFirmware;
    AttachUnit(port, settings);
    WriteDriverSettings("PORT=Com" + std::to_string(port++) + "\n");
    // The version text outlives a session. Without this line the BadHello cases could inherit
    // "Unknownnew" from the bootloader cases before them.
    icd::Unit().firmwareVersion = "Unknown";
    std::string err;
    EXPECT_EQ(Open(err, c.current), c.result) << int(c.personality);
    EXPECT_EQ(err, c.text) << int(c.personality);
    EXPECT_EQ(icd::Unit().firmwareVersion, c.version) << int(c.personality);
  }
}

// A unit that speaks only the older text link answers "U" and its version.
TEST_F(SerialTest, AnOlderUnitIsFoundByItsTextLink) {
  // The answer to the rate change decides the outcome: 'u' completes the opening, while 'x' makes
  // it fail although the unit has already been heard.
  struct Case {
    char baudAnswer;
    bool result;
    const char* text;
  } cases[] = {{'u', true, ""}, {'x', false, "Cannot detect ICD type"}};
  int port = 1;
  for (const Case& c : cases) {
    UnitSettings settings;
    settings.personality = Personality::OlderIcd;
    settings.major = 5;
    settings.minor = 0x92;  // the version shows the low seven bits
    settings.olderBaudAnswer = c.baudAnswer;
    AttachUnit(port, settings);
    WriteDriverSettings("PORT=Com" + std::to_string(port++) + "\n");
    std::string err;
    EXPECT_EQ(Open(err), c.result) << err;
    EXPECT_EQ(err, c.text);
    if (c.result) {
      // 0x92 with its top bit removed is 0x12, and the minor number is written as two hex digits
      // after the major number 5.
      EXPECT_EQ(icd::Unit().firmwareVersion, "MC 5.12");
    }
    EXPECT_EQ(icd::Setup().targetName, "");
  }
}

// The far end goes away during a session: the next download fails with
// the port's own text (no exception of the driver's family, yet a text
// all the same), the lock is free again and a disconnect still closes.
TEST_F(SerialTest, APeerThatHangsUpGivesAClearText) {
  UnitSettings settings;
  settings.personality = Personality::OlderIcd;
  AttachUnit(3, settings);
  WriteDriverSettings("PORT=Com3\n");
  std::string err;
  ASSERT_TRUE(Open(err)) << err;
  const std::string file = dir.Write("t.hex", ":0400000012340056FE\n:00000001FF\n");
  // The clock lets go of the peers before the fixture's own list does, so that a later wait does
  // not serve one that is gone.
  clock.peers.clear();
  peers.clear();
  uint8_t debug;
  Err e;
  EXPECT_FALSE(Download(file, debug, e));
  EXPECT_EQ(e.Text(), "Error changing RTS");
  EXPECT_FALSE(DBG_LOCK());
  // The disconnect reports success although the device no longer answers, so a host can end a
  // broken session in the usual way.
  EXPECT_TRUE(DBG_DISCONNECT(e.bytes, e.capacity)) << e.Text();
  EXPECT_FALSE(icd::Link().port) << "the port is closed and freed all the same";
}

// A slot programmer's hello: this build has no slot loaders, so the unit
// is one that needs new firmware.
TEST_F(SerialTest, ASlotProgrammerAsksForNewFirmware) {
  UnitSettings settings;
  // A silent unit sends no hello of its own, so the one sent from the pump below is the only
  // answer the driver can get.
  settings.personality = Personality::Silent;
  auto unit = AttachUnit(2, settings);
  WriteDriverSettings("PORT=Com2\n");
  bool said = false;
  // The driver calls the pump while it waits, which lets the test speak for the unit in the middle
  // of an opening that runs on the same thread. The flag keeps it to one message.
  icd::SetMessagePump([&] {
    // During the identification's wait, after the reset's purge.
    if (said || unit->GetRecord().resets == 0 || clock.NowMs() < 400) return;
    unit->SendUnsolicited(0xE8, std::string("\x01\x02\x05", 3));
    said = true;
  });
  std::string err;
  EXPECT_TRUE(Open(err)) << err;
  EXPECT_TRUE(said);
  EXPECT_EQ(icd::Link().icdType, icd::kBootloaderRunning);
  EXPECT_EQ(err.rfind("The VIX firmware needs to be reloaded, Use", 0), 0u) << err;
}

TEST_F(SerialTest, OptionsListTheOpenablePortsAndTheLastConnection) {
  // COM1 has a terminal but no unit behind it. The list is about ports that can be opened, not
  // about units, so it must appear there, and so must COM3, which the session itself is holding.
  RawPty com1;
  MapCom(1, com1.Path());
  auto unit = AttachUnit(3);
  WriteDriverSettings("PORT=Com3\nBAUD_RATE=57600\n");
  std::string err;
  ASSERT_TRUE(Open(err)) << err;
  EXPECT_EQ(unit->UnitBaud(), 57600u);
  std::vector<TOptionLine> lines(16);
  // Starting at -1 means that a call which never sets the count leaves the loop empty and fails
  // the comparison, instead of passing by chance.
  int32_t count = -1;
  ASSERT_TRUE(DBG_GET_OPTIONS(lines.data(), &count));
  std::vector<std::string> texts;
  for (int32_t i = 0; i < count; ++i) texts.push_back(Text(&lines[size_t(i)].length));
  // A line has five fields parted by semicolons, and empty ones keep their place. Com3 and 57600
  // come from the settings file, and the comparison fixes the order of the lines as well.
  std::vector<std::string> expected = {
      "ICD F/W;SR;;Vix 2.50;The version of the firmware in the ICD unit",
      "Processor;SR;;;The target microcontroller part number",
      "Port;L;Com1,Com3;Com3;PC Serial communications port to be used for the ICD",
      "Baud Rate;I;;57600;Speed for the serial communications from the PC to the ICD",
      "CPU Fuse Warning;B;;True;Warns when the CCP2MX is set to Microprocessor mode",
      "Low Voltage Warning;B;;True;Warns when the current settings are not compatible with 3V programming"};
  EXPECT_EQ(texts, expected);

  TIcdInfoRecord info;
  // The fill pattern makes a byte that the failing call leaves untouched visible to the check
  // below.
  std::memset(&info, 0xAB, sizeof info);
  EXPECT_FALSE(DBG_GET_ICD_INFO(&info));
  EXPECT_TRUE(OnlySizeSet(info));
  Err slot;
  // The buffer is given a length-prefixed text beforehand, to show that the refused call does not
  // write to it at all.
  slot.bytes[0] = 4;
  std::memcpy(slot.bytes + 1, "kept", 4);
  EXPECT_FALSE(DBG_SET_SLOT(1, slot.bytes, slot.capacity));
  EXPECT_EQ(slot.Text(), "kept");
}

TEST_F(SerialTest, UnitResetAndUnload) {
  auto unit = AttachUnit(3);
  WriteDriverSettings("PORT=Com3\n");
  std::string err;
  ASSERT_TRUE(Open(err)) << err;
  int resets = unit->GetRecord().resets;
  // The rate is noted before the reset because the hello may be taken at another one. Both ends
  // must be back at this rate afterwards or the session could not go on.
  const int32_t rate = icd::Link().port->Baud();
  Err e;
  EXPECT_TRUE(DBG_ICD_RESET(e.bytes, e.capacity)) << e.Text();
  EXPECT_EQ(unit->GetRecord().resets, resets + 1) << "the reopen is the reset on a terminal";
  EXPECT_EQ(icd::Link().port->Baud(), rate) << "the hello taken, the session's rate back";
  EXPECT_EQ(unit->UnitBaud(), uint32_t(rate));
  // The probe tries for the lock through a descriptor of its own, so it fails as long as the
  // driver holds the device. O_NOCTTY keeps the terminal from becoming the test's controlling one,
  // and the close gives up a lock that the probe did get.
  auto heldElsewhere = [&] {
    int fd = open(peers.back()->SlavePath().c_str(), O_RDWR | O_NOCTTY);
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
  };
  EXPECT_TRUE(heldElsewhere());
  uint64_t start = clock.NowMs();
  icd::StopDriver();
  EXPECT_GE(clock.NowMs() - start, 200u);
  EXPECT_FALSE(heldElsewhere()) << "unloading gives the port back";
}

TEST_F(SerialTest, ScriptsSetUpThePort) {
  auto unit = AttachUnit(3);
  // Script and answers travel as length-prefixed texts. The error is handed out in both outcomes,
  // so the successful run can print it when its check fails.
  auto run = [](const std::string& script, std::string& error) {
    Err e;
    uint8_t response[256] = {}, text[256];
    icd::WriteText(text, 255, script);
    bool result = DBG_SEND_LL_COMMAND(2, text, response, 255, e.bytes, e.capacity);
    error = e.Text();
    return result;
  };
  std::string error;
  // Each script mends what the one before it lacked: first the port is missing, then the rate is
  // no number, then the port does not exist. The last one also ends its line with CR LF, which
  // must be accepted like a bare LF.
  EXPECT_FALSE(run("Baud=57600", error));
  EXPECT_EQ(error, "The script has no value for Port");
  EXPECT_FALSE(run("Port=3\nBaud=fast", error));
  EXPECT_EQ(error, "'fast' is not a valid value for Baud");
  EXPECT_FALSE(run("Port=4\nBaud=57600", error));
  EXPECT_EQ(error, "Invalid com port number: 4");
  EXPECT_TRUE(run("Port=3\r\nBaud=57600", error)) << error;
  ASSERT_TRUE(icd::Link().port && icd::Link().port->IsOpen());
  EXPECT_EQ(icd::Link().port->Baud(), 57600);
  // The unit notes the line rate only when it gets a turn, and these short sleeps give it several
  // before its record is read.
  for (int i = 0; i < 5; ++i) clock.SleepMs(1);
  EXPECT_EQ(unit->GetRecord().hostBaudRates.back(), 57600u);
}

// The older opening names the part it detects on a type-1 unit.
TEST_F(SerialTest, TheOlderOpeningNamesTheDetectedTarget) {
  // The device file and the test family have to be in place before an opening that detects, so
  // that a part found on the socket can be given a name.
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  TestChipFamily family;
  auto unit = AttachUnit(3);
  WriteDriverSettings("PORT=Com3\n");
  std::string err;
  ASSERT_TRUE(Open(err, false)) << err;
  EXPECT_EQ(icd::Setup().targetName, "") << "no part on the socket";
  unit->AttachTarget(debugunit::Target::FromDatabase("PIC16F877A"));
  ASSERT_TRUE(Open(err, false)) << err;
  EXPECT_EQ(icd::Setup().targetName, "PIC16F877A");
  EXPECT_FALSE(unit->GetRecord().vppOn) << "power is off after the detection";
  // The part is still attached, so the empty name below is due to the kind of opening and also
  // shows that the name found before is cleared.
  ASSERT_TRUE(Open(err, true)) << err;
  EXPECT_EQ(icd::Setup().targetName, "") << "the current opening detects nothing";
}

}  // namespace
}  // namespace dbgtest
