// The floating editor window's rules without its widgets.
#include <gtest/gtest.h>

#include <unistd.h>

#include "editor_window.h"
#include "text_documents.h"

using namespace editor;

namespace {

// Turns fixed inputs into expected window positions, status texts, tab orders and drop decisions,
// with real documents but no window. Status tests fill a StatusState by hand, and tab tests use a
// MemoryTabSet whose tags point at the documents. The drop test checks that a payload yields a
// document only when the process id matches and the pointer is in the given list.
TEST(EditorWindowRules, GeometryStatusAndEndOfLine) {
  // These sizes pin the rounding. A tenth of 1366 is 136.6 and gives 137, while the halves 1024.5
  // (three quarters of 1366) and 384.5 (half of 769) go to the even 1024 and 384.
  EXPECT_EQ(EditorWindowGeometry(1366, 769), (WindowRect{137, 192, 1024, 384}));
  StatusState none;
  const auto empty = StatusPanels(none);
  EXPECT_EQ(empty[1], "   ");
  EXPECT_EQ(empty[4], "   ");
  EXPECT_EQ(empty[7], "   ");
  EXPECT_EQ(empty[2], "");

  TEditorFileMemoText document;
  document.SetFileName("/home/user/blink.c");
  document.SetText("int x;\r\n");
  document.SetModified(true);
  TeditorFileList list;
  list.ProjectPath = "/home/user/proj/blink.pjt";
  list.UnitFile = "blink.c";
  // The state counts line and column from 0 and the panel from 1, so 4 and 0 read "5:1".
  StatusState s{&document, true, 4, 0, &list, true};
  const auto p = StatusPanels(s);
  EXPECT_EQ(p[1], "5:1");
  EXPECT_EQ(p[2], "Overwrite");
  EXPECT_EQ(p[4], "Modified");
  EXPECT_EQ(p[5], "Pjt: blink.pjt");
  EXPECT_EQ(p[6], "Unit: blink.c");
  EXPECT_EQ(p[7], document.FileName);

  EXPECT_TRUE(WrapsToNextLine(5, 2, 5, 2, 10, false));
  EXPECT_FALSE(WrapsToNextLine(5, 9, 5, 9, 10, false));  // the last line
  EXPECT_FALSE(WrapsToNextLine(5, 2, 5, 2, 10, true));   // auto-expand
  EXPECT_FALSE(WrapsToNextLine(0, 0, 0, 0, 10, false));
  EXPECT_FALSE(WrapsToNextLine(4, 2, 5, 2, 10, false));
}

TEST(EditorWindowRules, SortTabsKeepsDocumentsAndTheCurrentTab) {
  MemoryTabSet tabs;
  std::vector<std::unique_ptr<TEditorFileMemoText>> docs;
  for (const char* name : {"zeta.c", "Alpha.c", "beta.h"}) {
    docs.push_back(std::make_unique<TEditorFileMemoText>());
    docs.back()->SetFileName(name);
    docs.back()->Tabs = &tabs;
    tabs.SetTag(tabs.AddTab(""), docs.back().get());
    docs.back()->UpdateTabCaption();
  }
  tabs.SetCurrentIndex(0);
  SortTabs(tabs);
  EXPECT_EQ(tabs.Caption(0), " Alpha.c");
  EXPECT_EQ(tabs.Caption(1), " beta.h");
  EXPECT_EQ(tabs.Caption(2), " zeta.c");
  // The tag must travel with its caption: docs[0], zeta.c, goes from tab 0 to tab 2, and the
  // current index follows it.
  EXPECT_EQ(tabs.Tag(2), docs[0].get());
  EXPECT_EQ(tabs.CurrentIndex(), 2);
  EXPECT_EQ(docs[1]->TabIndex(), 0);
}

TEST(EditorWindowRules, TabPayloadsFromOtherProcessesOrClosedDocumentsAreIgnored) {
  TeditorFileList list;
  auto* open = new TEditorFileMemoText;
  list.Add(open);
  TEditorFileMemoText closed;
  const long long me = getpid();
  EXPECT_EQ(DocumentFromPayload(DocumentTabPayload(me, open), me, list), open);
  EXPECT_EQ(DocumentFromPayload(DocumentTabPayload(me + 1, open), me, list), nullptr);
  EXPECT_EQ(DocumentFromPayload(DocumentTabPayload(me, &closed), me, list), nullptr);
  EXPECT_EQ(DocumentFromPayload("garbage", me, list), nullptr);
  // Removed before the delete, so the list does not hold a pointer to a deleted document.
  list.Remove(open);
  delete open;
}

}  // namespace
