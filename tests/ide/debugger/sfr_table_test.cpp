// The SFR window's register names and addresses against gputils' headers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "kx_chipr.h"
#include "run_fixture.h"
#include "sfr_table.h"

namespace {

using SfrTable = dbgtest::RunFixture;

// "NAME EQU H'0FFF'" lines of a gputils header: address by name.
std::map<std::string, unsigned> HeaderRegisters(const std::string& path) {
  std::map<std::string, unsigned> names;
  // A header that can't be opened gives an empty map, not an error here. The first named register
  // then fails its look-up in the test.
  std::ifstream in(path);
  // The name must start the line and the value be in the H'..' form, so STATUS EQU H'0003' gives 3
  // and comment lines are passed over. If a name occurs twice, the first address is kept.
  const std::regex line(R"(^(\w+)\s+EQU\s+H'([0-9A-Fa-f]+)')");
  std::smatch match;
  for (std::string text; std::getline(in, text);)
    if (std::regex_search(text, match, line)) names.emplace(match[1], unsigned(std::stoul(match[2], nullptr, 16)));
  return names;
}

TEST_F(SfrTable, NamesAndAddressesAgreeWithGputilsHeaders) {
  HaltedAt(0x10);
  for (const char* part : {"16F877A", "18F452"}) {
    SCOPED_TRACE(part);
    kx::TDeviceFileRecord record;
    ASSERT_TRUE(kx::FindDeviceRecord(std::string("PIC") + part, record));
    // Set before the table is built on the session, so that each pass lists the registers of its
    // own part.
    session->chipRecord = kx::TChipRecord(record);
    dbg::TSfrTable table(*session);
    table.ActivateSession();
    // The headers have lower-case names: "18F452" is looked up in p18f452.inc. The cast is needed
    // because tolower() is undefined for a negative char.
    std::string lower = part;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto header = HeaderRegisters("/usr/share/gputils/header/p" + lower + ".inc");
    // An empty table would pass the loop below without a single comparison.
    ASSERT_GT(table.Count(), 30);
    int named = 0;
    for (int row = 0; row < table.Count(); ++row) {
      const std::string name = table.RegisterName(table.Address(row));
      if (name.empty()) continue;
      ++named;
      const auto found = header.find(name);
      ASSERT_NE(found, header.end()) << name;
      EXPECT_EQ(found->second, table.Address(row)) << name;
    }
    // Rows without a name are skipped above, so this limits how many there may be: of 100 rows at
    // least 91 must have been compared.
    EXPECT_GT(named, table.Count() * 9 / 10);
  }
}

}  // namespace
