// The Data EE image on the fake driver: sized from the part, read once a
// session and again when asked, cells written where the read found them.
#include <gtest/gtest.h>

#include "data_ee_image.h"
#include "kx_chipr.h"
#include "run_fixture.h"

namespace {

// The image is built from the session, so it is made after the base class has set the session up
// and dropped before the base class takes it down.
class DataEe : public dbgtest::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    image = std::make_unique<dbg::TDataEeImage>(*session);
  }
  void TearDown() override {
    image.reset();
    RunFixture::TearDown();
  }
  // Halted on the 16F877A (256 bytes of EEPROM).
  void OnTheEepromPart(const std::string& answers = "") {
    // The part is put in place by hand after the halt. The image takes its size from the chip
    // record on activation, so ActivateSession comes last.
    HaltedAt(0x10, answers);
    kx::TDeviceFileRecord record;
    ASSERT_TRUE(kx::FindDeviceRecord("PIC16F877A", record));
    session->chipRecord = kx::TChipRecord(record);
    session->family = session->chipRecord.FamilyCode();
    ee().ActivateSession();
  }
  std::unique_ptr<dbg::TDataEeImage> image;
  dbg::TDataEeImage& ee() { return *image; }
};

TEST_F(DataEe, SizedFromThePart) {
  HaltedAt(0x10);
  ee().ActivateSession();
  EXPECT_FALSE(ee().HasEeprom()) << "the 12F508 has none";
  // Even a forced read fails without asking the driver.
  EXPECT_FALSE(ee().ReadEeprom(true));
  EXPECT_TRUE(Calls("DBG_READ_EEPROM").empty());

  OnTheEepromPart();
  EXPECT_EQ(ee().Size(), 256);
  EXPECT_EQ(ee().RowCount(), 32);
  // At first 8 cells fill a row: 256 / 8 = 32 rows, and row 31 starts at 31 * 8 = 248, F8. The
  // wider window below fits 16 cells.
  EXPECT_EQ(ee().RowAddressText(31), "F8");
  ee().SetWindowWidth(435);
  EXPECT_EQ(ee().RowCount(), 16);
  EXPECT_EQ(ee().ColumnHeading(15), "F");
}

TEST_F(DataEe, ReadOnceASessionAndAgainAtRefresh) {
  // The first read gets data#1 and the second data#2, which differ only in cell 1.
  OnTheEepromPart("[DBG_READ_EEPROM]\ndata#1 = 11 22 33\ndata#2 = 11 99 33\n");
  ASSERT_TRUE(ee().ReadEeprom(false));
  ASSERT_TRUE(ee().ReadEeprom(false));
  EXPECT_EQ(Calls("DBG_READ_EEPROM"),
            std::vector<std::string>{"vixmirelo DBG_READ_EEPROM 1 " + std::to_string(ee().StartAddress()) + " 256"});
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << "the state before the read";
  ASSERT_TRUE(ee().ReadEeprom(true));
  EXPECT_EQ(Calls("DBG_READ_EEPROM").size(), 2u);
  EXPECT_EQ(ee().CellValue(1), 0x99u);
  EXPECT_TRUE(ee().CellChanged(1));
  EXPECT_FALSE(ee().CellChanged(0));
}

TEST_F(DataEe, CellsAreWrittenWhereTheyWereRead) {
  OnTheEepromPart();
  // With 8 cells a row, 2 * 8 + 4 = 20.
  const int cell = ee().CellIndex(2, 4);  // row 3, column 5
  EXPECT_EQ(cell, 20);
  ASSERT_TRUE(ee().EditCell(cell, 0xA5));
  EXPECT_EQ(Calls("DBG_WRITE_EEPROM"), std::vector<std::string>{"vixmirelo DBG_WRITE_EEPROM 1 " +
                                                                std::to_string(ee().StartAddress() + 20) + " 1 A5"});
  EXPECT_FALSE(ee().EditCell(cell, 0x100)) << "one byte";
  session->SetSessionState(dbg::dsRunning);
  EXPECT_FALSE(ee().EditCell(cell, 1)) << "only while halted";
  session->SetSessionState(dbg::dsHalted);

  // Two-byte cells stay inside the image.
  ee().SetCellWidth(2);
  // 128 cells, 8 a row, make 16 rows; the last cell is 15 * 8 + 7 = 127.
  EXPECT_EQ(ee().RowCount(), 16);
  EXPECT_EQ(ee().CellIndex(15, 7), 127);
  EXPECT_EQ(ee().CellIndex(16, 0), -1);
  // Cell 3 starts at byte 6, and its low byte goes out first: 34 12.
  ASSERT_TRUE(ee().EditCell(3, 0x1234));
  EXPECT_EQ(ee().CellValue(3), 0x1234u);
  EXPECT_EQ(Calls("DBG_WRITE_EEPROM").back(),
            "vixmirelo DBG_WRITE_EEPROM 1 " + std::to_string(ee().StartAddress() + 6) + " 2 3412");
}

}  // namespace
