#pragma once
// What the IDE leaves for outside tools before they start: the project's
// part in the project file, an MPLAB project file made from a template,
// and the emulator's settings file.
#include <cstdint>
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

}  // namespace tools
