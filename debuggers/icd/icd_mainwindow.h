#pragma once
// The control program's main window on screen (Tcontrolwnd), its picture
// settings window (Timageconfigure) and the task dialog window that renders
// every connection dialog. Each shows its model and forwards the user's
// input to it.
#include <QDialog>
#include <QMainWindow>
#include <array>

#include "controlwnd.h"
#include "imageconfigure.h"
#include "taskdialog.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QLocalServer;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace icdui {

// A task dialog: icon, main instruction, content, choices, buttons, and
// the detail lines behind "More Detail" / "Less Detail".
class TaskDialogWindow : public QDialog {
 public:
  explicit TaskDialogWindow(icd::TTaskDialog& model, QWidget* parent = nullptr);
  const std::vector<QPushButton*>& buttons() const { return buttons_; }
  const std::vector<QRadioButton*>& items() const { return items_; }
  QPushButton* detailsButton() const { return detailsButton_; }
  QPlainTextEdit* details() const { return details_; }
  // Escape and the close icon are the dialog's cancel.
  void reject() override;

 private:
  void Refresh();
  icd::TTaskDialog& model_;
  std::vector<QPushButton*> buttons_;
  std::vector<QRadioButton*> items_;
  QPushButton* detailsButton_;
  QPlainTextEdit* details_;
};

// "Configure": the picture and the target message.
class ImageConfigureWindow : public QDialog {
 public:
  explicit ImageConfigureWindow(icd::TImageConfigure& model, QWidget* parent = nullptr);
  QLineEdit* pictureEdit() const { return edit1_; }
  QCheckBox* visibleBox() const { return visible_; }
  QLineEdit* textEdit() const { return edit2_; }
  QSpinBox* xSpin() const { return x_; }
  QSpinBox* ySpin() const { return y_; }
  QPushButton* browseButton() const { return browse_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void ToModel();
  void FromModel();
  icd::TImageConfigure& model_;
  QLineEdit* edit1_;
  QCheckBox* visible_;
  QLineEdit* edit2_;
  QSpinBox *x_, *y_;
  QPushButton *browse_, *ok_, *apply_, *cancel_;
};

// Fills, shows and finishes the Configure window (EditPictureSettings).
void EditPictureSettings(icd::TTargetState& state, QWidget* parent);

// Tcontrolwnd, "ICD Control Program".
class ControlWindow : public QMainWindow {
 public:
  // `serverName`: the name other copies reach this one by (tests give
  // each window its own).
  explicit ControlWindow(icd::TControlWindow& model, const QString& serverName = ServerName());
  ~ControlWindow() override;

  QPushButton* button(icd::Control control) const;
  QRadioButton* targetType(int item) const;
  QLabel* picture() const { return image1_; }
  QLabel* messageLabel() const { return fwlabel_; }
  QLabel* panel(icd::Panel panel) const { return panels_[size_t(panel)]; }
  QMenu* recentMenu() const { return recentMenu_; }
  QAction* keyAction(icd::KeyAction action) const { return keyActions_[size_t(action)]; }
  // The program's name for that.
  static QString ServerName();
  // Fills the recent-file menu (PopupMenu1Popup).
  void FillRecentMenu();
  void Refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Listen(const QString& name);
  icd::TControlWindow& model_;
  QLabel* image1_;
  QLabel* fwlabel_;
  QWidget* panel1_;
  std::array<QPushButton*, size_t(icd::Control::Count)> buttons_{};
  std::array<QRadioButton*, 2> targetTypes_{};
  std::array<QLabel*, size_t(icd::Panel::Count)> panels_{};
  std::array<QAction*, 6> keyActions_{};
  QMenu* recentMenu_;
  QLocalServer* server_;
  QString shownPicture_;
};

}  // namespace icdui
