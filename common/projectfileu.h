#pragma once
// The unit list of a project file (.pjt): section [Units] with Count, the
// entries 1..n (paths relative to the project file's folder, perhaps with a
// " (remark)") and Link.
#include <string>
#include <string_view>

#include "platform/ini_file.h"

namespace kx {

// More units than this in a project file's [Units] Count is a damaged file.
constexpr int kMostProjectUnits = 1000000;

class TprojectIni : public plat::IniFile {
 public:
  explicit TprojectIni(std::string_view projectFile);

  int UnitCount() const;  // held to 0..kMostProjectUnits
  std::string GetUnit(int n) const;
  void AddUnit(std::string_view file);
  void RemoveUnit(std::string_view file);
  bool GetLink() const;
  // Kept for the callers that announce a unit list; writes nothing.
  void SetLink(bool) {}
  std::string RelativePath(std::string_view path) const;

 private:
  std::string folder_;
};

}  // namespace kx
