/*
 * Builds the program's main window, its task dialog and the picture settings dialog over models
 * that hold the state and make the decisions. In the main window a button, shortcut or menu entry
 * calls a model method, mostly through Guarded; the model answers through its changed hook, and
 * Refresh then copies the state into the widgets. The constructor creates all widgets before it
 * installs the hooks, and the destructor clears them, because the model lives longer than the
 * window. A local server lets a second copy of the program bring this window to the front.
 */
#include "icd_mainwindow.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <climits>
#include <tuple>

#include "icd_windows.h"
#include "kx_dirs.h"
#include "icdmessages.h"
#include "targetstate.h"

namespace icdui {

using icd::Control;
using icd::KeyAction;
using icd::Panel;

namespace {

// The status bar's panels: status, program mode, erase mode, model, port.
constexpr int kPanelWidths[] = {120, 70, 75, 250, 100};
// Room between two panels and beside the last, above what the panels need.
constexpr int kPanelGap = 8;

// TaskIcon::None would also end in the default branch, so the caller tests for it first and shows
// no icon at all.
QStyle::StandardPixmap IconOf(icd::TaskIcon icon) {
  switch (icon) {
    case icd::TaskIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case icd::TaskIcon::Error: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxInformation;
  }
}

QString Lines(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << Latin1(line);
  return list.join('\n');
}

// Runs a handler of the model; what it raises (a cancelled ID prompt's
// "User abort") is shown, as the application shows an exception.
template <typename F>
void Guarded(F&& handler) {
  // The handlers run inside Qt's event dispatch, which exceptions must not pass through. After the
  // message the window goes on working, and code that follows a Guarded call still runs.
  try {
    handler();
  } catch (const std::exception& e) {
    icd::ShowPlainMessage(e.what());
  } catch (...) {
    icd::ShowPlainMessage("Unknown error");
  }
}

// The platform's picture formats as an open-dialog filter.
std::string PictureFilter() {
  // The filter alternates names and patterns, separated by '|'. With the formats png and jpg the
  // result is "All pictures|*.png;*.jpg|All Files|*".
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) patterns << "*." + QString(format);
  return "All pictures|" + Bytes(patterns.join(';')) + "|All Files|*";
}

}  // namespace

// ---- Task dialog ----

