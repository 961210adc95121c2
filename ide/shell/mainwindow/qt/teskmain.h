#pragma once
// The IDE's main window: the ribbon (or classic menus), the file tabs over
// the editor control, the dock panels with the Output and Debug windows, the
// status bar, the actions of the catalogue, the desktops and the session.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktops.h"
#include "editor_file.h"
#include "output_form.h"
#include "program_icons.h"
#include "tesk_actions.h"
#include "tesk_appearance.h"
#include "tesk_docking.h"
#include "tesk_files.h"
#include "tesk_hooks.h"
#include "tesk_navigator_view.h"
#include "tesk_project.h"
#include "tesk_ribbon.h"
#include "tesk_settings.h"
#include "tesk_startup.h"
#include "tesk_symbols.h"

class QColor;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QMenuBar;
class QShortcut;
class QTabBar;
class QToolBar;
class QToolButton;

namespace plat {
class IniFile;
}
class QSplitter;

namespace editor {
struct EditorSettings;
}  // namespace editor

namespace editor_qt {
class EditorWindow;
class MemoWidget;
class TabBarAdapter;
}  // namespace editor_qt

namespace shell_qt {

class EditorEvents;
class InstanceServer;
class Ribbon;
class TFrmToolBar;
class TFrmfloatingDockSite;

class Tfteskmain;

// What the debugger builds into the main window: its Debug window and the
// debug windows it owns, with their places in a desktop. Filled by tesk
// before the main window is made; empty: the placeholder Debug window.
struct DebugWindowHooks {
  std::function<TDockForm*(Tfteskmain& main)> CreateDebugForm;
  std::function<std::vector<TDockForm*>()> DebugWindows;
  // Each debug window's place under its class name + "-" + the prefix.
  std::function<void(plat::IniFile& desktops, const std::string& prefix)> SaveLayout;
  // Restores the places and closes every debug window.
  std::function<void(const plat::IniFile& desktops, const std::string& prefix)> LoadLayout;
  // "DebugVisibility-" + the prefix.
  std::function<void(const plat::IniFile& desktops, const std::string& prefix)> LoadVisibility;
  // Every debug window back into the Debug window, all of them shown.
  std::function<void()> PutWindowsBack;
};
DebugWindowHooks& DebugHooks();

// A feature above the main window plugs into it through an installer, which
// runs once while each main window is made, after the window's own
// commands, menus and docks exist: it gives the catalogue's commands their
// handlers, adds its menu items and fills the window's FeatureHooks. The
// program's wiring file adds the installers before any window is made;
// adding a feature again replaces its installer.
using FeatureInstaller = std::function<void(Tfteskmain& main)>;
void AddFeature(const std::string& name, FeatureInstaller install);

// What the features lend one main window; an empty member leaves the
// window's own default.
struct FeatureHooks {
  // The COD and COFF dumps of a debug file opened as documents (the
  // document's index, or -1); empty: the file shows as a hex dump.
  std::function<int(const std::string& file)> OpenCodDump, OpenCoffDump;
  // Another program's editor started on a file (the RTF editor, the flow
  // chart editor); empty: nothing opens.
  std::function<void(const char* program, const std::string& file)> StartEditorOn;
  // At the start of the session and once the window has closed: the
  // desktop's places bar (`remove` at the end).
  std::function<void(bool remove)> PlacesBar;
  // When the window first shows: the update tool when it is due.
  std::function<void()> StartUpdateTool;
  // At the end of the start: a missing part of the installation reported.
  std::function<void()> CheckInstallation;
  // Enable Debugger: whether the project was built for the debugger (a
  // recompile offered first); empty: never.
  std::function<bool(bool showError)> CheckDebugBuild;
  // Whether a compile, or a build of the project's units, runs; empty: none.
  std::function<bool()> Compiling, BuildingAll;
  // The recent lists (the File pop-up, the Reopen menus) after a file or a
  // project opened; empty: no lists.
  std::function<void(const std::string& file)> AddRecentFile, AddRecentProject;
  // At restore and at the session's end: the recent lists in the settings.
  std::function<void(const plat::IniFile& settings)> LoadRecentLists;
  std::function<void(plat::IniFile& settings)> SaveRecentLists;
  // The style's colours on the File pop-up.
  std::function<void(const QColor& light, const QColor& dark)> ColourFilePopUp;
  // The idle updates of the features (the search bar's history and the
  // macro commands, the build commands, the Compile button's unit pop-up).
  std::vector<std::function<void()>> IdleUpdates;
  // Close All, before the documents close: what a feature ends with them
  // (a debugging session); empty: nothing.
  std::function<void()> ClosingAll;
  // The project navigator; none: no trees, no file numbers.
  shell::NavigatorView* Navigator = nullptr;
  // The project: made current by a file or a project file (empty: none),
  // its main unit, a project file opened (the index of its main file's
  // document, or -1), the open documents remembered in the project file
  // (saved first when `ask`); empty: no project.
  std::function<void(const std::string& name)> SetProject, SetMainFile;
  std::function<int(const std::string& projectFile)> OpenProject;
  std::function<void(bool ask)> SaveOpenedFiles;
  // The project's commands the navigator's menus run; empty: none.
  std::function<void(bool projectMode, bool incremental)> BuildProject;
  std::function<void(const std::string& unit)> CompileUnit;
  std::function<void()> CleanProject, OpenProjectFiles, PrintProjectFiles;
};

class Tfteskmain : public QMainWindow, public editor::IactiveHelpers {
 public:
  // Creates the window (the start's FormCreate): "+CLEAR_SETTINGS" first
  // deletes tesk.ini and desktops.ini.
  explicit Tfteskmain(const shell::CommandLine& commandLine);
  ~Tfteskmain() override;

