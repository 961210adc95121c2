/*
 * Shows two lists, one of compiler messages and one of find results, stacked under a tab bar. Each
 * row keeps the bytes it was added with beside its decoded text, and it is those bytes that the
 * shell parsers get when a row is opened. Opening a row goes from the selection through a parser
 * to the OpenLocation callback, so the form itself never touches a source file. The rows of the
 * find list and resultFiles_ share one index and are filled and cleared together.
 */
#include "output_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "qt_services.h"

namespace shell_qt {

namespace {

// The bytes a row was added with (its text shows them decoded).
std::string LineText(const QListWidgetItem* item) {
  return item ? item->data(Qt::UserRole).toByteArray().toStdString() : "";
}

// The selected row; with none the first row becomes selected (-1: empty).
int SelectedOrFirst(QListWidget& list) {
  if (list.count() == 0) return -1;
  if (list.currentRow() < 0) list.setCurrentRow(0);
  return list.currentRow();
}

}  // namespace

TOutputForm::TOutputForm(QWidget* parent) : TDockForm("Output", "OutputForm", parent) {
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pages_ = new QStackedWidget(body);
  errors_ = new QListWidget(pages_);
  errors_->setObjectName("ErrorList");
  results_ = new QListWidget(pages_);
  results_->setObjectName("FindResults");
  for (QListWidget* list : {errors_, results_}) {
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setFont(QFont("Monospace", 9));
    pages_->addWidget(list);
  }
  tabs_ = new QTabBar(body);
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->addTab("Compiler");
  tabs_->addTab("Find");
  layout->addWidget(pages_);
  layout->addWidget(tabs_, 0, Qt::AlignLeft);
  setWidget(body);
  // A tenth of the primary screen's height, rounded: 768 pixels give 76.8 + 0.5, cut to 77.
  // Without a screen the body keeps its default minimum.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    body->setMinimumHeight(int(screen->size().height() * 0.1 + 0.5));

  connect(tabs_, &QTabBar::currentChanged, this, [this](int page) { SelectPage(page); });
  connect(errors_, &QListWidget::itemDoubleClicked, this, [this] { GotoSelectedError(); });
  connect(results_, &QListWidget::itemDoubleClicked, this, [this] { OpenSelectedResult(); });
  errors_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(errors_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction("Find Source Line", this, [this] {
      // GotoSelectedError would select the first row when none is selected; this test makes the
      // menu entry do nothing in that case.
      if (errors_->currentRow() >= 0) GotoSelectedError();
    });
    menu.addAction("Help on this message", this, [this] { HelpOnSelectedMessage(); });
    menu.exec(errors_->mapToGlobal(at));
  });
  SelectPage(0);
}

// Any page but 1 shows the error list. Setting the tab fires currentChanged, which calls this
// method again; the stack is switched first, so that second call finds both indexes equal and
// stops.
void TOutputForm::SelectPage(int page) {
  pages_->setCurrentIndex(page == 1 ? 1 : 0);
  if (tabs_->currentIndex() != pages_->currentIndex()) tabs_->setCurrentIndex(pages_->currentIndex());
}

int TOutputForm::Page() const { return pages_->currentIndex(); }

void TOutputForm::Append(QListWidget& list, const std::string& text, int& widest, const QString& measured) {
  // The item is created with the list as its parent, which appends it and hands over ownership.
  // The raw bytes go in with their explicit length, so a zero byte does not cut them short.
  auto* item = new QListWidgetItem(kxui::TextFromBytes(text), &list);
  item->setData(Qt::UserRole, QByteArray(text.data(), qsizetype(text.size())));
  widest = std::max(widest, list.fontMetrics().horizontalAdvance(measured));
}

void TOutputForm::ClearLines() {
  errors_->clear();
  errorsWidest_ = 0;
}

void TOutputForm::AddLine(const std::string& line) {
  Append(*errors_, line, errorsWidest_, kxui::TextFromBytes(line));
}

void TOutputForm::SelectLine(int index) {
  errors_->setCurrentRow(index);
  // An index outside the list yields a null item, and then nothing is scrolled.
  if (QListWidgetItem* item = errors_->item(index)) errors_->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

// False when the list is empty, no handler is set, the line names no place or the handler fails.
// With nothing selected it takes the first row, so a caller can use it right after a build.
bool TOutputForm::GotoSelectedError() {
  const int row = SelectedOrFirst(*errors_);
  if (row < 0 || !OpenLocation) return false;
  const auto place = shell::ParseErrorLine(LineText(errors_->item(row)));
  const bool opened = place && OpenLocation(*place);
  // Lets pending repaints and other events run before returning, while clicks and keys stay
  // queued, so the user cannot start another action from inside this call.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return opened;
}

// Only looks: unlike GotoSelectedError it leaves an empty selection as it is and answers nullopt.
std::optional<int> TOutputForm::SelectedErrorNumber() const {
  if (errors_->count() == 0 || errors_->currentRow() < 0) return std::nullopt;
  return shell::SelectedErrorNumber(LineText(errors_->currentItem()));
}

void TOutputForm::HelpOnSelectedMessage() {
  if (errors_->currentRow() < 0) return;
  // The handler gets the number with 1000 added, so message 12 asks for help 1012; a line without
  // a number asks for nothing.
  if (const auto number = shell::MessageNumber(LineText(errors_->currentItem())); number && ShowMessageHelp)
    ShowMessageHelp(*number + 1000);
}

void TOutputForm::AddNote(const std::string& line) {
  if (holdNotes_) heldNotes_.push_back(line);
  else AddLine(line);
}

// The flag is dropped before the waiting lines are added in their order of arrival. Holding again
// while notes wait keeps them.
void TOutputForm::HoldNotes(bool hold) {
  holdNotes_ = hold;
  if (hold) return;
  for (const std::string& line : heldNotes_) AddLine(line);
  heldNotes_.clear();
}

void TOutputForm::AddResult(const std::string& text, const std::string& file) {
  // The row stores the text with its tabs already expanded, so ParseFindResult later reads the
  // expanded form too.
  Append(*results_, shell::ExpandFindTabs(text), resultsWidest_, kxui::TextFromBytes(text));
  resultFiles_.push_back(file);
}

void TOutputForm::ClearResults() {
  results_->clear();
  resultFiles_.clear();
  resultsWidest_ = 0;
}

bool TOutputForm::OpenSelectedResult() {
  const int row = SelectedOrFirst(*results_);
  if (row < 0 || size_t(row) >= resultFiles_.size() || !OpenLocation) return false;
  const auto place = shell::ParseFindResult(LineText(results_->item(row)), resultFiles_[size_t(row)]);
  const bool opened = place && OpenLocation(*place);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return opened;
}

}  // namespace shell_qt
