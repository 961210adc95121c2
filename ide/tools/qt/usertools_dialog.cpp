/*
 * Lets the user edit the user-defined tools in a table, one row a tool. The constructor copies the
 * tools into the grid, and the cells then hold the edits, so Cancel leaves the tools as they were.
 * Apply copies each row back into the caller's tools and then saves them to the settings file.
 * Rows count from 0 and tools from 1, so row 0 is tool 1 both on filling and on applying.
 */
#include "usertools_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "caption_button.h"
#include "dialog_parts.h"
#include "platform/ini_file.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kUsertoolsHelpContext = 20403;
enum ToolColumn { kName, kUsage, kCommand };

}  // namespace

Tfteskprgm::Tfteskprgm(tools::UserTools& tools, std::string settingsFile, QWidget* parent)
    : QDialog(parent), tools_(tools), settingsFile_(std::move(settingsFile)) {
  setObjectName("fteskprgm");
  setWindowTitle("User Defined Tools");
  auto* layout = new QVBoxLayout(this);
  grid_ = new QTableWidget(tools::kToolCount, 3, this);
  grid_->setHorizontalHeaderLabels({"Name", "Usage", "Command"});
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setColumnWidth(kName, 110);
  int usageWidth = 170;
  for (int row = 0; row < tools::kToolCount; ++row) {
    const tools::TUserTool& t = tools_.Tool(row + 1);
    grid_->setItem(row, kName, new QTableWidgetItem(Local(t.title)));
    auto* usage = new QComboBox(grid_);
    for (const char* name : tools::kPlacementNames) usage->addItem(name);
    grid_->setCellWidget(row, kUsage, usage);
    // The combo box must already be in its cell, since SetUsage looks it up there. A placement of
    // 255 shows as entry 1, and Apply then stores 1 for it.
    SetUsage(row, t.placement == 255 ? 1 : t.placement);
    grid_->setItem(row, kCommand, new QTableWidgetItem(Local(t.command)));
    usageWidth = std::max(usageWidth, usage->sizeHint().width());  // the longest placement shows whole
  }
  grid_->setColumnWidth(kUsage, usageWidth);
  layout->addWidget(grid_);
  auto* buttons = new QHBoxLayout;
  browse_ = new QPushButton("Browse...", this);
  apply_ = new QPushButton("Apply", this);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(browse_);
  buttons->addStretch();
  buttons->addWidget(apply_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  browse_->hide();
  // Browse fills in a command, so it shows only while the current cell is in that column.
  connect(grid_, &QTableWidget::currentCellChanged, this,
          [this](int, int column) { browse_->setVisible(column == kCommand); });
  connect(browse_, &QPushButton::clicked, this, [this] { BrowseClicked(); });
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyClicked(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(760, 380);
  shell_qt::AddHelpButton(*this, kUsertoolsHelpContext);
}

void Tfteskprgm::SetUsage(int row, int placement) {
  // The index is the placement itself, held to 0..8: 12 selects entry 8, and -3 entry 0.
  static_cast<QComboBox*>(grid_->cellWidget(row, kUsage))->setCurrentIndex(std::clamp(placement, 0, 8));
}

void Tfteskprgm::BrowseClicked() {
  kx::FileDialogRequest request;
  request.title = "Browse";
  request.filter = "Executable Files|*.exe;*.com|Any File|*";
  std::string path;
  // The current row is -1 while no cell is current, and item() would then return null.
  if (!kx::AskFileName(request, path) || grid_->currentRow() < 0) return;
  // The quoted path replaces the whole cell, including any arguments typed there.
  grid_->item(grid_->currentRow(), kCommand)->setText(Local("\"" + path + "\""));
}

void Tfteskprgm::ApplyClicked() {
  for (int row = 0; row < tools::kToolCount; ++row) {
    tools::TUserTool& t = tools_.Tool(row + 1);
    t.title = Local(grid_->item(row, kName)->text());
    t.command = Local(grid_->item(row, kCommand)->text());
    t.placement = static_cast<QComboBox*>(grid_->cellWidget(row, kUsage))->currentIndex();
  }
  try {
    plat::IniFile ini(settingsFile_);
    // With automatic saving off, UpdateFile writes the changes together.
    ini.SetAutoSave(false);
    tools_.SaveUserTools(ini);
    ini.UpdateFile();
  } catch (const std::exception& e) {
    kx::ShowErrorDialog(settingsFile_ + ": " + e.what());
    // After a failed save the dialog stays open with its edits, so Apply can be tried again.
    return;
  }
  accept();
}

void ShowUserToolsDialog(tools::UserTools& tools, const std::string& settingsFile, QWidget* parent) {
  Tfteskprgm dialog(tools, settingsFile, parent);
  dialog.exec();
}

}  // namespace tools_qt
