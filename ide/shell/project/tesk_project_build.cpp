#include "tesk_project_build.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projectfileu.h"
#include "tesk_project.h"

namespace shell {

namespace {

std::string Base(const std::string& name) {
  std::string n = plat::ToInternalPath(name);
  kx::StripKnownExtension(n);
  return n;
}

double FileTime(const std::string& path) { return plat::FileModificationTime(path).value_or(0); }

// The trimmed lines after `head` up to the first empty one.
std::vector<std::string> Block(const std::string& path, std::string_view head) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> block;
  bool in = false;
  for (std::string line; std::getline(file, line);) {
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

bool UpToDate(const std::string& unit, const char* symbolExt, const char* outputExt, bool force) {
  const std::string symbols = unit + symbolExt;
  return !force && plat::FileExists(symbols) && plat::FileExists(unit + outputExt) &&
         FileTime(symbols) >= NewestProjectFileTime(symbols);
}

}  // namespace

double NewestProjectFileTime(const std::string& symbolFile) {
  double newest = 0;
  for (const std::string& entry : Block(symbolFile, "Project Files:")) {
    if (entry.find(" (link)") != std::string::npos) continue;
    const std::string path = plat::IsAbsolutePath(plat::ToInternalPath(entry))
                                 ? plat::ToInternalPath(entry)
                                 : plat::JoinPath(plat::FolderOf(symbolFile), plat::ToInternalPath(entry));
    if (plat::FileExists(path)) newest = std::max(newest, FileTime(path));
  }
  return newest;
}

BuildFileLists GetBuildFileLists(const std::string& file, bool force) {
  BuildFileLists r;
  const std::string base = Base(file);
  const std::string folder = plat::FolderOf(base);
  auto full = [&folder](const std::string& unit) {
    return plat::IsAbsolutePath(unit) ? unit : plat::JoinPath(folder, unit);
  };
  const bool fromProject = plat::FileExists(base + ".pjt");
  if (fromProject) {
    const bool link = kx::TprojectIni(base + ".pjt").GetLink();
    for (const std::string& unitEntry : ProjectUnitEntries(base + ".pjt")) {
      std::string entry = plat::Trim(unitEntry);
      if (entry.empty()) continue;
      const bool main = entry.find(" (main)") != std::string::npos;
      entry = plat::Trim(plat::ReplaceAll(plat::ReplaceAll(entry, " (main)", ""), " (#import)", ""));
      const std::string unit = Base(entry);
      if (!main || link) r.objects.push_back(unit + ".o");
      r.units.push_back(unit);
    }
  } else {
    r.units.push_back(plat::NameOf(base));
    if (plat::FileExists(base + ".sym"))
      for (const std::string& line : Block(base + ".sym", "Imported Files:")) r.units.push_back(Base(line));
  }
  if (r.units.empty()) {
    r.units.push_back(plat::NameOf(base));
    r.compile.push_back(plat::NameOf(base) + ".c");
  } else if (r.units.size() > 1) {
    for (size_t i = 0; i < r.units.size(); ++i) {
      const bool skip = UpToDate(full(r.units[i]), ".osym", ".o", force) && (i > 0 || !r.objects.empty());
      if (!skip) r.compile.push_back(r.units[i] + ".c");
    }
  } else if (!UpToDate(full(r.units[0]), ".sym", ".hex", force)) {
    r.compile.push_back(r.units[0] + ".c");
  }
  r.hexName = plat::NameOf(base) + ".hex";
  return r;
}

std::string LinkText(const BuildFileLists& lists) {
  std::string text = "LINK=" + lists.hexName + "=";
  for (size_t i = 0; i < lists.objects.size(); ++i) text += (i ? "," : "") + lists.objects[i];
  return text;
}

std::vector<std::string> CleanableOutputFiles(const std::string& projectDir, const std::string& projectName) {
  std::vector<std::string> files;
  std::error_code ec;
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
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) files.push_back(path);
  }
  return files;
}

}  // namespace shell
