#pragma once
// Builds of projects of several units without windows: which units a
// project has, which of them are out of date, the unit objects to link,
// and the output files Clean may delete.
#include <string>
#include <vector>

namespace shell {

struct BuildFileLists {
  std::string hexName;               // the project's HEX file, relative to its folder
  std::vector<std::string> compile;  // the ".c" files to compile, in unit order
  std::vector<std::string> units;    // base names, relative to the project folder
  std::vector<std::string> objects;  // the ".o" files to link, in project order
};
// The lists of a project file (or of a program's ".sym" "Imported Files:");
// `force` compiles every unit.
BuildFileLists GetBuildFileLists(const std::string& file, bool force);
// The newest modification time of the sources a symbol file's "Project
// Files:" lists (" (link)" entries and missing files left out); 0 with none.
double NewestProjectFileTime(const std::string& symbolFile);
// The link text of a build: "LINK=" + HEX + "=" + the objects joined by ','.
std::string LinkText(const BuildFileLists& lists);

// The output files Clean deletes: the "Output Files:" entries of the
// project's ".sym" that are regular files inside the project's folder and
// are not sources (".c", ".h", ".pjt"), as full paths.
std::vector<std::string> CleanableOutputFiles(const std::string& projectDir, const std::string& projectName);

}  // namespace shell
