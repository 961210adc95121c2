// The tool dialogs in the IDE offscreen, reached through the window's
// commands: Disassembly, Select Target Chip, Extract Calibration Data (with
// a stand-in control program), File to C, and HEX files opened as a grid of
// program words that is edited and saved. Pictures in build/screens/tesk.
#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>

#include "calibration_dialog.h"
#include "dasm_files.h"
#include "dialog_parts.h"
#include "disassembly_dialog.h"
#include "editor_file.h"
#include "file_viewers.h"
#include "filetoc_dialog.h"
#include "hex_document.h"
#include "kx_chipr.h"
#include "memo_widget.h"
#include "platform/text.h"
#include "run_tool.h"
#include "selpart_dialog.h"
#include "tesk_files.h"
#include "tesk_hooks.h"
#include "tesk_programs.h"
#include "tools_hooks.h"
#include "tools_window_fixture.h"
#include "word_records.h"

namespace {

using testsupport::ReadFile;
using testsupport::WordRecords;
using toolstest::ToolsWindow;

// 12-bit code in a binary file: GOTO 3, NOP, MOVLW 0x12, CALL 0.
const std::string kBinary12 = std::string("\x03\x0A\x00\x00\x12\x0C\x00\x09", 8);

// With no opcode size or file type checked, the dialog works as if 12-bit binary had been chosen.
// The test proves this by building the expected listing itself, with LoadImage14 on the same bytes
// and default options, and comparing it with the file the dialog wrote.
TEST_F(ToolsWindow, DisassemblerWithNothingChosenListsTwelveBitBinaryCode) {
  const std::string in = dir.Write("work/prog.bin", kBinary12), out = dir / "work/prog.asm";
  Start();
  // The handler is handed over before the command is triggered; it works the dialog while Trigger
  // is under way, so the checks after Trigger see its results.
  OnDialog<tools_qt::Tfteskdasm>([&](tools_qt::Tfteskdasm& d) {
    EXPECT_EQ(d.windowTitle(), "Disassembly");
    EXPECT_EQ(d.OutFile().FileName(), "asmoutput.asm");
    for (QRadioButton* r : {d.opcode12, d.opcode14, d.opcode16, d.opcode24, d.filehex, d.filebin})
      EXPECT_FALSE(r->isChecked()) << r->text().toStdString();
    EXPECT_TRUE(d.labelc->isChecked() && d.numberc->isChecked());
    d.InFile().SetFileName(in);
    d.OutFile().SetFileName(out);
    ScreenOf(d, "disassembly_dialog");
    d.Disassemble().click();
  });
  Trigger("ActionToolsDisassembler");
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->FullName, out);
  tools::Image14 image;
  std::string error;
  // The second argument is false for binary input. Words are read low byte first, so the bytes 12
  // 0C become 0x0C12, MOVLW 0x12, which the search for "0x12" below then finds.
  ASSERT_TRUE(tools::LoadImage14(kBinary12, false, image, error));
  const std::string listing = tools::Listing14(image, {});
  EXPECT_EQ(ReadFile(out), listing);
  EXPECT_NE(listing.find("0x12"), std::string::npos) << listing;
  // Forty characters reach past the first line, "0000: L0000: GOTO   L0003" with its CR LF (27
  // characters), so the line ending in the editor's text is compared too.
  EXPECT_EQ(Active()->GetText().substr(0, 40), listing.substr(0, 40));
}

// A listing that cannot be made keeps the dialog open after the message;
// closing it then opens nothing.
TEST_F(ToolsWindow, FailedDisassemblyOpensNothing) {
  Start();
  bool stayed = false;
  OnDialog<tools_qt::Tfteskdasm>([&](tools_qt::Tfteskdasm& d) {
    d.InFile().SetFileName(dir / "work/missing.hex");
    d.OutFile().SetFileName(dir / "work/out.asm");
    d.Disassemble().click();
    // Visibility has to be sampled here, between the failed attempt and the reject, because the
    // dialog is closed by the time Trigger returns.
    stayed = d.isVisible();
    d.reject();
  });
  Trigger("ActionToolsDisassembler");
  EXPECT_TRUE(stayed);
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find(dir / "work/missing.hex"), std::string::npos) << dialogs.log[0];
  EXPECT_FALSE(std::filesystem::exists(dir / "work/out.asm"));
  EXPECT_EQ(window->Documents().Count(), 0);
}

