// Device header files and the #fuses vocabulary, on the built database.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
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

TEST(DeviceHeader, FileNameDropsThePicLetters) {
  EXPECT_EQ(DeviceHeaderFileName("PIC16F54"), "16F54.h");
  EXPECT_EQ(DeviceHeaderFileName("PIC12CE518"), "12CE518.h");
  EXPECT_EQ(DeviceHeaderFileName("DSPIC30F2010"), "30F2010.h");
  EXPECT_EQ(DeviceHeaderFileName("PIC24FJ64GA002"), "24FJ64GA002.h");
  EXPECT_EQ(DeviceHeaderFileName("SX28AC"), "SX28AC.h");
}

// The pins of a header: "PIN_B7" -> 55.
std::map<std::string, long> HeaderPins(const std::string& text) {
  static const std::regex pin(R"(#define (PIN_\w+)\s+(\d+)\n)");
  std::map<std::string, long> pins;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pin); it != std::sregex_iterator(); ++it)
    pins[(*it)[1]] = std::stol((*it)[2]);
  return pins;
}

// The pins gputils' register file gives a part: every port register (PORTx,
// or GPIO, which takes the letter of its address: 5 A, 6 B) and the bits of
// its "Bits" section named like a pin (RA0, RB7, GP5), as PIN_xx = address
// x 8 + bit.
std::map<std::string, long> GputilsPins(const std::string& inc) {
  static const std::regex equ(R"(^(\w+)\s+EQU\s+H'([0-9A-Fa-f]+)')");
  static const std::regex section(R"(^;-+ (\w+) Bits)");
  static const std::regex portName(R"(PORT([A-K])|GPIO)");
  std::map<std::string, long> addresses;
  std::map<std::string, long> pins;
  std::istringstream lines(inc);
  std::string line, port;
  char letter = 0;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, section)) {
      const std::string name = m[1];
      port = std::regex_match(name, portName) && addresses.count(name) ? name : "";
      if (!port.empty()) letter = name == "GPIO" ? char('A' + addresses[name] - 5) : name.back();
    } else if (std::regex_search(line, m, equ)) {
      const long value = std::stol(m[2], nullptr, 16);
      const std::string name = m[1];
      if (port.empty()) {
        addresses.emplace(name, value);
        continue;
      }
      const std::string bitPrefix = port == "GPIO" ? "GP" : std::string("R") + letter;
      if (name == bitPrefix + std::to_string(value))
        pins["PIN_" + std::string(1, letter) + std::to_string(value)] = addresses[port] * 8 + value;
    }
  }
  return pins;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every built header whose part gputils has a register file for gives the
// pins that file gives: port addresses and pin bits from gputils.
TEST(DeviceHeader, PinsAreThoseOfGputilsRegisterFiles) {
  SetDeviceFile(kRoot + "/devices4.dat");
  int checked = 0;
  ForEachDevice([&](const TChipRecord& part) {
    const std::string header = DeviceHeaderFileName(part.Name());
    const std::string inc = ReadFile("/usr/share/gputils/header/p" + Lower(header.substr(0, header.size() - 2)) + ".inc");
    if (inc.empty()) return true;  // no register file of gputils (the 16-bit-word families)
    const std::string text = ReadFile(kRoot + "/Devices/" + header);
    EXPECT_NE(text.find("#device " + part.Name() + "\n"), std::string::npos) << header;
    EXPECT_EQ(HeaderPins(text), GputilsPins(inc)) << header;
    ++checked;
    return true;
  }, kAllFamilies);
  EXPECT_GT(checked, 50);
}

// Pins worked out by hand from the data sheets, a part of each family.
TEST(DeviceHeader, PinsOfAPartOfEachFamily) {
  struct Case {
    const char* header;
    std::map<std::string, long> pins;  // some of its pins
    const char* absent;                // a pin it lacks
  };
  const Case cases[] = {
      // 12-bit: PORTA at 5 (RA0-RA3), PORTB at 6; GPIO at 6 on the 12F508.
      {"16F54.h", {{"PIN_A0", 40}, {"PIN_A3", 43}, {"PIN_B0", 48}, {"PIN_B7", 55}}, "PIN_A4"},
      {"12F508.h", {{"PIN_B0", 48}, {"PIN_B5", 53}}, "PIN_A0"},
      // 14-bit: PORTA at 5 (RA0-RA5), PORTE at 9 (RE0-RE2).
      {"16F877A.h", {{"PIN_A0", 40}, {"PIN_A5", 45}, {"PIN_D7", 71}, {"PIN_E0", 72}, {"PIN_E2", 74}}, "PIN_E3"},
      // PIC18: PORTA at 0xF80 (RA0-RA6), PORTE at 0xF84 (RE0-RE2).
      {"18F452.h", {{"PIN_A0", 0xF80 * 8}, {"PIN_A6", 0xF80 * 8 + 6}, {"PIN_E2", 0xF84 * 8 + 2}}, "PIN_A7"},
      // dsPIC30F: 16-bit ports, PORTB at 0x2C8 (RB0-RB5), PORTC at 0x2CE
      // (RC13-RC15), PORTE at 0x2DA (RE0-RE5, RE8).
      {"30F2010.h",
       {{"PIN_B0", 0x2C8 * 8}, {"PIN_B5", 0x2C8 * 8 + 5}, {"PIN_C13", 0x2CE * 8 + 13}, {"PIN_E8", 0x2DA * 8 + 8}},
       "PIN_E6"},
      // PIC24F: PORTA at 0x2C2 (RA0-RA4), PORTB at 0x2CA (RB0-RB15).
      {"24FJ64GA002.h", {{"PIN_A0", 0x2C2 * 8}, {"PIN_A4", 0x2C2 * 8 + 4}, {"PIN_B15", 0x2CA * 8 + 15}}, "PIN_A5"},
  };
  for (const Case& c : cases) {
    const std::map<std::string, long> pins = HeaderPins(ReadFile(kRoot + "/Devices/" + c.header));
    for (const auto& [name, value] : c.pins) {
      ASSERT_TRUE(pins.count(name)) << c.header << " " << name;
      EXPECT_EQ(pins.at(name), value) << c.header << " " << name;
    }
    EXPECT_EQ(pins.count(c.absent), 0u) << c.header << " " << c.absent;
  }
  EXPECT_NE(ReadFile(kRoot + "/Devices/16F54.h").find("//////// Fuses: LP,XT,HS,RC,WDT,NOWDT,PROTECT,NOPROTECT\n"),
            std::string::npos);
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
