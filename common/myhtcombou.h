#pragma once
// The part-name drawing of the owner-drawn part lists: every character of
// an item gets its own font, colours and style, coloured by the part's
// family, with the digits of the part number in bold black.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

using Rgb = uint32_t;  // 0xRRGGBB
enum FontStyle : uint8_t { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleStrikeOut = 8 };

// Attributes of one character of a list item.
struct TlineAttrib {
  std::string fontName;
  Rgb fontColor = 0;
  uint8_t fontSize = 8;
  Rgb backColor = 0xFFFFFF;
  Rgb backColorSelected = 0;
  Rgb fontColorSelected = 0;
  uint8_t fontStyle = 0;  // FontStyle bits
  bool operator==(const TlineAttrib&) const = default;
};
using PartNameStyles = std::array<TlineAttrib, 6>;

// Family index of a part name (upper-cased): "PIC12"/"PIC10" 0, "PIC14" 1,
// "PIC16" 2, "PIC18" 3, "DSPIC"/"PIC24" 4, anything else 5.
int PartNameFamily(std::string_view name);

// The six styles a part list starts with: the list's font, white
// background, `selectedBack` behind a selected item, yellow selected text,
// and the family colours.
PartNameStyles DefaultPartNameStyles(const std::string& fontName, uint8_t fontSize, Rgb selectedBack);

// Fills one attribute per character of item `index` of `items` (none when
// the index is outside the list).
void GetPartNameCharStyles(std::vector<TlineAttrib>& attribs, int index, const std::vector<std::string>& items,
                           Rgb highlight, const PartNameStyles& styles, const std::string& fontName);

}  // namespace kx
