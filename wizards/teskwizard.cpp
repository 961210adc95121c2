// The dialog of the 8-bit wizard.
#include "teskwizard.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

#include "teskhelp.h"
#include "teskwiz_optionviews.h"
#include "utility.h"

namespace wiz {

namespace {

// Connects the wizard's state in core_ to Qt widgets. The constructor builds the pages once and
// binds their signals, so that user edits go straight into the state, while ShowState copies the
// state back into the widgets. The handlers hold references into that state, so core_ has to
// outlive the dialog. Selecting a tree node runs TabListChange, which refreshes and shows a page,
// and the Code tab asks core_ for the generated text. Programmatic changes block signals or set
// updating_ where a handler would otherwise react to them.
void BindCheck(QCheckBox* box, CheckControl& c) {
  QObject::connect(box, &QCheckBox::toggled, [&c](bool on) { c.checked = on; });
}

// An empty caption keeps the text given when the box was built. setChecked may fire toggled, which
// then stores the value the state already has.
void ShowCheck(QCheckBox* box, const CheckControl& c) {
  box->setChecked(c.checked);
  box->setEnabled(c.enabled);
  if (!c.caption.empty()) box->setText(Q(c.caption));
}

}  // namespace

// Builds and connects the widgets but fills in neither the tree nor the current values.
// BuildNavigationTree and ShowState do that.
Tfteskwizard::Tfteskwizard(Teskwizard& core, QWidget* parent)
    : QDialog(parent), core_(core) {
  setWindowTitle(core.Caption());
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(735, 619);
  // A low screen gets a shorter dialog.
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->size().height() <= 600)
    setFixedSize(735, 582);
  auto* outer = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu("&File");
  action1_ = file->addAction("Save Settings", this, &Tfteskwizard::SaveSettings);
  action2_ = file->addAction("Load Settings", this, &Tfteskwizard::LoadSettings);
  outer->setMenuBar(menu);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel("Project Name:"));
  mainName_ = new QLineEdit;
  mainName_->setObjectName("MAIN_NAME");
  mainName_->setReadOnly(true);
  nameRow->addWidget(mainName_);
  outer->addLayout(nameRow);

  auto* body = new QHBoxLayout;
  tabList_ = new QTreeWidget;
  tabList_->setObjectName("TabList");
  tabList_->setHeaderHidden(true);
  tabList_->setFixedWidth(170);
  body->addWidget(tabList_);
  auto* right = new QVBoxLayout;
  viewTab_ = new QTabBar;
  viewTab_->setObjectName("ViewTab");
  right->addWidget(viewTab_);
  notebook_ = new QStackedWidget;
  notebook_->setObjectName("Notebook");
  // The order of insertion matters: ShowPage passes the page number to the stack as its index.
  // General comes first, the loop adds the pages in numeric order, and the code page must land on
  // kPageCodeView.
  notebook_->addWidget(BuildGeneralPage());
  for (int p = kPageCommunications; p < kPageCodeView; ++p) {
    if (p == kPageInterrupts)
      notebook_->addWidget(BuildListPage("Interrupts", intchecklist_));
    else if (p == kPageDrivers)
      notebook_->addWidget(BuildListPage("Standard Drivers", driverlist_));
    else if (p == kPageIoPins)
      notebook_->addWidget(BuildIoPinsPage());
    else if (p == kPageHeaderFiles)
      notebook_->addWidget(BuildHeaderFilesPage());
    else
      notebook_->addWidget(BuildPeripheralPage(p));
  }
  auto* codePage = new QWidget;
  auto* codeLayout = new QVBoxLayout(codePage);
  codeGenLabel_ = new QLabel;
  genCode_ = new QPlainTextEdit;
  genCode_->setObjectName("GenCodeWindow");
  genCode_->setReadOnly(true);
  genCode_->setFont(QFont("Monospace"));
  codeLayout->addWidget(codeGenLabel_);
  codeLayout->addWidget(genCode_);
  notebook_->addWidget(codePage);
  // Option views follow the fixed pages, so their stack indexes are remembered instead of
  // computed. The key is the address of the page object, which therefore must not move while the
  // dialog exists. A page without a view gets no entry, and ShowOptionPage then does nothing for
  // it.
  for (auto& c : core_.OptionContainers())
    for (size_t i = 0; i < c->container.PageCount(); ++i)
      if (QWidget* view = BuildOptionPageView(binder_, c->container.Page(i)))
        optionViews_[&c->container.Page(i)] = notebook_->addWidget(view);
  right->addWidget(notebook_);
  body->addLayout(right);
  outer->addLayout(body);

  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OKBtn");
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  QPushButton* help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
  help->setObjectName("HelpBtn");
  // A choice the project cannot be written with keeps the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (const std::string problem = core_.ChoiceProblem(); !problem.empty())
      kx::ShowXMessageBox(problem, core_.Caption(), 1);
    else
      accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, [] {
    kx::SetHelpFile("tesk");
    kx::ShowHelpTopic("PIC_Wizard", false);
  });
  outer->addWidget(buttons);

  // Connected last, when the notebook, the code window and the view tabs that these handlers use
  // already exist.
  connect(tabList_, &QTreeWidget::currentItemChanged, this, [this] { TabListChange(); });
  connect(viewTab_, &QTabBar::currentChanged, this, [this](int i) { ViewTabChange(i); });
}

