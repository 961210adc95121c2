#pragma once
// The C source document (".C" and ".H" files): the folding document with
// the "//!" comment toggle, the re-indenting of a typed closing brace and
// the spell check of string literals or comments.
#include "fold_document.h"

namespace editor {

class TeditorFileSrc : public TcodefoldingEditor, public IToggleComment, public IKeyNotify, public ISpellCheck {
 public:
  explicit TeditorFileSrc(OwnerNotify notify = {}) : TcodefoldingEditor(std::move(notify)) {}

  void ToggleComment() override;
  // A typed "}" is re-indented once the key event is done.
  void KeyTyped(char key, int line, int column) override;
  void AlignClosingBrace(int line);
  void SpellCheckStrings() override { SpellCheck(1); }
  void SpellCheckComments() override { SpellCheck(2); }
  // Runs the check with the system's dictionary and the spelling question
  // of the window layer; a missing dictionary is reported and nothing
  // changes.
  void SpellCheck(uint8_t options);
  // The dictionary's language, "en_US".
  static std::string& DictionaryLanguage();
};

}  // namespace editor