  // Restores the last session; the single-instance listener starts first.
  void loadenv();
  // Shows the window in its stored state.
  void ShowAsStored();

  // ---- what the window shows (tests, other parts)
  shell::ActionSet& Actions() { return actions_; }
  QAction* Action(const char* name) const;
  Ribbon& RibbonBar() { return *ribbon_; }
  TFrmToolBar& ToolbarForm() { return *toolbarForm_; }
  QToolBar& StandardToolbar() { return *standard_; }
  QMenuBar& ClassicMenus() { return *menus_; }
  // A classic menu by its title ("&File", "&Project" ...), where a feature
  // places its own items; none for an unknown title.
  QMenu* MenuPlace(const std::string& title) const;
  QComboBox& CompilerBox() { return *compilerBox_; }
  QLabel& StatusPanel(int index) { return *statusPanels_[size_t(index)]; }
  editor::TeditorFileList& Documents() { return documents_; }
  editor_qt::MemoWidget& Editor() { return *editor_; }
  QTabBar& FileTabs() { return *fileTabs_; }
  TOutputForm& OutputForm() { return *output_; }
  EditorEvents& EditorHandlers() { return *editorEvents_; }
  TDockForm& DebugForm() { return *debug_; }
  // The dock forms' places and the desktops.
  DockLayout& Layout() { return *layout_; }
  Desktops& DesktopSet() { return *desktops_; }
  const std::vector<std::string>& DesktopNames() const { return desktops_->Names(); }
  QComboBox& DesktopBox() { return *desktopBox_; }
  QMenu& DesktopMenu() { return *desktopMenu_; }
  const shell::SessionSettings& Session() const { return session_; }
  // The session's lists a feature keeps (the search histories).
  shell::SessionSettings& Session() { return session_; }
  shell::MenuScheme Scheme() const { return menuScheme_; }
  shell::DockPanels& Panels() { return layout_->Panels(); }
  shell::HostNumbers& Hosts() { return layout_->Hosts(); }
  ProgramIcons& Icons() { return icons_; }
  bool Closing() const { return closing_; }
  FeatureHooks& Features() { return features_; }
  // The selected compiler's table index, kNoCompilerLibrary without one.
  int GetSelectedCompiler() const;

