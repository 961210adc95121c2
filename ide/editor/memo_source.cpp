/*
 * Keeps one document's text, undo history and view while a control shows it or none does. Attach
 * saves the old control's flags, view, top line and bookmarks into the source and unlinks it, then
 * gives the new control the saved view, bookmarks and read-only flag. While attached, the
 * read-only and modified accessors go straight to the control; otherwise they use the saved
 * copies.
 */
#include "memo_source.h"

namespace editor {

TAdvMemoSource::TAdvMemoSource() = default;

TAdvMemoSource::~TAdvMemoSource() {
  if (control_) control_->SetMemoSource(nullptr);
}

void TAdvMemoSource::SetLines(const std::vector<std::string>& lines) {
  lines_.Clear();
  lines_.AddStrings(lines);
}

void TAdvMemoSource::StylerRemoved() {
  styler_ = nullptr;
  if (control_) control_->Invalidate();
}

bool TAdvMemoSource::ReadOnly() const { return control_ ? control_->ReadOnly : savedReadOnly_; }

void TAdvMemoSource::SetReadOnly(bool on) {
  if (control_)
    control_->ReadOnly = on;
  else
    savedReadOnly_ = on;
}

bool TAdvMemoSource::Modified() { return control_ ? control_->Modified() : savedModified_; }

void TAdvMemoSource::SetModified(bool on) {
  if (control_)
    control_->SetModified(on);
  else
    savedModified_ = on;
}

void TAdvMemoSource::Unlink() {
  lines_.SetOwner(nullptr);
  undo_.SetOwner(nullptr);
}

void TAdvMemoSource::Attach(TAdvCustomMemo* control) {
  if (control == control_) return;
  if (control_) {
    TAdvCustomMemo* old = control_;
    savedModified_ = undo_.Modified();
    savedReadOnly_ = old->ReadOnly;
    savedView_ = old->SaveViewState();
    savedTopLine_ = old->TopLine();
    savedBookmarks_.assign(old->Bookmarks().begin(), old->Bookmarks().end());
    Unlink();
    // Cleared before SourceDetached, so a call back into the source from there reads the saved
    // flags, and Attach(nullptr) returns at once.
    control_ = nullptr;
    old->SourceDetached(this);
    old->Invalidate();
  }
  control_ = control;
  if (!control_) {
    Unlink();
    return;
  }
  lines_.SetOwner(control_);
  control_->RestoreViewState(savedView_);
  control_->SetTopLine(savedTopLine_);
  // A source shown for the first time starts without bookmarks rather than
  // with those of the document shown before it.
  for (int i = 0; i < 10; ++i)
    control_->Bookmarks()[size_t(i)] = savedBookmarks_.size() == 10 ? savedBookmarks_[size_t(i)] : -1;
  undo_.SetOwner(control_);
  control_->ReadOnly = savedReadOnly_;
  control_->Invalidate();
}

}  // namespace editor
