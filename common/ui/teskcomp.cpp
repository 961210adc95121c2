/*
 * Shows the state of a running compile in a frameless window and decides how long it stays up
 * afterwards. StartCompile resets and shows the window, FollowCompile passes progress into
 * ShowProgress, and EndCompile shows the result, may hold the window in a nested event loop, and
 * hides it. The hold rests on hold_, which the timer, the buttons, keys and mouse clicks can end.
 * The pin is stored as the visibility of two buttons, and moved_ tells whether a position needs
 * saving.
 */
#include "teskcomp.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "platform/debug_output.h"
#include "platform/ini_file.h"

namespace kxui {

namespace {

// kPathWidth is the pixel limit for the shortened source path; it is less than the 380 pixels of
// the label that shows it.
constexpr int kWidth = 475, kHeight = 352, kPathWidth = 342, kHeaderHeight = 92;
const char kSection[] = "compilestatus";

QString Text(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

QLabel* MakeLabel(QWidget* parent, const QRect& at, int pixelSize, bool bold, Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(parent);
  label->setGeometry(at);
  QFont font("Arial");
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

QProgressBar* MakeBar(QWidget* parent, const QRect& at) {
  auto* bar = new QProgressBar(parent);
  bar->setGeometry(at);
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  bar->hide();
  return bar;
}

// Green up to 70 %, yellow up to 90 %, red above, in 20 steps.
void SetUsage(QProgressBar& bar, int percent) {
  // The bar moves in steps of 5 but the colour follows the exact value: 73 fills the bar to 70 and
  // is already yellow, while 70 is still green. Values outside 0 to 100 are clamped first.
  percent = std::clamp(percent, 0, 100);
  bar.setValue(percent / 5 * 5);
  const char* colour = percent > 90 ? "#d02020" : percent > 70 ? "#e0c020" : "#30b030";
  bar.setStyleSheet(QString("QProgressBar{border:1px solid #808080;background:#f0f0f0}"
                            "QProgressBar::chunk{background:%1;width:10px;margin:1px}")
                        .arg(colour));
}

// A drawn pin: upright when the window is pinned, tilted when it may close.
QIcon PinIcon(bool pinned) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(8, 8);
  if (!pinned) p.rotate(45);
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.drawLine(QPointF(0, 0), QPointF(0, 7));
  p.setBrush(pinned ? QColor(200, 30, 30) : QColor(120, 120, 120));
  p.drawEllipse(QPointF(0, -3), 4, 4);
  return QIcon(pixmap);
}

}  // namespace

// The LED scanner: a lit segment that runs to and fro while active.
class LedScanner : public QWidget {
 public:
  explicit LedScanner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
      // One full run to and fro is 2 * 24 = 48 steps, so the two end segments are lit once per run
      // and not twice. At 40 ms a step that takes about 1.9 seconds.
      position_ = (position_ + 1) % (2 * (kLeds - 1));
      update();
    });
  }
  void Start() { timer_->start(); }
  // Position 24 is the last segment on the right, where the light rests until Start is called
  // again and goes on from there.
  void StopAtEnd() {
    timer_->stop();
    position_ = kLeds - 1;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The second half of the cycle is folded back: position 30 lights segment 48 - 30 = 18.
    const int lit = position_ < kLeds ? position_ : 2 * (kLeds - 1) - position_;
    const double w = double(width()) / kLeds;
    for (int i = 0; i < kLeds; ++i) {
      // The neighbours of the lit segment glow at medium brightness, the others stay dark.
      const int distance = std::abs(i - lit);
      const QColor c = distance == 0 ? QColor(255, 40, 40) : distance == 1 ? QColor(170, 30, 30) : QColor(70, 20, 20);
      p.fillRect(QRectF(i * w + 1, 0, w - 2, height()), c);
    }
  }

 private:
  static constexpr int kLeds = 25;
  QTimer* timer_;
  int position_ = 0;
};

