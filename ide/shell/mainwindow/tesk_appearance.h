#pragma once
// The colours of the window's parts for a stored toolbar style code: the
// colour pair (colour, colour-to) the ribbon's toolbars take, from which
// the gutter, the tool panels, the menus and the File pop-up take theirs.
#include <cstdint>

namespace shell {

struct StyleColours {
  uint32_t colour = 0, colourTo = 0;  // 0xRRGGBB: the light and the dark end
  uint32_t text = 0;                  // captions on the dark end
};
// Code 0..10 (others read as 0), through the toolbar style of StylesFor.
StyleColours ColoursFor(int styleCode);
// The pair of the right handle of style 0.
constexpr uint32_t kStyle0HandleColour = 0xE1EEFD, kStyle0HandleColourTo = 0x508AD8;
// 0xRRGGBB as the editor's colour value (0x00BBGGRR).
uint32_t EditorColour(uint32_t rgb);

}  // namespace shell
