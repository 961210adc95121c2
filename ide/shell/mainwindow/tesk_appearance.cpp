#include "tesk_appearance.h"

#include "tesk_ribbon.h"

namespace shell {

StyleColours ColoursFor(int styleCode) {
  static const StyleColours kTable[kLargestStyleCode + 1] = {
      {0xDDECFE, 0x81A9E2, 0x15428B},  // 0 blue
      {0xF3F3F7, 0xC5C5D6, 0x3B3B5B},  // 1 silver
      {0xF2F5E0, 0xB5C48F, 0x3F5020},  // 2 olive
      {0xF0F0F0, 0xD4D0C8, 0x000000},  // 3 classic grey
      {0xF9F8F7, 0xD9D3CC, 0x202020},  // 4 flat light
      {0xE3EFFF, 0xAFD2FF, 0x15428B},  // 5 light blue
      {0xEBEBEB, 0x8E8E8E, 0x000000},  // 6 dark grey
      {0xF4F2E8, 0xC4C3B0, 0x303020},  // 7 sand
      {0xF9F9F7, 0xD8D5C8, 0x202020},  // 8 pale
      {0xFDFDFD, 0xD7DCE5, 0x202040},  // 9 white blue
      {0xE8E8E8, 0x6E6E6E, 0xFFFFFF},  // 10 black
  };
  return kTable[StylesFor(styleCode).toolbar];
}

uint32_t EditorColour(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

}  // namespace shell
