// The image of the target's data memory on the fake driver: the driver calls
// behind full reads and the watch library's reads, the cache that keeps them
// few, merging an evaluation's bytes, editing, and the grid's layout.
#include <gtest/gtest.h>

#include <memory>

#include "dbg_proxy.h"
#include "fakedriver/fake_driver_files.h"
#include "platform/ini_file.h"
#include "ram_image.h"
#include "session_stub.h"

namespace {

using dbg::TRamImage;

// Starts each test with an activated image over a halted session on the fake driver and with an
// empty driver log. A test scripts the driver's answers, acts on the image and then checks both
// the bytes it holds and the driver calls it took to get them.
class RamImage : public dbgtest::InstallRoot {
 protected:
  // The fake driver is installed before the proxy is built on it, and the session has its proxy
  // and the halted state before the image is activated. Activation asks the driver for the valid
  // flags, so the log is cleared last to keep that call out of what a test counts.
  void SetUp() override {
    InstallRoot::SetUp();
    proxy = std::make_unique<dbg::TDbgProxy>(testsupport::InstallFakeDriver(dll, "vixmirelo"));
    session.proxy = proxy.get();
    session.state = dbg::dsHalted;
    // The size is the last address, not a byte count: 0x7F gives 128 bytes, which a full read
    // requests as "0 128".
    ram.SetRamSize(0x7F);
    ASSERT_TRUE(ram.ActivateSession());
    script.ClearLog();
  }
  std::vector<std::string> Reads() { return script.Calls("vixmirelo DBG_READ_RAM"); }
  // The watch library's read of one byte.
  bool Fetch(int address, uint8_t*& data) {
    // On success `data` points at the image's own watch copy, which is how the merge test can
    // change a byte through it.
    return TRamImage::ReadMemoryForWatch(&ram, uint16_t(address), 1, &data);
  }

