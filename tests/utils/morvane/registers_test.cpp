// The register frame: the grid and hints of a fixture part, and the
// register and bit searches on the built database against the test's own
// walk over the parts.
#include <gtest/gtest.h>

#include <map>

#include "morvane_fixture.h"
#include "mvsfr.h"
#include "register_fixture.h"

namespace morvanetest {
namespace {

RegisterFixture TimerAndPortRegisters() {
  RegisterFixture f;
  f.names = {"TMR1L", "TMR1H", "RA0", "RA1", "-", "PORTA", "T1CON", "X"};
  f.categories = {"TIMER1 Timer one", "PORTS The ports"};
  kx::ByteRegister tmr1l{"TMR1L-2", 1, {}}, tmr1h{"TMR1H", 1, {}}, porta{"PORTA", 2, {}};
  porta.bitNames = {3, 4, 5, 0, 999, 8, 0, 0};
  f.definitions = {tmr1l, tmr1h, porta};
  f.descriptions = {{">TMR1H", "\f\x0Ex" "First entry, never shown"},
                    {">TMR1L-2", "\f7:0?T1CON!5\x0Ex" "Low byte\rof timer 1"},
                    {"RA", "\f\x0Ex" "Port A pin\f3:3\x0Ex" "Second"},
                    {">PORTA", "\fno shift mark"}};
  f.parts = {{"PIC16TEST", 1, {{0x0E, 1}, {0x0F, 2}, {0x05, 3}, {0x20, 77}}},
             {"PIC16LONGNAMECTEST", 1, {{0x05, 3}}}};
  return f;
}

class RegisterFrameTest : public DatabaseTest {
 protected:
  RegisterFrameTest() : frame_([this]() -> mv::EntryList& { return list_; }) {}
  mv::EntryList list_;
  mv::RegisterFrame frame_;
};

TEST_F(RegisterFrameTest, GridCellsOfTheFixturePart) {
  TimerAndPortRegisters().Write(db_);
  ASSERT_TRUE(frame_.LoadRegisters("PIC16TEST extra words"));
  EXPECT_TRUE(frame_.Visible());
  EXPECT_EQ(frame_.DeviceName(), "PIC16TEST");
  EXPECT_EQ(frame_.Headings(), (std::vector<std::string>{"Addr", "Byte", "Group", "Bit 7", "Bit 6", "Bit 5", "Bit 4",
                                                         "Bit 3", "Bit 2", "Bit 1", "Bit 0"}));
  const auto& rows = frame_.Rows();
  ASSERT_EQ(rows.size(), 4u);
  // TMR1L-2 shows as TMR1L; its group is the first word of its category.
  EXPECT_EQ(rows[0].cells[0], "00E");
  EXPECT_EQ(rows[0].cells[1], "TMR1L");
  EXPECT_EQ(rows[0].cells[2], "TIMER1");
  // PORTA: RA0, RA1 at bits 0 and 1; bit 2 "-" empty and silver; bit 3 no
  // name, empty and white; bit 4 past the names "??999"; bit 5 "X".
  const auto& porta = rows[2].cells;
  EXPECT_EQ(porta[0], "005");
  EXPECT_EQ(porta[2], "PORTS");
  EXPECT_EQ(porta[10], "RA0");
  EXPECT_EQ(porta[9], "RA1");
  EXPECT_EQ(porta[8], "");
  EXPECT_TRUE(rows[2].silver[8]);
  EXPECT_EQ(porta[7], "");
  EXPECT_FALSE(rows[2].silver[7]);
  EXPECT_EQ(porta[6], "??999");
  EXPECT_EQ(porta[5], "X");
  // A definition past the table: "??" and the number, the rest empty.
  EXPECT_EQ(rows[3].cells[0], "020");
  EXPECT_EQ(rows[3].cells[1], "??77");
  for (size_t c = 2; c < rows[3].cells.size(); ++c) EXPECT_EQ(rows[3].cells[c], "");

  // 18 characters with a "C": shown from after the first "C".
  ASSERT_TRUE(frame_.LoadRegisters("PIC16LONGNAMECTEST"));
  EXPECT_EQ(frame_.DeviceName(), "16LONGNAMECTEST");
}

// The built database gives every register of a part a group.
TEST_F(RegisterFrameTest, GroupsOfTheBuiltDatabase) {
  Open();
  const std::map<std::string, std::string> expected = {{"PORTA", "PORTS"}, {"TRISB", "PORTS"}, {"STATUS", "CORE"},
                                                       {"TMR1L", "TIMER1"}, {"ADCON1", "ADC"}, {"TXSTA", "SERIAL"},
                                                       {"PIR1", "INT"}, {"EECON1", "MEMORY"}, {"CMCON", "COMP"}};
  for (const char* part : {"PIC16F877A", "DSPIC33FJ128GP802"}) {
    ASSERT_TRUE(frame_.LoadRegisters(part));
    for (const mv::RegisterRow& row : frame_.Rows()) {
      EXPECT_NE(row.cells[2], "") << part << " " << row.cells[1];
      if (auto it = expected.find(row.cells[1]); it != expected.end()) {
        EXPECT_EQ(row.cells[2], it->second) << row.cells[1];
      }
    }
  }
}

TEST_F(RegisterFrameTest, HintsFromTheDescriptions) {
  TimerAndPortRegisters().Write(db_);
  ASSERT_TRUE(frame_.LoadRegisters("PIC16TEST"));
  // The register key uses the full name; range and "!=" condition.
  EXPECT_EQ(frame_.Hint(0, 1), ">TMR1L-27:0   (T1CON != 5\n   Low byte\n   of timer 1\n");
  // The key found at the first position of the list gives no hint.
  EXPECT_EQ(frame_.Hint(1, 1), "");
  // Bits RA0 and RA1 share the key RA; two descriptions.
  const std::string ra = "RA\n   Port A pin\nRA3:3\n   Second\n";
  EXPECT_EQ(frame_.Hint(2, 10), ra);
  EXPECT_EQ(frame_.Hint(2, 9), ra);
  // A description without the 0x0E mark: its key line only.
  EXPECT_EQ(frame_.Hint(2, 1), ">PORTA\n");
  // No hint for the address and group columns, empty bits, "??" cells.
  EXPECT_EQ(frame_.Hint(2, 0), "");
  EXPECT_EQ(frame_.Hint(2, 2), "");
  EXPECT_EQ(frame_.Hint(2, 7), "");
  EXPECT_EQ(frame_.Hint(3, 1), "");
  EXPECT_EQ(frame_.Hint(9, 1), "");
}

TEST_F(RegisterFrameTest, MissingPartHidesTheFrame) {
  TimerAndPortRegisters().Write(db_);
  EXPECT_FALSE(frame_.LoadRegisters("PIC99X"));
  EXPECT_FALSE(frame_.Visible());
  ASSERT_EQ(dialogs_.log.size(), 1u);
  EXPECT_NE(dialogs_.log[0].find("PIC99X"), std::string::npos);
}

// More than 50 configurations of one register keep their part lists; every
// name and definition read stays in the tables.
TEST_F(RegisterFrameTest, ConfigurationsPastFiftyKeepTheirParts) {
  RegisterFixture f;
  f.names = {"PORTB"};
  for (int k = 0; k < 60; ++k) {
    f.definitions.push_back({"PORTB", 0, {}});  // 60 definitions of one register
    f.parts.push_back({"PIC16P" + std::to_string(k), 1, {{uint16_t(6 + k), uint16_t(k + 1)}}});
  }
  f.Write(db_);
  ASSERT_TRUE(frame_.LoadRegisters("PIC16P0"));
  EXPECT_EQ(frame_.Tables().definitions.size(), 60u);
  frame_.SetFindRunner(Choose(5));
  frame_.Search(0, 1);
  ASSERT_EQ(frame_.Rows().size(), 60u);
  EXPECT_EQ(frame_.Banner(), "Chips With");
  EXPECT_EQ(frame_.DeviceName(), "PORTB");
  EXPECT_EQ(list_.items, (std::vector<std::string>{"PIC16P0   006"}));
  frame_.RowChanging(59);
  EXPECT_EQ(list_.items, (std::vector<std::string>{"PIC16P59   041"}));
  EXPECT_EQ(frame_.Hint(59, 0), " 041 ");
}

// ---- searches on the built database ---------------------------------------

struct Found {
  kx::AddressPair entry;
  std::string part;
};

// The test's own walk: for each 8-bit part (families 0, 1 and 3), the last
// map entry whose definition has `name`.
std::vector<Found> LastEntries(const std::string& name) {
  std::vector<kx::ByteRegister> defs;
  kx::ReadByteRegisters(defs);
  std::vector<Found> found;
  kx::ForEachDevice(
      [&](const kx::TChipRecord& part) {
        kx::AddressList map;
        kx::UnpackAddressTable(part, map);
        const kx::AddressPair* last = nullptr;
        for (const auto& e : map)
          if (e.number >= 1 && e.number <= defs.size() && defs[e.number - 1].name == name) last = &e;
        if (last) found.push_back({*last, part.Name()});
        return true;
      },
      kx::FamilyBit(0) | kx::FamilyBit(1) | kx::FamilyBit(3));
  return found;
}

TEST_F(DatabaseTest, RegisterSearchesAgreeWithTheTestsWalk) {
  Open();
  mv::EntryList list;
  mv::RegisterFrame frame([&]() -> mv::EntryList& { return list; });
  ASSERT_TRUE(frame.LoadRegisters("PIC16F877A"));
  for (const std::string reg : {"PORTA", "TMR0", "ADCON1"}) {
    ASSERT_TRUE(frame.LoadRegisters("PIC16F877A"));
    const int row = RowOf(frame, reg);
    ASSERT_GE(row, 0) << reg;
    const kx::AddressPair here = frame.Rows()[size_t(row)].entry;
    const std::vector<Found> all = LastEntries(reg);
    ASSERT_GT(all.size(), 3u) << reg;
    for (int kind = 0; kind <= 4; ++kind) {
      std::vector<std::string> expected;
      for (const Found& f : all) {
        const bool take = kind == 0 || (kind == 1 && f.entry.address == here.address) ||
                          (kind == 2 && f.entry.address != here.address) ||
                          (kind == 3 && f.entry.number == here.number) || (kind == 4 && f.entry.number != here.number);
        if (take) expected.push_back(f.part);
      }
      std::vector<std::string> choices;
      frame.SetFindRunner(Choose(kind, "", &choices));
      frame.Search(row, 1);
      EXPECT_EQ(list.items, expected) << reg << " kind " << kind;
      ASSERT_EQ(choices.size(), 7u);
      EXPECT_EQ(choices[1], "Find chips with " + reg + " at " + mv::AddressText(here.address));
      EXPECT_EQ(frame.CurrentRow(), row);  // the searched register is current
    }
    EXPECT_EQ(frame.Banner(), "Has " + reg + " &! bits");
    // Kind 5: configurations by definition, the row's own first.
    std::vector<std::pair<uint16_t, std::vector<std::string>>> configurations = {{here.number, {}}};
    for (const Found& f : all) {
      auto it = std::find_if(configurations.begin(), configurations.end(),
                             [&](const auto& c) { return c.first == f.entry.number; });
      if (it == configurations.end()) it = configurations.insert(configurations.end(), {f.entry.number, {}});
      it->second.push_back((f.part + "   ").substr(0, 35) + mv::AddressText(f.entry.address));
    }
    frame.SetFindRunner(Choose(5));
    frame.Search(row, 0);
    ASSERT_EQ(frame.Rows().size(), configurations.size()) << reg;
    for (size_t k = 0; k < configurations.size(); ++k) {
      EXPECT_EQ(frame.Rows()[k].entry.number, configurations[k].first);
      frame.RowChanging(int(k));
      EXPECT_EQ(list.items, configurations[k].second) << reg << " configuration " << k;
    }
    EXPECT_EQ(frame.Banner(), "Chips With");
    // "Show all chips": the banner goes, every 8-bit part is listed.
    frame.SetFindRunner(Choose(6));
    frame.Search(0, 1);
    EXPECT_EQ(frame.Banner(), "");
    EXPECT_GT(list.items.size(), 50u);
  }
}

TEST_F(DatabaseTest, AnotherRegisterInTheComboComparesWithAddressZero) {
  Open();
  mv::EntryList list;
  mv::RegisterFrame frame([&]() -> mv::EntryList& { return list; });
  ASSERT_TRUE(frame.LoadRegisters("PIC16F877A"));
  std::vector<std::string> choices;
  frame.SetFindRunner(Choose(1, "INDF", &choices));
  frame.Search(RowOf(frame, "PORTA"), 1);
  EXPECT_EQ(choices[0], "Find chips with INDF");
  EXPECT_EQ(choices[1], "Find chips with INDF at 000");
  std::vector<std::string> expected;
  for (const Found& f : LastEntries("INDF"))
    if (f.entry.address == 0) expected.push_back(f.part);
  EXPECT_EQ(list.items, expected);
  EXPECT_FALSE(list.items.empty());
  EXPECT_EQ(frame.Banner(), "Has INDF @000");
}

TEST_F(DatabaseTest, BitSearchesAgreeWithTheTestsWalk) {
  Open();
  mv::EntryList list;
  mv::RegisterFrame frame([&]() -> mv::EntryList& { return list; });
  ASSERT_TRUE(frame.LoadRegisters("PIC16F877A"));
  const int row = RowOf(frame, "STATUS");
  ASSERT_GE(row, 0);
  // STATUS bit 2 (Z): column 10 - 2.
  const int column = 8;
  ASSERT_EQ(frame.Rows()[size_t(row)].cells[size_t(column)], "Z");
  kx::RegisterNameList names;
  kx::ReadRegisterNames(names, false);
  std::vector<kx::ByteRegister> defs;
  kx::ReadByteRegisters(defs);
  const uint16_t z = uint16_t(std::find(names.names.begin(), names.names.end(), "Z") - names.names.begin() + 1);
  std::map<std::string, std::vector<std::pair<std::string, int>>> places;  // part -> (register, bit)
  std::vector<std::string> parts;
  kx::ForEachDevice(
      [&](const kx::TChipRecord& part) {
        kx::AddressList map;
        kx::UnpackAddressTable(part, map);
        for (const auto& e : map)
          for (int b = 0; b < 8; ++b)
            if (e.number >= 1 && e.number <= defs.size() && defs[e.number - 1].bitNames[size_t(b)] == z)
              places[part.Name()].push_back({defs[e.number - 1].name, b});
        parts.push_back(part.Name());
        return true;
      },
      kx::FamilyBit(0) | kx::FamilyBit(1) | kx::FamilyBit(3));
  for (int kind = 0; kind <= 2; ++kind) {
    std::vector<std::string> expected;
    for (const std::string& p : parts) {
      bool at = false, elsewhere = false;
      for (const auto& [reg, bit] : places[p]) (reg == "STATUS" && bit == 2 ? at : elsewhere) = true;
      if ((kind == 0 && (at || elsewhere)) || (kind == 1 && at) || (kind == 2 && elsewhere)) expected.push_back(p);
    }
    std::vector<std::string> choices;
    frame.SetFindRunner(Choose(kind, "", &choices));
    frame.Search(row, column);
    EXPECT_EQ(list.items, expected) << "kind " << kind;
    EXPECT_EQ(choices, (std::vector<std::string>{"Find chips with Z", "Find chips with Z in bit 2 of STATUS",
                                                 "Find chips with Z not in bit 2 of STATUS",
                                                 "Find all configurations of Z", "Show all chips"}));
    EXPECT_EQ(frame.CurrentColumn(), column);
  }
  EXPECT_EQ(frame.Banner(), "Has Z !@STATUS.2");
  // Kind 3: the configurations of the definitions that hold Z.
  frame.SetFindRunner(Choose(3));
  frame.Search(row, column);
  EXPECT_EQ(frame.Banner(), "Chips With");
  size_t listed = 0;
  for (size_t k = 0; k < frame.Rows().size(); ++k) {
    frame.RowChanging(int(k));
    for (const std::string& line : list.items) {
      const std::string part = line.substr(0, line.find(' '));
      EXPECT_TRUE(places.count(part)) << line;
      EXPECT_EQ(line.substr(line.size() - 2), ".2") << line;
    }
    listed += list.items.size();
  }
  size_t occurrences = 0;
  for (const auto& [part, at] : places) occurrences += at.size();
  EXPECT_EQ(listed, occurrences);
  // Another name in the combo: only three choices, "configurations" is 3.
  ASSERT_TRUE(frame.LoadRegisters("PIC16F877A"));
  std::vector<std::string> choices;
  frame.SetFindRunner(Choose(0, "RP0", &choices));
  frame.Search(row, column);
  EXPECT_EQ(choices, (std::vector<std::string>{"Find chips with RP0", "Find all configurations of RP0",
                                               "Show all chips"}));
  EXPECT_EQ(frame.Banner(), "Has RP0");
}

TEST_F(DatabaseTest, CancelledSearchChangesNothing) {
  Open();
  mv::EntryList list;
  list.items = {"KEEP"};
  mv::RegisterFrame frame([&]() -> mv::EntryList& { return list; });
  ASSERT_TRUE(frame.LoadRegisters("PIC12F508"));
  frame.SetFindRunner([](mv::FindDialog&) { return mv::FindResult::Cancel; });
  frame.Search(0, 1);
  EXPECT_EQ(list.items, std::vector<std::string>{"KEEP"});
  EXPECT_EQ(frame.Banner(), "");
}

}  // namespace
}  // namespace morvanetest
