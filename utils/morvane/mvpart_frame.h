#pragma once
// The frame of a part editor on the "MCU Parts" page: the toolbar, the
// property grid, the port fields, the fuse table, the errata and interrupt
// lists, and for the 8-bit editor the "Opcode" buttons and the RAM map or
// bank table. Every input goes straight to the editor's model.
#include <QWidget>

#include <functional>

#include "mvframe_view.h"
#include "mvpart.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableView;
class QTableWidget;
class QToolButton;

namespace mv {

class EditDevice;
class GridView;
class FuseTableModel;
class RamTableModel;

class PartFrame : public FrameView {
 public:
  PartFrame(PartEditor& editor, QWidget* parent = nullptr);
  // Shows the model's state (after it loaded a part or changed itself).
  void Refresh() override;
  PartEditor& editor() { return editor_; }

  GridView* grid() const { return grid_; }
  QAction* copyAction() const { return copy_; }
  QAction* deleteAction() const { return delete_; }
  QAction* renameAction() const { return rename_; }
  QAction* saveAction() const { return save_; }
  QTableView* fuseTable() const { return fuses_; }
  QTableView* ramTable() const { return ram_; }
  QTableWidget* bankTable() const { return banks_; }
  QListWidget* errataList() const { return errata_; }
  QListWidget* interruptList() const { return interrupts_; }
  QLineEdit* portField(size_t port) const { return ports_.at(port); }
  QButtonGroup* familyButtons() const { return family_; }

 private:
  QWidget* BuildToolbar();
  QWidget* BuildFamily();
  QWidget* BuildPorts();
  QWidget* BuildRam();
  void RefreshLayout();
  void FillChecks(QListWidget* list, const std::vector<std::string>& names, const std::vector<bool>& checks);

  PartEditor& editor_;
  EditDevice* device_;  // the 8-bit editor, else nullptr
  GridView* grid_ = nullptr;
  QAction *copy_ = nullptr, *delete_ = nullptr, *rename_ = nullptr, *save_ = nullptr, *help_ = nullptr;
  QLabel* name_ = nullptr;
  QToolButton* dataSheet_ = nullptr;
  QButtonGroup* family_ = nullptr;
  std::vector<QLineEdit*> ports_;
  QTableView* fuses_ = nullptr;
  FuseTableModel* fuseModel_ = nullptr;
  QListWidget* errata_ = nullptr;
  QListWidget* interrupts_ = nullptr;
  QTableView* ram_ = nullptr;
  RamTableModel* ramModel_ = nullptr;
  QTableWidget* banks_ = nullptr;
  QLabel* ramLabel_ = nullptr;
  QLabel* legend_ = nullptr;
  QCheckBox* obsolete_ = nullptr;
  QLabel* changed_ = nullptr;
  QLabel* created_ = nullptr;
  bool filling_ = false;
};

}  // namespace mv
