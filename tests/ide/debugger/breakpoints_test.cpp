// The breakpoint list on the fake driver with the tables' line lookups: the
// three regimes, lines without code, files outside the session, the lines
// kept in step with edits, the table, and the project file.
#include <gtest/gtest.h>

#include "adv_break_form.h"
#include "breakpoints.h"
#include "platform/ini_file.h"
#include "run_fixture.h"

namespace {

class Breakpoints : public dbgtest::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    breaks = std::make_unique<dbg::TBreakpoints>(*session, documents);
  }
  void TearDown() override {
    // The list holds references to the session and documents, so it goes before the base fixture
    // is torn down.
    breaks.reset();
    RunFixture::TearDown();
  }
  // Halted on a part of `family` whose slots are of `breakType`.
  void PartOf(uint8_t family, uint8_t breakType, const std::string& answers = "") {
    HaltedAt(0x10, answers);
    // Tests call PartOf once per row on the same list, and entries left from the row before would
    // show up in Addresses().
    breaks->FreeBreakpointItems();
    session->family = family;
    session->Slots().Reset();
    // The tests use three types: 2 gives three slots, 1 gives a single slot, and with 0 the
    // advanced form sets nothing in a second slot.
    session->Slots().SetSlotCapacity(breakType);
  }
  std::vector<int32_t> Addresses() const {
    std::vector<int32_t> list;
    for (int i = 0; i < breaks->BreakpointCount(); ++i) list.push_back(breaks->GetBreakpoint(i).Address);
    return list;
  }
  std::unique_ptr<dbg::TBreakpoints> breaks;
};

