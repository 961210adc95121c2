// Project Options in the IDE offscreen, through the main window's commands:
// the four pages, a global define that reaches the compiled program (run in
// gpsim), and Manual Create writing a project that opens and compiles.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <filesystem>

#include "dialog_parts.h"
#include "pic12_gpsim.h"
#include "platform/ini_file.h"
#include "project_options_dialog.h"
#include "tools_window_fixture.h"

using tools_qt::Tfteskinc;
using testsupport::ReadFile;

namespace {

// Drives the real Project Options dialog and checks what it leaves on disk. Each test writes its
// sources under work/, calls Start, registers a handler with OnDialog and then fires the window
// command; the handler has to be in place before Trigger, and the project file is read back after
// Trigger returns. The dialogs object supplies answers to prompts and keeps a log of messages.
// Tests that compile go on to check the build's result, one of them by running the HEX file in
// gpsim.
class ProjectOptionsWindow : public toolstest::ToolsWindow {
 protected:
  // A project of one main file in work/.
  std::string Project(const std::string& source) {
    dir.Write("work/main.c", source);
    // The project names no processor, so a test that needs one in the file adds it before opening
    // the project.
    return dir.Write("work/main.pjt",
                     "[PROJECT]\nTarget=main.hex\n[Target Data]\nFileList=main.c\n[Units]\nCount=1\n1=main.c\nLink=0\n");
  }
  // Every file below work/, by its name there.
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "work"))
      names.push_back(std::filesystem::relative(e.path(), dir / "work").string());
    // Directory iteration has no defined order; sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The program in the HEX file, run in gpsim: the RAM byte at `address`.
  int RamAfterRun(const std::string& hex, uint16_t address) {
    pic12::ProgramWords all, words;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function returning int.
    EXPECT_TRUE(pic12::ReadInhx8m(ReadFile(hex), all, error)) << error;
    const pic12::Part& part = *pic12::FindPart("16C54");
    // Keeps only words inside the part's program memory; the HEX file may also hold words at
    // higher addresses, which are not passed to the simulator.
    for (const auto& [at, word] : all)
      if (at < uint32_t(part.programWords)) words[at] = word;
    pic12::RunOptions options;
    options.maxCycles = 2000;
    const pic12::RunResult run = pic12::RunInGpsim(part, words, options);
    EXPECT_TRUE(run.ok) << run.error;
    // -1 can't equal a RAM byte (0 to 255), so a failed run or an address out of range also fails
    // the caller's comparison.
    return run.ok && address < run.ram.size() ? run.ram[address] : -1;
  }
  void NoErrorsShown() {
    for (const std::string& line : dialogs.log) EXPECT_FALSE(line.starts_with("error:")) << line;
  }
};

TEST_F(ProjectOptionsWindow, FourPagesWithTheirControls) {
  Project("#device PIC16C54\nvoid main(void) {}\n");
  // Written before the project is opened, since the dialog is expected to show this part as its
  // target.
  plat::IniFile(dir / "work/main.pjt").WriteString("PROJECT", "Processor_Text", "PIC16C54");
  Start();
  ASSERT_GE(window->OpenProject(dir / "work/main.pjt"), 0);
  OnDialog<Tfteskinc>([&](Tfteskinc& d) {
    EXPECT_EQ(d.windowTitle(), "Project Options");
    EXPECT_EQ(d.CurrentPage(), Tfteskinc::kIncludePage) << "Include Dirs opens its page";
    const char* names[] = {"project_options_files", "project_options_include", "project_options_defines",
                           "project_options_output"};
    for (int page = 0; page < 4; ++page) {
      d.pageButtons[page]->click();
      // The page buttons are exclusive: clicking one must release the other three.
      for (int other = 0; other < 4; ++other) EXPECT_EQ(d.pageButtons[other]->isChecked(), other == page);
      EXPECT_EQ(d.CurrentPage(), page);
      ScreenOf(d, names[page]);
    }
    EXPECT_EQ(d.target->currentText(), "PIC16C54") << "the project's part";
    EXPECT_EQ(d.sourceList->item(0)->text(), "main.c");
    EXPECT_FALSE(d.linksep->isEnabled());
    d.addSource->click();
    ASSERT_FALSE(dialogs.log.empty());
    EXPECT_EQ(dialogs.log.back(), "error: Only one main() source file allowed");
    EXPECT_EQ(d.defines->horizontalHeaderItem(0)->text(), "Identifier");
    // isVisibleTo also counts hidden parents between the box and the dialog; the loop above has
    // left page 3, the output page, selected.
    EXPECT_TRUE(d.listStyleBox->isVisibleTo(&d));
    EXPECT_FALSE(d.listFeatureBox->isVisibleTo(&d)) << "not the PIC24 family";
    // Choice 0 both clears and disables the "all errors" box, while choice 2 ticks errors and
    // warnings together.
    d.errorFile->button(0)->click();
    EXPECT_FALSE(d.allErrors->isEnabled() || d.allErrors->isChecked());
    d.errorFile->button(2)->click();
    EXPECT_TRUE(d.allErrors->isChecked() && d.allWarnings->isChecked());
    EXPECT_TRUE(d.projectFrame->isVisibleTo(&d));
    d.defaultIncludes->click();
    // Guards the item(1) access below, which would be null in a shorter list.
    ASSERT_EQ(d.includeList->count(), 2);
    EXPECT_EQ(d.includeList->item(1)->text().toStdString(), kx::GetDriversDir());
    d.reject();
  });
  Trigger("ActionProjectIncludeDirs");
  EXPECT_FALSE(plat::IniFile(dir / "work/main.pjt").SectionExists("fileformats")) << "cancel writes nothing";
}

