/*
 * Drives one simulated part through the driver's exports and checks its memories against files
 * made by outside tools. Start opens the unit, seats the part and sets or clears the forced name;
 * it must come before Download, Upload and the target readers, which work on the unit it stores.
 * Build leaves its outputs in `dir`, where the round trip finds them by name. Restart swaps the
 * whole session between two downloads, so the second cannot pass on memory the first one filled.
 */
#include "family_fixture.h"

#include <map>
#include <sstream>

#include "icd_bodies.h"
#include "icd_getpic.h"
#include "icd_results.h"
#include "kx_chipr.h"
#include "options.h"
#include "run_tool.h"

namespace dbgtest {

void FamilyTest::SetUp() {
  DriverTest::SetUp();
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
}

void FamilyTest::TearDown() {
  // The problem list and the GetPic state are shared instances that outlive the fixture, so what
  // one test leaves there would reach the next.
  icd::VerificationResultsInstance().ClearProblems();
  icd::GetPicInstance().Reset();
  DriverTest::TearDown();
}

void FamilyTest::Start(const Program& p, debugunit::UnitSettings settings) {
  unit = OpenSession(settings);
  unit->AttachTarget(debugunit::Target::FromDatabase(p.part));
  ASSERT_TRUE(unit->GetTarget()) << p.part;
  // A part without a device id is forced by name; any other is detected by
  // its id (an empty name ends a forcing of an earlier start).
  Err err;
  uint8_t name[256];
  icd::WriteText(name, 255, p.forced ? p.part : "");
  ASSERT_TRUE(DBG_FORCE_CHIP(name, err.bytes, err.capacity)) << err.Text();
}

void FamilyTest::Restart(const Program& p) {
  bench.Reset();
  icd::ForgetSession();
  Start(p);
}

void FamilyTest::ExpectBothFilesReachTheTarget(const Program& p) {
  SCOPED_TRACE(p.part);
  // Built once for both rounds: Restart replaces the unit, not the files in `dir`.
  Build(p, "prog");
  for (const char* kind : {".hex", ".cof"}) {
    Restart(p);
    Err err;
    ASSERT_TRUE(Download(dir / (std::string("prog") + kind), err)) << kind << ": " << err.Text();
    EXPECT_FALSE(unit->GetRecord().vppOn) << "programming power off afterwards";
    // The COFF round is compared with prog.hex as well, so both formats must give the same memory
    // contents.
    EXPECT_TRUE(Within(dir / "prog.hex", TargetHex())) << kind;
    ASSERT_TRUE(Upload(dir / "upload.hex", err)) << err.Text();
    EXPECT_TRUE(Within(dir / "prog.hex", dir / "upload.hex")) << kind;
  }
}

void FamilyTest::Build(const Program& p, const std::string& name) {
  // The first three characters of the part name are skipped: "PIC16F877A" gives "processor
  // 16F877A". The closing `end` is added here, so the body must end with a newline or `end` would
  // join its last line.
  const std::string source =
      dir.Write(name + ".asm", std::string("  processor ") + (p.part + 3) + "\n" + p.body + "  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-C", "-c", source, "-o", dir / (name + ".o")}, ""), 0);
  ASSERT_EQ(testsupport::RunCaptured({"gplink", "-c", dir / (name + ".o"), "-o", dir / (name + ".cof")}, ""), 0);
}

void FamilyTest::StartProgrammed(const Program& p) {
  Build(p, "prog");
  Start(p);
  Err err;
  ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();
}

bool FamilyTest::Download(const std::string& path, Err& err, TProgressCallback progress) {
  uint8_t name[256], debug = 0;
  icd::WriteText(name, 255, path);
  return DBG_DOWNLOAD_TO_TARGET1(name, &debug, progress, err.bytes, err.capacity, 1);
}

bool FamilyTest::Upload(const std::string& path, Err& err) {
  uint8_t name[256];
  icd::WriteText(name, 255, path);
  return DBG_UPLOAD_FROM_TARGET(name, nullptr, err.bytes, err.capacity);
}

::testing::AssertionResult FamilyTest::Within(const std::string& file, const std::string& other) {
  const std::string log = dir / "srec_cmp.txt";
  // The crop cuts `other` down to the addresses that `file` uses before comparing. Extra bytes in
  // `other`, such as an erased area, are therefore ignored, while a byte of `file` that `other`
  // lacks still counts as a difference.
  if (testsupport::RunCaptured(
          {"srec_cmp", file, "-intel", other, "-intel", "-crop", "-within", file, "-intel", "-verbose"}, log) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << testsupport::ReadFile(log);
}

std::string FamilyTest::TargetHex() {
  const std::string path = dir / "target.hex";
  EXPECT_TRUE(debugunit::SaveTargetHex(*unit->GetTarget(), path));
  return path;
}

uint32_t FamilyTest::TargetWord(uint32_t address) {
  // An address without an entry reads as erased, and find() adds none to the memory map.
  auto it = unit->GetTarget()->Memory().find(address);
  return it == unit->GetTarget()->Memory().end() ? unit->GetTarget()->ErasedValue() : it->second;
}

std::map<uint32_t, uint8_t> FamilyTest::HexBytes(const std::string& hexFile) {
  std::map<uint32_t, uint8_t> bytes;
  std::istringstream lines(testsupport::ReadFile(hexFile));
  uint32_t upper = 0;
  for (std::string line; std::getline(lines, line);) {
    // The shortest record has 11 characters: the colon and two digits each for count, both address
    // bytes, type and checksum. Comment lines and blank lines drop out here.
    if (line.size() < 11 || line[0] != ':') continue;
    auto at = [&](size_t i) { return uint32_t(std::stoul(line.substr(i, 2), nullptr, 16)); };
    const uint32_t count = at(1), address = at(3) << 8 | at(5), type = at(7);
    // A type 4 record gives the upper 16 address bits for the data after it: ":020000040030CA"
    // sets `upper` to 0x300000.
    if (type == 4) upper = at(9) << 24 | at(11) << 16;
    if (type != 0) continue;
    for (uint32_t i = 0; i < count; ++i) bytes[upper + address + i] = uint8_t(at(9 + 2 * i));
  }
  return bytes;
}

uint16_t FamilyTest::WordSum(const std::string& hexFile, uint32_t skipFrom, uint32_t skipTo) {
  const std::map<uint32_t, uint8_t> bytes = HexBytes(hexFile);
  uint32_t sum = 0;
  for (const auto& [address, low] : bytes) {
    // Each word is added at its even address, 0x34 and 0x12 giving 0x1234; one without its high
    // byte is left out. Equal skip bounds exclude nothing.
    if (address % 2 || (address >= skipFrom && address < skipTo) || !bytes.count(address + 1)) continue;
    sum += low + 256u * bytes.at(address + 1);
  }
  return uint16_t(sum);
}

}  // namespace dbgtest
