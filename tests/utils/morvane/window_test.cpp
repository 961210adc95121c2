// The main window offscreen, driven the way a user drives it: the pages and
// frames saved as pictures in build/screens/Morvane, and the question about
// an unsaved edit on a list click, a page change and closing (Yes saves,
// No drops).
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "morvane_fixture.h"
#include "mvgrid_widget.h"
#include "mvmain_window.h"
#include "mvpart_frame.h"
#include "mvemem_frame.h"
#include "mverrata_frame.h"
#include "mvgrid_widget.h"
#include "mvicd_frame.h"
#include "mvselect_frame.h"
#include "mvsfr_frame.h"
#include "run_tool.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace morvanetest {
namespace {

// Never destroyed: tearing it down among the other statics at exit crashes
// once windows have been shown.
QApplication& App() {
  // QApplication keeps a reference to argc and the argv pointers for as long as it lives, so they
  // have to be static as well.
  static int argc = 1;
  static char name[] = "morvane_window_test";
  static char* argv[] = {name, nullptr};
  // Made on the first call and shared by the tests of this program, since Qt allows only one
  // application object at a time.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The picture is not compared with anything: the check is only that it could be drawn and saved.
// QPixmap::save makes no folders, so the folder is made first.
void SaveScreen(QWidget& window, const char* name) {
  const QString folder = SUITE_BUILD_DIR "/screens/Morvane";
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + "/" + name + ".png"));
}

class WindowTest : public DatabaseTest {
 protected:
  // The order matters: no widget may exist before the application object, and Open sets up the
  // main_ that the window is built on. The wait is there because clicks need the window laid out.
  // The arguments choose the page and the part, as "+C" for parts, "+R" for registers and "+E" for
  // errata.
  mv::Treviewdev& Show(std::vector<std::string> arguments = {}) {
    App();
    Open(std::move(arguments));
    window_ = std::make_unique<mv::Treviewdev>(*main_);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    return *window_;
  }
  // Clicks a list entry with the mouse, as a user would, so that the question about an unsaved
  // edit can come up. The match is exact because one part name can begin another, as PIC18F452
  // does PIC18F4520.
  void ClickItem(int list, const std::string& name) {
    QListWidget* w = window_->list(list);
    const auto found = w->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    // An entry scrolled out of view has its rectangle outside the viewport, and the click would
    // miss it.
    w->scrollToItem(found[0]);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->visualItemRect(found[0]).center());
  }
  // Goes through the tab bar and not the model, so that the window's own handling of a page change
  // is tested.
  void ClickTab(int page) {
    QTabBar* bar = window_->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
  }
  // Types a value into a grid row's editor and commits it with Enter.
  void TypeInRow(mv::PartFrame* frame, const std::string& caption, const QString& text) {
    mv::GridView* grid = frame->grid();
    // The model finds the row by its caption, and ItemOf gives the tree item that shows it. Column
    // 1 holds the value.
    QTreeWidgetItem* item = grid->ItemOf(grid->model()->Find(caption));
    ASSERT_NE(item, nullptr) << caption;
    grid->scrollToItem(item);
    grid->setCurrentItem(item, 1);
    grid->editItem(item, 1);
    // Null if the row is edited with something other than a text field, so this helper suits typed
    // rows only.
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(editor, nullptr);
    // With the old value selected, typing replaces it. Otherwise "16" could end up joined to the
    // number already there.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits through a queued call
    // processEvents does not carry out deleteLater calls made at this level, so they are sent by
    // hand. The closed editor is then gone before the next row is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Declared in the derived class, so it is destroyed before the fixture's main_, which the window
  // refers to.
  std::unique_ptr<mv::Treviewdev> window_;
};

