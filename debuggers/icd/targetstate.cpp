/*
 * Keeps the shared settings and passes changes on to the registered listeners. Setters store the
 * new value before they call Notify, so a listener that reads the state back from its callback
 * already sees it. Several settings share one callback without arguments, which leaves the
 * listener to read whichever values it shows.
 */
#include "targetstate.h"

namespace icd {

TTargetState& TTargetState::Instance() {
  static TTargetState state;
  return state;
}

// By index, so that a listener may add another (it is called too) or clear
// the list while it is being told.
template <typename F>
void TTargetState::Notify(F call) {
  // The size is read again on every pass: with two listeners, one added during the first call is
  // reached at index 2, and after a clear the size of 0 ends the loop.
  for (size_t i = 0; i < listeners_.size(); ++i) call(*listeners_[i]);
}

void TTargetState::AddListener(ITargetStateListener* listener) {
  if (!listener) return;
  // Duplicates are not filtered out, so a listener added twice is called twice for each change.
  listeners_.push_back(listener);
  listener->RunningChanged(running_);
}

// No key is read here: without a registered listener, nothing is loaded.
void TTargetState::LoadSettings(plat::IniFile& settings, const std::string& section) {
  Notify([&](ITargetStateListener& l) { l.LoadSettings(settings, section); });
}

void TTargetState::SaveSettings(plat::IniFile& settings, const std::string& section) {
  Notify([&](ITargetStateListener& l) { l.SaveSettings(settings, section); });
}

void TTargetState::SetRunning(bool value) {
  if (running_ == value) return;
  running_ = value;
  Notify([&](ITargetStateListener& l) { l.RunningChanged(value); });
}

void TTargetState::SetErrorText(const std::string& value) {
  if (errorText_ == value) return;
  errorText_ = value;
  Notify([&](ITargetStateListener& l) { l.ErrorTextChanged(value); });
}

void TTargetState::SetPictureFile(const std::string& value) {
  if (pictureFile_ == value) return;
  pictureFile_ = value;
  Notify([](ITargetStateListener& l) { l.PictureOptionsChanged(); });
}

void TTargetState::SetMessagePosition(int x, int y) {
  // Both coordinates are compared together, so a move in x and y gives one notification, sent when
  // both are stored.
  if (messageX_ == x && messageY_ == y) return;
  messageX_ = x;
  messageY_ = y;
  Notify([](ITargetStateListener& l) { l.PictureOptionsChanged(); });
}

void TTargetState::SetMessageText(const std::string& value) {
  if (messageText_ == value) return;
  messageText_ = value;
  Notify([](ITargetStateListener& l) { l.PictureOptionsChanged(); });
}

void TTargetState::SetMessageVisible(bool value) {
  if (messageVisible_ == value) return;
  messageVisible_ = value;
  Notify([](ITargetStateListener& l) { l.PictureOptionsChanged(); });
}

void TTargetState::SetDriverWarnings(bool value) {
  driverWarnings_ = value;
  Notify([](ITargetStateListener& l) { l.WarningOptionsChanged(); });
}

void TTargetState::SetFirmwareChoice(uint8_t value) {
  firmwareChoice_ = value;
  Notify([](ITargetStateListener& l) { l.WarningOptionsChanged(); });
}

void TTargetState::SetLowVoltageWarning(bool value) {
  lowVoltageWarning_ = value;
  Notify([](ITargetStateListener& l) { l.WarningOptionsChanged(); });
}

void TTargetState::SetShowCompleteMessage(bool value) {
  showCompleteMessage_ = value;
  Notify([](ITargetStateListener& l) { l.WarningOptionsChanged(); });
}

// With no comparison to stop it, a listener that calls this from ModeOptionsChanged must guard
// itself, or the two call each other endlessly.
void TTargetState::SetEraseMode(uint8_t value) {
  eraseMode_ = value;
  Notify([](ITargetStateListener& l) { l.ModeOptionsChanged(); });
}

void TTargetState::SetProgramMode(bool normal) {
  programModeNormal_ = normal;
  Notify([](ITargetStateListener& l) { l.ModeOptionsChanged(); });
}

void TTargetState::SetTargetType(uint8_t value) {
  targetType_ = value;
  Notify([](ITargetStateListener& l) { l.TargetTypeChanged(); });
}

}  // namespace icd
