// The main window's state: the lists, IcdNameList, the command line, the
// hand-over of the part between pages, SelectListItem; the part-name
// colours; the property grid's routines and the row tables.
#include <gtest/gtest.h>

#include "morvane_fixture.h"
#include "myhtcombou.h"
#include "mvgrid.h"
#include "mvrows.h"
#include "platform/text.h"

namespace morvanetest {
namespace {

// Adds a debugger-interface record to the database.
void AddNamedInterface(uint8_t id, const std::string& name) {
  // Sets just the name, kind and id and links no chip, which is enough for the tests of lists and
  // names.
  kx::TDeviceFileRecord r;
  r.SetName(name);
  r.SetKind('I');
  r.SetU8(kx::TIcdRecord::kId, id);
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::AddDeviceRecord(r); }), "");
}

// The id is the position in the bar-separated list, with "none" at 0. Ids 3 and 4 are unused here
// and leave empty entries, so that E still stands at 5.
TEST(IcdNames, EntriesByIdWithoutTrailingBars) {
  EXPECT_EQ(mv::BuildIcdNameList({{5, "E"}, {1, "A"}, {2, "B"}}), "none|A|B|||E");
  EXPECT_EQ(mv::BuildIcdNameList({}), "none");
  EXPECT_EQ(mv::InterfaceItem(7, "ICD-U64"), "07 ICD-U64");
  // The name is cut to 32 characters: two digits, a space and 32 make 35.
  EXPECT_EQ(mv::InterfaceItem(42, std::string(40, 'x')).size(), 35u);
}

TEST_F(DatabaseTest, ListsAndIcdNameListFromTheDatabase) {
  kx::SetDeviceFile(db_);
  AddNamedInterface(5, "E");
  AddNamedInterface(1, "A");
  AddNamedInterface(2, "B");
  Open();
  EXPECT_EQ(main_->IcdNameList(), "none|A|B|||E");
  // The list keeps the order in which the records were added, unlike IcdNameList above, which goes
  // by id.
  EXPECT_EQ(main_->List(mv::kListInterfaces).items, (std::vector<std::string>{"05 E", "01 A", "02 B"}));
  EXPECT_EQ(main_->List(mv::kListParts).items.size(), 70u);
  EXPECT_EQ(main_->List(mv::kListRegisters).items, main_->List(mv::kListParts).items);
  EXPECT_TRUE(main_->List(mv::kListMemory).items.empty());
  EXPECT_EQ(main_->List(mv::kListParts).itemIndex, 0);
  EXPECT_TRUE(main_->LoadMessage().empty());
  mv::PartEditor* e = OpenPart("PIC12F508");
  // The grid's ICD row offers none, A, B, two empty entries and E. Keeping the empty ones lets the
  // chosen index serve as the interface id.
  EXPECT_EQ(e->grid().Item(e->grid().Find("ICD")).entries.size(), 6u);
}

// One start argument and the state the window must open in; a null argument stands for a start
// without any.
struct CommandLine {
  const char* argument;
  int page;
  const char* part;  // the part opened, "" for none
};

// Googletest calls this to print the parameter. Writing a null char pointer to a stream is
// undefined, so that case gets a text of its own.
void PrintTo(const CommandLine& c, std::ostream* os) { *os << (c.argument ? c.argument : "(none)"); }

class CommandLines : public DatabaseTest, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(CommandLines, OpenThePageAndPart) {
  const CommandLine c = GetParam();
  // A null pointer turns into an empty list and not into an empty argument, which would be another
  // case.
  Open(c.argument ? std::vector<std::string>{c.argument} : std::vector<std::string>{});
  EXPECT_EQ(main_->ActivePage(), c.page);
  const std::string part = c.part;
  // Each page shows its part in its own way, so the check depends on the page. The interface page
  // has nothing more to compare than the page number.
  switch (c.page) {
    case mv::kPageParts:
      EXPECT_EQ(main_->Editor8().Visible(), !part.empty());
      if (!part.empty()) {
        EXPECT_EQ(main_->Editor8().Working().Name(), part);
      } else {
        // An absent part leaves no selection; without "+C" the first is selected.
        EXPECT_EQ(main_->List(mv::kListParts).itemIndex,
                  plat::StartsWithIgnoreCase(c.argument ? c.argument : "", "+C") ? -1 : 0);
      }
      break;
    case mv::kPageRegisters: EXPECT_EQ(main_->RegistersShown(), part); break;
    case mv::kPageErrata: EXPECT_EQ(main_->ErrataShown(), part); break;
    case mv::kPageSelection: EXPECT_TRUE(main_->SelectionShown()); break;
    default: break;
  }
}

