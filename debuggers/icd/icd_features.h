#pragma once
// What icd installs when a user is there to answer its windows. icd's main
// and the tests of its windows call these same functions, so that a
// feature the program has is a feature the tests see.
namespace icd {
class IcdWindows;
class TIcdProgram;
}  // namespace icd

namespace icdui {

class AdvancedWindow;
class ControlWindow;

// The windows that show the core's messages and questions (the program's
// own, or a test's), and the troubleshooting wizard and verification
// results it shares with the IDE.
void InstallFeatures(icd::IcdWindows& windows);
// Takes them out again: the core writes its messages to stderr.
void RemoveFeatures();

// The main window's commands that open a window of their own: Advanced
// (`advanced`) and Production Test (on the program's drivers and port).
void InstallWindowCommands(icd::TIcdProgram& program, ControlWindow& main, AdvancedWindow& advanced);

}  // namespace icdui
