#pragma once
// The editor's colour scheme: twelve elements, each with a foreground and a
// background colour and a byte of font-style flags; five built-in presets;
// the colours' keys in tesk.ini and the routines that read and write an
// element's style flags.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "styler.h"

namespace plat {
class IniFile;
}

namespace editor {

// The element's own colour is missing: the control's default is used
// ("Automatic" in the dialog).
constexpr TColor kAutomaticColour = clNone;

enum ColourElement {
  ceActiveLine, ceFont, ceSelection, ceComments, ceKeywords, cePreprocessors, ceStrings, ceNumber, ceSymbols,
  ceBlockMatch, ceListAsm, ceListText, kColourElementCount
};
// The element names, also the keys' stems and the dialog's list texts.
const std::array<const char*, kColourElementCount>& ColourElementNames();
constexpr int kPresetCount = 5;
// The presets' captions in the dialog.
const std::array<const char*, kPresetCount>& PresetNames();

class TColorClass {
 public:
  struct ColourPair {
    TColor fg = kAutomaticColour, bg = kAutomaticColour;
    bool operator==(const ColourPair&) const = default;
  };
  // Colours of preset 0, no style flags.
  TColorClass();
  std::array<uint8_t, kColourElementCount> Styles{};
  std::array<ColourPair, kColourElementCount> Colours{};

  // The colours of preset n; the style flags stay. Numbers other than 0 to
  // 4 are ignored (there are only five presets).
  void LoadPreset(int n);
  static std::string GetIniKey(int element, bool foreground);
  // Section "colors", each value with preset 0's as default.
  void LoadFromIni(const plat::IniFile& ini);
  void SaveToIni(plat::IniFile& ini) const;
};

// The flag byte from the four styles (bold 1, italic 2, underline 4, strikeout 8).
void SetFontStyleFlags(uint8_t& flags, bool bold, bool underline, bool strikeout, bool italic);
// Sets bit 0 to 7; other bit numbers are ignored.
void IncludeStyleBit(uint8_t& flags, int bit);
// prefix + "BOLD", "Italic", "Strikeout", "UnderLine", each defaulting to the current flag.
void ReadFontStyle(uint8_t& flags, const plat::IniFile& ini, std::string_view prefix, std::string_view section);
void WriteFontStyle(uint8_t flags, plat::IniFile& ini, std::string_view prefix, std::string_view section);

}  // namespace editor
