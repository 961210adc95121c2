/*
 * Builds the IDE's main window and runs it from start to close. The constructor makes the widgets,
 * docks and handlers, loadenv fills them from the settings file and reopens files, the first show
 * runs FormShow, and closeEvent asks about unsaved documents and then stores the session. One
 * shared editor widget serves the file tabs, except for documents that bring a widget of their
 * own. session_ carries the stored values from loadenv to FormClose, while closed_, bulkOpening_
 * and suppressFileSync_ hold handlers back at times when they must not act. Optional parts hang in
 * features_ as callbacks that may be empty.
 */
#include "teskmain.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dock_forms.h"
#include "document_dialogs.h"
#include "document_widget.h"
#include "editor_settings.h"
#include "editor_window.h"
#include "file_viewers.h"
#include "ide_editor_setup.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "memo_widget.h"
#include "output_form.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "preview_printer.h"
#include "ribbon.h"
#include "single_instance.h"
#include "small_controls.h"
#include "styler.h"
#include "tab_bar.h"
#include "tesk_desktops.h"
#include "tesk_hooks.h"
#include "tesk_ribbon.h"
#include "teskdll.h"
#include "teskhelp.h"
#include "text_documents.h"
#include "utility.h"

namespace shell_qt {

namespace {

void Checkpoint(const char* text) { shell::Trace().Checkpoint(text); }

bool ProgramExists(const std::string& folder, const std::string& name) {
  return plat::FindPathIgnoringCase(plat::JoinPath(folder, name)).has_value();
}

// A small glyph for a status-bar button whose action has no themed icon.
QIcon GlyphIcon(const QString& glyph) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(40, 70, 140));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
  return QIcon(pixmap);
}

QSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1024, 768);
}

// The list is a local static, so it exists from its first use on, even when AddFeature is called
// while another file's globals are still being set up.
std::vector<std::pair<std::string, FeatureInstaller>>& Installers() {
  static std::vector<std::pair<std::string, FeatureInstaller>> installers;
  return installers;
}

void InstallFeatures(Tfteskmain& main) {
  for (const auto& [name, install] : Installers()) install(main);
}

}  // namespace

// A name that is already known gets the new installer in its old place, so the order of
// installation stays that of the first registrations. The constructor runs the list once, so a
// feature added later misses a window that already exists.
void AddFeature(const std::string& name, FeatureInstaller install) {
  for (auto& [known, installer] : Installers())
    if (known == name) {
      installer = std::move(install);
      return;
    }
  Installers().emplace_back(name, std::move(install));
}

// The order of the steps matters. The actions exist before the status bar, whose buttons look them
// up, and the output and debug forms exist before the loop that connects them to layout_. The
// features are installed after the window's own handlers, and the stored ribbon page is chosen
// only once the pages are built.
Tfteskmain::Tfteskmain(const shell::CommandLine& commandLine) : commandLine_(commandLine) {
  setObjectName("fteskmain");
  setWindowTitle("TESK");
  // The hand-over check ran before this window exists: only the IDE that
  // goes on running clears the settings.
  if (commandLine_.clearSettings) {
    ::unlink(kx::GetSettingsFileName().c_str());
    ::unlink(kx::GetDesktopsFileName().c_str());
  }
  hasDeviceEditor_ = ProgramExists(kx::GetUtilDir(), "morvane");
  BuildActions();

  auto* top = new QWidget(this);
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(0);
  menus_ = new QMenuBar(top);
  ribbon_ = new Ribbon(top);
  topLayout->addWidget(menus_);
  topLayout->addWidget(ribbon_);
  setMenuWidget(top);
  menus_->hide();
  ribbon_->SetCurrentPage(0);

  closing_ = false;
  // Stays set until the constructor is nearly done, so that an activation of the half-built window
  // starts no check of files on disk.
  suppressFileSync_ = true;
  kx::SetDeviceFile(kx::GetDeviceFileName(true));  // the device file of no particular family
  documents_.Fallback = this;
  documents_.ActiveForm = [this]() -> editor::IactiveHelpers* { return this; };
  kx::SetHelpFilePair("vixc", 20000, "tesk");
  BuildEditorArea();
  BuildStatusBar();
  BuildCompilerBox();
  Checkpoint("MC");
  Checkpoint("MD");
  Checkpoint("MG");
  output_ = new TOutputForm(this);
  debug_ = DebugHooks().CreateDebugForm ? DebugHooks().CreateDebugForm(*this) : CreateDebugForm(this);
  layout_ = std::make_unique<DockLayout>(*this, [this] { return DockForms(); });
  for (TDockForm* form : std::initializer_list<TDockForm*>{output_, debug_}) {
    // Hidden before the connections are made, so this first hiding does not reach layout_.
    form->hide();
    connect(form, &QDockWidget::visibilityChanged, this, [this] { layout_->RefreshPanelClients(); });
    connect(form, &QDockWidget::dockLocationChanged, this, [this] { layout_->RefreshPanelClients(); });
  }
  connect(output_, &QDockWidget::visibilityChanged, this, [this] { SyncOutputAction(); });
  setDockNestingEnabled(true);
  BuildMenus();
  BuildRibbonPages();
  BuildDesktops();
  InstallHandlers();
  InstallDocumentHandlers();
  InstallFileHandlers();
  InstallEditorWindowHandlers();
  InstallEditorEvents();
  InstallFeatures(*this);
  InstallToolbarForm();
  // An event filter on the application sees the events of its other windows and widgets too; the
  // destructor takes it off again.
  qApp->installEventFilter(this);

  plat::IniFile settings(kx::GetSettingsFileName());
  ribbon_->SetCurrentPage(int(settings.ReadInteger("teskform", "menupage", shell::kDefaultRibbonPage)));
  suppressFileSync_ = false;
  statusBar()->setFixedHeight(24);
  RunUserTools(kIdeStartTools);
}

