#pragma once
// What the IDE leaves for outside tools before they start: the project's
// part in the project file, an MPLAB project file made from a template,
// and the emulator's settings file.
#include <cstdint>
#include <functional>
#include <string>

namespace tools {

std::string ByteToHex(uint8_t value);   // two upper-case digits
std::string WordToHex(uint16_t value);  // four, high byte first

struct HandOffPart {
  std::string name;
  uint16_t deviceId = 0;
  char familyLetter = '?';
};
// The part's device id and family from the device database; false when
// the part is unknown.
bool FindHandOffPart(const std::string& part, HandOffPart& out);

// [PROJECT] Processor ("0x" + four digits) and Processor_Text; a missing
// or read-only project file is left alone (false, nothing reported).
bool WriteProjectProcessor(const std::string& projectFile, const HandOffPart& part);

// One template line with its macros (%E %F %I %O %P %S; others removed).
std::string ExpandMcpLine(std::string line, const std::string& name, const std::string& ext,
                          const std::string& includePath, const HandOffPart& part);
// `name` (cut at its first ".") + ".MCP" from `templateFile`, lines and
// values kept whole. An existing file is never overwritten (true, nothing
// written); a template that cannot be read leaves an empty file. False
// with `error` naming the file that could not be written.
bool WriteMplabProjectFromTemplate(std::string name, const std::string& ext, const std::string& includePath,
                                   const HandOffPart& part, const std::string& templateFile, std::string& error);

// The emulator's settings for the project, in `iniFile`.
bool WriteIcePicSettings(const std::string& iniFile, const std::string& projectBase, std::string& error);

// Where the hand-offs of a tool run find what they need.
struct HandOffSettings {
  std::string mplabFolder;   // the MPLAB folder the setup recorded; empty: none
  std::string vixcProgram;   // the command-line front end, run with "+SETUP"
  std::string templateFile;  // the MPLAB project template, DEFAULT.MCP
  std::string includePath;   // the project's ";"-separated include folders
  std::string emulatorFile;  // the emulator's settings file
  std::function<std::string()> part;  // the project's part, asked only when needed
};

// The tesk.ini key that names the emulator's settings file, and its
// default in the user's settings folder `userDataDir`.
constexpr const char* kEmulatorSection = "Tools";
constexpr const char* kEmulatorKey = "EmulatorSettingsFile";
std::string EmulatorSettingsFile(const std::string& settingsFile, const std::string& userDataDir);

// With the MPLAB folder recorded: the part in `projectBase`.pjt; without
// it: the setup ("+SETUP") runs and is waited for, the project file is
// left alone.
bool MplabToolHandOff(const std::string& projectBase, const HandOffSettings& settings, std::string& error);
// `projectBase`.MCP from the template.
bool MplabCoreHandOff(const std::string& projectBase, const HandOffSettings& settings, std::string& error);

// What a tool leaves before it starts, with a project open: a title with
// "MPLAB" gets the MPLAB project (a command with "DLLS" or "CORE") or the
// part in the project file; a command with "ICEPIC32" gets the emulator's
// settings. Names match ignoring case. False with `error` when a file
// could not be written or the setup could not run.
bool RunToolHandOffs(const std::string& title, const std::string& command, const std::string& projectBase,
                     const HandOffSettings& settings, std::string& error);

}  // namespace tools
