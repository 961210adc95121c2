#pragma once
// The register header generator "Generate Register Defines": a C header of
// #byte, #word and #bit identifiers for the part shown in the register
// frame, made from its grid as displayed, so edited names appear in it.
#include <string>
#include <utility>
#include <vector>

#include "mvsfr.h"

namespace mv {

// Where a header goes unless the user browses elsewhere: the projects folder
// of the settings file (tesk.ini [teskform] project_dir) when it exists,
// else the home folder.
std::string DefaultHeaderFolder(const std::string& settingsFile);

class HeaderGenerator {
 public:
  // The dialog's controls, with their defaults.
  std::string ofile;
  bool dobyte = true, dobit = true, combine = true, bitwantsbyte = false;
  std::string prefixbyte = "MCU_", prefixbit = "MCU_";
  std::vector<std::pair<std::string, bool>> cats;  // full category, checked

  // Prepares the dialog for the frame's part: the file name in `folder`
  // and the groups.
  void MakeIncludeFile(const RegisterFrame& frame, const std::string& folder);
  // The browse button: a save dialog at the file named now; the chosen one
  // (".h" added to a name without an extension) replaces it.
  void Browse();
  // The header's lines for the frame's grid, ended by CR LF.
  std::string Text(const RegisterFrame& frame) const;
  // "Generate": asks before replacing an existing file, then writes through
  // a temporary file and a rename. False (the dialog stays open) when not
  // written; `error` holds the reason unless the user declined.
  bool Generate(const RegisterFrame& frame, std::string& error) const;

 private:
  static std::string CategoryOfRow(const RegisterFrame& frame, const RegisterRow& row);
  bool Checked(const std::string& category) const;
};

}  // namespace mv
