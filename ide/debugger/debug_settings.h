#pragma once
// The debugger front end's stored settings, reached through two small
// interfaces: ISuiteSettings hands out the debugger settings, and
// IDebugSettings reads and writes the part last connected and loads one
// debugger's stored option values. The implementation keeps both in tesk.ini.
// The objects are owned and freed by whoever created them; an interface
// reference obtained from one is valid only while its owner lives.
#include <memory>
#include <string>

#include "dbg_proxy.h"
#include "platform/ini_file.h"

namespace dbg {

class IDebugSettings {
 public:
  virtual ~IDebugSettings() = default;
  virtual std::string GetDeviceName() = 0;
  virtual void SetDeviceName(const std::string& name) = 0;  // IniFileError when the write fails
  // The name with every blank replaced by "_".
  virtual std::string SectionName(const std::string& name) = 0;
  // Assigns the stored value of every option the debugger's section names.
  virtual void LoadOptions(TdebugOptionList& options) = 0;
};

class ISuiteSettings {
 public:
  virtual ~ISuiteSettings() = default;
  // The debugger settings; std::runtime_error "No Support for settings" when
  // the settings object offers none.
  virtual IDebugSettings& GetDebugSettings() = 0;
};

// The debugger settings on an ini file borrowed from its owner.
class TDebugSettingsFile : public IDebugSettings {
 public:
  TDebugSettingsFile(plat::IniFile& ini, std::string debuggerName)
      : ini_(ini), debuggerName_(std::move(debuggerName)) {}
  std::string GetDeviceName() override;
  void SetDeviceName(const std::string& name) override;
  std::string SectionName(const std::string& name) override;
  void LoadOptions(TdebugOptionList& options) override;

 private:
  plat::IniFile& ini_;
  std::string debuggerName_;
};

// The suite's settings in tesk.ini (or another ini file).
class TTeskSuiteSettingsIni : public ISuiteSettings {
 public:
  TTeskSuiteSettingsIni(const std::string& iniFileName, const std::string& debuggerName);
  IDebugSettings& GetDebugSettings() override;

 protected:
  // The settings object handed out; none for a subclass that offers none.
  virtual IDebugSettings* DebugSettingsObject() { return debug_.get(); }

 private:
  // Declared first so that it is freed last, after the debug settings.
  plat::IniFile ini_;
  std::unique_ptr<TDebugSettingsFile> debug_;
};

}  // namespace dbg
