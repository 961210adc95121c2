/*
 * Builds the converter's window and keeps its widgets in step with a Converter and the settings
 * file. Typed text goes to the converter, and the rows' new texts are copied back into the edit
 * boxes. The checkable menu actions hold the view state, and layout, snapping and saving read it
 * from there. A row toggle runs ShowRows, then LayOut, then SnapToCorner; moves and resizes post a
 * snap instead. The constructor needs the panels and menus built before it applies the settings.
 */
#include "pelto_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "about.h"
#include "teskhelp.h"
#include "utility.h"

namespace pelto {

namespace {

QString FromBytes(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

// Screen pixels per design pixel (96 per inch).
double ScaleToScreen() {
  const QScreen* screen = QApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
}

int RowCaptionWidth(const QFontMetrics& metrics) {
  int width = 0;
  for (int row = 1; row <= kRowCount; ++row)
    width = std::max(width, metrics.horizontalAdvance(QString(RowOf(row).caption) + ":"));
  return width;
}

// In the order of Pinning, since the index is cast to it and back.
const char* const kPinCaptions[] = {"&None", "Upper Left", "Lower Left", "Upper Right", "Lower Right"};

}  // namespace

TNumberPanel::TNumberPanel(int row, int captionWidth, QWidget* parent) : QFrame(parent) {
  setObjectName(QString("NumberPanel%1").arg(row));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  const double scale = ScaleToScreen();
  label_ = new QLabel(QString(RowOf(row).caption) + ":", this);
  label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label_->setFixedWidth(int((captionWidth + 5) * scale));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QString("Edit%1").arg(row));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(int(5 * scale), 1, 1, 1);
  layout->setSpacing(int(4 * scale));
  layout->addWidget(label_);
  layout->addWidget(edit_, 1);
  // The 2 is the top and bottom margin of 1 each. A fixed height lets LayOut add up the rows
  // before the window is shown.
  setFixedHeight(edit_->sizeHint().height() + 2 + 2 * frameWidth());
}

TfrmMain::TfrmMain(std::string settingsFile) : settingsFile_(std::move(settingsFile)) {
  setObjectName("frmMain");
  setWindowTitle("Convert");
  kx::SetHelpFile("tesk");
  const FontSettings font = ReadFontSettings(settingsFile_);
  QFont windowFont = this->font();
  if (!font.name.empty()) windowFont.setFamily(FromBytes(font.name));
  if (font.size > 0) windowFont.setPointSize(font.size);
  windowFont.setBold(font.bold);
  windowFont.setItalic(font.italic);
  windowFont.setUnderline(font.underline);
  setFont(windowFont);

  scroll_ = new QScrollArea(this);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* column = new QWidget(scroll_);
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Measured with the font from the settings, so the widest caption sets one label width for all
  // rows.
  const int captionWidth = RowCaptionWidth(QFontMetrics(windowFont));
  for (int row = 1; row <= kRowCount; ++row) {
    panels_[row - 1] = new TNumberPanel(row, captionWidth, column);
    rows->addWidget(panels_[row - 1]);
    // textEdited fires for typing but not for setText, so writing results back in ValueChanged
    // starts no new conversion.
    connect(panels_[row - 1]->Edit(), &QLineEdit::textEdited, this, [this, row](const QString& t) { ValueChanged(row, t); });
  }
  rows->addStretch();
  scroll_->setWidget(column);
  setCentralWidget(scroll_);
  statusBar()->setSizeGripEnabled(false);
  BuildMenus();

  const ViewSettings view = ReadViewSettings(settingsFile_);
  // setChecked does not emit triggered, so nothing is laid out until ShowRows below.
  pins_[int(view.pinning)]->setChecked(true);
  onTop_->setChecked(view.alwaysOnTop);
  for (int row = 1; row <= kRowCount; ++row) rowActions_[row - 1]->setChecked(view.visible[row - 1]);
  ShowRows();
  setMinimumWidth(240);
  resize(320, height());
  // Left to the event loop, so it runs after main has shown the window and can show it again with
  // the new flag.
  QTimer::singleShot(0, this, [this] { ApplyAlwaysOnTop(); });
}

void TfrmMain::BuildMenus() {
  exit_ = menuBar()->addAction("E&xit", this, &QWidget::close);
  QMenu* view = menuBar()->addMenu("&View");
  QMenu* pin = view->addMenu("&Pin");
  auto* group = new QActionGroup(this);
  for (int i = 0; i < 5; ++i) {
    pins_[i] = pin->addAction(kPinCaptions[i]);
    pins_[i]->setCheckable(true);
    // The group is exclusive: checking one pin unchecks the one before.
    group->addAction(pins_[i]);
    connect(pins_[i], &QAction::triggered, this, [this] { LayOut(); });
  }
  onTop_ = view->addAction("Always On &Top");
  onTop_->setCheckable(true);
  connect(onTop_, &QAction::triggered, this, [this] { ApplyAlwaysOnTop(); });
  view->addSeparator();
  for (int row = 1; row <= kRowCount; ++row) {
    rowActions_[row - 1] = view->addAction(RowOf(row).caption);
    rowActions_[row - 1]->setCheckable(true);
    connect(rowActions_[row - 1], &QAction::triggered, this, [this] { ShowRows(); });
  }
  QMenu* helpMenu = menuBar()->addMenu("Help");
  help_ = helpMenu->addAction("Numeric Converter", this, [] { kx::ShowMessageHelp(35000); });
  about_ = helpMenu->addAction("About", this, [this] { tools::ShowAbout("Numeric Converter", this); });
}

void TfrmMain::ValueChanged(int row, const QString& text) {
  converter_.ValueChanged(row, text.toLatin1().toStdString());
  for (int r = 1; r <= kRowCount; ++r) {
    QLineEdit* edit = panels_[r - 1]->Edit();
    const QString shown = FromBytes(converter_.Text(r));
    // setText moves the cursor to the end and clears the undo history, so a box that already shows
    // the text is left alone. A refused hex text differs here and is put back.
    if (edit->text() != shown) edit->setText(shown);
  }
}

void TfrmMain::ShowRows() {
  for (int row = 1; row <= kRowCount; ++row) panels_[row - 1]->setVisible(rowActions_[row - 1]->isChecked());
  LayOut();
}

void TfrmMain::LayOut() {
  int rowsHeight = 0;
  // Asks the actions and not isVisible(), which is false for every row until the window is shown.
  for (int row = 1; row <= kRowCount; ++row)
    if (rowActions_[row - 1]->isChecked()) rowsHeight += panels_[row - 1]->height();
  const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
  const int menu = menuBar()->sizeHint().height();
  const int work = screen ? screen->availableGeometry().height() - menu : 10000;
  // With a menu of 22, a status bar of 20, rows of 390 and a screen of 1040, this is 22 + min(410,
  // 1018) = 432. Rows that do not fit are reached by scrolling.
  const int height = menu + ClientHeight(statusBar()->sizeHint().height(), rowsHeight, work);
  setFixedHeight(height);
  SnapToCorner();
}

Pinning TfrmMain::CheckedPinning() const {
  for (int i = 0; i < 5; ++i)
    if (pins_[i]->isChecked()) return Pinning(i);
  return Pinning::None;
}

void TfrmMain::SnapToCorner() {
  const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
  if (!screen || CheckedPinning() == Pinning::None) return;
  const QRect work = screen->availableGeometry();
  const QRect frame = frameGeometry();
  const Rect placed = pelto::SnapToCorner({frame.x(), frame.y(), frame.width(), frame.height()},
                                          {work.x(), work.y(), work.width(), work.height()}, CheckedPinning());
  // Moving raises moveEvent, which posts another snap; the test ends that cycle once the window is
  // in place.
  if (placed.x != frame.x() || placed.y != frame.y()) move(placed.x, placed.y);
}

void TfrmMain::ApplyAlwaysOnTop() {
  // setWindowFlag hides the window, so its state is read first and a visible window is shown
  // again.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop_->isChecked());
  if (visible) show();
}

void TfrmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  PostSnap();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  PostSnap();
}

// Events that arrive while a snap is pending add no second one. The flag is cleared before the
// snap, so a move made by it can post the next.
void TfrmMain::PostSnap() {
  if (snapPosted_) return;
  snapPosted_ = true;
  QTimer::singleShot(0, this, [this] {
    snapPosted_ = false;
    SnapToCorner();
  });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  ViewSettings view;
  view.pinning = CheckedPinning();
  view.alwaysOnTop = onTop_->isChecked();
  for (int row = 1; row <= kRowCount; ++row) view.visible[row - 1] = rowActions_[row - 1]->isChecked();
  // A failed write is told; it does not keep the window open.
  std::string error;
  if (!WriteViewSettings(settingsFile_, view, error))
    kx::ShowXMessageBox("The settings were not saved. " + error, "Convert", 1);
  event->accept();
}

}  // namespace pelto
