#pragma once
// The control program's target and programming settings, announced to the
// windows that show them. Windows register as listeners; each change calls
// them in registration order, and loading and saving the settings is
// handed to them, each with its own keys in the section given.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace icd {

class ITargetStateListener {
 public:
  virtual ~ITargetStateListener() = default;
  virtual void RunningChanged(bool /*running*/) {}
  virtual void ErrorTextChanged(const std::string& /*text*/) {}
  virtual void LoadSettings(plat::IniFile& /*settings*/, const std::string& /*section*/) {}
  virtual void SaveSettings(plat::IniFile& /*settings*/, const std::string& /*section*/) {}
  virtual void WarningOptionsChanged() {}
  virtual void ModeOptionsChanged() {}
  virtual void PictureOptionsChanged() {}
  virtual void TargetTypeChanged() {}
};

// Erase modes and burn-mode bits.
enum : uint8_t { kBulkErase = 0, kEraseWhenNeeded = 1, kNoErase = 2 };
enum : uint8_t { kBurnProgram = 1, kBurnEeprom = 2, kBurnConfiguration = 4, kBurnAll = 7 };

class TTargetState {
 public:
  // The program's one object, made on first use.
  static TTargetState& Instance();

  // Appends the listener and at once tells it whether the target runs.
  // Listeners are not owned; the program keeps them until ClearListeners.
  void AddListener(ITargetStateListener* listener);
  void ClearListeners() { listeners_.clear(); }
  void LoadSettings(plat::IniFile& settings, const std::string& section);
  void SaveSettings(plat::IniFile& settings, const std::string& section);

  bool Running() const { return running_; }
  const std::string& ErrorText() const { return errorText_; }
  bool DriverWarnings() const { return driverWarnings_; }
  uint8_t FirmwareChoice() const { return firmwareChoice_; }
  bool ProgramModeNormal() const { return programModeNormal_; }
  uint8_t EraseMode() const { return eraseMode_; }
  bool LowVoltageWarning() const { return lowVoltageWarning_; }
  bool ShowCompleteMessage() const { return showCompleteMessage_; }
  bool MessageVisible() const { return messageVisible_; }
  const std::string& PictureFile() const { return pictureFile_; }
  int MessageX() const { return messageX_; }
  int MessageY() const { return messageY_; }
  const std::string& MessageText() const { return messageText_; }
  uint8_t TargetType() const { return targetType_; }

  // Notify only when the value changes.
  void SetRunning(bool value);
  void SetErrorText(const std::string& value);
  void SetPictureFile(const std::string& value);
  void SetMessagePosition(int x, int y);
  void SetMessageText(const std::string& value);
  void SetMessageVisible(bool value);
  // Notify on every call.
  void SetDriverWarnings(bool value);
  void SetFirmwareChoice(uint8_t value);
  void SetLowVoltageWarning(bool value);
  void SetShowCompleteMessage(bool value);
  void SetEraseMode(uint8_t value);
  void SetProgramMode(bool normal);
  void SetTargetType(uint8_t value);

  // The memories a download writes; set directly, without notification.
  uint8_t BurnMode = 0;

 private:
  template <typename F>
  void Notify(F call);

  bool running_ = false;
  std::string errorText_;
  std::vector<ITargetStateListener*> listeners_;
  bool driverWarnings_ = false;
  uint8_t firmwareChoice_ = 0;
  bool programModeNormal_ = false;
  uint8_t eraseMode_ = 0;
  bool lowVoltageWarning_ = false;
  bool showCompleteMessage_ = false;
  bool messageVisible_ = false;
  std::string pictureFile_;
  int messageX_ = 0;
  int messageY_ = 0;
  std::string messageText_;
  uint8_t targetType_ = 0;
};

}  // namespace icd
