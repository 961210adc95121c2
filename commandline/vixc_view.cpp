#include "vixc_view.h"

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace vixc {

bool OpenWithDesktop(const std::string& path, std::string& error) {
  plat::Process viewer;
  if (viewer.Start("xdg-open", {path})) return true;
  error = viewer.Error();
  return false;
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
  return !path.empty() && opener(path, error);
}

}  // namespace vixc
