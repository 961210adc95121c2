#pragma once
// The register frame on the "Registers" page: the toolbar, the register
// grid with its hints and menu, the search dialog "Find", the header
// generator's dialog and printing. Everything shown comes from the
// RegisterFrame model; input goes to it.
#include <QDialog>
#include <QWidget>

#include <functional>

#include "mvframe_view.h"
#include "mvgenreg.h"
#include "mvsfr.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QTableWidget;
class QVBoxLayout;

namespace mv {

// The search dialog "Find" (TFmvradio): the combo of names, the choices as
// radio buttons and "OK". A new name in the combo closes it for a retry.
class FindDialogView : public QDialog {
 public:
  explicit FindDialogView(QWidget* parent = nullptr);
  // Shows `dialog` modally; the answer goes back into it.
  FindResult Run(FindDialog& dialog);
  QComboBox* combo() const { return combo_; }
  QButtonGroup* radio() const { return radio_; }

 private:
  void Fill(const FindDialog& dialog);
  QComboBox* combo_ = nullptr;
  QButtonGroup* radio_ = nullptr;
  QVBoxLayout* choices_ = nullptr;
};

// The header generator's dialog "Generate Register Defines" (Tfmvgenreg).
class HeaderDialog : public QDialog {
 public:
  HeaderDialog(HeaderGenerator& generator, const RegisterFrame& frame, QWidget* parent = nullptr);
  QLineEdit* fileField() const { return ofile_; }
  QListWidget* groups() const { return cats_; }
  void Generate();  // "Generate"

 private:
  void Collect();
  HeaderGenerator& generator_;
  const RegisterFrame& frame_;
  QLineEdit *ofile_ = nullptr, *prefixbyte_ = nullptr, *prefixbit_ = nullptr;
  QCheckBox *dobyte_ = nullptr, *dobit_ = nullptr, *combine_ = nullptr, *bitwantsbyte_ = nullptr;
  QListWidget* cats_ = nullptr;
};

class SfrFrame : public FrameView {
 public:
  explicit SfrFrame(RegisterFrame& model, QWidget* parent = nullptr);
  void Refresh() override;

  QTableWidget* table() const { return table_; }
  QLabel* deviceName() const { return name_; }
  QAction* includeAction() const { return include_; }
  QAction* printAction() const { return print_; }
  QAction* searchAction() const { return search_; }
  QAction* dataSheetAction() const { return dataSheet_; }
  QAction* findMenuAction() const { return find_; }
  QAction* changeMenuAction() const { return change_; }
  FindDialogView* findDialog() const { return findDialog_; }
  // The header generator's dialog, made for the shown part ("Make Include
  // file" shows it modally).
  HeaderDialog* MakeHeaderDialog();
  // The grid printed as a table onto `printer`.
  void PrintTo(QPrinter& printer) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Print();

  RegisterFrame& model_;
  HeaderGenerator generator_;
  QTableWidget* table_ = nullptr;
  QLabel* name_ = nullptr;
  QAction *include_ = nullptr, *print_ = nullptr, *search_ = nullptr, *copy_ = nullptr, *dataSheet_ = nullptr;
  QAction *find_ = nullptr, *change_ = nullptr;
  FindDialogView* findDialog_ = nullptr;
  bool filling_ = false;
};

}  // namespace mv
