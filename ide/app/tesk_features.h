#pragma once
// What the IDE installs before it makes its main window. tesk's main and
// the tests that make the main window call these same functions, so that a
// feature the program has is a feature the tests see.

namespace tesk {

// The shell's own features, which every main window made afterwards gets:
// the programs it starts, the build road, the project, the navigator and
// the search.
void InstallShellFeatures();

// Everything tesk installs: the Qt services, the debugger's and the tool
// dialogs' hooks and commands, and the shell's features.
void InstallFeatures();

}  // namespace tesk
