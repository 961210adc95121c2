/*
 * Looks up items in a diagram and classes in the fixed block library. Links refer to blocks by id,
 * so following a link end goes through Find, which scans the items in z-order. The palette
 * functions build on one another: the tabs come from the library's categories, a tab number gives
 * a category, and the category filters the classes.
 */
#include "strovan_model.h"

namespace strovan {

const Item* Diagram::Find(int id) const {
  const int i = IndexOf(id);
  return i < 0 ? nullptr : &items[size_t(i)];
}

Item* Diagram::Find(int id) {
  const int i = IndexOf(id);
  return i < 0 ? nullptr : &items[size_t(i)];
}

// The index is also the item's place in the z-order, so it holds only until items are added,
// removed or reordered.
int Diagram::IndexOf(int id) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].id == id) return int(i);
  return -1;
}

// An end whose block is missing, or whose id belongs to a link, falls back to its stored point.
Point Diagram::EndPoint(const LinkEnd& end) const {
  if (end.block)
    if (const Item* item = Find(end.block); item && !item->isLink) return item->block.Center();
  return end.point;
}

// A link with both ends on the block is listed once.
std::vector<int> Diagram::LinksOf(int blockId) const {
  std::vector<int> links;
  for (const Item& item : items)
    if (item.isLink && (item.link.source.block == blockId || item.link.target.block == blockId)) links.push_back(item.id);
  return links;
}

const std::vector<BlockClass>& BlockLibrary() {
  static const std::vector<BlockClass> library = {
      {"Rectangle", "Basic shapes", false},
      {"RoundRect", "Basic shapes", false},
      {"Ellipse", "Basic shapes", false},
      {"Diamond", "Basic shapes", false},
      {"Triangle", "Basic shapes", false},
      {"Line", "Lines", true},
      {"SideLine", "Lines", true},
      {"Text", "Text", false},
      {"Note", "Text", false},
      {"Terminator", "Flowchart", false},
      {"Process", "Flowchart", false},
      {"Decision", "Flowchart", false},
      {"InputOutput", "Flowchart", false},
      {"PredefinedProcess", "Flowchart", false},
      {"Connector", "Flowchart", false},
  };
  return library;
}

const BlockClass* FindBlockClass(const std::string& name) {
  for (const BlockClass& c : BlockLibrary())
    if (name == c.name) return &c;
  return nullptr;
}

std::vector<std::string> PaletteTabs() {
  std::vector<std::string> tabs = {"All objects"};
  for (const BlockClass& c : BlockLibrary()) {
    bool seen = false;
    for (const std::string& tab : tabs) seen |= tab == c.category;
    if (!seen) tabs.push_back(c.category);
  }
  return tabs;
}

std::string TabCategory(int tab) {
  const std::vector<std::string> tabs = PaletteTabs();
  // With the library above, tab 4 gives "Flowchart", while 0, -1 and 5 give the empty category
  // that matches every class.
  return tab <= 0 || tab >= int(tabs.size()) ? "" : tabs[size_t(tab)];
}

std::vector<const BlockClass*> PaletteClasses(const std::string& category) {
  std::vector<const BlockClass*> classes;
  for (const BlockClass& c : BlockLibrary())
    if (category.empty() || category == c.category) classes.push_back(&c);
  return classes;
}

}  // namespace strovan