TEST_F(Breakpoints, RegimesAskTheDriverAndListWhatItHolds) {
  struct Row {
    const char* what;
    uint8_t family, breakType;
    std::string setBreak;  // the driver's answers to DBG_SET_BREAK1
    std::vector<int> lines;
    std::vector<int32_t> listed;
    std::vector<std::string> messages;
  } rows[] = {
      {"12-bit: a second breakpoint replaces the first on a one-breakpoint part", kx::kFamily12Bit, 0,
       "result#2 = 0\nerr#2 = One breakpoint only\n", {10, 11}, {0x12}, {}},
      {"12-bit: a refused first breakpoint is reported and not listed", kx::kFamily12Bit, 0,
       "result = 0\nerr = No room\n", {10}, {}, {"error: No room"}},
      {"16-bit: a refusal is reported and the breakpoint listed", kx::kFamilyPic24, 0, "result = 0\nerr = Refused\n",
       {10}, {0x10}, {"error: Refused"}},
      {"16-bit: a new one replaces the old", kx::kFamilyPic24, 0, "", {10, 12}, {0x14}, {}},
      {"PIC18 with three slots: the fourth is refused", kx::kFamilyPic18, 2, "", {10, 11, 12, 14},
       {0x10, 0x12, 0x14}, {"error: This chip only allows 3 breakpoint"}},
      {"PIC18 with one slot: the second replaces the first", kx::kFamilyPic18, 1, "", {10, 11}, {0x12}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PartOf(row.family, row.breakType, "[DBG_SET_BREAK1]\n" + row.setBreak);
    for (int line : row.lines) breaks->AddBreakpointAtLine(Source(0), line);
    EXPECT_EQ(Addresses(), row.listed);
    EXPECT_EQ(dialogs.log, row.messages);
  }
}

TEST_F(Breakpoints, SlotsPairWithTheirEntriesAndARefusedSlotIsFreeAgain) {
  PartOf(kx::kFamilyPic18, 2, "[DBG_SET_BREAK1]\nresult#2 = 0\nerr#2 = Busy\n");
  breaks->AddBreakpointAtLine(Source(0), 10);
  breaks->AddBreakpointAtLine(Source(0), 11);
  EXPECT_EQ(session->Slots().SlotsUsed(), 1) << "the refused slot released";
  breaks->AddBreakpointAtLine(Source(0), 12);
  EXPECT_EQ(Calls("DBG_SET_BREAK1").back(), "vixmirelo DBG_SET_BREAK1 20 2 0") << "the free second slot";
  EXPECT_EQ(breaks->Cell(2, 1), "ROM");
  // With slots the table shows the address in decimal, 20 for 0x14; without them it shows
  // hexadecimal, as in LinesFilesAndTexts.
  EXPECT_EQ(breaks->Cell(2, 2), "20");
  EXPECT_EQ(breaks->Cell(3, 1), "Disabled");
  EXPECT_EQ(breaks->Cell(3, 2), "N/A");
  // One heading row and three slots, used or not.
  EXPECT_EQ(breaks->TableRows(), 4);
  EXPECT_EQ(breaks->FindBreakpointAtLine(Source(0), 12), 1) << "a slot number";
  breaks->RemoveBreakpoint(1, false);
  EXPECT_EQ(Addresses(), std::vector<int32_t>{0x10});
  EXPECT_EQ(Calls("DBG_CLEAR_BREAK1").back(), "vixmirelo DBG_CLEAR_BREAK1 20 2");
  // Slot indexes count from 0 here but from 1 in the table and in the driver calls, so index 2 is
  // row 3 and slot 3. The value 0x5A shows as 90.
  session->Slots().SetRamSlot(2, 0x40, 4, 0x5A, 0);
  EXPECT_EQ(breaks->Cell(3, 3), "90");
  breaks->DeleteRow(3);
  EXPECT_EQ(Calls("DBG_CLEAR_RAM_BREAK").back(), "vixmirelo DBG_CLEAR_RAM_BREAK 64 3");
  // Only the breakpoint at 0x10 is left.
  EXPECT_EQ(session->Slots().SlotsUsed(), 1);
}

TEST_F(Breakpoints, LinesFilesAndTexts) {
  PartOf(kx::kFamily14Bit, 0);
  EXPECT_EQ(breaks->AddBreakpointAtLine(Source(0), 13), 0);
  EXPECT_EQ(breaks->GetBreakpoint(0).Address, 0x16) << "a line without code: the next line with code";
  EXPECT_EQ(breaks->GetBreakpoint(0).SourceLine, 14);
  // Each of these three fails for a different reason and returns -1: a file outside the session, a
  // list file that is not the project's, and a line with no code at or after it.
  EXPECT_EQ(breaks->AddBreakpointAtLine("/elsewhere/q.c", 3), -1);
  EXPECT_EQ(breaks->AddBreakpointAtLine(dir / "other.lst", 3), -1);
  EXPECT_EQ(breaks->AddBreakpointAtLine(Source(0), 30), -1);
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{
                             "Breaks: Error adding the breakpoint: The file /elsewhere/q.c does not belong to the "
                             "debugging session.",
                             "Breaks: Error adding the breakpoint: The file " + (dir / "other.lst") +
                                 " is not the list file of the project.",
                             "Breaks: Error adding the breakpoint at " + Source(0) +
                                 ", line: 30. Could not resolve line number infomation. Make sure it belongs to the "
                                 "debuging session"}));

  // A list-file breakpoint shows its list line and marks both files.
  breaks->FreeBreakpointItems();
  documents.open[Source(0)] = -1;
  documents.open[run->ListFileName()] = -1;
  ASSERT_EQ(breaks->AddBreakpointAtLine(run->ListFileName(), 46), 0);
  EXPECT_EQ(breaks->Cell(1, 5), "p.lst at 46");
  EXPECT_EQ(breaks->Cell(1, 2), "0x0014");
  EXPECT_EQ(breaks->BreakItemText(0), "0014   " + run->ListFileName() + ":  46");
  EXPECT_EQ(documents.marks[run->ListFileName()], std::vector<int>{45});
  EXPECT_EQ(documents.marks[Source(0)], std::vector<int>{11});
  EXPECT_EQ(breaks->FindBreakpointAtLine(run->ListFileName(), 46), 0);
}

