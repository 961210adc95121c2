#pragma once
// The programs feature's installer: every main window made afterwards gets
// the commands of the programs the IDE starts, the About box and the help
// commands (help_feature.h), the file associations, the COD and COFF dump
// views, and the places bar and update tool of its start and end.

namespace shell_qt {

void InstallPrograms();

}  // namespace shell_qt
