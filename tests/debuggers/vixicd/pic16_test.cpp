// The 12- and 14-bit chip class through the programming exports, on the
// simulated unit and virtual time: programs that gpasm and gplink build are
// downloaded, the simulated memories and the uploads compared with the
// files by srec_cmp, and the calibration words kept.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "dbg_api.h"
#include "family_fixture.h"
#include "hexfile.h"
#include "icd_host.h"
#include "icd_bodies.h"
#include "icd_getpic.h"
#include "icd_pic16.h"
#include "icd_results.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "options.h"
#include "run_tool.h"
#include "sequence_bodies.h"
#include "temp_dir.h"

namespace dbgtest {
namespace {

using debugunit::Fault;

// Small programs with code in two places, configuration and (14-bit) data
// EEPROM and user IDs.
const Program kPrograms[] = {
    {"PIC16F877A",
     "  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0x100\n  org 0x100\n  addlw 1\n  goto 0x100\n"
     "  org 0x2000\n  dw 1, 2, 3, 4\n  org 0x2100\n  de 0x11, 0x22, 0x33\n  __config 0x3F72\n",
     false},
    {"PIC16F628A",
     "  org 0\n  clrf 0x20\n  incf 0x20, f\n  goto 1\n  org 0x3F0\n  retlw 0x55\n  org 0x2100\n  de 0xA5\n"
     "  __config 0x3F10\n",
     false},
    {"PIC12F675",
     "  org 0\n  movlw 7\n  movwf 0x19\n  sleep\n  org 0x2100\n  de 1, 2\n  __config 0x31C4\n", false},
    {"PIC12F508", "  org 0\n  movwf 5\n  movlw 0x0C\n  tris 6\n  sleep\n  __config 0xFEA\n", true},
    {"PIC16F505", "  org 0\n  movwf 5\n  clrf 6\n  goto 0x200\n  org 0x200\n  sleep\n  __config 0xFF4\n", true},
};

class Pic16Test : public FamilyTest {
 protected:
  // The suite's compiler's HEX file of a small program for `part`, with the
  // compiler's closing part and checksum lines; empty when it failed.
  std::string CompileWithVixc(const std::string& part, const std::string& name,
                              const std::string& fuses = "NOWDT,NOPROTECT,NOMCLR") {
    const std::string source =
        dir.Write(name + ".c", "#device " + part + "\n#fuses " + fuses + "\n"
                               "int8 g;\nvoid main() {\n  int8 i;\n  for (i = 0; i < 10; i++) g += i;\n  while (1) ;\n}\n");
    if (testsupport::RunCaptured({"env", "HOME=" + dir.path(), SUITE_ROOT_DIR "/Vixc", "+FB", source},
                                 dir / "vixc.log") != 0 ||
        !std::filesystem::exists(dir / (name + ".hex"))) {
      ADD_FAILURE() << testsupport::ReadFile(dir / "vixc.log");
      return std::string();
    }
    return dir / (name + ".hex");
  }
  // The unit was sent no write or erase since its `sent`th command, and
  // programming power is off.
  ::testing::AssertionResult NothingWrittenSince(size_t sent) {
    const auto& commands = unit->GetRecord().commands;
    if (std::any_of(commands.begin() + long(sent), commands.end(),
                    [](const debugunit::Record::Command& k) { return k.code == 0x42 || k.code == 0x43; }))
      return ::testing::AssertionFailure() << "a write or erase reached the unit";
    if (unit->GetRecord().vppOn) return ::testing::AssertionFailure() << "programming power left on";
    return ::testing::AssertionSuccess();
  }
};

// Each part: the HEX file and then the COFF file written, the simulated
// memories holding the file, the upload holding it too.
TEST_F(Pic16Test, DownloadsOfGpasmHexAndGplinkCoffReachTheTarget) {
  for (const Program& p : kPrograms) ExpectBothFilesReachTheTarget(p);
}

// HEX files of the suite's own compiler for the 12-bit parts: written,
// held by the target, read back.
TEST_F(Pic16Test, VixcProgramsOfTwelveBitParts) {
  for (const Program& p : {kPrograms[3], kPrograms[4]}) {
    SCOPED_TRACE(p.part);
    const std::string compiled = CompileWithVixc(p.part, "main");
    ASSERT_FALSE(compiled.empty());
    // srec_cmp reads the file without the compiler's ';' lines.
    std::istringstream lines(testsupport::ReadFile(compiled));
    std::string plain;
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != ';') plain += line + "\n";
    const std::string hex = dir.Write("plain.hex", plain);
    Restart(p);
    Err err;
    ASSERT_TRUE(Download(compiled, err)) << err.Text();
    EXPECT_TRUE(Within(hex, TargetHex()));
    ASSERT_TRUE(Upload(dir / "upload.hex", err)) << err.Text();
    EXPECT_TRUE(Within(hex, dir / "upload.hex"));
  }
}

// The compiler's files end with the part line and then its checksum line:
// a file for another part is refused before anything is written, whether
// the chip is found by its id or a part is forced over a chip whose id
// names another; and so is a file whose closing lines do not name one
// known part.
TEST_F(Pic16Test, VixcFilesForAnotherPartAreRefusedBeforeAnyWrite) {
  const std::string f57 = CompileWithVixc("PIC16F57", "f57", "NOWDT,NOPROTECT");
  ASSERT_FALSE(f57.empty());
  const std::string text = testsupport::ReadFile(f57);
  const size_t partLine = text.find(";PIC16F57\r\n");
  ASSERT_NE(partLine, std::string::npos) << text;
  ASSERT_NE(text.find(";CRC=", partLine), std::string::npos) << text;
  auto withPartLine = [&](const std::string& name, const std::string& lines) {
    return dir.Write(name, text.substr(0, partLine) + lines + text.substr(partLine + 11));
  };
  Build(kPrograms[1], "f628a");  // a 14-bit program
  const Program f877a = kPrograms[0], pic18{"PIC18F452", "", false}, f57forced{"PIC16F57", "", true};
  struct Case {
    Program target;
    const char* forced;
    std::string file, text;
  };
  const Case cases[] = {
      {f877a, nullptr, f57, "The file f57.hex is for a PIC16F57 and does not fit the PIC16F877A on the target"},
      {pic18, nullptr, f57, "The file f57.hex is for a PIC16F57 and does not fit the PIC18F452 on the target"},
      {f877a, "PIC16F57", f57,
       "The file f57.hex was refused, nothing was written: the part chosen for the target is a PIC16F57, but the chip "
       "on the target answers with the device id 0E20 of a PIC16F877A"},
      {f877a, "PIC16F628A", dir / "f628a.hex",
       "f628a.hex was refused, nothing was written: the part chosen for the target is a PIC16F628A, but the chip on "
       "the target answers with the device id 0E20 of a PIC16F877A"},
      {f57forced, nullptr, withPartLine("nopart.hex", ""), "nopart.hex has lost the part line before its checksum"},
      {f57forced, nullptr, withPartLine("two.hex", ";PIC16F54\r\n;PIC16F57\r\n"), "names two parts, PIC16F54 and PIC16F57"},
      {f57forced, nullptr, withPartLine("unknown.hex", ";PIC16F99Q\r\n"), "PIC16F99Q, a part unknown to the device database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " onto " + c.target.part);
    Restart(c.target);
    if (c.forced) {
      Err err;
      uint8_t name[256];
      icd::WriteText(name, 255, c.forced);
      ASSERT_TRUE(DBG_FORCE_CHIP(name, err.bytes, err.capacity)) << err.Text();
    }
    const size_t sent = unit->GetRecord().commands.size();
    Err err;
    EXPECT_FALSE(Download(c.file, err));
    EXPECT_NE(err.Text().find(c.text), std::string::npos) << err.Text();
    EXPECT_NE(err.Text().find("nothing was written"), std::string::npos) << err.Text();
    EXPECT_TRUE(NothingWrittenSince(sent));
  }
  // The right part, forced over a chip that has no id, takes the file, also
  // with a comment line added after the part line.
  for (const std::string& file : {f57, withPartLine("comment.hex", ";PIC16F57\r\n;BUILT BY HAND\r\n")}) {
    Restart(f57forced);
    Err err;
    EXPECT_TRUE(Download(file, err)) << file << ": " << err.Text();
  }
}

// A part forced over a chip that answers with another part's id: every
// export that would work on the chip with the forced part's algorithm
// refuses, naming the part forced, the id read (as DBG_GET_DEVICE_ID reads
// it) and the part it names; the chip keeps its program. The part that
// agrees with the id is served.
TEST_F(Pic16Test, ForcedPartOfAnotherIdNeverReachesTheChip) {
  const Program& f877a = kPrograms[0];
  StartProgrammed(f877a);
  const std::string before = dir.Write("before.hex", testsupport::ReadFile(TargetHex()));
  Err err;
  uint8_t ids[256];
  ASSERT_TRUE(DBG_GET_DEVICE_ID(0x02, ids, 255, err.bytes, err.capacity)) << err.Text();
  const std::string idLine = Text(ids);
  ASSERT_EQ(idLine.rfind("PIC16=", 0), 0u) << idLine;
  const std::string mismatch = "the part chosen for the target is a PIC16F57, but the chip on the target answers with "
                               "the device id " + idLine.substr(6, 4) + " of a PIC16F877A";
  uint8_t name[256];
  icd::WriteText(name, 255, "PIC16F57");
  ASSERT_TRUE(DBG_FORCE_CHIP(name, err.bytes, err.capacity)) << err.Text();
  uint8_t file[256];
  icd::WriteText(file, 255, dir / "prog.hex");
  const uint8_t data[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  uint8_t buffer[64] = {};
  uint8_t hex[256], text[256];
  uint16_t sum = 0;
  struct Call {
    const char* name;
    std::function<bool(Err&)> run;
  };
  const Call calls[] = {
      {"DBG_ERASE_CHIP", [&](Err& e) { return DBG_ERASE_CHIP(2, e.bytes, e.capacity); }},
      {"DBG_WRITE_ROM", [&](Err& e) { return DBG_WRITE_ROM(0, 0, 4, data, e.bytes, e.capacity); }},
      {"DBG_WRITE_EEPROM", [&](Err& e) { return DBG_WRITE_EEPROM(0, 0, 4, data, e.bytes, e.capacity); }},
      {"DBG_READ_ROM", [&](Err& e) { return DBG_READ_ROM(0, 0, 8, buffer, e.bytes, e.capacity); }},
      {"DBG_READ_EEPROM", [&](Err& e) { return DBG_READ_EEPROM(0, 0, 8, buffer, e.bytes, e.capacity); }},
      {"DBG_TEST_TARGET", [&](Err& e) { return DBG_TEST_TARGET(name, 255, e.bytes, e.capacity); }},
      {"DBG_VERIFY_HEX_FILE", [&](Err& e) { return DBG_VERIFY_HEX_FILE(file, nullptr, e.bytes, e.capacity); }},
      {"DBG_VERIFY_BLANK", [&](Err& e) { return DBG_VERIFY_BLANK(1, 0, nullptr, e.bytes, e.capacity); }},
      {"DBG_READ_CONFIGURATION",
       [&](Err& e) { return DBG_READ_CONFIGURATION(hex, 255, text, 255, e.bytes, e.capacity); }},
      {"DBG_UPLOAD_FROM_TARGET", [&](Err& e) {
         icd::WriteText(file, 255, dir / "upload.hex");
         return DBG_UPLOAD_FROM_TARGET(file, nullptr, e.bytes, e.capacity);
       }},
      {"DBG_CALC_CHECKSUM", [&](Err& e) { return DBG_CALC_CHECKSUM(&sum, nullptr, e.bytes, e.capacity); }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    const size_t sent = unit->GetRecord().commands.size();
    Err e;
    EXPECT_FALSE(call.run(e));
    EXPECT_NE(e.Text().find(mismatch), std::string::npos) << e.Text();
    EXPECT_TRUE(NothingWrittenSince(sent));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "upload.hex"));
  EXPECT_TRUE(Within(before, TargetHex())) << "the chip keeps its program";
  // Forced as the part its id names, the chip is served.
  icd::WriteText(name, 255, "PIC16F877A");
  ASSERT_TRUE(DBG_FORCE_CHIP(name, err.bytes, err.capacity)) << err.Text();
  EXPECT_TRUE(DBG_TEST_TARGET(name, 255, err.bytes, err.capacity)) << err.Text();
  EXPECT_TRUE(DBG_WRITE_ROM(0, 0x100, 1, data, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(TargetWord(0x100), 0u);
}

// The factory calibration word (12-bit: the last word and its backup after
// the user IDs) survives a download and each erase mode.
TEST_F(Pic16Test, CalibrationWordsSurviveDownloadAndErase) {
  const Program& p = kPrograms[3];  // PIC12F508: last word 0x1FF, backup 0x204
  Build(p, "prog");
  Start(p);
  const uint32_t factory = TargetWord(0x1FF);
  ASSERT_NE(factory, 0xFFFu);
  ASSERT_EQ(TargetWord(0x204), factory);
  Err err;
  ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();
  EXPECT_EQ(TargetWord(0x1FF), factory);
  EXPECT_EQ(TargetWord(0x204), factory);
  for (uint8_t mode : {0, 1, 2}) {
    ASSERT_TRUE(DBG_ERASE_CHIP(mode, err.bytes, err.capacity)) << int(mode) << ": " << err.Text();
    EXPECT_EQ(TargetWord(0x1FF), factory) << int(mode);
    EXPECT_EQ(TargetWord(0x204), factory) << int(mode);
    EXPECT_FALSE(unit->GetRecord().vppOn);
  }
}

// The 12F675's band-gap bits (configuration bits 12-13, set at the
// factory) and its calibration word survive a download and each erase.
TEST_F(Pic16Test, BandGapBitsSurviveDownloadAndErase) {
  const Program& p = kPrograms[2];
  Build(p, "prog");
  Start(p);
  unit->GetTarget()->WriteUnit(0x2007, 0x1FFF);  // band-gap bits 01
  const uint32_t calibration = TargetWord(0x3FF);
  ASSERT_NE(calibration, 0x3FFFu);
  Err err;
  ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();
  EXPECT_EQ(TargetWord(0x2007) & 0x3000, 0x1000u);
  EXPECT_EQ(TargetWord(0x2007) & 0x0FFF, 0x31C4u & 0x0FFF) << "the file's own bits";
  EXPECT_EQ(TargetWord(0x3FF), calibration);
  for (uint8_t mode : {0, 1, 2}) {
    ASSERT_TRUE(DBG_ERASE_CHIP(mode, err.bytes, err.capacity)) << int(mode) << ": " << err.Text();
    EXPECT_EQ(TargetWord(0x2007) & 0x3000, 0x1000u) << int(mode);
    EXPECT_EQ(TargetWord(0x3FF), calibration) << int(mode);
  }
}

// Verification after a write that did not stick: the report names the word.
TEST_F(Pic16Test, VerifyReportsTheWordThatDidNotStick) {
  const Program& p = kPrograms[0];
  StartProgrammed(p);
  Err err;
  uint32_t length = 99;
  ASSERT_TRUE(DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &length, err.bytes));
  EXPECT_EQ(length, 0u) << "an empty report";
  unit->GetTarget()->WriteUnit(0x100, 0x0000);  // the word changed behind the driver's back
  uint8_t name[256];
  icd::WriteText(name, 255, dir / "prog.hex");
  ASSERT_TRUE(DBG_VERIFY_HEX_FILE(name, nullptr, err.bytes, err.capacity)) << err.Text();
  ASSERT_TRUE(DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &length, err.bytes));
  ASSERT_GT(length, 0u);
  std::string report(length, '\0');
  EXPECT_FALSE(DBG_GET_VERIFICATION_RESULTS(report.data(), int32_t(length - 1), &length, err.bytes));
  EXPECT_EQ(err.Text(), "Internal memory error in function: GetVerificationResultsVIX");
  ASSERT_TRUE(DBG_GET_VERIFICATION_RESULTS(report.data(), int32_t(length), &length, err.bytes));
  EXPECT_NE(report.find("0100"), std::string::npos) << report;
  EXPECT_NE(report.find("3E01"), std::string::npos) << report;  // addlw 1
  ASSERT_TRUE(DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &length, err.bytes));
  EXPECT_EQ(length, 0u) << "fetched and cleared";
}

// A configuration word that differs is decoded as the part holds it,
// the file's word and the target's.
TEST_F(Pic16Test, VerifyReportDecodesTheConfigurationWords) {
  const Program& p = kPrograms[0];  // __config 0x3F72
  StartProgrammed(p);
  unit->GetTarget()->WriteUnit(0x2007, 0x3F32);
  Err err;
  uint8_t name[256];
  icd::WriteText(name, 255, dir / "prog.hex");
  ASSERT_TRUE(DBG_VERIFY_HEX_FILE(name, nullptr, err.bytes, err.capacity)) << err.Text();
  uint32_t length = 0;
  ASSERT_TRUE(DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &length, err.bytes));
  std::string report(length, '\0');
  ASSERT_TRUE(DBG_GET_VERIFICATION_RESULTS(report.data(), int32_t(length), &length, err.bytes));
  kx::TDeviceFileRecord record;
  ASSERT_TRUE(kx::FindDeviceRecord(p.part, record));
  for (uint16_t word : {0x3F32, 0x3F72}) {
    std::string text = icd::DescribeConfigWord(kx::TChipRecord(record), 1, word);
    std::replace(text.begin(), text.end(), ' ', '\t');
    EXPECT_NE(report.find(text.substr(1) + "\r\n"), std::string::npos) << std::hex << word << "\n" << report;
  }
  EXPECT_NE(report.find("NOBROWNOUT"), std::string::npos) << report;
}

// Faults during a download: the link's recovery (a resend after a NAK or a
// damaged reply, a request asked again) gives a target that holds the file;
// what cannot be recovered gives a clear text. Power is off afterwards in
// every case.
TEST_F(Pic16Test, FaultsDuringADownloadNeverPassSilently) {
  const Program& p = kPrograms[0];
  Build(p, "prog");
  struct Case {
    Fault fault;
    int count;
    bool recovered;
  };
  const Case cases[] = {{Fault::NakFirstFrame, 3, true},    {Fault::NoReply, 2, true}, {Fault::FlipBit, 4, true},
                        {Fault::TargetWriteLost, 1, false}, {Fault::Silence, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(debugunit::FaultName(c.fault));
    Restart(p);
    unit->Arm(c.fault, c.count);
    Err err;
    const bool done = Download(dir / "prog.hex", err);
    EXPECT_EQ(done, c.recovered) << err.Text();
    if (done) {
      EXPECT_TRUE(Within(dir / "prog.hex", TargetHex()));
    } else {
      EXPECT_FALSE(err.Text().empty());
    }
    EXPECT_FALSE(unit->GetRecord().vppOn);
    EXPECT_FALSE(DBG_LOCK());
  }
}

// The fault the progress callback arms once a read-back is a third done.
debugunit::Unit* faultUnit = nullptr;
Fault pendingFault = Fault::None;
int pendingCount = 0;

bool ArmAtAThird(int32_t percent, bool, const uint8_t*) {
  if (percent >= 33 && pendingFault != Fault::None) {
    faultUnit->Arm(pendingFault, pendingCount);
    pendingFault = Fault::None;
  }
  return true;
}

// A unit that falls silent while the program memory is written: the text
// says the target holds only part of the file.
TEST_F(Pic16Test, AUnitLostMidDownloadSaysWhatWasWritten) {
  const Program& p = kPrograms[0];
  Build(p, "prog");
  Restart(p);
  faultUnit = unit.get();
  pendingFault = Fault::Silence;
  pendingCount = 1;
  Err err;
  EXPECT_FALSE(Download(dir / "prog.hex", err, ArmAtAThird));
  EXPECT_EQ(pendingFault, Fault::None) << "armed during the write";
  EXPECT_NE(err.Text().find("the target was erased and only partly written: download the file again"),
            std::string::npos)
      << err.Text();
  // Lost as programming starts (silent from the wait after programming
  // power's second switch-on, detection's being the first), before
  // anything is erased: the target is as it was, and the text says so.
  Restart(p);
  bool armed = false;
  icd::SetMessagePump([&] {
    const auto& sent = unit->GetRecord().commands;
    if (armed || std::count_if(sent.begin(), sent.end(), [](const auto& k) { return k.code == 0x40; }) < 2) return;
    unit->Arm(Fault::Silence, 1);
    armed = true;
  });
  EXPECT_FALSE(Download(dir / "prog.hex", err));
  icd::SetMessagePump(nullptr);
  EXPECT_TRUE(armed);
  const auto& commands = unit->GetRecord().commands;
  EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [](const debugunit::Record::Command& k) {
    return k.code == 0x42 || k.code == 0x43;
  })) << "the erase went out";
  EXPECT_NE(err.Text().find("; nothing was written"), std::string::npos) << err.Text();
  EXPECT_EQ(err.Text().find("erased"), std::string::npos) << err.Text();
}