// The letter after the plus picks the page, in either case, and the rest is the part's name. In
// the row with "tail" the cut leaves the name followed by spaces, which matches no part. An
// argument without a plus is ignored and the window opens on the first page.
const CommandLine kCommandLines[] = {
    {"+CPIC16F877A", mv::kPageParts, "PIC16F877A"},
    {"+cpic16f877a", mv::kPageParts, "PIC16F877A"},
    {"+CPIC16F877AXXXXXXXXXXYYY", mv::kPageParts, ""},  // cut to 20: PIC16F877AXXXXXXXXXX
    {"+CPIC16F877A          tail", mv::kPageParts, ""},
    {"+CPIC99Z999", mv::kPageParts, ""},
    {"+RPIC12F509", mv::kPageRegisters, "PIC12F509"},
    {"+epic18f452", mv::kPageErrata, "PIC18F452"},
    {"+S", mv::kPageSelection, ""},
    {"+Sanything", mv::kPageSelection, ""},
    {"+ICD", mv::kPageInterfaces, ""},
    {"+icd", mv::kPageInterfaces, ""},
    {"+", mv::kPageParts, ""},
    {"PIC16F877A", mv::kPageParts, ""},
    {nullptr, mv::kPageParts, ""},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLines, ::testing::ValuesIn(kCommandLines));

// A single space, not an empty string, means that there is no switch, and a bare plus counts as
// none too.
TEST(StartSwitch, UpperCasedPlusArgumentsOnly) {
  EXPECT_EQ(mv::StartSwitchOf({"+cpic16f84"}), "+CPIC16F84");
  EXPECT_EQ(mv::StartSwitchOf({"+"}), " ");
  EXPECT_EQ(mv::StartSwitchOf({"-C"}), " ");
  EXPECT_EQ(mv::StartSwitchOf({}), " ");
}

TEST_F(DatabaseTest, PartNameLongerThanTwentyIsCutBeforeTheLookUp) {
  kx::SetDeviceFile(db_);
  kx::TChipRecord r;
  // Starts from an existing record so that the other fields are filled sensibly; adding it under a
  // new name leaves the original in place.
  ASSERT_TRUE(kx::FindDeviceRecord("PIC12F508", r));
  r.SetName("PIC12F508ABCDEFGHIJK");  // 20 characters
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::AddDeviceRecord(r); }), "");
  // The argument has 25 characters behind the switch. Only a cut made before the search lets it
  // match the stored name of exactly 20.
  Open({"+cpic12f508abcdefghijklmnop"});
  EXPECT_TRUE(main_->Editor8().Visible());
  EXPECT_EQ(main_->Editor8().Working().Name(), "PIC12F508ABCDEFGHIJK");
}

TEST_F(DatabaseTest, IndexThirtyFromTheCommandLineIsShownFromThirteen) {
  Open();
  // The first Open serves only to learn which name stands at index 30; the second starts the
  // window anew with it.
  const std::string name = main_->List(mv::kListParts).items[30];
  Open({"+C" + name});
  EXPECT_EQ(main_->List(mv::kListParts).itemIndex, 30);
  // The list is scrolled so that the selection stands 17 rows below the top, and 30 - 17 is 13.
  EXPECT_EQ(main_->List(mv::kListParts).topIndex, 13);
  mv::EntryList list{{"a", "b"}, -1, 0};
  mv::MainModel::SelectListItem(list, 5);  // past the list: no selection
  EXPECT_EQ(list.itemIndex, -1);
}