QWidget* Tfteskwizard::BuildGeneralPage() {
  GeneralPage& g = core_.State().general;
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  npDevice_ = new QComboBox;
  npDevice_->setObjectName("np_device");
  // Adding the first item makes it current and emits a change. PartChanged is connected only at
  // the end of this method, so filling the list neither switches the part nor touches widgets that
  // do not exist yet.
  for (const std::string& part : g.partList) npDevice_->addItem(Q(part));
  row->addWidget(new QLabel("Device:"));
  row->addWidget(npDevice_);
  row->addWidget(new QLabel("Oscilator Frequency:"));
  npClock_ = new QSpinBox;
  npClock_->setObjectName("np_clock");
  npClock_->setRange(0, 99999999);
  npClock_->setGroupSeparatorShown(true);
  row->addWidget(npClock_);
  row->addWidget(new QLabel("HZ"));
  layout->addLayout(row);
  // A part with many fuse groups scrolls inside the box.
  fuseBox_ = new QGroupBox("Fuses");
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* fuses = new QWidget;
  // Kept as a member because ShowFuses empties and refills this layout whenever the state is
  // shown.
  fuseLayout_ = new QVBoxLayout(fuses);
  scroll->setWidget(fuses);
  (new QVBoxLayout(fuseBox_))->addWidget(scroll);
  layout->addWidget(fuseBox_, 1);
  enableicd_ = new QCheckBox("Enable Integrated Chip Debugging (ICD)");
  enable16_ = new QCheckBox("Use 16 bit pointers for Full RAM use");
  delaywdt_ = new QCheckBox("Restart WDT during calls to DELAY");
  fusesDisplay_ = new QCheckBox("One fuse per line with comments");
  // The table holds pointers to the controls, so BindCheck binds to the members of the general
  // page and not to copies.
  for (auto [box, control, name] : {std::tuple{enableicd_, &g.enableicd, "enableicd"},
                                    std::tuple{enable16_, &g.enable16, "enable16"},
                                    std::tuple{delaywdt_, &g.delaywdt, "delaywdt"},
                                    std::tuple{fusesDisplay_, &g.Fuses_Display, "Fuses_Display"}}) {
    box->setObjectName(name);
    BindCheck(box, *control);
    layout->addWidget(box);
  }
  auto* braces = new QGroupBox("Function Generation");
  braces->setObjectName("functiongenoptions");
  auto* braceLayout = new QVBoxLayout(braces);
  functiongenoptions_ = new QButtonGroup(this);
  const char* items[2] = {"Opening brace on the following line", "Opening brace on the same line"};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(items[i]);
    // The button id is the value stored in functiongenoptions: 0 for the following line, 1 for the
    // same line. ShowState looks the button up by the same id.
    functiongenoptions_->addButton(radio, i);
    braceLayout->addWidget(radio);
  }
  // idClicked comes from clicks only, so setChecked in ShowState does not write back.
  connect(functiongenoptions_, &QButtonGroup::idClicked, [&g](int id) { g.functiongenoptions = id; });
  layout->addWidget(braces);
  connect(npDevice_, &QComboBox::currentIndexChanged, this, &Tfteskwizard::PartChanged);
  connect(npClock_, &QSpinBox::valueChanged, [&g](int v) { g.np_clock = v; });
  return page;
}