TEST_F(WindowTest, PagesAndFramesAsPictures) {
  mv::Treviewdev& w = Show({"+CPIC16F877A"});
  EXPECT_EQ(w.windowTitle(), "Device Table Editor");
  EXPECT_EQ(w.tabs()->count(), 6);
  EXPECT_EQ(w.tabs()->tabText(4), "Registers");
  ASSERT_TRUE(w.frame8()->isVisible());
  EXPECT_EQ(w.list(mv::kListParts)->currentItem()->text(), "PIC16F877A");
  EXPECT_EQ(w.frame8()->familyButtons()->checkedId(), 1);
  SaveScreen(w, "parts_14bit");
  // The two RAM tables take turns: a PIC18 part shows its RAM by banks, and the 12-bit part after
  // it must bring the other table back.
  ClickItem(mv::kListParts, "PIC18F452");
  EXPECT_TRUE(w.frame8()->bankTable()->isVisible());
  EXPECT_FALSE(w.frame8()->ramTable()->isVisible());
  SaveScreen(w, "parts_pic18");
  ClickItem(mv::kListParts, "PIC12F508");
  EXPECT_TRUE(w.frame8()->ramTable()->isVisible());
  SaveScreen(w, "parts_12bit");
  // A 16-bit part has a frame of its own, which must replace the 8-bit one and not appear beside
  // it.
  ClickItem(mv::kListParts, "DSPIC33FJ128GP802");
  ASSERT_TRUE(w.frame16()->isVisible());
  EXPECT_FALSE(w.frame8()->isVisible());
  EXPECT_EQ(w.frame16()->interruptList()->count(), 255);
  SaveScreen(w, "parts_16bit");
  // Indexed by page number. Page 0 keeps an empty name because its pictures were taken above, and
  // the loop starts at 1.
  const char* names[] = {"", "page_interfaces", "page_memory", "page_selection", "page_registers", "page_errata"};
  for (int page = 1; page < mv::kPageCount; ++page) {
    ClickTab(page);
    EXPECT_EQ(main_->ActivePage(), page);
    SaveScreen(w, names[page]);
  }
  EXPECT_TRUE(w.errata()->isVisible());
  // The part chosen on the first page is followed here, although nothing was clicked in the errata
  // list.
  EXPECT_EQ(main_->ErrataShown(), "DSPIC33FJ128GP802");
  // Nothing was edited, so none of the clicks may have asked about saving.
  EXPECT_TRUE(dialogs_.log.empty());
}

TEST_F(WindowTest, NoPartChosenShowsTheCaption) {
  // A name that is not in the database opens no frame, and the page shows its caption instead.
  mv::Treviewdev& w = Show({"+CNOSUCHPART"});
  EXPECT_FALSE(w.frame8()->isVisible());
  EXPECT_EQ(w.placeholder(mv::kPageParts)->text(), "Select Device to Edit");
  SaveScreen(w, "select_device");
}

TEST_F(WindowTest, UnsavedEditAsksOnListClickPageChangeAndClose) {
  mv::Treviewdev& w = Show({"+CPIC12F509"});
  // The edits are made relative to the stored value, so that each one is a real change whatever
  // the database holds.
  const int dip = Stored("PIC12F509").U8(kx::chip::kDipPins);

  // List click, answered Yes: saved.
  TypeInRow(w.frame8(), "DIP Pins", QString::number(dip + 1));
  // The answer is set before the click, because the question is asked while the click is being
  // handled. Here 3 is Yes, and 2 further down is No.
  dialogs_.Button(3);
  ClickItem(mv::kListParts, "PIC12F508");
  ASSERT_EQ(dialogs_.log.size(), 1u);
  EXPECT_EQ(dialogs_.log[0], "Confirm: Save changes made to this entry");
  EXPECT_EQ(Stored("PIC12F509").U8(kx::chip::kDipPins), dip + 1);
  // After the save the click is carried through, and the clicked part is in the editor.
  EXPECT_EQ(w.frame8()->editor().Working().Name(), "PIC12F508");

  // Page change, answered No: dropped, and back on the page the part is
  // shown as stored.
  const int dip508 = Stored("PIC12F508").U8(kx::chip::kDipPins);
  TypeInRow(w.frame8(), "DIP Pins", QString::number(dip508 + 2));
  dialogs_.Button(2);
  ClickTab(mv::kPageRegisters);
  EXPECT_EQ(dialogs_.log.size(), 2u);
  // No drops the edit but does not stop the page change.
  EXPECT_EQ(main_->ActivePage(), mv::kPageRegisters);
  EXPECT_EQ(Stored("PIC12F508").U8(kx::chip::kDipPins), dip508);
  ClickTab(mv::kPageParts);
  EXPECT_EQ(dialogs_.log.size(), 2u);  // not asked again
  EXPECT_EQ(w.frame8()->grid()->model()->GetGridInteger("DIP Pins"), dip508);

  // Close, answered Yes: saved, and the window closes.
  TypeInRow(w.frame8(), "DIP Pins", QString::number(dip508 + 3));
  dialogs_.Button(3);
  EXPECT_TRUE(w.close());
  EXPECT_EQ(dialogs_.log.size(), 3u);
  // The stored value goes up by 3 and not by 5, since the edit of 2 was dropped.
  EXPECT_EQ(Stored("PIC12F508").U8(kx::chip::kDipPins), dip508 + 3);
}

