#pragma once
// Showing a file of the installation in the desktop's viewer.
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "platform/process.h"

namespace vixc {

// Hands a file to the desktop's viewer; false with `error` set on failure.
using FileOpener = std::function<bool(const std::string& path, std::string& error)>;
// xdg-open with the path as its one argument, no shell; the program is
// left to itself (a run that ends with the caller does so).
bool OpenWithDesktop(const std::string& path, std::string& error);

// Viewers started for a window that stays: each is reaped when it ends,
// and one that ended in failure is reported.
class DesktopViewers {
 public:
  // Starts xdg-open on `path`; false with `error` set when it cannot start.
  bool Open(const std::string& path, std::string& error);
  // Reaps the viewers that ended; a message for each that failed.
  std::vector<std::string> Reap();
  size_t Running() const { return started_.size(); }

 private:
  struct Started {
    plat::Process process;
    std::string path;
  };
  std::list<Started> started_;
};

// The file `name` found first in the examples, drivers or devices folder;
// "" when none holds it.
std::string FindInstallationFile(const std::string& name);
// Opens that file with `opener`; false when none holds it or the viewer
// could not start.
bool ShowFileInNotepad(const std::string& name, const FileOpener& opener);

}  // namespace vixc
