#pragma once
// Completion, parameter hints and auto-correct of the editor control: the
// settings, choosing and filtering candidates, the text an entry inserts,
// and the scan that finds the parameter under the cursor.
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace editor {

constexpr TColor clWindow = 0xFF000005, clInfoBk = 0xFF000018;

struct TAutoCompletion {
  bool Active = true;
  bool AutoDisplay = true;
  TColor Color = clWindow;
  int Delay = 500;
  TFontSpec Font{"Tahoma", 8, clBlack, 0};
  TColor ColorVar = clBlue, ColorProp = 0x808000, ColorMethod = clNavy, ColorFunc = clNavy,
         ColorProc = clNavy, ColorEvent = clRed, ColorIdentifier = 0x808000;
  int Height = 100;
  bool ShowImages = false;
  bool SizeDropDown = true;
  int Width = 200;
};

struct TAutoCorrect {
  bool Active = true;
  std::vector<std::string> OldValue, NewValue;
};

struct THintParameter {
  TColor TextColor = clBlack;
  TColor BkColor = clInfoBk;
  char HintCharStart = '(';
  char HintCharEnd = ')';
  char HintCharDelimiter = ';';
  char HintCharWriteDelimiter = ',';
  std::vector<std::string> Parameters;
};

enum class THintParameters { hpAuto, hpManual, hpNone };
enum class THintPosition { hpBelowCode, hpAboveCode };

// Kinds of completion entries (their kind word).
enum EntryKind { ekIdentifier, ekVariable, ekProperty, ekEvent, ekMethod, ekFunction, ekProcedure };
EntryKind EntryKindOf(std::string_view entry);
// The pop-up's five kind bitmaps, in the order of the control's image list.
enum KindImage { kiVariable, kiProperty, kiEvent, kiProcedure, kiMethod, kKindImageCount };
// The bitmap of an entry kind; -1 for a plain identifier. Functions and
// procedures share one.
int KindImageOf(EntryKind kind);
// The entry's text after its kind word and blank.
std::string_view EntryName(std::string_view entry);
// An entry's name and the type text after its tab, each a column of the
// list; the blanks before the tab belong to neither.
struct EntryColumns {
  std::string_view name, type;
};
EntryColumns EntryColumnsOf(std::string_view entry);

// Entries whose upper-cased name begins with the (upper-cased) prefix; all
// of them for an empty prefix.
std::vector<std::string> CompletionCandidates(const std::vector<std::string>& entries, const std::string& prefix);
// The pop-up's filter: the name is also cut after its first ".".
std::vector<std::string> FilterCompletion(const std::vector<std::string>& candidates, const std::string& token);
// The text an entry inserts ("main()" for "function main(int a)"); `parens`
// tells whether the cursor goes between the parentheses.
std::string CompletionInsertText(const std::string& entry, bool& parens);
// Width of the pop-up for its entries: kind word, bold name, rest.
int CompletionListWidth(const std::vector<std::string>& entries, const TextMetrics& metrics, bool showImages,
                        int scrollBarWidth);

// Which parameter the cursor is in: the function name before the opening
// character and the number of write delimiters passed; found false when a
// closing character or five blanks come first.
struct HintScan {
  bool found = false;
  std::string name;
  int parameter = 0;
};
HintScan ScanParameterHint(std::string_view line, int column, const THintParameter& chars);

// A hint cut around its current parameter; mode 1 bolds `before`, 2 `current`.
struct HintParts {
  std::string before, current, after;
  int mode = 0;
};
HintParts SplitParameterHint(std::string_view hint, int parameter, const THintParameter& chars);

}  // namespace editor
