#pragma once
// Text source: the text, undo history, styler and saved view of one
// document, shown by attaching it to an editor control; many documents
// share one control this way.
#include <vector>

#include "memo.h"

namespace editor {

class TAdvMemoSource {
 public:
  TAdvMemoSource();
  ~TAdvMemoSource();
  TAdvMemoSource(const TAdvMemoSource&) = delete;
  TAdvMemoSource& operator=(const TAdvMemoSource&) = delete;

  TAdvMemoStrings& Lines() { return lines_; }
  // Clears the source's lines and appends the given ones.
  void SetLines(const std::vector<std::string>& lines);
  TAdvUndoList& UndoList() { return undo_; }
  TAdvCustomMemoStyler* SyntaxStyler() const { return styler_; }
  void SetSyntaxStyler(TAdvCustomMemoStyler* styler) { styler_ = styler; }
  // The styler is going away: forget it and repaint the control.
  void StylerRemoved();

  bool ReadOnly() const;
  void SetReadOnly(bool on);
  bool Modified();
  void SetModified(bool on);
  // Written by the control when its modified state is set.
  void SetSavedModified(bool on) { savedModified_ = on; }

  TAdvCustomMemo* Control() const { return control_; }
  // The view kept while no control shows the source.
  const MemoViewState& SavedView() const { return savedView_; }
  // Shows the source in a control (saving the previous control's view into
  // the source first); none detaches.
  void Attach(TAdvCustomMemo* control);

 private:
  void Unlink();

  TAdvMemoStrings lines_;
  TAdvUndoList undo_;
  TAdvCustomMemoStyler* styler_ = nullptr;
  TAdvCustomMemo* control_ = nullptr;
  bool savedModified_ = false;
  bool savedReadOnly_ = false;
  MemoViewState savedView_;
  int savedTopLine_ = 0;
  std::vector<int> savedBookmarks_;
};

}  // namespace editor
