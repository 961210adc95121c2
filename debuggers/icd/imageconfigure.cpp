/*
 * Copies the picture and message settings from the target state into editable fields, and writes
 * them back as one set of five values. Open keeps a second copy, so it must run before Close,
 * whose cancel path writes that copy back even after an Apply. Close does no check of its own when
 * told OK and relies on Apply having passed.
 */
#include "imageconfigure.h"

#include "icdmessages.h"
#include "platform/paths.h"
#include "targetstate.h"
#include "utility.h"

namespace icd {

void TImageConfigure::Open() {
  openPicture_ = pictureFile = state_.PictureFile();
  openVisible_ = messageVisible = state_.MessageVisible();
  openX_ = messageX = state_.MessageX();
  openY_ = messageY = state_.MessageY();
  openText_ = messageText = state_.MessageText();
}

void TImageConfigure::Browse(const std::string& filter) {
  kx::FileDialogRequest request;
  request.filter = filter;
  request.fileName = pictureFile;
  std::string chosen = pictureFile;
  if (kx::AskFileName(request, chosen)) pictureFile = chosen;
}

bool TImageConfigure::Apply() {
  // An empty std::function throws when called, so without a picture test existence alone decides.
  const bool valid = plat::FileExists(pictureFile) && (!isPicture || isPicture(pictureFile));
  if (!valid) {
    ShowPlainMessage(pictureFile + " is not a valid file");
    return false;
  }
  SetState(pictureFile, messageVisible, messageX, messageY, messageText);
  return true;
}

void TImageConfigure::Close(bool ok) {
  if (ok) SetState(pictureFile, messageVisible, messageX, messageY, messageText);
  else SetState(openPicture_, openVisible_, openX_, openY_, openText_);
}

void TImageConfigure::SetState(const std::string& picture, bool visible, int x, int y, const std::string& text) {
  state_.SetPictureFile(picture);
  state_.SetMessageVisible(visible);
  state_.SetMessagePosition(x, y);
  state_.SetMessageText(text);
}

}  // namespace icd