// The panels and forms are child widgets, which the base class deletes after this class's members
// are gone; their signals must be cut first, or a last visibilityChanged would run a lambda on a
// dead layout_. The tab handler goes before the documents close, so that no closing tab activates
// its neighbour. The hooks are emptied last because some of them capture this window.
Tfteskmain::~Tfteskmain() {
  qApp->removeEventFilter(this);
  for (QDockWidget* panel : toolPanels_) panel->disconnect(this);
  for (QObject* form : {static_cast<QObject*>(output_), static_cast<QObject*>(debug_)}) form->disconnect(this);
  if (tabs_) tabs_->OnChange = nullptr;
  while (documents_.Count() > 0) editor::CloseDocument(documents_.GetItem(documents_.Count() - 1), documents_);
  editor::Hooks() = {};
}

void Tfteskmain::BuildEditorArea() {
  styler_ = std::make_unique<editor::TAdvCustomMemoStyler>(editor::CreateCStyler());
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  fileTabs_ = new QTabBar(central);
  fileTabs_->setObjectName("FileTabs");
  fileTabs_->setTabsClosable(true);
  fileTabs_->setDocumentMode(true);
  fileTabs_->setExpanding(false);
  editor_ = new editor_qt::MemoWidget(central);
  layout->addWidget(fileTabs_);
  layout->addWidget(editor_);
  BuildEditorRow(central);
  tabs_ = std::make_unique<editor_qt::TabBarAdapter>(*fileTabs_);
  tabs_->OnChange = [this](int index) { TabChanged(index); };
  // The editor shows while the file tabs hold a tab whose document has no
  // widget of its own.
  editor_->hide();
  // The editor is the context object, so this connection ends with the editor that the handler
  // shows and hides.
  connect(fileTabs_, &QTabBar::currentChanged, editor_, [this] { ShowDocumentWidget(); });
  editor_qt::ConfigureLikeTheIde(editor_->Control());
  // styler_ keeps the ownership; the control is handed the bare pointer.
  editor_->Control().SetSyntaxStyles(styler_.get());
}

// The current document's own widget (a HEX grid) takes the editor's place.
void Tfteskmain::ShowDocumentWidget() {
  // The cast gives null both for no document and for one without a widget of its own, so the
  // shared editor is the fallback for either.
  auto* current = dynamic_cast<editor_qt::IDocumentWidget*>(GetActiveEditorFile());
  QWidget* shown = current ? current->DocumentWidget() : nullptr;
  auto* area = static_cast<QVBoxLayout*>(editor_->parentWidget()->layout());
  for (int i = 0; i < documents_.Count(); ++i)
    if (auto* own = dynamic_cast<editor_qt::IDocumentWidget*>(documents_.GetItem(i))) {
      QWidget* widget = own->DocumentWidget();
      // A widget seen for the first time is placed in the layout right after the editor, which
      // also makes it a child of the same parent; later calls find it there and only switch its
      // visibility.
      if (widget->parentWidget() != editor_->parentWidget()) area->insertWidget(area->indexOf(editor_) + 1, widget);
      widget->setVisible(widget == shown);
    }
  // With no tabs neither the editor nor another widget shows, and the area stays empty.
  editor_->setVisible(fileTabs_->count() > 0 && !shown);
}

