// Documents and the document list: the viewer registry, finding open
// files, the change-on-disk check, captions and tabs, saving and backups,
// and files that cannot be opened or saved.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/paths.h"

#include "document_fixture.h"
#include "source_document.h"

namespace fs = std::filesystem;
using namespace editor;
using namespace editor_test;

namespace {

// The tests drive whole documents through DocumentFixture. A file is written to the temporary
// folder, Open looks up its viewer and puts the document in the list and the tab set, and edits go
// through the one shared memo. Results are read back from the list, the tabs, the recorded
// messages and the disk. Answers to questions must be queued before the call that asks, because an
// empty queue answers No. The memo edits whichever source is attached, so a test with several
// documents attaches the one it wants before typing.
TEST_F(DocumentFixture, RegistryLooksUpNamesInRegistrationOrder) {
  RegisterFileViewer({"TEditorFileHex", {}}, ".HEX", MatchKind::Extension);
  // Extensions match in either letter case. "compare.$$$.bak" shows that "$$$" in the middle of a
  // name is not enough, and names without a viewer of their own, even without an extension, end at
  // TEditorFileMemoText.
  const std::pair<const char*, const char*> cases[] = {
      {"main.c", "TeditorFileSrc"},          {"MAIN.C", "TeditorFileSrc"},
      {"/x/defs.h", "TeditorFileSrc"},       {"prog.LST", "TlstFileEditor"},
      {"Compare.$$$", "TeditorFilememoFileCompare"}, {"compare.$$$.bak", "TEditorFileMemoText"},
      {"prog.hex", "TEditorFileHex"},        {"notes.txt", "TEditorFileMemoText"},
      {"Makefile", "TEditorFileMemoText"},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(FindFileViewer(name).name, kind) << name;
  // With the registry empty the lookup yields an entry without a factory, and Open then returns
  // null and adds no tab. The fixture registers the viewers anew for each test, so this does not
  // leak.
  ClearFileViewers();
  EXPECT_FALSE(FindFileViewer("main.c").create);
  EXPECT_EQ(Open(dir.Write("a.c", "x\n")), nullptr);
  EXPECT_EQ(tabs.Count(), 0);
}

TEST_F(DocumentFixture, OpenFollowsTheHostOrderAndFindsOpenFiles) {
  const std::string a = dir.Write("src/a.c", "int a;\n"), b = dir.Write("src/B.c", "int b;\n");
  TeditorfileBase* first = Open(a);
  ASSERT_NE(dynamic_cast<TeditorFileSrc*>(first), nullptr);
  TeditorfileBase* second = Open(b);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(tabs.Count(), 2);
  // Opening makes the new document's tab current and attaches its source to the memo; the checks
  // below rely on both.
  EXPECT_EQ(tabs.CurrentIndex(), 1);
  EXPECT_EQ(tabs.Caption(0), " a.c");
  EXPECT_EQ(tabs.Tag(1), second);
  EXPECT_EQ(memo.MemoSource(), &dynamic_cast<TeditorFileMemo*>(second)->Source);
  EXPECT_EQ(Open(a), first) << "an open file is activated, not opened again";
  EXPECT_EQ(tabs.CurrentIndex(), 0);
  EXPECT_EQ(list.Count(), 2);

  // Names resolve from the current folder; letter case is exact first.
  const std::string cwd = plat::CurrentDirectory();
  plat::SetCurrentDirectory(dir / "src");
  EXPECT_EQ(list.IndexOfFile("a.c"), 0);
  EXPECT_EQ(list.IndexOfFile("../src/./a.c"), 0);
  EXPECT_EQ(list.IndexOfFile("A.C"), 0) << "no file A.C exists: the case-only match stands in";
  // Once b.c exists on disk, the open B.c may no longer stand in for it. This needs a file system
  // that tells the two names apart.
  dir.Write("src/b.c", "another file\n");
  EXPECT_EQ(list.IndexOfFile("b.c"), -1) << "b.c and B.c are two files";
  EXPECT_EQ(list.IndexOfFile("B.c"), 1);
  plat::SetCurrentDirectory(cwd);
}

TEST_F(DocumentFixture, FilesThatCannotBeReadLeaveNoDocument) {
  dir.MakeDir("folder.c");
  fs::create_symlink(dir / "missing.c", dir / "dangling.c");
  for (const std::string& name : {dir / "folder.c", dir / "dangling.c", dir / "none.c"}) {
    // Cleared for each name, so that the count of one below means one message per failed open.
    messages.shown.clear();
    EXPECT_EQ(Open(name), nullptr) << name;
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find(name), std::string::npos) << messages.shown[0];
  }
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(tabs.Count(), 0);
}

TEST_F(DocumentFixture, CaptionsTabsAndTheActiveDocument) {
  auto* a = dynamic_cast<TeditorFileMemo*>(Open(dir.Write("a.c", "x\n")));
  Open(dir.Write("b.txt", "y\n"));
  Open(dir.Write("c.lst", "z\n"));
  // Opening c.lst left the memo on that document, so a.c is attached again; otherwise the typed
  // character would mark the wrong file as modified.
  memo.SetMemoSource(&a->Source);
  memo.InsertChar('q');
  a->UpdateTabCaption();
  EXPECT_EQ(tabs.Caption(0), " a.c *");

  // Stands in for a host window: it reports the document it is given and says whether its editor
  // should stay the active one.
  struct Window : IactiveHelpers {
    TeditorfileBase* document = nullptr;
    bool keep = false;
    TeditorfileBase* GetActiveEditorFile() override { return document; }
    bool KeepActiveEditor() override { return keep; }
  } main, floating;
  // Fallback is the window asked while no document is tracked. ActiveFormChanged below starts
  // tracking one, and that one then wins over Fallback.
  list.Fallback = &main;
  main.document = list.GetItem(2);
  EXPECT_EQ(list.GetActiveEditor(), list.GetItem(2));
  list.SelectNextTab();
  EXPECT_EQ(tabs.CurrentIndex(), 0) << "from the last tab to the first";
  floating.document = list.GetItem(1);
  list.ActiveFormChanged(&floating);
  EXPECT_EQ(list.GetActiveEditor(), list.GetItem(1));
  floating.keep = true;
  floating.document = nullptr;
  list.ActiveFormChanged(&floating);
  EXPECT_EQ(list.GetActiveEditor(), list.GetItem(1)) << "a window keeping its editor leaves the tracked one";
  CloseDocument(list.GetItem(1), list);
  EXPECT_EQ(list.GetActiveEditor(), list.GetItem(2)) << "the next query asks the windows";
  EXPECT_EQ(tabs.Count(), 2);

  // A document whose tab set is empty: stepping to the next tab must leave the index at -1 instead
  // of wrapping to 0. ClearActive drops the tracked document so that Fallback supplies this one.
  MemoryTabSet empty;
  TEditorFileMemoText loose;
  loose.Tabs = &empty;
  list.ClearActive();
  main.document = &loose;
  list.SelectNextTab();
  EXPECT_EQ(empty.CurrentIndex(), -1);
}

TEST_F(DocumentFixture, ChangeOnDiskAsksOnceAndReloadsOnYes) {
  const std::string path = dir.Write("a.c", "one\n");
  auto* doc = dynamic_cast<TeditorFileMemo*>(Open(path));
  // The file time is pinned and the stamp taken again, so the rewrite below can repeat both size
  // and time exactly.
  testsupport::SetFileTime(path, 1.7e9);
  doc->RefreshFileStamp();
  // Replaced by a file of the same size and time: unchanged, no question.
  dir.Write("a.c", "two\n");
  testsupport::SetFileTime(path, 1.7e9);
  EXPECT_TRUE(CheckFileChangedOnDisk(*doc));
  EXPECT_TRUE(messages.shown.empty());

  // Six bytes instead of four, so the change shows by size even if the clock has not visibly
  // moved.
  dir.Write("a.c", "three\n");
  messages.answers = {kNo};
  EXPECT_FALSE(CheckFileChangedOnDisk(*doc));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], path + " has been modified. Reload the file?");
  EXPECT_TRUE(CheckFileChangedOnDisk(*doc)) << "No is not asked again for the same change";
  EXPECT_EQ(messages.shown.size(), 1u);

  dir.Write("a.c", "four, longer\n");
  messages.answers = {kYes};
  EXPECT_TRUE(CheckFileChangedOnDisk(*doc));
  EXPECT_EQ(doc->Source.Lines().Get(0), "four, longer");

  // A reload after Goto Line keeps the caret where Goto Line put it, and
  // typing goes there.
  dir.Write("a.c", "1\n2\n3\n4\n5\n6\n");
  messages.answers = {kYes};
  ASSERT_TRUE(CheckFileChangedOnDisk(*doc));
  memo.SetMemoSource(&doc->Source);
  doc->GotoLine(4);
  dir.Write("a.c", "1\n2\n3\nfour\n5\n6\n7\n");
  messages.answers = {kYes};
  ASSERT_TRUE(CheckFileChangedOnDisk(*doc));
  EXPECT_EQ(doc->GetCurY(), 3);
  memo.InsertTextAtCursor("x");
  EXPECT_EQ(doc->Source.Lines().Get(3), "xfour");
  EXPECT_EQ(doc->Source.Lines().Get(0), "1");

  fs::remove(path);
  EXPECT_FALSE(CheckFileChangedOnDisk(*doc));
  // Four is the one question answered No plus the three answered Yes.
  EXPECT_EQ(messages.shown.size(), 4u) << "a deleted file asks nothing";
}

