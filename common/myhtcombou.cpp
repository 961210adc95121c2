/*
 * Sorts part names into six families by the text they contain and turns the family's style into
 * one attribute per character. The family index ties the parts together: PartNameFamily returns
 * it, DefaultPartNameStyles fills the style array in that order, and GetPartNameCharStyles looks
 * the style up by it.
 */
#include "myhtcombou.h"

#include "platform/text.h"

namespace kx {

int PartNameFamily(std::string_view name) {
  const std::string upper = plat::UpperCase(name);
  auto has = [&upper](const char* s) { return upper.find(s) != std::string::npos; };
  if (has("PIC12") || has("PIC10")) return 0;
  if (has("PIC14")) return 1;
  if (has("PIC16")) return 2;
  if (has("PIC18")) return 3;
  if (has("DSPIC") || has("PIC24")) return 4;
  return 5;
}

PartNameStyles DefaultPartNameStyles(const std::string& fontName, uint8_t fontSize, Rgb selectedBack) {
  // Indexed by the result of PartNameFamily, so the order must follow its return values: entry 2,
  // green, belongs to "PIC16".
  constexpr Rgb kFamilyColours[6] = {0xFF00FF, 0x808080, 0x008000, 0x0000FF, 0xFF0000, 0x000000};
  PartNameStyles styles;
  for (size_t i = 0; i < styles.size(); ++i) {
    TlineAttrib& s = styles[i];
    s.fontName = fontName;
    s.fontSize = fontSize;
    s.backColor = 0xFFFFFF;
    s.backColorSelected = selectedBack;
    s.fontColorSelected = 0xFFFF00;
    s.fontColor = kFamilyColours[i];
  }
  return styles;
}

void GetPartNameCharStyles(std::vector<TlineAttrib>& attribs, int index, const std::vector<std::string>& items,
                           Rgb highlight, const PartNameStyles& styles, const std::string& fontName) {
  attribs.clear();
  if (index < 0 || size_t(index) >= items.size()) return;
  const std::string& name = items[size_t(index)];
  const TlineAttrib& family = styles[size_t(PartNameFamily(name))];
  // The part number's digits start at the seventh character of "PIC...";
  // a name without "PIC" has none.
  const size_t pic = plat::UpperCase(name).find("PIC");
  // Skips "PIC", the two family digits and one letter: in "PIC16F877" the bold part starts at
  // index 6 with "877", in "dsPIC30F4011" at index 8 with "4011". Without "PIC", npos is larger
  // than any index, so no digit turns bold.
  const size_t digitsFrom = pic == std::string::npos ? std::string::npos : pic + 6;
  attribs.resize(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    TlineAttrib& a = attribs[i];
    a.fontName = fontName;
    a.fontSize = family.fontSize;
    a.backColor = family.backColor;
    a.backColorSelected = highlight;
    a.fontStyle = 0;
    a.fontColor = family.fontColor;
    if (i >= digitsFrom && name[i] >= '0' && name[i] <= '9') {
      a.fontStyle = kStyleBold;
      a.fontColor = 0x000000;
    }
    // Selected text keeps the character's own colour; the family style's fontColorSelected is not
    // used here.
    a.fontColorSelected = a.fontColor;
  }
}

}  // namespace kx
