// The main window under a real X server with a window manager: what an
// offscreen window cannot show (stacking, real pointer input, grabs).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QInputDialog>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QWindow>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "doc_description.h"
#include "dock_forms.h"
#include "help_window.h"
#include "kx_dirs.h"
#include "probed_run.h"
#include "qt_services.h"
#include "ribbon.h"
#include "scripted_dialogs.h"
#include "snapshot_dialog.h"
#include "tesk_ribbon.h"
#include "temp_dir.h"
#include "tesk_features.h"
#include "teskdll.h"
#include "teskmain.h"
#include "window_fixture.h"
#include "x_session.h"

namespace {

// Qt's warnings of the docking calls, which name a window put nowhere.
std::vector<std::string>& DockWarnings() {
  static std::vector<std::string> warnings;
  return warnings;
}
void NoteWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && text.contains("DockWidget")) DockWarnings().push_back(text.toStdString());
}

// One server and application for the whole program (each test case runs in
// a program of its own; the server ends with it); null when the programs
// are missing.
QApplication* App(std::string& error) {
  static testsupport::XSession session;
  static QApplication* app = nullptr;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (session.Start()) {
      static int argc = 1;
      static char name[] = "tesk";
      static char* argv[] = {name, nullptr};
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      qInstallMessageHandler(NoteWarning);
      app = new QApplication(argc, argv);
      tesk::InstallFeatures();  // the real Debug window and tool dialogs, as tesk has them
    } else {
      failure = session.Error();
    }
  }
  error = failure;
  return app;
}

class WmWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!App(error)) GTEST_SKIP() << error;
    shelltest::MakeInstallation(dir);
    StartWindow();
  }
  // Starts the IDE's window as tesk does (the first start's notes answered).
  void StartWindow() {
    {
      testsupport::ScriptedDialogs startup;
      window = std::make_unique<shell_qt::Tfteskmain>(shell::ParseCommandLine({}));
      window->loadenv();
      window->ShowAsStored();
    }
    kxui::InstallQtServices();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QTest::qWait(200);
  }
  // Closes the window (the layout is kept as the last desktop) and starts it again.
  void Restart() {
    ASSERT_TRUE(window->close());
    window.reset();
    QTest::qWait(100);
    StartWindow();
  }
  void TearDown() override {
    window.reset();
    kx::UnloadCompilerLibrary();
    kx::ResetDirs();
  }

  // Real pointer input through the server, at a point of a widget.
  void Click(QWidget& widget, QPoint at) {
    const QPoint p = widget.mapToGlobal(at);
    testsupport::RunXTool({"xdotool", "mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
  }
  // Where a window stands in the manager's stacking, bottom 0; -1 when not listed.
  // The window's place in the manager's stacking, from the bottom; -1 not
  // there. The native window is asked of the window handle: a window whose
  // flags changed (a help window leaving a dialog that stays on top) has a
  // new one that the widget's own id does not follow.
  int StackPlace(QWidget& w) {
    const std::vector<unsigned long> order = testsupport::XStacking();
    const WId id = w.windowHandle() ? w.windowHandle()->winId() : w.winId();
    const auto it = std::find(order.begin(), order.end(), static_cast<unsigned long>(id));
    return it == order.end() ? -1 : int(it - order.begin());
  }
  // A floating side-by-side host with the Output and Debug windows.
  shell_qt::TFloatingDockHost& SideBySideHost() {
    auto* host = new shell_qt::TFloatingDockHost(shell::HostKind::SideBySide, 2, *window);
    host->setGeometry(window->geometry().center().x() - 300, window->geometry().center().y() - 150, 600, 300);
    host->Dock(window->OutputForm(), nullptr, shell::kZoneNone);
    host->Dock(window->DebugForm(), nullptr, shell::kZoneRight);
    window->OutputForm().show();
    window->DebugForm().show();
    host->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
    QTest::qWait(300);
    return *host;
  }

  testsupport::TempDir dir;
  std::unique_ptr<shell_qt::Tfteskmain> window;
};

// A question opened while a floating host stays on top opens in front of
// it; once answered, the host stays on top again.
TEST_F(WmWindowTest, ModalDialogsOpenInFrontOfAFloatingHost) {
  shell_qt::TFloatingDockHost& host = SideBySideHost();
  int dialogPlace = -2, hostPlace = -2;
  bool asked = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || asked) return;
    asked = true;
    QTest::qWait(400);  // the manager stacks the new window
    dialogPlace = StackPlace(*dialog);
    hostPlace = StackPlace(host);
    dialog->reject();
  });
  watch.start(50);
  window->Action("SaveDeskTopAction")->trigger();
  ASSERT_TRUE(asked) << "the desktop name was asked for";
  EXPECT_GE(hostPlace, 0);
  EXPECT_GT(dialogPlace, hostPlace) << "the question stands in front of the host";
  EXPECT_TRUE(host.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

// The desktop name dialog leaves its whole title to the window manager's
// frame: as wide as the title in bold beside the frame's buttons.
TEST_F(WmWindowTest, TheDesktopNameDialogShowsItsWholeTitle) {
  QString title;
  int width = 0, wanted = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || !title.isEmpty()) return;
    QTest::qWait(300);
    title = dialog->windowTitle();
    QFont bold = dialog->font();
    bold.setBold(true);
    width = dialog->frameGeometry().width();
    wanted = QFontMetrics(bold).horizontalAdvance(title) + 120;
    dialog->reject();
  });
  watch.start(50);
  window->Action("SaveDeskTopAction")->trigger();
  EXPECT_EQ(title, "Enter Desktop Name");
  EXPECT_GE(width, wanted);
}

