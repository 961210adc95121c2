// Editing through commands: random edit sequences undone completely give
// the model back and redone give the edited one; deleting, z-order and
// copy and paste; the palette tabs.
#include <gtest/gtest.h>

#include <random>

#include "diagram_fixture.h"
#include "strovan_file.h"

using namespace strovan;

namespace {

// Runs an Editor through its commands and compares the whole model, or just the order of its ids,
// with the expected result. Ids lists the items in stored order, which the z-order test takes as
// back to front and RandomEdit uses as its pool of targets. The undo test passes one generator
// and, within a round, one clipboard string through RandomEdit, so an edit can build on earlier
// ones.
std::vector<int> Ids(const Editor& e) {
  std::vector<int> ids;
  for (const Item& item : e.Model().items) ids.push_back(item.id);
  return ids;
}

// One random edit of every kind the editor offers.
void RandomEdit(Editor& e, std::mt19937& rng, std::string& clipboard) {
  const std::vector<int> ids = Ids(e);
  // An empty model gives 0, which avoids a modulo by zero. The id may belong to a block or a link,
  // so Resize and SetArrows also get items of the other kind.
  auto any = [&] { return ids.empty() ? 0 : ids[rng() % ids.size()]; };
  // Takes about a third of the ids in model order; the list may be empty, so commands are also
  // tried with nothing chosen.
  auto some = [&] {
    std::vector<int> chosen;
    for (int id : ids)
      if (rng() % 3 == 0) chosen.push_back(id);
    return chosen;
  };
  auto blockEnd = [&]() -> LinkEnd {
    const int id = any();
    const Item* item = e.Model().Find(id);
    if (item && !item->isLink) return {id, {}};
    return {0, {double(rng() % 500), double(rng() % 500)}};
  };
  switch (rng() % 12) {
    case 0: e.AddBlock(BlockLibrary()[rng() % 5].name, rng() % 400, rng() % 400, 50 + rng() % 50, 30, "b"); break;
    // The cast comes before the subtraction because the generator's values are unsigned: a draw of
    // 3 must give -7, not wrap to a huge number.
    case 1: e.Move(some(), double(rng() % 21) - 10, double(rng() % 21) - 10); break;
    case 2: e.Resize(any(), rng() % 300, rng() % 300, 10 + rng() % 90, 10 + rng() % 90); break;
    case 3: e.Connect(rng() % 2 ? "Line" : "SideLine", blockEnd(), blockEnd()); break;
    case 4: e.Restyle(some(), [&](Style& s) { s.fill = rng() & 0xFFFFFF, s.shadow = !s.shadow; }); break;
    case 5: e.BringToFront(some()); break;
    case 6: e.SendToBack(some()); break;
    case 7: clipboard = e.Cut(some()); break;
    case 8: e.Paste(clipboard); break;
    case 9: e.Delete(some()); break;
    case 10: e.SetText(any(), "t" + std::to_string(rng() % 100)); break;
    default: e.SetArrows(any(), ArrowShape(rng() % 6), ArrowShape(rng() % 6)); break;
  }
}

TEST(DiagramEdit, RandomEditsUndoneAndRedone) {
  std::mt19937 rng(1312);
  for (int round = 0; round < 200; ++round) {
    Editor e;
    e.Reset(round % 2 ? strovantest::EveryKind() : Diagram());
    const Diagram start = e.Model();
    // Fills the clipboard up front so that a Paste drawn before any Cut has a copy of the starting
    // items to work on.
    std::string clipboard = e.Copy(Ids(e));
    const int edits = 1 + int(rng() % 30);
    for (int i = 0; i < edits; ++i) RandomEdit(e, rng, clipboard);
    const Diagram edited = e.Model();
    while (e.CanUndo()) e.Undo();
    ASSERT_EQ(e.Model(), start) << "round " << round;
    while (e.CanRedo()) e.Redo();
    ASSERT_EQ(e.Model(), edited) << "round " << round;
    // Every edited model stays a sound diagram file.
    Diagram reopened;
    std::string error;
    ASSERT_TRUE(LoadDiagram(SaveDiagram(edited), reopened, error)) << error;
  }
}

TEST(DiagramEdit, DeletingABlockTakesItsLinks) {
  Editor e;
  const int a = e.AddBlock("Process", 0, 0, 50, 50), b = e.AddBlock("Decision", 100, 0, 50, 50);
  const int link = e.Connect("Line", {a, {}}, {b, {}});
  const int free = e.Connect("Line", {0, {1, 1}}, {0, {2, 2}});
  e.Delete({a});
  EXPECT_EQ(Ids(e), (std::vector<int>{b, free}));
  e.Undo();
  EXPECT_EQ(Ids(e), (std::vector<int>{a, b, link, free}));
  // Only the deletion was undone; the added blocks and links still set the model apart from the
  // empty start.
  EXPECT_TRUE(e.Modified());
}

TEST(DiagramEdit, ZOrderAndPaste) {
  Editor e;
  const int a = e.AddBlock("Process", 0, 0, 50, 50), b = e.AddBlock("Process", 100, 0, 50, 50);
  const int c = e.AddBlock("Process", 200, 0, 50, 50);
  const int link = e.Connect("Line", {a, {}}, {c, {}});
  e.BringToFront({a});
  EXPECT_EQ(Ids(e), (std::vector<int>{b, c, link, a}));
  e.SendToBack({link, c});
  // Moved items keep their order from the model, not from the argument: c stood before link, so it
  // still does although link was named first.
  EXPECT_EQ(Ids(e), (std::vector<int>{c, link, b, a}));
  // A copied link whose block stays behind keeps its end as a free point.
  const std::vector<int> pasted = e.Paste(e.Copy({a, link}));
  ASSERT_EQ(pasted.size(), 2u);
  // Pasted ids follow the model's order too: link lies behind a at this point, so its copy comes
  // first.
  const Item* copy = e.Model().Find(pasted[0]);
  ASSERT_TRUE(copy && copy->isLink);
  EXPECT_EQ(copy->link.source.block, pasted[1]);
  EXPECT_EQ(copy->link.target.block, 0);
  // Block c has its centre at (225, 25), and pasting shifts by 10 both ways, hence (235, 35); the
  // copy of a likewise moves from x 0 to 10.
  EXPECT_EQ(copy->link.target.point, (Point{235, 35}));
  EXPECT_EQ(e.Model().Find(pasted[1])->block.x, 10);
  EXPECT_TRUE(e.Paste("no diagram").empty());
}

TEST(Palette, TabsAndCategories) {
  const std::vector<std::string> tabs = PaletteTabs();
  ASSERT_GT(tabs.size(), size_t(kStartTab));
  EXPECT_EQ(tabs[0], "All objects");
  EXPECT_EQ(tabs[kStartTab], "Flowchart");
  EXPECT_EQ(TabCategory(0), "");
  EXPECT_EQ(TabCategory(-1), "");
  EXPECT_EQ(TabCategory(kStartTab), "Flowchart");
  std::vector<std::string> flowchart;
  for (const BlockClass* c : PaletteClasses("Flowchart")) flowchart.push_back(c->name);
  EXPECT_EQ(flowchart, (std::vector<std::string>{"Terminator", "Process", "Decision", "InputOutput",
                                                 "PredefinedProcess", "Connector"}));
  EXPECT_EQ(PaletteClasses("").size(), BlockLibrary().size());
}

}  // namespace
