#pragma once
// The flowchart editor's file commands and their questions (through the
// shared message-box provider), the status panel text, and closing.
#include <string>

#include "strovan_edit.h"
#include "strovan_file.h"

namespace strovan {

extern const char* const kCaption;  // "Flow Chart Editor"

class FileSession {
 public:
  explicit FileSession(Editor& editor, PictureCheck check = {}) : editor_(editor), check_(std::move(check)) {}

  // "&New diagram...": asks first when the diagram is modified.
  void NewDiagram();
  // "&Open diagram...": asks for the file, then (when modified) whether to
  // discard the changes; a bad file is refused with a message.
  void OpenDiagram();
  // Loads `path` without asking (the file named on the command line); a bad
  // file is refused with a message and the diagram stays. True when loaded.
  bool OpenFile(const std::string& path);
  // "&Save diagram...": asks for the file and before replacing one.
  void SaveDiagram();
  // Whether the window may close (asks when the diagram is modified).
  bool CanClose();
  // The first status panel.
  std::string StatusText() const { return editor_.Modified() ? "Modified" : ""; }

 private:
  Editor& editor_;
  PictureCheck check_;
  std::string folder_;
};

}  // namespace strovan
