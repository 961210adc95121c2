/*
 * Builds the File button's popup: action buttons on the left, recent projects and files on the
 * right, and an exit button below. The recent lists live in lists_; each change to them is
 * followed by Refresh, which copies them into a fixed set of labels. A label knows only its index,
 * and ClickLine turns that into a path for the stored callback. Buttons with a menu open it by
 * click, by key or through one shared hover timer.
 */
#include "file_popup.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "platform/ini_file.h"

namespace shell_qt {

namespace {

constexpr int kLeftWidth = 137, kMenuDelayMs = 1000, kReshowGuardMs = 250, kLineWidth = 370;

QString Text(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

QLabel* Header(QWidget* parent, const char* text) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 1);
  label->setFont(font);
  return label;
}

QFrame* Rule(QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  return rule;
}

}  // namespace

// A recent line: a focusable label showing a path shortened in the middle,
// coloured while the mouse is over it; a click, Enter or the blank key opens it.
class RecentLine : public QLabel {
 public:
  // The tag is the line's index in its list and comes back through the callback. The line stays
  // hidden until SetPath makes it visible.
  RecentLine(QWidget* parent, int tag, std::function<void(int)> clicked)
      : QLabel(parent), tag_(tag), clicked_(std::move(clicked)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(kLineWidth);
    setContentsMargins(4, 1, 4, 1);
    SetColours(QColor(255, 232, 166), Qt::red);
    hide();
  }
  void SetPath(const std::string& path, bool visible) {
    path_ = Text(path);
    // Leaves 370 - 10 = 360 pixels for the text, which matches the 4 pixel margin and 1 pixel
    // border on both sides. The full path goes into the tooltip only when it had to be shortened.
    const QString shown = fontMetrics().elidedText(path_, Qt::ElideMiddle, kLineWidth - 10);
    setText(shown);
    setToolTip(shown != path_ ? path_ : QString());
    setVisible(visible);
  }
  void SetColours(const QColor& colour, const QColor& hover) {
    colour_ = colour;
    hover_ = hover;
    Paint(false);
  }

 protected:
  // A line without text does not light up under the mouse.
  void enterEvent(QEnterEvent*) override { Paint(!text().trimmed().isEmpty()); }
  void leaveEvent(QEvent*) override { Paint(false); }
  void focusInEvent(QFocusEvent* e) override {
    QLabel::focusInEvent(e);
    Paint(false);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLabel::focusOutEvent(e);
    Paint(false);
  }
  void mouseReleaseEvent(QMouseEvent*) override { clicked_(tag_); }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) clicked_(tag_);
    else QLabel::keyPressEvent(e);
  }

 private:
  void Paint(bool hot) {
    // Both states have a border of 1 pixel, transparent without focus, so the text does not shift
    // when the focus comes or goes.
    const QString frame = hasFocus() ? "border:1px dotted #404040;" : "border:1px solid transparent;";
    setStyleSheet(hot ? QString("background:%1; color:%2;%3").arg(colour_.name(), hover_.name(), frame)
                      : QString("background:transparent;%1").arg(frame));
  }
  int tag_;
  std::function<void(int)> clicked_;
  QString path_;
  QColor colour_, hover_;
};