void Tfteskmain::InstallDocumentHandlers() {
  editor::Hooks().DebuggerActive = [] { return shell::DebuggerEnabled(); };
  // Gives -1 while no compiler code is known.
  editor::Hooks().CompilerFamily = [this] {
    const std::string code = SelectedCompilerCode();
    return code.empty() ? -1 : int(kx::FamilyIndexOf(code));
  };
  editor_qt::InstallDocumentHooks(this);
  editor_qt::InstallPreviewPrinter(this);
  // The list of viewers lives outside the window, so a second window finds it filled and must not
  // register them twice.
  if (editor::FileViewers().empty()) editor::RegisterEditorFileViewers();
  connect(fileTabs_, &QTabBar::tabCloseRequested, this, [this](int index) {
    // The document closes only after the save question has been answered in favour; a tab without
    // a document is left alone.
    if (editor::TeditorfileBase* d = tabs_->Tag(index); d && QuerySaveDocument(*d)) CloseDocument(d);
  });
}

void Tfteskmain::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  statusToolPanel_ = new QWidget(bar);
  const shell::StatusToolPanel layout = shell::LayoutStatusToolPanel();
  for (const shell::StatusToolButton& b : layout.buttons) {
    // An entry without an action name gets no button.
    if (!*b.action) continue;
    auto* button = new QToolButton(statusToolPanel_);
    button->setObjectName(QString("status_") + b.action);
    button->setDefaultAction(Action(b.action));
    if (Action(b.action)->icon().isNull()) {
      static const std::map<std::string, QString> glyphs = {{"ActionEditGotoLine", "G"},
                                                            {"ActionFileSave", "S"},
                                                            {"PlaybackAction", "\u25B6"},
                                                            {"RecordMacroAct", "\u25CF"},
                                                            {"StopAct", "\u25A0"}};
      // The icon goes to the action, not to the button, so other places that show the same action
      // get it too.
      Action(b.action)->setIcon(GlyphIcon(glyphs.at(b.action)));
    }
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setGeometry(b.x, 0, shell::kStatusButtonSide, shell::kStatusButtonSide);
  }
  statusToolPanel_->setFixedSize(layout.width, shell::kStatusButtonSide);
  for (int i = 0; i < shell::kStatusPanelCount; ++i) {
    auto* panel = new QLabel(bar);
    panel->setToolTip(shell::kStatusPanelHints[i]);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // The first panel holds the buttons and has no text of its own, which is why the texts below
    // start at panel 1.
    if (i == 0) {
      auto* layout0 = new QHBoxLayout(panel);
      layout0->setContentsMargins(0, 1, 0, 1);
      layout0->addWidget(statusToolPanel_);
    }
    panel->setTextFormat(Qt::PlainText);
    bar->addWidget(panel);
    statusPanels_.push_back(panel);
  }
  LayoutStatusBar();
}

void Tfteskmain::LayoutStatusBar() {
  shell::StatusWidths widths = shell::kStatusPanelFormWidths;
  // The first width is the real one of the button panel, once it exists; the others are widened
  // until their longest text fits. The project's link state goes into the layout as well, so
  // ShowProject calls this again after a change of project.
  widths[0] = statusToolPanel_ ? statusToolPanel_->width() : widths[0];
  for (size_t i = 1; i < widths.size(); ++i)
    widths[i] = std::max(widths[i], shell_qt::FramedTextWidth(*statusPanels_[i], shell::kStatusPanelLongestTexts[i]));
  const shell::StatusWidths laid = shell::LayoutStatusBar(width(), widths, project_.ProjectLinked);
  for (int i = 0; i < shell::kStatusPanelCount; ++i)
    statusPanels_[size_t(i)]->setFixedWidth(std::max(2, laid[size_t(i)]));
}

