#pragma once
// "Fuse Review" and "Valid #INT_ Keywords": stay-on-top lists of a part's
// fuses and interrupts with their descriptions, at most one window of each.
// A part list at the top switches to any part of the installed families;
// "Copy" (Ctrl+C) puts the selected rows on the clipboard.
#include <QWidget>
#include <string>

#include "fuse_lists.h"
#include "kx_chipr.h"

class QAction;
class QComboBox;
class QTreeWidget;

namespace tools_qt {

class TPartListWindow : public QWidget {
 public:
  QComboBox& Target() { return *target_; }
  QTreeWidget& ListBox() { return *list_; }
  QAction& CopyAction() { return *copy_; }
  // Fills the rows for the chosen part (the second entry when none is
  // chosen and the list has two or more).
  void Refresh();
  // Selects `part` in the list (nothing when it is not listed).
  void SelectPart(const std::string& part);
  void FillParts(kx::DeviceSet families);

 protected:
  TPartListWindow(QWidget* parent, const char* caption, const QStringList& columns, uint32_t helpContext);
  // Adds the rows of `part` from the description file's lines.
  virtual void AddRows(const kx::TChipRecord& part, const std::vector<std::string>& lines) = 0;
  virtual const char* DescriptionFile() const = 0;

 private:
  QComboBox* target_;
  QTreeWidget* list_;
  QAction* copy_;
};

class Tfteskfuse : public TPartListWindow {
 public:
  explicit Tfteskfuse(QWidget* parent);

 protected:
  void AddRows(const kx::TChipRecord& part, const std::vector<std::string>& lines) override;
  const char* DescriptionFile() const override { return "fuses.txt"; }
};

class Tfteskints : public TPartListWindow {
 public:
  explicit Tfteskints(QWidget* parent);

 protected:
  void AddRows(const kx::TChipRecord& part, const std::vector<std::string>& lines) override;
  const char* DescriptionFile() const override { return "ints.txt"; }
};

// Creates the window when it does not exist, shows it on top for `part`.
// The fuse window fills its part list only while it is hidden.
void ShowValidFuses(const std::string& part, kx::DeviceSet families, QWidget* parent);
void ShowValidInterrupts(const std::string& part, kx::DeviceSet families, QWidget* parent);
// The window now open, or none.
Tfteskfuse* FuseWindow();
Tfteskints* InterruptWindow();

}  // namespace tools_qt