// A side-by-side host around the floating Debug window comes back after a
// restart with both windows, the Debug window too once it shows.
TEST_F(WmWindowTest, ASideBySideHostComesBackWhole) {
  shell_qt::TFloatingDockHost& host = SideBySideHost();
  EXPECT_EQ(host.windowTitle(), "Output, Debug");
  window->SaveDesktop("Mine");
  window->LoadDesktop("Mine");  // the host in force is the one the desktop names
  QTest::qWait(300);
  ASSERT_EQ(shell_qt::FloatingHostOf(window->OutputForm()), &host);
  EXPECT_EQ(shell_qt::FloatingHostOf(window->DebugForm()), &host);
  EXPECT_EQ(host.windowTitle(), "Output, Debug");
  Restart();
  shell_qt::ShowDockForm(window->DebugForm());
  QTest::qWait(300);
  shell_qt::TFloatingDockHost* again = shell_qt::FloatingHostOf(window->OutputForm());
  ASSERT_TRUE(again);
  EXPECT_EQ(shell_qt::FloatingHostOf(window->DebugForm()), again);
  EXPECT_TRUE(window->DebugForm().isVisible());
  EXPECT_EQ(again->windowTitle(), "Output, Debug");
  EXPECT_EQ(DockWarnings(), std::vector<std::string>{});
}

