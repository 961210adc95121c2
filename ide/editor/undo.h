#pragma once
// Undo and redo: one step per editing operation, consecutive typing merged,
// the redo branch dropped by a new step, a limited depth. Every step keeps
// the exact changes it made, so replaying it gives back the text and the
// line marks byte for byte.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "text_change.h"

namespace editor {

// What an undo list replays its steps on (the editor control).
class UndoTarget {
 public:
  virtual ~UndoTarget() = default;
  // Applies a change forwards (redo) or backwards (undo); false when the
  // text no longer holds what the change expects (nothing is done then).
  virtual bool ApplyTextChange(TextChange& change, bool forward) = 0;
  virtual void PlaceCursor(TextPos pos) = 0;
  virtual void RestoreSelection(TextPos start, TextPos end) = 0;
  virtual void UndoStateChanged(bool canUndo, bool canRedo) = 0;
};

class TUndo {
 public:
  virtual ~TUndo() = default;
  // Tries to absorb a newer step into this one.
  virtual bool Append(TUndo& newer) { (void)newer; return false; }
  virtual void Undo(UndoTarget& target);
  virtual void Redo(UndoTarget& target);
  virtual const char* ClassName() const = 0;

  TextPos start;  // cursor before the change
  TextPos end;    // cursor after the change
  std::string text;
  std::vector<TextChange> changes;

 protected:
  bool AppendChanges(TUndo& newer, bool newerTextFirst);
};

class TInsertCharUndo : public TUndo {
 public:
  bool Append(TUndo& newer) override;
  const char* ClassName() const override { return "TInsertCharUndo"; }
};

class ToverwriteinsertCharUndo : public TUndo {
 public:
  bool Append(TUndo& newer) override;
  const char* ClassName() const override { return "ToverwriteinsertCharUndo"; }
  std::string overwritten;
};

class TDeleteCharUndo : public TUndo {
 public:
  bool Append(TUndo& newer) override;
  const char* ClassName() const override { return "TDeleteCharUndo"; }
  bool backward = false;
};

class TDeleteLineUndo : public TUndo {
 public:
  const char* ClassName() const override { return "TDeleteLineUndo"; }
};

class TSelUndo : public TUndo {
 public:
  TextPos selStart;
  TextPos selEnd;
};

// Undoing it gives the deleted text back selected.
class TDeleteBufUndo : public TSelUndo {
 public:
  const char* ClassName() const override { return "TDeleteBufUndo"; }
};

class TPasteUndo : public TUndo {
 public:
  const char* ClassName() const override { return "TPasteUndo"; }
};

class TIndentUndo : public TUndo {
 public:
  const char* ClassName() const override { return "TIndentUndo"; }
  int amount = 0;
  int firstLine = 0;
  int lastLine = 0;
};

class TAdvUndoList {
 public:
  // Returns 0 when the step was stored, -1 when it was dropped or absorbed.
  int Add(std::unique_ptr<TUndo> step);
  void Undo();
  void Redo();
  void Clear();
  bool CanUndo() const { return position_ < Count(); }
  bool CanRedo() const { return position_ > 0; }
  int Count() const { return int(steps_.size()); }
  int Position() const { return position_; }
  // Step i, 0 the newest.
  const TUndo& Step(int i) const { return *steps_[size_t(i)]; }
  TUndo* Newest() { return steps_.empty() ? nullptr : steps_.front().get(); }

  int Limit() const { return limit_; }
  // A new value becomes the limit (0 or less: 10) and empties the history.
  void SetLimit(int limit);

  bool Modified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }
  bool Locked() const { return locked_; }
  void SetLocked(bool on) { locked_ = on; }
  bool Replaying() const { return replaying_; }

  UndoTarget* Owner() const { return owner_; }
  void SetOwner(UndoTarget* owner) { owner_ = owner; }

 private:
  void Notify();

  std::deque<std::unique_ptr<TUndo>> steps_;  // front = newest
  int position_ = 0;
  int limit_ = 100;
  bool modified_ = false;
  bool locked_ = false;
  bool replaying_ = false;
  UndoTarget* owner_ = nullptr;
};

}  // namespace editor
