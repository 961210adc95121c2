#pragma once
// "VIX ICD Diagnostics": the six pages of the target troubleshooting wizard
// over its model.
#include <QDialog>
#include <memory>

#include "target_diagnostics.h"

class QGroupBox;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace targetdiagqt {

class Tftargeterror : public QDialog {
 public:
  Tftargeterror(targetdiag::ITargetDriver& driver, targetdiag::TTargetDiagnostics::ChipChooser chooser,
                QWidget* parent = nullptr);
  ~Tftargeterror() override;

  targetdiag::TTargetDiagnostics& Model() { return *model_; }
  QTabWidget* notebook() const { return notebook_; }
  // The page's buttons by caption ("Back", "Next Step", "Read VDD" ...).
  QPushButton* Button(int page, const QString& caption) const;
  QPlainTextEdit* Memo(int page) const { return memos_[page]; }
  QLabel* voltageLabel() const { return voltage_; }
  QLabel* expectedIdLabel() const { return expectedId_; }
  QLabel* readResultLabel() const { return readResult_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // However the window closes, the model closes first.
  void done(int result) override;

 private:
  QWidget* Page(int index);
  // A button of the page in `into` (by default the page's own layout).
  QPushButton* AddButton(QWidget* page, const QString& caption, void (targetdiag::TTargetDiagnostics::*action)(),
                         QLayout* into = nullptr);
  void ShowModel();

  std::unique_ptr<targetdiag::TTargetDiagnostics> model_;
  QTabWidget* notebook_;
  QPlainTextEdit* memos_[targetdiag::TTargetDiagnostics::kPageCount] = {};
  QLabel *voltage_ = nullptr, *expectedId_ = nullptr, *readResult_ = nullptr;
  QPushButton *vpp_ = nullptr, *read_ = nullptr, *signals_ = nullptr;
  QGroupBox* readGroup_ = nullptr;
};

// The wizard, modally, freed when closed.
void ShowTargetDiagnostics(targetdiag::ITargetDriver& driver, targetdiag::TTargetDiagnostics::ChipChooser chooser);

}  // namespace targetdiagqt