TEST_F(DatabaseTest, ThePartFollowsBetweenPagesAndToItsInterface) {
  kx::SetDeviceFile(db_);
  AddNamedInterface(3, "ICD-X");
  AddNamedInterface(4, "ICD-Y");
  kx::TChipRecord r;
  kx::RecordPos pos = 0;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16F877A", r, &pos));
  // Uses the second of the two interfaces, so a page that simply selected its first item would
  // fail below.
  r.SetU8(kx::chip::kIcdId, 4);
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, "PIC16F877A", 'C', r); }), "");
  Open();
  ASSERT_NE(OpenPart("PIC16F877A"), nullptr);
  EXPECT_EQ(main_->Editor8().grid().ShownText(main_->Editor8().grid().Find("ICD")), "ICD-Y");

  ASSERT_TRUE(main_->ChangePage(mv::kPageRegisters));
  EXPECT_EQ(main_->List(mv::kListRegisters).Selected(), "PIC16F877A");
  EXPECT_EQ(main_->RegistersShown(), "PIC16F877A");
  // Only the pages that work on a part are remembered as the last part page; this value decides
  // whose part is taken over on the next change.
  EXPECT_EQ(main_->LastPartPage(), mv::kPageRegisters);

  ASSERT_TRUE(main_->ChangePage(mv::kPageInterfaces));
  EXPECT_EQ(main_->List(mv::kListInterfaces).Selected(), "04 ICD-Y");
  EXPECT_EQ(main_->InterfaceShown(), "04 ICD-Y");

  // Another part chosen on Registers, then Selection Tool and Memory Parts:
  // back on MCU Parts the part of the last of pages 0, 4 and 5 is open.
  ASSERT_TRUE(main_->ChangePage(mv::kPageRegisters));
  // From here the register page's part differs from the one still loaded on MCU Parts. The two
  // pages in between must not replace it as the part to carry on.
  ASSERT_TRUE(main_->ClickList(mv::kListRegisters, main_->List(mv::kListRegisters).FindExact("PIC18F4520")));
  ASSERT_TRUE(main_->ChangePage(mv::kPageSelection));
  ASSERT_TRUE(main_->ChangePage(mv::kPageMemory));
  ASSERT_TRUE(main_->ChangePage(mv::kPageErrata));
  EXPECT_EQ(main_->ErrataShown(), "PIC18F4520");
  ASSERT_TRUE(main_->ChangePage(mv::kPageParts));
  EXPECT_EQ(main_->List(mv::kListParts).Selected(), "PIC18F4520");
  EXPECT_TRUE(main_->Editor8().Visible());
  EXPECT_EQ(main_->Editor8().Working().Name(), "PIC18F4520");
  // Changing to the page already shown succeeds and must not lose the part.
  ASSERT_TRUE(main_->ChangePage(mv::kPageParts));
  ASSERT_TRUE(main_->ChangePage(mv::kPageSelection));
  ASSERT_TRUE(main_->ChangePage(mv::kPageParts));
  EXPECT_EQ(main_->Editor8().Working().Name(), "PIC18F4520");
  // A PIC24 part goes to the 16-bit editor.
  ASSERT_NE(OpenPart("PIC24FJ64GA002"), nullptr);
  // The two editors take turns: opening a 16-bit part hides the 8-bit one.
  EXPECT_TRUE(main_->Editor16().Visible());
  EXPECT_FALSE(main_->Editor8().Visible());
}

