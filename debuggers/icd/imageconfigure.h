#pragma once
// The "Configure" window without its widgets: the picture of the debugger
// and the target message laid over it, edited in the window's fields and
// applied to the target state on "Apply" and "Ok"; any other way out puts
// back what the state held when the window opened.
#include <functional>
#include <string>

namespace icd {

class TTargetState;

class TImageConfigure {
 public:
  explicit TImageConfigure(TTargetState& state) : state_(state) {}

  // The window's fields.
  std::string pictureFile;         // Edit1
  bool messageVisible = false;     // CheckBox1
  int messageX = 0, messageY = 0;  // SpinEdit1, SpinEdit2
  std::string messageText;         // Edit2

  // Whether a name is a picture the window can take (by default: an
  // existing file; the window layer also asks whether it reads as an image).
  std::function<bool(const std::string&)> isPicture;

  // Fills the fields from the target state and remembers them.
  void Open();
  // "Visible": the text and position fields follow the box.
  bool MessageFieldsEnabled() const { return messageVisible; }
  // "Browse...": the chosen picture goes into the field.
  void Browse(const std::string& filter);
  // "Apply": the fields go to the state; false (with a message) when the
  // picture is not valid.
  bool Apply();
  // "Ok": as Apply; true when the window may close.
  bool Ok() { return Apply(); }
  // After the window: OK keeps the applied values, anything else restores
  // the values found at opening.
  void Close(bool ok);

 private:
  void SetState(const std::string& picture, bool visible, int x, int y, const std::string& text);
  TTargetState& state_;
  std::string openPicture_, openText_;
  bool openVisible_ = false;
  int openX_ = 0, openY_ = 0;
};

}  // namespace icd
