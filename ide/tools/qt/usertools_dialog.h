#pragma once
// "User Defined Tools": the ten tools in a grid of name, usage and command.
#include <QDialog>

#include "user_tools.h"

class QPushButton;
class QTableWidget;

namespace tools_qt {

class Tfteskprgm : public QDialog {
 public:
  // Edits `tools`; "Apply" stores them in `settingsFile`.
  Tfteskprgm(tools::UserTools& tools, std::string settingsFile, QWidget* parent = nullptr);
  QTableWidget& Grid() { return *grid_; }
  QPushButton& Browse() { return *browse_; }
  QPushButton& Apply() { return *apply_; }
  // Sets a row's usage by its placement (0..8).
  void SetUsage(int row, int placement);

 private:
  void ApplyClicked();
  void BrowseClicked();
  tools::UserTools& tools_;
  std::string settingsFile_;
  QTableWidget* grid_;
  QPushButton *browse_, *apply_;
};

void ShowUserToolsDialog(tools::UserTools& tools, const std::string& settingsFile, QWidget* parent = nullptr);

}  // namespace tools_qt