// The define set in the dialog goes through the build road into COMPILE;
// the program it compiles stores the defined value.
TEST_F(ProjectOptionsWindow, GlobalDefineReachesTheCompiledProgram) {
  // Without the define the program still compiles but stores 1, so a lost define shows up as 1
  // instead of 42. #locate pins result to 0x10, where the test reads it.
  Project("#device PIC16C54\nint8 result;\n#locate result = 0x10\nvoid main(void) {\n"
          "#ifdef SPEED\n  result = SPEED;\n#else\n  result = 1;\n#endif\n}\n");
  Start();
  ASSERT_GE(window->OpenProject(dir / "work/main.pjt"), 0);
  OnDialog<Tfteskinc>([&](Tfteskinc& d) {
    EXPECT_EQ(d.CurrentPage(), Tfteskinc::kFilesPage);
    d.pageButtons[Tfteskinc::kDefinesPage]->click();
    d.enablegdefines->setChecked(true);
    d.defines->item(0, 0)->setText("SPEED");
    d.defines->item(0, 1)->setText("42");
    d.apply->click();
  });
  Trigger("OptionsInclude");
  // Row 0 of the table is stored as D1, and Apply has already written it before the compile
  // starts.
  EXPECT_EQ(plat::IniFile(dir / "work/main.pjt").ReadString("defines", "D1"), "SPEED");
  Trigger("ActionCompile");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  EXPECT_EQ(RamAfterRun(dir / "work/main.hex", 0x10), 42);
  NoErrorsShown();
}

// Manual Create on a chosen main file writes the project, selects the
// part's compiler, and the new project compiles.
TEST_F(ProjectOptionsWindow, ManualCreateWritesAProjectThatCompiles) {
  dir.Write("work/blink.c", "#device PIC16C54\nint8 n;\nvoid main(void) { n = 5; }\n");
  Start();
  // Answers the file prompt that comes before the dialog, so it is set before the command is
  // triggered.
  dialogs.Text(dir / "work/blink.c");
  OnDialog<Tfteskinc>([&](Tfteskinc& d) {
    EXPECT_EQ(d.sourceList->item(0)->text().toStdString(), dir / "work/blink.c");
    EXPECT_EQ(d.projectPath->FileName(), dir / "work/blink.pjt");
    d.target->setCurrentText("PIC16C54");
    d.apply->click();
  });
  Trigger("ProjectManualAction");
  kx::TDeviceFileRecord record;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16C54", record));
  char id[8];
  // "0x" plus four hex digits and the terminator take 7 of the 8 bytes; an id of 0x12 would give
  // "0x0012".
  std::snprintf(id, sizeof id, "0x%04X", unsigned(record.U16(kx::chip::kDeviceId)));
  const plat::IniFile pjt(dir / "work/blink.pjt");
  // The vector comparison checks the order of the sections as well as their names.
  EXPECT_EQ(pjt.ReadSections(), (std::vector<std::string>{"Directories", "defines", "fileformats", "PROJECT",
                                                          "Target Data", "blink.c", "mru-list", "Windows", "Units"}));
  EXPECT_EQ(pjt.ReadString("PROJECT", "Processor"), id);
  EXPECT_EQ(pjt.ReadString("PROJECT", "Processor_Text"), "PIC16C54");
  EXPECT_EQ(pjt.ReadString("Target Data", "OptionString"), std::string("+F") + kx::FamilyLetter(kx::kFamily12Bit));
  EXPECT_EQ(pjt.ReadString("Units", "1"), "blink.c");
  // The test never picks a compiler itself, so the selection must follow from the part chosen in
  // the dialog.
  EXPECT_EQ(window->CompilerBox().currentText().left(4), "LUSK");
  Trigger("ActionCompile");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  EXPECT_TRUE(std::filesystem::exists(dir / "work/blink.hex"));
  NoErrorsShown();
}

TEST_F(ProjectOptionsWindow, CancelledManualCreateWritesNothing) {
  dir.Write("work/blink.c", "void main(void) {}\n");
  Start();
  // Taken after Start, so that anything the start itself writes is not counted as a change.
  const std::vector<std::string> before = WorkFiles();
  dialogs.Cancel();
  Trigger("ProjectManualAction");
  dialogs.Text(dir / "work/other.c");  // a new main file: Cancel before its creation
  // other.c does not exist yet, so the final comparison would reveal either a new source file or a
  // new project file.
  OnDialog<Tfteskinc>([](Tfteskinc& d) { d.reject(); });
  Trigger("ProjectManualAction");
  EXPECT_EQ(WorkFiles(), before);
}

}  // namespace
