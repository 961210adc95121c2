/*
 * Runs a project wizard as a dialog of seven tabbed pages over the state in wizard_.s. Most
 * controls are tied to fields of that state through binder_, often with a wizard method to run
 * after an edit, and Refresh has the binder show the state again. The pin table works without the
 * binder: ShowPinTable fills it and its handlers write changes back to the rows. Tabs, pages and
 * captions share one index. RunSxProjectWizard asks for the main file, runs the dialog and writes
 * the project files once the user accepts.
 */
#include "sxwiz_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialog_parts.h"
#include "help_window.h"
#include "kx_dirs.h"
#include "platform/paths.h"
#include "teskhelp.h"
#include "utility.h"

namespace tools_qt {

namespace {

using tools::SxTimerGroup;
using wiz::Action;

// A titled group inside `parent` whose shown state follows `visible`.
QVBoxLayout* ShownGroup(wiz::PageBinder& b, QBoxLayout* parent, const char* title, const bool& visible) {
  // The group's layout alone could not be hidden, so the box itself is fetched too and given to
  // the binder. `visible` should be a field of the wizard's state, not a temporary, since it is
  // watched after this call.
  QGroupBox* box = nullptr;
  QVBoxLayout* layout = wiz::Group(parent, title, &box);
  b.Visible(box, visible);
  return layout;
}

// Returns the new page and passes its layout back through `layout`. The page has no parent until
// notebook_ takes it over.
QWidget* Page(QVBoxLayout*& layout) {
  auto* page = new QWidget;
  layout = new QVBoxLayout(page);
  return page;
}

}  // namespace

Tftesksxwiz::Tftesksxwiz(const std::string& driversFile, QWidget* parent) : QDialog(parent) {
  setObjectName("ftesksxwiz");
  setWindowTitle(tools::kSxWizardCaption);
  // Must come before the pages are built: they bind to the state, and BuildTimerGroup makes one
  // line for each description it finds there.
  wizard_.FormCreate(driversFile);
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  layout->addLayout(body);
  notebook_ = new QStackedWidget;
  notebook_->setObjectName("Notebook");
  body->addWidget(notebook_, 1);
  // The order must be that of kSxPageCaptions, because TabSetClick uses the tab's number as the
  // page's number.
  notebook_->addWidget(BuildGeneralPage());
  notebook_->addWidget(BuildCommunicationsPage());
  notebook_->addWidget(BuildTimersPage());
  notebook_->addWidget(BuildOtherPage());
  notebook_->addWidget(BuildInterruptsPage());
  notebook_->addWidget(BuildDriversPage());
  notebook_->addWidget(BuildIoPinsPage());

  auto* buttons = new QVBoxLayout;
  body->addLayout(buttons);
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel");
  auto* help = new QPushButton("Help");
  help->setObjectName(kxui::kHelpButtonName);
  viewCode_ = new QPushButton("View Code  Generated from this tab <<<<<<<");
  viewCode_->setObjectName("RzButton1");
  for (QPushButton* b : {ok, cancel, help}) buttons->addWidget(b);
  buttons->addStretch();
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] { kx::ShowHelpTopic("ProjectWizard", false); });
  connect(viewCode_, &QPushButton::clicked, this, [this] { RzButton1Click(); });

  tabs_ = new QTabBar;
  tabs_->setObjectName("TabSet");
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setUsesScrollButtons(false);
  for (const char* caption : tools::kSxPageCaptions) tabs_->addTab(caption);
  layout->addWidget(tabs_);
  layout->addWidget(viewCode_, 0, Qt::AlignRight);
  // The first addTab makes its tab current and emits this signal, so connecting afterwards keeps
  // TabSetClick from running during construction. The Refresh below does the first display
  // instead.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { TabSetClick(index); });
  resize(640, 470);
  Refresh();
}

void Tftesksxwiz::Refresh() { binder_.Show(); }

// Finds the tab by its caption; an unknown caption leaves the current page as it is.
void Tftesksxwiz::ShowPage(const char* caption) {
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabText(i) == caption) {
      // setCurrentIndex emits nothing when the tab is already current, so the handler is called
      // directly then. Either way it runs once.
      if (tabs_->currentIndex() == i) TabSetClick(i);
      tabs_->setCurrentIndex(i);
    }
}