  // ---- commands
  // Opens a file by its extension (a project file as the project); with
  // `search` a source is looked for in the include path too.
  editor::TeditorfileBase* OpenFileByType(const std::string& fileName, bool search = false, bool mustExist = true);
  // Opens a file as the kind of the open dialog's filters (shell::FileKind).
  editor::TeditorfileBase* OpenFileOfKind(const std::string& name, int kind);
  // Opens a file for editing (example and read-only questions first).
  editor::TeditorfileBase* doopenfile(std::string name, editor::DocumentFactory factory = {});
  // Opens a file read-only; mode 'H' shows it as a hex dump.
  editor::TeditorfileBase* doopenreadonly(const std::string& name, char mode);
  // Asks to save a modified document: false for Cancel.
  bool QuerySaveDocument(editor::TeditorfileBase& document);
  // Saves a document (a file of the installation after a question).
  bool SaveDocument(editor::TeditorfileBase& document);
  // Close All: false when a save question was cancelled (nothing closed).
  bool CloseAll1Click();
  void CloseDocument(editor::TeditorfileBase* document);
  // Sorts the file tabs when Order Open Files is checked.
  void ApplyOpenFilesOrder();
  QMenu& TabMenu() { return *tabMenu_; }
  // The task dialogs of the three questions (tests answer them).
  std::function<shell::TaskAnswer(const shell::TaskQuestion&)> AskTask;
  void SaveDesktop(const std::string& name) { desktops_->Save(name); }
  void LoadDesktop(const std::string& name) { desktops_->Load(name); }
  void ApplyAppearance(int styleCode, shell::MenuScheme scheme);
  void ApplyStyleColours(const shell::StyleColours& colours);
  // The handed-over command line of a second start.
  void CommandLineReceived(const std::vector<std::string>& lines);
  // Brings the actions up to date (the idle update).
  void UpdateActions();
  // Whether a compile runs (file checks on activation wait while it does).
  void SetSuppressFileSync(bool on) { suppressFileSync_ = on; }
  // Shows the Output window where it stands: in its host, its panel or
  // floating.
  void ShowOutputWindow();
  void SyncOutputAction();
  // Enables an action whose availability a part of the IDE owns, and shows
  // the change at once.
  void SetActionEnabled(const char* name, bool on);

  // ---- the window's private messages (posted ones run after the events
  // already queued)
  // `WM_FOCUS_DOCUMENT`: with `now` the document's control gets the focus;
  // otherwise the message is posted again with `now` set, so the focus moves
  // after the event that asked for it. A closed document is ignored.
  void WMFocusDocument(editor::TeditorfileBase* document, bool now);
  // `WM_EDITOR_POPUP`: the document's context menu at the mouse position;
  // nothing without a document.
  void WMEditorPopup(editor::TeditorfileBase* document);
  // `WM_RESTORE_DESKTOP`: kLastSessionDesktop loads the last session's
  // desktop; any other code initialises the desktops, `firstRun` as given.
  static constexpr int kLastSessionDesktop = 51;
  void WMRestoreDesktop(bool firstRun, int code);

  // ---- project: the state the window shows, kept by the project's feature
  // (FeatureHooks), which the members below call
  const shell::ProjectState& Project() const { return project_; }
  shell::ProjectState& Project() { return project_; }
  // The project's state shown: the status bar and the documents' project.
  void ShowProject();
  void SetProject(const std::string& name) {
    if (features_.SetProject) features_.SetProject(name);
  }
  int OpenProject(const std::string& projectFile) {
    return features_.OpenProject ? features_.OpenProject(projectFile) : -1;
  }
  void SaveOpenedFiles(bool ask) {
    if (features_.SaveOpenedFiles) features_.SaveOpenedFiles(ask);
  }
  void AddRecentFile(const std::string& fileName) {
    if (features_.AddRecentFile) features_.AddRecentFile(fileName);
  }
  void SelectCompilerByName(const std::string& code);
  // A feature's tool panel, docked at the left and hidden; it takes the
  // style's tab colours.
  void AddToolPanel(QDockWidget& panel);
  const std::vector<shell::CompilerChoice>& Compilers() const { return compilers_; }
  editor::TAdvCustomMemoStyler& Styler() { return *styler_; }

