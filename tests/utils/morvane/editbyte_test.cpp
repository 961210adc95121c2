// The byte and bit editors of "Change Field": new definitions, groups, and
// the copy made before a bit of a stored definition is renamed.
#include <gtest/gtest.h>

#include "morvane_fixture.h"
#include "mveditbyte.h"
#include "register_fixture.h"

namespace morvanetest {
namespace {

RegisterFixture PortBRegisters() {
  RegisterFixture f;
  f.names = {"PORTB", "RB0", "RB1", "RB2", "RB3", "INT"};
  f.categories = {"PORTS The ports"};
  kx::ByteRegister portb{"PORTB", 1, {2, 3, 4, 5, 0, 0, 0, 0}}, portb2{"PORTB-2", 1, {6, 0, 0, 0, 0, 0, 0, 0}};
  f.definitions = {portb, portb2};
  f.parts = {{"PIC16ONE", 1, {{0x06, 1}}}, {"PIC16TWO", 1, {{0x06, 1}, {0x106, 2}}}};
  return f;
}

class EditorTest : public DatabaseTest {
 protected:
  void SetUp() override {
    PortBRegisters().Write(db_);
    Open({"+RPIC16ONE"});
    frame_ = &main_->Registers();
    frame_->SetDocumentOpener([this](const std::string& path) { return opened_.push_back(path), true; });
    ASSERT_TRUE(frame_->Visible());
  }
  mv::RegisterFrame* frame_ = nullptr;
  std::vector<std::string> opened_;
};

TEST_F(EditorTest, NewBitDefinitionAndGroup) {
  bool shown = false;
  main_->SetFieldDialogs(
      [&](mv::EditByteDialog& d) {
        shown = true;
        // The dialog as it opens: the register, its two definitions, its group.
        EXPECT_EQ(d.byteText, "PORTB");
        EXPECT_EQ(d.bitdefs.size(), 3u);
        EXPECT_EQ(d.bitdefs[size_t(d.bitdefsIndex)].index, 1);
        EXPECT_EQ(d.catIndex, 0);
        d.bitdefsIndex = 0;  // sorted first: lines of blanks come before it
        for (size_t i = 0; i < d.bitdefs.size(); ++i)
          if (d.bitdefs[i].index == -1) d.bitdefsIndex = int(i);
        dialogs_.Text("timer1");
        dialogs_.Text("tmr");
        dialogs_.Text("Timer one");
        d.AddGroup();
        return true;
      },
      nullptr);
  frame_->ChangeField(0, 1);
  ASSERT_TRUE(shown);
  EXPECT_EQ(opened_.size(), 1u);  // the data sheet first
  EXPECT_NE(opened_[0].find("DSPIC16ONE.pdf"), std::string::npos);
  const auto& row = frame_->Rows()[0];
  EXPECT_EQ(row.entry.number, 3);
  EXPECT_EQ(row.cells[1], "PORTB");
  EXPECT_EQ(row.cells[2], "TIMER1");
  for (size_t c = 3; c < row.cells.size(); ++c) EXPECT_EQ(row.cells[c], "") << c;
  EXPECT_EQ(frame_->Tables().categories.back(), "TIMER1 TMR Timer one");
}

TEST_F(EditorTest, ApplyWithoutGroupChangesNothing) {
  main_->SetFieldDialogs(
      [](mv::EditByteDialog& d) {
        d.catIndex = -1;
        return true;
      },
      nullptr);
  frame_->ChangeField(0, 1);
  EXPECT_EQ(frame_->Rows()[0].entry.number, 1);
  EXPECT_EQ(frame_->Tables().definitions.size(), 2u);
}

// Renaming bit 3 (RB3) of the stored PORTB to INT.
struct BitEdit {
  const char* name;
  bool modifyall;
  bool createdFirst;  // the definition was made in this run
  bool copied;
};

class BitEdits : public EditorTest, public ::testing::WithParamInterface<BitEdit> {};

TEST_P(BitEdits, CopyOnWriteUnlessAllOrNew) {
  const BitEdit& c = GetParam();
  auto& tables = frame_->Tables();
  kx::AddressPair entry = frame_->Rows()[0].entry;
  if (c.createdFirst) {
    tables.definitions.push_back(tables.definitions[0]);
    entry.number = uint16_t(tables.definitions.size());
  }
  const size_t before = tables.definitions.size();
  const uint16_t definition = entry.number;
  mv::EditBitName(main_->BitDialog(), tables, entry, 3, [&](mv::EditBitDialog& d) {
    EXPECT_EQ(d.bitcombo[size_t(d.selected)].text, "RB3");
    d.modifyall = c.modifyall;
    for (size_t i = 0; i < d.bitcombo.size(); ++i)
      if (d.bitcombo[i].text == "INT") d.selected = int(i);
  });
  EXPECT_EQ(tables.definitions.size(), before + (c.copied ? 1 : 0));
  EXPECT_EQ(entry.number, c.copied ? before + 1 : definition);
  EXPECT_EQ(tables.NameText(tables.definitions[entry.number - 1].bits[3]), "INT");
  // The definition other parts use keeps RB3 unless all were to change.
  EXPECT_EQ(tables.NameText(tables.definitions[0].bits[3]), c.modifyall && !c.createdFirst ? "INT" : "RB3");
}

INSTANTIATE_TEST_SUITE_P(Cases, BitEdits,
                         ::testing::Values(BitEdit{"StoredCopied", false, false, true},
                                           BitEdit{"ModifyAll", true, false, false},
                                           BitEdit{"CreatedThisRun", false, true, false},
                                           BitEdit{"CreatedThisRunModifyAll", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, NewBitNameThroughTheFrame) {
  main_->SetFieldDialogs(nullptr, [&](mv::EditBitDialog& d) {
    dialogs_.Text("txif");
    d.AddNew();
  });
  frame_->ChangeField(0, 10 - 3);
  const auto& row = frame_->Rows()[0];
  EXPECT_EQ(row.cells[7], "TXIF");
  EXPECT_EQ(frame_->Tables().names.back(), "TXIF");
  EXPECT_EQ(row.entry.number, 3);  // a copy: PORTB is stored
  // Unchanged selection: nothing more happens.
  main_->SetFieldDialogs(nullptr, [](mv::EditBitDialog&) {});
  frame_->ChangeField(0, 7);
  EXPECT_EQ(frame_->Tables().definitions.size(), 3u);
  // A new load reads the tables again: the edit is gone.
  ASSERT_TRUE(frame_->LoadRegisters("PIC16ONE"));
  EXPECT_EQ(frame_->Rows()[0].cells[7], "RB3");
}

}  // namespace
}  // namespace morvanetest
