/*
 * Replays recorded text changes on an UndoTarget and keeps the history they belong to. Steps are
 * held newest first and position_ counts the undone ones, so undo works at that index and redo
 * just before it. Add offers a new step to the newest one for merging and otherwise stores it in
 * place of the undone steps. While a step replays, replaying_ makes Add drop whatever is handed
 * in.
 */
#include "undo.h"

#include <typeinfo>

namespace editor {

void TUndo::Undo(UndoTarget& target) {
  // Later changes were made to text the earlier ones had already altered, so they must be taken
  // back last to first.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) target.ApplyTextChange(*it, false);
}

void TUndo::Redo(UndoTarget& target) {
  for (auto& change : changes) target.ApplyTextChange(change, true);
}

// The newer step must start exactly where this one ended; otherwise both stay untouched and false
// is returned. With text "c" and newer text "b", newerTextFirst gives "bc", else "cb".
bool TUndo::AppendChanges(TUndo& newer, bool newerTextFirst) {
  if (!(newer.start == end)) return false;
  text = newerTextFirst ? newer.text + text : text + newer.text;
  end = newer.end;
  for (auto& change : newer.changes) changes.push_back(std::move(change));
  newer.changes.clear();
  return true;
}

bool TInsertCharUndo::Append(TUndo& newer) {
  if (typeid(newer) != typeid(TInsertCharUndo)) return false;
  return AppendChanges(newer, false);
}

bool ToverwriteinsertCharUndo::Append(TUndo& newer) {
  auto* other = dynamic_cast<ToverwriteinsertCharUndo*>(&newer);
  if (!other) return false;
  std::string more = other->overwritten;
  if (!AppendChanges(newer, false)) return false;
  overwritten += more;
  return true;
}

bool TDeleteCharUndo::Append(TUndo& newer) {
  auto* other = dynamic_cast<TDeleteCharUndo*>(&newer);
  if (!other || other->backward != backward) return false;
  return AppendChanges(newer, true);
}

int TAdvUndoList::Add(std::unique_ptr<TUndo> step) {
  modified_ = true;
  if (replaying_ || locked_) return -1;
  // Only a step that is not undone may absorb new typing; merging into an
  // undone step would lose the new edit from the history.
  if (!steps_.empty() && position_ == 0 && steps_.front()->Append(*step)) return -1;
  while (position_ > 0) {
    steps_.pop_front();
    --position_;
  }
  steps_.push_front(std::move(step));
  if (Count() > limit_) steps_.pop_back();
  Notify();
  return 0;
}

void TAdvUndoList::Undo() {
  if (position_ >= Count() || !owner_) return;
  // With five steps and position_ 2, steps 0 and 1 are already undone and step 2 is next; Redo
  // would take step 1.
  TUndo& step = *steps_[size_t(position_)];
  replaying_ = true;
  owner_->PlaceCursor(step.end);
  step.Undo(*owner_);
  owner_->PlaceCursor(step.start);
  if (auto* sel = dynamic_cast<TDeleteBufUndo*>(&step)) owner_->RestoreSelection(sel->selStart, sel->selEnd);
  ++position_;
  replaying_ = false;
  modified_ = true;  // the text is no longer the one last saved or loaded
  Notify();
}

void TAdvUndoList::Redo() {
  if (position_ == 0 || !owner_) return;
  --position_;
  TUndo& step = *steps_[size_t(position_)];
  replaying_ = true;
  owner_->PlaceCursor(step.start);
  step.Redo(*owner_);
  owner_->PlaceCursor(step.end);
  replaying_ = false;
  modified_ = true;
  Notify();
}

void TAdvUndoList::Clear() {
  steps_.clear();
  position_ = 0;
  Notify();
}

void TAdvUndoList::SetLimit(int limit) {
  if (limit <= 0) limit = 10;
  if (limit == limit_) return;
  limit_ = limit;
  Clear();
}

void TAdvUndoList::Notify() {
  if (owner_) owner_->UndoStateChanged(CanUndo(), CanRedo());
}

}  // namespace editor