// Faults while a whole 8K-word program memory is written and read back with
// the next request on the wire: a reply damaged, lost, answered for another
// address or under another code, a request refused, bytes the unit sends on
// its own. The download lands the image, the upload holds the target's
// words and the verify lists exactly the one word the target lacks, or the
// export fails with a text.
TEST_F(Pic16Test, FaultsWithTheNextRequestOnTheWire) {
  std::mt19937 random(7);
  icd::THEXWriter writer;
  for (uint32_t at = 0; at < 8192; at += 64) {
    icd::memdata block{2 * at, std::string(), 0};
    for (int i = 0; i < 64; ++i) {
      const uint16_t w = uint16_t(random() & 0x3FFF);
      block.data += {char(w & 0xFF), char(w >> 8)};
    }
    writer.AddRecord(block);
  }
  writer.WriteFile(dir / "image.hex", "", false);
  struct Case {
    Fault fault;
    int count;
    bool recovered;  // by the upload
    bool written;    // by the download
  };
  // A lost byte during the writes is an acknowledgement, which the link
  // never asks for again.
  const Case cases[] = {{Fault::FlipBit, 3, true, true},           {Fault::NoReply, 1, true, true},
                        {Fault::WrongEcho, 2, true, true},         {Fault::WrongCode, 2, true, true},
                        {Fault::BadCommandCode, 1, true, true},    {Fault::NakFirstFrame, 3, true, true},
                        {Fault::LoseUnitBytes, 1, true, false},    {Fault::Garbage, 20, true, true},
                        {Fault::UnsolicitedPacket, 1, true, true}, {Fault::WithholdAck, 1, false, false}};
  const Program p{"PIC16F877A", "", false};
  for (const Case& c : cases) {
    SCOPED_TRACE(debugunit::FaultName(c.fault));
    Restart(p);
    Err err;
    faultUnit = unit.get();
    pendingFault = c.fault;
    pendingCount = c.count;
    const bool downloaded = Download(dir / "image.hex", err, ArmAtAThird);
    EXPECT_EQ(downloaded, c.written) << err.Text();
    if (downloaded) EXPECT_TRUE(Within(dir / "image.hex", TargetHex()));
    else EXPECT_FALSE(err.Text().empty());
    unit->Arm(Fault::None, 0);
    ASSERT_TRUE(Download(dir / "image.hex", err)) << err.Text();
    unit->GetTarget()->WriteUnit(5000, unit->GetTarget()->ReadUnit(5000, true, 255) ^ 0x0101);
    for (int run = 0; run < 2; ++run) {
      pendingFault = c.fault;
      pendingCount = c.count;
      uint8_t name[256];
      bool done;
      if (run == 0) {
        icd::WriteText(name, 255, dir / "upload.hex");
        done = DBG_UPLOAD_FROM_TARGET(name, ArmAtAThird, err.bytes, err.capacity);
      } else {
        icd::WriteText(name, 255, dir / "image.hex");
        done = DBG_VERIFY_HEX_FILE(name, ArmAtAThird, err.bytes, err.capacity);
      }
      EXPECT_EQ(pendingFault, Fault::None) << "armed during the read";
      unit->Arm(Fault::None, 0);
      if (run == 0 && done) {
        EXPECT_TRUE(Within(TargetHex(), dir / "upload.hex"));
      } else if (run == 1 && icd::VerificationResultsInstance().HasProgramProblems()) {
        const auto problems = icd::VerificationResultsInstance().Problems(2);
        ASSERT_EQ(problems.size(), 1u) << err.Text();
        EXPECT_EQ(problems[0].Address, 5000u);
      } else {
        EXPECT_FALSE(done) << "the verify passed a target that lacks a word";
        EXPECT_FALSE(err.Text().empty());
      }
      if (run == 0) {
        EXPECT_EQ(done, c.recovered) << err.Text();
      }
      EXPECT_FALSE(unit->GetRecord().vppOn);
      EXPECT_FALSE(DBG_LOCK());
    }
  }
}

