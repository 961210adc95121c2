#pragma once
// The Editor Properties settings without their dialog: every key of
// tesk.ini under its own section spelling, the once-only conversion of the
// old colour keys, the numeric edits' conversions, the tool-bar styles and
// applying the settings to an editor control and its styler.
#include <array>
#include <string>
#include <vector>

#include "color_scheme.h"

namespace plat {
class IniFile;
}

namespace editor {

class MemoControl;

// The values a numeric setting may take, both ends included.
struct IntRange {
  int low, high;
  bool Holds(long long value) const { return value >= low && value <= high; }
};
constexpr IntRange kTabSizes{0, 255};  // the control keeps its own 1..32
constexpr IntRange kRightMargins{0, 100000};
constexpr IntRange kFontSizes{4, 96};

struct EditorSettings {
  bool CodeInsite = true, CodeComplete = true, BackupOnSave = true;
  int MenuStyle = 0;
  bool AutoExpand = false, ShowActiveLine = true, VScroll = true, HScroll = true, DragDrop = true;
  bool SyntaxOn = true, AutoHighlightBrackets = true, AutoIndent = true, WordstarKeys = false;
  bool AutoPosCruely = true;
  int TabSize = 3;
  bool RealTabs = false;
  bool LeftMarginVisible = true, RightMarginVisible = true;
  int LeftMarginWidth = 45, RightMargin = 80;
  bool ShowLineNumbers = true;
  std::string FontName = "Courier New";
  int FontSize = 10;
  bool Italic = false, Bold = false, Underline = false;
  int ColourPreset = 0;
  bool UseCodeFolding = true;
  TColorClass Scheme;
  // Kept by the main window, not stored here.
  bool RecallFiles = false, OrderOpenFiles = false;
  uint8_t ToolbarStyle = 1;

  // Every key in the table's order; `gutterWidth` is the default left
  // margin. A missing or unreadable value keeps its default; a number out
  // of its range does too, and `Ignored` names it.
  void Load(const plat::IniFile& ini, int gutterWidth);
  std::vector<std::string> Ignored;
  // Writes every key; false (with the reason) when the file cannot be written.
  bool Save(plat::IniFile& ini, std::string& error) const;
  // Bold, italic and underline as font-style bits.
  unsigned FontStyle() const;
};

// Moves the keys of older settings files ([font] "color" and the [colors]
// keys of that time) to the element keys, once; true when it did.
bool MigrateOldColourKeys(plat::IniFile& ini);

// Applies the settings to a control and its styler: behaviour, colours,
// fonts and the element styles. The two list-file styles are added to a
// styler that lacks them.
void ApplyEditorSettings(const EditorSettings& settings, MemoControl& control, TAdvCustomMemoStyler& styler);

// A numeric edit's text as an integer: false with the message naming the
// edit's hint (and 0) when it is not a number.
bool EditTextToInteger(const std::string& text, const std::string& hint, int& value, std::string& message);

// The tool-bar styles in box order with their stored codes.
struct ToolbarStyleEntry {
  const char* text;
  uint8_t code;
};
const std::array<ToolbarStyleEntry, 9>& ToolbarStyles();
// The box entry for a code: the first of the first eight that matches, else the last.
int ToolbarStyleIndex(uint8_t code);

// The sample editor's text: thirteen lines padded to 35 characters and an empty line.
std::vector<std::string> SampleCodeLines();

}  // namespace editor