// The wizard hears of the change first, so that the pin table and the bound controls show whatever
// it altered in the state.
void Tftesksxwiz::TabSetClick(int index) {
  notebook_->setCurrentIndex(index);
  const std::string caption = tools::kSxPageCaptions[size_t(index)];
  wizard_.NotebookPageChanged(caption);
  if (caption == "I/O Pins") ShowPinTable();
  Refresh();
}

// Looks up the caption by the page on view, so the popup shows the code for that page only.
void Tftesksxwiz::RzButton1Click() {
  ShowCodePopup(wizard_.ViewCode(tools::kSxPageCaptions[size_t(notebook_->currentIndex())]), this);
}

QWidget* Tftesksxwiz::BuildGeneralPage() {
  // A reference, since the controls must be bound to the wizard's own fields; a copy would be gone
  // when this method returns.
  tools::SxWizardState& s = wizard_.s;
  QVBoxLayout* layout = nullptr;
  QWidget* page = Page(layout);
  QFormLayout* form = wiz::Form(layout);
  binder_.Text(form, "MAIN_NAME", "Main file:", s.MAIN_NAME);
  binder_.Combo(form, "NP_DEVICE", "Device:", s.NP_DEVICE, [this] { wizard_.update_general_page(); });
  binder_.Number(form, "np_clock", "Oscillator Frequency:", s.np_clock, 0, 999999999)->setSuffix(" HZ");
  binder_.Radio(layout, "osc", "Oscilator", s.osc, 2, [this] { wizard_.oscClick(); });
  binder_.Check(layout, "enable16", "Use 5 bit pointers for limited RAM and best ROM", s.enable16);
  binder_.Check(layout, "delaywdt", "Restart WDT during calls to DELAY", s.delaywdt);
  layout->addStretch();
  return page;
}

QWidget* Tftesksxwiz::BuildCommunicationsPage() {
  tools::SxWizardState& s = wizard_.s;
  QVBoxLayout* layout = nullptr;
  QWidget* page = Page(layout);
  // Both check boxes below share this one action.
  const Action update = [this] { wizard_.update_communications_page(); };
  QVBoxLayout* rs232 = wiz::Group(layout, "RS-232");
  binder_.Check(rs232, "NP_RS232", "Use RS-232", s.NP_RS232, update);
  QFormLayout* form = wiz::Form(rs232);
  // The flag passed last belongs to the state, so the wizard's update can switch the field without
  // knowing the widget.
  binder_.Number(form, "np_rs232_b", "Baud:", s.np_rs232_b, 0, 300000, &s.rs232FieldsEnabled);
  binder_.Combo(form, "NP_rs232p", "Parity:", s.NP_rs232p);
  binder_.Combo(form, "np_rs232_x", "Transmit:", s.np_rs232_x);
  binder_.Combo(form, "np_rs232_r", "Receive:", s.np_rs232_r);
  QVBoxLayout* i2c = wiz::Group(layout, "I2C");
  binder_.Check(i2c, "NP_I2C", "Use I2C", s.NP_I2C, update);
  QFormLayout* pins = wiz::Form(i2c);
  binder_.Combo(pins, "np_I2C_sda", "SDA:", s.np_I2C_sda);
  binder_.Combo(pins, "np_I2C_scl", "SCL:", s.np_I2C_scl);
  layout->addStretch();
  return page;
}

QWidget* Tftesksxwiz::BuildTimersPage() {
  tools::SxWizardState& s = wizard_.s;
  QVBoxLayout* layout = nullptr;
  QWidget* page = Page(layout);
  QVBoxLayout* group = wiz::Group(layout, "RTCC/WDT");
  auto [left, right] = wiz::Columns(group);
  binder_.Radio(left, "WDT", "WDT", s.wdt);
  QVBoxLayout* t0 = wiz::Group(right, "Timer 0 (RTCC)");
  binder_.Radio(t0, "t0source", "Source", s.t0source, 2);
  binder_.Radio(t0, "t0resolution", "Resolution:", s.resolution, 3);
  QFormLayout* form = wiz::Form(t0);
  binder_.Number(form, "frequency0", "Frequency:", s.frequency0, 0, 99999999, &s.frequency0Enabled);
  binder_.Text(form, "overflow0", "Overflow:", s.overflow0);
  right->addStretch();
  layout->addStretch();
  return page;
}

