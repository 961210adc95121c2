#include "firmwarefinder.h"

namespace fw {

std::string SupportedTargetsText(uint8_t families) {
  std::string text;
  if (families & kFamilyPic16) text += " PIC16";
  if (families & kFamilyPic18) text += " PIC18";
  if (families & kFamilyDsPic) text += " DSPIC";
  return text.empty() ? text : " for" + text;
}

}  // namespace fw