TEST_F(WindowTest, SaveActionAndRefusedInput) {
  mv::Treviewdev& w = Show({"+CPIC16F877A"});
  TypeInRow(w.frame8(), "Stack", "300");  // past the 16 levels a 14-bit core can have
  ASSERT_EQ(dialogs_.log.size(), 1u);
  // The message comes as the edit is committed, not at a later save, and the refused value costs
  // one message only.
  EXPECT_EQ(dialogs_.log[0], "error: \"Stack\" takes a number from 1 to 16");
  TypeInRow(w.frame8(), "Stack", "-5");  // refused, not taken as 5
  ASSERT_EQ(dialogs_.log.size(), 2u);
  EXPECT_EQ(dialogs_.log[1], "error: \"Stack\" takes a number from 1 to 16");
  // The upper limit itself is allowed.
  TypeInRow(w.frame8(), "Stack", "16");
  w.frame8()->saveAction()->trigger();
  EXPECT_EQ(Stored("PIC16F877A").U8(kx::chip::kStack), 16);
  EXPECT_FALSE(w.frame8()->editor().Changed());
}

// Runs `step` on the modal dialog that the next action opens.
void OnNextDialog(const std::function<void(QWidget*)>& step) {
  // The step is copied into the timer, which fires after this function has returned.
  QTimer::singleShot(0, [step] { step(QApplication::activeModalWidget()); });
}

TEST_F(WindowTest, RegistersPageSearchAndHeaderDialog) {
  mv::Treviewdev& w = Show({"+RPIC16F877A"});
  ASSERT_TRUE(w.registers()->isVisible());
  QTableWidget* table = w.registers()->table();
  EXPECT_EQ(table->columnCount(), 11);
  EXPECT_EQ(w.registers()->deviceName()->text(), "PIC16F877A");
  int porta = -1;
  for (int r = 0; r < table->rowCount(); ++r)
    if (table->item(r, 1)->text() == "PORTA") porta = r;
  ASSERT_GE(porta, 0);
  // Column 0 is the address as three hexadecimal digits, column 1 the register's name, and column
  // 10, the last one, bit 0.
  EXPECT_EQ(table->item(porta, 0)->text(), "005");
  EXPECT_EQ(table->item(porta, 10)->text(), "RA0");
  SaveScreen(w, "registers");

  // F3 on PORTA: the "Find" dialog, "at 005" chosen.
  table->setCurrentCell(porta, 1);
  OnNextDialog([](QWidget* dialog) {
    // Null if some other dialog came up, so the type of the dialog is checked as well.
    auto* find = dynamic_cast<mv::FindDialogView*>(dialog);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->combo()->currentText(), "PORTA");
    ASSERT_EQ(find->radio()->buttons().size(), 7);
    find->radio()->button(1)->setChecked(true);
    SaveScreen(*find, "registers_find");
    find->accept();
  });
  // Returns only after the step above has accepted the dialog, so the result of the search can be
  // checked at once.
  QTest::keyClick(table, Qt::Key_F3);
  EXPECT_TRUE(w.banner()->isVisible());
  EXPECT_FALSE(main_->List(mv::kListRegisters).items.empty());
  // The two limits leave room for changes in the database: under 64 entries while the search
  // holds, over 50 once it is ended.
  EXPECT_LT(w.list(mv::kListRegisters)->count(), 64);
  SaveScreen(w, "registers_search");
  // The button in the banner ends the search: the banner goes and the whole list returns.
  QTest::mouseClick(w.banner()->findChild<QToolButton*>("Label1"), Qt::LeftButton);
  EXPECT_FALSE(w.banner()->isVisible());
  EXPECT_GT(w.list(mv::kListRegisters)->count(), 50);

  // "Change Field" on the register and on bit 0: the two editors.
  table->setCurrentCell(porta, 1);
  OnNextDialog([](QWidget* dialog) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select Register Definition");
    SaveScreen(*dialog, "registers_edit_register");
    static_cast<QDialog*>(dialog)->reject();
  });
  w.registers()->changeMenuAction()->trigger();
  // The same menu action serves both editors, and the current cell decides which one opens: the
  // name column gives the register, a bit column the bit.
  table->setCurrentCell(porta, 10);
  OnNextDialog([](QWidget* dialog) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Bit Identifier");
    auto* combo = dialog->findChild<QComboBox*>("bitcombo");
    EXPECT_EQ(combo->currentText(), "RA0");
    SaveScreen(*dialog, "registers_edit_bit");
    static_cast<QDialog*>(dialog)->reject();
  });
  w.registers()->changeMenuAction()->trigger();
  // Both dialogs were rejected, so the cell must be unchanged.
  EXPECT_EQ(table->item(porta, 10)->text(), "RA0");

  // "Make Include file": the dialog, then "Generate" into a file.
  mv::HeaderDialog* header = w.registers()->MakeHeaderDialog();
  header->fileField()->setText(QString::fromStdString(dir_ / "877a.h"));
  // Shown without blocking, so the test itself can fill in the field and press the button, with no
  // need for OnNextDialog.
  header->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(header));
  EXPECT_GT(header->groups()->count(), 0);
  SaveScreen(*header, "registers_header");
  QTest::mouseClick(header->findChild<QPushButton*>("Button1"), Qt::LeftButton);
  // The line joins the prefix MCU_ to the register's name, gives the address PORTA has in the
  // grid, and ends in CR LF.
  EXPECT_NE(testsupport::ReadFile(dir_ / "877a.h").find("#byte MCU_PORTA = 0x005\r\n"), std::string::npos);
}