// Builds the controls of one timer. `number` goes into the object names and selects the handler:
// for timer 2 the names are "t2box", "comp21", "comp22", "t2desc1" and so on.
QWidget* Tftesksxwiz::BuildTimerGroup(SxTimerGroup& t, int number) {
  const std::string n = std::to_string(number);
  auto* box = new QGroupBox(Q("Timer " + n));
  box->setObjectName(Q("t" + n + "_box"));
  binder_.Visible(box, wizard_.s.timerGroupsVisible);
  auto* layout = new QVBoxLayout(box);
  // Number 1 runs t1boxClick and any other number t2boxClick, so a third timer would need its own
  // case here. Every input of the group uses this action, since the results depend on all of them
  // together.
  const Action calculate = [this, number] { number == 1 ? wizard_.t1boxClick() : wizard_.t2boxClick(); };
  auto [left, right] = wiz::Columns(layout);
  // The name is a temporary string that lives until the end of the statement, so its pointer is
  // good only during the call.
  binder_.Radio(left, ("t" + n + "box").c_str(), "Mode", t.mode, 1, calculate);
  // Source, compare and goal are groups of their own so that each can be hidden as a whole by its
  // flag in the timer's state.
  QVBoxLayout* source = ShownGroup(binder_, left, "Source", t.sourceVisible);
  binder_.Check(source, ("t" + n + "ext").c_str(), "External", t.external, calculate);
  binder_.Combo(wiz::Form(source), ("t" + n + "prescale").c_str(), "Prescale:", t.prescale, calculate);
  binder_.Radio(left, ("t" + n + "edge").c_str(), "Edge", t.edge, 2, calculate);
  QFormLayout* compare = wiz::Form(ShownGroup(binder_, right, "Compare Value", t.compareVisible));
  // The range is that of a 16-bit value. The nullptr stands where other fields pass an enabling
  // flag.
  binder_.Number(compare, ("comp" + n + "1").c_str(), "", t.compare1, 0, 65535, nullptr, calculate);
  binder_.Number(compare, ("comp" + n + "2").c_str(), "", t.compare2, 0, 65535, nullptr, calculate);
  binder_.Check(right, ("t" + n + "output").c_str(), "Output ", t.output, calculate);
  QFormLayout* goal = wiz::Form(ShownGroup(binder_, right, "Goal", t.goalVisible));
  // The lower limit is 1, so a frequency of zero cannot be entered here, while the duty may be 0.
  binder_.Number(goal, ("t" + n + "freq").c_str(), "Freq:", t.goalFrequency, 1, 100000000, nullptr, calculate)
      ->setSuffix(" Hz");
  binder_.Number(goal, ("t" + n + "duty").c_str(), "Duty:", t.goalDuty, 0, 100, nullptr, calculate)->setSuffix(" %");
  for (size_t i = 0; i < t.descriptions.size(); ++i)
    binder_.Text(layout, ("t" + n + "desc" + std::to_string(i + 1)).c_str(), t.descriptions[i]);
  return box;
}

QWidget* Tftesksxwiz::BuildOtherPage() {
  tools::SxWizardState& s = wizard_.s;
  QVBoxLayout* layout = nullptr;
  QWidget* page = Page(layout);
  QVBoxLayout* other = wiz::Group(layout, "Other Features");
  auto* comparator = new QHBoxLayout;
  other->addLayout(comparator);
  comparator->addWidget(new QLabel("Comparator:"));
  auto* labels = new QHBoxLayout;
  comparator->addLayout(labels);
  binder_.Text(labels, "c1x", s.c1x);
  binder_.Text(labels, "c1y", s.c1y);
  binder_.Text(labels, "c1z", s.c1z);
  for (bool up : {true, false}) {
    auto* spin = new QToolButton;
    spin->setObjectName(up ? "SpinButton1Up" : "SpinButton1Down");
    spin->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
    comparator->addWidget(spin);
    connect(spin, &QToolButton::clicked, this, [this, up] {
      // The buttons hold no value to store, so the change is empty and the step is passed as the
      // action. This sends a click the same way as an edit of a bound control.
      binder_.Edited([] {}, [this, up] { up ? wizard_.SpinButton1UpClick() : wizard_.SpinButton1DownClick(); });
    });
  }
  comparator->addStretch();
  auto* timers = new QHBoxLayout;
  other->addLayout(timers);
  timers->addWidget(BuildTimerGroup(s.timer1, 1));
  timers->addWidget(BuildTimerGroup(s.timer2, 2));
  layout->addStretch();
  return page;
}