  // ---- floating editor windows
  // New Edit Window: the document of the selected tab in a new floating window.
  editor_qt::EditorWindow* NewEditWindow();
  void MoveDocumentHere(editor::TeditorfileBase& document);
  // Docks a floating editor window at the right of the editor panel.
  void DockEditorWindow(editor_qt::EditorWindow& window);
  QSplitter& EditorDockSite() { return *dockSite_; }
  QWidget& EditorPanel() { return *memoPanel_; }
  // The floating frame of the editor panel, none while it is docked.
  QWidget* FloatingEditorSite() const;

  // ---- what the build road asks of the window
  // Called by Enable Debugger: the build feature's answer (FeatureHooks).
  bool CheckDebugBuild(bool showError);
  // The selected compiler's code (the session's without a library).
  std::string SelectedCompilerCode() const;
  bool SaveAll();
  bool SuppressFileSync() const { return suppressFileSync_; }
  // The events user tools can be placed on (their codes beside the slots).
  enum UserToolEvent { kIdeStartTools = 21, kIdeExitTools, kBeforeBuildTools, kAfterBuildTools };
  void RunUserTools(int event);

  // The extended symbol data of the project's last compile.
  shell::TesymFileData FSymbolData;

  // Runs once the window has closed (the program ends its message loop).
  std::function<void()> OnClosed;

  // IactiveHelpers
  editor::TeditorfileBase* GetActiveEditorFile() override;
  // The word at the cursor of the active document, empty without one.
  std::string WordAtCursor();
  bool KeepActiveEditor() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A user tool's hint and icon on its command.
  void ShowUserToolEntry(QAction* q, int slot);
  void BuildEditorArea();
  void BuildStatusBar();
  void BuildActions();
  void RebuildShortcuts();
  void BuildRibbonPages();
  void BuildMenus();
  void BuildCompilerBox();
  void InstallHandlers();
  void InstallDocumentHandlers();
  void LayoutStatusBar();
  void RefreshStatusTexts();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  // The dock forms the panels hold: Output, Debug and the debug windows.
  std::vector<TDockForm*> DockForms() const;
  // The desktops, once the Output and Debug windows and the desktop list's
  // box and menu exist.
  void BuildDesktops();
  void InitDesktops(bool firstRun);
  void FileSyncNow();
  void RestoreFiles();
  void TabChanged(int index);
  void ShowDocumentWidget();
  shell::ShellState CurrentState();
  void SelectCompilerCode(const std::string& code);
  bool HandleKeyUp(QKeyEvent* event);
  void NoteCapsLockKey(QObject* receiver, const QKeyEvent& key);
  void InstallFileHandlers();
  void InstallToolbarForm();
  void InitToolbars();
  void NameUserToolbar();
  int AskRemembered(const shell::TaskQuestion& question, int& remembered, const char* key);
  std::string CopyExampleToProjects(const std::string& name);
  editor::TeditorfileBase* OpenDocumentAs(const std::string& name, editor::DocumentFactory factory);
  editor::TeditorfileBase* OpenSourceFile(const std::string& name, bool search, bool mustExist);
  editor::TeditorfileBase* OpenListFile(const std::string& name);
  editor::TeditorfileBase* OpenReadOnlyView(const std::string& name, bool highlighting);
  editor::TeditorfileBase* OpenDebugView(const std::string& name, bool coff);
  void FileOpenCommand();
  void OpenWithFilter(const std::string& filter, bool forced, const std::string& forcedExtension);
  void OpenFileAtCursor();
  void ViewProjectOutput(const std::string& extension);
  void SaveAsCommand();
  void FileNewCommand();
  void CopyFromFileCommand();
  void PasteToFileCommand();
  void CloseCommand();
  void TabsMoved();
  void BuildEditorRow(QWidget* memoPanel);
  void SetDockSiteWidth(int width);
  void InstallEditorWindowHandlers();
  void InstallEditorEvents();
  void EditorPropertiesExecute();
  // The editor settings on the main editor, every floating window and every
  // document (the active line as the debugger state asks).
  void ApplyEditorSettingsEverywhere(const editor::EditorSettings& settings);
  void AttachEditorWindowEvents(editor_qt::EditorWindow& window);
  void ApplyEditorWindowColours(editor_qt::EditorWindow& window);
  bool HandleTabDrop(QObject* watched, QEvent* event);
  void ToggleEditorPanelDocked();
  // A command on the active document through one of its interfaces; nothing
  // without a document that offers it.
  template <class Interface, class Call>
  std::function<void()> OnDocument(Call call) {
    return [this, call] {
      if (auto* i = dynamic_cast<Interface*>(GetActiveEditorFile())) call(*i);
    };
  }