// Choosing the 16-bit opcode forces HEX input, address labels and C numbers and disables the
// alternatives. Going back to 12-bit does not enable them again, which is why the checks come
// after the second click.
TEST_F(ToolsWindow, WideOpcodeTurnsTheOtherChoicesOffForGood) {
  Start();
  OnDialog<tools_qt::Tfteskdasm>([&](tools_qt::Tfteskdasm& d) {
    d.opcode16->click();
    d.opcode12->click();
    EXPECT_TRUE(d.filehex->isChecked() && d.labeladdr->isChecked() && d.numberc->isChecked());
    for (QRadioButton* r : {d.filebin, d.labelc, d.labelmc, d.numberasm, d.numbersimple})
      EXPECT_FALSE(r->isEnabled()) << r->text().toStdString();
    d.reject();
  });
  Trigger("ActionToolsDisassembler");
  EXPECT_EQ(window->Documents().Count(), 0);
}

// Look up Part offers the installed families' parts: 12-bit only here, so
// nothing is chosen at the start.
TEST_F(ToolsWindow, PartSelectorOfTheInstalledFamilies) {
  Start();
  OnDialog<kxui::Tfteskselpart>([&](kxui::Tfteskselpart& d) {
    EXPECT_EQ(d.windowTitle(), "Select Target Chip");
    EXPECT_EQ(d.Target().currentIndex(), -1);
    EXPECT_GT(d.Target().count(), 0);
    // PIC16F877A is a DURN part, and this test does not install that family, so the list must lack
    // it.
    EXPECT_EQ(d.Target().findText("PIC16F877A"), -1);
    // Typing a name, without picking it from the list, is enough to update the compiler shown
    // beside it.
    d.Target().setEditText("PIC12F508");
    EXPECT_EQ(d.Compiler().text(), "LUSK");
    ScreenOf(d, "select_target_chip");
    d.accept();
  });
  Trigger("SelectCompilerFromPart");
  // Only the first four characters are compared, so text that follows the family name in the box
  // does not matter.
  EXPECT_EQ(window->CompilerBox().currentText().left(4), "LUSK");
}

// Accepting returns whatever name stands in the box, even one the database lacks, and cancelling
// returns an empty string. The marks are read from the device record, so the test rewrites that
// record and puts it back at the end.
TEST_F(ToolsWindow, PartSelectorReturnsTheTypedNameAndShowsTheRecord) {
  // Programming algorithm 13 is one neither tool programs.
  kx::TDeviceFileRecord record;
  // The position found here is used for both rewrites, so the changed record and the restored one
  // go to the same place.
  kx::RecordPos pos = 0;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16F877A", record, &pos));
  // The edit is made on a copy; the untouched record is needed later to restore the database.
  kx::TDeviceFileRecord changed = record;
  changed.SetU8(134, 13);
  // An empty string from SaveDeviceChanges means success. The rewrite runs inside it as a
  // callback.
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, "PIC16F877A", 'C', changed); }), "");
  Start();
  const struct {
    std::string typed;
    bool ok;
    std::string result;
  } cases[] = {{"", true, "PIC16F877A"}, {"PIC99Z99", true, "PIC99Z99"}, {"PIC12F508", false, ""}};
  // An empty typed text leaves the preselected part alone. The last case types a valid part and
  // cancels, so its empty result comes from the cancel and not from an unknown name.
  for (const auto& c : cases) {
    OnDialog<kxui::Tfteskselpart>([&](kxui::Tfteskselpart& d) {
      // Each pass must start from PIC16F877A again: neither the accepted PIC99Z99 nor a cancelled
      // name carries over to the next opening.
      EXPECT_EQ(d.Target().currentText(), "PIC16F877A");
      EXPECT_EQ(d.Compiler().text(), "DURN");
      EXPECT_FALSE(d.NoDevice->isChecked());
      for (QListWidget* marks : {d.ToolsCheckBx, d.Debugging}) EXPECT_EQ(marks->count(), 2);
      EXPECT_EQ(d.ToolsCheckBx->item(0)->checkState(), Qt::Unchecked);
      EXPECT_EQ(d.ToolsCheckBx->item(1)->checkState(), Qt::Unchecked);
      if (!c.typed.empty()) d.Target().setEditText(QString::fromStdString(c.typed));
      c.ok ? d.accept() : d.reject();
    });
    // The hook is called directly, without a menu command, because its return value is what the
    // test checks.
    EXPECT_EQ(shell::Hooks().SelectTargetChip(kx::kAllFamilies), c.result) << c.typed;
  }
  // The unchanged record shows both programming marks.
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, "PIC16F877A", 'C', record); }), "");
  OnDialog<kxui::Tfteskselpart>([&](kxui::Tfteskselpart& d) {
    EXPECT_EQ(d.ToolsCheckBx->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(d.ToolsCheckBx->item(1)->checkState(), Qt::Checked);
    d.reject();
  });
  shell::Hooks().SelectTargetChip(kx::kAllFamilies);
}

