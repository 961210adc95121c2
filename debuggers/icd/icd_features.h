#pragma once
// What icd installs when a user is there to answer its windows. icd's main
// and the tests of its windows call these same functions, so that a
// feature the program has is a feature the tests see.
namespace icd {
class IcdWindows;
}

namespace icdui {

// The windows that show the core's messages and questions (the program's
// own, or a test's), and the troubleshooting wizard and verification
// results it shares with the IDE.
void InstallFeatures(icd::IcdWindows& windows);
// Takes them out again: the core writes its messages to stderr.
void RemoveFeatures();

}  // namespace icdui
