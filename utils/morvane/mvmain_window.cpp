/*
 * Builds the window's pages and keeps its widgets in step with the MainModel it is given. Clicks
 * on a list and page changes go to the model first, and Refresh then copies the model's whole
 * state back into the widgets, so a refused action undoes itself on screen. Refresh itself moves
 * rows and tabs, so it sets filling_ to keep the resulting signals from passing as user input.
 * Every page must be built before the first Refresh, which dereferences the lists, frames and
 * stacks without checking them.
 */
#include "mvmain_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QToolButton>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "mveditbyte_dialog.h"
#include "mvpart_frame.h"
#include "mvqt.h"
#include "mvemem_frame.h"
#include "mverrata_frame.h"
#include "mvicd_frame.h"
#include "mvselect_frame.h"
#include "mvsfr_frame.h"
#include "part_name_delegate.h"

namespace mv {

namespace {

constexpr kx::Rgb kListHighlight = 0xFFF8D3;  // RGB (255, 248, 211)

// The list shown on each page; -1 for none.
constexpr int kListOfPage[kPageCount] = {kListParts, kListInterfaces, kListMemory, -1, kListRegisters, kListErrata};
// Indexed by ListId, not by page: the Selection page has no list, so page 4 (Registers) uses list
// 3.
constexpr const char* kListNames[kListCount] = {"listbox1", "listbox2", "listbox3", "ListBox5", "listbox6"};

}  // namespace

Treviewdev::Treviewdev(MainModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
  setWindowTitle("Device Table Editor");
  resize(1100, 646);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("tabs");
  // Tabs are added in Page order, so a tab's index can be used directly as the model's page
  // number.
  for (int page = 0; page < kPageCount; ++page) tabs_->addTab(BuildPage(page), PageCaption(page));
  setCentralWidget(tabs_);
  // Connected only after the tabs exist: adding the first one already emits currentChanged, which
  // would run Refresh on half-built pages.
  connect(tabs_, &QTabWidget::currentChanged, this, &Treviewdev::OnPageChanged);
  // The model has no widgets of its own, so it gets callbacks that run the dialogs modally. The
  // byte dialog reports whether it was accepted; the bit dialog returns nothing.
  model_.SetFieldDialogs(
      [this](EditByteDialog& dialog) {
        EditByteView view(dialog, model_.Registers().Tables(), this);
        return view.exec() == QDialog::Accepted;
      },
      [this](EditBitDialog& dialog) {
        EditBitView view(dialog, this);
        view.exec();
      });
  Refresh();
}

// Puts the page's list, if kListOfPage names one, to the left of a stack holding the placeholder
// and the page's frames. The created widgets are stored by list id or page number, where Refresh
// picks them up.
QWidget* Treviewdev::BuildPage(int page) {
  auto* widget = new QWidget(this);
  auto* layout = new QHBoxLayout(widget);
  const int listId = kListOfPage[page];
  if (listId >= 0) {
    auto* column = new QVBoxLayout;
    auto* list = new QListWidget(widget);
    list->setObjectName(kListNames[listId]);
    list->setFixedWidth(145);
    list->setItemDelegate(new kxui::PartNameDelegate(list, kListHighlight));
    // A click or a key that moves the selection. A list that takes the
    // focus while its page comes up is not the user's choice.
    connect(list, &QListWidget::currentRowChanged, this, [this, listId, page](int row) {
      // Rows set by Refresh are skipped through filling_, and a row the model already has selected
      // is not reported again.
      if (!filling_ && model_.ActivePage() == page && row != model_.List(listId).itemIndex) OnListClicked(listId, row);
    });
    if (page == kPageRegisters) column->addWidget(BuildBanner(widget));
    column->addWidget(list);
    layout->addLayout(column);
    lists_[size_t(listId)] = list;
  }
  auto* stack = new QStackedWidget(widget);
  auto* placeholder = new QLabel(widget);
  placeholder->setAlignment(Qt::AlignCenter);
  QFont f = placeholder->font();
  f.setPointSize(f.pointSize() + 6);
  f.setBold(true);
  placeholder->setFont(f);
  placeholder->setStyleSheet("color: #8090a0");
  placeholder->setText("Select Device to Edit");
  stack->addWidget(placeholder);
  if (page == kPageInterfaces) {
    icd_ = new IcdFrameView(model_.Interfaces(), stack);
    // A frame that changes its data asks for a full Refresh, because the change may also show in a
    // list or in another frame.
    icd_->SetOnChanged([this] { Refresh(); });
    stack->addWidget(icd_);
  }
  if (page == kPageMemory) {
    memory_ = new MemoryFrameView(model_.MemoryParts(), stack);
    memory_->SetOnChanged([this] { Refresh(); });
    stack->addWidget(memory_);
  }
  if (page == kPageSelection) {
    select_ = new SelectFrameView(model_.Selection(), stack);
    select_->SetOnChanged([this] { Refresh(); });
    stack->addWidget(select_);
  }
  if (page == kPageErrata) {
    errata_ = new ErrataFrameView(model_.Errata(), stack);
    stack->addWidget(errata_);
  }
  if (page == kPageRegisters) {
    registers_ = new SfrFrame(model_.Registers(), stack);
    registers_->SetOnChanged([this] { Refresh(); });
    stack->addWidget(registers_);
  }
  if (page == kPageParts) {
    // Both part editors share this page; Refresh decides which of the two frames is on top.
    frame8_ = new PartFrame(model_.Editor8(), stack);
    frame16_ = new PartFrame(model_.Editor16(), stack);
    for (PartFrame* frame : {frame8_, frame16_}) {
      frame->SetOnChanged([this] { Refresh(); });
      stack->addWidget(frame);
    }
  }
  layout->addWidget(stack, 1);
  placeholders_[size_t(page)] = placeholder;
  stacks_[size_t(page)] = stack;
  return widget;
}

// Creates the strip above the Registers list. It starts hidden and appears when Refresh finds a
// banner text in the register frame; its button drops the restriction to one part through
// ShowAllChips.
QWidget* Treviewdev::BuildBanner(QWidget* parent) {
  banner_ = new QFrame(parent);
  banner_->setObjectName("Panel5");
  banner_->setFrameShape(QFrame::StyledPanel);
  banner_->setFixedWidth(145);
  banner_->setStyleSheet("QFrame#Panel5 { background: #fff4c0; }");
  auto* row = new QHBoxLayout(banner_);
  row->setContentsMargins(4, 2, 4, 2);
  bannerText_ = new QLabel(banner_);
  bannerText_->setWordWrap(true);
  row->addWidget(bannerText_, 1);
  auto* close = new QToolButton(banner_);
  close->setObjectName("Label1");
  close->setText("X");
  close->setAutoRaise(true);
  row->addWidget(close);
  connect(close, &QToolButton::clicked, this, [this] {
    model_.ShowAllChips();
    Refresh();
  });
  banner_->hide();
  return banner_;
}

void Treviewdev::OnListClicked(int list, int row) {
  if (filling_) return;
  // The result is not needed: after a refusal Refresh selects the model's old row again.
  model_.ClickList(list, row);
  Refresh();
}

void Treviewdev::OnPageChanged(int page) {
  if (filling_) return;
  model_.ChangePage(page);  // a refused change shows the old page again
  Refresh();
}

void Treviewdev::closeEvent(QCloseEvent* event) {
  if (model_.CloseQuery()) event->accept();
  else event->ignore();
}

void Treviewdev::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  Refresh();  // the lists scroll once they have their size
}

