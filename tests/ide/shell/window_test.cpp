#include <sys/stat.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "ani_icon.h"
#include "dock_forms.h"
#include "file_popup.h"
#include "memo_widget.h"
#include "ribbon.h"
#include "tesk_desktops.h"
#include "teskabout.h"
#include "window_fixture.h"

using namespace shelltest;

TEST_F(WindowTest, FirstStartWritesBothFilesWithTheDefaultDesktops) {
  Start();
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->RibbonBar().CurrentPage(), 4);
  EXPECT_EQ(window->CompilerBox().currentText().toStdString(), "LUSK 12-bit core");  // DURN is not installed
  ASSERT_EQ(shell_qt::BuildRoadOf(*window).CompilerMenuItems().size(), 1u);
  EXPECT_TRUE(shell_qt::BuildRoadOf(*window).CompilerMenuItems()[0]->isChecked());
  EXPECT_EQ(window->DesktopNames(), (std::vector<std::string>{"Default", "Default Debugging"}));
  EXPECT_TRUE(window->OutputForm().isVisible());
  EXPECT_FALSE(window->DebugForm().isVisible());
  Screen("first_start");
  ASSERT_TRUE(Close());

  plat::IniFile settings(SettingsPath());
  EXPECT_EQ(settings.ReadSection("DESKTOP_LIST"),
            (std::vector<std::string>{"COUNT", "DESKTOP1", "DESKTOP2", "DEBUG_DESKTOP"}));
  EXPECT_EQ(settings.ReadString("DESKTOP_LIST", "DESKTOP2"), "Default Debugging");
  EXPECT_EQ(settings.ReadString("DESKTOP_LIST", "DEBUG_DESKTOP"), "Default Debugging");
  EXPECT_EQ(settings.ReadInteger("teskform", "size", -1), 2);
  EXPECT_EQ(settings.ReadInteger("teskform", "menupage", -1), 4);
  EXPECT_FALSE(settings.ValueExists("teskform", "width"));  // closed maximised
  EXPECT_EQ(settings.ReadString("compiler", "name"), "LUSK");
  plat::IniFile desktops(DesktopsPath());
  EXPECT_EQ(desktops.ReadString("version", "version"), "1.1");
  for (const char* name : {"Default", "Default Debugging", shell::kLastDesktop}) {
    const std::string prefix = shell::DesktopPrefix(name);
    EXPECT_TRUE(desktops.SectionExists(prefix + "OutputForm")) << name;
    EXPECT_TRUE(desktops.SectionExists(prefix + "Dock Sites")) << name;
  }
  EXPECT_TRUE(desktops.ReadBool(shell::DesktopPrefix("Default Debugging") + "fteskdebug", "Visible", false));
  EXPECT_FALSE(desktops.ReadBool(shell::DesktopPrefix("Default") + "fteskdebug", "Visible", true));
  EXPECT_FALSE(desktops.SectionExists("OutputForm"));
}

TEST_F(WindowTest, RestartRestoresTheSession) {
  const std::string a = Source("a.c"), b = Source("B.c");
  Start();
  window->showNormal();
  window->setGeometry(40, 50, 700, 500);
  window->RibbonBar().SetCurrentPage(7);
  window->OpenFileByType(a);
  window->OpenFileByType(b);
  window->OutputForm().hide();
  ASSERT_TRUE(Close());

  Start();
  EXPECT_FALSE(window->isMaximized());
  EXPECT_EQ(window->geometry().size(), QSize(700, 500));
  EXPECT_EQ(window->RibbonBar().CurrentPage(), 7);
  ASSERT_EQ(window->Documents().Count(), 2);
  EXPECT_EQ(window->Documents().GetItem(1)->FullName, b);
  EXPECT_EQ(window->FileTabs().currentIndex(), 1);  // the current file
  EXPECT_EQ(window->CompilerBox().currentText().toStdString(), "LUSK 12-bit core");
  EXPECT_FALSE(window->OutputForm().isVisible());  // as the last desktop left it
  window->showMaximized();
  QApplication::processEvents();
  editor::CloseDocument(window->Documents().GetItem(1), window->Documents());
  ASSERT_TRUE(Close());

  plat::IniFile settings(SettingsPath());
  EXPECT_EQ(settings.ReadInteger("teskform", "size", -1), 2);
  EXPECT_EQ(settings.ReadInteger("teskform", "width", -1), 700);  // the older geometry stays
  EXPECT_EQ(settings.ReadInteger("openfiles", "count", -1), 1);
  EXPECT_EQ(settings.ReadString("openfiles", "f2"), b);  // not counted, left in the file
}

