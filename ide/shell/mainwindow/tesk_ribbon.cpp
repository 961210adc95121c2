/*
 * Supplies the main window's fixed tables and small layout rules: ribbon pages and their actions,
 * classic menus, status panel widths, style codes and icon names. The functions draw nothing; they
 * hand back plain values or references to static tables for the caller to apply. RibbonState keeps
 * its state between calls, while NoteCapsLock updates a flag its caller owns. RibbonContents lists
 * its actions in the page order of kRibbonPages, so the two have to change together.
 */
#include "tesk_ribbon.h"

#include <map>

namespace shell {

// The order also has to agree with kCompilePage (4), kToolsPage (6) and kDebugPage (7). Each name
// ends in a space, which a comparison with a page title has to include.
const char* const kRibbonPages[kRibbonPageCount] = {"Project ", "Edit ",  "Search ", "Options ",  "Compile ",
                                                    "View ",    "Tools ", "Debug ",  "Document ", "User "};

bool RibbonState::SetExpanded(bool expanded) {
  if (expanded == expanded_) return false;
  expanded_ = expanded;
  return true;
}

void RibbonState::FocusLeft() {
  if (collapseOption_) SetExpanded(false);
}

// Acts only on a collapsed ribbon: with the option now off it opens. An expanded ribbon stays open
// when the option is turned on, until FocusLeft collapses it.
void RibbonState::CollapseOptionExecuted() {
  if (!expanded_) SetExpanded(!collapseOption_);
}

const std::array<int, kStatusPanelCount> kStatusPanelFormWidths = {40, 70, 60, 50, 50, 100, 200, 200};
const char* const kStatusPanelHints[kStatusPanelCount] = {
    "Macro",   "Cursor Position", "Insert Mode", "CAPS Lock Indicator", "Modified Indicator",
    "Project", "Unit Name",       "Filename"};

// An empty text sets no minimum width. "CAPS" has to stay the same as the text CapsLockText
// returns.
const char* const kStatusPanelLongestTexts[kStatusPanelCount] = {"", "", "Read Only", "CAPS", "Modified", "", "", ""};

// The widths come in by value, and only panels 5 to 7 are replaced. With 40, 70, 60 and 50 in the
// first four panels and a bar of 1000, a unit is (1000 - 220 - 15) / 5 = 153 and the file name
// gets 459.
StatusWidths LayoutStatusBar(int barWidth, StatusWidths w, bool multiUnitProject) {
  const int n = kStatusPanelCount;
  int fixed = 0;
  for (int i = 0; i <= n - 5; ++i) fixed += w[size_t(i)];
  const int unit = (barWidth - fixed - 15) / 5;
  w[size_t(n - 1)] = 3 * unit;
  if (multiUnitProject) {
    w[6] = unit;
    w[5] = unit;
  } else {
    // The unit name shrinks to 2 and the project takes nearly both units: 2 * 153 - 20 = 286 in
    // the example above.
    w[6] = 2;
    w[5] = 2 * unit - 20;
  }
  return w;
}

// x is the next free left edge. A button advances it by 18 + 2 and the empty action by 8, so the
// buttons sit at 0, 20, 48, 68 and 88 and the panel is 108 wide. The gap is an entry too, at 40,
// so a caller has to tell it from a button by its empty action.
StatusToolPanel LayoutStatusToolPanel() {
  StatusToolPanel panel;
  int x = 0;
  for (const char* action :
       {"ActionEditGotoLine", "ActionFileSave", "", "PlaybackAction", "RecordMacroAct", "StopAct"}) {
    panel.buttons.push_back({action, x});
    x += *action ? kStatusButtonSide + 2 : 8;
  }
  panel.width = x;
  return panel;
}

void NoteCapsLock(bool& capsLock, bool capsLockKey, const std::string& text, bool shift) {
  if (capsLockKey) {
    capsLock = !capsLock;
    return;
  }
  // Keys without text and letters that take several bytes, such as accented ones in UTF-8, stop
  // here.
  if (text.size() != 1) return;
  const char c = text[0];
  if (c >= 'A' && c <= 'Z') capsLock = !shift;
  else if (c >= 'a' && c <= 'z') capsLock = shift;
}

const char* CapsLockText(bool capsLock) { return capsLock ? "CAPS" : ""; }

// The toolbar keeps the code itself and the other parts look theirs up: code 7 gives menu 3,
// panels 8 and status bar 7. Each table needs kLargestStyleCode + 1 entries, because the range
// check is all that guards the indexing.
StyleSet StylesFor(int s) {
  static const int menu[] = {0, 1, 2, 3, 4, 5, 3, 3, 3, 3, 3};
  static const int panels[] = {0, 1, 2, 3, 7, 8, 8, 8, 8, 8, 8};
  static const int status[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 6};
  if (s < 0 || s > kLargestStyleCode) s = 0;
  return {s, menu[s], panels[s], status[s]};
}

const std::vector<std::vector<const char*>>& RibbonContents() {
  static const std::vector<std::vector<const char*>> pages = {
      {"ActionFileNew", "ActionFileOpen", "ActionFileSave", "ActionFileSaveAll", "ActionFileClose", "ActionFilePrint",
       "ActionFilePrinterSetup", "ActionProjectPrintAll", "ActionProjectOpen", "ActionProjectClose", "wizardaction",
       "sxwizardaction", "ManualCreateAct", "ActionFileExit"},
      {"ActionEditUndo", "RedoAction", "ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditSelectAll",
       "ActionEditGotoLine", "ActionTabIndent", "ActionUnindentTab", "ToggleCommentsAction",
       "ActionEditformatSelection", "ActionFormatFile"},
      {"ActionEditFind", "ActionEditFindNext", "ActionEditReplace", "FindNextAtCursorAct", "ActionEditMatchBrace",
       "ActionProjectFindText", "FileInFileAct"},
      {"EditorProperties", "toolbarsaction", "recallopenfilesaction", "ActionOrderOpenFiles", "OptionsDebug",
       "OptionsInclude", "FileAssoAct", "MenuHide"},
      {"ActionCompile", "buildall", "BuildAllAct", "CleanAct", "SelectCompilerFromPart"},
      {"ActionViewList", "ActionViewMap", "ActionViewCallTree", "ActionViewStatistics", "ActionViewCOD", "erroraction",
       "projecttree", "ViewProjectFiles", "ViewProjectListAct", "ViewID", "DockMainWindowAct", "ActionViewFuses",
       "ActionViewInterrupts", "ActionViewDataSheet"},
      {"ActionToolsDeviceEditor", "ActionToolsDeviceSelector", "ActionToolsFileCompare", "ActionToolsNumericConverter",
       "ActionToolsDisassembler", "RudmarAction", "FlowChartAction", "BinaryFileToCAct", "ActionToolsExtractCalData",
       "InternetEmail"},
      {"ActionDbgEnable", "ActionDbgDisable", "ActionDbgReset", "ActionDbgRun", "ActionDbgHalt", "ActionDbgStep",
       "ActionDbgStepOver", "ActionDbgRunTo", "ActionDebugShowAll", "SaveDeskTopAction", "DeleteDesktop",
       "DebugDesktopAct"},
      {"SpellCheckQuoteAct", "SpellCheckCommentsAct", "RecordMacroAct", "StopAct", "PlaybackAction",
       "DataSheetViewAction", "GenDocumentationAct"},
      {"tool1", "tool2", "tool3"}};
  return pages;
}

// Category strings carry their own ampersands and case: "&tools" and "Tools" are two categories,
// and both feed the Tools menu.
const std::vector<MenuDef>& ClassicMenuContents() {
  static const std::vector<MenuDef> menus = {{"&File", {"&File", "New file"}},
                                             {"&Edit", {"&Edit", "Spell Check", "Macro"}},
                                             {"&Search", {"Toggle &Bookmark", "&Goto Bookmark"}},
                                             {"&Project", {"&Project", "&New"}},
                                             {"&Options", {"&Options", ""}},
                                             {"&Compile", {"&Compile"}},
                                             {"&View", {"&View", "TabControl", "Toolbars"}},
                                             {"&Tools", {"&tools", "Tools"}},
                                             {"&Debug", {"&Debug", "Debug", "Debug &Windows"}},
                                             {"In&ternet", {"In&ternet"}},
                                             {"&Help", {"&Help"}}};
  return menus;
}

const char* ThemeIconOf(const std::string& name) {
  static const std::map<std::string, const char*> icons = {{"ActionFileNew", "document-new"},
                                                           {"ActionFileOpen", "document-open"},
                                                           {"ActionFileSave", "document-save"},
                                                           {"ActionFileSaveAll", "document-save-as"},
                                                           {"ActionFileClose", "window-close"},
                                                           {"ActionFilePrint", "document-print"},
                                                           {"ActionFileExit", "application-exit"},
                                                           {"ActionEditUndo", "edit-undo"},
                                                           {"RedoAction", "edit-redo"},
                                                           {"ActionEditCut", "edit-cut"},
                                                           {"ActionEditCopy", "edit-copy"},
                                                           {"ActionEditPaste", "edit-paste"},
                                                           {"ActionEditFind", "edit-find"},
                                                           {"ActionEditReplace", "edit-find-replace"},
                                                           {"ActionCompile", "system-run"},
                                                           {"AboutDemoAction", "help-about"},
                                                           {"ActionEditGotoLine", "go-jump"},
                                                           {"PlaybackAction", "media-playback-start"},
                                                           {"RecordMacroAct", "media-record"},
                                                           {"StopAct", "media-playback-stop"},
                                                           {"ActionHelpContents", "help-contents"}};
  // With operator[] an unknown name would be added to the table and come back as a null pointer
  // instead of "".
  const auto it = icons.find(name);
  return it == icons.end() ? "" : it->second;
}

}  // namespace shell
