// The colour scheme's presets and keys.
#include "color_scheme.h"

#include "platform/ini_file.h"

namespace editor {

namespace {
constexpr TColor A = kAutomaticColour;
using Preset = std::array<TColorClass::ColourPair, kColourElementCount>;
// Foreground / background per element, in element order.
const std::array<Preset, kPresetCount> kPresets = {{
    {{{0x000000, 0xD5FFFC}, {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x800000}, {0x808080, A}, {0xFF0000, A},
      {0x0000FF, 0xFFFFFF}, {0x800080, A}, {0x008000, A}, {0x808080, 0xFFFFFF}, {0x00FF00, 0xFFFF00},
      {0x0000FF, 0xEBEBEB}, {0x008000, 0xFFFFFF}}},
    {{{0x000000, 0xC0C0C0}, {0x00FFFF, 0x800000}, {0x800000, 0xC0C0C0}, {0xC0C0C0, A}, {0xFFFFFF, A},
      {0x00FF00, A}, {0x000000, A}, {0x0000FF, 0x800000}, {0x808080, 0x800000}, {0x00FF00, 0xFFFF00},
      {0x0000FF, 0xEBEBEB}, {0x00FFFF, 0x800000}}},
    {{{0x000000, 0xC0C0C0}, {0xFFFFFF, 0x000000}, {0x800000, 0xC0C0C0}, {0xC0C0C0, A}, {0xFFFF00, A},
      {0x00FFFF, A}, {0x000000, 0x00FF00}, {0x0000FF, 0x000000}, {0x808080, 0x000000}, {0x00FF00, 0xFFFF00},
      {0x0000FF, 0xEBEBEB}, {0x00FF00, 0x000000}}},
    {{{0x000000, 0xC0C0C0}, {0xFF0000, 0xFFFF00}, {0xFFFF00, 0xFF0000}, {0x808000, A}, {0x000000, A},
      {0x008000, A}, {0xFFFF00, 0x800080}, {0x0000FF, 0xFFFF00}, {0x808080, 0xFFFF00}, {0x00FF00, 0xFFFF00},
      {0x0000FF, 0xEBEBEB}, {0x000000, 0xFFFF00}}},
    {{{0x000000, 0xC0C0C0}, {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x008000, A}, {0xFF0000, A},
      {0xFF0000, A}, {A, 0x00FF00}, {0x0000FF, 0xFFFFFF}, {0x808080, 0xFFFFFF}, {0x00FF00, 0xFFFF00},
      {0x0000FF, 0xEBEBEB}, {0x008000, 0xFFFFFF}}},
}};
// Keys and bits are paired by index, so both arrays must keep the same order. The spellings are
// what settings files contain; a renamed key would no longer find its saved value.
const char* const kStyleKeys[] = {"BOLD", "Italic", "UnderLine", "Strikeout"};
constexpr uint8_t kStyleBits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
}  // namespace

// The order must follow ColourElement, which indexes this array. GetIniKey builds the file keys
// from these texts, so rewording a caption also abandons the colours saved under the old one.
const std::array<const char*, kColourElementCount>& ColourElementNames() {
  static const std::array<const char*, kColourElementCount> names = {
      "Active Line", "Font",   "Selection", "Comments",    "Keywords",                "Preprocessors",
      "Strings",     "Number", "symbols",   "Block Match", "List File Assembly code", "List File Text"};
  return names;
}

// A caption's index is the number LoadPreset takes, so the order must match kPresets.
const std::array<const char*, kPresetCount>& PresetNames() {
  static const std::array<const char*, kPresetCount> names = {"Default", "Classic", "Twilight", "Ocean", "Contrast"};
  return names;
}

TColorClass::TColorClass() { Colours = kPresets[0]; }

void TColorClass::LoadPreset(int n) {
  if (n >= 0 && n < kPresetCount) Colours = kPresets[size_t(n)];
}

// Element 0 gives "fgActive_Line" for the foreground and "bgActive_Line" for the background. The
// element is not range-checked here and must be below kColourElementCount.
std::string TColorClass::GetIniKey(int element, bool foreground) {
  std::string name = ColourElementNames()[size_t(element)];
  for (char& c : name)
    if (c == ' ') c = '_';
  return (foreground ? "fg" : "bg") + name;
}

void TColorClass::LoadFromIni(const plat::IniFile& ini) {
  for (int e = 0; e < kColourElementCount; ++e) {
    // The fallback is preset 0 and not the colours now in the object, so a missing key undoes a
    // preset loaded earlier. Style flags are not touched; they go through ReadFontStyle.
    const ColourPair& def = kPresets[0][size_t(e)];
    Colours[size_t(e)].fg = TColor(ini.ReadInteger("colors", GetIniKey(e, true), def.fg));
    Colours[size_t(e)].bg = TColor(ini.ReadInteger("colors", GetIniKey(e, false), def.bg));
  }
}

void TColorClass::SaveToIni(plat::IniFile& ini) const {
  for (int e = 0; e < kColourElementCount; ++e) {
    ini.WriteInteger("colors", GetIniKey(e, true), Colours[size_t(e)].fg);
    ini.WriteInteger("colors", GetIniKey(e, false), Colours[size_t(e)].bg);
  }
}

// Mind the parameter order: italic comes last although its bit is the second. The byte is built
// anew, so bits outside the four styles are cleared; bold with strikeout gives 1 + 8 = 9.
void SetFontStyleFlags(uint8_t& flags, bool bold, bool underline, bool strikeout, bool italic) {
  flags = uint8_t((bold ? unsigned(fsBold) : 0u) | (italic ? unsigned(fsItalic) : 0u) |
                  (underline ? unsigned(fsUnderline) : 0u) | (strikeout ? unsigned(fsStrikeOut) : 0u));
}

void IncludeStyleBit(uint8_t& flags, int bit) {
  if (bit >= 0 && bit <= 7) flags = uint8_t(flags | (1u << bit));
}

void ReadFontStyle(uint8_t& flags, const plat::IniFile& ini, std::string_view prefix, std::string_view section) {
  // Starting from zero lets a stored false clear a style that was set on entry, since the old
  // flags serve merely as defaults.
  uint8_t result = 0;
  for (int i = 0; i < 4; ++i)
    if (ini.ReadBool(section, std::string(prefix) + kStyleKeys[i], flags & kStyleBits[i])) result |= kStyleBits[i];
  flags = result;
}

// Styles that are off are written too; otherwise a later ReadFontStyle would fall back to its
// caller's flag and could bring them back.
void WriteFontStyle(uint8_t flags, plat::IniFile& ini, std::string_view prefix, std::string_view section) {
  for (int i = 0; i < 4; ++i) ini.WriteBool(section, std::string(prefix) + kStyleKeys[i], flags & kStyleBits[i]);
}

}  // namespace editor