// A desktop chosen in the desktop box by the mouse: the drop-down closes
// and the window is drawn anew where it stood (the server's picture matches
// what the window draws), and the window answers the next click.
TEST_F(WmWindowTest, ChoosingADesktopInTheBoxLeavesTheWindowAnswering) {
  auto* box = window->findChild<QComboBox*>("DesktopList");
  ASSERT_TRUE(box);
  window->RibbonBar().SetCurrentPage(shell::kDebugPage);
  QTest::qWait(200);
  ASSERT_TRUE(box->isVisible());
  const int item = box->findText("Default Debugging");
  ASSERT_GE(item, 0);
  Click(*box, box->rect().center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 3000));
  QTest::qWait(300);
  QAbstractItemView& list = *box->view();
  const QRect dropDown = list.window()->geometry();
  Click(*list.viewport(), list.visualRect(box->model()->index(item, 0)).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->currentIndex() == item; }, 3000)) << "the desktop was chosen";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible(); }, 3000)) << "the drop-down closed";
  testsupport::RunXTool({"xdotool", "mousemove", "5", "600"});
  QTest::qWait(500);
  const QImage shown =
      QGuiApplication::primaryScreen()->grabWindow(0, dropDown.x(), dropDown.y(), dropDown.width(), dropDown.height())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
  const QImage drawn = window->grab(QRect(window->mapFromGlobal(dropDown.topLeft()), dropDown.size()))
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), drawn.size());
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != drawn.pixel(x, y);
  EXPECT_LT(differing, shown.width() * shown.height() / 10) << "the screen still shows the closed drop-down";
  Click(*box, box->rect().center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 3000)) << "the window answers a click";
  box->hidePopup();
}

// The file tab row comes back after a restart whichever tab was current:
// the first, one in the middle or the last, of two and of five files.
TEST_F(WmWindowTest, TheTabRowComesBackWhicheverTabWasCurrent) {
  for (const int files : {2, 5})
    for (const int current : {0, files / 2, files - 1}) {
      SCOPED_TRACE(std::to_string(current + 1) + " of " + std::to_string(files));
      ASSERT_TRUE(window->CloseAll1Click());
      for (int i = 0; i < files; ++i)
        window->OpenFileByType(dir.Write("work/f" + std::to_string(i) + ".c", "int x;\n"));
      window->FileTabs().setCurrentIndex(current);
      QTest::qWait(100);
      Restart();
      QTabBar& tabs = window->FileTabs();
      EXPECT_EQ(tabs.count(), files);
      EXPECT_TRUE(tabs.isVisible());
      EXPECT_GT(tabs.height(), 0);
      EXPECT_EQ(tabs.currentIndex(), current);
    }
}

// A session with three files, a side-by-side host (Output and Debug) and a
// saved desktop, closed; the real tesk started again without arguments on
// the same settings comes back with the same screen: the tab row with the
// three files, the host with both windows. Pictures of both screens:
// build/screens/tesk/restart_before.png and restart_after.png.
TEST_F(WmWindowTest, ARestartBringsBackTheSameScreen) {
  for (const char* name : {"one.c", "two.c", "three.c"})
    window->OpenFileByType(dir.Write(std::string("work/") + name, "int x;\n"));
  SideBySideHost();
  window->SaveDesktop("Mine");
  QTest::qWait(300);
  const QString screens = SUITE_BUILD_DIR "/screens/tesk";
  QDir().mkpath(screens);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(screens + "/restart_before.png"));
  ASSERT_EQ(window->FileTabs().count(), 3);
  ASSERT_TRUE(window->close());
  window.reset();
  QTest::qWait(200);

  setenv("PROGRAM_PROBE_SCREEN", (screens + "/restart_after.png").toLocal8Bit().constData(), 1);
  const testsupport::ProbedRun run = testsupport::RunProbed({SUITE_ROOT_DIR "/tesk"}, {"=fteskmain"}, dir.MakeDir("run"));
  unsetenv("PROGRAM_PROBE_SCREEN");
  std::string log;
  for (const std::string& line : run.events) log += line + "\n";
  EXPECT_TRUE(run.Has("tabs FileTabs 3")) << log;
  EXPECT_NE(log.find("\nopen ConjoinDockHost2 \"Output, Debug\"\n"), std::string::npos) << log;
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

// ---- Help from every dialog that offers it

// Counts the keys that reach a window.
class KeyCounter : public QObject {
 public:
  explicit KeyCounter(QWidget*& window) : window_(window) { qApp->installEventFilter(this); }
  ~KeyCounter() override { qApp->removeEventFilter(this); }
  int keys = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && widget && window_ && widget->window() == window_) ++keys;
    return false;
  }

 private:
  QWidget*& window_;
};

