#pragma once
// A message-box provider for tests: every box, question, input and file
// dialog takes the next scripted answer and is logged. While installed it
// replaces the provider of the shared services.
#include <deque>
#include <string>
#include <vector>

#include "utility.h"

namespace testsupport {

class ScriptedDialogs : public kx::MessageBoxProvider {
 public:
  ScriptedDialogs() { kx::SetMessageBoxProvider(this); }
  ~ScriptedDialogs() override { kx::SetMessageBoxProvider(nullptr); }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // Answers, taken in order by whatever dialog comes next. A box without a
  // scripted answer gets OK (0); an input or file dialog gets Cancel.
  void Button(int answer) { answers_.push_back({Kind::Button, answer, ""}); }
  void Text(const std::string& text) { answers_.push_back({Kind::Text, 0, text}); }
  void Cancel() { answers_.push_back({Kind::Cancel, 1, ""}); }
  // Several files of one open dialog, chosen with the filter `filterIndex`
  // (1-based; 0 leaves the dialog's own).
  void Files(std::vector<std::string> files, int filterIndex = 0) {
    answers_.push_back({Kind::Files, filterIndex, "", std::move(files)});
  }
  bool AllUsed() const { return answers_.empty(); }

  // "caption: message", "error: message", "input: prompt", "file: title".
  std::vector<std::string> log;

  int Show(const std::string& message, const std::string& caption, kx::MessageButtons buttons) override;
  void ShowError(const std::string& message) override;
  bool InputText(const std::string& prompt, const std::string& caption, std::string& text) override;
  bool InputNumber(const std::string& prompt, const std::string& caption, double& value) override;
  bool ChooseFileName(const kx::FileDialogRequest& request, std::string& path) override;
  // Takes a Files answer, or a Text answer as one file.
  bool ChooseFileNames(const kx::FileDialogRequest& request, std::vector<std::string>& paths, int& filterIndex) override;

 private:
  enum class Kind { Button, Text, Cancel, Files };
  struct Answer {
    Kind kind;
    int button = 0;
    std::string text;
    std::vector<std::string> files = {};
  };
  // The next answer, or a Cancel when none is left.
  Answer Next();
  std::deque<Answer> answers_;
};

}  // namespace testsupport