// The status bar's texts of the active document.
void Tfteskmain::RefreshStatusTexts() {
  editor::TeditorfileBase* d = GetActiveEditorFile();
  const editor::MemoControl& c = editor_->Control();
  // The control counts lines and columns from 0 and the panel from 1, so the start of a file reads
  // "1:1". The order here is that of the panels: texts[0] belongs to panel 1.
  const QString texts[] = {d ? QString("%1:%2").arg(c.CurY() + 1).arg(c.CurX() + 1) : QString(),
                           editor::EditModeText(d, c.OverwriteMode),
                           shell::CapsLockText(capsLock_),
                           d && d->IsModified() ? "Modified" : "",
                           QString::fromLocal8Bit(shell::ProjectStatusText(project_).c_str()),
                           "",
                           d ? QString::fromLocal8Bit(d->FullName.c_str()) : QString()};
  // Setting a label's text can cause a new layout and repaint, so unchanged texts are skipped.
  for (int i = 1; i < shell::kStatusPanelCount; ++i)
    if (statusPanels_[size_t(i)]->text() != texts[i - 1]) statusPanels_[size_t(i)]->setText(texts[i - 1]);
}

void Tfteskmain::BuildCompilerBox() {
  compilerBox_ = new QComboBox(this);
  compilerBox_->setObjectName("CompilerBox");
  compilers_ = shell::AvailableCompilers(
      [](const std::string& code) { return plat::FileExists(kx::CompilerLibraryPath(code)); });
  // The box gets its items in the order of compilers_, so an item's index is also the index into
  // that list; GetSelectedCompiler relies on it.
  for (const shell::CompilerChoice& c : compilers_) compilerBox_->addItem(QString::fromLatin1(c.caption.c_str()));
  SelectCompilerCode(shell::kDefaultCompiler);
}

// When the wanted compiler is not installed, the selection may fall on another one, and the debug
// output says so. An item of -1 leaves the box without a selection.
void Tfteskmain::SelectCompilerCode(const std::string& code) {
  const int item = shell::SelectCompilerItem(compilers_, code);
  if (item >= 0 && !plat::EqualsIgnoreCase(compilers_[size_t(item)].code, code))
    plat::DebugOutput("tesk: compiler " + code + " is not installed; " + compilers_[size_t(item)].code + " selected");
  compilerBox_->setCurrentIndex(item);
}

// Turns the box's item into an index of the full compiler table. The two differ as soon as a
// compiler in the table is not installed and so has no item.
int Tfteskmain::GetSelectedCompiler() const {
  const int item = compilerBox_->currentIndex();
  return item < 0 ? kx::kNoCompilerLibrary : compilers_[size_t(item)].tableIndex;
}

std::string Tfteskmain::SelectedCompilerCode() const {
  const int index = GetSelectedCompiler();
  // Without a usable selection the code stored in the session is given instead.
  return index >= 0 && index < kx::kCompilerLibraryCount ? kx::CompilerTable()[size_t(index)].code : session_.compiler;
}

void Tfteskmain::SelectCompilerByName(const std::string& code) {
  for (int i = 0; i < compilerBox_->count(); ++i)
    if (const std::string text = compilerBox_->itemText(i).toStdString(); text.substr(0, text.find(' ')) == code) {
      compilerBox_->setCurrentIndex(i);
      return;
    }
}

bool Tfteskmain::CheckDebugBuild(bool showError) {
  // Without the feature the answer is false, as for a build that does not pass.
  return features_.CheckDebugBuild && features_.CheckDebugBuild(showError);
}

void Tfteskmain::AddToolPanel(QDockWidget& panel) {
  addDockWidget(Qt::LeftDockWidgetArea, &panel);
  panel.hide();
  // Kept in a list so that the destructor can cut the panel's signals.
  toolPanels_.push_back(&panel);
}

// Passes a change of project on: first the panel widths, then the paths the documents use, and
// last the texts, which are read from project_.
void Tfteskmain::ShowProject() {
  LayoutStatusBar();
  documents_.ProjectPath = project_.BasePath();
  documents_.UnitFile = project_.MainFileName;
  RefreshStatusTexts();
}

bool Tfteskmain::SaveAll() {
  bool saved = true;
  for (int i = 0; i < documents_.Count(); ++i) {
    editor::TeditorfileBase* d = documents_.GetItem(i);
    // The call stands left of the &&, so the remaining documents are still saved after one has
    // failed, while the result stays false.
    if (d->IsModified()) saved = SaveDocument(*d) && saved;
  }
  return saved;
}