TEST_F(DatabaseTest, UnsavedEditAsksOnListClickPageChangeAndClose) {
  Open();
  // A way of leaving the edited entry and the button pressed when asked: 3 is Yes and 2 is No.
  struct Case {
    std::function<bool()> leave;
    int answer;
  };
  // No is given once, for the page change. It drops the edit but still lets the page change go
  // ahead.
  const std::vector<Case> cases = {
      {[&] { return main_->ClickList(mv::kListParts, 0); }, 3},
      {[&] { return main_->ChangePage(mv::kPageRegisters); }, 2},
      {[&] { return main_->CloseQuery(); }, 3},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(main_->ChangePage(mv::kPageParts));
    mv::PartEditor* e = OpenPart("PIC12F509");
    ASSERT_NE(e, nullptr);
    // Read again in each round, because an earlier Yes has stored a new count. From n pins the
    // rounds end at n + 1, n + 1 and n + 2.
    const int dip = kx::TChipRecord(Stored("PIC12F509")).U8(kx::chip::kDipPins);
    SetRow(*e, "DIP Pins", std::to_string(dip + 1));
    // Messages from opening the part are thrown away, so the size check below counts only the
    // question asked on leaving.
    dialogs_.log.clear();
    dialogs_.Button(c.answer);
    EXPECT_TRUE(c.leave());
    ASSERT_EQ(dialogs_.log.size(), 1u);
    EXPECT_EQ(dialogs_.log[0], "Confirm: Save changes made to this entry");
    EXPECT_EQ(Stored("PIC12F509").U8(kx::chip::kDipPins), c.answer == 3 ? dip + 1 : dip);
  }
}

TEST(PartNameStyles, FamilyColoursAndBoldNumberDigits) {
  const kx::PartNameStyles styles = kx::DefaultPartNameStyles("Sans", 9, 0x3399FF);
  // The lower-case name shows that the family is recognised in either case, and SX28 stands for a
  // name of no PIC family, which stays black.
  const std::vector<std::string> items = {"PIC12F508", "pic14000", "PIC16F877A", "PIC18F452", "DSPIC30F2010",
                                          "PIC24FJ64GA002", "SX28", "PIC10F200"};
  const kx::Rgb colours[] = {0xFF00FF, 0x808080, 0x008000, 0x0000FF, 0xFF0000, 0xFF0000, 0x000000, 0xFF00FF};
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]);
    std::vector<kx::TlineAttrib> a;
    kx::GetPartNameCharStyles(a, int(i), items, 0xFFFBF0, styles, "Mono");
    ASSERT_EQ(a.size(), items[i].size());
    EXPECT_EQ(a[0].fontColor, colours[i]);
    EXPECT_EQ(a[0].fontName, "Mono");
    // The selected background comes from the argument of the call, while the selected text keeps
    // each character's own colour.
    EXPECT_EQ(a[0].backColorSelected, 0xFFFBF0u);
    EXPECT_EQ(a[0].fontSize, 9);
    for (const auto& c : a) EXPECT_EQ(c.fontColorSelected, c.fontColor);
  }
  std::vector<kx::TlineAttrib> a;
  kx::GetPartNameCharStyles(a, 2, items, 0, styles, "Mono");  // PIC16F877A: 877 from the seventh character
  for (size_t k = 0; k < a.size(); ++k) {
    // Counted from 0, characters 6 to 8 of PIC16F877A are 877. The letter behind them goes back to
    // the plain style in the family's colour.
    const bool bold = k >= 6 && k <= 8;
    EXPECT_EQ(a[k].fontStyle, bold ? kx::kStyleBold : 0) << k;
    EXPECT_EQ(a[k].fontColor, bold ? 0u : 0x008000u) << k;
  }
  // The position counts from "PIC" and not from the start of the name. Here "PIC" begins at 2, so
  // bold begins at 8, on the first digit after the F at 7.
  kx::GetPartNameCharStyles(a, 4, items, 0, styles, "Mono");  // DSPIC30F2010: from "PIC" + 6
  EXPECT_EQ(a[7].fontStyle, 0);
  EXPECT_EQ(a[8].fontStyle, kx::kStyleBold);
  // An index past the list empties the vector, which still held the styles of the previous call.
  kx::GetPartNameCharStyles(a, 99, items, 0, styles, "Mono");
  EXPECT_TRUE(a.empty());
}