void Treviewdev::Refresh() {
  // From here to the end, clearing lists, setting rows and switching tabs emit the same signals as
  // a user's click.
  filling_ = true;
  for (int id = 0; id < kListCount; ++id) {
    QListWidget* list = lists_[size_t(id)];
    const EntryList& entries = model_.List(id);
    QStringList items;
    for (const std::string& item : entries.items) items << Latin1(item);
    QStringList shown;
    for (int r = 0; r < list->count(); ++r) shown << list->item(r)->text();
    // The list is refilled only when its texts differ, so an unchanged list keeps its items and
    // scroll position.
    if (shown != items) {
      list->clear();
      list->addItems(items);
    }
    // An index of -1 leaves no row current.
    list->setCurrentRow(entries.itemIndex);
    // By the rule of SelectListItem, item 30 comes with topIndex 13, which puts it in view. The
    // count check keeps item() from returning null.
    if (entries.itemIndex > 17 && entries.topIndex < list->count())
      list->scrollToItem(list->item(entries.topIndex), QAbstractItemView::PositionAtTop);
  }
  tabs_->setCurrentIndex(model_.ActivePage());
  frame8_->Refresh();
  frame16_->Refresh();
  const std::string& banner = model_.Registers().Banner();
  bannerText_->setText(Latin1(banner));
  banner_->setVisible(!banner.empty());
  // These three frames are refreshed only while they show an entry; otherwise their placeholder
  // covers them.
  if (model_.Registers().Visible()) registers_->Refresh();
  if (model_.Interfaces().Visible()) icd_->Refresh();
  if (model_.MemoryParts().Visible()) memory_->Refresh();
  select_->Refresh();
  errata_->Refresh(model_.ErrataShown());
  // The cast gives both branches of the conditional a common pointer type, which two different
  // widget classes lack.
  stacks_[kPageInterfaces]->setCurrentWidget(model_.Interfaces().Visible() ? static_cast<QWidget*>(icd_)
                                                                            : placeholders_[kPageInterfaces]);
  stacks_[kPageMemory]->setCurrentWidget(model_.MemoryParts().Visible() ? static_cast<QWidget*>(memory_)
                                                                         : placeholders_[kPageMemory]);
  // Selection and Errata show their frame at all times, so their placeholders stay covered.
  stacks_[kPageSelection]->setCurrentWidget(select_);
  stacks_[kPageErrata]->setCurrentWidget(errata_);
  stacks_[kPageRegisters]->setCurrentWidget(model_.Registers().Visible() ? static_cast<QWidget*>(registers_)
                                                                          : placeholders_[kPageRegisters]);
  QStackedWidget* parts = stacks_[kPageParts];
  // The first editor wins if both are visible; the placeholder shows when neither is.
  parts->setCurrentWidget(model_.Editor8().Visible()    ? static_cast<QWidget*>(frame8_)
                          : model_.Editor16().Visible() ? static_cast<QWidget*>(frame16_)
                                                        : placeholders_[kPageParts]);
  filling_ = false;
}

}  // namespace mv