Tfteskcomp::Tfteskcomp(QWidget* parent, const std::string& settingsFile)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), settingsFile_(settingsFile) {
  setObjectName("fteskcomp");
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  setFocusPolicy(Qt::StrongFocus);
  cname_ = MakeLabel(this, QRect((kWidth - 430) / 2, 34, 430, 26), 19, false, Qt::AlignHCenter);
  cname_->setStyleSheet("color: white");
  MakeLabel(this, QRect(66, 88, 120, 18), 13, false)->setText("Project:");
  line12_ = MakeLabel(this, QRect(66, 108, 380, 20), 15, true);
  for (int i = 0; i < 4; ++i) lines_[i] = MakeLabel(this, QRect(52, 160 + 16 * i, 400, 16), 13, true);
  bevel_ = new QWidget(this);
  bevel_->setGeometry(330, 236, 110, 22);
  bevel_->setStyleSheet("background:#e8eef8; border:1px solid #7f8fa8");
  counter_ = MakeLabel(bevel_, QRect(4, 1, 102, 20), 12, false, Qt::AlignRight);
  counter_->setStyleSheet("border:none; background:transparent");
  scanner_ = new LedScanner(this);
  scanner_->setGeometry((kWidth - 250) / 2, 270, 250, 9);
  roml_ = MakeLabel(this, QRect(52, 240, 40, 16), 13, true);
  roml_->setText("ROM:");
  raml_ = MakeLabel(this, QRect(52, 262, 40, 16), 13, true);
  raml_->setText("RAM:");
  romp_ = MakeBar(this, QRect(96, 242, 200, 12));
  ramp_ = MakeBar(this, QRect(96, 264, 200, 12));
  roml_->hide();
  raml_->hide();

  close_ = new QToolButton(this);
  close_->setObjectName("JvTransparentButton1");
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_->setToolTip("Close");
  close_->setGeometry(kWidth - 40, 8, 22, 22);
  tackout_ = new QToolButton(this);
  tackout_->setObjectName("tackout");
  tackout_->setIcon(PinIcon(false));
  tackout_->setToolTip("Keep the window up");
  tackin_ = new QToolButton(this);
  tackin_->setObjectName("tackin");
  tackin_->setIcon(PinIcon(true));
  tackin_->setToolTip("Let the window close");
  for (QToolButton* b : {close_, tackout_, tackin_}) b->setAutoRaise(true);
  // Both pin buttons share one place, since SetPinned shows just one of them at a time.
  tackout_->setGeometry(kWidth - 66, 8, 22, 22);
  tackin_->setGeometry(kWidth - 66, 8, 22, 22);
  cancelPanel_ = new QWidget(this);
  cancelPanel_->setObjectName("AdvPanel1");
  cancelPanel_->setGeometry((kWidth - 90) / 2, 292, 90, 26);
  cancelPanel_->setStyleSheet("background:#dfe6f2; border:1px solid #6a7a98; border-radius:4px");
  cancelPanel_->setCursor(Qt::PointingHandCursor);
  cancel_ = MakeLabel(cancelPanel_, QRect(0, 0, 90, 26), 13, true, Qt::AlignHCenter);
  cancel_->setObjectName("Label3");
  cancel_->setText("Cancel");
  cancel_->setStyleSheet("border:none; background:transparent");
  // The label covers the whole panel, so clicks land on it; eventFilter treats both widgets alike.
  cancelPanel_->installEventFilter(this);
  cancel_->installEventFilter(this);

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  // A window pinned during the countdown is not released when the timer runs out; it then waits
  // for the user.
  connect(timer_, &QTimer::timeout, this, [this] {
    timer_->stop();
    if (isVisible() && !Pinned()) EndHold();
  });
  // hold_ is set only after the compile has ended, so a click without it also asks for the compile
  // to be cancelled.
  connect(close_, &QToolButton::clicked, this, [this] {
    if (!hold_ && OnCancel) OnCancel();  // the compile still runs
    EndHold();
  });
  // Taking the pin out also ends a hold in progress, so the window closes at once instead of
  // waiting for another click.
  connect(tackin_, &QToolButton::clicked, this, [this] {
    SetPinned(false);
    EndHold();
  });
  connect(tackout_, &QToolButton::clicked, this, [this] { SetPinned(true); });

  // Creation: pinned, empty lines, the stored top, stay-on-top unless the settings say no.
  SetPinned(true);
  const plat::IniFile settings(settingsFile_);
  const QRect screen =
      QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  // Without a stored value the window is centred: on a screen 768 high, top is (768 - 352) / 2 =
  // 208.
  const int top = int(settings.ReadInteger(kSection, "top", (screen.height() - kHeight) / 2));
  // Only the height on the screen is restored; horizontally the window is centred. The clamp
  // brings a top stored on a larger screen back into view, and the inner max keeps its upper bound
  // from falling below 0 on a screen shorter than the window.
  move((screen.width() - kWidth) / 2, std::clamp(top, 0, std::max(0, screen.height() - kHeight)));
  if (settings.ReadBool(kSection, "stayontop", true)) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  moved_ = false;
}

// Index 0 is the project path, 5 the compiler line, and 1 to 4 are lines_[0] to lines_[3]. The
// caller must stay within 0 to 5, as the index is not checked.
QLabel& Tfteskcomp::Line(int index) {
  if (index == 0) return *line12_;
  if (index == 5) return *cname_;
  return *lines_[index - 1];
}

// isHidden asks for the button's own state. isVisible would also be false whenever the whole
// window is hidden, and the pin would seem to be out.
bool Tfteskcomp::Pinned() const { return !tackin_->isHidden(); }