TaskDialogWindow::TaskDialogWindow(icd::TTaskDialog& model, QWidget* parent)
    : QDialog(parent), model_(model), detailsButton_(new QPushButton(this)), details_(new QPlainTextEdit(this)) {
  setObjectName("taskdialog");
  setWindowTitle(Latin1(model.title));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  if (model.icon != icd::TaskIcon::None) {
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(IconOf(model.icon)).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  if (!model.instruction.empty()) {
    auto* instruction = new QLabel(Latin1(model.instruction), this);
    instruction->setObjectName("instruction");
    instruction->setWordWrap(true);
    QFont font = instruction->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    instruction->setFont(font);
    texts->addWidget(instruction);
  }
  if (!model.content.empty()) {
    // The model's text may have CR LF line ends; the label gets plain line feeds.
    auto* content = new QLabel(Latin1(model.content).replace("\r\n", "\n"), this);
    content->setObjectName("content");
    content->setWordWrap(true);
    content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(content);
  }
  for (size_t i = 0; i < model.items.size(); ++i) {
    auto* item = new QRadioButton(Latin1(model.items[i]), this);
    item->setChecked(int(i) == model.Chosen());
    // The index is captured by value, since the loop variable is gone when the click comes.
    connect(item, &QRadioButton::clicked, this, [this, i] { model_.Choose(int(i)); });
    items_.push_back(item);
    texts->addWidget(item);
  }
  top->addLayout(texts, 1);
  layout->addLayout(top);

  auto* buttons = new QHBoxLayout;
  detailsButton_->setObjectName("details");
  buttons->addWidget(detailsButton_);
  buttons->addStretch();
  for (size_t i = 0; i < model.buttons.size(); ++i) {
    auto* button = new QPushButton(Latin1(model.buttons[i].caption), this);
    button->setEnabled(model.ButtonEnabled(i));
    // Enter is tied to the first button only if it reads "OK". With a first button such as "Yes",
    // no default is set here, so a real question is not answered this way.
    button->setDefault(i == 0 && model.buttons[i].caption == "OK");
    connect(button, &QPushButton::clicked, this, [this, i] {
      // The press may leave the dialog open; Finished() tells. Whichever button ends it, the
      // dialog closes with accept(), so the caller learns which one it was from the model and not
      // from the dialog's result.
      model_.PressIndex(i);
      if (model_.Finished()) accept();
    });
    buttons_.push_back(button);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  details_->setObjectName("detaillines");
  details_->setReadOnly(true);
  // Filled once; the details button later only shows or hides this text.
  details_->setPlainText(Lines(model.details));
  details_->setMinimumHeight(120);
  layout->addWidget(details_);
  if (!model.footer.empty()) {
    // The footer is both the link's target and its text. Escaping keeps characters such as & and
    // quotes from breaking the markup.
    auto* footer = new QLabel(
        "<a href=\"" + Latin1(model.footer).toHtmlEscaped() + "\">" + Latin1(model.footer).toHtmlEscaped() + "</a>",
        this);
    footer->setObjectName("footer");
    footer->setOpenExternalLinks(true);
    layout->addWidget(footer);
  }
  connect(detailsButton_, &QPushButton::clicked, this, [this] {
    model_.ToggleDetails();
    Refresh();
  });
  setMinimumWidth(460);
  Refresh();
  adjustSize();
  // Comes after adjustSize, because centering needs the final size. If the screen area's centre is
  // at 960,520 and the window's own at 230,150, the top left corner goes to 730,370.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

// Besides the caption and the visibility, the size has to follow: adjustSize lets the window
// shrink again when the details are hidden.
void TaskDialogWindow::Refresh() {
  detailsButton_->setText(model_.DetailsCaption());
  details_->setVisible(model_.DetailsShown());
  adjustSize();
}

// Escape and the title bar's close button arrive here without a press of one of the model's
// buttons, so the model is told before the dialog goes. The dialog's buttons use accept() and do
// not pass through here.
void TaskDialogWindow::reject() {
  model_.Close();
  QDialog::reject();
}

// ---- Configure ----

ImageConfigureWindow::ImageConfigureWindow(icd::TImageConfigure& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model),
      edit1_(new QLineEdit(this)),
      visible_(new QCheckBox("Visible", this)),
      edit2_(new QLineEdit(this)),
      x_(new QSpinBox(this)),
      y_(new QSpinBox(this)),
      browse_(new QPushButton("Browse...", this)),
      ok_(new QPushButton("Ok", this)),
      apply_(new QPushButton("Apply", this)),
      cancel_(new QPushButton("Cancel", this)) {
  setObjectName("imageconfigure");
  setWindowTitle("Configure");
  edit1_->setObjectName("Edit1");
  visible_->setObjectName("CheckBox1");
  edit2_->setObjectName("Edit2");
  x_->setObjectName("SpinEdit1");
  y_->setObjectName("SpinEdit2");
  // A spin box starts with the range 0 to 99 and cuts values to it. A stored position of 150 would
  // be shown as 99 and saved as 99 by the next ToModel.
  for (QSpinBox* spin : {x_, y_}) spin->setRange(INT_MIN, INT_MAX);
  browse_->setObjectName("Button1");
  ok_->setObjectName("Button2");
  ok_->setDefault(true);
  apply_->setObjectName("Apply");
  cancel_->setObjectName("Button4");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Background Image", this));
  auto* picture = new QHBoxLayout;
  picture->addWidget(edit1_, 1);
  picture->addWidget(browse_);
  layout->addLayout(picture);
  auto* group = new QGroupBox("Targets Supported Message", this);
  group->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(group);
  grid->addWidget(visible_, 0, 0, 1, 2);
  grid->addWidget(new QLabel("Text", group), 1, 0);
  grid->addWidget(edit2_, 1, 1, 1, 3);
  grid->addWidget(new QLabel("%t - list of targets supported", group), 2, 1, 1, 3);
  grid->addWidget(new QLabel("Position", group), 3, 0);
  grid->addWidget(new QLabel("X", group), 4, 0, Qt::AlignRight);
  grid->addWidget(x_, 4, 1);
  grid->addWidget(new QLabel("Y", group), 4, 2, Qt::AlignRight);
  grid->addWidget(y_, 4, 3);
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(apply_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // The model leaves the test for a readable picture to Qt. The function captures nothing, so it
  // stays valid in the model after this window is gone.
  model_.isPicture = [](const std::string& file) { return QImageReader(Latin1(file)).canRead(); };
  connect(browse_, &QPushButton::clicked, this, [this] {
    // The fields go to the model first; otherwise FromModel, which rewrites them all after the
    // browse, would discard what the user has typed.
    ToModel();
    model_.Browse(PictureFilter());
    FromModel();
  });
  connect(visible_, &QCheckBox::clicked, this, [this] {
    // The round trip stores the new check mark and lets the model decide anew whether the message
    // fields are enabled.
    ToModel();
    FromModel();
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    ToModel();
    // When Ok() returns false the window stays open with the fields as typed.
    if (model_.Ok()) accept();
  });
  connect(apply_, &QPushButton::clicked, this, [this] {
    ToModel();
    model_.Apply();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  FromModel();
  resize(420, sizeHint().height());
}

// Has to run before a model method that uses the settings: typing in the fields does not reach the
// model by itself.
void ImageConfigureWindow::ToModel() {
  model_.pictureFile = Bytes(edit1_->text());
  model_.messageVisible = visible_->isChecked();
  model_.messageText = Bytes(edit2_->text());
  model_.messageX = x_->value();
  model_.messageY = y_->value();
}

void ImageConfigureWindow::FromModel() {
  edit1_->setText(Latin1(model_.pictureFile));
  visible_->setChecked(model_.messageVisible);
  edit2_->setText(Latin1(model_.messageText));
  x_->setValue(model_.messageX);
  y_->setValue(model_.messageY);
  // The list's type is spelled out because a line edit and spin boxes are mixed, and no common
  // pointer type would be deduced.
  for (QWidget* field : std::initializer_list<QWidget*>{edit2_, x_, y_})
    field->setEnabled(model_.MessageFieldsEnabled());
}

void EditPictureSettings(icd::TTargetState& state, QWidget* parent) {
  // The order matters: Open() comes before the window, whose constructor copies the model into its
  // fields, and Close() comes after exec() and learns whether the user accepted. The model is
  // declared first, so it also outlives the window that refers to it.
  icd::TImageConfigure model(state);
  model.Open();
  ImageConfigureWindow window(model, parent);
  model.Close(window.exec() == QDialog::Accepted);
}

// ---- Main window ----

ControlWindow::ControlWindow(icd::TControlWindow& model, const QString& serverName)
    : model_(model),
      image1_(new QLabel),
      fwlabel_(nullptr),
      panel1_(new QWidget),
      recentMenu_(new QMenu(this)),
      server_(new QLocalServer(this)) {
  setObjectName("controlwnd");
  panel1_->setObjectName("Panel1");
  image1_->setParent(panel1_);
  image1_->setObjectName("Image1");
  fwlabel_ = new QLabel(panel1_);
  fwlabel_->setObjectName("fwlabel");
  QFont bold = fwlabel_->font();
  bold.setBold(true);
  fwlabel_->setFont(bold);
  panel1_->setMinimumSize(480, 200);
  // With this policy Qt builds the context menu from the panel's own actions, so adding the action
  // below is all the menu needs.
  panel1_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* configure = new QAction("&Configure...", panel1_);
  connect(configure, &QAction::triggered, this, [this] { Guarded([this] { model_.ConfigureClick(); }); });
  panel1_->addAction(configure);
  // The picture lies on top of the panel, so both are watched for the double click that
  // eventFilter handles.
  image1_->installEventFilter(this);
  panel1_->installEventFilter(this);

  // Captions and names are indexed by Control and must keep its order. A nullptr marks a place
  // without a push button, which the loop skips and Refresh tests for; an empty caption still
  // makes a button, the one that gets the arrow icon below.
  static const char* const kCaptions[] = {"Download To Target",
                                          "",
                                          "Update ICD Firmware",
                                          "Configure Port",
                                          "Test Target",
                                          "Test ICD",
                                          "Run Program",
                                          nullptr,
                                          "Help",
                                          "Advanced..."};
  static const char* const kNames[] = {"downloadtotarget", "SpeedButton1", "downloadnewfirmware", "configureserialport",
                                       "testtarget",       "testicd",      "runprogram",          nullptr,
                                       "BitBtn1",          "Button1"};
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (!kCaptions[i]) continue;
    buttons_[i] = new QPushButton(kCaptions[i]);
    buttons_[i]->setObjectName(kNames[i]);
  }
  QPushButton* recent = buttons_[size_t(Control::SpeedButton1)];
  recent->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  recent->setFixedWidth(28);
  // Ties a button to a method of the model, with Guarded around the call so that an exception ends
  // in a message.
  auto handler = [this](Control control, void (icd::TControlWindow::*click)()) {
    connect(buttons_[size_t(control)], &QPushButton::clicked, this,
            [this, click] { Guarded([this, click] { (model_.*click)(); }); });
  };
  handler(Control::downloadtotarget, &icd::TControlWindow::DownloadToTargetClick);
  handler(Control::downloadnewfirmware, &icd::TControlWindow::DownloadNewFirmwareClick);
  handler(Control::configureserialport, &icd::TControlWindow::ConfigureSerialPortClick);
  handler(Control::testtarget, &icd::TControlWindow::TestTargetClick);
  handler(Control::testicd, &icd::TControlWindow::TestIcdClick);
  handler(Control::runprogram, &icd::TControlWindow::RunProgramClick);
  handler(Control::BitBtn1, &icd::TControlWindow::HelpClick);
  handler(Control::Button1, &icd::TControlWindow::AdvancedClick);
  connect(recent, &QPushButton::clicked, this, [this, recent] {
    if (model_.RecentFiles().Count() == 0) return;
    // Filled again at each click, so the menu shows the list as it is now. With an empty list no
    // menu opens.
    FillRecentMenu();
    // The point 0,height in the button's coordinates is its lower left corner, so the menu drops
    // down from there.
    recentMenu_->popup(recent->mapToGlobal(QPoint(0, recent->height())));
  });

  auto* targetGroup = new QGroupBox("Target Type");
  targetGroup->setObjectName("rbtargettype");
  auto* targetLayout = new QHBoxLayout(targetGroup);
  const char* const kTypes[] = {"Normal PIC", "JSeries PIC"};
  for (int i = 0; i < 2; ++i) {
    targetTypes_[size_t(i)] = new QRadioButton(kTypes[i], targetGroup);
    targetLayout->addWidget(targetTypes_[size_t(i)]);
    connect(targetTypes_[size_t(i)], &QRadioButton::clicked, this, [this, i] {
      Guarded([this, i] { model_.TargetTypeClick(i); });
      // Runs even if the handler raised an exception, as Guarded has caught it. If the model kept
      // its old type, this moves the check mark back to it.
      Refresh();
    });
  }

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(panel1_, 0, Qt::AlignHCenter);
  auto* grid = new QGridLayout;
  auto* download = new QHBoxLayout;
  download->setSpacing(0);
  download->addWidget(buttons_[size_t(Control::downloadtotarget)], 1);
  download->addWidget(recent);
  grid->addLayout(download, 0, 0);
  grid->addWidget(buttons_[size_t(Control::downloadnewfirmware)], 0, 1);
  grid->addWidget(buttons_[size_t(Control::configureserialport)], 0, 2);
  grid->addWidget(buttons_[size_t(Control::testtarget)], 1, 0);
  grid->addWidget(buttons_[size_t(Control::testicd)], 1, 1);
  grid->addWidget(buttons_[size_t(Control::runprogram)], 1, 2);
  grid->addWidget(targetGroup, 2, 0, 1, 2);
  auto* lower = new QVBoxLayout;
  lower->addWidget(buttons_[size_t(Control::BitBtn1)]);
  lower->addWidget(buttons_[size_t(Control::Button1)]);
  grid->addLayout(lower, 2, 2);
  layout->addLayout(grid);
  central->setMinimumWidth(700);
  setCentralWidget(central);

  for (size_t i = 0; i < panels_.size(); ++i) {
    panels_[i] = new QLabel;
    panels_[i]->setAlignment(Qt::AlignCenter);
    panels_[i]->setMinimumWidth(kPanelWidths[i]);
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The model's text may outgrow its panel: that one takes the room left;
    // the status widens to its text (Refresh).
    const bool model = Panel(i) == Panel::ICDType;
    // Minimum and maximum are then equal, which fixes the width: the program mode panel stays at
    // 70. The status panel is left out because Refresh raises its minimum.
    if (!model && Panel(i) != Panel::Status) panels_[i]->setMaximumWidth(kPanelWidths[i]);
    statusBar()->addWidget(panels_[i], model ? 1 : 0);
  }
  statusBar()->setObjectName("StatusBar1");
  statusBar()->setSizeGripEnabled(false);

  const std::tuple<KeyAction, QKeySequence, const char*> keys[] = {
      {KeyAction::Download, Qt::Key_F7, "DownloadKey"},
      {KeyAction::Run, Qt::Key_F2, "RunKey"},
      {KeyAction::Help, Qt::Key_F1, "HelpKey"},
      {KeyAction::TargetTest, Qt::Key_F5, "TargetTestKey"},
      {KeyAction::DownloadLast, Qt::Key_F9, "DownloadLastKey"},
      {KeyAction::ProductionTest, Qt::SHIFT | Qt::ALT | Qt::Key_Backspace, "ProductionTestKey"}};
  for (const auto& [action, key, name] : keys) {
    // As actions of the window the shortcuts work whichever of its widgets has the focus, and
    // without a menu that lists them.
    auto* a = new QAction(this);
    a->setObjectName(name);
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, action] { Guarded([this, action] { model_.RunKeyAction(action); }); });
    addAction(a);
    keyActions_[size_t(action)] = a;
  }

  // Set only now that the widgets exist, since Refresh touches nearly all of them. From here on
  // the model can redraw or close the window without knowing its class.
  model_.hooks.changed = [this] { Refresh(); };
  model_.hooks.closeWindow = [this] { close(); };
  model_.hooks.editPictureSettings = [this] { EditPictureSettings(icd::TTargetState::Instance(), this); };
  Listen(serverName);
  Refresh();
}

ControlWindow::~ControlWindow() {
  // The hooks capture this window. The model outlives it and would otherwise call into a destroyed
  // object.
  model_.hooks.changed = nullptr;
  model_.hooks.closeWindow = nullptr;
  model_.hooks.editPictureSettings = nullptr;
}

// In the user's data folder, as the IDE's: a copy run with other settings
// (another user, another installation) is another program's.
QString ControlWindow::ServerName() { return QString::fromLocal8Bit(kx::GetUserDataDir() + "icd.instance"); }

// The program's "registered window message": another copy that connects
// brings this window to the front.
void ControlWindow::Listen(const QString& name) {
  // Connected before listen(), so that no early caller is missed. The connection itself is the
  // whole message: nothing is read, and the sockets are dropped at once.
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) socket->disconnectFromServer();
    // Without the minimized flag removed, show() would leave a minimized window minimized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
  });
  // Listening fails while the name is taken, by a running copy or by a socket left behind after a
  // crash. The probe tells them apart: if something answers within 200 ms, this copy goes on
  // without listening, and the probe has already brought the other window to the front. If nothing
  // answers, the leftover name is removed and listening is tried once more.
  if (server_->listen(name)) return;
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(200)) return;  // another copy answers it
  QLocalServer::removeServer(name);
  server_->listen(name);
}

