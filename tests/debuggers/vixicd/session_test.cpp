// Opening and ending sessions, the unit bodies and the slot loader's hook,
// against the simulated units on virtual time.
#include <algorithm>
#include <cstring>

#include "dbg_api.h"
#include "icd_bodies.h"
#include "icd_errors.h"
#include "icd_host.h"
#include "kx_chipr.h"
#include "session_fixture.h"
#include "session_state.h"
#include "test_chip.h"

namespace dbgtest {
namespace {

using debugunit::Fault;
using debugunit::Personality;
using debugunit::UnitSettings;

// The current opening and a failed slot firmware start share this text. The older opening words it
// with a comma in place of the full stop, so its case spells the text out.
const std::string kReload =
    "The Vix firmware needs to be reloaded. Use the update F/W button the utility to update to the lateste firmware";

// ---- choosing the unit ----

struct PortCase {
  const char* port;
  icd::SessionKind kind;
  int opened;  // the FTDI index the opening asks for
};

TEST_F(SessionTest, PortSettingChoosesTheUnit) {
  // A foreign cable first, so that list positions and FTDI indexes differ.
  debugunit::VirtualDevice cable;
  // The cable takes FTDI index 0 and the units get 1, 2 and 3, while their positions in the
  // driver's own list are 0, 1 and 2.
  cable.vendorId = 0x1234;
  cable.description = "Some Serial Cable";
  bench.Attach(nullptr, cable);
  for (const char* serial : {"MI1", "MI2", "MI3"}) AddUnit(serial);
  // The trailing digit is read in two ways. For "Vix Mirelo2" the current opening takes list
  // position 2, which is index 3, and the older one takes index 2 itself. A serial number that is
  // not found leads to index 0 in the current opening and to 1 in the older one.
  const PortCase cases[] = {
      {"Vix Mirelo #MI3", icd::SessionKind::Current, 3},
      {"Vix Mirelo #MI3", icd::SessionKind::Older, 3},
      {"Vix Mirelo #NONE", icd::SessionKind::Current, 0},
      {"Vix Mirelo #NONE", icd::SessionKind::Older, 1},
      {"Vix Mirelo1", icd::SessionKind::Current, 2},
      {"Vix Mirelo2", icd::SessionKind::Current, 3},
      {"Vix Mirelo2", icd::SessionKind::Older, 2},
      {"Vix Mirelo40", icd::SessionKind::Current, 1},
      {"Vix Mirelo40", icd::SessionKind::Older, 1},
  };
  for (const PortCase& c : cases) {
    WriteSettings(std::string("[VOZ-UZA]\nPORT=") + c.port + "\n");
    Err err;
    // The record is emptied for each case, so an opening that asks for no device gives -1 and not
    // the index of the case before.
    bench.calls.clear();
    // The result is left unchecked because only the index asked for matters here. Index 0, for
    // example, is the foreign cable, which has no unit behind it.
    Open(err, c.kind);
    EXPECT_EQ(LastOpened(), c.opened) << c.port << " " << int(c.kind);
  }
}

TEST_F(SessionTest, TrailingTwoWithTwoUnits) {
  AddUnit("MI1");
  AddUnit("MI2");
  // Two units fill list positions 0 and 1, so position 2 does not exist and the current opening
  // falls back to the first unit.
  WriteSettings("[VOZ-UZA]\nPORT=Vix Mirelo2\n");
  Err err;
  EXPECT_TRUE(Open(err));
  EXPECT_EQ(LastOpened(), 0);
  // The older opening takes the digit as the FTDI index itself.
  EXPECT_FALSE(Open(err, icd::SessionKind::Older));
  // With two units the FTDI indexes end at 1, so asking for 2 fails in the USB layer and its
  // message reaches the host.
  EXPECT_EQ(LastOpened(), 2);
  EXPECT_EQ(err.Text(), "Could not open the USB port. Device Not Found.");
  EXPECT_FALSE(DBG_LOCK());
  EXPECT_EQ(icd::Settings().unitList.size(), 2u) << "the older opening keeps the list of the last one";
}

TEST_F(SessionTest, SettingsAndTheirDefaults) {
  AddUnit("MI1");
  // An empty file still opens a session: the values checked below are the defaults, with both
  // switches on.
  WriteSettings("");
  Err err;
  EXPECT_TRUE(Open(err)) << err.Text();
  EXPECT_EQ(icd::Settings().portSetting, "Vix Mirelo40");
  EXPECT_EQ(icd::Settings().linkBaudRate, 250000);
  EXPECT_TRUE(icd::Setup().haltPeripherals);
  EXPECT_TRUE(icd::Setup().useExternalOscillator);
  // Section and key names match in any case. "TRUE" counts as true and "yes" does not, so a key
  // that is present with an unknown word turns the switch off instead of leaving its default.
  WriteSettings("[voz-uza]\nHALT_PERIPHERALS=TRUE\nUse_External_Oscillator=yes\n");
  EXPECT_TRUE(Open(err));
  EXPECT_TRUE(icd::Setup().haltPeripherals);
  EXPECT_FALSE(icd::Setup().useExternalOscillator);
  // A settings file that cannot be read is an empty one.
  settingsPath = dir.MakeDir("a folder, not a file");
  EXPECT_TRUE(Open(err)) << err.Text();
  EXPECT_EQ(icd::Settings().linkBaudRate, 250000);
  // Garbage where a number belongs.
  WriteSettings("[VOZ-UZA]\nBAUD_RATE=fast\n\x01\x02garbage\n");
  EXPECT_TRUE(Open(err)) << err.Text();
  // A rate that is no number falls back to the default here, whereas the serial build refuses the
  // opening for the same entry.
  EXPECT_EQ(icd::Settings().linkBaudRate, 250000);
}

// ---- the personalities ----

struct PersonalityCase {
  Personality personality;
  icd::SessionKind kind;
  bool result;
  const char* text;
  // Null means the version is not checked, as a unit that never identified itself leaves no new
  // one to expect.
  const char* version;
};

TEST_F(SessionTest, EachPersonalityOpensWithItsText) {
  const std::string silent =
      "No response from unit. Try reseting the ICD by a power recycle and retry the operation. If the operation "
      "fails after several attempts, the bootloader might be damaged. Contact Vix for reprogramming the unit";
  const std::string silentOlder =
      "No response from unit. Try reseting the unit by a power recycle and retry the operation. If the operation "
      "fails after several attempts the bootloader might be damaged. Contact Vix for reprogramming the unit";
  const std::string bad =
      "Bad response from icd/brevan. Try reseting the unit by a power recycle and retry the operation. If the "
      "operation fails after several attempts, the bootloader might be damaged. Contact Vix for reprogramming the "
      "unit ";
  const PersonalityCase cases[] = {
      {Personality::IcdFirmware, icd::SessionKind::Current, true, "", "Vix 2.0A"},
      {Personality::IcdBootloader, icd::SessionKind::Current, true, kReload.c_str(), "Unknownnew"},
      {Personality::IcdBootloader, icd::SessionKind::Older, true,
       "The Vix firmware needs to be reloaded, Use the update F/W button the utility to update to the lateste "
       "firmware",
       "Unknownnew"},
      {Personality::Silent, icd::SessionKind::Current, false, silent.c_str(), nullptr},
      {Personality::Silent, icd::SessionKind::Older, false, silentOlder.c_str(), nullptr},
      {Personality::BadHello, icd::SessionKind::Current, false, bad.c_str(), nullptr},
  };
  for (const PersonalityCase& c : cases) {
    bench.Reset();
    // Even a failed opening leaves its port open, as checked at the end of the loop. Dropping it
    // here keeps a case from starting on the link to a unit that the bench has just removed.
    icd::Link().port.reset();
    UnitSettings settings;
    settings.personality = c.personality;
    // The minor number is shown as two hex digits, so 0x0A after major 2 gives "Vix 2.0A".
    settings.minor = 0x0A;
    settings.bootloaderHasFirmware = false;
    AddUnit("MI1", settings);
    WriteSettings("");
    Err err;
    EXPECT_EQ(Open(err, c.kind), c.result) << int(c.personality);
    EXPECT_EQ(err.Text(), c.text) << int(c.personality);
    if (c.version) {
      EXPECT_EQ(icd::Unit().firmwareVersion, c.version);
    }
    EXPECT_TRUE(icd::Link().port && icd::Link().port->IsOpen()) << "the port stays open";
    EXPECT_FALSE(DBG_LOCK());
  }
}

// The older opening names the part it detects on a type-1 unit; the
// current one leaves the name empty.
TEST_F(SessionTest, TheOlderOpeningNamesTheDetectedTarget) {
  // The detection can name a part only with a device file and a chip family in place, so both come
  // before the first opening.
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  TestChipFamily family;
  auto unit = AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err, icd::SessionKind::Older)) << err.Text();
  EXPECT_EQ(icd::Setup().targetName, "") << "no part on the socket";
  unit->AttachTarget(debugunit::Target::FromDatabase("PIC16F877A"));
  ASSERT_TRUE(Open(err, icd::SessionKind::Older)) << err.Text();
  EXPECT_EQ(icd::Setup().targetName, "PIC16F877A");
  EXPECT_FALSE(unit->GetRecord().vppOn) << "power is off after the detection";
  // The part stays on the socket for this opening. The empty name therefore comes from the
  // opening's kind and not from a missing part, and the name found earlier does not linger.
  ASSERT_TRUE(Open(err, icd::SessionKind::Current)) << err.Text();
  EXPECT_EQ(icd::Setup().targetName, "");
}

