// The shell's half of tesk_features.h, in a file of its own so that the
// shell's tests take the shell's features without the debugger and the
// tool dialogs.
#include "tesk_features.h"

#include "build_feature.h"
#include "navigator_feature.h"
#include "programs_feature.h"
#include "project_feature.h"
#include "search_feature.h"

namespace tesk {

void InstallShellFeatures() {
  shell_qt::InstallPrograms();
  shell_qt::InstallBuild();
  shell_qt::InstallProject();
  shell_qt::InstallNavigator();
  shell_qt::InstallSearch();
}

}  // namespace tesk
