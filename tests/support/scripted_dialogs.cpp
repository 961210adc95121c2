/*
 * Plays the user in tests: each dialog call logs its prompt and, except for ShowError, takes one
 * answer from the front of a shared queue. An input or file dialog that meets an answer of the
 * wrong kind returns false, and that answer is used up all the same. Answers must therefore be
 * queued in the order in which the dialogs will open.
 */
#include "scripted_dialogs.h"

#include <cstdlib>

namespace testsupport {

ScriptedDialogs::Answer ScriptedDialogs::Next() {
  // The button is 0 here but 1 for a scripted Cancel(), so Show returns 0 for an unscripted box.
  if (answers_.empty()) return {Kind::Cancel, 0, ""};
  Answer a = answers_.front();
  answers_.pop_front();
  return a;
}

int ScriptedDialogs::Show(const std::string& message, const std::string& caption, kx::MessageButtons) {
  log.push_back(caption + ": " + message);
  Answer a = Next();
  return a.kind == Kind::Button || a.kind == Kind::Cancel ? a.button : 4;
}

void ScriptedDialogs::ShowError(const std::string& message) { log.push_back("error: " + message); }

bool ScriptedDialogs::InputText(const std::string& prompt, const std::string&, std::string& text) {
  log.push_back("input: " + prompt);
  Answer a = Next();
  if (a.kind != Kind::Text) return false;
  text = a.text;
  return true;
}

bool ScriptedDialogs::InputNumber(const std::string& prompt, const std::string&, double& value) {
  log.push_back("input: " + prompt);
  Answer a = Next();
  if (a.kind != Kind::Text) return false;
  // Text that does not start with a number gives 0 and still counts as accepted.
  value = std::strtod(a.text.c_str(), nullptr);
  return true;
}

bool ScriptedDialogs::ChooseFileName(const kx::FileDialogRequest& request, std::string& path) {
  log.push_back("file: " + request.title);
  Answer a = Next();
  if (a.kind != Kind::Text) return false;
  path = a.text;
  return true;
}

bool ScriptedDialogs::ChooseFileNames(const kx::FileDialogRequest& request, std::vector<std::string>& paths,
                                      int& filterIndex) {
  log.push_back("file: " + request.title);
  Answer a = Next();
  if (a.kind == Kind::Text) a.files = {a.text};
  else if (a.kind != Kind::Files) return false;
  paths = a.files;
  // For a Files answer `button` carries the filter index; a Text answer has 0 there and leaves the
  // caller's filter alone.
  if (a.button > 0) filterIndex = a.button;
  return true;
}

}  // namespace testsupport
