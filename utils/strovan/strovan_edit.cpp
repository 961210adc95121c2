/*
 * Records edits of the item list as Commands, which hold the items taken out and put in with their
 * list positions, so that a change can be applied, reverted and applied again. The edit methods
 * build a command and hand it to Run, which clamps, applies and stores it; Undo and Redo then step
 * done_ through commands_. Reset and SetView bypass this history. Copy and Paste carry items as
 * diagram text through SaveDiagram and LoadDiagram.
 */
#include "strovan_edit.h"

#include <algorithm>
#include <map>
#include <set>

#include "strovan_file.h"

namespace strovan {

namespace {

double Clamp(double v, double low) { return std::clamp(v, low, kMaxCoordinate); }

// Keeps an item on the sheet a diagram file can hold.
void KeepOnSheet(Item& item) {
  // The limits match the ranges LoadDiagram accepts: x = -5 becomes 0 and a width of 0.5 becomes
  // 1. Position and size are limited separately.
  if (!item.isLink) {
    Block& b = item.block;
    b.width = Clamp(b.width, 1), b.height = Clamp(b.height, 1);
    b.x = Clamp(b.x, 0), b.y = Clamp(b.y, 0);
    return;
  }
  for (LinkEnd* end : {&item.link.source, &item.link.target}) end->point = {Clamp(end->point.x, 0), Clamp(end->point.y, 0)};
}

// Entries must be in ascending index order. Erasing from the back keeps the smaller indexes valid:
// with 1 and 3, item 3 goes first and item 1 has not moved.
void Take(std::vector<Item>& items, const std::vector<std::pair<int, Item>>& entries) {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) items.erase(items.begin() + it->first);
}

// Indexes are positions in the finished list, again ascending, so each item lands in its final
// place once those before it are in.
void Put(std::vector<Item>& items, const std::vector<std::pair<int, Item>>& entries) {
  for (const auto& [index, item] : entries) items.insert(items.begin() + index, item);
}

}  // namespace

// The indexes in removed count in the list before the change, those in inserted in the list after
// it, so taking out has to come first.
void Command::Apply(Diagram& d) const {
  Take(d.items, removed);
  Put(d.items, inserted);
  d.nextId = nextIdAfter;
}

void Command::Revert(Diagram& d) const {
  Take(d.items, inserted);
  Put(d.items, removed);
  d.nextId = nextIdBefore;
}

void Editor::SetModified(bool on) {
  if (modified_ == on) return;
  modified_ = on;
  if (onModifiedChanged) onModifiedChanged(on);
}

void Editor::Reset(Diagram diagram) {
  diagram_ = std::move(diagram);
  // Stored commands hold indexes into the replaced list and would not fit the new one.
  commands_.clear();
  done_ = 0;
  SetModified(false);
}

void Editor::SetView(const ViewSettings& view) { diagram_.view = view; }

void Editor::Run(Command command) {
  // Clamping before the command is stored lets Redo bring back the same values.
  for (auto& entry : command.inserted) KeepOnSheet(entry.second);
  // An empty command must not discard the redo steps or set the modified flag.
  if (command.removed.empty() && command.inserted.empty()) return;
  command.Apply(diagram_);
  // Undone commands are lost once a new one runs: with five stored and done_ at 3, two are dropped
  // and the new one becomes the fourth.
  commands_.resize(done_);
  commands_.push_back(std::move(command));
  ++done_;
  SetModified(true);
}

void Editor::Undo() {
  if (!CanUndo()) return;
  commands_[--done_].Revert(diagram_);
  SetModified(true);
}

void Editor::Redo() {
  if (!CanRedo()) return;
  commands_[done_++].Apply(diagram_);
  SetModified(true);
}

int Editor::AddBlock(const std::string& kind, double x, double y, double width, double height, const std::string& text) {
  Item item;
  item.id = diagram_.nextId;
  item.block.kind = kind;
  item.block.x = x, item.block.y = y, item.block.width = width, item.block.height = height;
  item.block.text = text;
  // The index one past the end puts the block on top. The id counter is part of the command, so
  // Undo gives the id back.
  Run({{}, {{int(diagram_.items.size()), item}}, diagram_.nextId, diagram_.nextId + 1});
  return item.id;
}

int Editor::Connect(const std::string& kind, const LinkEnd& source, const LinkEnd& target) {
  Item item;
  item.id = diagram_.nextId;
  item.isLink = true;
  item.link.kind = kind;
  item.link.source = source;
  item.link.target = target;
  Run({{}, {{int(diagram_.items.size()), item}}, diagram_.nextId, diagram_.nextId + 1});
  return item.id;
}

void Editor::Modify(const std::vector<int>& ids, const std::function<void(Item&)>& edit) {
  // The set drops repeated ids and sorts the indexes as Take and Put need; unknown ids are
  // skipped. Changed items return to their own index, so the z-order stays.
  std::set<int> indexes;
  for (int id : ids)
    if (int i = diagram_.IndexOf(id); i >= 0) indexes.insert(i);
  Command command{{}, {}, diagram_.nextId, diagram_.nextId};
  for (int i : indexes) {
    Item changed = diagram_.items[size_t(i)];
    edit(changed);
    if (changed == diagram_.items[size_t(i)]) continue;
    command.removed.emplace_back(i, diagram_.items[size_t(i)]);
    command.inserted.emplace_back(i, std::move(changed));
  }
  Run(std::move(command));
}