  shell::CommandLine commandLine_;
  shell::SessionSettings session_;
  shell::ActionSet actions_;
  std::vector<QAction*> qactions_;
  std::unique_ptr<shell::DocumentProbe> probe_;  // the active document, as the update rules ask it
  std::vector<QShortcut*> shortcuts_;
  Ribbon* ribbon_ = nullptr;
  QMenuBar* menus_ = nullptr;
  QMenu* desktopMenu_ = nullptr;
  QComboBox* compilerBox_ = nullptr;
  QComboBox* desktopBox_ = nullptr;
  std::vector<shell::CompilerChoice> compilers_;
  std::vector<QLabel*> statusPanels_;
  QWidget* statusToolPanel_ = nullptr;
  editor_qt::MemoWidget* editor_ = nullptr;
  QTabBar* fileTabs_ = nullptr;
  std::unique_ptr<editor_qt::TabBarAdapter> tabs_;
  std::unique_ptr<editor::TAdvCustomMemoStyler> styler_;
  editor::TeditorFileList documents_;
  TOutputForm* output_ = nullptr;
  TDockForm* debug_ = nullptr;
  std::unique_ptr<DockLayout> layout_;
  std::unique_ptr<Desktops> desktops_;
  ProgramIcons icons_;
  InstanceServer* instance_ = nullptr;
  shell::MenuScheme menuScheme_ = shell::MenuScheme::Ribbon;
  bool closing_ = false;
  bool shown_ = false;
  bool closed_ = false;
  bool suppressFileSync_ = true;
  bool fileSyncing_ = false;  // a check of the files on disk runs (its question may be open)
  bool hasDeviceEditor_ = false;
  bool escapeDown_ = false;
  // The project and the build road.
  shell::ProjectState project_;
  QWidget* memoPanel_ = nullptr;  // the file tabs over the editor
  QSplitter* editorRow_ = nullptr;
  QSplitter* dockSite_ = nullptr;
  TFrmfloatingDockSite* floatingSite_ = nullptr;
  bool capsLock_ = false;
  bool bulkOpening_ = false;  // files of one dialog, or Close All, in progress
  shell::RememberedAnswers answers_;
  FeatureHooks features_;
  TFrmToolBar* toolbarForm_ = nullptr;
  QToolBar* standard_ = nullptr;
  QMenu* toolbarMenu_ = nullptr;
  QMenu* tabMenu_ = nullptr;
  std::pair<const void*, QPointer<QWidget>> lastKey_{nullptr, nullptr};
  std::vector<QDockWidget*> toolPanels_;
  EditorEvents* editorEvents_ = nullptr;
};

}  // namespace shell_qt
