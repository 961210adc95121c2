#pragma once
// The project navigator in the main window.
namespace shell_qt {

class Tfteskmain;
class Tftesknavigate;

// The navigator installer: every main window made afterwards gets the
// navigator's panel with its trees, the commands that show its pages, the
// Compile button's unit pop-up, and lends the navigator to the window and
// the project's commands (FeatureHooks::Navigator).
void InstallNavigator();

// The navigator of a main window made after InstallNavigator, none before.
Tftesknavigate* NavigatorOf(Tfteskmain& main);

}  // namespace shell_qt
