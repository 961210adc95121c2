// The Editor Properties keys of tesk.ini and applying them to a control.
#include "editor_settings.h"

#include <algorithm>
#include <cstdlib>

#include "memo_control.h"
#include "platform/ini_file.h"

namespace editor {

namespace {

// Ties an ini key to a field by member pointer, so Load and Save walk the same table and cannot
// disagree on a section or key. A new row makes a setting both read and written.
struct BoolKey {
  const char* section;
  const char* key;
  bool EditorSettings::*member;
};
struct IntKey {
  const char* section;
  const char* key;
  int EditorSettings::*member;
  IntRange range;
};

// The keys with their sections spelled as the settings file has them.
// "EditOptiosn" and "editoroptions" are sections of their own.
const BoolKey kBoolKeys[] = {
    {"EditOptions", "Use.Code.Insite", &EditorSettings::CodeInsite},
    {"editOptions", "code-Complete", &EditorSettings::CodeComplete},
    {"EditOptiosn", "backupOnSave", &EditorSettings::BackupOnSave},
    {"editOptions", "AutoExpand", &EditorSettings::AutoExpand},
    {"editoptions", "SAL", &EditorSettings::ShowActiveLine},
    {"editoptions", "vscroll", &EditorSettings::VScroll},
    {"editoptions", "hscroll", &EditorSettings::HScroll},
    {"editOptions", "dragDrop", &EditorSettings::DragDrop},
    {"editoptions", "syntaxhighlighting", &EditorSettings::SyntaxOn},
    {"editoptions", "autohighlightbrackets", &EditorSettings::AutoHighlightBrackets},
    {"editoptions", "autoindent", &EditorSettings::AutoIndent},
    {"editoptions", "wordstar", &EditorSettings::WordstarKeys},
    {"editoptions", "autoposcruely", &EditorSettings::AutoPosCruely},
    {"editoptions", "realtabs", &EditorSettings::RealTabs},
    {"editoptions", "lmarginvisible", &EditorSettings::LeftMarginVisible},
    {"editoptions", "rmarginvisible", &EditorSettings::RightMarginVisible},
    {"editoptions", "linenumvisible", &EditorSettings::ShowLineNumbers},
    {"font", "italic", &EditorSettings::Italic},
    {"font", "bold", &EditorSettings::Bold},
    {"font", "underline", &EditorSettings::Underline},
    {"EditOptions", "Code-Folding", &EditorSettings::UseCodeFolding},
};
// Load hands the ranges to ReadIntegerInRange; Save writes the fields unchecked. Presets count
// from 0, so the highest clrspeed is kPresetCount - 1.
const IntKey kIntKeys[] = {
    {"EditOptions", "MenuStyle", &EditorSettings::MenuStyle, {0, 1}},
    {"editoroptions", "tabsize", &EditorSettings::TabSize, kTabSizes},
    {"editoptions", "lmarginwidth", &EditorSettings::LeftMarginWidth, {0, 1000}},
    {"editoptions", "rmarginwidth", &EditorSettings::RightMargin, kRightMargins},
    {"font", "size", &EditorSettings::FontSize, kFontSizes},
    {"editoptions", "clrspeed", &EditorSettings::ColourPreset, {0, kPresetCount - 1}},
};

std::string FontSection(int element) { return std::string("FONT-") + ColourElementNames()[size_t(element)]; }

// An element's colour, or the control's own where the element has none.
TColor Or(TColor colour, TColor fallback) { return colour == kAutomaticColour ? fallback : colour; }

// Colours are copied as they are, kAutomaticColour included; unlike the control's colours they do
// not pass through Or.
void ApplyElement(TElementStyle& style, const EditorSettings& s, int element) {
  style.Font.Color = s.Scheme.Colours[size_t(element)].fg;
  style.BGColor = s.Scheme.Colours[size_t(element)].bg;
  style.Font.Style = s.Scheme.Styles[size_t(element)];
}

void ApplyCharStyle(TCharStyle& style, const EditorSettings& s, int element) {
  style.TextColor = s.Scheme.Colours[size_t(element)].fg;
  style.BkColor = s.Scheme.Colours[size_t(element)].bg;
  style.Style = s.Scheme.Styles[size_t(element)];
}

bool HasStyleNamed(const TAdvCustomMemoStyler& styler, const std::string& name) {
  return std::any_of(styler.AllStyles.begin(), styler.AllStyles.end(),
                     [&](const TElementStyle& e) { return e.Info == name; });
}

// The element an element style takes its colours from.
int ElementOf(const TElementStyle& e) {
  // Stands first because a keyword style that lists #define would otherwise reach stKeyword and
  // get the keyword colours.
  if (std::find(e.KeyWords.begin(), e.KeyWords.end(), "#define") != e.KeyWords.end()) return cePreprocessors;
  // The list styles are told by name, as ApplyEditorSettings creates them with nothing but Info
  // set and StyleType could not tell them apart.
  if (e.Info.find(ColourElementNames()[ceListAsm]) != std::string::npos) return ceListAsm;
  if (e.Info.find(ColourElementNames()[ceListText]) != std::string::npos) return ceListText;
  switch (e.StyleType) {
    case TStyleType::stKeyword: return ceKeywords;
    case TStyleType::stBracket: return ceStrings;
    default: return ceSymbols;
  }
}

}  // namespace

// The current value of a field goes in as the default for its key, so what the object holds before
// the call matters: use a fresh object to get the built-in defaults.
void EditorSettings::Load(const plat::IniFile& ini, int gutterWidth) {
  // Set before the tables are read, so that it is the default for lmarginwidth; done afterwards it
  // would overwrite the stored width.
  LeftMarginWidth = gutterWidth;
  for (const BoolKey& k : kBoolKeys) this->*k.member = ini.ReadBool(k.section, k.key, this->*k.member);
  Ignored.clear();
  for (const IntKey& k : kIntKeys)
    this->*k.member =
        int(plat::ReadIntegerInRange(ini, k.section, k.key, this->*k.member, k.range.low, k.range.high, Ignored));
  FontName = ini.ReadString("font", "name", FontName);
  Scheme.LoadFromIni(ini);
  for (int e = 0; e < kColourElementCount; ++e) ReadFontStyle(Scheme.Styles[size_t(e)], ini, "EditOptions", FontSection(e));
}

// Makes the writes with auto-save off and flushes them once through UpdateFile. On an exception
// auto-save is switched back on; keys written before the failure are not rolled back here.
bool EditorSettings::Save(plat::IniFile& ini, std::string& error) const {
  try {
    ini.SetAutoSave(false);
    for (const BoolKey& k : kBoolKeys) ini.WriteBool(k.section, k.key, this->*k.member);
    for (const IntKey& k : kIntKeys) ini.WriteInteger(k.section, k.key, this->*k.member);
    ini.WriteString("font", "name", FontName);
    Scheme.SaveToIni(ini);
    for (int e = 0; e < kColourElementCount; ++e) WriteFontStyle(Scheme.Styles[size_t(e)], ini, "EditOptions", FontSection(e));
    ini.SetAutoSave(true);
    ini.UpdateFile();
    return true;
  } catch (const std::exception& e) {
    ini.SetAutoSave(true);
    error = e.what();
    return false;
  }
}

unsigned EditorSettings::FontStyle() const {
  uint8_t flags = 0;
  // The order is bold, underline, a fixed false, italic. Bools in a row compile in any order, so a
  // swap would go unnoticed.
  SetFontStyleFlags(flags, Bold, Underline, false, Italic);
  return flags;
}

// The key color in section font marks an old file. It is also the first key moved and deleted, so
// a second call returns false and leaves the new keys alone.
bool MigrateOldColourKeys(plat::IniFile& ini) {
  if (!ini.ValueExists("font", "color")) return false;
  struct Move {
    const char* section;
    const char* oldKey;
    int element;
    bool foreground;  // the moved value's side; the other side becomes automatic
    bool otherAutomatic;
  };
  // The first two rows fill both sides of ceFont, so neither resets the other. The rest have a
  // single old value: selection becomes the background of ceSelection, and its foreground turns
  // automatic.
  static const Move moves[] = {
      {"font", "color", ceFont, true, false},          {"colors", "background", ceFont, false, false},
      {"colors", "selection", ceSelection, false, true}, {"colors", "comments", ceComments, true, true},
      {"colors", "keywords", ceKeywords, true, true},   {"colors", "preproc", cePreprocessors, true, true},
      {"colors", "bracematch", ceBlockMatch, false, true}};
  for (const Move& m : moves) {
    if (!ini.ValueExists(m.section, m.oldKey)) continue;
    // The value moves as text, without being parsed. For comments it goes to the foreground key of
    // ceComments, kAutomaticColour goes to the background key, and then the old key is deleted.
    ini.WriteString("colors", TColorClass::GetIniKey(m.element, m.foreground), ini.ReadString(m.section, m.oldKey));
    if (m.otherAutomatic) ini.WriteInteger("colors", TColorClass::GetIniKey(m.element, !m.foreground), kAutomaticColour);
    ini.DeleteKey(m.section, m.oldKey);
  }
  return true;
}

// Order matters in two places: missing list styles are added before AllStyles is coloured, and
// Relayout and Invalidate come last, when the fields have their new values.
void ApplyEditorSettings(const EditorSettings& s, MemoControl& control, TAdvCustomMemoStyler& styler) {
  for (int element : {ceListAsm, ceListText}) {
    const std::string name = ColourElementNames()[size_t(element)];
    // Without this test a repeated call would append the list styles again.
    if (HasStyleNamed(styler, name)) continue;
    TElementStyle e;
    e.Info = name;
    styler.AllStyles.push_back(e);
  }
  const auto& colours = s.Scheme.Colours;
  control.AllowTextDrag = s.DragDrop;
  control.EditorFont.Name = s.FontName;
  // Guards against a size set in code, which has not passed the range given to Load: 0 becomes 1
  // and 500 becomes 200.
  control.EditorFont.Size = std::clamp(s.FontSize, 1, 200);
  control.EditorFont.Style = s.FontStyle();
  // Or turns an automatic entry into a concrete colour: with no background chosen for ceFont the
  // control gets clWhite.
  control.BkColor = Or(colours[ceFont].bg, clWhite);
  control.EditorFontColor = control.EditorFont.Color = Or(colours[ceFont].fg, clBlack);
  control.SelColor = Or(colours[ceSelection].fg, clWhite);
  control.SelBkColor = Or(colours[ceSelection].bg, clNavy);
  control.SetUseStyler(s.SyntaxOn);
  control.Gutter.ShowLineNumbers = s.ShowLineNumbers;
  control.ShowRightMargin = s.RightMarginVisible;
  control.SetRightMargin(s.RightMargin);
  control.SetTabSize(s.TabSize);
  control.AutoIndent = s.AutoIndent;
  control.AutoHintParameters = s.CodeInsite ? THintParameters::hpAuto : THintParameters::hpNone;
  control.CodeFolding().SetEnabled(s.UseCodeFolding);
  control.BlockShow = s.AutoHighlightBrackets;
  ApplyCharStyle(styler.NumberStyle, s, ceNumber);
  ApplyCharStyle(styler.CommentStyle, s, ceComments);
  for (TElementStyle& e : styler.AllStyles) ApplyElement(e, s, ElementOf(e));
  control.ScrollBars = s.VScroll ? (s.HScroll ? TScrollStyle::ssBoth : TScrollStyle::ssVertical)
                                 : (s.HScroll ? TScrollStyle::ssHorizontal : TScrollStyle::ssNone);
  control.SmartTabs = false;
  control.SetKeepTabs(s.RealTabs);
  control.ActiveLineSettings.ActiveLineColor = Or(colours[ceActiveLine].bg, clNavy);
  control.ActiveLineSettings.ActiveLineTextColor = Or(colours[ceActiveLine].fg, 0x00FFFF);
  control.BlockColor = Or(colours[ceBlockMatch].bg, clAqua);
  control.TrimTrailingSpaces = false;
  control.AutoExpand = s.AutoExpand;
  control.Gutter.Visible = s.LeftMarginVisible;
  control.Gutter.ModifiedColorBkg = control.Gutter.GutterColorTo;
  control.AutoCompletion.Active = s.CodeComplete;
  control.ShowHint = s.CodeInsite;
  control.Relayout();
  control.Invalidate();
}

// strtol skips leading blanks, so " 12" gives 12, while "12 " and "12a" leave end on a character
// and fail. Empty text needs its own test, since end then points at the terminator. The limits are
// symmetrical, so -2147483648 is refused; with a 64-bit long an overflowing number saturates
// beyond them and is refused too. On failure value becomes 0 and does not keep its old content.
bool EditTextToInteger(const std::string& text, const std::string& hint, int& value, std::string& message) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL) {
    value = 0;
    message = "Error converting the value to integer in " + hint;
    return false;
  }
  value = int(v);
  return true;
}

