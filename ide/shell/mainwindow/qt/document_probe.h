#pragma once
// The active document as the actions' update rules ask it: the editor's
// interfaces it offers and their states.
#include "editor_file.h"
#include "tesk_actions.h"

namespace shell_qt {

class EditorDocumentProbe : public shell::DocumentProbe {
 public:
  explicit EditorDocumentProbe(editor::TeditorfileBase* d) : d_(d) {}
  bool Offers(shell::Capability c) override;
  bool Test(shell::DocTest t) override;
  bool IsBookmarkSet(int n) override;

 private:
  template <class I>
  I* As() const {
    return dynamic_cast<I*>(d_);
  }
  editor::TeditorfileBase* d_;
};

}  // namespace shell_qt