QWidget* Tfteskwizard::BuildListPage(const char* group, QListWidget*& list) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(group);
  auto* boxLayout = new QVBoxLayout(box);
  // The group title also decides which state list is bound. Any title other than "Interrupts"
  // selects the drivers, so rewording that title means changing this test too. The new list widget
  // is handed back through the reference parameter.
  const bool interrupts = std::string(group) == "Interrupts";
  list = binder_.CheckList(boxLayout, interrupts ? "intchecklist" : "driverlist",
                           interrupts ? core_.State().interrupts.intchecklist : core_.State().drivers.driverlist);
  layout->addWidget(box);
  return page;
}

QWidget* Tfteskwizard::BuildIoPinsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox("Pin names");
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->addWidget(new QLabel("List multiple identifiers\nby separating with commas"));
  pintable_ = new QTableWidget(0, 3);
  pintable_->setObjectName("pintable");
  pintable_->setHorizontalHeaderLabels({"Pins", "I/O Type", "Identifiers"});
  pintable_->horizontalHeader()->setStretchLastSection(true);
  pintable_->verticalHeader()->hide();
  pintable_->setSelectionMode(QAbstractItemView::NoSelection);
  connect(pintable_, &QTableWidget::cellChanged, [this](int r, int c) {
    auto& rows = core_.State().iopins.pintable.Rows();
    // cellChanged also fires when ShowPinTable sets items, which updating_ filters out. Only the
    // identifiers column is edited as text, and the row is checked because the number of pins can
    // change with the part.
    if (updating_ || c != 2 || size_t(r) >= rows.size()) return;
    // The text is cut to kPinIdentifierWidth bytes in the state. The cell itself keeps what was
    // typed until the table is shown again.
    rows[size_t(r)].identifiers = S(pintable_->item(r, c)->text()).substr(0, kPinIdentifierWidth);
  });
  boxLayout->addWidget(pintable_);
  layout->addWidget(box);
  // Created without text; ShowCheck supplies the caption from the state.
  pullups_ = new QCheckBox;
  pullups_->setObjectName("pullups");
  BindCheck(pullups_, core_.State().iopins.pullups);
  layout->addWidget(pullups_);
  return page;
}

QWidget* Tfteskwizard::BuildHeaderFilesPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  for (int i = 0; i < HeaderFilesPage::kCount; ++i) {
    auto* box = new QCheckBox(HeaderFilesPage::kCaptions[size_t(i)]);
    box->setObjectName(HeaderFilesPage::kNames[size_t(i)]);
    BindCheck(box, core_.State().headers.boxes[size_t(i)]);
    // Stored in the order of headers.boxes, since ShowState pairs the two by index.
    headerBoxes_.push_back(box);
    layout->addWidget(box);
  }
  layout->addStretch();
  return page;
}

QWidget* Tfteskwizard::BuildPeripheralPage(int page) {
  using Builder = QWidget* (*)(PageBinder&, WizardState&);
  static const std::pair<int, Builder> kBuilders[] = {
      {kPageCommunications, BuildCommunicationsPage}, {kPageSpiLcd, BuildSpiLcdPage},
      {kPageTimers, BuildTimersPage},                 {kPageKeshTimers, BuildKeshTimersPage},
      {kPageAnalog, BuildAnalogPage},                 {kPageOther, BuildOtherPage},
      {kPageVoltage, BuildVoltagePage},               {kPageOscillator, BuildOscillatorPage}};
  // A page number with no builder keeps this empty widget, so the notebook still gains a page and
  // the indexes after it do not shift.
  QWidget* widget = new QWidget;
  for (auto [p, build] : kBuilders)
    if (p == page) widget = build(binder_, core_.State());
  // A page taller than the dialog scrolls rather than squeezing its groups.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(kNotebookPageNames[page]);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(widget);
  return scroll;
}

