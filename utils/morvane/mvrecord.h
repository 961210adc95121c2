#pragma once
// What the record frames share (the part editors and the debugger-interface
// frame): the question before another entry is shown, the "Save" button,
// the name box of "Copy" and "Rename", and the database changes whose
// failure is shown.
#include <functional>
#include <string>

namespace mv {

class RecordEntry {
 public:
  virtual ~RecordEntry() = default;

  bool Visible() const { return visible_; }
  void Hide() { visible_ = false; }
  // Before another entry is shown: asks "Save changes made to this entry"
  // when the entry was changed, saves on Yes. False when a save was wanted
  // and failed: the edit then stays in the frame.
  bool CheckSave();
  // The "Save" button: an entry that cannot be collected is refused with
  // its message.
  bool Save();
  // Copies the controls into the working record; the error of an entry
  // that cannot be stored (nothing is changed then), else empty.
  virtual std::string CollectFields() = 0;
  virtual bool Changed() const = 0;

 protected:
  // Writes the collected entry; false with a message when it failed.
  virtual bool WriteEntry() = 0;
  bool visible_ = false;
};

// Messages and questions of the editor's frames.
void ShowEditorMessage(const std::string& text);
bool AskYesNo(const std::string& question);
// The answer of a name box: upper-cased and cut to a record name's 32
// characters; empty (with a message) when nothing usable was entered.
std::string RecordNameFrom(const std::string& answer);
// A name box starting with `proposed`: the new record name, empty when
// cancelled or unusable.
std::string AskRecordName(const char* prompt, const char* caption, const std::string& proposed);
// Runs a change of the database: a failure it returns or throws is shown.
// True when it succeeded.
bool ChangeDatabase(const std::function<std::string()>& change);

}  // namespace mv
