/*
 * Opens files through xdg-open, either fire-and-forget or tracked in a list until the viewer
 * process ends, and finds installation files by name.
 */
#include "vixc_view.h"

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace vixc {

bool OpenWithDesktop(const std::string& path, std::string& error) {
  plat::Process viewer;
  // True tells only that xdg-open started, not that the file was shown.
  if (viewer.Start("xdg-open", {path})) return true;
  error = viewer.Error();
  return false;
}

bool DesktopViewers::Open(const std::string& path, std::string& error) {
  // The entry is created first so that the process starts in its final place in the list; a failed
  // start removes it again, keeping the count right.
  Started& viewer = started_.emplace_back();
  viewer.path = path;
  if (viewer.process.Start("xdg-open", {path})) return true;
  error = viewer.process.Error();
  started_.pop_back();
  return false;
}

// Does not wait for running viewers, so it has to be called repeatedly.
std::vector<std::string> DesktopViewers::Reap() {
  std::vector<std::string> failures;
  for (auto it = started_.begin(); it != started_.end();) {
    if (it->process.Running()) {
      ++it;
      continue;
    }
    if (const int code = it->process.ExitCode(); code != 0)
      failures.push_back("The viewer for " + it->path + " could not be started (xdg-open ended with code " +
                         std::to_string(code) + ").");
    it = started_.erase(it);
  }
  return failures;
}

std::string FindInstallationFile(const std::string& name) {
  for (const std::string& folder : {kx::GetExamplesDir(), kx::GetDriversDir(), kx::GetDevicesDir()}) {
    const auto found = plat::FindPathIgnoringCase(plat::JoinPath(folder, name));
    if (found && plat::FileExists(*found)) return *found;
  }
  return "";
}

bool ShowFileInNotepad(const std::string& name, const FileOpener& opener) {
  const std::string path = FindInstallationFile(name);
  std::string error;
  // An empty path skips the opener, and the opener's error text is dropped.
  return !path.empty() && opener(path, error);
}

}  // namespace vixc