QWidget* Tftesksxwiz::BuildInterruptsPage() {
  tools::SxWizardState& s = wizard_.s;
  QVBoxLayout* layout = nullptr;
  QWidget* page = Page(layout);
  auto [left, right] = wiz::Columns(layout);
  binder_.Check(left, "intrb", "One ISR for any of the following:", s.intrb);
  // Pin 3, for example, gets the controls "intrb3" and "intrb3f", bound to the two fields of
  // intrbn[3].
  for (int n = 0; n < 8; ++n) {
    auto* row = new QHBoxLayout;
    left->addLayout(row);
    const std::string pin = std::to_string(n);
    binder_.Check(row, ("intrb" + pin).c_str(), ("External interrupt on B" + pin).c_str(), s.intrbn[size_t(n)].on);
    binder_.Check(row, ("intrb" + pin + "f").c_str(), "Falling Edge", s.intrbn[size_t(n)].fallingEdge);
  }
  left->addWidget(new QLabel("If falling edge is not checked\ninterrupt is on rising edge."));
  left->addStretch();
  const std::pair<const char*, const char*> boxes[] = {
      {"intrtcc", "Timer0 (RTCC) Overflow"}, {"intt1", "Timer 1 Overflow"},     {"intt1capt", "Timer 1 Capture"},
      {"intt1comp", "Timer 1 Compare"},      {"intt2", "Timer 2 Overflow"},     {"intt2capt", "Timer 2 Capture"},
      {"intt2comp", "Timer 2 Compare"}};
  // Runs parallel to `boxes`: entry i there names the control bound to entry i here. The loop
  // counts by `boxes`, so a new interrupt must go into both at the same place.
  tools::CheckControl* controls[] = {&s.intrtcc, &s.intt1, &s.intt1capt, &s.intt1comp, &s.intt2, &s.intt2capt, &s.intt2comp};
  for (size_t i = 0; i < std::size(boxes); ++i) binder_.Check(right, boxes[i].first, boxes[i].second, *controls[i]);
  right->addStretch();
  return page;
}

QWidget* Tftesksxwiz::BuildDriversPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = Page(layout);
  binder_.CheckList(wiz::Group(layout, "Standard Drivers"), "driverlist", wizard_.s.driverlist);
  return page;
}

QWidget* Tftesksxwiz::BuildIoPinsPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = Page(layout);
  QVBoxLayout* group = wiz::Group(layout, "Pin names");
  // Starts without rows; ShowPinTable fills it each time the "I/O Pins" tab is chosen.
  pintable_ = new QTableWidget(0, 4);
  pintable_->setObjectName("pintable");
  pintable_->setHorizontalHeaderLabels({"Pins", "I/O Type", "PU", "Identifiers"});
  pintable_->horizontalHeader()->setStretchLastSection(true);
  pintable_->verticalHeader()->hide();
  group->addWidget(pintable_);
  auto* notes = new QHBoxLayout;
  group->addLayout(notes);
  notes->addWidget(new QLabel("PU checked enables\npullup resister."));
  notes->addWidget(new QLabel("List multiple identifiers\nby separating with commas"));
  // cellChanged is emitted for changes made by code as well as by the user, which is why
  // PinCellEdited tests showingPins_.
  connect(pintable_, &QTableWidget::cellChanged, this, [this](int row, int column) { PinCellEdited(row, column); });
  return page;
}

