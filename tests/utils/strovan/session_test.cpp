// The file commands' questions with scripted answers: Open asks only after
// the file is chosen and No keeps the diagram; New asks only when modified;
// Save asks before replacing a file; closing after a save asks nothing.
#include <gtest/gtest.h>

#include "diagram_fixture.h"
#include "scripted_dialogs.h"
#include "strovan_session.h"
#include "temp_dir.h"

using namespace strovan;

namespace {

// Button answers for the scripted dialogs. The discard and replace questions are answered with kNo
// or kYes, the closing question with kOk or kCancel.
constexpr int kOk = 0, kCancel = 1, kNo = 2, kYes = 3;

// The session is built from the editor, so the editor has to stay declared ahead of it. A scripted
// answer is queued before the command that will ask for it, and the log keeps the prompts in the
// order they appeared.
struct Session : ::testing::Test {
  Editor editor;
  FileSession session{editor};
  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
  std::vector<std::string> statuses;
  Session() {
    // Records the session's text rather than the flag passed in, so the tests also prove that
    // StatusText already gives the new state when the editor reports the change.
    editor.onModifiedChanged = [this](bool) { statuses.push_back(session.StatusText()); };
  }
};

TEST_F(Session, NewAsksOnlyWhenModified) {
  session.NewDiagram();
  EXPECT_TRUE(dialogs.log.empty());
  editor.AddBlock("Process", 0, 0, 10, 10);
  EXPECT_EQ(session.StatusText(), "Modified");
  dialogs.Button(kNo);
  session.NewDiagram();
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"Flow Chart Editor: Create new diagram and discard changes?"});
  EXPECT_EQ(editor.Model().items.size(), 1u);
  dialogs.Button(kYes);
  session.NewDiagram();
  EXPECT_TRUE(editor.Model().items.empty());
  EXPECT_FALSE(editor.Modified());
  // Two entries for three commands after the first: adding the block set the flag and the
  // confirmed New cleared it, while the refused New reported nothing.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Modified", ""}));
}

TEST_F(Session, OpenAsksAfterTheFileIsChosenAndNoKeepsTheDiagram) {
  const std::string file = dir.Write("saved.dgr", SaveDiagram(strovantest::EveryKind()));
  editor.AddBlock("Process", 0, 0, 10, 10);
  dialogs.Cancel();  // the open dialog cancelled: nothing asked
  session.OpenDiagram();
  // The diagram is already modified here, so a log holding just the file dialog shows that the
  // discard question waits for a chosen file.
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"file: Select diagram file"});
  dialogs.Text(file);
  dialogs.Button(kNo);
  session.OpenDiagram();
  EXPECT_EQ(dialogs.log.back(), "Flow Chart Editor: Open new diagram and discard current changes?");
  EXPECT_EQ(editor.Model().items.size(), 1u);
  dialogs.Text(dir / "saved");  // ".dgr" is added
  dialogs.Button(kYes);
  session.OpenDiagram();
  EXPECT_EQ(editor.Model(), strovantest::EveryKind());
  EXPECT_FALSE(editor.Modified());
}

TEST_F(Session, ABadFileKeepsTheDiagram) {
  const std::string file = dir.Write("bad.dgr", "STROVAN-DIAGRAM 1\nblock 1 Hexagon x=1\nend\n");
  editor.AddBlock("Process", 0, 0, 10, 10);
  // The block was just added, so the flag is cleared by hand; otherwise the discard question would
  // come first and no button answer is queued for it.
  editor.SetModified(false);
  const Diagram before = editor.Model();
  dialogs.Text(file);
  session.OpenDiagram();
  EXPECT_EQ(dialogs.log.back(), "Flow Chart Editor: Cannot open " + file + ": line 2: unknown block kind \"Hexagon\"");
  EXPECT_EQ(editor.Model(), before);
}

// The file named on the command line opens without a question; a bad one
// is refused by name.
TEST_F(Session, FileOfTheCommandLine) {
  const std::string file = dir.Write("start.dgr", SaveDiagram(strovantest::EveryKind()));
  EXPECT_TRUE(session.OpenFile(file));
  EXPECT_EQ(editor.Model(), strovantest::EveryKind());
  EXPECT_FALSE(editor.Modified());
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_FALSE(session.OpenFile(dir / "missing.dgr"));
  ASSERT_EQ(dialogs.log.size(), 1u);
  // rfind with position 0 tests for a prefix; the reason that follows the file's name is left open
  // because it depends on the system.
  EXPECT_EQ(dialogs.log[0].rfind("Flow Chart Editor: Cannot open " + dir / "missing.dgr", 0), 0u) << dialogs.log[0];
  EXPECT_EQ(editor.Model(), strovantest::EveryKind());
}

TEST_F(Session, SaveAsksBeforeReplacingAndCloseAfterSaveAsksNothing) {
  editor.AddBlock("Terminator", 5, 5, 80, 40, "Start");
  // The file has to exist beforehand with known contents: that raises the replace question, and
  // "old" shows afterwards whether the refusal left it alone.
  const std::string file = dir.Write("old.dgr", "old");
  dialogs.Text(file);
  dialogs.Button(kNo);
  session.SaveDiagram();
  EXPECT_EQ(dialogs.log.back(), "Flow Chart Editor: \"" + file + "\" already exists. Replace it?");
  EXPECT_EQ(testsupport::ReadFile(file), "old");
  EXPECT_TRUE(editor.Modified());
  dialogs.Text(file);
  dialogs.Button(kYes);
  session.SaveDiagram();
  // The unqualified SaveDiagram is the free function that turns a model into text, so the file is
  // compared with a fresh rendering of the diagram.
  EXPECT_EQ(testsupport::ReadFile(file), SaveDiagram(editor.Model()));
  EXPECT_FALSE(editor.Modified());
  dialogs.log.clear();
  EXPECT_TRUE(session.CanClose());
  EXPECT_TRUE(dialogs.log.empty());
  // Moving the block marks the saved diagram modified again, which is what makes the next CanClose
  // ask.
  editor.Move({1}, 1, 1);
  dialogs.Button(kCancel);
  EXPECT_FALSE(session.CanClose());
  EXPECT_EQ(dialogs.log.back(), "Flow Chart Editor: Close program and discard changes?");
  dialogs.Button(kOk);
  EXPECT_TRUE(session.CanClose());
}

}  // namespace
