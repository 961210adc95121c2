#pragma once
// The installation's folders, the shared settings files, the device
// database file choice and the project folder with its file-name helpers.
// Folder results end with '/'. "directories.ini" in the installation root,
// section [dir], overrides any folder.
#include <string>
#include <string_view>
#include <vector>

#include "platform/com_ports.h"

namespace kx {

std::string GetInstallDir();
std::string DefaultUserDataDir();
std::string GetUserDataDir();
std::string GetExamplesDir();
std::string GetDriversDir();
std::string GetDevicesDir();
std::string GetDllDir();
std::string GetUtilDir();
std::string GetQuandelDir();
std::string GetVixcDir();
std::string GetVoxbarDir();
std::string GetWatchDir();
std::string GetCaldraDir();
std::string GetIdeDir();
std::string GetWizardDir();
std::string GetBrevanDir();
std::string GetDownloadDir();
std::string GetTemplateDir();  // the wizards' code templates
std::string GetDebuggerProfilesDir();
// The "debug" override (a folder of driver builds, one subfolder each), or
// empty when directories.ini does not set it.
std::string GetDebugDir();
std::string GetSettingsFileName();
std::string GetDesktopsFileName();
bool DirectoriesIniFound();
// Serial ports through the settings file's table (platform/com_ports.h),
// so that every program numbers them alike.
std::string GetComPortPath(int number);
std::vector<plat::ComPortEntry> ListComPorts();

// Fills `list` with the paths of the debugger driver libraries.
void ListDebuggerDrivers(std::vector<std::string>& list);

std::string GetDeviceFileName(bool allowUpdate);
std::string GetFamilyDeviceFileName(bool allowUpdate, char familyLetter);
std::string BuildDeviceFileName(bool allowUpdate, std::string_view suffix);

// The current project folder; setting an existing one makes it the
// process's current folder.
void SetProjectDir(std::string_view folder);
const std::string& GetProjectDir();

void StripAnnotation(std::string& name);
void StripKnownExtension(std::string& name);
std::string RelativeFileName(std::string_view name);
std::string RelativeFileWithExt(std::string_view name, std::string_view ext);
std::string FileNameWithExt(std::string_view name, std::string_view ext);
std::string StripFolder(std::string_view path);
std::string FileExtOf(std::string_view path);
std::string LongPathName(std::string_view path);

// Forgets the remembered user data folder, so that it is derived anew.
void ClearUserDataDirCache();
// Forgets every cached folder; the next GetInstallDir starts from
// `programPath` instead of the running program (tests, tools).
void ResetDirs(std::string programPath = "");

}  // namespace kx