TFrmVIXPopUp::TFrmVIXPopUp(QWidget* parent, QAction* exitAction, const QString& title)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName("FilePopUp");
  setAccessibleName(title);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setLineWidth(2);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(5, 8, 5, 5);
  auto* middle = new QHBoxLayout;
  outer->addLayout(middle, 1);

  leftPanel_ = new QWidget(this);
  leftPanel_->setObjectName("LeftPanel");
  leftPanel_->setFixedWidth(kLeftWidth);
  buttons_ = new QVBoxLayout(leftPanel_);
  buttons_->setContentsMargins(0, 10, 0, 0);
  buttons_->setSpacing(1);
  // This stretch must remain the last item: buttons and separators are inserted just before it and
  // so stack from the top.
  buttons_->addStretch(1);
  middle->addWidget(leftPanel_);

  auto* recent = new QFrame(this);
  recent->setObjectName("Bevel2");
  recent->setFrameShape(QFrame::StyledPanel);
  auto* lines = new QVBoxLayout(recent);
  lines->setSpacing(2);
  lines->addWidget(Header(recent, "Recent Projects"));
  lines->addWidget(Rule(recent));
  for (int i = 0; i < 5; ++i) {
    projectLines_.push_back(new RecentLine(recent, i, [this](int tag) { ClickLine(true, tag); }));
    lines->addWidget(projectLines_.back());
  }
  lines->addSpacing(6);
  lines->addWidget(Header(recent, "Recent Files"));
  lines->addWidget(Rule(recent));
  for (int i = 0; i < 10; ++i) {
    fileLines_.push_back(new RecentLine(recent, i, [this](int tag) { ClickLine(false, tag); }));
    lines->addWidget(fileLines_.back());
  }
  lines->addStretch(1);
  middle->addWidget(recent, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  auto* exit = new QToolButton(this);
  exit->setObjectName("ExitButt");
  // The default action is what the button triggers; the extra connection only closes the popup.
  exit->setDefaultAction(exitAction);
  exit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(exit, &QToolButton::clicked, this, &QWidget::hide);
  bottom->addWidget(exit);
  outer->addLayout(bottom);

  // One timer serves all menu buttons. Entering a button stores it in hovered_ and restarts the
  // delay, and leaving stops it, so the timeout acts on the button still under the mouse.
  menuTimer_ = new QTimer(this);
  menuTimer_->setSingleShot(true);
  menuTimer_->setInterval(kMenuDelayMs);
  connect(menuTimer_, &QTimer::timeout, this, [this] {
    if (hovered_) OpenMenu(hovered_);
  });
  resize(545, 526);
}

QPushButton* TFrmVIXPopUp::AddActionButton(QAction* action, QMenu* menu) {
  auto* button = new QPushButton(leftPanel_);
  button->setFlat(true);
  button->setIconSize(QSize(32, 32));
  button->setFixedWidth(kLeftWidth);
  button->setStyleSheet(
      "QPushButton { text-align: left; padding: 3px 5px; border: none; }"
      "QPushButton:hover { background: rgba(255, 210, 120, 120); }"
      "QPushButton:disabled { color: #808080; }");
  QFont font = button->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 2);
  button->setFont(font);
  // The button shows its action's caption (without '&'), image, hint and state.
  const auto follow = [button, action] {
    // Cuts the text at the tab and removes the '&': with a menu, "&Open\tCtrl+O" is shown as "Open
    // >".
    button->setText(action->text().section('\t', 0, 0).remove('&') + (button->property("menu").isValid() ? "  >" : ""));
    button->setIcon(action->icon());
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
  };
  if (menu) {
    // The property must be set before follow() first runs, as the caption's arrow depends on it.
    button->setProperty("menu", true);
    menus_[button] = menu;
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this, button] {
      // A click opens the menu at once, so the pending hover timer is stopped to keep it from
      // opening the menu again.
      menuTimer_->stop();
      OpenMenu(button);
    });
  } else {
    connect(button, &QPushButton::clicked, this, [this, action] {
      // The popup closes before the command runs, so that it no longer holds the mouse and
      // keyboard if the command opens a window.
      hide();
      action->trigger();
    });
  }
  follow();
  // With the button as context, the connection ends when the button is destroyed.
  connect(action, &QAction::changed, button, follow);
  buttons_->insertWidget(buttons_->count() - 1, button);
  return button;
}

void TFrmVIXPopUp::OpenMenu(QPushButton* button) {
  QMenu* menu = menus_[button];
  // Opens 5 pixels to the right of the button at half its height. popup() returns at once, without
  // waiting for a choice.
  if (menu) menu->popup(button->mapToGlobal(QPoint(button->width() + 5, button->height() / 2)));
}

// A menu button: resting the mouse on it a second opens its menu, as do
// Enter and the blank key.
bool TFrmVIXPopUp::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QPushButton*>(watched);
  if (button && menus_.count(button)) {
    if (event->type() == QEvent::Enter) {
      hovered_ = button;
      menuTimer_->start();
    } else if (event->type() == QEvent::Leave) {
      menuTimer_->stop();
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        OpenMenu(button);
        // The key is consumed so that the button does not also treat it as a press.
        return true;
      }
    }
  }
  return QFrame::eventFilter(watched, event);
}