void Tfteskcomp::SetPinned(bool pinned) {
  tackin_->setVisible(pinned);
  tackout_->setVisible(!pinned);
}

void Tfteskcomp::ShowUsage(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{roml_, raml_, romp_, ramp_}) w->setVisible(shown);
}

// Undoes what the previous EndCompile left: the panels it hid come back, the usage bars go and the
// old lines are cleared. stay is kept for EndCompile and NotInstalled, and it also sets the pin
// afresh for this compile. The scanner's timer advances only while events are processed.
void Tfteskcomp::StartCompile(const std::string& compilerLine, const std::string& caption, const std::string& source,
                              uint16_t stay) {
  stay_ = stay;
  for (QWidget* w : {static_cast<QWidget*>(scanner_), bevel_, static_cast<QWidget*>(counter_), cancelPanel_}) w->show();
  ShowUsage(false);
  counter_->clear();
  for (QLabel* l : lines_) l->clear();
  cname_->setText(Text(compilerLine));
  // The path is measured with the label's own font, so the limit of 342 is in real pixels of the
  // text as drawn.
  const QFontMetrics metrics(line12_->font());
  line12_->setText(Text(kx::ElideStatusPath(
      source, [&metrics](const std::string& s) { return metrics.horizontalAdvance(Text(s)); }, kPathWidth)));
  setWindowTitle(Text(caption));
  SetPinned(kx::StatusStartsPinned(stay));
  show();
  raise();
  scanner_->Start();
}

// Code "ABC" with version "5.1" gives the compiler line "ABC Compiler  V5.1"; the window title is
// built from the same two values.
void Tfteskcomp::StartFamilyCompile(const std::string& code, const std::string& version, const std::string& source,
                                    uint16_t stay) {
  StartCompile(code + " Compiler  V" + version, "VIX " + code + " C Compiler, Version " + version, source, stay);
}

// The usage bars take their values here although StartCompile has hidden them; EndCompile shows
// them when the compile succeeds.
void Tfteskcomp::ShowProgress(const kx::CompileStatus& status) {
  for (int i = 0; i < 4; ++i)
    if (lines_[i]->text() != Text(status.lines[i])) lines_[i]->setText(Text(status.lines[i]));
  counter_->setText(Text(status.counterText));
  SetUsage(*romp_, status.romPercent);
  SetUsage(*ramp_, status.ramPercent);
}

// Returns only when the window may go, which can be long after the compile if it is held. Callers
// must expect events, and so their own slots, to run during the call.
void Tfteskcomp::EndCompile(bool errors, const std::string& errorFile, int errorLine, const std::string& message,
                            const kx::CompileStatus& status) {
  scanner_->StopAtEnd();
  SaveCompileStatusPosition();
  for (QWidget* w : {static_cast<QWidget*>(scanner_), bevel_, static_cast<QWidget*>(counter_), cancelPanel_}) w->hide();
  if (errors) {
    // The first and last lines are emptied so that no progress text stands around the error's
    // place and message.
    lines_[0]->clear();
    lines_[1]->setText(Text(kx::FirstErrorStatusLine(errorFile, errorLine)));
    lines_[2]->setText(Text(message));
    lines_[3]->clear();
  } else {
    lines_[0]->setText("Complete");
    lines_[1]->setText("No errors");
    SetUsage(*romp_, status.romPercent);
    SetUsage(*ramp_, status.ramPercent);
    ShowUsage(true);
    // Lets the result be painted even if the window is hidden right after. User input is left in
    // the queue, so a click cannot act before the ending is decided.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // The pin is read now and not at the start, so what the user set during the compile counts.
  const kx::StatusEnding ending = kx::DecideStatusEnding(stay_, errors, Pinned());
  if (ending.hold) {
    // Puts the pin in, so the button that releases the window is the one on show.
    SetPinned(true);
    hold_ = true;
    WaitWhileHolding();
  }
  // A negative value means no timed stay. Zero still enters the wait, and the timer then fires on
  // the first pass through the events.
  if (ending.timedSeconds >= 0) {
    timer_->start(ending.timedSeconds * msPerSecond);
    hold_ = true;
    WaitWhileHolding();
  }
  hide();
}

void Tfteskcomp::NotInstalled() {
  moved_ = false;
  show();
  // The high byte of stay_ is the number of seconds: a high byte of 0x05 gives 5. stay_ is the
  // value from the last StartCompile.
  if (stay_ & kx::kStayTimed) {
    timer_->start((stay_ >> 8) * msPerSecond);
    hold_ = true;
    WaitWhileHolding();
  }
  if (stay_ & kx::kStayErrorsAsSuccess) {
    setWindowModality(Qt::ApplicationModal);
    hold_ = true;
    WaitWhileHolding();
    setWindowModality(Qt::NonModal);
  }
  SaveCompileStatusPosition();
  hide();
}

// Blocks the caller but keeps the program's events running, sleeping between them. The caller sets
// hold_ first, or the wait ends at once; hiding the window ends it too. On the way out the timer
// is stopped, so a countdown cut short by the user cannot fire into a later hold.
void Tfteskcomp::WaitWhileHolding() {
  QEventLoop loop;
  while (hold_ && isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  hold_ = false;
  timer_->stop();
}

// A position that cannot be written is told, but must not end the compile.
void Tfteskcomp::SaveCompileStatusPosition() {
  // Nothing is written unless a move or resize event has set moved_.
  if (!moved_) return;
  try {
    plat::IniFile settings(settingsFile_);
    // The three values are collected and written by the one UpdateFile call, inside the try so
    // that its exceptions are caught here. The constructor reads back only "top".
    settings.SetAutoSave(false);
    settings.WriteInteger(kSection, "width", width());
    settings.WriteInteger(kSection, "top", y());
    settings.WriteInteger(kSection, "left", x());
    settings.UpdateFile();
  } catch (const std::exception& e) {
    // Without a handler the message goes to the debug output.
    if (OnPositionNotSaved) OnPositionNotSaved(e.what());
    else plat::DebugOutput(std::string("tesk: the compile status position was not saved: ") + e.what());
  }
}

void Tfteskcomp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), 24, 24);
  p.fillPath(shape, Qt::white);
  QLinearGradient header(0, 0, 0, kHeaderHeight);
  header.setColorAt(0, QColor(28, 58, 120));
  header.setColorAt(1, QColor(70, 120, 190));
  p.save();
  // The clip cuts the header's upper corners to the rounded outline; restore lifts it before the
  // border is drawn.
  p.setClipPath(shape);
  p.fillRect(QRect(0, 0, kWidth, kHeaderHeight - 10), header);
  p.restore();
  p.setPen(QPen(QColor(40, 70, 130), 2));
  p.drawPath(shape);
  // The compiler line's one-pixel shadow.
  p.setFont(cname_->font());
  p.setPen(QColor(0, 0, 40));
  p.drawText(cname_->geometry().translated(1, 1), Qt::AlignHCenter | Qt::AlignVCenter, cname_->text());
}