// Null for a Control that has no push button, such as the target type group.
QPushButton* ControlWindow::button(Control control) const { return buttons_[size_t(control)]; }
QRadioButton* ControlWindow::targetType(int item) const { return targetTypes_[size_t(item)]; }

void ControlWindow::FillRecentMenu() {
  // Clearing deletes the actions that the menu made the last time, and their connections with
  // them.
  recentMenu_->clear();
  for (size_t i = 0; i < model_.RecentFiles().Count(); ++i) {
    const QString file = Latin1(model_.RecentFiles().Item(i));
    QAction* action = recentMenu_->addAction(file);
    action->setObjectName("recent" + QString::number(i));
    // The file name travels with the action, so a later change of the recent list cannot make an
    // entry start another file.
    action->setData(file);
    connect(action, &QAction::triggered, this,
            [this, action] { model_.DownloadRecent(Bytes(action->data().toString())); });
  }
}

// Copies the complete state from the model and can be called at any time after construction. It
// must not start actions of its own: the setters used here do not emit the clicked signals that
// the handlers hang on.
void ControlWindow::Refresh() {
  setWindowTitle(Latin1(model_.Caption()));
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]) buttons_[i]->setEnabled(model_.Enabled(Control(i)));
  targetTypes_[0]->parentWidget()->setEnabled(model_.Enabled(Control::rbtargettype));
  targetTypes_[size_t(model_.TargetTypeItem())]->setChecked(true);
  buttons_[size_t(Control::runprogram)]->setText(model_.RunProgramCaption());
  for (size_t i = 0; i < panels_.size(); ++i) panels_[i]->setText(Latin1(model_.PanelText(Panel(i))));
  // "PIC16F877A: download completed" is read whole.
  QLabel* status = panels_[size_t(Panel::Status)];
  // Widths are worked out again from the base widths at each call, so a short text gives the room
  // back. A status text needing 190 sets this panel to 190, which is 70 above its base of 120.
  status->setMinimumWidth(std::max(kPanelWidths[size_t(Panel::Status)], status->sizeHint().width()));
  // The model's panel gives up what the status takes beyond its own width,
  // but never its text: the window widens instead.
  QLabel* unit = panels_[size_t(Panel::ICDType)];
  // Continuing with 190: the model panel's minimum falls from 250 to 180, and the total stays the
  // same. If its own text needs 210, it keeps 210 and the total grows by 30.
  unit->setMinimumWidth(std::max(unit->sizeHint().width(),
                                 kPanelWidths[size_t(Panel::ICDType)] -
                                     (status->minimumWidth() - kPanelWidths[size_t(Panel::Status)])));
  // With the base widths this comes to 615 for five panels and 40 for the gaps, 655 in all. The
  // window is only ever widened here; it does not shrink when the texts get shorter.
  int needed = 0;
  for (QLabel* panel : panels_) needed += panel->minimumWidth() + kPanelGap;
  if (width() < needed) resize(needed, height());
  const QString picture = Latin1(model_.Picture());
  // Refresh runs at each change of the model, so the file is loaded only when its name changes.
  // The label and the panel take the picture's size. A file that cannot be loaded leaves the
  // former picture in place and is not tried again until the name changes.
  if (picture != shownPicture_) {
    QPixmap pixmap;
    if (pixmap.load(picture)) {
      image1_->setPixmap(pixmap);
      image1_->resize(pixmap.size());
      panel1_->setMinimumSize(pixmap.size());
    }
    shownPicture_ = picture;
  }
  fwlabel_->setText(Latin1(model_.MessageLabel()));
  fwlabel_->setVisible(model_.MessageVisible());
  // The position counts from the panel's corner, as the label is a child of the panel.
  fwlabel_->move(model_.MessageX(), model_.MessageY());
  fwlabel_->adjustSize();
  // The picture label is a sibling and could otherwise cover the message.
  fwlabel_->raise();
  // A move comes back through moveEvent to the model's Moved(). The comparison stops the two from
  // answering each other once the window stands where the model says.
  if (pos() != QPoint(model_.Left(), model_.Top())) move(model_.Left(), model_.Top());
}

// Closing by the user and by the model's closeWindow hook both pass here. FormClose() runs only
// after CanClose() has agreed, so a refused close leaves the model as it was before FormClose().
void ControlWindow::closeEvent(QCloseEvent* event) {
  if (!model_.CanClose()) {
    event->ignore();
    return;
  }
  model_.FormClose();
  event->accept();
}

void ControlWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // pos() counts the window frame in, as move() in Refresh does. The event's own position leaves
  // the frame out, and storing it would shift the window by the frame's size each time.
  model_.Moved(pos().x(), pos().y());
}

bool ControlWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == image1_ || watched == panel1_) && event->type() == QEvent::MouseButtonDblClick) {
    // The double click does the same as Configure in the context menu. Returning true ends the
    // event here, so it does not travel on from the picture to the panel and open the settings
    // twice.
    Guarded([this] { model_.ConfigureClick(); });
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace icdui
