#pragma once
// Icons of programs for the tool bars: the program of a tool's command,
// found ignoring case, gets an icon from the icon theme or from our own set,
// added to the large and small image lists in step.
#include <QIcon>
#include <string>
#include <vector>

namespace shell_qt {

class ProgramIcons {
 public:
  // The new image's index in the lists, or -1 when the program does not
  // exist or has no icon (the lists stay as they were).
  int AddProgramIcon(const std::string& command);
  const std::vector<QIcon>& Large() const { return large_; }
  const std::vector<QIcon>& Small() const { return small_; }

 private:
  std::vector<QIcon> large_, small_;
};

}  // namespace shell_qt