TEST_F(ToolsWindow, CalibrationFromAHexFile) {
  Install("DURN");
  // Word 0x10 is ordinary code and must not reach the include. Word 0x3FF is the last of the
  // PIC12F675's 1024 words and holds the calibration value as RETLW 0x80, which is 0x3480.
  const std::string image = dir.Write("work/chip.hex", WordRecords({{0x10, 0x2804}, {0x3FF, 0x3480}}));
  const std::string include = dir / "work/chip_cal.h";
  Start();
  ASSERT_NE(window->OpenFileByType(Source("main.c")), nullptr);  // the project main
  OnDialog<tools_qt::Tfteskgcal>([&](tools_qt::Tfteskgcal& d) {
    EXPECT_EQ(d.windowTitle(), "Extract Calibration Data");
    EXPECT_EQ(d.OutFile().FileName(), dir / "work/main_cal.h") << "proposed beside the project";
    // Source 0 takes the data from a file and shows Create; source 1 reads the device and shows
    // ReadTarget in its place.
    EXPECT_EQ(d.Source().checkedId(), 0);
    EXPECT_FALSE(d.ReadTarget().isVisible());
    EXPECT_TRUE(d.Create().isVisible());
    // The installed families' parts that carry a calibration word.
    EXPECT_GE(d.Target().findText("PIC12F508"), 0);
    EXPECT_GE(d.Target().findText("PIC12F675"), 0);
    // This part belongs to an installed family but has no calibration word, so the list is
    // filtered by more than the family.
    EXPECT_EQ(d.Target().findText("PIC16F877A"), -1);
    EXPECT_EQ(d.Target().findText("PIC18F452"), -1);
    d.Target().setCurrentText("PIC12F675");
    d.InputFile().SetFileName(image);
    d.OutFile().SetFileName(include);
    ScreenOf(d, "extract_calibration_data");
    d.Create().click();
  });
  Trigger("ActionToolsExtractCalData");
  EXPECT_EQ(ReadFile(include), "#rom 0x03FF={0x3480}\r\n");
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->FullName, include);
}