TEST_F(SessionTest, DisconnectTwiceAndInfoAfterwards) {
  AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err)) << err.Text();
  TIcdInfoRecord info{};
  EXPECT_TRUE(DBG_GET_ICD_INFO(&info));
  EXPECT_EQ(Text(&info.firmwareVersion.length), "Vix 2.50");
  EXPECT_TRUE(DBG_DISCONNECT(err.bytes, err.capacity));
  // The time is taken between the two calls, so only the second is measured. It finds no session
  // left and must not go through the closing waits again.
  uint64_t start = clock.NowMs();
  EXPECT_TRUE(DBG_DISCONNECT(err.bytes, err.capacity));
  EXPECT_EQ(clock.NowMs(), start) << "the second call returns at once";
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_FALSE(DBG_GET_ICD_INFO(&info));
  // The failing call still fills in the size and clears everything else. The check therefore
  // begins after the first four bytes, which hold the size, and the 0x5A fill would betray a byte
  // left alone.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&info);
  EXPECT_EQ(info.size, 1656u);
  EXPECT_TRUE(std::all_of(bytes + 4, bytes + sizeof info, [](uint8_t b) { return b == 0; }));
  // The session's texts survive the end of the session.
  EXPECT_EQ(icd::Unit().firmwareVersion, "Vix 2.50");
}