// Rebuilds all rows from the wizard's pins. showingPins_ is set throughout, or each setItem would
// reach PinCellEdited and be taken for the user's edit.
void Tftesksxwiz::ShowPinTable() {
  showingPins_ = true;
  const std::vector<tools::TSxPinRow>& rows = wizard_.s.pins.Rows();
  pintable_->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    const tools::TSxPinRow& pin = rows[size_t(r)];
    auto* name = new QTableWidgetItem(Q(pin.name));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    pintable_->setItem(r, 0, name);
    auto* type = new QComboBox;
    for (const char* item : tools::kSxIoTypeNames) type->addItem(item);
    // Set before the signal is connected, so that showing the stored type does not write it back.
    type->setCurrentIndex(pin.ioType);
    // Captures the row number and looks the pin up when the type changes. Table rows and pin rows
    // must therefore stay in the same order.
    connect(type, &QComboBox::currentIndexChanged, this,
            [this, r](int index) { wizard_.s.pins.Rows()[size_t(r)].ioType = index; });
    pintable_->setCellWidget(r, 1, type);
    auto* pullUp = new QTableWidgetItem;
    // The cell can be ticked but not typed into; its check state is all that PinCellEdited reads
    // from it.
    pullUp->setFlags((pullUp->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    pullUp->setCheckState(pin.pullUp ? Qt::Checked : Qt::Unchecked);
    pintable_->setItem(r, 2, pullUp);
    pintable_->setItem(r, 3, new QTableWidgetItem(Q(pin.identifiers)));
  }
  pintable_->resizeColumnsToContents();
  showingPins_ = false;
}

// Writes an edited cell back to its pin. Only the pull-up and identifier columns matter here:
// names are read-only, and the type's combo box stores its own changes.
void Tftesksxwiz::PinCellEdited(int row, int column) {
  std::vector<tools::TSxPinRow>& rows = wizard_.s.pins.Rows();
  if (showingPins_ || row < 0 || size_t(row) >= rows.size()) return;
  QTableWidgetItem* item = pintable_->item(row, column);
  if (column == 2) rows[size_t(row)].pullUp = item->checkState() == Qt::Checked;
  if (column == 3) {
    std::string text = S(item->text()).substr(0, tools::kSxIdentifierWidth);
    rows[size_t(row)].identifiers = text;
    // setText emits cellChanged and enters this method again; on that pass the text already fits,
    // so nothing is set and the recursion ends.
    if (item->text() != Q(text)) item->setText(Q(text));
  }
}

Tfteskpopup::Tfteskpopup(const std::string& text, QWidget* parent) : QDialog(parent) {
  setObjectName("fteskpopup");
  setWindowTitle("Code");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  memo_ = new QPlainTextEdit;
  memo_->setObjectName("Memo1");
  // Line ends are reduced to a single line feed before the text goes into the memo.
  memo_->setPlainText(Q(text).replace("\r\n", "\n"));
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setStyleSheet("QPlainTextEdit { background: aqua; }");
  QFont font("Sans Serif");
  font.setPixelSize(13);
  font.setBold(true);
  memo_->setFont(font);
  layout->addWidget(memo_);
  resize(520, 360);
}

void ShowCodePopup(const std::string& text, QWidget* parent) {
  Tfteskpopup popup(text, parent);
  popup.exec();
}

// Returns the main file's name, or an empty string when the user cancels the file question or the
// dialog, or when writing fails. Only a failed write shows an error.
std::string RunSxProjectWizard(QWidget* parent) {
  Tftesksxwiz dialog(plat::JoinPath(kx::GetQuandelDir(), "drivers.dat"), parent);
  tools::SxWizard& wizard = dialog.Wizard();
  // Within the dialog this update runs only when the device is changed, so it is called once here
  // for the starting device.
  wizard.update_general_page();
  std::string chosen;
  if (!kx::AskFileName({true, "New Project Main File Name", "C Source Files|*.c|All files|*.*", ""}, chosen))
    return "";
  // Set behind the controls' back, so Refresh must follow for the "Main file:" field to show it.
  wizard.s.MAIN_NAME = tools::SxMainFileName(chosen);
  dialog.Refresh();
  if (dialog.exec() != QDialog::Accepted) return "";
  // Read again after the dialog, because the user can edit the name on the general page. The
  // header's name is derived from this final one.
  const std::string mainFile = wizard.s.MAIN_NAME;
  std::string error;
  if (!tools::WriteSxProjectFiles(wizard, mainFile, tools::SxHeaderFileName(mainFile), error)) {
    kx::ShowErrorDialog(error);
    return "";
  }
  return mainFile;
}

}  // namespace tools_qt