// ---- session restore

void Tfteskmain::loadenv() {
  // The window restores its state in steps that build on each other: the settings are read first,
  // then the editor styles are applied before a document shows, then the desktops are set up, and
  // only then are files opened. The instance server is made at the very start, and its receiver
  // opens files in this window.
  instance_ = new InstanceServer([this](const std::vector<std::string>& lines) { CommandLineReceived(lines); }, this);
  instance_->Listen(InstanceSocketPath());
  const QSize screen = ScreenSize();
  plat::IniFile settings(kx::GetSettingsFileName());
  if (!settings.LoadError().empty()) kx::ShowErrorDialog(settings.LoadError());
  session_ = shell::ReadSession(settings, screen.width(), screen.height(), kx::GetInstallDir());
  menuScheme_ = shell::MenuScheme(session_.classicMenus);
  SelectCompilerCode(session_.compiler);
  project_.IncludePath = session_.includes;
  Checkpoint("ME");
  // The IDE's places bar on the desktop while it runs (the user's own alone again at its end).
  if (features_.PlacesBar) features_.PlacesBar(false);
  // The stored editor settings (colours, font, active line) before any
  // document shows.
  editor::EditorSettings editorSettings;
  editorSettings.Load(settings, 45);
  std::vector<std::string> ignored = session_.ignored;
  // Both readers' lists of ignored values are joined, so the user gets one message instead of two.
  ignored.insert(ignored.end(), editorSettings.Ignored.begin(), editorSettings.Ignored.end());
  if (!ignored.empty()) kx::ShowErrorDialog(plat::IgnoredValuesMessage(settings.FileName(), ignored));
  ApplyEditorSettingsEverywhere(editorSettings);
  Checkpoint("MF");
  // The state object does not touch widgets itself, so ApplyState has to follow. A stored collapse
  // option makes the ribbon start collapsed.
  ribbon_->State().SetCollapseOption(session_.collapseMenu);
  actions_.SetChecked(shell::FindAction("MenuHide"), session_.collapseMenu);
  ribbon_->State().SetExpanded(!session_.collapseMenu);
  ribbon_->ApplyState();
  setGeometry(session_.window.left, session_.window.top, session_.window.width, session_.window.height);
  Checkpoint("LP");
  Checkpoint("fmtp");
  Checkpoint("So");
  plat::IniFile desktops(kx::GetDesktopsFileName());
  const bool firstRun = shell::IsFirstDesktopRun(settings, desktops, plat::FileExists(kx::GetDesktopsFileName()));
  InitDesktops(firstRun);
  Checkpoint("DfT");
  Checkpoint("Er");
  actions_.SetChecked(shell::FindAction("recallopenfilesaction"), session_.recallOpenFiles);
  actions_.SetChecked(shell::FindAction("iniuser"), session_.userIni);
  actions_.SetChecked(shell::FindAction("ActionOrderOpenFiles"), session_.orderOpenFiles);
  if (features_.LoadRecentLists) features_.LoadRecentLists(settings);
  RestoreFiles();
  // The stored folder may be gone by now; the current one is kept then.
  if (plat::DirectoryExists(session_.defaultDir)) plat::SetCurrentDirectory(session_.defaultDir);
  // Selected a second time because files and a project were opened in between; whatever they
  // chose, the stored compiler wins.
  SelectCompilerCode(session_.compiler);
  Checkpoint("mru");
  UpdateActions();
  if (features_.CheckInstallation) features_.CheckInstallation();
  Checkpoint("Eif");
}

