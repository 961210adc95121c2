// Lying and cut COFF objects through the reader and the relocation, built
// with AddressSanitizer: gpasm objects with bytes changed, counts and
// offsets made large and files cut short load with TCoffError or relocate
// with a message, never with a read or write outside their data.
#include <gtest/gtest.h>

#include <random>

#include "coff_dump.h"
#include "kx_chipr.h"
#include "output/kx_out_coff_reloc.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace lusk {

// The relocation's messages, counted instead of reported.
int reported = 0;
void REPORT_LINKER_DIAGNOSTIC(uint8_t, const std::vector<std::string>&, const std::string&) { ++reported; }

namespace {

const char kObject[] = R"(
        list p=16f57
        global  f1, v1, v2
        extern  ext1
d1      udata
v1      res 1
v2      res 2
c1      code
f1
        banksel v1
        movf    v1, w
        addwf   v2, w
        pagesel ext1
        call    ext1
        goto    f1
        movlw   high ext1
        data    ext1
        end
)";

// Makes one change to the file: a byte, a 16- or 32-bit field set to a
// large value, or the file cut.
void Mutate(std::string& file, std::mt19937& random) {
  const size_t at = random() % file.size();
  switch (random() % 4) {
    case 0: file[at] = char(random()); break;
    case 1:
      if (at + 2 <= file.size()) file[at] = char(0xFF), file[at + 1] = char(random() % 2 ? 0xFF : 0x7F);
      break;
    case 2:
      for (size_t i = at; i < at + 4 && i < file.size(); ++i) file[i] = char(i == at ? random() : 0xFF);
      break;
    default: file.resize(at); break;
  }
}

TEST(CoffImportFuzz, LyingObjectsNeverReachOutsideTheirData) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("o.asm", kObject);
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-C", "-c", "-o", dir / "o.o", source}, dir / "gpasm.txt"), 0)
      << testsupport::ReadFile(dir / "gpasm.txt");
  const std::string original = testsupport::ReadFile(dir / "o.o");
  coff::SetDeviceLookup([](uint32_t) {
    coff::CoffDevice part{"PIC16F57", std::vector<uint8_t>(coff::kDeviceRecordSize, 0xFF)};
    part.record[kx::chip::kFamily] = 0;
    part.record[kx::chip::kProgramWords] = 0;
    part.record[kx::chip::kProgramWords + 1] = 8;  // 2048 words
    return std::optional<coff::CoffDevice>(part);
  });
  std::mt19937 random(20261214);
  int loaded = 0, relocated = 0;
  for (int round = 0; round < 1000; ++round) {
    std::string file = original;
    for (int changes = 1 + int(random() % 3); changes > 0 && !file.empty(); --changes) Mutate(file, random);
    const std::string path = dir.Write("m.o", file);
    std::vector<CoffImportFile> files(2);
    try {
      for (CoffImportFile& f : files) {
        f.path = path;
        f.coff = std::make_unique<coff::TCoff>();
        f.coff->LoadFile(path);
      }
    } catch (const coff::TCoffError&) {
      continue;
    }
    ++loaded;
    for (size_t s = 0; s < files[0].coff->SectionCount(); ++s)
      files[0].coff->MutableSection(int64_t(s)).header.s_paddr = uint32_t(random() % 0x800);
    reported = 0;
    if (RELOCATE_COFF_IMPORTS(files)) ++relocated;
    else EXPECT_GT(reported, 0) << "round " << round;
  }
  coff::SetDeviceLookup(nullptr);
  // Most changes spoil the file; some leave it loadable, a few (those that
  // undo the external name no file defines) relocatable.
  EXPECT_GT(loaded, 30);
  EXPECT_GT(relocated, 0);
}

}  // namespace
}  // namespace lusk