void Tfteskwizard::ShowFuses() {
  // takeAt gives up only the layout item, so the widget has to be deleted separately. For the
  // stretch at the end widget() is null, and deleting null does nothing.
  while (QLayoutItem* item = fuseLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  TOtherFusesFrame& frame = core_.State().general.OtherFusesFrame1;
  for (size_t i = 0; i < frame.Controls().size(); ++i) {
    const FuseControl& c = frame.Controls()[i];
    if (c.isList) {
      auto* list = new QComboBox;
      for (const std::string& item : c.items) list->addItem(Q(item));
      // Selected before connecting, so showing a fuse does not call SetSelected. The check box
      // below follows the same order.
      list->setCurrentIndex(c.selected);
      // The handler remembers the position of the control, not the control itself. After the
      // frame's controls are replaced, ShowFuses has to run again or a widget would change the
      // wrong fuse.
      connect(list, &QComboBox::currentIndexChanged, [&frame, i](int index) { frame.SetSelected(i, index); });
      fuseLayout_->addWidget(list);
    } else {
      auto* box = new QCheckBox(Q(c.caption));
      box->setChecked(c.checked);
      connect(box, &QCheckBox::toggled, [&frame, i](bool on) { frame.SetChecked(i, on); });
      fuseLayout_->addWidget(box);
    }
  }
  fuseLayout_->addStretch();
}

void Tfteskwizard::ShowPinTable() {
  // Filling the table fires the cell and combo box handlers, and without this flag they would
  // write into the rows being read.
  updating_ = true;
  const auto& rows = core_.State().iopins.pintable.Rows();
  // Rows that remain keep their combo boxes, so only new rows need one below. That also avoids
  // connecting a handler twice.
  pintable_->setRowCount(int(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    auto* pin = new QTableWidgetItem(Q(rows[r].name));
    // Leaving out the editable flag makes the pin name read-only.
    pin->setFlags(Qt::ItemIsEnabled);
    pintable_->setItem(int(r), 0, pin);
    auto* kind = qobject_cast<QComboBox*>(pintable_->cellWidget(int(r), 1));
    if (!kind) {
      kind = new QComboBox;
      for (const char* k : kPinKindNames) kind->addItem(k);
      // Bound to the row number, so a reused box serves whichever pin now has that row. The list
      // position is stored as the pin kind, which ties the order of kPinKindNames to the kind
      // values.
      connect(kind, &QComboBox::currentIndexChanged, [this, r](int k) {
        auto& table = core_.State().iopins.pintable.Rows();
        if (!updating_ && r < table.size()) table[r].kind = uint8_t(k);
      });
      pintable_->setCellWidget(int(r), 1, kind);
    }
    kind->setCurrentIndex(rows[r].kind);
    pintable_->setItem(int(r), 2, new QTableWidgetItem(Q(rows[r].identifiers)));
  }
  updating_ = false;
}

void Tfteskwizard::ShowState() {
  const WizardState& s = core_.State();
  updating_ = true;
  mainName_->setText(QFile::decodeName(s.MAIN_NAME.c_str()));  // a path: the file system's bytes
  // Without blocking, a changed part would run PartChanged, which calls ShowState again and has
  // core_ switch the part a second time.
  npDevice_->blockSignals(true);
  npDevice_->setCurrentText(Q(s.general.np_device));
  npDevice_->blockSignals(false);
  // The spin box limits its value to 99999999. Blocking keeps a limited value from being written
  // back over np_clock.
  npClock_->blockSignals(true);
  npClock_->setValue(int(s.general.np_clock));
  npClock_->blockSignals(false);
  ShowCheck(enableicd_, s.general.enableicd);
  ShowCheck(enable16_, s.general.enable16);
  ShowCheck(delaywdt_, s.general.delaywdt);
  ShowCheck(fusesDisplay_, s.general.Fuses_Display);
  // button returns null for an id that matches neither radio button, and the current mark then
  // stays.
  if (QAbstractButton* brace = functiongenoptions_->button(s.general.functiongenoptions)) brace->setChecked(true);
  ShowFuses();
  ShowPinTable();
  ShowCheck(pullups_, s.iopins.pullups);
  for (size_t i = 0; i < headerBoxes_.size(); ++i) ShowCheck(headerBoxes_[i], s.headers.boxes[i]);
  binder_.Show();
  updating_ = false;
}

void Tfteskwizard::BuildNavigationTree() {
  // Clearing and filling the tree can change the current item, and TabListChange must not run on a
  // half-built tree.
  tabList_->blockSignals(true);
  tabList_->clear();
  // TabListChange finds the page again by this text, so it has to be the entry from
  // kNotebookPageNames. These nodes carry no pointer, which marks them as fixed pages.
  for (int p : core_.TreePages()) new QTreeWidgetItem(tabList_, {kNotebookPageNames[p]});
  for (OptionContainer* c : core_.ShownContainers()) {
    auto* node = new QTreeWidgetItem(tabList_, {Q(c->container.Caption)});
    // The node only borrows the container. The tree has to be rebuilt when the set of shown
    // containers changes.
    node->setData(0, Qt::UserRole, QVariant::fromValue<void*>(c));
  }
  tabList_->blockSignals(false);
  tabList_->setCurrentItem(tabList_->topLevelItem(0));
  // Called directly as well, because setCurrentItem sends no signal when the current item stays
  // the same.
  TabListChange();
}

void Tfteskwizard::PartChanged(int index) {
  if (index < 0) return;
  // The part has to change first: the tree asks core_ for its pages and containers, and ShowState
  // then displays the new values.
  core_.NP_DEVICEChange(S(npDevice_->itemText(index)));
  BuildNavigationTree();
  ShowState();
}

void Tfteskwizard::ShowPage(int page) {
  currentPage_ = page;
  // Runs before ShowState so that the widgets show what the page change recalculated. currentPage_
  // is kept for ViewTabChange, which needs it to generate code.
  core_.NotebookPageChanged(page);
  ShowState();
  notebook_->setCurrentIndex(page);
}

void Tfteskwizard::TabListChange() {
  QTreeWidgetItem* node = tabList_->currentItem();
  if (!node) return;
  codeView_ = false;
  // Removing and adding tabs moves the current tab. Unblocked, that would call ViewTabChange,
  // which can call this method again.
  viewTab_->blockSignals(true);
  while (viewTab_->count()) viewTab_->removeTab(0);
  // A node without stored data yields null, which means a fixed page.
  auto* container = static_cast<OptionContainer*>(node->data(0, Qt::UserRole).value<void*>());
  if (container) {
    for (const std::string& tab : container->container.TabCaptions()) viewTab_->addTab(Q(tab));
    // The container gets the current clock, pin names and part on each selection, before its first
    // page appears, because these may have changed on other pages.
    container->container.Select(std::to_string(core_.State().general.np_clock),
                                core_.State().iopins.pintable.PinNames(), core_.State().CurrentChip);
    ShowOptionPage(*container, 0);
  } else {
    viewTab_->addTab("Options");
    viewTab_->addTab("Code");
    for (int p = 0; p < kPageCount; ++p)
      if (node->text(0) == kNotebookPageNames[p]) ShowPage(p);
  }
  viewTab_->setCurrentIndex(0);
  viewTab_->blockSignals(false);
}

void Tfteskwizard::ViewTabChange(int index) {
  QTreeWidgetItem* node = tabList_->currentItem();
  if (!node) return;
  auto* container = static_cast<OptionContainer*>(node->data(0, Qt::UserRole).value<void*>());
  // The tab is recognised by its text. For a container, the other tab positions serve as option
  // page numbers, so its captions must follow the order of its pages.
  if (viewTab_->tabText(index) != "Code") {
    if (container)
      ShowOptionPage(*container, size_t(index));
    else
      TabListChange();
    return;
  }
  codeView_ = true;
  const std::string code = container ? core_.Generate_code(*container) : core_.Generate_code(currentPage_);
  // Generated text uses CR LF line ends, which are reduced to LF for display only.
  genCode_->setPlainText(Q(code).replace("\r\n", "\n"));
  codeGenLabel_->setText(node->text(0) + " generated code: ");
  notebook_->setCurrentIndex(kPageCodeView);
}

void Tfteskwizard::ShowOptionPage(OptionContainer& c, size_t page) {
  // Rejects a tab without a page, and also index -1, which becomes a very large number when
  // converted to size_t.
  if (page >= c.container.PageCount()) return;
  const auto view = optionViews_.find(&c.container.Page(page));
  if (view == optionViews_.end()) return;
  binder_.Show();
  notebook_->setCurrentIndex(view->second);
}

void Tfteskwizard::SaveSettings() {
  std::string path, error;
  // A false result means no file was chosen, so nothing is saved and no error is shown.
  if (!kx::AskFileName({true, "Save Settings", "Settings|*.ini", ""}, path)) return;
  if (!core_.SaveSettings(path, error)) kx::ShowErrorDialog(error);
}

void Tfteskwizard::LoadSettings() {
  std::string path, error;
  if (!kx::AskFileName({false, "Load Settings", "Settings|*.ini", ""}, path)) return;
  core_.LoadSettings(path, error);
  // The refresh below runs even after an error, so the tree and widgets match whatever state core_
  // now holds. The tree comes first because loaded settings may name another part.
  if (!error.empty()) kx::ShowErrorDialog(error);
  BuildNavigationTree();
  ShowState();
}

}  // namespace wiz