TEST_F(WindowTest, CommandLineFilesReplaceTheRecall) {
  const std::string a = Source("a.c"), b = Source("b.c");
  Start({a});
  ASSERT_TRUE(Close());
  Start({b, "+debug"});
  ASSERT_EQ(window->Documents().Count(), 1);
  EXPECT_EQ(window->Documents().GetItem(0)->FullName, b);
}

TEST_F(WindowTest, CancelInTheSaveQuestionKeepsTheIdeOpen) {
  Start({Source("a.c")});
  window->Editor().Control().InsertText("changed ");
  ASSERT_TRUE(window->Documents().GetItem(0)->IsModified());
  dialogs.Button(1);  // Cancel
  EXPECT_FALSE(Close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->Closing());
  EXPECT_EQ(dialogs.log.back().rfind("Warning: Save changes to ", 0), 0u);
  EXPECT_EQ(dialogs.log.back().substr(dialogs.log.back().size() - 4), "a.c?");
  dialogs.Button(2);  // No
  EXPECT_TRUE(Close());
}

TEST_F(WindowTest, EscapeClosesTheOutputWindowButNotFromTheRibbon) {
  Start({Source("a.c")});
  window->activateWindow();
  ASSERT_TRUE(window->OutputForm().isVisible());
  window->RibbonBar().Tabs().setFocus();
  QTest::keyClick(&window->RibbonBar().Tabs(), Qt::Key_Escape);
  EXPECT_TRUE(window->OutputForm().isVisible());
  window->Editor().setFocus();
  QTest::keyClick(&window->Editor(), Qt::Key_Escape);
  EXPECT_FALSE(window->OutputForm().isVisible());
}

