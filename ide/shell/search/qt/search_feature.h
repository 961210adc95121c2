#pragma once
// The search commands and the macro recorder in the main window.
namespace shell_qt {

// The search installer: every main window made afterwards gets the search
// bar and its commands (Find, Find Next at the cursor, the search text), the
// macro recorder's commands, and the Find in Files dialog the tool dialogs
// make for it.
void InstallSearch();

}  // namespace shell_qt
