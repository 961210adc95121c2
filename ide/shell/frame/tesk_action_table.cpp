// The catalogue of the main window's actions.
#include <algorithm>

#include "tesk_actions.h"

namespace shell {

namespace {

using U = Update;
using C = Capability;
using T = DocTest;

// Builds an entry whose enabled state follows the active document: ActionSet::Update asks the
// document whether it offers cap and, when test is not None, whether that test passes. There is no
// parameter for flags or list, so a caller that needs one sets it on a copy before inserting it.
ActionDef Doc(const char* n, const char* c, const char* cat, const char* keys, C cap, T test = T::None) {
  return {n, c, cat, keys, U::Document, cap, test};
}
// Builds an entry whose enabled state the update pass takes over as it stands. It changes through
// ActionSet::SetEnabled and starts off when flags hold kStartDisabled. After an update it also
// reads disabled as long as no handler is set.
ActionDef Ext(const char* n, const char* c, const char* cat, const char* keys = "", uint8_t flags = 0) {
  return {n, c, cat, keys, U::External, C::None, T::None, 0, flags};
}
// Builds an entry with a chosen update rule and no shortcut; an entry that needs such a rule and a
// key, like projecttree with F11, is written out in full. What tag means depends on the rule: a
// slot number for UserTool, an index into navigatorShown for Navigator.
ActionDef Upd(const char* n, const char* c, const char* cat, U update, int tag = 0, uint8_t flags = 0) {
  return {n, c, cat, "", update, C::None, T::None, tag, flags};
}

void AddFile(std::vector<ActionDef>& a) {
  const char* f = "&File";
  // The fields run name, caption, category, shortcuts, update rule, capability, test, tag, flags,
  // list, and those left out take their defaults. Save needs a document that offers EditorSave and
  // tests as Modified, while Save As needs the capability alone, so an unchanged document disables
  // the first and not the second. The bar in the close action separates two shortcuts, and either
  // one runs it.
  a.insert(a.end(), {{"ActionFileNew", "&New", f},
                     {"ActionFileOpen", "&Open", f, "Ctrl+O"},
                     Doc("ActionFileSave", "&Save", f, "Ctrl+S", C::EditorSave, T::Modified),
                     Doc("ActionFileSaveAs", "Save &As", f, "", C::EditorSave),
                     {"ActionFileSaveAll", "Sa&ve All", f},
                     Doc("encryptaction", "Encrypt", f, "", C::EncryptedSave),
                     {"ActionFileClose", "&Close", f, "Ctrl+F4|Shift+F11", U::ActiveDocument},
                     {"ActionFileCloseAll", "C&lose All", f},
                     Doc("ActionFilePrint", "&Print", f, "Ctrl+P", C::PrintDocument),
                     {"ActionFilePrinterSetup", "P&rinter Setup", f},
                     {"ActionFileExit", "Exit TESK", f},
                     {"OpenSourcefileAction", "Source File", f},
                     {"OpenTxtfileAction", "As text file", f},
                     {"OpenhexFileAction", "As hex File", f},
                     {"OpenlstFileAction", "List File", f},
                     {"OpenStaAction", "St&atistics File", f},
                     {"OpenFileAct", "Any File", f},
                     {"OpenProjectAction", "Project", f},
                     {"OpenOutputFileAct", "Output file", f},
                     {"OpenRtfAction", "RTF file", f},
                     {"OpenFlowChart", "Flow chart", f},
                     Doc("OpenFileAtCursorAct", "Open File at cursor", f, "", C::Cursor, T::FileNameAtCursor)});
  // ActionHelpContext compares the category text character by character, so this one gives 22002
  // and the "&New" of the wizards gives 22004. A category reworded here but not in that function's
  // table falls back to 22000.
  const char* nf = "New file";
  a.insert(a.end(), {{"NewSourceFileAction", "Source File", nf},
                     {"ProjectWizardAction", "Project Wizard", nf},
                     {"ProjectManualAction", "Project Manual", nf},
                     {"NewRTFAction", "RTF File", nf},
                     {"newFlowChartAction", "Flow Chart", nf}});
}

void AddProject(std::vector<ActionDef>& a) {
  const char* p = "&Project";
  // The order inside the braces is the order the entries keep within their list. separatelink
  // pairs Always with kAutoCheck: Execute flips its check mark and no update overwrites it.
  // FileInFileAct is enabled while a word is at the cursor and then shows that word in its
  // caption; without a word it is disabled and keeps the last caption it had.
  a.insert(a.end(), {{"ActionProjectOpen", "&Project", p},
                     Ext("ActionProjectOpenAll", "Open All Files", p),
                     Ext("ActionProjectPrintAll", "P&rint All Files", p),
                     {"ActionProjectFindText", "Find &Text in Files", p},
                     {"ActionProjectIncludeDirs", "&Include Dirs...", p},
                     Upd("separatelink", "Separate Link", p, U::Always, 0, kAutoCheck),
                     Upd("ActionProjectClose", "&Close Project", p, U::ProjectOpen),
                     {"Action18", "Reopen", p},
                     Upd("FileInFileAct", "Find keyword in file", p, U::WordFind),
                     {"DataSheetViewAction", "View Data Sheet", p},
                     {"MakeFilePrjAct", "Make File Project", p},
                     {"GenDocumentationAct", "&Generate Documentation", p}});
  // User tool slots 4..20 of the Project category; 5 and 16..20 start hidden.
  static const char* const names[] = {"tool4",  "tool5",  "tool6",  "tool7",  "tool8",  "tool9",
                                      "tool10", "tool11", "tool12", "tool13", "tool14", "tool15",
                                      "tool16", "Tool17", "Tool18", "Tool19", "Tool20"};
  // Both tables hold 17 texts and are read at slot - 4, so slot 4 reads element 0 and slot 20
  // reads element 16; a further slot needs a text in each. This caption comes back whenever
  // toolCaption returns an empty text for the slot.
  static const char* const captions[] = {"tool4",   "tool5",   "tool6",   "tool7",   "tool8",  "tool9",
                                         "tool10",  "tool11",  "tool12",  "tool13",  "tool14", "tool15",
                                         "tools16", "Tools17", "Tools18", "Tools19", "Tools20"};
  for (int slot = 4; slot <= 20; ++slot) {
    // Matters until the first update. From then on the UserTool rule shows a slot exactly when
    // toolCaption has a text for it, so slot 16 starts hidden and appears once its caption is
    // filled, and slot 4 disappears if its caption is empty.
    const bool hidden = slot == 5 || slot >= 16;
    a.push_back(Upd(names[slot - 4], captions[slot - 4], p, U::UserTool, slot, hidden ? kStartHidden : 0));
  }
  const char* n = "&New";
  // A separate category from "New file" above, although both hold actions that create something.
  a.insert(a.end(), {Ext("wizardaction", "PIC &Wizard", n),
                     {"Wizard24Action", "24 Bit Wizard", n},
                     {"sxwizardaction", "S&X Wizard", n},
                     {"ManualCreateAct", "Manual Create", n}});
}

void AddEdit(std::vector<ActionDef>& a) {
  const char* e = "&Edit";
  ActionDef find = Doc("ActionEditFind", "Find", e, "", C::EditorSearch);
  // The list, not the position in the insert below, decides where this entry ends up: the sort in
  // BuildCatalogue moves it away from the other edit actions. FindAction searches the whole
  // catalogue, so its name is still found.
  find.list = ActionListId::List1;
  ActionDef findNext = Doc("ActionEditFindNext", "&Find Next", e, "F3", C::EditorSearch);
  // The Document rule sets the enabled state and leaves visibility alone, so updates keep this
  // entry hidden. F3 works all the same, because DispatchShortcut and Execute look at the enabled
  // state and the handler, not at visibility.
  findNext.flags = kStartHidden;
  ActionDef formatOld = Ext("ActionFormatFile", "Format Old", e, "", kStartDisabled);
  // Entries that share a capability differ by their test: cut, copy and paste all need
  // EditClipboard, but each asks the document its own question. Paste to File instead depends on
  // the main editor's state and not on the active document. The window pair goes by tab position:
  // with three tabs, index 2 disables Next Window and index 0 disables Previous Window.
  a.insert(a.end(),
           {Doc("ActionEditUndo", "&Undo", e, "Ctrl+Z", C::UndoRedo, T::CanUndo),
            Doc("RedoAction", "Redo", e, "", C::UndoRedo, T::CanRedo),
            Doc("ActionEditCut", "Cu&t", e, "Shift+Del", C::EditClipboard, T::CanCut),
            Doc("ActionEditCopy", "&Copy", e, "Ctrl+C", C::EditClipboard, T::CanCopy),
            Doc("ActionEditPaste", "&Paste", e, "Shift+Ins", C::EditClipboard, T::CanPaste),
            Doc("ActionEditSelectAll", "Select &All", e, "", C::Selection),
            {"ActionEditCopyFromFile", "C&opy from File", e},
            Upd("ActionEditPasteToFile", "Pa&ste to File", e, U::MainCanPaste),
            find,
            {"EnterFindText", "Find", e, "Ctrl+F"},
            findNext,
            Doc("ActionEditReplace", "Replace", e, "Ctrl+R", C::EditorSearch),
            Upd("FindNextAtCursorAct", "Find &next word at cursor", e, U::WordFindNext),
            Doc("ActionEditMatchBrace", "&Match Brace", e, "Ctrl+]", C::BraceMatch, T::AtBrace),
            Doc("ActionEditMatchBraceExt", "Matc&h Brace Extended", e, "Ctrl+Shift+]", C::BraceMatch, T::AtBrace),
            Doc("ActionEditGotoLine", "Goto &Line...", e, "Ctrl+G", C::Cursor),
            Doc("ActionEditformatSelection", "&Format Source", e, "Ctrl+F8", C::FormatSource),
            formatOld,
            Doc("ActionTabIndent", "Indent Selection", e, "Ctrl+Alt+I", C::Indent),
            Doc("ActionUnindentTab", "Unindent Selection", e, "Ctrl+Alt+U", C::Indent),
            Doc("ToggleCommentsAction", "Toggle Comments", e, "", C::ToggleComment),
            {"ActionEditNextWindow", "N&ext Window", e, "Ctrl+N", U::NextWindow},
            {"ActionEditPrevWindow", "Pre&vious Window", e, "Ctrl+Shift+N", U::PrevWindow}});
}

void AddBookmarks(std::vector<ActionDef>& a) {
  // The number in these names is one above the bookmark's: ToggleBook1 carries tag 0 and
  // Ctrl+Shift+0, and ToggleBook10 carries tag 9 and Ctrl+Shift+9. Code that works out a name from
  // a bookmark number has to add one here, but not for the goto names.
  static const char* const toggles[] = {"ToggleBook1", "ToggleBook2", "ToggleBook3", "ToggleBook4", "ToggleBook5",
                                        "ToggleBook6", "ToggleBook7", "ToggleBook8", "ToggleBook9", "ToggleBook10"};
  // The mixed spelling of GotoBook and Gotobook is part of the names. FindAction and SetHandler
  // compare them exactly, so a handler given for "GotoBook3" finds no entry and is dropped.
  static const char* const gotos[] = {"GotoBook0", "GotoBook1", "GotoBook2", "Gotobook3", "Gotobook4",
                                      "Gotobook5", "GotoBook6", "Gotobook7", "Gotobook8", "GotoBook9"};
  static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static const char* const toggleKeys[] = {"Ctrl+Shift+0", "Ctrl+Shift+1", "Ctrl+Shift+2", "Ctrl+Shift+3",
                                           "Ctrl+Shift+4", "Ctrl+Shift+5", "Ctrl+Shift+6", "Ctrl+Shift+7",
                                           "Ctrl+Shift+8", "Ctrl+Shift+9"};
  static const char* const gotoKeys[] = {"Ctrl+0", "Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4",
                                         "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9"};
  // The loop index ties the tables together: element i supplies the name, digit and key, and i
  // itself becomes the tag passed to IsBookmarkSet. The tables must therefore stay in the same
  // order. Toggle and goto entries with the same tag show the same check mark, as both follow the
  // Bookmark rule.
  for (int i = 0; i < 10; ++i)
    a.push_back({toggles[i], digits[i], "Toggle &Bookmark", toggleKeys[i], U::Bookmark, C::Bookmarks, T::None, i});
  for (int i = 0; i < 10; ++i)
    a.push_back({gotos[i], digits[i], "&Goto Bookmark", gotoKeys[i], U::Bookmark, C::Bookmarks, T::None, i});
  a.push_back({"ReopenAct", "Reopen", "&Goto Bookmark"});
}

void AddOptionsCompileView(std::vector<ActionDef>& a) {
  const char* o = "&Options";
  // recallopenfilesaction and iniuser both use Always, but iniuser alone has kAutoCheck, so
  // running it flips its check mark before the handler is called, while running the other leaves
  // the mark to the handler.
  a.insert(a.end(), {Upd("recallopenfilesaction", "&Recall Open Files", o, U::Always),
                     {"ActionOrderOpenFiles", "Order Open Files", o},
                     {"EditorProperties", "Editor Properties...", o},
                     {"toolbarsaction", "T&oolbar/Keyboard...", o},
                     {"fileformatsaction", "&File Formats", o},
                     {"OptionsGD", "&Global Defines...", o},
                     {"OptionsDebug", "Tools", o},
                     {"OptionsInclude", "Project Options", o},
                     Upd("iniuser", "Specific to User", o, U::Always, 0, kAutoCheck),
                     Ext("SetupDownLoadAct", "Software Updates Properties...", o),
                     {"FileAssoAct", "File Associations", o}});
  const char* c = "&Compile";
  // These start enabled because no flag is given. A SetEnabled(false), for instance while a
  // compilation runs, holds through later updates, since the External rule works nothing out from
  // the shell state.
  a.insert(a.end(), {Ext("ActionCompile", "&Compile", c, "F9"), Ext("buildall", "&Build", c, "Ctrl+F9"),
                     Ext("BuildAllAct", "Build All", c), Ext("CleanAct", "Clean", c),
                     Ext("SelectCompilerFromPart", "Look&up Part", c)});
  const char* v = "&View";
  // The three Navigator entries take tags 2, 1 and 0 as indexes into navigatorShown, so the
  // numbers must match the order of that array. They also have kAutoCheck, but the next update
  // sets the mark from navigatorShown again; it lasts only if the handler really changes what is
  // shown. projecttree uses Always, so its flipped mark stays.
  a.insert(a.end(), {{"ActionViewList", "C/ASM &List", v},
                     {"ActionViewMap", "&Symbol Map", v},
                     {"ActionViewCallTree", "Call &Tree", v},
                     {"ActionViewStatistics", "St&atistics", v},
                     {"ActionViewDataSheet", "&Data Sheet", v},
                     {"ActionViewFuses", "Valid &Fuses", v},
                     {"ActionViewInterrupts", "Valid &Interrupts", v},
                     {"SpecialRegistersAct", "Special Registers", v},
                     {"projecttree", "Project Tree", v, "F11", U::Always, C::None, T::None, 0, kAutoCheck},
                     {"ActionViewBinaryFile", "&Binary File", v},
                     {"ActionViewCOD", "COD Debug &File", v},
                     {"ActionViewCOFF", "COFF Debug &File", v},
                     {"ViewHexAction", "Hex Debug File", v},
                     {"ViewProjAsHex", "As Hex File", v},
                     Ext("erroraction", "Output", v, "", kAutoCheck),
                     Upd("ViewProjectFiles", "Project Files", v, U::Navigator, 2, kAutoCheck),
                     Upd("ViewProjectListAct", "Project List", v, U::Navigator, 1, kAutoCheck),
                     Upd("ViewID", "Identifier List", v, U::Navigator, 0, kAutoCheck),
                     Ext("DockMainWindowAct", "Dock Editor Window", v, "", kAutoCheck),
                     {"TileWindows", "Tile Editor Windows", v}});
}

void AddToolsHelp(std::vector<ActionDef>& a) {
  const char* t = "&tools";
  // Slots 1 to 3 of the user tools live here and slots 4 to 20 in the Project category. All follow
  // the UserTool rule, which passes the tag to toolCaption and toolAssigned, so a slot number must
  // not be used twice across the two groups.
  a.insert(a.end(), {{"ActionToolsDeviceEditor", "&Device Editor", t},
                     {"ActionToolsDeviceSelector", "D&evice Selector", t},
                     {"ActionToolsFileCompare", "&File Compare", t},
                     {"ActionToolsNumericConverter", "&Numeric Converter", t},
                     {"ActionToolsSerialPortMonitor", "&Serial Port Monitor", t},
                     {"ActionToolsDisassembler", "D&isassembler", t},
                     {"ActionToolsExtractCalData", "E&xtract Cal Data", t},
                     {"ActionToolsProgramChip", "&Program Chip", t},
                     {"ActionToolsProgramChip2", "Program Chip2", t},
                     {"BinaryFileToCAct", "Convert Data to C", t},
                     Upd("tool1", "Tool1", t, U::UserTool, 1, kStartHidden),
                     Upd("tool2", "Tool2", t, U::UserTool, 2, kStartHidden),
                     Upd("tool3", "Tool3", t, U::UserTool, 3, kStartHidden)});
  // "Tools" and "&tools" are different categories to ActionHelpContext: entries here give 22000,
  // those above 22009. The errata entry changes its visibility, not its enabled state, with
  // deviceEditorFound.
  a.insert(a.end(), {Ext("RudmarAction", "RTF &Editor", "Tools"), Ext("FlowChartAction", "&Flow Chart", "Tools"),
                     Upd("ErrataAction", "Part Errata", "Tools", U::Errata)});
  const char* i = "In&ternet";
  a.insert(a.end(), {{"CheckUpdatesAct", "Check for S/W updates", i},
                     {"DownloadSWUpdates", "Download S/W updates", i},
                     {"InternetEmail", "e-mail tech support", i},
                     {"InternetWebRes", "PIC web resources", i},
                     {"InternetDataSheet", "Data sheets for device drivers", i},
                     {"VIXHomeAct", "VIX Home", i}});
  const char* h = "&Help";
  // The last entry is hidden, not greyed, when no word is at the cursor. With the cursor on delay
  // its caption becomes Help on "delay". HelpKeyword, in contrast, keeps a fixed caption and F1.
  a.insert(a.end(), {{"AboutDemoAction", "&About", h},
                     {"ActionHelpContents", "&Contents", h},
                     {"ActionHelpIndex", "&Index", h, "F12"},
                     {"HelpKeyword", "&Keyword at cursor", h, "F1"},
                     {"HelplastError", "&Last Error", h},
                     {"HelpEditor", "&Editor", h, "Shift+F12"},
                     {"HelpFunction", "&Built in functions", h},
                     {"HelpPreprocessor", "&Preprocessor cmds", h},
                     {"HelpData", "&Data types", h},
                     {"Helpopt", "&Operators", h},
                     {"HelpStatement", "&Statements", h},
                     {"HelpTechSupport", "&Technical Support", h},
                     Upd("HelpOnkeywordAct", "Help on keyword at cursor", h, U::WordHelp)});
}

void AddDebug(std::vector<ActionDef>& a) {
  const char* d = "&Debug";
  // For debugger commands that are shown only while usable. They start disabled, and DebugVisible
  // makes them visible when they are both switched on by SetEnabled and have a handler; the first
  // update hides them until then.
  auto run = [d](const char* n, const char* c, const char* keys) {
    return ActionDef{n, c, d, keys, U::DebugVisible, C::None, T::None, 0, kStartDisabled};
  };
  // Enable and Disable take turns: Update looks up ActionDbgDisable by this exact name and hides
  // ActionDbgEnable while that action is switched on and has a handler. The name must stay in the
  // catalogue, as the index found is used without a check. The stepping entries use External
  // instead, so they stay visible but disabled until SetEnabled turns them on.
  a.insert(a.end(), {Upd("ActionDbgEnable", "Enable Debugger", d, U::DebugEnable),
                     run("ActionDbgDisable", "Disable", ""),
                     Ext("ActionDbgReset", "Reset", d, "Ctrl+Shift+F5", kStartDisabled),
                     run("ActionDbgRun", "Run", "F5"),
                     run("ActionDbgHalt", "Halt Program", "Shift+F5"),
                     Ext("ActionDbgStep", "Single Step", d, "F7", kStartDisabled),
                     Ext("ActionDbgStepOver", "Step Over", d, "F8", kStartDisabled),
                     Ext("ActionDbgRunTo", "Run to Cursor", d, "F4", kStartDisabled),
                     Ext("ActionDbgSnapshot", "Snaps&hot", d, "", kStartDisabled),
                     {"ActionDbgHelp", "Debugger Help", d},
                     Upd("AddBreakAct", "Add Breakpoint", d, U::Breakpoint),
                     Upd("RemoveBreakPointAct", "Remove Breakpoint", d, U::Breakpoint),
                     Upd("TESKAction", "TESK", d, U::TeskDebug),
                     Ext("RunScriptAction", "Run Script", "Debug", "", kStartDisabled)});
  const char* w = "Debug &Windows";
  // Registers is the one window here with a rule of its own: it needs the debugger enabled and
  // registersPic24 set. The others leave their update rule at the default.
  a.insert(a.end(), {{"ActionDebugShowAll", "Show &All", w},
                     {"ActionDebugHideAll", "&Hide All", w},
                     {"ActionDebugResetWindows", "R&eset Debug Windows", w},
                     {"ActionDebugBreaks", "&Breaks", w},
                     {"ActionDebugStack", "&Stack", w},
                     {"ActionDebugWatches", "&Watches", w},
                     {"ActionDebugRAM", "&RAM", w},
                     {"ActionDebugROM", "R&OM", w},
                     {"ActionDebugDataEE", "&Data EE", w},
                     {"ActionDebugPeripherals", "&Peripherals", w},
                     {"ActionDebugEval", "E&val", w},
                     {"ActionDebugMonitor", "&Monitor", w},
                     {"ActionDebugLog", "&Log", w},
                     {"ActionDebugConfigure", "&Configure", w},
                     {"ActionDebugTasks", "&Tasks", w},
                     Upd("RegAction", "Registers", w, U::Registers)});
}

void AddRest(std::vector<ActionDef>& a) {
  const char* t = "Toolbars";
  a.insert(a.end(), {{"ActionToolbarsGeneral", "General", t},
                     {"ActionToolbarsProject", "Project", t},
                     {"ActionToolbarsEdit", "Edit", t},
                     {"ActionToolbarsCompile", "Compile", t},
                     {"ActionToolbarsView", "View", t},
                     {"ActionToolbarsDebug", "Debug", t},
                     {"ActionToolbarsHelp", "Help", t},
                     {"ActionToolbarsCompilerSelect", "Compiler Select", t},
                     {"ActionToolbarsTools", "Tools", t},
                     {"ResetToolBar", "Reset Toolbars", t}});
  // Desktop, TabControl and Spell Check are not in the table of ActionHelpContext, so these
  // entries give 22000. The spell check pair needs a document that offers SpellCheck, with no
  // further test.
  a.insert(a.end(), {{"SaveDeskTopAction", "Save", "Desktop"},
                     {"DeleteDesktop", "Delete", "Desktop"},
                     {"DebugDesktopAct", "Set Debug", "Desktop"},
                     Upd("OpenNewWindow", "New Edit Window", "TabControl", U::MainTabsDocument),
                     Doc("SpellCheckQuoteAct", "&Quotes", "Spell Check", "", C::SpellCheck),
                     Doc("SpellCheckCommentsAct", "&Comments", "Spell Check", "", C::SpellCheck)});
  const char* m = "Macro";
  // StopAct starts disabled and the other macro entries enabled. As all five are External, the
  // code that records has to switch them with SetEnabled when recording starts and ends.
  a.insert(a.end(), {Ext("RecordMacroAct", "Record", m), Ext("StopAct", "Stop", m, "", kStartDisabled),
                     Ext("PlaybackAction", "Play&back", m), Ext("LoadmacAct", "Load", m), Ext("SaveMacAct", "Save", m),
                     Upd("MenuHide", "Collaps Menu", "", U::Always, 0, kAutoCheck)});
  ActionDef showFile{"ShowFileAct", "Show File Menu", "", "Alt+F"};
  ActionDef showHelp{"Show_HELP_MENU", "Show help menu", "", "Alt+H"};
  // Sets both lists at once. Their keys Alt+F and Alt+H still work from this list, since
  // DispatchShortcut goes through the whole catalogue and not one list.
  showFile.list = showHelp.list = ActionListId::Manager1;
  a.push_back(showFile);
  a.push_back(showHelp);
  static const char* const files[] = {"MRUFile0", "MRUFile1", "MRUFile2", "MRUFile3", "MRUFile4",
                                      "MRUFile5", "MRUFile6", "MRUFile7", "MRUFile8", "MRUFile9"};
  static const char* const projects[] = {"MRUProj0", "MRUProj1", "MRUProj2", "MRUProj3", "MRUProj4",
                                         "MRUProj5", "MRUProj6", "MRUProj7", "MRUProj8", "MRUProj9"};
  // The ten recent-file entries start without caption or shortcut, and their tag is the position
  // in the recent list, 0 to 9. The Always rule does not touch the caption, so a text set later
  // survives updates. The project entries below are built the same way in their own list.
  for (int i = 0; i < 10; ++i) {
    ActionDef file{files[i], "", "", "", U::Always, C::None, T::None, i, 0, ActionListId::MRUFiles};
    a.push_back(file);
  }
  for (int i = 0; i < 10; ++i) {
    ActionDef project{projects[i], "", "", "", U::Always, C::None, T::None, i, 0, ActionListId::MRUProj};
    a.push_back(project);
  }
}

// Collects every category and then sorts by list. The sort is stable, so within one list the
// entries keep the order of these calls and of the inserts inside them; changing the calls changes
// the order of the catalogue and with it the indexes that ActionSet works with.
std::vector<ActionDef> BuildCatalogue() {
  std::vector<ActionDef> a;
  AddFile(a);
  AddProject(a);
  AddEdit(a);
  AddBookmarks(a);
  AddOptionsCompileView(a);
  AddToolsHelp(a);
  AddDebug(a);
  AddRest(a);
  // The lists in their order; the find action of the edit category lives in
  // the third list.
  std::stable_sort(a.begin(), a.end(), [](const ActionDef& x, const ActionDef& y) { return x.list < y.list; });
  return a;
}

}  // namespace

const std::vector<ActionDef>& ActionCatalogue() {
  // Built on the first call and constant afterwards, so an index from FindAction stays valid for
  // the whole run and fits the arrays each ActionSet sizes from this catalogue.
  static const std::vector<ActionDef> catalogue = BuildCatalogue();
  return catalogue;
}

}  // namespace shell
