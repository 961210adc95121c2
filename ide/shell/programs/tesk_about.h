#pragma once
// What the About box shows, and the small services of program paths and
// system error texts.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

struct AboutContent {
  std::string title;
  std::vector<std::pair<std::string, std::string>> rows;  // "IDE" first, then the compilers
  std::vector<std::string> notices;
};
// `versionOf` answers the version of an installed compiler library by its
// table index, false for one that is not installed.
AboutContent AboutBox(const std::string& programPath, const std::string& ideVersion, int year,
                      const std::function<bool(int index, std::string& version)>& versionOf);
// Pixel rows of the About box: the IDE row at 117, compiler k at 117 + 16·k.
constexpr int kAboutIdeRowTop = 117, kAboutRowStep = 16;

// The update tool, and the two wizards (found ignoring case in their folder).
std::string DownloadToolPath();
std::string WizardPath();
std::string Wizard24Path();
// The system's text of an error code, empty when it has none.
std::string GetSystemErrorText(int code);

}  // namespace shell