// A dialog's help button: the "?" in its corner or its button box's Help.
QAbstractButton* HelpButtonOf(QWidget& dialog) {
  if (auto* button = dialog.findChild<QAbstractButton*>(kxui::kHelpButtonName)) return button;
  for (auto* box : dialog.findChildren<QDialogButtonBox*>())
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QDialogButtonBox::HelpRole) return button;
  return nullptr;
}

// The shown window, other than the main window and the help window, that
// has a help button.
QWidget* ShownDialogWithHelp(QWidget& main) {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible() && HelpButtonOf(*modal))
    return modal;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &main && w->isVisible() && w->objectName() != "HelpWindow" && HelpButtonOf(*w)) return w;
  return nullptr;
}

struct HelpCase {
  const char* name;
  std::function<void(shell_qt::Tfteskmain&)> open;  // as a user opens the dialog
  const char* page;                                  // the title of its help page
};

void PrintTo(const HelpCase& help, std::ostream* out) { *out << help.name; }

std::function<void(shell_qt::Tfteskmain&)> Run(const char* action) {
  return [action](shell_qt::Tfteskmain& w) { shelltest::RunAction(w, action); };
}

// A project (main.c open) in an installation with the help pages and the
// device database, so that every dialog's command is enabled.
class HelpWmTest : public WmWindowTest, public ::testing::WithParamInterface<HelpCase> {
 protected:
  void SetUp() override {
    WmWindowTest::SetUp();
    if (!window) return;
    std::filesystem::copy(SUITE_ROOT_DIR "/help", kx::GetInstallDir() + "help", std::filesystem::copy_options::recursive);
    for (const char* file : {"devices4.dat", "fuses.txt", "ints.txt"})  // the part lists' descriptions too
      std::filesystem::copy_file(std::string(SUITE_ROOT_DIR "/") + file, kx::GetInstallDir() + file);
    dir.Write("work/main.c", "#device PIC16F54\nvoid main(void) {\n}\n");
    dir.Write("work/main.pjt",
              "[PROJECT]\nTarget=main.hex\nProcessor_Text=PIC16F54\n[Target Data]\nFileList=main.c\n");
    ASSERT_GE(window->OpenProject(dir / "work/main.pjt"), 0);
    ASSERT_TRUE(window->OpenFileByType(dir / "work/main.c"));
    QTest::qWait(200);
  }
  QTextBrowser* Help() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "HelpWindow" && w->isVisible()) return qobject_cast<QTextBrowser*>(w);
    return nullptr;
  }
  // The help window shows the page, mapped and stacked above `dialog`, and
  // has the keyboard: a key typed goes to it.
  void ExpectHelpInFront(QWidget& dialog, const char* how) {
    SCOPED_TRACE(how);
    QTextBrowser* help = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (help = Help()) != nullptr; }, 3000)) << "the help window shows";
    EXPECT_EQ(help->windowTitle().toStdString(), GetParam().page);
    QTest::qWait(300);  // the manager stacks and focuses it
    EXPECT_GT(StackPlace(*help), StackPlace(dialog)) << "above the dialog";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == help; }, 3000)) << "the active window";
    QWidget* target = help;
    KeyCounter counter(target);
    testsupport::RunXTool({"xdotool", "key", "Down"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.keys > 0; }, 2000)) << "a key reaches the help window";
  }
  // Asks for help with the dialog's "?" (a real click), then with F1 typed
  // in the dialog; closes the dialog: the help window stays in front.
  void AskForHelp(QWidget& dialog) {
    QTest::qWait(400);  // the manager maps and stacks the dialog
    QAbstractButton* button = HelpButtonOf(dialog);
    ASSERT_TRUE(button);
    Click(*button, button->rect().center());
    ExpectHelpInFront(dialog, "the help button");
    Help()->close();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 3000));
    QTest::qWait(300);  // the server's keyboard focus follows
    testsupport::RunXTool({"xdotool", "key", "F1"});
    ExpectHelpInFront(dialog, "F1");
    QTest::qWait(100);
    if (auto* d = qobject_cast<QDialog*>(&dialog)) d->reject();
    else dialog.close();
    QTest::qWait(400);
    QTextBrowser* help = Help();
    ASSERT_TRUE(help) << "the help window stays once the dialog closes";
    EXPECT_GT(StackPlace(*help), StackPlace(*window)) << "in front of the main window";
    help->close();
  }
};