// The grid printed to a PDF file, read back with pdftotext.
TEST_F(WindowTest, RegistersPrintToPdf) {
  mv::Treviewdev& w = Show({"+RPIC16F628A"});
  QPrinter printer;
  // Printing to a PDF file needs no printer on the machine.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir_ / "grid.pdf"));
  w.registers()->PrintTo(printer);
  ASSERT_EQ(testsupport::RunCaptured({"pdftotext", "-layout", dir_ / "grid.pdf", dir_ / "grid.txt"}, ""), 0);
  const std::string text = testsupport::ReadFile(dir_ / "grid.txt");
  // Looks for the name of each row, so that rows lost at a page break would show up.
  for (const mv::RegisterRow& row : main_->Registers().Rows())
    EXPECT_NE(text.find(row.cells[1]), std::string::npos) << row.cells[1];
  EXPECT_NE(text.find("PIC16F628A"), std::string::npos);
  // A bit name, which shows that the bit columns were printed and not only the names.
  EXPECT_NE(text.find("RBPU"), std::string::npos);
}

// The other pages' frames on the built database (with an interface and a
// memory part added to the copy), driven through their models.
TEST_F(WindowTest, InterfaceMemoryErrataAndSelectionPages) {
  App();
  // The records are added before the window is opened, so the file has to be set here and not left
  // to Open.
  kx::SetDeviceFile(db_);
  kx::TIcdRecord icd;
  icd.SetName("ICD-14");
  icd.SetKind('I');
  icd.SetU8(kx::TIcdRecord::kId, 1);
  icd.SetU32(kx::TIcdRecord::kExecStart, 0x1F00);
  icd.SetU16(kx::TIcdRecord::kExecSize, 0x100);
  // Each slot is 16 bits wide, hence the step of two bytes. The first three get 0x70, 0x71 and
  // 0x72, and the table below shows the first as "0070".
  for (unsigned k = 0; k < kx::TIcdRecord::kRamSlotCount; ++k)
    icd.SetU16(kx::TIcdRecord::kRamSlots + 2 * k, k < 3 ? uint16_t(0x70 + k) : 0xFFFF);
  // Loaded before the lookup two lines down, which needs the pool to find the fuse's index.
  kx::LoadNamePool();
  icd.SetU16(kx::TIcdRecord::kForcedFuses, kx::FindPoolName("NOWDT"));
  kx::TChipRecord memory;
  memory.SetName("24LC256");
  memory.SetKind('C');
  // A memory is stored as a chip record of kind 'C' like the controllers, and its family is what
  // puts it on the memory page.
  memory.SetU8(kx::chip::kFamily, kx::kFamilyMemory);
  memory.SetU8(kx::chip::kDipPins, 8);
  memory.SetU8(kx::chip::kPinout, 'A');
  memory.SetU32(kx::chip::kProgramWords, 32768);
  kx::TChipRecord part;
  kx::RecordPos pos = 0;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16F877A", part, &pos));
  // The same number as the interface's kId above. This link makes the page open on ICD-14 and list
  // one chip.
  part.SetU8(kx::chip::kIcdId, 1);
  // The three changes go into one save, and an empty string means success. `pos` was found before
  // the two additions and still holds, as new records are appended at the end.
  ASSERT_EQ(kx::SaveDeviceChanges([&] {
              kx::AddDeviceRecord(icd);
              kx::AddDeviceRecord(memory);
              kx::RewriteDeviceRecord(pos, "PIC16F877A", 'C', part);
            }),
            "");
  mv::Treviewdev& w = Show({"+CPIC16F877A"});
  // The part's interface follows it to "ICD Interfaces".
  ClickTab(mv::kPageInterfaces);
  ASSERT_TRUE(w.interfaces()->isVisible());
  EXPECT_EQ(w.interfaces()->toolbar().name->text(), "ICD-14");
  EXPECT_EQ(w.interfaces()->chipList()->count(), 1);
  EXPECT_EQ(w.interfaces()->ramTable()->item(0, 0)->text(), "0070");
  SaveScreen(w, "interfaces");
  ClickTab(mv::kPageMemory);
  ClickItem(mv::kListMemory, "24LC256");
  ASSERT_TRUE(w.memoryParts()->isVisible());
  EXPECT_EQ(w.memoryParts()->grid()->model()->GetGridInteger("Memory"), 32768);
  SaveScreen(w, "memory_parts");
  ClickTab(mv::kPageSelection);
  ASSERT_TRUE(w.selection()->isVisible());
  EXPECT_NE(w.selection()->total()->text().indexOf(" Selected"), -1);
  EXPECT_GT(w.selection()->grid()->rowCount(), 20);
  SaveScreen(w, "selection");
  // "Edit" on a row opens the part on "MCU Parts".
  int row = 0;
  while (row < w.selection()->grid()->rowCount() && w.selection()->grid()->item(row, 0)->text() != "PIC12F509") ++row;
  ASSERT_LT(row, w.selection()->grid()->rowCount());
  w.selection()->grid()->setCurrentCell(row, 0);
  // The action works on the current row, so the cell is chosen first. The part then has to be open
  // in the editor, not merely the page changed.
  w.selection()->editAction()->trigger();
  EXPECT_EQ(main_->ActivePage(), mv::kPageParts);
  EXPECT_EQ(w.frame8()->editor().Working().Name(), "PIC12F509");
  ClickTab(mv::kPageErrata);
  EXPECT_TRUE(w.errata()->isVisible());
  EXPECT_EQ(w.errata()->revlist()->count(), 0);  // the suite ships no errata
  SaveScreen(w, "errata");
  EXPECT_TRUE(dialogs_.log.empty());
}

