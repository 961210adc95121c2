/*
 * Builds the path of a driver library and of the error file; neither result shows that the file
 * exists.
 */
#include "icddirs.h"

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace icd {

std::string DriverLibraryPath(const std::string& name) {
  const std::string lower = plat::LowerCase(plat::Trim(name));
  const std::string debug = kx::GetDebugDir();
  std::string path = debug.empty() ? kx::GetDllDir() + lower + ".so" : debug + lower + "/" + lower + ".so";
  // Without a match on disk, the path comes back as built.
  return plat::FindPathIgnoringCase(path).value_or(path);
}

std::string ErrorFileName() { return kx::DefaultUserDataDir() + "error.txt"; }

}  // namespace icd
