/*
 * Keeps a project's units as the keys 1 to Count of one ini section. Adding appends behind the
 * last number, while removing reads the whole list and writes the remaining entries back, numbered
 * from 1 again. Paths are made relative to the project's folder both when stored and when
 * compared, so an absolute and a relative name of one file match.
 */
#include "projectfileu.h"

#include <algorithm>
#include <vector>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kx {

namespace {

constexpr const char* kUnits = "Units";

// Cuts at the last blank when the entry ends in ')': "main.c (main)" gives "main.c".
std::string WithoutRemark(std::string entry) {
  if (!entry.empty() && entry.back() == ')') {
    size_t blank = entry.rfind(' ');
    if (blank != std::string::npos) entry.erase(blank);
  }
  return entry;
}

std::string WithoutExtension(const std::string& path) {
  std::string ext = FileExtOf(path);
  // The extra 1 is the dot; a name ending in a bare dot, such as "a.", loses it too.
  return ext.empty() && (path.empty() || path.back() != '.') ? path : path.substr(0, path.size() - ext.size() - 1);
}

}  // namespace

TprojectIni::TprojectIni(std::string_view projectFile)
    : plat::IniFile(plat::FullPath(plat::ToInternalPath(projectFile))), folder_(plat::FolderOf(FileName())) {}

int TprojectIni::UnitCount() const {
  // The clamp works on long long, so a huge Count is limited before it is narrowed to int.
  return static_cast<int>(std::clamp<long long>(ReadInteger(kUnits, "Count", 0), 0, kMostProjectUnits));
}

std::string TprojectIni::GetUnit(int n) const { return ReadString(kUnits, std::to_string(n), ""); }

bool TprojectIni::GetLink() const { return ReadBool(kUnits, "Link", false); }

std::string TprojectIni::RelativePath(std::string_view path) const {
  std::string p = plat::ToInternalPath(path);
  return plat::IsAbsolutePath(p) ? plat::RelativePath(p, folder_) : p;
}

// There is no check for duplicates: a file added twice has two entries, and RemoveUnit drops both.
void TprojectIni::AddUnit(std::string_view file) {
  int n = UnitCount();
  WriteInteger(kUnits, "Count", n + 1);
  WriteString(kUnits, std::to_string(n + 1), RelativePath(file));
}

void TprojectIni::RemoveUnit(std::string_view file) {
  const std::string target = WithoutExtension(RelativePath(file));
  std::vector<std::string> kept;
  for (int i = 1, n = UnitCount(); i <= n; ++i) {
    std::string entry = GetUnit(i);
    std::string path = WithoutExtension(RelativePath(WithoutRemark(entry)));
    // Case, extension and remark are ignored in the comparison, but the entry is kept exactly as
    // written.
    if (!plat::EqualsIgnoreCase(path, target)) kept.push_back(entry);
  }
  SetAutoSave(false);
  WriteInteger(kUnits, "Count", static_cast<long long>(kept.size()));
  // Keys above the new Count are not deleted; readers stop at Count.
  for (size_t i = 0; i < kept.size(); ++i) WriteString(kUnits, std::to_string(i + 1), kept[i]);
  SetAutoSave(true);
  UpdateFile();
}

}  // namespace kx