void Tfteskmain::RestoreFiles() {
  // Files from the command line take the place of the stored session: its file list, project,
  // current tab and bookmarks below are not used then.
  if (!commandLine_.files.empty()) {
    for (const std::string& file : shell::ProjectsFirst(commandLine_.files)) OpenFileByType(file);
    return;
  }
  if (!session_.recallOpenFiles) return;
  bool all = true;
  for (const std::string& file : session_.openFiles)
    if (!(all = OpenFileByType(file) != nullptr)) break;
  // Only the folder is tested, not the file itself; a name without a folder passes.
  auto folderFits = [](const std::string& name) {
    return plat::FolderOf(name).empty() || plat::DirectoryExists(plat::FolderOf(name));
  };
  if (all && !session_.projectFile.empty() && folderFits(session_.projectFile)) {
    SetProject(session_.projectFile);
    if (!session_.unitFile.empty() && folderFits(session_.unitFile) && features_.SetMainFile)
      features_.SetMainFile(session_.unitFile);
  }
  int current = 0;
  // Without a match the first tab is chosen.
  for (int i = 0; i < fileTabs_->count(); ++i)
    if (editor::TeditorfileBase* d = tabs_->Tag(i);
        d && !session_.currentFile.empty() && plat::EqualsIgnoreCase(d->FullName, session_.currentFile))
      current = i;
  if (fileTabs_->count() > 0) {
    // The tab bar gives no signal when the index is already current, so TabChanged is called
    // directly to make sure the document is activated.
    fileTabs_->setCurrentIndex(current);
    TabChanged(current);
  }
  // A tab bar not yet shown leaves its new height unannounced to the layout,
  // which would keep the empty row's: it is announced here.
  fileTabs_->updateGeometry();
  plat::IniFile settings(kx::GetSettingsFileName());
  for (int i = 0; i < documents_.Count(); ++i)
    if (auto* marks = dynamic_cast<editor::IBookmarks*>(documents_.GetItem(i))) marks->LoadBookmarks(settings);
}

void Tfteskmain::ShowAsStored() {
  switch (session_.window.state) {
    case shell::kWindowMaximised: showMaximized(); break;
    case shell::kWindowMinimised: showMinimized(); break;
    default: show(); break;
  }
}

void Tfteskmain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Windows get show events again, for example when they are restored; the flag is set before the
  // call so that FormShow runs once.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void Tfteskmain::FormShow() {
  Checkpoint("FS");
  // The layout stored without a desktop's name, when the file has one: the
  // defaults of its missing sections would undo the desktop the start loaded.
  plat::IniFile desktops(kx::GetDesktopsFileName());
  if (desktops.SectionExists("OutputForm") || desktops.SectionExists("fteskdebug")) desktops_->LoadLayout(desktops, "");
  if (features_.StartUpdateTool) features_.StartUpdateTool();
  UpdateActions();
  Checkpoint("Emfs");
}

// ---- files

void Tfteskmain::CommandLineReceived(const std::vector<std::string>& lines) {
  // The list may be empty, when the second start had no arguments; the window then only comes to
  // the front.
  for (const std::string& line : lines) OpenFileByType(line);
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void Tfteskmain::TabChanged(int index) {
  editor::TeditorfileBase* d = index >= 0 ? tabs_->Tag(index) : nullptr;
  // Nothing is activated while many files open at once or after the window has closed its session.
  if (!d || closed_ || bulkOpening_) return;
  // The flag marks an activation that began at the tab bar and holds just for this call.
  d->ActivatingFromTab = true;
  editor::ActivateEditorFile(*d);
  d->ActivatingFromTab = false;
}

editor::TeditorfileBase* Tfteskmain::GetActiveEditorFile() {
  return fileTabs_->currentIndex() >= 0 ? tabs_->Tag(fileTabs_->currentIndex()) : nullptr;
}

bool Tfteskmain::KeepActiveEditor() {
  QWidget* focus = QApplication::focusWidget();
  // True also while the focus is in the ribbon, so a click on a tool there does not count as
  // leaving the editor.
  return !focus || ribbon_->isAncestorOf(focus);
}

void Tfteskmain::FileSyncNow() {
  // An activation while a reload question is open asks nothing more.
  if (fileSyncing_) return;
  fileSyncing_ = true;
  for (int i = 0; i < documents_.Count(); ++i) editor::CheckFileChangedOnDisk(*documents_.GetItem(i));
  fileSyncing_ = false;
}

void Tfteskmain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !suppressFileSync_)
    QTimer::singleShot(0, this, [this] {
      if (!closed_) FileSyncNow();
    });
}

void Tfteskmain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // A resize can come before the constructor has made the layout.
  if (layout_) layout_->Panels().SetMainClientSize(width(), height());
  LayoutStatusBar();
}

// The user tools placed on an event of the IDE.
void Tfteskmain::RunUserTools(int event) {
  if (const auto& run = shell::ToolDialogs().RunUserToolForProject) run(event);
}

// ---- close

void Tfteskmain::closeEvent(QCloseEvent* event) {
  // A close event starts out accepted, so a further one after the session was stored passes
  // without asking or saving again.
  if (closed_) return;
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  if (features_.PlacesBar) features_.PlacesBar(true);
  event->accept();
  if (OnClosed) OnClosed();
}