// Each report of a download with what the unit had been sent and had
// worked by then.
struct Reported {
  int percent;
  std::string caption;
  uint64_t busyUs;  // the target's erase and write time
  size_t erases, writes;
};
std::vector<Reported> reported;

size_t Sent(uint8_t code) {
  size_t n = 0;
  for (const auto& command : faultUnit->GetRecord().commands) n += command.code == code;
  return n;
}

bool RecordReport(int32_t percent, bool, const uint8_t* caption) {
  reported.push_back({percent, std::string(reinterpret_cast<const char*>(caption + 1), caption[0]),
                      faultUnit->GetRecord().targetBusyUs, Sent(0x43), Sent(0x42)});
  return true;
}

// A download's write follows the unit's work: a report after each erase
// command, one as the write begins and one after each block written, never
// back, 100 once the last block is written; at each report no further than
// the unit's erase and write time so far, and after the erase at the
// erase's share of that time.
TEST_F(Pic16Test, WriteProgressFollowsTheUnitsEraseAndWriteTime) {
  const Program programs[] = {{"PIC16F505", "  org 0\n  fill 0x0A5, .600\n  __config 0xFF4\n", true},
                              {"PIC16F628A", "  org 0\n  fill 0x3A5, .1500\n  __config 0x3F10\n", false}};
  for (const Program& p : programs) {
    SCOPED_TRACE(p.part);
    Build(p, "prog");
    Restart(p);
    faultUnit = unit.get();
    reported.clear();
    Err err;
    ASSERT_TRUE(Download(dir / "prog.hex", err, RecordReport)) << err.Text();
    std::vector<Reported> write;
    std::vector<int> percents;
    for (const Reported& r : reported)
      if (r.caption == "Write Data: prog.hex") {
        write.push_back(r);
        percents.push_back(r.percent);
      }
    ASSERT_FALSE(write.empty());
    const size_t erases = write.back().erases, blocks = write.back().writes;
    ASSERT_EQ(erases, 3u);
    ASSERT_GT(blocks, 1u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << testing::PrintToString(percents);
    EXPECT_EQ(write.front().erases, 1u) << "the first report comes with the first erase";
    // One report after each erase command, one as the write begins, one
    // after each block.
    EXPECT_EQ(write.size(), erases + 1 + blocks) << testing::PrintToString(percents);
    for (size_t e = 1; e <= erases; ++e)
      EXPECT_TRUE(std::any_of(write.begin(), write.end(), [&](const Reported& r) {
        return r.erases == e && r.writes == 0;
      })) << e;
    EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 1) << testing::PrintToString(percents);
    EXPECT_EQ(write.back().percent, 100);
    // Ahead by rounding at most, and while the unit erases by the erases
    // still to come.
    const double work = double(write.back().busyUs);
    for (const Reported& r : write) EXPECT_LE(r.percent, 2 + 100 * double(r.busyUs) / work) << r.percent;
    const Reported& erased =
        *std::find_if(write.begin(), write.end(), [&](const Reported& r) { return r.erases == erases; });
    EXPECT_NEAR(erased.percent, 100 * double(erased.busyUs) / work, 2) << "the erase's share of the unit's time";
  }
}