TEST_F(Breakpoints, BreakAtTakesDecimalAndHexadecimalNumbers) {
  PartOf(kx::kFamily14Bit, 0);
  struct Row {
    // "abc" lacks a hexadecimal prefix and 0x1FFFFFFFF does not fit in 32 bits. 0x30 is a good
    // number but has no source line, so it fails later, with the message checked after the loop.
    const char* text;
    int32_t address;  // -1: refused
  } rows[] = {{"0x14", 0x14}, {"$12", 0x12}, {"16", 0x10}, {"abc", -1}, {"0x1FFFFFFFF", -1}, {"0x30", -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    breaks->FreeBreakpointItems();
    dialogs.log.clear();
    breaks->AddBreakpointAtText(row.text);
    EXPECT_EQ(Addresses(), row.address < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{row.address});
    EXPECT_EQ(dialogs.log.size(), row.address < 0 ? 1u : 0u);
  }
  EXPECT_EQ(dialogs.log[0], "Breaks: Error adding the breakpoint at address 0x00000030. Could not resolve line "
                            "number infomation. Make sure it is in the current debugging session.");
  breaks->FreeBreakpointItems();
  breaks->AddBreakpointAtText("");
  // Three calls come from the three accepted rows; the empty text adds none.
  EXPECT_TRUE(Calls("DBG_SET_BREAK1").size() == 3u);
}

TEST_F(Breakpoints, EditsMoveTheLines) {
  PartOf(kx::kFamily14Bit, 0);
  breaks->AddBreakpointAtLine(Source(0), 10);
  breaks->AdjustBreakpointLines({{13}, Source(0)});
  EXPECT_EQ(breaks->GetBreakpoint(0).SourceLine, 13) << "three lines inserted above";
  breaks->AdjustBreakpointLines({{13}, Source(0)});
  EXPECT_EQ(breaks->GetBreakpoint(0).SourceLine, 13) << "lines deleted below change nothing";
  breaks->AdjustBreakpointLines({{}, Source(0)});
  EXPECT_EQ(breaks->GetBreakpoint(0).SourceLine, 13) << "no line left for it: it keeps its line";
  breaks->AdjustBreakpointLines({{20}, "/elsewhere/q.c"});
  EXPECT_EQ(breaks->GetBreakpoint(0).SourceLine, 13) << "another file's edit";
  plat::IniFile project(dir / "p.pjt");
  breaks->SaveWindowSettings(project);
  // The moved line is saved, not the 10 it was added at. Keys count from 1.
  EXPECT_EQ(project.ReadInteger("debugbreak", "l1", 0), 13);
}

TEST_F(Breakpoints, TheProjectFileKeepsThem) {
  PartOf(kx::kFamily14Bit, 0);
  for (int line : {10, 11, 12, 14}) breaks->AddBreakpointAtLine(Source(0), line);
  plat::IniFile project(dir / "p.pjt");
  breaks->SaveWindowSettings(project);
  EXPECT_EQ(project.ReadInteger("debugbreak", "count", 0), 4);
  EXPECT_EQ(project.ReadString("debugbreak", "f4", ""), Source(0));
  EXPECT_EQ(project.ReadInteger("debugbreak", "l4", 0), 14);
  EXPECT_EQ(project.ReadInteger("debugbreak", "a.4", 0), 0x16);
  EXPECT_EQ(breaks->BreakpointCount(), 4) << "saving keeps them";
  EXPECT_TRUE(Calls("DBG_CLEAR_BREAK1").empty());
  // The session's end empties the driver's list in one call, and the list.
  breaks->EndSession();
  // Address -1 stands for the whole list, so four breakpoints need one call.
  EXPECT_EQ(Calls("DBG_CLEAR_BREAK1"), std::vector<std::string>{"vixmirelo DBG_CLEAR_BREAK1 -1 1"});
  EXPECT_EQ(breaks->BreakpointCount(), 0);

  project.WriteString("debugbreak", "f2", "/elsewhere/q.c");
  breaks->LoadWindowSettings(project);
  EXPECT_EQ(Addresses(), (std::vector<int32_t>{0x10, 0x14, 0x16}));
  EXPECT_EQ(dialogs.log.size(), 1u);

  // A count far beyond the entries ends at the first missing one; no
  // section loads nothing.
  project.WriteInteger("debugbreak", "count", 1000000000);
  breaks->LoadWindowSettings(project);
  // Still three and not six, because loading replaces the list. Entry 2 remains foreign.
  EXPECT_EQ(breaks->BreakpointCount(), 3);
  project.EraseSection("debugbreak");
  breaks->LoadWindowSettings(project);
  EXPECT_EQ(breaks->BreakpointCount(), 0);
}

TEST_F(Breakpoints, RunToCursorPutsTheUsersBreakpointBack) {
  PartOf(kx::kFamily14Bit, 0, "[DBG_GO2]\naddress = 0x14\n");
  breaks->AddBreakpointAtLine(Source(0), 11);
  // The run asks this hook which breakpoint to put back; an empty result means there is none.
  run->FirstUserBreakpoint = [this]() -> std::optional<int32_t> {
    if (breaks->BreakpointCount() == 0) return std::nullopt;
    return breaks->GetBreakpoint(0).Address;
  };
  documents.open[Source(0)] = -1;
  documents.active = Source(0);
  documents.cursorLine = 12;
  // Adding the breakpoint already sent a call for address 18. Dropping it makes the check below
  // prove that the run sent it again.
  script.ClearLog();
  run->RunToCursor();
  EXPECT_EQ(Calls("DBG_SET_BREAK1").back(), "vixmirelo DBG_SET_BREAK1 18 0 1");
}

}  // namespace