// A COD file the compiler wrote, opened first, as File Open does: its dump
// shows, the project is named after the program and Extract Calibration
// Data proposes the include beside it.
TEST_F(ToolsWindow, OpenedCodFileNamesTheProjectAfterTheProgram) {
  const std::string source = dir.Write("work/p6.c", "#device PIC12F509\nvoid main() {}\n");
  // The compiler run must succeed before anything else, because it produces the COD file opened
  // below.
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", source}, dir / "vixc.out"), 0)
      << ReadFile(dir / "work/p6.err");
  Start();
  ASSERT_NE(window->OpenFileByType(dir / "work/p6.cod"), nullptr);
  // The dump opens under the COD file's name with ".txt" added, while the project path drops the
  // extension: p6.cod gives work/p6, and from that p6_cal.h.
  EXPECT_EQ(Active()->FullName, dir / "work/p6.cod.txt");
  EXPECT_EQ(window->Project().BasePath(), dir / "work/p6");
  // Without this flag the expectation inside the handler would be skipped silently if the dialog
  // did not open.
  bool shown = false;
  OnDialog<tools_qt::Tfteskgcal>([&](tools_qt::Tfteskgcal& d) {
    shown = true;
    EXPECT_EQ(d.OutFile().FileName(), dir / "work/p6_cal.h");
    d.reject();
  });
  Trigger("ActionToolsExtractCalData");
  EXPECT_TRUE(shown);
}

// "Read target Device" runs the control program of the installation with
// the file to write and the part; its image then feeds "Create".
TEST_F(ToolsWindow, CalibrationReadFromTheTarget) {
  const std::string args = dir / "icd.args";
  // The script logs each argument on its own line, strips "/RA" from the first to get the image
  // path and writes a HEX file there. Its record puts bytes 24 0C at byte address 0x3FE, which is
  // word 0x1FF with the value 0x0C24, the last word of the PIC12F508.
  dir.Write("suite/icd", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + args +
                             "'; done\nimage=${1#/RA}\nprintf ':0203FE00240CCD\\n:00000001FF\\n' > \"$image\"\n");
  // The script needs execute permission, or the dialog could not start it.
  std::filesystem::permissions(root + "/icd", std::filesystem::perms::owner_all);
  const std::string include = dir / "work/target_cal.h";
  std::string image;
  Start();
  OnDialog<tools_qt::Tfteskgcal>([&](tools_qt::Tfteskgcal& d) {
    d.Source().button(1)->click();
    EXPECT_TRUE(d.ReadTarget().isVisible());
    EXPECT_FALSE(d.Create().isVisible());
    EXPECT_FALSE(d.Loaded().isVisible());
    d.Target().setCurrentText("PIC12F508");
    d.ReadTarget().click();
    EXPECT_TRUE(d.Loaded().isVisible());
    EXPECT_FALSE(d.ReadTarget().isVisible());
    // The path is copied out now because the checks below need it after the dialog has closed.
    image = d.InputFile().FileName();
    // Back on the file source, Create takes its input from the path the read left in the input
    // field.
    d.Source().button(0)->click();
    d.OutFile().SetFileName(include);
    d.Create().click();
  });
  Trigger("ActionToolsExtractCalData");
  // The script appends to its log, so an exact match also shows that it ran just once.
  EXPECT_EQ(ReadFile(args), "/RA" + image + "\nPIC12F508\n");
  EXPECT_EQ(ReadFile(include), "#rom 0x01FF={0x0C24}\r\n");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(image).parent_path())) << "the private folder goes";
}

// Nothing is placed at the control program's path here, so the read fails with one message naming
// that path, and the dialog does not report an image as loaded.
TEST_F(ToolsWindow, CalibrationWithoutTheControlProgram) {
  Start();
  OnDialog<tools_qt::Tfteskgcal>([&](tools_qt::Tfteskgcal& d) {
    d.Source().button(1)->click();
    d.ReadTarget().click();
    EXPECT_FALSE(d.Loaded().isVisible());
    d.reject();
  });
  Trigger("ActionToolsExtractCalData");
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find(root + "/icd is not installed"), std::string::npos) << dialogs.log[0];
  EXPECT_EQ(window->Documents().Count(), 0);
}