TEST_F(WindowTest, CtrlTabAndCtrlP) {
  Start({Source("a.c"), Source("b.c"), Source("c.c")});
  window->activateWindow();
  window->Editor().setFocus();
  QTabBar& tabs = window->FileTabs();
  tabs.setCurrentIndex(2);
  QTest::keyClick(&window->Editor(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(tabs.currentIndex(), 0);  // wraps to the first
  QTest::keyClick(&window->Editor(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(tabs.currentIndex(), 1);
  // A document that prints takes Ctrl+P first: the print dialog (cancelled
  // here) comes up and the tab stays.
  bool dialogShown = false;
  QTimer::singleShot(0, [&dialogShown] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialogShown = true;
      modal->close();
    }
  });
  QTest::keyClick(&window->Editor(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(tabs.currentIndex(), 1);
  window->Editor().Control().SelectAll();
  QTest::keyClick(&window->Editor(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(tabs.currentIndex(), 1);  // a selection keeps Ctrl+Tab for the editor
}

TEST_F(WindowTest, ActivationReloadsAFileChangedOnDiskButNotDuringACompile) {
  const std::string a = Source("a.c", "int old;\n");
  Start({a});
  testsupport::SetFileTime(a, 1000);
  dir.Write("work/a.c", "int fresh;\n");
  testsupport::SetFileTime(a, 2000);
  window->SetSuppressFileSync(true);
  QEvent activation(QEvent::ActivationChange);
  window->activateWindow();
  QApplication::sendEvent(window.get(), &activation);
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.log.empty());
  window->SetSuppressFileSync(false);
  dialogs.Button(3);  // Yes, reload
  QApplication::sendEvent(window.get(), &activation);
  QApplication::processEvents();
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_NE(dialogs.log.back().find("has been modified"), std::string::npos);
  EXPECT_EQ(window->Documents().GetItem(0)->GetText().substr(0, 10), "int fresh;");
}

TEST_F(WindowTest, DesktopCommandsAndPictures) {
  Start({Source("main.c")});
  window->RibbonBar().SetCurrentPage(7);
  window->DebugForm().show();  // as enabling the debugger does before it loads the debug desktop
  window->LoadDesktop("Default Debugging");
  QApplication::processEvents();
  EXPECT_TRUE(window->DebugForm().isVisible());
  Screen("default_debugging");
  dialogs.Text("Mine");
  window->Action("SaveDeskTopAction")->trigger();
  EXPECT_EQ(window->DesktopNames().back(), "Mine");
  EXPECT_EQ(window->DesktopBox().count(), 3);
  EXPECT_EQ(window->DesktopMenu().actions().last()->text(), "Default");  // reverse order
  dialogs.Text("default");
  window->Action("DeleteDesktop")->trigger();
  EXPECT_EQ(window->DesktopNames(), (std::vector<std::string>{"Default Debugging", "Mine"}));
  dialogs.Text("Mine");
  window->Action("DebugDesktopAct")->trigger();
  EXPECT_EQ(window->Session().debugDesktop, "Mine");

  window->Action("MenuHide")->trigger();
  window->RibbonBar().Tabs().setFocus();
  QApplication::processEvents();
  window->Editor().setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(window->RibbonBar().State().Expanded());
  Screen("collapsed_ribbon");
  window->ApplyAppearance(6, shell::MenuScheme::ClassicMenus);
  QApplication::processEvents();
  EXPECT_TRUE(window->ClassicMenus().isVisible());
  EXPECT_FALSE(window->RibbonBar().isVisible());
  Screen("classic_menus");
}

// The classic menus chosen in Editor Properties come back at the next start.
TEST_F(WindowTest, TheChosenMenuStyleComesBack) {
  Start();
  ASSERT_TRUE(Close());
  plat::IniFile(SettingsPath()).WriteInteger("EditOptions", "MenuStyle", 1);
  Start();
  EXPECT_TRUE(window->ClassicMenus().isVisible());
  EXPECT_FALSE(window->RibbonBar().isVisible());
}

// Commands without an operation show disabled; the commands that once
// were left to the classic menus are on the ribbon's pages.
TEST_F(WindowTest, TheRibbonReachesTheMenuOnlyCommands) {
  Start();
  for (const char* dead : {"TileWindows", "ActionToolsProgramChip", "ActionToolbarsGeneral", "ActionToolbarsTools"})
    EXPECT_FALSE(window->Action(dead)->isEnabled()) << dead;
  std::set<QAction*> onRibbon;
  for (int p = 0; p < shell::kRibbonPageCount; ++p)
    for (QAction* a : window->RibbonBar().Page(p).actions()) onRibbon.insert(a);
  for (const char* name : {"ActionViewFuses", "ActionViewInterrupts", "ActionViewDataSheet", "DataSheetViewAction",
                           "ActionToolsExtractCalData", "sxwizardaction", "ManualCreateAct", "ActionProjectPrintAll",
                           "ActionFormatFile", "FileInFileAct", "InternetEmail", "ActionFilePrinterSetup"})
    EXPECT_TRUE(onRibbon.count(window->Action(name))) << name;
}

// Two windows tabbed together are two pages of one numbered host; a desktop
// brings them back as those pages, wherever they were meanwhile.
TEST_F(WindowTest, TwoPagesOfOneTabbedHostComeBack) {
  Start();
  window->DebugForm().show();
  window->tabifyDockWidget(&window->OutputForm(), &window->DebugForm());
  window->SaveDesktop("Tabbed");
  plat::IniFile desktops(DesktopsPath());
  const std::string prefix = shell::DesktopPrefix("Tabbed");
  EXPECT_EQ(desktops.ReadString(prefix + "OutputForm", "Dock Host"), "TPageControl");
  const int host = desktops.ReadInteger(prefix + "OutputForm", "Dock Host Tag", 0);
  EXPECT_GE(host, 2);
  EXPECT_EQ(desktops.ReadInteger(prefix + "fteskdebug", "Dock Host Tag", 0), host);
  window->addDockWidget(Qt::RightDockWidgetArea, &window->DebugForm());
  ASSERT_TRUE(window->tabifiedDockWidgets(&window->OutputForm()).isEmpty());
  window->LoadDesktop("Tabbed");
  QApplication::processEvents();
  EXPECT_EQ(window->tabifiedDockWidgets(&window->OutputForm()),
            QList<QDockWidget*>{&window->DebugForm()});
}

// Drags a dock form by its title to a point of the screen and lets go.
static void DragTitle(QWidget& form, QPoint to) {
  QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(30, 6));
  for (int step = 1; step <= 4; ++step) {
    const QPoint from = form.mapToGlobal(QPoint(30, 6));
    QTest::mouseMove(&form, form.mapFromGlobal(from + (to - from) * step / 4));
  }
  QTest::mouseRelease(&form, Qt::LeftButton, {}, form.mapFromGlobal(to));
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window dragged onto the right strip of a floating one makes a
// side-by-side host of the two; the last desktop keeps it, so after a
// restart both are docked in it again (the Debug window hidden until it is
// shown, as always), and one floated out of it leaves the other floating.
TEST_F(WindowTest, SideBySideHostComesBackAfterARestart) {
  Start();
  shell_qt::TDockForm& output = window->OutputForm();
  output.setFloating(true);
  output.setGeometry(100, 100, 400, 200);
  output.show();
  shell_qt::ShowDockForm(window->DebugForm());
  QApplication::processEvents();
  DragTitle(window->DebugForm(), output.mapToGlobal(QPoint(390, 100)));
  shell_qt::TFloatingDockHost* host = shell_qt::FloatingHostOf(output);
  ASSERT_TRUE(host) << output.isFloating() << " " << output.parentWidget()->metaObject()->className() << " "
                    << output.parentWidget()->objectName().toStdString();
  EXPECT_EQ(shell_qt::FloatingHostOf(window->DebugForm()), host);
  EXPECT_EQ(host->Number(), 2);
  EXPECT_EQ(host->windowTitle(), "Output, Debug");
  ASSERT_TRUE(Close());
  plat::IniFile desktops(DesktopsPath());
  const std::string prefix = shell::DesktopPrefix(shell::kLastDesktop);
  for (const char* form : {"OutputForm", "fteskdebug"}) {
    EXPECT_EQ(desktops.ReadString(prefix + form, "Dock Host"), "TConjoinDockHost") << form;
    EXPECT_EQ(desktops.ReadInteger(prefix + form, "Dock Host Tag", 0), 2) << form;
  }

  Start();
  host = shell_qt::FloatingHostOf(window->OutputForm());
  ASSERT_TRUE(host) << window->OutputForm().isFloating() << " "
                    << window->OutputForm().parentWidget()->metaObject()->className();
  EXPECT_EQ(shell_qt::FloatingHostOf(window->DebugForm()), host);
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(window->Hosts().NewHost(shell::HostKind::SideBySide), 3) << "the restored number counts";
  shell_qt::ShowDockForm(window->DebugForm());
  QApplication::processEvents();
  EXPECT_EQ(host->windowTitle(), "Output, Debug");
  EXPECT_LT(window->OutputForm().geometry().right(), window->DebugForm().geometry().left()) << "side by side";
  ScreenOf(*host, "side_by_side_host");

  const QPointer<shell_qt::TFloatingDockHost> gone = host;
  window->DebugForm().setFloating(true);
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(gone);
  EXPECT_TRUE(window->OutputForm().isFloating());
  EXPECT_EQ(window->OutputForm().parentWidget(), window.get());
}

// The Debug window's title dragged from its panel onto the right strip of
// the floating Output window: the two become one side-by-side host; dragged
// out again, the host goes and the Output window floats where it stood.
TEST_F(WindowTest, DraggingATitleOntoTheSideOfAFloatingWindowMakesAHost) {
  Start();
  shell_qt::TDockForm& output = window->OutputForm();
  shell_qt::TDockForm& debug = window->DebugForm();
  output.setFloating(true);
  output.setGeometry(900, 500, 400, 200);
  output.show();
  shell_qt::ShowDockForm(debug);
  QApplication::processEvents();
  ASSERT_FALSE(debug.isFloating());
  DragTitle(debug, output.mapToGlobal(QPoint(390, 100)));
  shell_qt::TFloatingDockHost* host = shell_qt::FloatingHostOf(output);
  ASSERT_TRUE(host);
  EXPECT_EQ(shell_qt::FloatingHostOf(debug), host);
  EXPECT_EQ(host->windowTitle(), "Output, Debug");
  EXPECT_LT(output.geometry().right(), debug.geometry().left()) << "side by side";
  ScreenOf(*host, "side_by_side_dragged");

  // Closing its windows: the caption follows, the last one hides the host,
  // showing one shows the host again.
  output.close();
  EXPECT_EQ(host->windowTitle(), "Debug");
  EXPECT_TRUE(host->isVisible());
  debug.close();
  EXPECT_FALSE(host->isVisible());
  QAction* outputCommand = window->Action("erroraction");
  EXPECT_FALSE(outputCommand->isChecked());
  outputCommand->trigger();
  EXPECT_TRUE(host->isVisible());
  EXPECT_TRUE(output.isVisible());
  EXPECT_EQ(host->windowTitle(), "Output");
  EXPECT_TRUE(outputCommand->isChecked());
  outputCommand->trigger();  // checked: closes the window
  EXPECT_FALSE(output.isVisible());
  EXPECT_FALSE(outputCommand->isChecked());
  outputCommand->trigger();
  EXPECT_TRUE(output.isVisible());
  shell_qt::ShowDockForm(debug);

  const QPointer<shell_qt::TFloatingDockHost> gone = host;
  const QPoint outputPlace = output.mapToGlobal(QPoint(0, 0));
  DragTitle(debug, outputPlace + QPoint(0, 400));
  EXPECT_FALSE(gone);
  EXPECT_TRUE(debug.isFloating());
  EXPECT_TRUE(output.isFloating());
  EXPECT_EQ(output.parentWidget(), window.get());
  EXPECT_EQ(output.mapToGlobal(QPoint(0, 0)), outputPlace);
}

// The Debug window's title let go over the middle of the floating Output
// window: the two become pages of one floating tabbed host, which a restart
// brings back with both pages.
TEST_F(WindowTest, DraggingATitleOntoTheMiddleOfAFloatingWindowMakesTabbedPages) {
  Start();
  window->OutputForm().setFloating(true);
  window->OutputForm().setGeometry(900, 500, 400, 200);
  window->OutputForm().show();
  shell_qt::ShowDockForm(window->DebugForm());
  QApplication::processEvents();
  DragTitle(window->DebugForm(), window->OutputForm().mapToGlobal(QPoint(200, 100)));
  const auto pagesOfOneHost = [this] {
    shell_qt::TFloatingDockHost* host = shell_qt::FloatingHostOf(window->OutputForm());
    EXPECT_TRUE(host && host->Kind() == shell::HostKind::Tabbed);
    EXPECT_EQ(shell_qt::FloatingHostOf(window->DebugForm()), host);
    if (host) {
      EXPECT_EQ(host->tabifiedDockWidgets(&window->OutputForm()), QList<QDockWidget*>{&window->DebugForm()});
    }
    return host;
  };
  shell_qt::TFloatingDockHost* host = pagesOfOneHost();
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Number(), 2);
  ScreenOf(*host, "tabbed_host_dragged");
  ASSERT_TRUE(Close());
  plat::IniFile desktops(DesktopsPath());
  const std::string prefix = shell::DesktopPrefix(shell::kLastDesktop);
  EXPECT_EQ(desktops.ReadString(prefix + "fteskdebug", "Dock Host"), "TPageControl");
  EXPECT_EQ(desktops.ReadInteger(prefix + "fteskdebug", "Dock Tab Host Tag", 0), -1);

  Start();
  shell_qt::ShowDockForm(window->DebugForm());
  QApplication::processEvents();
  host = pagesOfOneHost();
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(host->windowTitle(), "Output, Debug");
}

// A desktop whose side-by-side host holds one form (its partner names a
// host kind that does not exist) loads without a host: the lone form floats
// where the host stood, the other stays where it was, and the host's number
// still counts as used.
TEST_F(WindowTest, ADesktopWithALoneSideBySideHostLetsItsFormFloat) {
  Start();
  const std::string prefix = shell::DesktopPrefix("Lone");
  {
    plat::IniFile desktops(DesktopsPath());
    desktops.WriteString(prefix + "OutputForm", "Dock Host", "TConjoinDockHost");
    desktops.WriteInteger(prefix + "OutputForm", "Dock Host Tag", 7);
    desktops.WriteBool(prefix + "OutputForm", "Dock Host Visible", true);
    desktops.WriteString(prefix + "fteskdebug", "Dock Host", "TNoSuchHost");
  }
  const bool debugFloating = window->DebugForm().isFloating();
  window->LoadDesktop("Lone");
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window->OutputForm().isFloating());
  EXPECT_TRUE(window->OutputForm().isVisible());
  EXPECT_EQ(window->OutputForm().parentWidget(), window.get());
  EXPECT_EQ(window->DebugForm().isFloating(), debugFloating);
  EXPECT_TRUE(window->findChildren<shell_qt::TFloatingDockHost*>().isEmpty());
  EXPECT_EQ(window->Hosts().NewHost(shell::HostKind::SideBySide), 8);
}

// Tabbed hosts are numbered by the desktop being loaded, not by the one
// before: a desktop whose Output page names the number the Debug window's
// host had before leaves Output in its panel while Debug floats.
TEST_F(WindowTest, TabbedHostNumbersOfTheLastDesktopDoNotCarryOver) {
  Start();
  struct Form {
    const char* section;
    int tabHost;  // the panel the tabbed host is docked in, or -1
  };
  const auto write = [&](const std::string& name, std::vector<Form> forms) {
    plat::IniFile desktops(DesktopsPath());
    for (const Form& f : forms) {
      const std::string section = shell::DesktopPrefix(name) + f.section;
      desktops.WriteString(section, "Dock Host", "TPageControl");
      desktops.WriteInteger(section, "Dock Host Tag", 4);
      desktops.WriteInteger(section, "Dock Tab Host Tag", f.tabHost);
      desktops.WriteBool(section, "Dock Host Visible", true);
      desktops.WriteBool(section, "Visible", true);
    }
  };
  write("Floating Output", {{"OutputForm", -1}, {"fteskdebug", shell::kPanelBottom}});
  write("Floating Debug", {{"OutputForm", shell::kPanelBottom}, {"fteskdebug", -1}});
  for (const char* name : {"Floating Output", "Floating Debug"}) {
    window->DebugForm().show();
    window->LoadDesktop(name);
    window->DebugForm().show();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_FALSE(window->OutputForm().isFloating());
  EXPECT_EQ(window->dockWidgetArea(&window->OutputForm()), Qt::BottomDockWidgetArea);
  EXPECT_TRUE(window->DebugForm().isFloating());
  EXPECT_TRUE(window->OutputForm().isVisible() && window->DebugForm().isVisible());
}

// A desktops.ini edited by hand that names one window twice (its section
// written again with another place) and a host whose other page names a
// window that does not exist: each window comes back once, in one place,
// shown, and the load ends.
TEST_F(WindowTest, ADesktopNamingAWindowTwiceRestoresItOnce) {
  Start();
  const std::string prefix = shell::DesktopPrefix("Twice");
  {
    std::ofstream out(DesktopsPath(), std::ios::app);
    for (const char* site : {"TPageControl", "TConjoinDockHost"})
      out << "[" << prefix << "OutputForm]\nDock Host=" << site << "\nDock Host Tag=4\nDock Tab Host Tag=-1\n"
          << "Dock Host Visible=1\nVisible=1\n";
    out << "[" << prefix << "fteskdebug]\nDock Host=TPageControl\nDock Host Tag=4\nDock Tab Host Tag=-1\n"
        << "Dock Host Visible=1\nVisible=1\n";
    out << "[" << prefix << "NoSuchForm]\nDock Host=TPageControl\nDock Host Tag=4\nVisible=1\n";
  }
  window->LoadDesktop("Twice");
  window->DebugForm().show();  // hidden until shown, as always
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (shell_qt::TDockForm* form : std::initializer_list<shell_qt::TDockForm*>{&window->OutputForm(), &window->DebugForm()}) {
    EXPECT_TRUE(form->isVisible()) << form->objectName().toStdString();
    int held = 0;
    for (auto* host : window->findChildren<shell_qt::TFloatingDockHost*>()) {
      const std::vector<shell_qt::TDockForm*> forms = host->Forms();
      held += int(std::count(forms.begin(), forms.end(), form));
    }
    EXPECT_LE(held, 1) << form->objectName().toStdString();
  }
}

// The restore-desktop message: code 51 loads the last session's desktop,
// any other code initialises the desktops (here as on a first run).
TEST_F(WindowTest, RestoreDesktopMessage) {
  Start();
  window->DebugForm().show();
  window->SaveDesktop(shell::kLastDesktop);
  window->DebugForm().hide();
  window->WMRestoreDesktop(false, shell_qt::Tfteskmain::kLastSessionDesktop);
  QApplication::processEvents();
  EXPECT_TRUE(window->DebugForm().isVisible());
  window->WMRestoreDesktop(true, 0);
  QApplication::processEvents();
  EXPECT_FALSE(window->DebugForm().isVisible());
  EXPECT_TRUE(window->OutputForm().isVisible());
  EXPECT_EQ(window->DesktopNames(), (std::vector<std::string>{"Default", "Default Debugging"}));
}

// The animated File button and help icon: at rest on their first frame; the
// help panel keeps its place at the right whatever the width; their clicks
// open the File pop-up and the Help menu.
TEST_F(WindowTest, AnimatedFileButtonAndHelpIcon) {
  Start();
  shell_qt::Ribbon& ribbon = window->RibbonBar();
  EXPECT_EQ(ribbon.FileButton().size(), QSize(48, 48));
  EXPECT_EQ(ribbon.FileButton().AniFile().FrameCount(), 20);
  EXPECT_EQ(ribbon.HelpIcon().size(), QSize(32, 32));
  EXPECT_EQ(ribbon.HelpIcon().AniFile().FrameCount(), 19);
  EXPECT_FALSE(ribbon.HelpIcon().Animated());
  EXPECT_EQ(ribbon.HelpIcon().Frame(), 0);
  window->showNormal();
  for (int width : {700, 1100}) {
    window->resize(width, 600);
    QApplication::processEvents();
    EXPECT_EQ(ribbon.HelpPanel().mapTo(window.get(), QPoint()).x(), window->width() - 40) << width;
    EXPECT_EQ(ribbon.FileButton().mapTo(window.get(), QPoint()).x(), 5) << width;
  }
  QMenu* help = nullptr;
  for (QAction* menu : window->ClassicMenus().actions())
    if (menu->text() == "&Help") help = menu->menu();
  ASSERT_NE(help, nullptr);
  QTest::mouseClick(&ribbon.HelpIcon(), Qt::LeftButton);
  EXPECT_TRUE(help->isVisible());
  help->hide();
  QTest::mouseClick(&ribbon.FileButton(), Qt::LeftButton);
  EXPECT_TRUE(Recent().FilePopUp().isVisible());
  Recent().FilePopUp().hide();
}

TEST_F(WindowTest, AboutBoxListsTheInstalledCompilers) {
  Start();
  shell_qt::Tfteskabout about(shell_qt::CurrentAboutContent(), window.get());
  ASSERT_EQ(about.Rows().size(), 2u);
  EXPECT_EQ(about.Rows()[1].first->text(), "LUSK");
  EXPECT_EQ(about.Rows()[1].second->y(), 117 + 16);
  about.show();
  QApplication::processEvents();
  const QString folder = SUITE_BUILD_DIR "/screens/tesk";
  QDir().mkpath(folder);
  EXPECT_TRUE(about.grab().save(folder + "/about.png"));
}

TEST_F(WindowTest, DamagedSettingsFilesStartWithDefaults) {
  std::string junk;
  for (int i = 0; i < 3000; ++i) junk += char((i * 131) % 256);
  Start();
  ASSERT_TRUE(Close());
  testsupport::TempDir scratch;
  std::filesystem::copy_file(scratch.Write("j", junk), SettingsPath(), std::filesystem::copy_options::overwrite_existing);
  plat::IniFile desktops(DesktopsPath());
  const std::string prefix = shell::DesktopPrefix(shell::kLastDesktop);
  desktops.WriteString(prefix + "Dock Sites", "Left Data", "not hex at all");
  desktops.WriteString(prefix + "OutputForm", "Dock Host Tag", "2147483648");
  desktops.WriteString(prefix + "OutputForm", "Dock Host", "TPageControl");
  desktops.WriteString(prefix + "fteskdebug", "Height", "-400");
  Start();
  EXPECT_EQ(window->RibbonBar().CurrentPage(), 4);
  EXPECT_TRUE(Close());
}

TEST_F(WindowTest, UnwritableSettingsGiveAMessage) {
  Start();
  ASSERT_TRUE(Close());
  std::filesystem::remove(SettingsPath());
  std::filesystem::create_directory(SettingsPath());  // a folder where the file should be
  Start();
  dialogs.log.clear();
  EXPECT_TRUE(Close());
  bool reported = false;
  for (const std::string& line : dialogs.log) reported |= line.find("settings were not saved") != std::string::npos;
  EXPECT_TRUE(reported);
}

// Each settings file as a folder, a pipe, empty or cut short: the IDE
// starts and says at its start what is wrong with the file; it closes
// (saying that the settings were not saved where they cannot be).
TEST_F(WindowTest, SettingsFilesThatCannotBeReadStillStart) {
  Start({Source("a.c")});
  ASSERT_TRUE(Close());
  for (const std::string& path : {SettingsPath(), DesktopsPath()}) {
    const std::string text = testsupport::ReadFile(path);
    const struct {
      const char* what;
      std::function<void()> make;
      bool said;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(path); }, true},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, true},
        {"empty", [&] { dir.Write(path.substr(dir.path().size() + 1), ""); }, false},
        {"cut", [&] { dir.Write(path.substr(dir.path().size() + 1), text.substr(0, text.size() / 2)); }, false},
    };
    for (const auto& c : cases) {
      std::filesystem::remove_all(path);
      c.make();
      dialogs.log.clear();
      Start();
      EXPECT_TRUE(window->isVisible()) << path << " " << c.what;
      int naming = 0;
      for (const std::string& line : dialogs.log) naming += line.find(path) != std::string::npos;
      EXPECT_EQ(naming > 0, c.said) << path << " " << c.what << ": " << testing::PrintToString(dialogs.log);
      EXPECT_TRUE(Close()) << path << " " << c.what;
      std::filesystem::remove_all(path);
      dir.Write(path.substr(dir.path().size() + 1), text);
    }
  }
}

TEST_F(WindowTest, ClearSettingsStartsAfresh) {
  Start({Source("a.c")});
  window->RibbonBar().SetCurrentPage(1);
  dialogs.Text("Mine");
  window->Action("SaveDeskTopAction")->trigger();
  ASSERT_TRUE(Close());
  Start({"+clear_settings"});
  EXPECT_EQ(window->RibbonBar().CurrentPage(), 4);
  EXPECT_EQ(window->Documents().Count(), 0);
  EXPECT_EQ(window->DesktopNames(), (std::vector<std::string>{"Default", "Default Debugging"}));
}

TEST_F(WindowTest, DocumentCommandsFollowTheActiveDocument) {
  Start();
  window->UpdateActions();
  EXPECT_FALSE(window->Action("ActionEditUndo")->isEnabled());
  EXPECT_FALSE(window->Action("ToggleBook2")->isEnabled());
  Start({Source("a.c", "int a;\n")});
  window->Editor().Control().InsertText("x");
  window->UpdateActions();
  ASSERT_TRUE(window->Action("ActionEditUndo")->isEnabled());
  window->Action("ActionEditUndo")->trigger();
  EXPECT_EQ(window->Documents().GetItem(0)->GetText().substr(0, 6), "int a;");
  window->Action("ToggleBook2")->trigger();  // bookmark 1
  window->UpdateActions();
  EXPECT_TRUE(window->Action("ToggleBook2")->isChecked());
  EXPECT_TRUE(window->Action("GotoBook1")->isChecked());
  EXPECT_FALSE(window->Action("GotoBook0")->isChecked());
  EXPECT_TRUE(window->Action("ActionFilePrint")->isEnabled());  // a C source prints
}

TEST_F(WindowTest, ProgramIconsOfToolCommands) {
  dir.Write("suite/Morvane.exe", "");
  dir.Write("suite/other", "");
  Start();
  shell_qt::ProgramIcons& icons = window->Icons();
  EXPECT_EQ(icons.AddProgramIcon("\"" + root + "/teskwiz\" +x file.c"), 0);
  EXPECT_EQ(icons.AddProgramIcon(root + "/MORVANE.EXE /q"), 1);  // ".EXE" in capitals, found ignoring case
  EXPECT_EQ(icons.AddProgramIcon(root + "/missing +x"), -1);
  EXPECT_EQ(icons.AddProgramIcon(root + "/other"), -1);  // exists, but no icon of its own
  ASSERT_EQ(icons.Large().size(), 2u);
  EXPECT_EQ(icons.Small().size(), 2u);
  EXPECT_EQ(icons.Large()[1].availableSizes().front(), QSize(32, 32));
  EXPECT_EQ(icons.Small()[1].availableSizes().front(), QSize(16, 16));
}

// Ctrl+F, a word and Enter in the search box find it; the next Enter finds
// the next match: the keys stay in the box and never type over the text
// found.
TEST_F(WindowTest, EnterInTheSearchBoxFindsAgainAndNeverEdits) {
  Start({Source("s.c", "int abc;\nint abc2;\nint abc3;\n")});
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  QWidget* box = QApplication::focusWidget();
  ASSERT_TRUE(box && (box->objectName() == "FindNextCombo" || box->parentWidget()->objectName() == "FindNextCombo"));
  QTest::keyClicks(box, "abc");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(window->Editor().Control().CurY(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(window->Editor().Control().CurY(), 1) << "the second Enter found the next match";
  EXPECT_EQ(window->Editor().Control().GetSelText(), "abc");
  EXPECT_EQ(window->GetActiveEditorFile()->GetText(), "int abc;\r\nint abc2;\r\nint abc3;\r\n");
  EXPECT_FALSE(window->GetActiveEditorFile()->IsModified());
  EXPECT_TRUE(window->Editor().Control().FindDialogOpen) << "the editor shows what was found";
}
