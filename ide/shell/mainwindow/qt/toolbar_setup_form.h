#pragma once
// The "Toolbar Setup " form: the registry of customisable toolbars with
// their show/hide actions, toolbars filled from "$name," lists, their
// layouts in desktops.ini, our per-toolbar customizer, and the Keyboard
// page over the actions' shortcuts.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tesk_actions.h"
#include "toolbar_setup.h"

class QAction;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace plat {
class IniFile;
}

namespace shell_qt {

class TFrmToolBar : public QDialog {
 public:
  // `qaction` gives the window's action of a catalogue index.
  TFrmToolBar(shell::ActionSet& actions, std::function<QAction*(int)> qaction, QWidget* parent = nullptr);
  ~TFrmToolBar() override;

  struct Registered {
    QToolBar* toolbar;
    bool onRibbon;
    QAction* showHide;
  };
  // Registers the toolbars in order and saves their layout as the defaults.
  void RegisterToolbars(const std::vector<std::pair<QToolBar*, bool>>& toolbars, const std::string& desktopFile);
  const std::vector<Registered>& Toolbars() const { return toolbars_; }
  // One item per show/hide action at the top of `menu`, the last registered first.
  void AddToolbarMenuItems(QMenu& menu);
  void BuildToolbarFromList(QToolBar& toolbar, const std::string& list);
  void ShowButtonsFromList(QToolBar& toolbar, const std::string& list);
  void SaveDesktopToolbars(plat::IniFile& desktops, const std::string& layout);
  void LoadDesktopToolbars(const plat::IniFile& desktops, const std::string& layout);
  void ResetToolbars();
  // Our customizer for one toolbar; `chooseItems` (tests) replaces its dialog.
  void CustomizeToolbar(QToolBar& toolbar);
  std::function<bool(QToolBar&, std::vector<std::string>& entries)> ChooseItems;
  // Keeps the first entries that fit the screen and rebuilds the toolbar.
  void ApplyCustomizedItems(QToolBar& toolbar, const std::vector<std::string>& entries, int screenWidth);
  void LoadShortcutsAndCategories();
  void SaveShortcuts();
  std::string UserToolbarName() const;
  // Runs after the actions' shortcuts changed.
  std::function<void()> ShortcutsChanged;

  // The form's controls, for the window's tests.
  QListWidget& ToolbarList() { return *toolbarList_; }
  QListWidget& CommandList() { return *commandList_; }
  QListWidget& KeyCommandList() { return *keyCommands_; }
  QListWidget& KeyList() { return *keyList_; }
  QComboBox& CategoryBox() { return *categories_; }
  QKeySequenceEdit& HotKey() { return *hotKey_; }
  QPushButton& AssignButton() { return *assign_; }
  QPushButton& RemoveButton() { return *remove_; }
  QTabWidget& Pages() { return *pages_; }

  // "OK": the toolbars follow their check marks, the shortcuts are saved.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  shell::ToolbarState StateOf(QToolBar& toolbar, bool onRibbon) const;
  void Apply(const shell::ToolbarState& state, QToolBar& toolbar, bool rebuild);
  std::vector<shell::ToolAction> ToolActions() const;
  void TakeShortcuts(const std::vector<shell::ToolAction>& actions);
  void ListCommands(int toolbar);
  void ApplyCommandChecks(int toolbar);
  void RefreshToolbarChecks();
  void RefreshKeys();
  void BuildToolbarsPage(QWidget* page);
  void BuildKeyboardPage(QWidget* page);

  shell::ActionSet& actions_;
  std::function<QAction*(int)> qaction_;
  std::vector<Registered> toolbars_;
  std::string desktopFile_;
  int selected_ = -1;
  std::vector<shell::ToolAction> keyActions_;
  std::unique_ptr<shell::KeyboardPage> keyboard_;
  QTabWidget* pages_;
  QListWidget *toolbarList_, *commandList_, *keyCommands_, *keyList_;
  QPlainTextEdit* description_;
  QCheckBox* largeIcons_;
  QLineEdit* userName_;
  QComboBox* categories_;
  QKeySequenceEdit* hotKey_;
  QPushButton *assign_, *remove_;
};

}  // namespace shell_qt