// ---- the link speed on both ends ----

struct SpeedCase {
  Personality personality;
  uint8_t major, minor;
  uint32_t expected;
  const char* version;
};

TEST_F(SessionTest, LinkSpeedFollowsFirmwareAndRevision) {
  // The minor numbers stand one step on either side of each limit: 0x4F stays at 250000 and 0x50
  // goes to 921600, and for the programmer's bootloader the step lies between 0x6F and 0x70.
  const SpeedCase cases[] = {
      {Personality::IcdFirmware, 2, 0x4F, 250000, "Vix 2.4F"},
      {Personality::IcdFirmware, 2, 0x50, 921600, "Vix 2.50"},
      {Personality::ProgrammerBootloader, 0, 0x70, 921600, "Vix BREVAN 0.70"},
      {Personality::ProgrammerBootloader, 0, 0x6F, 250000, "Vix BREVAN 0.6F"},
  };
  for (const SpeedCase& c : cases) {
    bench.Reset();
    icd::Link().port.reset();
    UnitSettings settings;
    settings.personality = c.personality;
    settings.major = c.major;
    settings.minor = c.minor;
    // The revision is the same in all cases and lies in the fast range, so the firmware version
    // alone decides the speed.
    settings.hardwareRevision = 0xC3;
    auto unit = AddUnit("MI1", settings);
    WriteSettings("");
    Err err;
    ASSERT_TRUE(Open(err)) << err.Text();
    EXPECT_EQ(icd::Unit().firmwareVersion, c.version);
    // The unit, the driver's port and the stored link state must all name the same rate. The unit
    // test that follows proves that messages still get through after the change.
    EXPECT_EQ(unit->UnitBaud(), c.expected) << c.version;
    EXPECT_EQ(uint32_t(icd::DevicePort().Baud()), c.expected) << c.version;
    EXPECT_EQ(icd::Settings().linkState.currentSpeed, c.expected);
    EXPECT_TRUE(DBG_TEST_ICD(err.bytes, err.capacity)) << err.Text();
  }
}