// Stops the debugger first and then asks about each document until one is refused. closing_ stays
// true only when the close may go on.
bool Tfteskmain::FormCloseQuery() {
  closing_ = true;
  if (shell::DebuggerEnabled()) {
    if (shell::Hooks().DisableDebugger) shell::Hooks().DisableDebugger();
    if (shell::DebuggerEnabled()) {
      // A driver call is still in progress: the window closes once the
      // session has stopped.
      closing_ = false;
      // The same query runs again in 200 ms, and again after that, until the debugger is off.
      QTimer::singleShot(200, this, [this] { close(); });
      return false;
    }
  }
  bool allowed = true;
  for (int i = 0; i < documents_.Count() && allowed; ++i) allowed = QuerySaveDocument(*documents_.GetItem(i));
  closing_ = allowed;
  return allowed;
}

void Tfteskmain::FormClose() {
  session_.window.state = isMaximized()   ? shell::kWindowMaximised
                          : isMinimized() ? shell::kWindowMinimised
                                          : shell::kWindowNormal;
  // A maximised or minimised window keeps the stored position and size, so the session does not
  // lose its normal place.
  if (session_.window.state == shell::kWindowNormal) {
    const QRect g = geometry();
    session_.window.top = g.top();
    session_.window.left = g.left();
    session_.window.width = g.width();
    session_.window.height = g.height();
  }
  session_.ribbonPage = ribbon_->CurrentPage();
  session_.collapseMenu = actions_.State(shell::FindAction("MenuHide")).checked;
  session_.recallOpenFiles = actions_.State(shell::FindAction("recallopenfilesaction")).checked;
  session_.orderOpenFiles = actions_.State(shell::FindAction("ActionOrderOpenFiles")).checked;
  session_.userIni = actions_.State(shell::FindAction("iniuser")).checked;
  const int compiler = GetSelectedCompiler();
  if (compiler >= 0 && compiler < kx::kCompilerLibraryCount)
    session_.compiler = kx::CompilerTable()[size_t(compiler % 128)].code;
  editor::TeditorfileBase* current = GetActiveEditorFile();
  session_.currentFile = current ? current->FullName : "";
  session_.defaultDir = plat::CurrentDirectory();
  session_.projectFile = project_.BasePath();
  // With the folder "/p/" and the main file "main" this stores "/p/main.?"; the folder test in
  // RestoreFiles looks at "/p/" only and so accepts it.
  session_.unitFile = project_.IsOpen() ? project_.ProjectDir + project_.MainFileName + ".?" : "";
  SaveOpenedFiles(false);

  shell::SaveEnvParts parts;
  for (int i = 0; i < documents_.Count(); ++i) {
    editor::TeditorfileBase* d = documents_.GetItem(i);
    shell::OpenFileEntry entry{d->FullName, {}};
    if (auto* marks = dynamic_cast<editor::IBookmarks*>(d))
      entry.saveBookmarks = [marks](plat::IniFile& ini) { marks->SaveBookmarks(ini); };
    parts.documents.push_back(entry);
  }
  parts.saveReopenFiles = features_.SaveRecentLists;
  parts.saveLastDesktop = [this] { SaveDesktop(shell::kLastDesktop); };
  parts.afterClose = [this] {
    try {
      plat::IniFile ini(kx::GetSettingsFileName());
      if (features_.Navigator) features_.Navigator->SaveProjectList(ini);
    } catch (const std::exception& e) {  // the settings' own write has said why
      plat::DebugOutput(std::string("tesk: ") + e.what());
    }
    RunUserTools(kIdeExitTools);
  };
  plat::IniFile settings(kx::GetSettingsFileName());
  std::string error;
  // A failure is shown to the user but does not stop the close.
  if (!shell::SaveEnv(settings, session_, parts, error)) kx::ShowErrorDialog(error);
  // Set before the documents go, together with the removal of the handlers: each closing moves the
  // current tab, and TabChanged would otherwise activate documents that are about to close
  // themselves.
  closed_ = true;
  tabs_->OnChange = nullptr;
  editor_->Control().OnChange = nullptr;
  while (documents_.Count() > 0) editor::CloseDocument(documents_.GetItem(documents_.Count() - 1), documents_);
}

}  // namespace shell_qt
