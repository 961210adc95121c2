/*
 * Holds the save logic that record editors share and the helpers for their messages and names.
 * Both ways of saving call CollectFields first and reach WriteEntry only when it returned no
 * error.
 */
#include "mvrecord.h"

#include "kx_chipr.h"
#include "platform/text.h"
#include "utility.h"

namespace mv {

bool RecordEntry::CheckSave() {
  if (!visible_) return true;
  // Collecting comes before Changed, so that the latest input is in the working record when it is
  // judged. Input that cannot be collected leads to the question as well.
  const std::string error = CollectFields();
  if (error.empty() && !Changed()) return true;
  // No also returns true: the caller may go on, and the edit is not written.
  if (!AskYesNo("Save changes made to this entry")) return true;
  if (!error.empty()) {
    ShowEditorMessage(error);
    return false;
  }
  return WriteEntry();
}

bool RecordEntry::Save() {
  if (const std::string error = CollectFields(); !error.empty()) {
    ShowEditorMessage(error);
    return false;
  }
  return WriteEntry();
}

void ShowEditorMessage(const std::string& text) { kx::ShowXMessageBox(text, "Device Table Editor", 1); }

bool AskYesNo(const std::string& question) { return kx::ShowXMessageBox(question, "Confirm", 8 | 4) == 3; }

std::string RecordNameFrom(const std::string& answer) {
  // Trimming comes before the cut, so leading blanks use up none of the allowed length.
  std::string name = plat::UpperCase(plat::Trim(answer)).substr(0, kx::kRecordNameWidth - 1);
  if (name.empty()) ShowEditorMessage("A part needs a name.");
  return name;
}

std::string AskRecordName(const char* prompt, const char* caption, const std::string& proposed) {
  std::string answer = proposed;
  if (!kx::InputTextBox(prompt, caption, answer)) return {};
  return RecordNameFrom(answer);
}

bool ChangeDatabase(const std::function<std::string()>& change) {
  std::string error;
  // A returned text and a thrown std::exception end in the same error string; an empty one means
  // success.
  try {
    error = change();
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (error.empty()) return true;
  ShowEditorMessage(error);
  return false;
}

}  // namespace mv
