#pragma once
// TfrmMain: the numeric converter's window: the rows in a scroll area, the
// View menu (pin corner, always on top, row toggles), Help, a status bar.
#include <QFrame>
#include <QMainWindow>
#include <array>
#include <string>

#include "pelto_convert.h"
#include "pelto_settings.h"

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace pelto {

// One row: its caption and edit box.
class TNumberPanel : public QFrame {
 public:
  TNumberPanel(int row, int captionWidth, QWidget* parent);
  QLineEdit* Edit() const { return edit_; }

 private:
  QLabel* label_;
  QLineEdit* edit_;
};

class TfrmMain : public QMainWindow {
 public:
  // `settingsFile`: where "Pelto-View" is read and written.
  explicit TfrmMain(std::string settingsFile);
  TNumberPanel* Panel(int row) const { return panels_[row - 1]; }
  QAction* PinAction(Pinning pinning) const { return pins_[int(pinning)]; }
  QAction* AlwaysOnTopAction() const { return onTop_; }
  QAction* RowAction(int row) const { return rowActions_[row - 1]; }
  QAction* ExitAction() const { return exit_; }
  QAction* HelpAction() const { return help_; }
  QAction* AboutAction() const { return about_; }
  const Converter& Rows() const { return converter_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildMenus();
  void ValueChanged(int row, const QString& text);
  void ShowRows();
  void LayOut();
  void SnapToCorner();
  // Moves the window to its pinned corner once the current event is done.
  void PostSnap();
  void ApplyAlwaysOnTop();
  Pinning CheckedPinning() const;

  std::string settingsFile_;
  Converter converter_;
  QScrollArea* scroll_;
  std::array<TNumberPanel*, kRowCount> panels_{};
  std::array<QAction*, 5> pins_{};
  std::array<QAction*, kRowCount> rowActions_{};
  QAction* onTop_ = nullptr;
  QAction* exit_ = nullptr;
  QAction* help_ = nullptr;
  QAction* about_ = nullptr;
  bool snapPosted_ = false;
};

}  // namespace pelto
