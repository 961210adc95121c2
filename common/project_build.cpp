/*
 * Works out which units of a program have to be compiled again and which objects are linked,
 * starting from a project file, a symbol file or a list file. Entries are reduced to base names;
 * these are joined to the project's folder only for the checks on disk and go into the result as
 * they are. A unit is current when its symbol and output files exist and the symbol file is not
 * older than the newest source it lists. LinkText then turns a finished result into the text for
 * the linking step.
 */
#include "project_build.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projectfileu.h"

namespace kx {

namespace {

std::string Base(const std::string& name) {
  std::string n = plat::ToInternalPath(name);
  StripKnownExtension(n);
  return n;
}

// A file whose time cannot be read counts as 0, older than any real file.
double FileTime(const std::string& path) { return plat::FileModificationTime(path).value_or(0); }

// The trimmed lines after `head` up to the first empty one.
std::vector<std::string> Block(const std::string& path, std::string_view head) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> block;
  bool in = false;
  for (std::string line; std::getline(file, line);) {
    // Trimming also removes the '\r' that binary reading leaves on CR LF lines; without it neither
    // the head nor the empty line that ends the block would be recognised.
    line = plat::Trim(line);
    if (!in) {
      in = line == head;
      continue;
    }
    if (line.empty()) break;
    block.push_back(line);
  }
  return block;
}

// Only the symbol file's time is compared; the output file just has to exist. With the symbols at
// time 100, sources at 90 and 100 leave the unit current, while one at 101 makes it stale. If no
// listed source is found the newest time is 0, and the unit counts as current.
bool UpToDate(const std::string& unit, const char* symbolExt, const char* outputExt, bool force) {
  const std::string symbols = unit + symbolExt;
  return !force && plat::FileExists(symbols) && plat::FileExists(unit + outputExt) &&
         FileTime(symbols) >= NewestProjectFileTime(symbols);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return plat::IsAbsolutePath(name) ? name : plat::JoinPath(folder, name);
}

}  // namespace

double NewestProjectFileTime(const std::string& symbolFile) {
  double newest = 0;
  for (const std::string& entry : Block(symbolFile, "Project Files:")) {
    if (entry.find(" (link)") != std::string::npos) continue;
    // Entries are relative to the folder of the symbol file, not to the working directory.
    const std::string path = InFolder(plat::FolderOf(symbolFile), plat::ToInternalPath(entry));
    if (plat::FileExists(path)) newest = std::max(newest, FileTime(path));
  }
  return newest;
}

std::vector<std::string> ProjectUnitEntries(const std::string& projectFile) {
  const TprojectIni ini(projectFile);
  // The section is read once: looking up each numbered key on its own
  // would be quadratic in the number of units.
  std::unordered_map<std::string, std::string> entries;
  // When a key occurs twice, emplace keeps the first value.
  for (auto& [key, value] : ini.ReadSectionValues("Units")) entries.emplace(std::move(key), std::move(value));
  // The number of keys read limits the loop, so a Count of 1000000 over three keys costs three
  // rounds. Numbers that are missing or have an empty value are passed over, and the rest keep
  // their numeric order.
  const long long count = std::min<long long>(ini.UnitCount(), (long long)entries.size());
  std::vector<std::string> units;
  for (long long i = 1; i <= count; ++i)
    if (const auto entry = entries.find(std::to_string(i)); entry != entries.end() && !entry->second.empty())
      units.push_back(std::move(entry->second));
  return units;
}

BuildFileLists GetBuildFileLists(const std::string& file, bool force) {
  BuildFileLists r;
  const std::string base = Base(file);
  const std::string folder = plat::FolderOf(base);
  const bool fromProject = plat::FileExists(base + ".pjt");
  if (fromProject) {
    const bool link = TprojectIni(base + ".pjt").GetLink();
    for (const std::string& unitEntry : ProjectUnitEntries(base + ".pjt")) {
      std::string entry = plat::Trim(unitEntry);
      if (entry.empty()) continue;
      const bool main = entry.find(" (main)") != std::string::npos;
      // The marks come off before Base is called, so that the extension is at the end of the name:
      // "main.c (main)" becomes "main.c".
      entry = plat::Trim(plat::ReplaceAll(plat::ReplaceAll(entry, " (main)", ""), " (#import)", ""));
      const std::string unit = Base(entry);
      // With Link off, the main unit is still listed and compiled, but its object is not linked.
      if (!main || link) r.objects.push_back(unit + ".o");
      r.units.push_back(unit);
    }
  } else {
    // Without a project file the program itself is the first unit, followed by the files its last
    // symbol file says it imported.
    r.units.push_back(plat::NameOf(base));
    if (plat::FileExists(base + ".sym"))
      for (const std::string& line : Block(base + ".sym", "Imported Files:")) r.units.push_back(Base(line));
  }
  if (r.units.empty()) {
    // Reached when a project file has no usable entries: the program alone is compiled, whatever
    // the file times are.
    r.units.push_back(plat::NameOf(base));
    r.compile.push_back(plat::NameOf(base) + ".c");
  } else if (r.units.size() > 1) {
    for (size_t i = 0; i < r.units.size(); ++i) {
      // The first unit may be skipped only if there are objects to link. Without a project file
      // there are none, so a program with two current imports still gets its own ".c" compiled,
      // and nothing else.
      const bool skip = UpToDate(InFolder(folder, r.units[i]), ".osym", ".o", force) && (i > 0 || !r.objects.empty());
      if (!skip) r.compile.push_back(r.units[i] + ".c");
    }
  } else if (!UpToDate(InFolder(folder, r.units[0]), ".sym", ".hex", force)) {
    r.compile.push_back(r.units[0] + ".c");
  }
  r.hexName = plat::NameOf(base) + ".hex";
  return r;
}

BuildFileLists ReadBuildListFile(const std::string& file) {
  BuildFileLists r;
  std::ifstream list(file, std::ios::binary);
  if (!list) return r;
  for (std::string line; std::getline(list, line);)
    if (line = plat::Trim(line); !line.empty()) r.units.push_back(Base(line));
  const std::string folder = plat::FolderOf(plat::ToInternalPath(file));
  // A single line is checked as a whole program, but its object is listed all the same.
  const bool program = r.units.size() == 1;
  for (const std::string& unit : r.units) {
    r.objects.push_back(unit + ".o");
    const bool current = program ? UpToDate(InFolder(folder, unit), ".sym", ".hex", false)
                                 : UpToDate(InFolder(folder, unit), ".osym", ".o", false);
    if (!current) r.compile.push_back(unit + ".c");
  }
  r.hexName = plat::NameOf(StripFileExtension(plat::ToInternalPath(file))) + ".hex";
  return r;
}

std::string StripFileExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  // The dot must come after the last slash: "a.b/c.d" gives "a.b/c", while "a.b/c" stays whole.
  // Only '/' counts as a separator, so paths are converted before the call.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}

bool IsErrorLine(const std::string& line) { return !line.empty() && (line[0] == '*' || line.starts_with("Error")); }

std::string LinkText(const BuildFileLists& lists) {
  std::string text = "LINK=" + lists.hexName + "=";
  // Objects a.o and b.o with p.hex give "LINK=p.hex=a.o,b.o"; with no objects the text ends at the
  // second '='.
  for (size_t i = 0; i < lists.objects.size(); ++i) text += (i ? "," : "") + lists.objects[i];
  return text;
}

}  // namespace kx