bool CancelAtOnce(int32_t, bool canCancel, const uint8_t*) { return !canCancel; }

TEST_F(Pic16Test, ACancelledDownloadSaysSoWithPowerOff) {
  const Program& p = kPrograms[0];
  Build(p, "prog");
  Start(p);
  Err err;
  EXPECT_FALSE(Download(dir / "prog.hex", err, CancelAtOnce));
  EXPECT_EQ(err.Text().rfind("Canceled by the user: 0 of ", 0), 0u) << err.Text();
  // What the target holds, said once.
  EXPECT_NE(err.Text().find("bytes were written; the target was erased and only partly written: download the file "
                            "again"),
            std::string::npos)
      << err.Text();
  EXPECT_EQ(err.Text().find("does not hold the file"), std::string::npos) << err.Text();
  EXPECT_FALSE(unit->GetRecord().vppOn);
}

// A cancel while the written image is compared is no success: writes that
// did not stick stay unseen, so the download and the stand-alone verify
// fail and say what was written.
TEST_F(Pic16Test, ACancelDuringTheVerifyIsNoSuccess) {
  const Program& p = kPrograms[0];
  Build(p, "prog");
  Start(p);
  unit->Arm(Fault::TargetWriteLost, 3);
  Err err;
  EXPECT_FALSE(Download(dir / "prog.hex", err, CancelInTheVerify));
  EXPECT_EQ(err.Text().rfind("Canceled by the user during the verify: ", 0), 0u) << err.Text();
  EXPECT_NE(err.Text().find("written but not verified"), std::string::npos) << err.Text();
  EXPECT_FALSE(unit->GetRecord().vppOn);
  uint8_t name[256];
  icd::WriteText(name, 255, dir / "prog.hex");
  EXPECT_FALSE(DBG_VERIFY_HEX_FILE(name, CancelInTheVerify, err.bytes, err.capacity));
  EXPECT_EQ(err.Text().rfind("Canceled by the user during the verify: ", 0), 0u) << err.Text();
  EXPECT_FALSE(DBG_LOCK());
}