TEST_F(SessionTest, HardwareRevisionOutsideTheFastRangeKeepsTheRate) {
  UnitSettings settings;
  // The firmware keeps its default of 2.50, which would otherwise be raised to 921600, so the
  // revision alone holds the rate down. 115200 differs from the default of 250000, which shows
  // that the file's value was used.
  settings.hardwareRevision = 0xA3;
  auto unit = AddUnit("MI1", settings);
  WriteSettings("[VOZ-UZA]\nBAUD_RATE=115200\n");
  Err err;
  ASSERT_TRUE(Open(err));
  EXPECT_EQ(unit->UnitBaud(), 115200u);
  EXPECT_EQ(icd::Settings().linkState.requestedSpeed, 115200u);
}

// ---- unit bodies ----

TEST_F(SessionTest, RevisionReadAndWrite) {
  auto unit = AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err));
  uint8_t revision = 0;
  EXPECT_TRUE(DBG_READ_REVISION(&revision, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(revision, 0xC3);
  EXPECT_TRUE(DBG_WRITE_REVISION(0xD1, err.bytes, err.capacity)) << err.Text();
  // The revision is kept in byte 0 of the unit's EEPROM, so the write is checked at the unit
  // itself and not through another read over the link.
  EXPECT_EQ(unit->Eeprom()[0], 0xD1);
  // A unit that cannot read its EEPROM reports 255.
  unit->Settings().refusedCommands = {0x18};
  // The call still returns true, so the value 255 is the only sign a host gets that the revision
  // could not be read.
  EXPECT_TRUE(DBG_READ_REVISION(&revision, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(revision, 255);
}

TEST_F(SessionTest, UnitTestsAndIdentity) {
  AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err));
  EXPECT_TRUE(DBG_TEST_ICD(err.bytes, err.capacity)) << err.Text();
  uint8_t identity[64] = {};
  EXPECT_TRUE(DBG_TEST_ICD1(identity, 40, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(Text(identity), "Vix 2.50");
  bench.devices[0].unit->Arm(Fault::Silence);
  EXPECT_FALSE(DBG_TEST_ICD(err.bytes, err.capacity));
  // The text is built from the inside out: the missing acknowledgement, the step it broke and the
  // export's own prefix. It shows that the test's exchange with a silent unit already ends at the
  // rate change.
  EXPECT_EQ(err.Text(), "ICD test failed: Could not change baud rate: Did not ack message 11");
}

TEST_F(SessionTest, StartBootloader) {
  auto unit = AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err));
  EXPECT_TRUE(DBG_START_BOOTLOADER(err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(unit->GetRecord().commands.back().code, 0x31);
  // 19200 is the rate at which a restarted unit listens, so the unit has left the session's fast
  // rate behind.
  EXPECT_EQ(unit->UnitBaud(), 19200u);
}

TEST_F(SessionTest, ResyncBringsBackAUnitThatRestarted) {
  auto unit = AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err));
  ASSERT_EQ(unit->UnitBaud(), 921600u);
  // The driver is still at 921600 after this, so the two ends no longer understand each other
  // until the driver finds the unit again and raises both.
  unit->PowerUp();  // the unit restarts at 19200 baud
  EXPECT_TRUE(DBG_TEST_ICD(err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(unit->UnitBaud(), 921600u);
  EXPECT_EQ(icd::DevicePort().Baud(), 921600);
}

TEST_F(SessionTest, ResyncAnsweredWithAnotherCodeIsAccepted) {
  auto unit = AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err));
  unit->Arm(Fault::WrongCode);
  // An exception here would fail the test, so the unexpected answer has to be tolerated. What is
  // lost is the version, which goes back to "Unknown".
  icd::ResyncUnit();
  EXPECT_EQ(icd::Unit().firmwareVersion, "Unknown");
}

// The reconnect handler is the re-synchronisation: a connection lost while
// it runs does not start it again.
TEST_F(SessionTest, ReconnectHandlerDoesNotReenterItself) {
  auto unit = AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err));
  bool unplugged = false;
  // The pump runs while the driver waits, so the unit disappears in the middle of the exchange and
  // not before it. The flag arms the fault once only.
  icd::SetMessagePump([&] {
    if (!unplugged) unit->Arm(Fault::Unplug);
    unplugged = true;
  });
  uint64_t start = clock.NowMs();
  EXPECT_FALSE(DBG_TEST_ICD(err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "ICD test failed: Connection Lost");
  EXPECT_LT(clock.NowMs() - start, 2000u) << "no nested re-synchronisation waited for the unit";
  icd::SetMessagePump(nullptr);
  unit->Replug();
  // No new opening is needed: the next call on the same session finds the unit that was plugged
  // back in.
  EXPECT_TRUE(DBG_TEST_ICD(err.bytes, err.capacity)) << err.Text();
}

