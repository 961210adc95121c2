// The window offscreen: the File menu's commands with scripted dialogs, the
// pages, Save writing the batch form's bytes and asking before replacing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>

#include "orvane_batch.h"
#include "orvane_window.h"
#include "project_fixture.h"
#include "scripted_dialogs.h"
#include "tool_screens.h"

using toolstest::App;
using toolstest::SaveScreen;

namespace {

// The answers to the dialogs are queued before the menu command that opens them, in the order in
// which the dialogs appear. Save is enabled only once both a template and a symbol file are
// loaded.
TEST(OrvaneWindow, LoadMergeAndSave) {
  App();
  orvanetest::Project p;
  const std::string templatePath = p.dir.Write("t.rtf", orvanetest::Rtf("%PROJECTNAME%\\par %D:ID% = %D:VALUE%"));
  orvane::TMainForm window;
  window.show();
  EXPECT_EQ(window.windowTitle(), "Documentation Generator");
  EXPECT_EQ(window.pgcMain()->tabText(0), "Template");
  EXPECT_EQ(window.pgcMain()->tabText(1), "Merged");
  EXPECT_FALSE(window.mniFileSave()->isEnabled());
  SaveScreen(window, "Orvane", "empty");

  testsupport::ScriptedDialogs dialogs;
  dialogs.Text(templatePath);
  window.mniFileLoadTemplateFile()->trigger();
  EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), templatePath);
  EXPECT_TRUE(window.rheTemplate()->toPlainText().contains("%D:ID%"));
  // A template alone gives nothing to save, so the command stays disabled.
  EXPECT_FALSE(window.mniFileSave()->isEnabled());

  dialogs.Text(p.dir / "demo");  // the default extension .sym is added
  dialogs.Button(2);             // Include NOLIST? No
  window.mniFileLoadSymbolFile()->trigger();
  // The whole log is compared, so an extra dialog or a different order fails as well.
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"file: Select Documentation Template File...",
                                                   "file: Select Symbol File...",
                                                   "Documentation Generator: Include NOLIST?"}));
  EXPECT_TRUE(window.mniFileSave()->isEnabled());
  EXPECT_TRUE(window.rheMerged()->toPlainText().contains("FIVE = 5"));
  // HIDDEN is the define left out by answering No to the NOLIST question.
  EXPECT_FALSE(window.rheMerged()->toPlainText().contains("HIDDEN"));
  window.pgcMain()->setCurrentIndex(1);
  SaveScreen(window, "Orvane", "merged");

  // Save writes the bytes of the batch form.
  dialogs.Text(p.dir / "saved.rtf");
  window.mniFileSave()->trigger();
  p.dir.Write("demo.c", "");
  // The batch run takes the same template and the same demo project, and its result is then
  // compared byte for byte with the file saved from the window. The check is fatal because without
  // batch.rtf there is nothing to compare.
  ASSERT_EQ(orvane::RunBatch({"0", templatePath, p.dir / "demo.c", p.dir / "batch.rtf"}), 0);
  EXPECT_EQ(testsupport::ReadFile(p.dir / "saved.rtf"), testsupport::ReadFile(p.dir / "batch.rtf"));

  // Replacing asks; No keeps the file.
  p.dir.Write("other.rtf", "old");
  dialogs.log.clear();
  dialogs.Text(p.dir / "other.rtf");
  // Button 2 is No, as for the NOLIST question above. Button 3, used below, lets the file be
  // replaced.
  dialogs.Button(2);
  window.mniFileSave()->trigger();
  EXPECT_EQ(dialogs.log.back(), "Documentation Generator: Overwrite \"" + p.dir / "other.rtf" + "\"?");
  EXPECT_EQ(testsupport::ReadFile(p.dir / "other.rtf"), "old");
  dialogs.Text(p.dir / "other.rtf");
  dialogs.Button(3);
  window.mniFileSave()->trigger();
  EXPECT_EQ(testsupport::ReadFile(p.dir / "other.rtf"), testsupport::ReadFile(p.dir / "saved.rtf"));

  // A new template clears the merge until it is merged again.
  dialogs.Text(templatePath);
  window.mniFileLoadTemplateFile()->trigger();
  // The script holds only the template path, so the symbols loaded earlier are merged again
  // without a question, and Save is enabled as soon as the command returns.
  EXPECT_TRUE(window.mniFileSave()->isEnabled());
  // An answer left in the queue would mean that an expected dialog never opened.
  EXPECT_TRUE(dialogs.AllUsed());
}

TEST(OrvaneWindow, PagesShowTheDocumentsNotTheirSource) {
  App();
  orvanetest::Project p;
  const std::string templatePath =
      p.dir.Write("t.rtf", orvanetest::Rtf("{\\b Defines}\\par \\trowd\\cellx2000\\cellx4000 %D:ID%\\cell %D:VALUE%\\cell\\row"));
  // The braces balance, but the text has no \rtf header.
  const std::string notRtf = p.dir.Write("plain.rtf", "just {text}");
  orvane::TMainForm window;
  testsupport::ScriptedDialogs dialogs;
  dialogs.Text(templatePath);
  window.mniFileLoadTemplateFile()->trigger();
  // The plain text of the page shows whether the RTF was interpreted. Had the source been put in
  // as text, it would start with a brace and contain \rtf1.
  const QString shown = window.rheTemplate()->toPlainText();
  EXPECT_TRUE(shown.startsWith("Defines")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("\\rtf1"));
  dialogs.Text(p.dir / "demo.sym");
  dialogs.Button(2);
  window.mniFileLoadSymbolFile()->trigger();
  EXPECT_TRUE(window.rheMerged()->toPlainText().contains("FIVE"));
  // The template's table row must arrive as cells, so no \cell control word may be left in the
  // visible text.
  EXPECT_FALSE(window.rheMerged()->toPlainText().contains("\\cell"));
  // A file that is no RTF document is refused: no template, no merge.
  dialogs.Text(notRtf);
  window.mniFileLoadTemplateFile()->trigger();
  EXPECT_EQ(dialogs.log.back(), "Documentation Generator: " + notRtf + " is not an RTF document.");
  // The refused file does not leave the earlier state standing. The good template and its merge
  // are both cleared, and Save is disabled with them.
  EXPECT_EQ(window.rheTemplate()->toPlainText(), "");
  EXPECT_EQ(window.rheMerged()->toPlainText(), "");
  EXPECT_FALSE(window.mniFileSave()->isEnabled());
  EXPECT_TRUE(dialogs.AllUsed());
}

}  // namespace
