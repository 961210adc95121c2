#pragma once
// Showing a file of the installation in the desktop's viewer.
#include <functional>
#include <string>

namespace vixc {

// Hands a file to the desktop's viewer; false with `error` set on failure.
using FileOpener = std::function<bool(const std::string& path, std::string& error)>;
// xdg-open with the path as its one argument, no shell.
bool OpenWithDesktop(const std::string& path, std::string& error);

// The file `name` found first in the examples, drivers or devices folder;
// "" when none holds it.
std::string FindInstallationFile(const std::string& name);
// Opens that file with `opener`; false when none holds it or the viewer
// could not start.
bool ShowFileInNotepad(const std::string& name, const FileOpener& opener);

}  // namespace vixc