void Editor::Move(const std::vector<int>& ids, double dx, double dy) {
  Modify(ids, [&](Item& item) {
    if (!item.isLink) {
      item.block.x += dx, item.block.y += dy;
      return;
    }
    // Only free ends are shifted. A link attached at both ends comes out equal, and Modify then
    // leaves it out of the command.
    for (LinkEnd* end : {&item.link.source, &item.link.target})
      if (!end->block) end->point.x += dx, end->point.y += dy;
  });
}

void Editor::Resize(int id, double x, double y, double width, double height) {
  Modify({id}, [&](Item& item) {
    if (!item.isLink) item.block.x = x, item.block.y = y, item.block.width = width, item.block.height = height;
  });
}

void Editor::SetText(int id, const std::string& text) {
  Modify({id}, [&](Item& item) { (item.isLink ? item.link.text : item.block.text) = text; });
}

void Editor::SetPicture(int id, const std::string& bytes) {
  Modify({id}, [&](Item& item) {
    if (!item.isLink) item.block.picture = bytes;
  });
}

void Editor::Restyle(const std::vector<int>& ids, const std::function<void(Style&)>& change) {
  Modify(ids, [&](Item& item) { change(item.isLink ? item.link.style : item.block.style); });
}

void Editor::SetArrows(int linkId, ArrowShape source, ArrowShape target) {
  Modify({linkId}, [&](Item& item) {
    if (item.isLink) item.link.sourceArrow = source, item.link.targetArrow = target;
  });
}

void Editor::Reorder(const std::vector<int>& ids, bool toFront) {
  std::set<int> indexes;
  for (int id : ids)
    if (int i = diagram_.IndexOf(id); i >= 0) indexes.insert(i);
  Command command{{}, {}, diagram_.nextId, diagram_.nextId};
  // With five items and indexes 1 and 3, the front case gives positions 3 and 4, the back case 0
  // and 1. The chosen items keep their order among themselves.
  int at = toFront ? int(diagram_.items.size() - indexes.size()) : 0;
  for (int i : indexes) {
    command.removed.emplace_back(i, diagram_.items[size_t(i)]);
    command.inserted.emplace_back(at++, diagram_.items[size_t(i)]);
  }
  Run(std::move(command));
}

void Editor::BringToFront(const std::vector<int>& ids) { Reorder(ids, true); }
void Editor::SendToBack(const std::vector<int>& ids) { Reorder(ids, false); }

void Editor::Delete(const std::vector<int>& ids) {
  std::set<int> gone(ids.begin(), ids.end());
  for (int id : ids)
    for (int link : diagram_.LinksOf(id)) gone.insert(link);
  Command command{{}, {}, diagram_.nextId, diagram_.nextId};
  // Scanning the list, not the ids, gives the ascending indexes Take needs.
  for (size_t i = 0; i < diagram_.items.size(); ++i)
    if (gone.count(diagram_.items[i].id)) command.removed.emplace_back(int(i), diagram_.items[i]);
  Run(std::move(command));
}

std::string Editor::Copy(const std::vector<int>& ids) const {
  const std::set<int> chosen(ids.begin(), ids.end());
  Diagram part;
  part.view = diagram_.view;
  part.nextId = diagram_.nextId;
  for (const Item& item : diagram_.items) {
    if (!chosen.count(item.id)) continue;
    Item copy = item;
    // Ends on blocks left behind become free points where they stand.
    if (copy.isLink)
      for (LinkEnd* end : {&copy.link.source, &copy.link.target})
        if (end->block && !chosen.count(end->block)) *end = {0, diagram_.EndPoint(*end)};
    part.items.push_back(std::move(copy));
  }
  return SaveDiagram(part);
}

std::string Editor::Cut(const std::vector<int>& ids) {
  std::string text = Copy(ids);
  Delete(ids);
  return text;
}

std::vector<int> Editor::Paste(const std::string& text, double dx, double dy) {
  Diagram part;
  std::string error;
  if (!LoadDiagram(text, part, error)) return {};
  // New ids are given out before any item is rewritten, because a link may stand before its block
  // in the list. With nextId 10, items 3 and 7 become 10 and 11.
  std::map<int, int> newIds;
  int next = diagram_.nextId;
  for (const Item& item : part.items) newIds[item.id] = next++;
  Command command{{}, {}, diagram_.nextId, next};
  std::vector<int> added;
  int at = int(diagram_.items.size());
  for (Item item : part.items) {
    item.id = newIds[item.id];
    if (!item.isLink) {
      item.block.x += dx, item.block.y += dy;
    } else {
      for (LinkEnd* end : {&item.link.source, &item.link.target}) {
        if (end->block) end->block = newIds[end->block];
        else end->point.x += dx, end->point.y += dy;
      }
    }
    added.push_back(item.id);
    command.inserted.emplace_back(at++, std::move(item));
  }
  Run(std::move(command));
  return added;
}

}  // namespace strovan
