#pragma once
// Builds of programs of several units, the same for every host (the IDE's
// Build, the command-line compiler's BUILD=): which units a project has,
// which of them are out of date, and the unit objects to link.
#include <string>
#include <vector>

namespace kx {

struct BuildFileLists {
  std::string hexName;               // the project's HEX file, relative to its folder
  std::vector<std::string> compile;  // the ".c" files to compile, in unit order
  std::vector<std::string> units;    // base names, relative to the project folder
  std::vector<std::string> objects;  // the ".o" files to link, in project order
};
// The lists of a project file (or of a program's ".sym" "Imported Files:");
// `force` compiles every unit.
BuildFileLists GetBuildFileLists(const std::string& file, bool force);
// The lists of a build list file: one unit source a line. One line is a
// whole program (up to date with its ".sym" and ".hex"); more lines are units
// (up to date with their ".osym" and ".o") linked into the list's HEX file.
// A missing file gives empty lists.
BuildFileLists ReadBuildListFile(const std::string& file);
// The newest modification time of the sources a symbol file's "Project
// Files:" lists (" (link)" entries and missing files left out); 0 with none.
double NewestProjectFileTime(const std::string& symbolFile);
// The link text of a build: "LINK=" + HEX + "=" + the objects joined by ','.
std::string LinkText(const BuildFileLists& lists);
// The path without the extension of its file name, whatever it is.
std::string StripFileExtension(const std::string& path);
// Whether an error-file line is an error: it begins with '*' or with "Error".
bool IsErrorLine(const std::string& line);
// The unit entries of a project file's [Units] section, as written.
std::vector<std::string> ProjectUnitEntries(const std::string& projectFile);

}  // namespace kx
