// Device header files and the #fuses vocabulary, on the built database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kx_chipr.h"
#include "kx_devheader.h"
#include "kx_fusewords.h"

using namespace kx;

namespace {

const std::string kRoot = SUITE_ROOT_DIR;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DeviceHeader, FileNameDropsTheLeadingLetters) {
  EXPECT_EQ(DeviceHeaderFileName("PIC16F54"), "16F54.h");
  EXPECT_EQ(DeviceHeaderFileName("PIC12CE518"), "12CE518.h");
  EXPECT_EQ(DeviceHeaderFileName("DSPIC30F2010"), "30F2010.h");
  EXPECT_EQ(DeviceHeaderFileName("PIC24FJ64GA002"), "24FJ64GA002.h");
}

TEST(DeviceHeader, BuiltHeadersMatchTheDatabase) {
  SetDeviceFile(kRoot + "/devices4.dat");
  std::vector<ByteRegister> registers;
  ReadByteRegisters(registers);
  int parts = 0;
  ForEachDevice([&](const TChipRecord& part) {
    ++parts;
    const std::string file = kRoot + "/Devices/" + DeviceHeaderFileName(part.Name());
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("#device " + part.Name() + "\n"), std::string::npos) << file;
    EXPECT_EQ(text, DeviceHeaderText(part, registers)) << file;
    return true;
  }, kAllFamilies);
  EXPECT_GT(parts, 50);

  const std::string h54 = ReadFile(kRoot + "/Devices/16F54.h");
  EXPECT_NE(h54.find("#define PIN_A0  40\n"), std::string::npos);  // PORTA at 5
  EXPECT_NE(h54.find("#define PIN_B7  55\n"), std::string::npos);
  EXPECT_EQ(h54.find("PIN_A4"), std::string::npos);  // RA0-RA3 only
  EXPECT_NE(h54.find("//////// Fuses: LP,XT,HS,RC,WDT,NOWDT,PROTECT,NOPROTECT\n"), std::string::npos);
  // Enhanced parts keep PORTA at 6: the register named PORTA decides.
  EXPECT_NE(ReadFile(kRoot + "/Devices/16F527.h").find("#define PIN_A0  48\n"), std::string::npos);
  // GPIO at 6 takes the compiler's letter for register 6.
  EXPECT_NE(ReadFile(kRoot + "/Devices/12F508.h").find("#define PIN_B5  53\n"), std::string::npos);
}

TEST(FuseWords, EveryFuseOfTheDatabaseIsAWordOfTheVocabulary) {
  SetDeviceFile(kRoot + "/devices4.dat");
  ForEachDevice([](const TChipRecord& part) {
    for (unsigned i = 1; i <= chip::kFuseEntries && GetFuseNameIndex(part, i); ++i) {
      const std::string name = GetPoolName(GetFuseNameIndex(part, i));
      if (name == "RESERVED") continue;
      const FuseWord* w = FindFuseWord(name);
      EXPECT_NE(w, nullptr) << part.Name() << " fuse " << name;
      // A word that sets its field on leaves some bit of it set, one that
      // clears it leaves none.
      if (w && w->state >= 0) {
        EXPECT_EQ(TFuseEntry_VALUE(part, i) != 0, w->state == 1) << part.Name() << " " << name;
      }
    }
    return true;
  }, kAllFamilies);
  EXPECT_EQ(FindFuseWord("nowdt")->field, std::string("WDTE"));
  EXPECT_EQ(FuseWordsOfField("MCLRE").size(), 2u);
  EXPECT_EQ(FindFuseWord("NOSUCHWORD"), nullptr);
}

}  // namespace
