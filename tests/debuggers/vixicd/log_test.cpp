// The communication log: decoded records, the file's frame and the exports.
#include <filesystem>

#include "dbg_api.h"
#include "fixture.h"
#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_log.h"
#include "temp_dir.h"

namespace dbgtest {
namespace {

// One record as it crossed the link, its direction, and the exact text expected, including tabs
// and trailing blanks. `sent` true means the PC sent it, false that the ICD did.
struct Golden {
  std::string bytes;
  bool sent;
  std::string text;
};

TEST(CommunicationLog, DecodedRecords) {
  // A framed record is 04, a length, the command, its data and a checksum. The length counts
  // command and data, and the checksum is the XOR of everything after the 04: for 04 02 11 07 it
  // is 02^11^07 = 14. Multi-byte values go low byte first, so 34 12 00 prints as 001234. Some
  // short records read differently by direction, which is why 06, 07 and a bad checksum appear for
  // both.
  const Golden goldens[] = {
      {B({0x04, 0x01, 0x10, 0x11}), true, "Device: PC\tReport firmware version \t"},
      {B({0x04, 0x02, 0x11, 0x07, 0x14}), true, "Device: PC\tChange baud rate \n\tBaud rate: 250000 (7)\n\t"},
      {B({0x04, 0x04, 0x90, 0x02, 0x0A, 0x00, 0x9C}), false,
       "Device: ICD\tReport ICD firmware version \n\tMajor version number: 02\n\tMinor version number: 0A\n\t"},
      {B({0x04, 0x04, 0x61, 0x20, 0x00, 0xAB, 0xEE}), true,
       "Device: PC\tDebugger write RAM \tAddress: 0020\n\tData:\n\tAB \n\t"},
      {B({0x04, 0x05, 0xD0, 0x00, 0x34, 0x12, 0x00, 0xF3}), false,
       "Device: ICD\tTarget status \n\tTarget halted\n\tCurrent PC: 001234\n\t"},
      {B({0x04, 0x02, 0x41, 0x05, 0x46}), true, "Device: PC\tSet target ROM access \nPIC16F54 program only 05 \n\t"},
      {B({0x04, 0x02, 0x43, 0x07, 0x46}), true, "Device: PC\tErase the target 07 \nUnknown erase type\n\t"},
      {B({0x04, 0x02, 0xE7, 0x40, 0xA5}), false,
       "Device: ICD\tICD reads maximum supported packet size \n\tPacket Size: 40\n\t"},
      {B({0x04, 0x01, 0xFF, 0xFE}), false, "Device: ICD\tThe ICD unit is in the wrong mode \t"},
      {B({0x04, 0x01, 0x99, 0x98}), true, "Device: PC\tUnknown Response 04 01 99 98 \t"},
      {B({0x06}), false, "Device: ICD\tPacket accepted 06 "},
      {B({0x06}), true, "Device: PC\tPacket accepted "},
      {B({0x05}), true, "Device: PC\tPacket not accepted "},
      {B({0x07}), false, "Device: ICD\tAcknowledgement 07 "},
      {B({0x07}), true, "Device: PC\tAcknowledgment "},
      {B({0x08, 0x01}), false, "Device: ICD\tUser Stream \n\tRequest data 08 01 "},
      {B({0x08}), false, "Device: ICD\tPacket length is too short \t08 "},
      {B({0x04, 0x01}), false, "Device: ICD\tPacket length is too short \t04 01 "},
      {B({0x55, 0x66}), false, "Device: ICD\t\n\tUnknown data: 55 66 "},
      // A wrong checksum: the computed one and every byte.
      {B({0x04, 0x01, 0x10, 0x12}), true, "Device: PC\tReport firmware version \t\n*** BAD CS *** \n\n\t\t\t\t\t04 01 10 12 "},
      {B({0x04, 0x01, 0xB1, 0x00}), false,
       "Device: ICD\tFirmware needs reloading \t\n*** BAD CS, CALC=B0 *** \n\n\t\t\t\t\t04 01 B1 00 "},
  };
  // The bytes label a failure as hex, since most records are not printable.
  for (const Golden& g : goldens) EXPECT_EQ(icd::DecodeRecord(g.bytes, g.sent), g.text) << icd::HexDump(g.bytes);
}

TEST(CommunicationLog, LongFormIsDecodedLikeAShortOne) {
  // With the command the length is 256, one more than a length byte can hold. The frame then has
  // 00 in that place, followed by the length as two bytes, low one first: 00 01.
  std::string payload = B({0x00, 0x10, 0x00}) + std::string(252, '\x01');  // address + data: 255 bytes
  std::string frame = B({0x04, 0x00, 0x00, 0x01, 0x42}) + payload;
  // The checksum takes in the zero length byte and both bytes of the long length, but not the
  // leading 04.
  uint8_t x = 0x00 ^ 0x00 ^ 0x01 ^ 0x42;
  for (char c : payload) x ^= uint8_t(c);
  std::string text = icd::DecodeRecord(frame + char(x), true);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the long data dump unchecked.
  EXPECT_EQ(text.rfind("Device: PC\tWrite to the target ROM \tAddress: 001000\n\tData:\n\t01 01 ", 0), 0u) << text;
  EXPECT_EQ(text.find("BAD CS"), std::string::npos);
  std::string bad = icd::DecodeRecord(frame + char(x ^ 1), true);
  EXPECT_NE(bad.find("\n\n\t\t\t\t\t04 00 00 01 42 00 10 00 01 "), std::string::npos) << "the length bytes show here";
}

TEST(CommunicationLog, ElapsedTimeShowsMinutesModulo60) {
  EXPECT_EQ(icd::ElapsedStamp(0), "00:00:000");
  // 61 minutes show as 01: whole hours drop out of the stamp.
  EXPECT_EQ(icd::ElapsedStamp(61 * 60000 + 2 * 1000 + 3), "01:02:003");
  EXPECT_EQ(icd::AccessModeName(66), "DSPIC33F/PIC24H program only");
  EXPECT_EQ(icd::AccessModeName(54), "Unknown access");
}

TEST_F(DriverTest, LogFileOfAnExchange) {
  testsupport::TempDir dir;
  auto unit = OpenSession();
  icd::TDebugLog& log = icd::GetDebugLog();
  // The log starts after the session is open, so it holds only the exchange made below.
  log.StartLog(dir / "mirelolog.txt");
  // One hour and five seconds after the start, the entry is stamped 00:05:000, the hour being
  // dropped. The clock has to move after StartLog, from which the stamp is counted.
  clock.Advance(3600000 + 5000);
  icd::CmdGetSupportedFamilies();
  log.FinishLog();
  std::string text = testsupport::ReadFile(dir / "mirelolog.txt");
  EXPECT_EQ(text.rfind("******VIXICD.DLL communication log file******\nLog created: ", 0), 0u) << text;
  EXPECT_NE(text.find("00:05:000:\tDevice: PC\tgets supported target family\t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Device: ICD\tPacket accepted 06 \n"), std::string::npos) << text;
  EXPECT_NE(text.find("Device: ICD\tICD reads supported target family\n\tPIC16,PIC18 and DSPIC\n\t\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n\n\nLog finished: "), std::string::npos);
  // The closing line is 46 characters with its newline, so this also shows that nothing is written
  // after it.
  EXPECT_EQ(text.substr(text.size() - 46), "***************End of log********************\n");
}

TEST_F(DriverTest, LogExports) {
  Err err;
  EXPECT_TRUE(DBG_FINISHLOG(err.bytes, err.capacity)) << "no log: nothing to do";
  testsupport::TempDir dir;
  icd::TDebugLog& log = icd::GetDebugLog();
  EXPECT_THROW(log.StartLog(dir / "missing/folder/log.txt"), icd::EICDException);
  // A log that could not be opened must not count as running, or the next StartLog and the records
  // in between would meet a half-started one.
  EXPECT_FALSE(log.Active());
  // Here the log runs before the session is opened and until its port is closed, so the link's own
  // entries fall inside it.
  log.StartLog(dir / "a.txt");
  OpenSession();
  icd::Link().port->Close();
  log.FinishLog();
  EXPECT_NE(testsupport::ReadFile(dir / "a.txt").find("D2COMM "), std::string::npos);
}

}  // namespace
}  // namespace dbgtest
