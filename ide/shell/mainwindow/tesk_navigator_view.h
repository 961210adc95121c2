#pragma once
// The project navigator as the main window and the project's commands see
// it; the navigator's installer lends it through the window's FeatureHooks.
#include <string>

namespace plat {
class IniFile;
}

namespace shell {

class NavigatorView {
 public:
  enum Page { kFilesPage = 0, kProjectsPage = 1, kIdentifiersPage = 2 };
  virtual ~NavigatorView() = default;
  // The files tree read again for a project base (folder + name).
  virtual void RefreshProjectTree(const std::string& projectBase) = 0;
  virtual void ClearTrees() = 0;
  virtual void NoteRecentProject(const std::string& projectFile) = 0;
  // Takes a new main unit; the identifiers are read again when it or the
  // project base changed.
  virtual void SetMainUnit(const std::string& mainUnit, const std::string& projectBase) = 0;
  // The page shown, -1 while the navigator is hidden.
  virtual int ShownPage() const = 0;
  // A file's number among the project's sources, -1 when absent.
  virtual int FileNumber(const std::string& file) const = 0;
  virtual void SaveProjectList(plat::IniFile& settings) const = 0;
};

}  // namespace shell