// Create refuses to run until both an output format and a size are chosen; the dialog stays open
// after the message, so the same dialog can be completed and used again.
TEST_F(ToolsWindow, FileToCWaitsForTheOutputChoicesThenOpensTheText) {
  const std::string in = dir.Write("work/data.bin", std::string("\x01\x02\x03", 3)), out = dir / "work/data.c";
  Start();
  OnDialog<tools_qt::Tfteskfiletoc>([&](tools_qt::Tfteskfiletoc& d) {
    EXPECT_EQ(d.windowTitle(), "File to C");
    EXPECT_EQ(d.InFormat().checkedId(), 0);
    EXPECT_EQ(d.OutFormat().checkedId(), -1);
    d.InFormat().button(2)->click();
    EXPECT_FALSE(d.InSizeBox().isVisible()) << "integers have no size to read";
    d.InFormat().button(0)->click();
    EXPECT_TRUE(d.InSizeBox().isVisible());
    d.InFile().SetFileName(in);
    d.OutFile().SetFileName(out);
    // This first attempt has files but no output choices, and it accounts for the only message in
    // the log; the second attempt below must add none.
    d.Create().click();
    EXPECT_TRUE(d.isVisible());
    d.OutFormat().button(0)->click();
    d.OutSize().button(0)->click();
    ScreenOf(d, "file_to_c");
    d.Create().click();
  });
  Trigger("BinaryFileToCAct");
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("Choose the output format and size."), std::string::npos) << dialogs.log[0];
  EXPECT_EQ(ReadFile(out), "#ROM int8 0x1000={\r\n      0x01,0x02,0x03};\r\n");
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->FullName, out);
}

// A 14-bit file: its first record (GOTO 4 and seven unprogrammed words) and
// its configuration word at byte address 0x400E.
const char kHex14[] =
    ";compiled\r\n"
    ":100000000428FF3FFF3FFF3FFF3FFF3FFF3FFF3F12\r\n"
    ":02400E00723FFF\r\n"
    ":00000001FF\r\n";

// Column 0 is the address, so a row of eight words gives nine texts; a cell without data gives an
// empty one.
std::vector<QString> RowTexts(QAbstractItemModel& m, int row) {
  std::vector<QString> texts;
  for (int c = 0; c < m.columnCount(); ++c) texts.push_back(m.index(row, c).data().toString());
  return texts;
}