// A reload over edits is one step: Undo gives the edited text back.
TEST_F(DocumentFixture, UndoTakesAReloadBack) {
  const std::string path = dir.Write("u.c", "one\n");
  auto* doc = dynamic_cast<TeditorFileMemo*>(Open(path));
  memo.SetMemoSource(&doc->Source);
  memo.MoveCursorTo(0, 0);
  memo.InsertTextAtCursor("x");
  dir.Write("u.c", "two, longer\n");
  messages.answers = {kYes};
  ASSERT_TRUE(CheckFileChangedOnDisk(*doc));
  EXPECT_EQ(doc->Source.Lines().Get(0), "two, longer");
  EXPECT_FALSE(doc->IsModified());
  // After the reload the text equals the file, so the document is unmodified. Undo brings back
  // "xone", which differs from the file, so the modified state has to return with it.
  doc->Undo();
  EXPECT_EQ(doc->Source.Lines().Get(0), "xone");
  EXPECT_TRUE(doc->IsModified());
}

class SaveTest : public DocumentFixture {
 protected:
  // Returns an open document with "new " typed at its start, so that Save has something to write.
  // Open has already attached the memo.
  TeditorFileMemo* Edited(const std::string& name, const std::string& content) {
    path = dir.Write(name, content);
    auto* doc = dynamic_cast<TeditorFileMemo*>(Open(path));
    memo.MoveCursorTo(0, 0);
    memo.InsertTextAtCursor("new ");
    return doc;
  }
  std::string path;
};