  testsupport::FakeDriverScript script{dir / "script.txt"};
  dbgtest::SessionStub session;
  std::unique_ptr<dbg::TDbgProxy> proxy;
  TRamImage ram{session};
};

TEST_F(RamImage, WatchReadsFetchSixteenBytesFromAnEvenStartOnce) {
  script.Set("[DBG_READ_RAM 64]\ndata = 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n");
  uint8_t* data = nullptr;
  ASSERT_TRUE(Fetch(0x41, data));
  EXPECT_EQ(*data, 0x11);
  EXPECT_EQ(Reads(), std::vector<std::string>{"vixmirelo DBG_READ_RAM 64 16"});
  ASSERT_TRUE(Fetch(0x41, data));
  // The chunk that served 0x41 starts at 64 (0x40) and holds 16 bytes, so 0x4F is its last byte
  // and needs no second read.
  ASSERT_TRUE(Fetch(0x4F, data));
  EXPECT_EQ(*data, 0x1F);
  EXPECT_EQ(Reads().size(), 1u) << "bytes already fetched are served from the cache";

  // Two bytes from 0x7F would end at 0x80, one past the last address; the next line asks for zero
  // bytes, which is refused as well.
  EXPECT_FALSE(TRamImage::ReadMemoryForWatch(&ram, 0x7F, 2, &data)) << "past the end";
  EXPECT_FALSE(TRamImage::ReadMemoryForWatch(&ram, 0x10, 0, &data));
  EXPECT_EQ(Reads().size(), 1u) << "a request out of range reaches no driver";

  ram.InvalidateRamCache();
  ASSERT_TRUE(Fetch(0x41, data));
  EXPECT_EQ(Reads().size(), 2u) << "after a run the target is read again";

  // A request longer than a chunk fetches every chunk it covers.
  script.ClearLog();
  ram.InvalidateRamCache();
  // Twenty bytes from 0x30 end at 0x43, so the chunks at 48 and 64 are both needed.
  ASSERT_TRUE(TRamImage::ReadMemoryForWatch(&ram, 0x30, 20, &data));
  EXPECT_EQ(Reads(), (std::vector<std::string>{"vixmirelo DBG_READ_RAM 48 16", "vixmirelo DBG_READ_RAM 64 16"}));
  // The last chunk ends with the memory.
  ASSERT_TRUE(Fetch(0x7A, data));
  // 0x7A is 122, and 128 - 122 leaves 6 bytes instead of the usual 16.
  EXPECT_EQ(Reads().back(), "vixmirelo DBG_READ_RAM 122 6");
}

TEST_F(RamImage, FailedFetchFallsBackToTheImageSilently) {
  script.Set("[DBG_READ_RAM 0]\ndata = 00 00 00 00 AA\n");
  ASSERT_TRUE(ram.ReadAllRam(true));
  ram.InvalidateRamCache();
  script.Set("[DBG_READ_RAM]\nresult = 0\nerr = Could not read from target's RAM: timeout\n");
  uint8_t* data = nullptr;
  // The fetch still succeeds although the driver refuses: byte 4 keeps the AA of the full read
  // made before the cache was invalidated.
  ASSERT_TRUE(Fetch(4, data));
  EXPECT_EQ(*data, 0xAA);
  EXPECT_TRUE(session.calls.empty()) << "no message";
}

TEST_F(RamImage, WatchStateCountsUpToTwoHundredFiftyFive) {
  uint8_t* data = nullptr;
  // 300 reads are more than a byte can count, so a counter that wrapped would not end at 255.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(Fetch(0x20, data));
  EXPECT_EQ(*ram.RamByte(0x20, TRamImage::kWatchState), 255);
  EXPECT_EQ(Reads().size(), 1u) << "a saturated byte is still cached";
}

TEST_F(RamImage, MergeTakesTheBytesHandedOutAndKeepsWhatWasFetched) {
  script.Set("[DBG_READ_RAM 0]\ndata = 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n");
  ASSERT_TRUE(ram.ReadAllRam(true));
  uint8_t* data = nullptr;
  ASSERT_TRUE(Fetch(5, data));
  *data = 0x55;  // an assignment in the expression
  ASSERT_TRUE(Fetch(6, data));
  int repaints = 0;
  ram.Changed = [&] { ++repaints; };
  ram.MergeWatchReads();
  // One notification covers the whole merge, however many bytes were handed out.
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(ram.Byte(5, TRamImage::kImage), 0x55);
  EXPECT_TRUE(ram.Differs(5)) << "red";
  EXPECT_FALSE(ram.Differs(6));
  EXPECT_EQ(ram.Byte(5, TRamImage::kFetched), 0x05) << "the byte as the target gave it";
  EXPECT_EQ(ram.Byte(7, TRamImage::kImage), 0x07);
  EXPECT_EQ(ram.RamByte(0x80, TRamImage::kImage), nullptr);
  // The plane index is reduced modulo 128 before it is checked; 9 is still no plane after that and
  // yields null, as does an address past the end.
  EXPECT_EQ(ram.RamByte(1, 128 + TRamImage::kValid), ram.RamByte(1, TRamImage::kValid)) << "planes modulo 128";
  EXPECT_EQ(ram.RamByte(1, 9), nullptr);
}

TEST_F(RamImage, FullReadsFollowTheCacheAndRestoreTheState) {
  std::vector<dbg::TDbgSessionState> during;
  script.Set("[DBG_READ_RAM 0]\ndata = 01 02\n");
  EXPECT_TRUE(ram.ReadAllRam(false));
  EXPECT_EQ(Reads(), std::vector<std::string>{"vixmirelo DBG_READ_RAM 0 128"});
  EXPECT_EQ(session.states.back(), dbg::dsHalted);
  // The reading state is passed through during the read and the earlier state comes back
  // afterwards, so the last entry alone would not show it.
  EXPECT_NE(std::find(session.states.begin(), session.states.end(), dbg::dsReadingRam), session.states.end());
  EXPECT_TRUE(ram.ReadAllRam(false));
  EXPECT_EQ(Reads().size(), 1u) << "the cache is current";
  script.Set("[DBG_READ_RAM 0]\ndata = 01 07\n");
  // Forcing the read bypasses the current cache. Byte 0 stays 01 and is unmarked; byte 1 goes from
  // 02 to 07 and differs.
  EXPECT_TRUE(ram.ReadAllRam(true));
  EXPECT_FALSE(ram.Differs(0));
  EXPECT_TRUE(ram.Differs(1));
  ram.InvalidateRamCache();
  EXPECT_TRUE(ram.IsRamCacheStale());
  script.Set("[DBG_READ_RAM]\nresult = 0\nerr = Could not detect target chip\n");
  EXPECT_FALSE(ram.ReadAllRam(false));
  EXPECT_EQ(session.calls.back(), "ReportError Could not detect target chip");
  EXPECT_TRUE(ram.IsRamCacheStale()) << "the next refresh tries again";
  EXPECT_EQ(session.states.back(), dbg::dsHalted);

  ram.autoRead = false;
  script.ClearLog();
  ram.Refresh();
  EXPECT_TRUE(Reads().empty()) << "Auto Read off repaints old values";
}

TEST_F(RamImage, ValidFlagsComeFromTheDriverAtActivation) {
  script.Set("[DBG_VALID_RAM]\ndata = 00 00 01 01\n");
  // Last address 3 means four bytes, one for each flag in the scripted answer.
  ram.SetRamSize(3);
  ASSERT_TRUE(ram.ActivateSession());
  EXPECT_FALSE(ram.Valid(1));
  EXPECT_TRUE(ram.Valid(2));
  script.Set("[DBG_VALID_RAM]\nresult = 0\nerr = Could not get valid RAM: timeout\n");
  EXPECT_FALSE(ram.ActivateSession());
  EXPECT_EQ(session.calls.back(), "ReportError Could not get valid RAM: timeout");
}

TEST_F(RamImage, EditsOnlyWhileHaltedAndTellTheRegisters) {
  int stale = 0;
  ram.ValuesStale = [&] { ++stale; };
  session.state = dbg::dsRunning;
  EXPECT_FALSE(ram.EditByte(0x21, 0x5A));
  EXPECT_TRUE(script.Calls("vixmirelo DBG_WRITE_RAM").empty());
  session.state = dbg::dsHalted;
  EXPECT_TRUE(ram.EditByte(0x21, 0x5A));
  // The driver takes the address and count in decimal and the data in hex: 0x21 becomes 33.
  EXPECT_EQ(script.Calls("vixmirelo DBG_WRITE_RAM"), std::vector<std::string>{"vixmirelo DBG_WRITE_RAM 33 1 5A"});
  EXPECT_EQ(ram.Byte(0x21, TRamImage::kWatchCache), 0x5A);
  EXPECT_EQ(stale, 1);
  script.Set("[DBG_WRITE_RAM]\nresult = 0\nerr = Communication failed\n");
  EXPECT_FALSE(ram.EditByte(0x22, 1));
  EXPECT_EQ(session.calls.back(), "ReportError Communication failed");
  // A refused write leaves the count at 1, so the registers are not told of a change that never
  // reached the target.
  EXPECT_EQ(stale, 1);
}

TEST_F(RamImage, RowsOfEightOrSixteenByTheWindowsWidth) {
  ram.SetRamSize(511);
  EXPECT_EQ(ram.BytesPerRow(), 8);
  EXPECT_EQ(ram.RowCount(), 64);
  EXPECT_EQ(ram.ColumnHeading(7), "7/F");
  EXPECT_FALSE(ram.SetWindowWidth(434));
  // The result tells whether the layout changed: 434 keeps eight columns, 435 is the first width
  // with sixteen, which halves the 64 rows for 512 bytes.
  EXPECT_TRUE(ram.SetWindowWidth(435));
  EXPECT_EQ(ram.RowCount(), 32);
  EXPECT_EQ(ram.ColumnHeading(15), "F");
  EXPECT_EQ(ram.RowAddressText(31), "1F0");
  EXPECT_EQ(ram.CellAddress(31, 15), 511);
  ram.SetRamSize(20);
  // Addresses 0 to 20 are 21 bytes, so the second row of sixteen is partly filled and ends at
  // column 4.
  EXPECT_EQ(ram.RowCount(), 2);
  EXPECT_EQ(ram.CellAddress(1, 4), 20);
  EXPECT_EQ(ram.CellAddress(1, 5), -1) << "cells past the last address are none";
  ram.SetRamSize(-1);
  EXPECT_EQ(ram.RowCount(), 0);
}

TEST_F(RamImage, AutoReadIsAProjectSetting) {
  plat::IniFile ini(dir / "p.pjt");
  ram.autoRead = false;
  ram.SaveSettings(ini);
  EXPECT_EQ(ini.ReadString("debugram", "autoread", ""), "0");
  // Set to the opposite of the saved value, so that the check below passes only if loading really
  // reads the file.
  ram.autoRead = true;
  ram.LoadSettings(ini);
  EXPECT_FALSE(ram.autoRead);
  ini.EraseSection("debugram");
  ram.LoadSettings(ini);
  EXPECT_TRUE(ram.autoRead) << "on by default";
}

}  // namespace