void Tfteskcomp::resizeEvent(QResizeEvent* event) {
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, width(), height()), 24, 24);
  // The mask cuts the window itself to the rounded shape, so the corners neither show nor take
  // clicks. Its radius of 24 must match the outline in paintEvent.
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  moved_ = true;
  QWidget::resizeEvent(event);
}

void Tfteskcomp::moveEvent(QMoveEvent* event) {
  moved_ = true;
  QWidget::moveEvent(event);
}

// Any key that reaches the window releases a hold and is then handled as usual.
void Tfteskcomp::keyPressEvent(QKeyEvent* event) {
  EndHold();
  QWidget::keyPressEvent(event);
}

void Tfteskcomp::mousePressEvent(QMouseEvent* event) {
  EndHold();
  QWidget::mousePressEvent(event);
}

void Tfteskcomp::mouseReleaseEvent(QMouseEvent* event) {
  EndHold();
  QWidget::mouseReleaseEvent(event);
}

// The Cancel panel and its label ask the library to stop.
bool Tfteskcomp::eventFilter(QObject* watched, QEvent* event) {
  // Acts on release, as a button does. Returning true keeps the release from going on to
  // mouseReleaseEvent.
  if ((watched == cancelPanel_ || watched == cancel_) && event->type() == QEvent::MouseButtonRelease) {
    if (OnCancel) OnCancel();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

namespace {
// Progress finds its targets through these two pointers, so only one compile can be followed at a
// time. They own nothing.
kx::CompileStatus* followedStatus = nullptr;
Tfteskcomp* followingWindow = nullptr;
}  // namespace

// The status and the window must outlive this object, whose destructor clears both pointers.
FollowCompile::FollowCompile(kx::CompileStatus& status, Tfteskcomp& window) {
  followedStatus = &status;
  followingWindow = &window;
}

FollowCompile::~FollowCompile() {
  followedStatus = nullptr;
  followingWindow = nullptr;
}

// Calls that come while no compile is followed are ignored, and a null text counts as empty.
void FollowCompile::Progress(int32_t value, const char* text, int32_t code) {
  if (!followedStatus) return;
  const std::string copy = text ? text : "";
  // The status decides whether this call lets events run. That is when the scanner moves and a
  // click on Cancel gets through, so OnCancel may run inside this call. It comes last, so neither
  // pointer is used after the events.
  const bool pump = followedStatus->Progress(value, copy.c_str(), code);
  followingWindow->ShowProgress(*followedStatus);
  if (pump) QApplication::processEvents();
}

}  // namespace kxui