// ToolbarStyleIndex returns positions in this table, which differ from the codes: Office 2003
// Silver stands at 0 with code 1. Reordering the entries changes those results.
const std::array<ToolbarStyleEntry, 9>& ToolbarStyles() {
  static const std::array<ToolbarStyleEntry, 9> styles = {{{"Office 2003 Silver", 1},
                                                           {"Office 2003 Blue", 0},
                                                           {"Office 2003 Olive", 2},
                                                           {"Office XP", 10},
                                                           {"Office 2003 Classic", 3},
                                                           {"Office 2007 Luna", 4},
                                                           {"Office 2007 Obsidian", 5},
                                                           {"Windows XP", 6},
                                                           {"Whidbey", 7}}};
  return styles;
}

// Searches the first 8 entries and answers 8 for the rest: code 10 gives 3, code 7 gives 8 as its
// own place, and an unlisted code such as 9 falls back to 8 as well.
int ToolbarStyleIndex(uint8_t code) {
  for (int i = 0; i < 8; ++i)
    if (ToolbarStyles()[size_t(i)].code == code) return i;
  return 8;
}

std::vector<std::string> SampleCodeLines() {
  static const char* const lines[] = {"// Syntax Highlighting", "#include <stdio.h>", "int function(long param)", "{",
                                      "   int i, j = 0;", "   /* Iterate */", "   for (i = 0; i < 5; i++)", "   {",
                                      "       j += param;", "       j += 0x234;", "   }", "   return j;", "}"};
  std::vector<std::string> out;
  for (const char* l : lines) {
    std::string s = l;
    // Pads short lines with blanks to 35 characters; std::max keeps a longer line whole where
    // resize would cut it.
    s.resize(std::max<size_t>(s.size(), 35), ' ');
    out.push_back(s);
  }
  out.push_back("");
  return out;
}

}  // namespace editor