TEST(Grid, RoutinesPlaceTypeAndFindRows) {
  testsupport::ScriptedDialogs dialogs;
  mv::Grid g;
  const int top = g.AddGridLogical("Top", true);
  const int section = g.AddGridSection("Sec");
  // An empty entry between bars is kept, but the last bar adds none, which makes three entries.
  // The value 7 is past them and falls back to 0.
  const int list = g.AddGridList("L", 7, "a||c|");
  // Rows added after this get parent -1 again, like those added before the section.
  g.EndGridSection();
  const int hex = g.AddGridInteger("H", 0x1F, true, 0xFF, 0);
  EXPECT_EQ(g.Item(top).parent, -1);
  EXPECT_EQ(g.Item(list).parent, section);
  EXPECT_EQ(g.Item(hex).parent, -1);
  EXPECT_EQ(g.Item(list).entries, (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(g.Item(list).value, 0);  // past the entries
  EXPECT_EQ(g.ShownText(hex), "1F");
  EXPECT_EQ(g.GetGridInteger("H"), 0x1F);
  EXPECT_TRUE(g.GetGridLogical("Top"));
  std::string error, text = "kept";
  // 100h is above the limit of FFh. A refused text leaves the row's value alone and fills the
  // error, which gives the limits in hexadecimal because the row is shown that way.
  EXPECT_FALSE(g.SetShownText(hex, "100", error));
  EXPECT_EQ(error, "\"H\" takes a hexadecimal number from 0 to FF");
  EXPECT_FALSE(g.SetShownText(hex, "G", error));
  EXPECT_TRUE(g.SetShownText(hex, "ff", error));
  EXPECT_EQ(g.GetGridInteger("H"), 255);
  EXPECT_TRUE(g.SetShownText(list, "c", error));
  // A list row's integer is the index of the chosen entry, not its text.
  EXPECT_EQ(g.GetGridInteger("L"), 2);
  // Asking for a missing row does not throw. A number comes back as 0, a logical as false and a
  // text variable keeps what it held, with one error message for each call.
  EXPECT_EQ(g.GetGridInteger("missing"), 0);
  g.GetGridText("missing", text);
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(g.GetGridLogical("missing"));
  EXPECT_EQ(dialogs.log, std::vector<std::string>(3, "error: Internal error"));
}

// Guards the two row tables against a row whose field name cannot be resolved or whose list is
// empty; the trace gives the caption of the row at fault.
TEST(RowTables, EveryRowHasItsFieldAndItsChoices) {
  for (bool pic24 : {false, true}) {
    mv::RowContext c;
    c.pic24 = pic24;
    // The choices for pins and interfaces come from the context, so it needs at least one entry
    // for each or those rows would fail the check.
    c.pinChoices = "na";
    c.icdNames = "none";
    for (const mv::PartRow& row : pic24 ? mv::Rows16Bit() : mv::Rows8Bit()) {
      SCOPED_TRACE(row.caption);
      EXPECT_NE(mv::RowField(row), nullptr) << row.field;
      if (row.kind == mv::RowKind::List) {
        EXPECT_FALSE(mv::RowChoices(row, c).empty());
      }
    }
  }
  // One entry for no pin plus nine ports: 9 * 8 + 1 is 73, and with 16 bits 9 * 16 + 1 is 145. The
  // variant below adds RP behind them as number 146.
  EXPECT_EQ(mv::SplitList(mv::PinChoices(8, false)).size(), 73u);
  EXPECT_EQ(mv::SplitList(mv::PinChoices(16, false)).size(), 145u);
  const auto pins = mv::SplitList(mv::PinChoices(16, true));
  EXPECT_EQ(pins.size(), 146u);
  EXPECT_EQ(pins[145], "RP");
  // Index 72 is bit 7 of the ninth port. Counting from A the ninth letter would be I, which is
  // skipped.
  EXPECT_EQ(mv::SplitList(mv::PinChoices(8, false))[1 + 8 * 8 + 7], "J7");  // no port I
  EXPECT_EQ(mv::SplitList(mv::RowChoices(mv::Rows16Bit()[0], {true, 6, false, "", ""})).size(), 5u);
}

}  // namespace
}  // namespace morvanetest