void TFrmVIXPopUp::AddSeparator() {
  auto* rule = Rule(leftPanel_);
  // Three quarters of 137 in whole numbers, 102 pixels, set against the right edge.
  rule->setFixedWidth(kLeftWidth * 3 / 4);
  buttons_->insertWidget(buttons_->count() - 1, rule, 0, Qt::AlignRight);
}

// The callback replaces the one for all recent files, not just for this path; AddProject does the
// same for projects.
void TFrmVIXPopUp::AddFile(const std::string& path, OpenCallback callback) {
  lists_.files.Add(path);
  openFile_ = std::move(callback);
  Refresh();
}

void TFrmVIXPopUp::AddProject(const std::string& path, OpenCallback callback) {
  lists_.projects.Add(path);
  openProject_ = std::move(callback);
  Refresh();
}

void TFrmVIXPopUp::LoadRecentLists(const plat::IniFile& ini, const std::string& section, OpenCallback callback) {
  // The qualifier is needed: without it the name would find this method instead of the shell's
  // function.
  shell::LoadRecentLists(lists_, ini, section);
  // Copied for files first and moved for projects second; the other order would copy from a
  // moved-from callback.
  openFile_ = callback;
  openProject_ = std::move(callback);
  Refresh();
}

void TFrmVIXPopUp::SaveRecentLists(plat::IniFile& ini, const std::string& section) const {
  shell::SaveRecentLists(lists_, ini, section);
}

// Lines() is indexed without a size check, so it must supply an entry for each of the 5 project
// and 10 file labels, including unused ones.
void TFrmVIXPopUp::Refresh() {
  for (size_t i = 0; i < projectLines_.size(); ++i)
    projectLines_[i]->SetPath(lists_.projects.Lines()[i].text, lists_.projects.Lines()[i].visible);
  for (size_t i = 0; i < fileLines_.size(); ++i)
    fileLines_[i]->SetPath(lists_.files.Lines()[i].text, lists_.files.Lines()[i].visible);
}

// Projects come first, at 0 to 4, then files at 5 to 14.
std::vector<QLabel*> TFrmVIXPopUp::LineLabels() const {
  std::vector<QLabel*> labels(projectLines_.begin(), projectLines_.end());
  labels.insert(labels.end(), fileLines_.begin(), fileLines_.end());
  return labels;
}

void TFrmVIXPopUp::ClickLine(bool project, int index) {
  const shell::RecentLines& list = project ? lists_.projects : lists_.files;
  // The path is copied because the callback may add to the recent lists and so change the entry. A
  // line without a path just closes the popup.
  const std::string path = list.Lines()[size_t(index)].text;
  const OpenCallback& open = project ? openProject_ : openFile_;
  hide();
  if (open && !path.empty()) open(path);
}

void TFrmVIXPopUp::ApplyColours(const QColor& background, const QColor& border, const QColor& hover) {
  setStyleSheet(QString("TFrmVIXPopUp{background:%1; border:2px solid %2}").arg(background.name(), border.name()));
  // The id selector confines the background to the panel itself, so its buttons keep their own
  // style.
  leftPanel_->setStyleSheet(QString("#LeftPanel{background:%1}").arg(palette().color(QPalette::Window).name()));
  for (QLabel* label : LineLabels()) static_cast<RecentLine*>(label)->SetColours(hover, Qt::red);
}

bool TFrmVIXPopUp::ShowAt(const QPoint& at) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // A click outside a popup closes it before the click is handled, so a click on the button that
  // opened it would show it again at once. Hidden at 1000 ms, it refuses at 1100 and opens at
  // 1251. The absolute difference keeps a clock set far back from blocking it.
  if (isVisible() || std::llabs(now - hiddenAt_) <= kReshowGuardMs) return false;
  move(at);
  show();
  // The popup itself takes the focus, so Escape reaches its keyPressEvent.
  setFocus();
  return true;
}

void TFrmVIXPopUp::hideEvent(QHideEvent* event) {
  // Noted on every way of closing, since ShowAt measures its delay from here. Stopping the timer
  // keeps a menu from opening beside a popup that has gone.
  hiddenAt_ = QDateTime::currentMSecsSinceEpoch();
  menuTimer_->stop();
  QFrame::hideEvent(event);
}

void TFrmVIXPopUp::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) hide();
  else QFrame::keyPressEvent(event);
}

}  // namespace shell_qt
