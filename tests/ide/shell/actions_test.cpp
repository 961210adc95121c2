/*
 * Checks the catalogue of shell actions and the rules that set each action's enabled, checked,
 * visible and caption state. A test fills a ShellState, often pointing it at a fake document, and
 * passes it to UpdateAll, which recomputes the states that are then read by action name. Execute
 * and DispatchShortcut run handlers, and the recording set notes which ones ran. A changed
 * document or shell state shows in the actions only after the next update or dispatch.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tesk_actions.h"

using namespace shell;

namespace {

// A document offering a chosen set of capabilities and answers.
class FakeDocument : public DocumentProbe {
 public:
  // Tests fill these sets directly. Anything not listed is answered with false, so a new document
  // offers nothing.
  std::set<Capability> offers;
  std::set<DocTest> yes;
  std::set<int> bookmarks;
  bool Offers(Capability c) override { return offers.count(c) > 0; }
  bool Test(DocTest t) override { return yes.count(t) > 0; }
  bool IsBookmarkSet(int n) override { return bookmarks.count(n) > 0; }
};

// Reports an unknown name by its text, since a bare negative index would not tell which lookup
// failed.
int Index(const char* name) {
  const int i = FindAction(name);
  EXPECT_GE(i, 0) << name;
  return i;
}

// An action set in which every action has a handler that records its name.
struct Recorded {
  ActionSet set;
  std::vector<std::string> ran;
  Recorded() {
    // Each handler holds a pointer to this object and its own copy of the name, so a Recorded must
    // stay where it was constructed.
    for (const ActionDef& d : ActionCatalogue()) set.SetHandler(d.name, [this, n = std::string(d.name)] { ran.push_back(n); });
  }
  const ActionState& operator[](const char* name) const { return set.State(Index(name)); }
};

}  // namespace

TEST(Catalogue, ListsAndNames) {
  const auto& all = ActionCatalogue();
  // The five lists counted below account for all of them: 226 + 2 + 1 + 10 + 10 = 249. An action
  // added to the catalogue changes this number and that of its list.
  EXPECT_EQ(all.size(), 249u);
  std::map<ActionListId, int> perList;
  std::set<std::string> names;
  for (const ActionDef& d : all) {
    ++perList[d.list];
    EXPECT_TRUE(names.insert(d.name).second) << d.name;
  }
  EXPECT_EQ(perList[ActionListId::Manager], 226);
  EXPECT_EQ(perList[ActionListId::Manager1], 2);
  EXPECT_EQ(perList[ActionListId::List1], 1);
  EXPECT_EQ(perList[ActionListId::MRUFiles], 10);
  EXPECT_EQ(perList[ActionListId::MRUProj], 10);
  // Names of the toggle actions count from 1 and tags from 0, so number 10 has tag 9.
  EXPECT_EQ(all[size_t(Index("ToggleBook10"))].tag, 9);
  EXPECT_STREQ(all[size_t(Index("ToggleBook10"))].shortcuts, "Ctrl+Shift+9");
  EXPECT_EQ(ActionShortcuts(all[size_t(Index("ActionFileClose"))]), (std::vector<std::string>{"Ctrl+F4", "Shift+F11"}));
  EXPECT_STREQ(all[size_t(Index("tool16"))].caption, "tools16");
}

TEST(Actions, WithoutAHandlerShownDisabled) {
  ActionSet set;
  set.UpdateAll({});
  EXPECT_FALSE(set.State(Index("ActionFileExit")).enabled);
  EXPECT_FALSE(set.Execute(Index("ActionFileExit")));
  bool ran = false;
  set.SetHandler("ActionFileExit", [&] { ran = true; });
  set.UpdateAll({});
  EXPECT_TRUE(set.State(Index("ActionFileExit")).enabled);
  EXPECT_TRUE(set.Execute(Index("ActionFileExit")));
  EXPECT_TRUE(ran);
}

TEST(Actions, NoDocumentDisablesTheDocumentFamilies) {
  Recorded r;
  // Every action has a handler here, so one that is disabled is so because of the missing
  // document, not for want of a handler.
  r.set.UpdateAll({});
  for (const char* name : {"ActionFileSave", "ActionFileSaveAs", "ActionFilePrint", "encryptaction", "ActionFileClose",
                           "ActionEditGotoLine", "ActionEditFind", "ActionEditReplace", "ActionEditCut", "ActionEditCopy",
                           "ActionEditPaste", "ActionEditUndo", "Gotobook3", "ToggleBook1", "ActionEditMatchBrace"}) {
    EXPECT_FALSE(r[name].enabled) << name;
  }
  EXPECT_FALSE(r["Gotobook3"].checked);
  EXPECT_TRUE(r["ActionFileOpen"].enabled);
}

TEST(Actions, CapabilitySubsets) {
  Recorded r;
  FakeDocument doc;
  ShellState s;
  s.document = &doc;
  // An action may need a capability, a positive test, or both. Save As is content with EditorSave,
  // while Save also wants the document modified; undo passes on CanUndo, and redo fails without
  // CanRedo.
  doc.offers = {Capability::EditorSave, Capability::UndoRedo, Capability::EditClipboard};
  doc.yes = {DocTest::CanUndo, DocTest::CanCopy};
  r.set.UpdateAll(s);
  EXPECT_FALSE(r["ActionFileSave"].enabled);  // not modified
  EXPECT_TRUE(r["ActionFileSaveAs"].enabled);
  EXPECT_TRUE(r["ActionEditUndo"].enabled);
  EXPECT_FALSE(r["RedoAction"].enabled);
  EXPECT_TRUE(r["ActionEditCopy"].enabled);
  EXPECT_FALSE(r["ActionEditCut"].enabled);
  EXPECT_FALSE(r["ActionFilePrint"].enabled);
  EXPECT_FALSE(r["ActionEditGotoLine"].enabled);
  EXPECT_TRUE(r["ActionFileClose"].enabled);
  // The state keeps a pointer to this document, so changing it in place is enough for the next
  // update to see it.
  doc.yes.insert(DocTest::Modified);
  doc.offers.insert(Capability::Cursor);
  r.set.UpdateAll(s);
  EXPECT_TRUE(r["ActionFileSave"].enabled);
  EXPECT_TRUE(r["ActionEditGotoLine"].enabled);
  EXPECT_FALSE(r["OpenFileAtCursorAct"].enabled);  // no file name at the cursor
}

TEST(Actions, BookmarksCheckedWhileSet) {
  Recorded r;
  FakeDocument marked, plain;
  marked.offers = {Capability::Bookmarks};
  marked.bookmarks = {3};
  ShellState s;
  s.document = &marked;
  r.set.UpdateAll(s);
  EXPECT_TRUE(r["Gotobook3"].checked);
  // Bookmark 3 belongs to Gotobook3 but to ToggleBook4, whose name is one ahead of its tag.
  EXPECT_TRUE(r["ToggleBook4"].checked);  // Tag 3
  EXPECT_FALSE(r["GotoBook2"].checked);
  EXPECT_TRUE(r["GotoBook2"].enabled);
  // The new document offers no bookmarks, so no check mark of the previous one may remain.
  s.document = &plain;
  r.set.UpdateAll(s);
  for (int i = 0; i < r.set.Count(); ++i) {
    if (r.set.Def(i).update == Update::Bookmark) {
      EXPECT_FALSE(r.set.State(i).checked) << r.set.Def(i).name;
    }
  }
}

TEST(Actions, WordAtCursorCaptions) {
  Recorded r;
  ShellState s;
  // Without a word at the cursor the find action keeps a general caption and is disabled, whereas
  // the help action disappears.
  r.set.UpdateAll(s);
  EXPECT_EQ(r["FindNextAtCursorAct"].caption, "Find Next Word");
  EXPECT_FALSE(r["FindNextAtCursorAct"].enabled);
  EXPECT_FALSE(r["HelpOnkeywordAct"].visible);
  s.wordAtCursor = "delay_ms";
  r.set.UpdateAll(s);
  EXPECT_EQ(r["FindNextAtCursorAct"].caption, "Find Next \"delay_ms\"");
  EXPECT_EQ(r["FileInFileAct"].caption, "Find \"delay_ms\"");
  EXPECT_EQ(r["HelpOnkeywordAct"].caption, "Help on \"delay_ms\"");
  EXPECT_TRUE(r["HelpOnkeywordAct"].visible);
  EXPECT_TRUE(r["FileInFileAct"].enabled);
}

// Ctrl+P prints and nothing else; the tabs move with Ctrl+N and
// Ctrl+Shift+N. No key is carried by two actions.
TEST(Actions, CtrlPPrintsAndTabsHaveKeysOfTheirOwn) {
  Recorded r;
  FakeDocument printable, plain;
  printable.offers = {Capability::PrintDocument};
  ShellState s;
  s.document = &printable;
  s.tabIndex = 2;
  s.tabCount = 3;
  // Dispatching takes the shell state itself, so no update is called first. It returns the index
  // of the action that ran, or -1 if none could.
  EXPECT_EQ(r.set.DispatchShortcut("Ctrl+P", s), Index("ActionFilePrint"));
  s.document = &plain;
  EXPECT_EQ(r.set.DispatchShortcut("Ctrl+P", s), -1);
  EXPECT_EQ(r.set.DispatchShortcut("Ctrl+Shift+N", s), Index("ActionEditPrevWindow"));
  s.tabIndex = 0;
  EXPECT_EQ(r.set.DispatchShortcut("Ctrl+Shift+N", s), -1);  // the first tab: no wrap
  // Four keys have been sent so far, but the two refused ones ran no handler.
  EXPECT_EQ(r.ran, (std::vector<std::string>{"ActionFilePrint", "ActionEditPrevWindow"}));
  EXPECT_EQ(r.set.DispatchShortcut("Ctrl+N", s), Index("ActionEditNextWindow"));
  s.tabIndex = 2;
  EXPECT_EQ(r.set.DispatchShortcut("Ctrl+N", s), -1);  // the last tab: no wrap
  // Maps each key to the first action that has it; a second action with the same key makes emplace
  // fail.
  std::map<std::string, std::string> owner;
  for (const ActionDef& def : ActionCatalogue())
    for (const std::string& key : ActionShortcuts(def))
      EXPECT_TRUE(owner.emplace(key, def.name).second) << key << ": " << owner[key] << " and " << def.name;
}

TEST(Actions, DebugVisibilityAndCompilerRules) {
  Recorded r;
  ShellState s;
  r.set.UpdateAll(s);
  EXPECT_FALSE(r["ActionDbgRun"].visible);
  EXPECT_TRUE(r["ActionDbgEnable"].visible);
  // Enabling is set from outside for debug actions and survives the update, which derives
  // visibility from it. Run appears, Halt stays hidden, and Enable gives way once Disable is
  // available.
  r.set.SetEnabled(Index("ActionDbgRun"), true);
  r.set.SetEnabled(Index("ActionDbgDisable"), true);
  r.set.UpdateAll(s);
  EXPECT_TRUE(r["ActionDbgRun"].visible);
  EXPECT_FALSE(r["ActionDbgHalt"].visible);
  EXPECT_FALSE(r["ActionDbgEnable"].visible);
  s.selectedCompiler = 4;
  r.set.UpdateAll(s);
  EXPECT_FALSE(r["TESKAction"].enabled);
  EXPECT_FALSE(r["ErrataAction"].visible);
}

TEST(Actions, AutoCheckFlipsOnExecute) {
  Recorded r;
  r.set.UpdateAll({});
  EXPECT_FALSE(r["MenuHide"].checked);
  // The check mark flips during execution itself, with no update in between.
  EXPECT_TRUE(r.set.Execute(Index("MenuHide")));
  EXPECT_TRUE(r["MenuHide"].checked);
}
