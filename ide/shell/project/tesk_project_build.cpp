/*
 * Chooses the files a Clean may delete, starting from the output list in the project's ".sym".
 * Each entry is resolved to its real folder and then has to pass tests on place, extension and
 * file type; nothing is deleted here.
 */
#include "tesk_project_build.h"

#include <filesystem>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tesk_project.h"

namespace shell {

std::vector<std::string> CleanableOutputFiles(const std::string& projectDir, const std::string& projectName) {
  std::vector<std::string> files;
  std::error_code ec;
  // The trailing slash matters for the prefix test below: "/p/app/" does not match
  // "/p/app2/x.hex", while "/p/app" would.
  const std::string folder = plat::WithTrailingSlash(std::filesystem::weakly_canonical(projectDir, ec).string());
  for (const std::string& entry : ReadOutputFileList(projectDir + projectName, true)) {
    const std::filesystem::path named = plat::JoinPath(folder, plat::ToInternalPath(entry));
    // The real folder of the entry, so that neither ".." nor a linked
    // folder leads outside the project.
    const std::string path =
        plat::WithTrailingSlash(std::filesystem::weakly_canonical(named.parent_path(), ec).string()) +
        named.filename().string();
    const std::string ext = plat::LowerCase(kx::FileExtOf(path));
    if (!path.starts_with(folder) || ext == "c" || ext == "h" || ext == "pjt") continue;
    // symlink_status does not follow a link, so an entry that is itself a link is left out.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) files.push_back(path);
  }
  return files;
}

}  // namespace shell