// Opening with the forced HEX kind gives an editable grid, whereas opening by extension gives a
// read-only one. An edit goes through the model, marks the document and its tab as modified, and
// reaches the disk only on save.
TEST_F(ToolsWindow, HexFileEditedAsProgramWordsAndSaved) {
  Install("DURN");
  const std::string hex = dir.Write("work/prog.hex", kHex14);
  const std::string source = Source("main.c");
  Start();
  window->SelectCompilerByName("DURN");
  auto* document = dynamic_cast<tools_qt::TEditorFileHex*>(window->OpenFileOfKind(hex, shell::kKindForcedHex));
  ASSERT_NE(document, nullptr);
  // Pending events are processed first, so that the visibility checks see the settled window.
  QApplication::processEvents();
  QTableView& grid = document->Frame()->DataGrid();
  QAbstractItemModel& m = *grid.model();
  EXPECT_TRUE(document->Frame()->isVisible());
  EXPECT_FALSE(window->Editor().isVisible());
  std::vector<QString> headings;
  for (int c = 0; c < m.columnCount(); ++c) headings.push_back(m.headerData(c, Qt::Horizontal).toString());
  EXPECT_EQ(headings, (std::vector<QString>{"Address", "00", "01", "02", "03", "04", "05", "06", "07"}));
  ASSERT_EQ(m.rowCount(), 2) << "the rows between hold no data";
  // Each word is stored low byte first: the bytes 04 28 at the start of the record show as 2804.
  EXPECT_EQ(RowTexts(m, 0),
            (std::vector<QString>{"0000", "2804", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF"}));
  // Byte address 0x400E is word 0x2007, so the value lands in row 2000 under heading 07, and the
  // seven cells before it stay blank.
  EXPECT_EQ(RowTexts(m, 1), (std::vector<QString>{"2000", "", "", "", "", "", "", "", "3F72"}));
  EXPECT_FALSE(m.flags(m.index(1, 1)) & Qt::ItemIsEnabled) << "a cell without data is blank and closed";

  ASSERT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
  // Column 1 is word 0, since the address takes column 0.
  ASSERT_TRUE(m.setData(m.index(0, 1), "2805"));
  EXPECT_TRUE(document->IsModified());
  EXPECT_EQ(window->FileTabs().tabText(window->FileTabs().currentIndex()), " prog.hex *");
  Screen("hex_document");
  Trigger("ActionFileSave");
  EXPECT_FALSE(document->IsModified());
  // Only the edited record changes: byte 04 becomes 05 and the checksum drops from 12 to 11 to
  // match. The leading comment line and the other records are kept as they were.
  EXPECT_EQ(ReadFile(hex),
            ";compiled\r\n"
            ":100000000528FF3FFF3FFF3FFF3FFF3FFF3FFF3F11\r\n"
            ":02400E00723FFF\r\n"
            ":00000001FF\r\n");

  // Another tab shows the text control again; coming back shows the grid.
  ASSERT_NE(window->OpenFileByType(source), nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(window->Editor().isVisible());
  EXPECT_FALSE(document->Frame()->isVisible());
  document->Activate();
  QApplication::processEvents();
  EXPECT_TRUE(document->Frame()->isVisible());
  EXPECT_FALSE(window->Editor().isVisible());
}

// Opened by its extension a HEX file is shown read-only, and says so: the
// status bar's typing mode reads "Read Only" and a key typed into a cell
// shows a notice beside it. A text file opened read-only says the same.
TEST_F(ToolsWindow, HexFileOpenedByItsExtensionIsReadOnly) {
  // The upper-case extension is deliberate in the check: it must still be recognised as a HEX
  // file.
  const std::string hex = dir.Write("work/prog.HEX", kHex14);
  Start();
  auto* document = dynamic_cast<tools_qt::TEditorFileHex*>(window->OpenFileByType(hex));
  ASSERT_NE(document, nullptr);
  QApplication::processEvents();
  QTableView& grid = document->Frame()->DataGrid();
  QAbstractItemModel& m = *grid.model();
  EXPECT_EQ(m.index(0, 1).data().toString(), "2804") << "12-bit family: two-byte cells";
  EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
  // The model itself refuses the value, so the protection does not rest on the cell's flags alone.
  EXPECT_FALSE(m.setData(m.index(0, 1), "2805"));
  // This is a reference to the live label, so the later checks through it follow whichever
  // document is active.
  const QLabel& mode = window->StatusPanel(2);
  EXPECT_EQ(mode.text(), "Read Only");
  // The panel must be wide enough for its longer texts, or they would be cut off.
  for (const char* text : {"Read Only", "Overwrite"})
    EXPECT_GE(mode.contentsRect().width(), mode.fontMetrics().horizontalAdvance(text)) << text;
  // The key goes to the current cell, so one has to be set before typing.
  grid.setCurrentIndex(m.index(0, 1));
  QTest::keyClick(&grid, Qt::Key_5);
  EXPECT_EQ(QToolTip::text(), editor::kReadOnlyNotice);
  Screen("hex_read_only");
  // The old notice is hidden here so that the same check on the text file below cannot pass on a
  // leftover tooltip.
  QToolTip::hideText();
  EXPECT_EQ(ReadFile(hex), kHex14);

  const std::string text = dir.Write("work/notes.txt", "left alone\n");
  auto* notes = window->doopenreadonly(text, 'R');
  ASSERT_NE(notes, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(mode.text(), "Read Only");
  QTest::keyClick(window->Editor().viewport(), Qt::Key_X);
  EXPECT_EQ(QToolTip::text(), editor::kReadOnlyNotice);
  EXPECT_FALSE(notes->IsModified());
  QToolTip::hideText();
  // Opening an ordinary source file afterwards shows that the read-only mode belongs to the
  // document and does not stick to the shared editor.
  ASSERT_NE(window->OpenFileByType(Source("main.c")), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(mode.text(), "Insert") << "a file open for editing";
}

}  // namespace
