// The check of what each part record holds against what its core can
// hold, over the installed database (made by the database writers) with one
// part record then damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "kx_chipr_check.h"
#include "temp_dir.h"

namespace {

using Change = std::function<void(kx::TChipRecord&)>;

// An open that fails gives an empty string rather than an error. The record loops then run zero
// times, and the callers notice through their own assertions: a part not found, too few parts, or
// a wrong name.
std::string Installed() {
  std::ifstream in(SUITE_ROOT_DIR "/devices4.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The installed database at `path` with the record of `part` changed.
void PlaceChanged(const std::string& path, const std::string& part, const Change& change) {
  // Each call starts from the installed bytes and not from what `path` holds, so the damage of one
  // case doesn't carry over into the next.
  std::string bytes = Installed();
  bool found = false;
  // The bound is on the end of the record, so a tail shorter than kDeviceRecordSize is not copied
  // and stays in the output as it was.
  for (size_t at = 0; at + kx::kDeviceRecordSize <= bytes.size(); at += kx::kDeviceRecordSize) {
    kx::TChipRecord r;
    std::copy_n(bytes.begin() + long(at), kx::kDeviceRecordSize, r.bytes.begin());
    // The name alone doesn't select a record; it must be of kind 'C' too. The scan goes on after a
    // match, so a second 'C' record of the same name would be changed as well.
    if (r.Kind() != 'C' || r.Name() != part) continue;
    change(r);
    std::copy(r.bytes.begin(), r.bytes.end(), bytes.begin() + long(at));
    found = true;
  }
  // A fatal assertion returns from this helper alone, before the write: with an unknown part name
  // `path` is left untouched and the calling test continues.
  ASSERT_TRUE(found) << part;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The lambda captures by value because it is stored in the case table and runs long after this
// call's parameters are gone.
Change Byte(size_t offset, uint8_t value) {
  return [=](kx::TChipRecord& r) { r.SetU8(offset, value); };
}
// The RAM map has one byte per address, and 0 marks that address as free. FreeRam(0x7F) thus
// clears the byte at kRamMap + 0x7F and leaves its neighbours alone.
Change FreeRam(unsigned address) { return Byte(kx::chip::kRamMap + address, 0); }

TEST(PartLimits, EveryInstalledPartFitsItsCore) {
  const std::string bytes = Installed();
  unsigned parts = 0;
  for (size_t at = 0; at + kx::kDeviceRecordSize <= bytes.size(); at += kx::kDeviceRecordSize) {
    kx::TChipRecord r;
    std::copy_n(bytes.begin() + long(at), kx::kDeviceRecordSize, r.bytes.begin());
    // Records without a name, or whose name starts with '@', are left out of the per-part check
    // and the count. The emptiness test has to come before the look at the first character.
    if (r.Kind() != 'C' || r.Name().empty() || r.Name()[0] == '@') continue;
    ++parts;
    EXPECT_EQ(kx::PartFieldProblem(r), "") << r.Name();
  }
  // Without a lower bound the loop would pass on an empty or truncated database, having checked
  // nothing.
  EXPECT_GT(parts, 60u);
  EXPECT_EQ(kx::DeviceDatabaseProblem(SUITE_ROOT_DIR "/devices4.dat"), "");
}

// Most cases break one field and leave those tied to it alone, so the message shows the conflict.
// With the program size of the PIC12F509 set to 2048, its ID Location still reads 0x400 while 2048
// words put it at 0x800. `problem` is a fragment of the expected message, so it may leave out the
// part name or the end of the sentence.
TEST(PartLimits, DamageTheCompilerWouldUseIsRefusedByPartAndField) {
  const struct {
    const char* part;
    Change change;
    const char* problem;
  } cases[] = {
      {"PIC12F509", Byte(kx::chip::kScratchRam, 255), "PIC12F509 has its C Scratch RAM at 0xFF, outside"},
      {"PIC12F509", Byte(kx::chip::kScratchRam, 0x1F), "C Scratch RAM at 0x1F"},  // one free byte left in bank 0
      {"PIC12F509", Byte(kx::chip::kScratchRam, 0), "C Scratch RAM at 0x0,"},
      {"PIC12F509", Byte(kx::chip::kStack, 255), "PIC12F509 has an impossible stack of 255 levels"},
      {"PIC12F509", Byte(kx::chip::kStack, 0), "impossible stack of 0 levels"},
      {"PIC16F877A", Byte(kx::chip::kStack, 255), "PIC16F877A has an impossible stack of 255"},
      {"PIC18F452", Byte(kx::chip::kStack, 0), "PIC18F452 has an impossible stack of 0"},
      {"PIC12F509", [](kx::TChipRecord& r) { r.SetU32(kx::chip::kProgramWords, 4194305); },
       "PIC12F509 has an impossible memory size of 4194305"},
      {"PIC16F59", [](kx::TChipRecord& r) { r.SetU32(kx::chip::kProgramWords, 4096); }, "memory size of 4096"},
      {"PIC12F509",
       [](kx::TChipRecord& r) { std::fill(r.bytes.begin() + kx::kPayloadOffset, r.bytes.end(), uint8_t(0)); },
       "PIC12F509 has an impossible memory size of 0"},
      {"PIC12F509", FreeRam(0x04), "PIC12F509 marks RAM at 0x4 as free, which is a register"},
      {"PIC16F59", FreeRam(0x100), "PIC16F59 marks RAM at 0x100 as free, which lies beyond its banks"},
      {"PIC16F877A", FreeRam(0x185), "PIC16F877A marks RAM at 0x185 as free, which is a register"},
      {"SX28AC", Byte(kx::chip::kStack, 9), "SX28AC has an impossible stack of 9"},
      // Fields the compiler places the program by, each tied to the others.
      {"PIC12F509", [](kx::TChipRecord& r) { r.SetU32(kx::chip::kConfigLocation, 0); },
       "PIC12F509 has its Config Location at 0x0, outside the configuration memory of its family (0xFFF)"},
      {"PIC16F877A", [](kx::TChipRecord& r) { r.SetU32(kx::chip::kConfigLocation, 0xFF); },
       "Config Location at 0xFF, outside the configuration memory of its family (0x2007-0x2009)"},
      {"PIC12F509", Byte(kx::chip::kOsccalLocation, 0),
       "PIC12F509 has its OSCCAL location at 0x0, but its register map puts OSCCAL at 0x5"},
      {"PIC16F54", Byte(kx::chip::kOsccalLocation, 5), "OSCCAL location at 0x5, but its register map names no OSCCAL"},
      {"PIC12F509", [](kx::TChipRecord& r) { r.SetU32(kx::chip::kProgramWords, 2048); },
       "PIC12F509 has its ID Location at 0x400, where its Program (words) of 2048 puts it at 0x800"},
      {"PIC12F519", [](kx::TChipRecord& r) { r.SetU32(kx::chip::kIdLocation, 0x400); }, "puts it at 0x440"},
      {"PIC12F509", FreeRam(0x7F), "PIC12F509 marks part of the RAM of bank 3 (0x60-0x7F) as free"},
      {"PIC12F509", FreeRam(0x2F), "part of the RAM of bank 1 (0x20-0x3F)"},
      {"PIC10F200", FreeRam(0x08), "part of the RAM of bank 0 (0x0-0x1F)"},
      {"PIC16F505", [](kx::TChipRecord& r) { for (unsigned a = 0x50; a < 0x60; ++a) r.SetU8(kx::chip::kRamMap + a, 0xFF); },
       "marks RAM of bank 3 as free but none of bank 2"},
      {"PIC12F509", Byte(kx::chip::kRegisterMap + 14, 0xFF),  // the GPIO group becomes a run of 127
       "PIC12F509 names a register at 0x7, which its RAM map marks as free RAM"},
      {"PIC12F509", Byte(kx::chip::kRegisterMap + 1, 0xFF),  // INDF, TMR0, PCL from 0xFF on
       "names a register at 0x100, beyond its banks"},
      {"PIC12F509", Byte(kx::chip::kPortMasks, 1), "PIC12F509 has pins on port A but its register map holds no register"},
      {"PIC12F509", Byte(kx::chip::kEnhanced16, 1), "Enhanced 16 set, which only parts of the 14-bit family"},
  };
  testsupport::TempDir dir;
  const std::string path = dir / "devices4.dat";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    PlaceChanged(path, c.part, c.change);
    const std::string problem = kx::DeviceDatabaseProblem(path);
    // rfind with position 0 matches at the very start or not at all, which makes it a prefix test.
    // The fragment is then looked for anywhere in the message.
    EXPECT_EQ(problem.rfind("The device database \"" + path + "\" is damaged: part ", 0), 0u) << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

// Every field of a part at 0 and with every bit set: the record check
// answers for each without reading outside the record, and refuses the
// program size, the stack and the scratch RAM at both ends.
TEST(PartLimits, EveryFieldAtZeroAndFull) {
  const std::string bytes = Installed();
  kx::TChipRecord part;
  // The name is tested before each copy, so the loop stops with the wanted record still in `part`.
  // If no record matches, `part` keeps the last one read and the assertion below ends the test.
  for (size_t at = 0; at + kx::kDeviceRecordSize <= bytes.size() && part.Name() != "PIC12F509"; at += kx::kDeviceRecordSize)
    std::copy_n(bytes.begin() + long(at), kx::kDeviceRecordSize, part.bytes.begin());
  ASSERT_EQ(part.Name(), "PIC12F509");
  // These are compared with the labels of ChipFields(), so a label spelled differently there would
  // drop its field from the refusal check without a failure.
  const std::set<std::string> compilerFields = {"Program (words)", "Stack", "C Scratch RAM"};
  for (const kx::ChipField& f : kx::ChipFields())
    for (uint8_t value : {uint8_t(0), uint8_t(255)}) {
      SCOPED_TRACE(std::string(f.label) + " " + std::to_string(value));
      kx::TChipRecord changed = part;
      // Every byte of the field gets the value, so a field four bytes wide becomes 0 or
      // 0xFFFFFFFF. The fresh copy above keeps the other fields sound.
      for (size_t i = 0; i < f.width; ++i) changed.SetU8(f.offset + i, value);
      const std::string problem = kx::PartFieldProblem(changed);
      // For the other fields either answer is accepted, since 0 or all bits set can be legal
      // there; the call just has to return.
      if (compilerFields.contains(f.label)) {
        EXPECT_NE(problem, "");
      }
    }
}

}  // namespace