// The dialog opens as the user opens it; the help it offers is read while
// it stays open.
TEST_P(HelpWmTest, HelpShowsInFrontOfTheDialogAndTakesInput) {
  bool asked = false, done = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* dialog = ShownDialogWithHelp(*window);
    if (!dialog || asked) return;
    asked = true;
    AskForHelp(*dialog);
    done = true;
  });
  watch.start(50);
  GetParam().open(*window);
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000)) << "the dialog opened with a help button";
  watch.stop();
}

INSTANTIATE_TEST_SUITE_P(
    EveryDialog, HelpWmTest,
    ::testing::Values(
        HelpCase{"PrintFile", Run("ActionFilePrint"), "Print File"},
        HelpCase{"ProjectOptions", Run("OptionsInclude"), "Project Options"},
        HelpCase{"ToolbarSetup", Run("toolbarsaction"), "Toolbar Setup"},
        HelpCase{"EditorProperties", Run("EditorProperties"), "Editor Properties"},
        HelpCase{"UserTools", Run("OptionsDebug"), "User Defined Tools"},
        HelpCase{"FileAssociations", Run("FileAssoAct"), "Registry Entries"},
        HelpCase{"SaveDesktop", Run("SaveDeskTopAction"), "Select Desktop"},
        HelpCase{"DeleteDesktop", Run("DeleteDesktop"), "Select Desktop"},
        HelpCase{"DataSheet", Run("ActionViewDataSheet"), "Part Information"},
        HelpCase{"Disassembly", Run("ActionToolsDisassembler"), "Disassembly"},
        HelpCase{"Calibration", Run("ActionToolsExtractCalData"), "Extract Calibration Data"},
        HelpCase{"FileToC", Run("BinaryFileToCAct"), "File to C"},
        HelpCase{"CompareFiles", Run("ActionToolsFileCompare"), "Compare Files"},
        HelpCase{"TechnicalSupport", Run("HelpTechSupport"), "Technical Support Information"},
        HelpCase{"GenerateDocumentation", Run("GenDocumentationAct"), "Generate Documentation"},
        HelpCase{"FindInFiles", Run("ActionProjectFindText"), "Find in Files"},
        HelpCase{"FuseReview", Run("ActionViewFuses"), "Part Information"},
        HelpCase{"ValidInterrupts", Run("ActionViewInterrupts"), "Part Information"},
        HelpCase{"SxWizard",
                 [](shell_qt::Tfteskmain& w) {
                   testsupport::ScriptedDialogs answers;  // the main file's name, asked first
                   answers.Text(kx::GetInstallDir() + "sx.c");
                   shelltest::RunAction(w, "sxwizardaction");
                 },
                 "Project Wizard"},
        HelpCase{"Snapshot",
                 [](shell_qt::Tfteskmain& w) {
                   dbg::TSnapshotSettings settings;
                   dbgqt::Tfteskdbgsnap(settings, &w).exec();
                 },
                 "Snapshot"},
        HelpCase{"DocumentationDescription",
                 [](shell_qt::Tfteskmain& w) {
                   std::string title = "Notes", program;
                   int openWith = 0;
                   shell_qt::GetDocDescription(title, openWith, program, &w);
                 },
                 "Documentation Description"}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

}  // namespace