namespace {

using AdvancedBreakpoint = Breakpoints;

// The second number sent is the mode: 1 for a read, 2 for a read with a value, 3 for a write, 4
// for a write with a value. In the last row 64 4 90 1 3 means address 0x40, mode 4, value 0x5A,
// slot 1 and pass count 3.
TEST_F(AdvancedBreakpoint, RamBreakModesAndWhatReopeningShows) {
  struct Row {
    bool write, valueEquals;
    const char* value;
    const char* sent;
  } rows[] = {
      {false, false, "0x0", "DBG_SET_RAM_BREAK 64 1 0 1 3"},
      {false, true, "0", "DBG_SET_RAM_BREAK 64 2 0 1 3"},
      {true, false, "0x0", "DBG_SET_RAM_BREAK 64 3 0 1 3"},
      {true, true, "0x5A", "DBG_SET_RAM_BREAK 64 4 90 1 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sent);
    PartOf(kx::kFamilyPic18, 2);
    dbg::TAdvBreakForm form(*session, *breaks);
    form.Show(0);
    form.Choose(dbg::TAdvBreakForm::kRamBreak);
    form.ramAddress = "$40";
    form.passCount = "3";
    form.write = row.write;
    form.TickValueEquals(row.valueEquals);
    form.value = row.value;
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(Calls("DBG_SET_RAM_BREAK"), std::vector<std::string>{std::string("vixmirelo ") + row.sent});
    // A second form has no state from the first, so what it shows must come from the session's
    // slots.
    dbg::TAdvBreakForm reopened(*session, *breaks);
    reopened.Show(0);
    EXPECT_EQ(reopened.choice, dbg::TAdvBreakForm::kRamBreak);
    EXPECT_EQ(reopened.write, row.write);
    EXPECT_EQ(reopened.valueEquals, row.valueEquals);
    EXPECT_EQ(reopened.ramAddress, "0x0040");
    EXPECT_EQ(reopened.value, row.valueEquals ? (row.write ? "0x5A" : "0x00") : "0x0");
  }
}

TEST_F(AdvancedBreakpoint, SlotsChangeHands) {
  PartOf(kx::kFamilyPic18, 2);
  breaks->AddBreakpointAtLine(Source(0), 10);
  dbg::TAdvBreakForm form(*session, *breaks);
  form.Show(0);
  EXPECT_EQ(form.choice, dbg::TAdvBreakForm::kRomBreak);
  EXPECT_EQ(form.romAddress, "0x00000010");

  // A bad number changes nothing.
  form.Choose(dbg::TAdvBreakForm::kRamBreak);
  form.ramAddress = "zz";
  // The address is checked before the slot is touched, so the ROM break at 0x10 survives the
  // failed Apply.
  EXPECT_FALSE(form.Apply());
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: 'zz' is not a valid integer value"});
  EXPECT_EQ(breaks->BreakpointCount(), 1);

  // A RAM break in place of the ROM break takes it off the list first.
  form.ramAddress = "0x40";
  ASSERT_TRUE(form.Apply());
  EXPECT_EQ(breaks->BreakpointCount(), 0);
  // Address 0x10 in slot 1. Without this call the driver would keep a breakpoint that the list no
  // longer shows.
  EXPECT_EQ(Calls("DBG_CLEAR_BREAK1"), std::vector<std::string>{"vixmirelo DBG_CLEAR_BREAK1 16 1"});
  EXPECT_EQ(session->Slots().GetAdvBreak(0).Kind, dbg::TAdvBreakSlot::kRam);

  // A ROM break in its place: the RAM break cleared, the list entry made.
  form.Show(0);
  form.Choose(dbg::TAdvBreakForm::kRomBreak);
  form.romAddress = "0x14";
  form.passCount = "2";
  ASSERT_TRUE(form.Apply());
  EXPECT_EQ(Calls("DBG_CLEAR_RAM_BREAK"), std::vector<std::string>{"vixmirelo DBG_CLEAR_RAM_BREAK 64 1"});
  EXPECT_EQ(Addresses(), std::vector<int32_t>{0x14});
  // Address 0x14, slot 1, pass count 2: the form's count goes along with a ROM break too.
  EXPECT_EQ(Calls("DBG_SET_BREAK1").back(), "vixmirelo DBG_SET_BREAK1 20 1 2");

  // Disabled again.
  form.Show(0);
  form.Choose(dbg::TAdvBreakForm::kBreakDisabled);
  ASSERT_TRUE(form.Apply());
  EXPECT_EQ(breaks->BreakpointCount(), 0);
  EXPECT_EQ(session->Slots().SlotsUsed(), 0);
}

TEST_F(AdvancedBreakpoint, OneSlotPartsFillNoOtherSlot) {
  PartOf(kx::kFamilyPic18, 0);
  dbg::TAdvBreakForm form(*session, *breaks);
  // Index 1 is the second slot, which this part does not have. Apply still returns true but sends
  // nothing and takes no slot.
  form.Show(1);
  EXPECT_EQ(form.choice, dbg::TAdvBreakForm::kBreakDisabled);
  form.Choose(dbg::TAdvBreakForm::kRamBreak);
  form.ramAddress = "0x40";
  EXPECT_TRUE(form.Apply());
  EXPECT_TRUE(Calls("DBG_SET_RAM_BREAK").empty());
  EXPECT_EQ(session->Slots().SlotsUsed(), 0);
  PartOf(kx::kFamilyPic18, 1);
  // The same form serves the new part, since Show takes the slot capacity from the session each
  // time.
  form.Show(0);
  EXPECT_FALSE(form.slotSelectable) << "type 1: one slot, no choice";
}

// A reset of a PIC18 clears the slots in use and sets them again in slot
// order, each with its pass count, so the executive holds them afresh.
TEST_F(AdvancedBreakpoint, APic18ResetPutsTheSlotsBackInOrder) {
  PartOf(kx::kFamilyPic18, 2, "[DBG_READ_RAM 4092]\ndata = E1\n");
  breaks->AddBreakpointAtLine(Source(0), 10);
  breaks->AddBreakpointAtLine(Source(0), 12);
  dbg::TAdvBreakForm form(*session, *breaks);
  form.Show(2);
  form.Choose(dbg::TAdvBreakForm::kRamBreak);
  form.ramAddress = "0x40";
  ASSERT_TRUE(form.Apply());
  // From here the log holds only the reset's own calls, without those that first set the breaks.
  script.ClearLog();
  run->ResetOrRestart();
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  const std::vector<std::string> cleared{"vixmirelo DBG_CLEAR_BREAK1 16 1", "vixmirelo DBG_CLEAR_BREAK1 20 2"};
  EXPECT_EQ(Calls("DBG_CLEAR_BREAK1"), cleared);
  EXPECT_EQ(Calls("DBG_CLEAR_RAM_BREAK"), std::vector<std::string>{"vixmirelo DBG_CLEAR_RAM_BREAK 64 3"});
  const std::vector<std::string> set{"vixmirelo DBG_SET_BREAK1 16 1 0", "vixmirelo DBG_SET_BREAK1 20 2 0"};
  EXPECT_EQ(Calls("DBG_SET_BREAK1"), set);
  EXPECT_EQ(Calls("DBG_SET_RAM_BREAK").size(), 1u);
}

}  // namespace