// ---- the slot loader's hook ----

class FakeSlotLoader : public icd::TSlotLoader {
 public:
  int resyncs = 0;
  intptr_t selected = 0;
  // False makes the firmware start raise, as for a slot device that gives no answer.
  bool firmwareStarts = true;
  void Resynchronize() override { ++resyncs; }
  std::string GetDeviceInfo() override {
    // The bytes at offsets 4 and 5 become the version 3.14 in the session test. They are shown in
    // decimal, unlike the units' minor numbers: 14 in hex would read 0E.
    std::string block(1292, '\0');
    block[4] = 3;
    block[5] = 14;
    return block;
  }
  uint32_t SlotCount() override { return 4; }
  uint32_t MaxBaud() override { return 115200; }
  void StartSlotFirmware(uint64_t) override {
    if (!firmwareStarts) icd::Raise<icd::EICDVixNoRsp>("No response from the slot device");
  }
  bool SelectSlot(intptr_t slot, std::string& text) override {
    selected = slot;
    text = "slot chosen";
    return true;
  }
  void UpdateFirmware(icd::TFPIC&, TProgressCallback, bool) override {}
  void UpdateSlaveFirmware(uint8_t, icd::TFPIC&, TProgressCallback) override {}
};

// Gives the driver a factory for fake loaders and keeps a plain pointer to the latest one. The
// driver owns that loader, so the pointer may be used only until the loader is released.
class SlotTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    icd::SetSlotLoaderFactory([this](uint8_t) {
      auto loader = std::make_unique<FakeSlotLoader>();
      // The flag is copied when a loader is made. Changing it later has no effect on that loader,
      // only on the next one the factory builds.
      loader->firmwareStarts = firmwareStarts;
      made = loader.get();
      return loader;
    });
  }
  void TearDown() override {
    // The factory holds a pointer to this fixture, so it must be gone before the fixture is.
    icd::SetSlotLoaderFactory(nullptr);
    SessionTest::TearDown();
  }
  FakeSlotLoader* made = nullptr;
  bool firmwareStarts = true;
};

