#pragma once
// The 8-bit wizard's dialog "PIC Wizard": the navigation tree, the tab bar
// over the page book, the code view and the File menu. The widgets show the
// core's state and write the user's input back into it.
#include <QDialog>
#include <map>
#include <vector>

#include "teskwiz_core.h"
#include "teskwiz_pageviews.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QButtonGroup;
class QGroupBox;

namespace wiz {

class Tfteskwizard : public QDialog {
 public:
  explicit Tfteskwizard(Teskwizard& core, QWidget* parent = nullptr);

  // Fills the tree and shows the first page (FormShow).
  void BuildNavigationTree();
  // Shows every widget from the state.
  void ShowState();

  QAction* saveSettingsAction() const { return action1_; }
  QAction* loadSettingsAction() const { return action2_; }
  QTreeWidget* tree() const { return tabList_; }
  QTabBar* viewTab() const { return viewTab_; }
  QComboBox* partList() const { return npDevice_; }

 private:
  QWidget* BuildGeneralPage();
  QWidget* BuildListPage(const char* group, QListWidget*& list);
  QWidget* BuildIoPinsPage();
  QWidget* BuildHeaderFilesPage();
  QWidget* BuildPeripheralPage(int page);
  void ShowFuses();
  void ShowPinTable();
  void TabListChange();
  void ViewTabChange(int index);
  void ShowPage(int page);
  // Shows page `page` of a template-driven node.
  void ShowOptionPage(OptionContainer& c, size_t page);
  void SaveSettings();
  void LoadSettings();
  void PartChanged(int index);

  Teskwizard& core_;
  PageBinder binder_;
  bool codeView_ = false;
  bool updating_ = false;
  QLineEdit* mainName_ = nullptr;
  QTreeWidget* tabList_ = nullptr;
  QTabBar* viewTab_ = nullptr;
  QStackedWidget* notebook_ = nullptr;
  QPlainTextEdit* genCode_ = nullptr;
  QLabel* codeGenLabel_ = nullptr;
  QAction* action1_ = nullptr;
  QAction* action2_ = nullptr;
  QComboBox* npDevice_ = nullptr;
  QSpinBox* npClock_ = nullptr;
  QCheckBox* enableicd_ = nullptr;
  QCheckBox* enable16_ = nullptr;
  QCheckBox* delaywdt_ = nullptr;
  QCheckBox* fusesDisplay_ = nullptr;
  QButtonGroup* functiongenoptions_ = nullptr;
  QGroupBox* fuseBox_ = nullptr;
  QVBoxLayout* fuseLayout_ = nullptr;
  QListWidget* intchecklist_ = nullptr;
  QListWidget* driverlist_ = nullptr;
  QTableWidget* pintable_ = nullptr;
  QCheckBox* pullups_ = nullptr;
  std::vector<QCheckBox*> headerBoxes_;
  int currentPage_ = kPageGeneral;
  std::map<const TwizOpsPage*, int> optionViews_;  // page -> its view in the book
};

}  // namespace wiz