TEST_F(WindowTest, ErrataPageWithTablesOfTheTest) {
  mv::Treviewdev& w = Show({"+EPIC18F452"});
  mv::ErrataTables t;
  t.items = {{"DS-TEST:0001", 0}, {"DS-TEST:0002", 254}, {"DS-TEST:0003", 255}};
  std::string text = "PIC18F452:";
  text += '\x02';
  // Added apart from the text after it, because a hexadecimal escape takes in every hex digit that
  // follows: in "\x01B2" the B2 would become part of the number.
  text += "A1:";
  text += '\x01';
  text += "B2:";
  // The length is given because the text contains zero bytes. Without it the string would end at
  // the first one and be empty.
  text += std::string("\0\x01\0\x02\0\x03\0", 7);
  t.partTexts = {text};
  main_->Errata().SetTables(t);
  // PIC18F452 is already chosen, so the test goes to another part and back to make the page use
  // the new tables.
  ClickItem(mv::kListErrata, "PIC18F4520");
  ClickItem(mv::kListErrata, "PIC18F452");
  ASSERT_EQ(w.errata()->revlist()->count(), 2);
  // Both revisions are selected to begin with, so the rows of both are shown.
  EXPECT_EQ(w.errata()->grid()->rowCount(), 3);
  SaveScreen(w, "errata_rows");
  // Rows follow the selected revisions: with the first one off, only one of the three is left.
  w.errata()->revlist()->item(0)->setSelected(false);
  EXPECT_EQ(w.errata()->grid()->rowCount(), 1);
  EXPECT_EQ(w.errata()->grid()->item(0, 2)->text(), "Must be addressed in H/W");
}

}  // namespace
}  // namespace morvanetest
