/*
 * Keeps the target's device name in an ini file and copies one debugger's stored option values
 * from its section into an option list.
 */
#include "debug_settings.h"

#include "platform/text.h"

namespace dbg {

namespace {
constexpr const char* kTargetSection = "Target.Information";
constexpr const char* kDeviceKey = "Device.Name";
}  // namespace

std::string TDebugSettingsFile::GetDeviceName() { return ini_.ReadString(kTargetSection, kDeviceKey, ""); }

void TDebugSettingsFile::SetDeviceName(const std::string& name) { ini_.WriteString(kTargetSection, kDeviceKey, name); }

std::string TDebugSettingsFile::SectionName(const std::string& name) { return plat::ReplaceAll(name, " ", "_"); }

// The name is trimmed before its blanks turn into underscores, so " My Driver " reads section
// "My_Driver". Keys that match no option are ignored, and options without a key keep their value.
void TDebugSettingsFile::LoadOptions(TdebugOptionList& options) {
  const std::string section = SectionName(plat::Trim(debuggerName_));
  for (const auto& [key, value] : ini_.ReadSectionValues(section)) {
    const int index = FindDebugOption(options, key);
    if (index >= 0) SetDebugOptionValue(options, index, value);
  }
}

TTeskSuiteSettingsIni::TTeskSuiteSettingsIni(const std::string& iniFileName, const std::string& debuggerName)
    : ini_(iniFileName), debug_(std::make_unique<TDebugSettingsFile>(ini_, debuggerName)) {}

IDebugSettings& TTeskSuiteSettingsIni::GetDebugSettings() {
  IDebugSettings* settings = DebugSettingsObject();
  if (!settings) throw std::runtime_error("No Support for settings");
  return *settings;
}

}  // namespace dbg