TEST_F(SaveTest, WritesTheFilesLineEndsThroughTheFullNameAndKeepsABackup) {
  TeditorFileMemo* doc = Edited("sub/main.c", "a\nb\n");
  dir.Write("sub/main.h", "header\n");
  const std::string cwd = plat::CurrentDirectory();
  plat::SetCurrentDirectory(dir.path());  // the current folder moves after opening
  ASSERT_TRUE(doc->Save());
  plat::SetCurrentDirectory(cwd);
  EXPECT_EQ(testsupport::ReadFile(path), "new a\nb\n");
  EXPECT_EQ(testsupport::ReadFile(path + ".bak"), "a\nb\n") << "main.c.bak, not main.bak";
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(tabs.Caption(0), " main.c");
  // The current folder was the parent of "sub" during the save, so writing by the bare name would
  // have created this file.
  EXPECT_FALSE(fs::exists(dir / "main.c"));

  // Saving without changes makes no new backup.
  dir.Write("sub/main.c.bak", "kept");
  ASSERT_TRUE(doc->Save());
  EXPECT_EQ(testsupport::ReadFile(path + ".bak"), "kept");
}

TEST_F(SaveTest, ReadOnlyFileBecomesWritableKeepingItsMode) {
  TeditorFileMemo* doc = Edited("ro.c", "x\n");
  ::chmod(path.c_str(), 0440);
  ASSERT_TRUE(doc->Save());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Only the owner's write bit is added: 0440 becomes 0640.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(testsupport::ReadFile(path), "new x\n");
}

TEST_F(SaveTest, FailedWriteLeavesFileAndBackupAndTheChanges) {
  TeditorFileMemo* doc = Edited("big.c", "old\n");
  // The text grows to 4008 bytes, well above the limit of 1000 set below, while the 4-byte backup
  // still fits.
  memo.InsertTextAtCursor(std::string(4000, 'z'));
  // A file-size limit makes every larger write fail, also for root.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an error that
  // Save can report.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again without special rights.
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The result is kept and checked after the limit and the handler are restored, so the checks and
  // their output run under normal conditions.
  const bool saved = doc->Save();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("big.c was not saved"), std::string::npos) << messages.shown[0];
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(testsupport::ReadFile(path), "old\n");
  EXPECT_EQ(testsupport::ReadFile(path + ".bak"), "old\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  // The two are big.c and big.c.bak.
  EXPECT_EQ(files, 2) << "no temporary file is left";
}

TEST_F(SaveTest, SymbolicLinkIsWrittenThrough) {
  const std::string target = dir.Write("real.c", "x\n");
  fs::create_symlink(target, dir / "link.c");
  auto* doc = dynamic_cast<TeditorFileMemo*>(Open(dir / "link.c"));
  memo.InsertTextAtCursor("y");
  ASSERT_TRUE(doc->Save());
  // Replacing the file under the opened name would turn the link into a plain file and leave
  // real.c unchanged.
  EXPECT_TRUE(fs::is_symlink(dir / "link.c"));
  EXPECT_EQ(testsupport::ReadFile(target), "yx\n");
}

}  // namespace