// Files that do not fit the part on the socket are refused before
// anything reaches the target, with a text naming what is wrong: a file of
// another family (its ';' part line), data outside the part's memories, no
// data at all.
TEST_F(Pic16Test, FilesThatDoNotFitThePartAreRefusedBeforeAnyWrite) {
  auto hex = [&](const std::string& name, std::vector<icd::memdata> blocks, const std::string& trailer) {
    icd::THEXWriter writer;
    for (const icd::memdata& block : blocks) writer.AddRecord(block);
    writer.WriteFile(dir / name, trailer, false);
    return dir / name;
  };
  const std::string word = std::string("\x12\x0C", 2);
  struct Case {
    const Program& part;
    std::string file, text;
  };
  const Case cases[] = {
      {kPrograms[0], hex("f57.hex", {{0, word, 0}, {0x1FFE, std::string("\xFA\x0F", 2), 0}}, ";PIC16F57"),
       "is for a PIC16F57 and does not fit the PIC16F877A on the target"},
      {kPrograms[0], hex("far.hex", {{0x5000, word, 0}}, ""), "at 005000, outside the memories of PIC16F877A"},
      {kPrograms[0], hex("past.hex", {{0, word, 0}, {0x4400, word, 0}}, ""), "at 004400, outside the memories"},
      {kPrograms[1], hex("big.hex", {{0x1000, word, 0}}, ""), "at 001000, outside the memories of PIC16F628A"},
      {kPrograms[3], hex("f14.hex", {{0, word, 0}, {0x400E, word, 0}}, ""), "at 00400E, outside the memories"},
      {kPrograms[0], hex("none.hex", {}, ""), "The file holds no program data: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Restart(c.part);
    const size_t sent = unit->GetRecord().commands.size();
    Err err;
    EXPECT_FALSE(Download(c.file, err));
    EXPECT_NE(err.Text().find(c.text), std::string::npos) << err.Text();
    EXPECT_TRUE(NothingWrittenSince(sent));
  }
}

// The checksum over the simulated memory, summed here.
TEST_F(Pic16Test, ChecksumEqualsTheSumOverTheTarget) {
  const Program& p = kPrograms[1];
  StartProgrammed(p);
  Err err;
  uint16_t checksum = 0;
  ASSERT_TRUE(DBG_CALC_CHECKSUM(&checksum, nullptr, err.bytes, err.capacity)) << err.Text();
  uint32_t sum = 0;
  const uint32_t words = 2048;  // the 16F628A's program memory
  for (uint32_t a = 0; a < words; ++a) sum += TargetWord(a);
  for (uint32_t a = 0x2000; a < 0x2004; ++a) sum += TargetWord(a);  // the user IDs are program blocks too
  sum += TargetWord(0x2007);
  EXPECT_EQ(checksum, uint16_t(sum));
}

// A download that finds no target names the firmware's missing family
// when the file is for one the unit does not support.
TEST_F(Pic16Test, NoTargetForAPic18FileOnFourteenBitFirmware) {
  const Program pic18{"PIC18F452", "  org 0\n  nop\n  goto 0\n", false};
  Build(pic18, "p18");
  for (uint8_t families : {1, 3}) {
    bench.Reset();
    icd::ForgetSession();
    debugunit::UnitSettings settings;
    settings.supportedFamilies = families;
    unit = OpenSession(settings);  // no target on the socket
    Err err;
    EXPECT_FALSE(Download(dir / "p18.cof", err));
    if (families == 1) {
      EXPECT_NE(err.Text().find("firmware that supports \n\rPIC18 target chips."), std::string::npos) << err.Text();
    } else {
      EXPECT_EQ(err.Text(), "Could not detect the target chip");
    }
    EXPECT_FALSE(unit->GetRecord().vppOn);
  }
}

// The erase and program mode pairs: refused pairs by algorithm and byte
// 139, and nothing stored before a target was detected.
TEST_F(Pic16Test, EraseAndProgramModePairs) {
  kx::TDeviceFileRecord base;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16F877A", base));
  const std::string mode = "This program mode is not supported for this chip";
  const std::string erase = "This erase mode cannot be used with the programming mode selected";
  struct Case {
    uint8_t algorithm, byte139, eraseMode, programMode;
    std::string expected;
  };
  const Case cases[] = {
      {1, 0, 0, 1, mode},   {10, 0, 0, 1, ""},    {43, 1, 0, 1, mode}, {9, 1, 2, 1, erase}, {28, 1, 2, 1, erase},
      {29, 1, 2, 1, erase}, {29, 1, 1, 1, ""},    {1, 1, 2, 0, erase}, {10, 1, 0, 0, mode}, {1, 1, 1, 0, ""},
      {1, 0, 2, 5, ""},
  };
  for (const Case& c : cases) {
    kx::TChipRecord record(base);
    record.SetU8(kx::chip::kProgramming, c.algorithm);
    record.SetU8(139, c.byte139);
    EXPECT_EQ(icd::EraseModeRefusal(record, c.eraseMode, c.programMode), c.expected)
        << int(c.algorithm) << " " << int(c.byte139) << " " << int(c.eraseMode) << " " << int(c.programMode);
  }
  unit = OpenSession();
  Err err;
  EXPECT_TRUE(DBG_SET_ERASE_MODE(2, 0, err.bytes, err.capacity)) << "no target yet: nothing refused, nothing kept";
}

// The configuration read: the bytes as tab-separated hex, the fuse names
// as DescribeConfigWord gives them with tabs for blanks.
TEST_F(Pic16Test, ConfigurationReadTexts) {
  const Program& p = kPrograms[0];
  StartProgrammed(p);
  Err err;
  uint8_t hex[256] = {}, description[256] = {};
  ASSERT_TRUE(DBG_READ_CONFIGURATION(hex, 255, description, 255, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(Text(hex), "72\t3F");
  kx::TDeviceFileRecord record;
  ASSERT_TRUE(kx::FindDeviceRecord(p.part, record));
  std::string words = icd::DescribeConfigWord(kx::TChipRecord(record), 1, 0x3F72);
  std::replace(words.begin(), words.end(), ' ', '\t');
  while (!words.empty() && words[0] == '\t') words.erase(0, 1);
  EXPECT_EQ(Text(description), words.substr(0, 255));
  EXPECT_FALSE(unit->GetRecord().vppOn);
}

// A calibration with the part's calibration program from the installation
// folder: the program is written and verified, the search's word ends in
// the last program word with the part's band-gap bits kept and the target
// unpowered; a program that is no HEX file stops it before anything runs.
TEST_F(Pic16Test, CalibrationWithItsCalibrationProgram) {
  const std::string root = dir.MakeDir("install");
  dir.MakeDir("install/dll");
  kx::ResetDirs(root + "/ide/host");
  Build({"PIC12F675", "  org 0\nloop\n  goto loop\n  __config 0x3184\n", false}, "calib");
  dir.Write("install/vixdbgpic12f629_675-calib.hex", testsupport::ReadFile(dir / "calib.hex"));
  Start(kPrograms[2]);
  unit->GetTarget()->WriteUnit(0x2007, 0x11FF);  // band-gap bits 01
  Err err;
  uint16_t word = 0;
  ASSERT_TRUE(DBG_CALIBRATE_TARGET(&word, 0, err.bytes, err.capacity, 0)) << err.Text();
  EXPECT_EQ(word, 0x3480) << "the simulated part runs at 4.0 MHz at OSCCAL 0x80";
  EXPECT_EQ(TargetWord(0x3FF), 0x3480u);
  EXPECT_EQ(TargetWord(0x2007) & 0x3000, 0x1000u);
  EXPECT_FALSE(unit->GetRecord().vppOn);
  const auto& commands = unit->GetRecord().commands;
  const auto firstCount = std::find_if(commands.begin(), commands.end(),
                                       [](const debugunit::Record::Command& c) { return c.code == 0x66; });
  EXPECT_TRUE(std::any_of(commands.begin(), firstCount, [](const debugunit::Record::Command& c) {
    return c.code == 0x42 && c.payload.size() > 4 && uint8_t(c.payload[3]) == 0x00 && uint8_t(c.payload[4]) == 0x28;
  })) << "the program's goto 0 written before the clock is measured";

  dir.Write("install/vixdbgpic12f629_675-calib.hex", "not a HEX file\n");
  const size_t sent = commands.size();
  EXPECT_FALSE(DBG_CALIBRATE_TARGET(&word, 0, err.bytes, err.capacity, 0));
  EXPECT_FALSE(err.Text().empty());
  EXPECT_FALSE(unit->GetRecord().vppOn);
  EXPECT_TRUE(std::none_of(commands.begin() + long(sent), commands.end(),
                           [](const debugunit::Record::Command& c) { return c.code == 0x42 || c.code == 0x66; }));
  kx::ResetDirs();
}

// The memory exports in programming mode: words and EEPROM bytes read and
// written on the detected part; the debug variant reads through the
// executive; a missing buffer is refused before anything is sent.
TEST_F(Pic16Test, MemoryExportsInProgrammingMode) {
  const Program& p = kPrograms[1];  // PIC16F628A
  StartProgrammed(p);
  Err err;
  const uint8_t words[4] = {0x34, 0x12, 0x78, 0x06};
  ASSERT_TRUE(DBG_WRITE_ROM(0, 0x200, 2, words, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(TargetWord(0x200), 0x1234u);
  EXPECT_EQ(TargetWord(0x201), 0x0678u);
  uint8_t read[4] = {};
  ASSERT_TRUE(DBG_READ_ROM(0, 0x200, 2, read, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 4), std::string(reinterpret_cast<const char*>(words), 4));
  const uint8_t bytes[2] = {0x5A, 0xC3};
  ASSERT_TRUE(DBG_WRITE_EEPROM(0, 0x10, 2, bytes, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(unit->GetTarget()->Eeprom()[0x10], 0x5A);
  uint8_t back[2] = {};
  ASSERT_TRUE(DBG_READ_EEPROM(0, 0x10, 2, back, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(back[1], 0xC3);
  EXPECT_FALSE(unit->GetRecord().vppOn);
  const size_t before = unit->GetRecord().commands.size();
  ASSERT_TRUE(DBG_READ_ROM(1, 0x200, 2, read, err.bytes, err.capacity)) << err.Text();
  const auto& commands = unit->GetRecord().commands;
  EXPECT_TRUE(std::any_of(commands.begin() + long(before), commands.end(),
                          [](const debugunit::Record::Command& c) { return c.code == 0x65; }))
      << "the debug variant asks the executive";
  const size_t sent = unit->GetRecord().commands.size();
  EXPECT_FALSE(DBG_READ_ROM(0, 0x200, 2, nullptr, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Could not read target's ROM: No buffer for the data");
  EXPECT_FALSE(DBG_WRITE_ROM(0, 0x200, -1, words, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Could not write to target's ROM: Invalid count: -1");
  size_t targetCommands = 0;
  for (size_t i = sent; i < unit->GetRecord().commands.size(); ++i)
    targetCommands += unit->GetRecord().commands[i].code >= 0x40;
  EXPECT_EQ(targetCommands, 0u) << "nothing reached the target";
}

// Where the blocks of a file go.
TEST_F(Pic16Test, FilingOfLoadedBlocks) {
  icd::TFPIC16 chip12, chip14, mcp;
  kx::TDeviceFileRecord record;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC12F508", record));
  chip12.SetChipRecord(record);
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16F628A", record));
  chip14.SetChipRecord(record);
  chip12.AddMemoryRecord({0x1FFE, "\xEA\x0F", 0});
  ASSERT_EQ(chip12.configBlocks.size(), 1u);
  EXPECT_EQ(chip12.configBlocks[0].address, 2u * chip12.ChipRecord().U16(kx::chip::kEditorConfigLocation));
  chip14.AddMemoryRecord({0x4210, std::string("\x01\x00\x02\x00", 4), 0});
  ASSERT_EQ(chip14.dataImage.size(), 1u);
  EXPECT_EQ(chip14.dataImage[0].address, 8u);
  EXPECT_EQ(chip14.dataImage[0].data, "\x01\x02");
  chip14.AddMemoryRecord({0x4000, std::string("\x01\x00", 2), 0});
  ASSERT_EQ(chip14.programImage.size(), 1u);
  EXPECT_EQ(chip14.programImage[0].address, 0x4000u);
  EXPECT_FALSE(chip14.AddMemoryRecord({0, "ab", 1})) << "a flagged block is refused";
  // The MCP250XX (not in the device data: a 14-bit record renamed).
  record.SetName("MCP250XX");
  mcp.SetChipRecord(record);
  uint32_t address = 0x100;
  mcp.AdjustRecordAddress(address);
  EXPECT_EQ(address, 0x120u);
  address = 0x400E;
  mcp.AdjustRecordAddress(address);
  EXPECT_EQ(address, 0x400Eu);
}

// A code-protected 14-bit part is erased even in erase mode 1.
TEST_F(Pic16Test, ProtectedPartIsErasedInEraseModeOne) {
  const Program& p = kPrograms[0];
  Build(p, "prog");
  Start(p);
  unit->GetTarget()->Protect();
  Err err;
  ASSERT_TRUE(DBG_SET_ERASE_MODE(1, 1, err.bytes, err.capacity)) << err.Text();
  ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();
  bool bulk = false;
  for (const auto& c : unit->GetRecord().commands) bulk |= c.code == 0x43 && c.payload == std::string(1, '\x02');
  EXPECT_TRUE(bulk);
  EXPECT_TRUE(Within(dir / "prog.hex", TargetHex()));
}

// Bad files: a clear text, the target powered off.
TEST_F(Pic16Test, BadFilesGiveAClearTextWithPowerOff) {
  const Program& p = kPrograms[0];
  Start(p);
  const std::pair<std::string, std::string> files[] = {
      {dir.Write("prog.txt", ":00000001FF\n"), "Unrecognized file format for file: " + dir / "prog.txt"},
      {dir.Write("bad.hex", ":0200000012345A\n:00000001FF\n"), "Bad checksum"},
      {dir.Write("cut.hex", ":020000001234B8\n"), "The file ends before its end record"},
      {dir.Write("junk.cof", "not a COFF file"), "Error loading the COF file: " + dir / "junk.cof"},
      {dir.MakeDir("folder.hex"), dir / "folder.hex is a folder, not a HEX file."},
      {dir.Write("binary.hex", std::string("\x7f" "ELF\0\0", 6)), dir / "binary.hex is not a HEX file: it holds binary data."},
      {dir / "missing.hex", "Could not open file: " + dir / "missing.hex"},
  };
  for (const auto& [path, text] : files) {
    Err err;
    EXPECT_FALSE(Download(path, err)) << path;
    EXPECT_NE(err.Text().find(text), std::string::npos) << err.Text();
    EXPECT_FALSE(unit->GetRecord().vppOn) << path;
    EXPECT_FALSE(DBG_LOCK());
  }
}

}  // namespace
}  // namespace dbgtest