TEST_F(SlotTest, SetSlotHandsThePointerSizedValueToTheLoader) {
  OpenSession({}, icd::kSlotProgrammer);
  // The address of a local record serves as the slot value. On a 64-bit build it would not survive
  // being squeezed into 32 bits, so equality at the loader proves that the full width gets
  // through.
  struct {
    char record[40];
  } memorySlot{};
  Err err;
  EXPECT_TRUE(DBG_SET_SLOT(reinterpret_cast<intptr_t>(&memorySlot), err.bytes, err.capacity));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->selected, reinterpret_cast<intptr_t>(&memorySlot));
  // The text buffer is filled on success too, here with the loader's own words.
  EXPECT_EQ(err.Text(), "slot chosen");
  icd::ResyncUnit();
  EXPECT_EQ(made->resyncs, 1);
  TIcdInfoRecord info{};
  EXPECT_TRUE(DBG_GET_ICD_INFO(&info));
  EXPECT_EQ(info.slotCount, 4u);
  // This is byte 4 of the loader's device block, so the block is passed on with its offsets
  // unchanged.
  EXPECT_EQ(info.slotInformation[4], 3);
  // Without a slot programmer the selection has nobody to go to.
  icd::Link().icdType = icd::kIcd;
  EXPECT_FALSE(DBG_SET_SLOT(1, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Current ICD type does not support this operation");
}

TEST_F(SlotTest, SlotSessionStartAndItsFirmwareFailure) {
  OpenSession({}, icd::kSlotProgrammer);
  Err err;
  uint64_t start = clock.NowMs();
  icd::Settings().linkState.requestedSpeed = 19200;
  EXPECT_TRUE(icd::StartUnitSession(icd::SessionKind::Current, {err.bytes, err.capacity}, true)) << err.Text();
  EXPECT_EQ(icd::Unit().firmwareVersion, "Vix TOVLAR 3.14");
  EXPECT_GE(clock.NowMs() - start, 7500u) << "1000, 3500 and 3000 ms of plain sleeps";
  firmwareStarts = false;
  // The loader already made still has a firmware that starts. Releasing it forces the next session
  // start to build one with the changed flag.
  icd::ReleaseSlotLoader();
  // The exception from the loader does not end the session: the start returns true, and the text,
  // the type and the flag tell the host that firmware must be loaded.
  EXPECT_TRUE(icd::StartUnitSession(icd::SessionKind::Current, {err.bytes, err.capacity}, true));
  EXPECT_EQ(err.Text(), kReload);
  EXPECT_EQ(icd::Link().icdType, icd::kFirmwareMustReload);
  EXPECT_EQ(icd::Unit().firmwareVersion, "Unknown");
  EXPECT_TRUE(icd::Link().icdBootloaderFlag);
}

TEST_F(SessionTest, SlotProgrammerWithoutALoaderSaysSo) {
  OpenSession({}, icd::kSlotProgrammer);
  Err err;
  // No factory is set in this fixture, so there is no loader to ask. Unlike a slot device whose
  // firmware fails to start, this is a real failure, and the port is freed with it.
  EXPECT_FALSE(icd::StartUnitSession(icd::SessionKind::Current, {err.bytes, err.capacity}, true));
  EXPECT_EQ(err.Text(), "This driver has no support for slot and gang programmers");
  EXPECT_FALSE(icd::Link().port) << "a failed session start ends the session";
}

}  // namespace
}  // namespace dbgtest
