#pragma once
// Builds of projects of several units without windows: the unit lists and
// the out-of-date rule (shared with the command-line compiler) and the
// output files Clean may delete.
#include <string>
#include <vector>

#include "project_build.h"

namespace shell {

using kx::BuildFileLists;
using kx::GetBuildFileLists;
using kx::LinkText;
using kx::NewestProjectFileTime;

// The output files Clean deletes: the "Output Files:" entries of the
// project's ".sym" that are regular files inside the project's folder and
// are not sources (".c", ".h", ".pjt"), as full paths.
std::vector<std::string> CleanableOutputFiles(const std::string& projectDir, const std::string& projectName);

}  // namespace shell
