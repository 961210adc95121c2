#pragma once
// The "Print File" dialog: the options of one print job, kept in tesk.ini;
// and printing a file that is not open through the stream printer.
#include <QDialog>
#include <functional>

#include "print_options.h"

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;

namespace editor_qt {

class PrintFileDialog : public QDialog {
 public:
  // Reads the "Print" keys of `settingsFile` (tesk.ini).
  PrintFileDialog(std::string settingsFile, bool allowSelected, bool allowPreview, std::function<void()> setup = {},
                  QWidget* parent = nullptr);
  // Writes the "Print" keys.
  ~PrintFileDialog() override;
  // pdPrint or pdPreview after Ok or Preview.
  editor::PrintDialogResult Action() const { return action_; }
  editor::TPrintFileOptions Options() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Finish(editor::PrintDialogResult action);
  void ToControls();
  editor::PrintDialogState FromControls() const;

  std::string settingsFile_;
  editor::PrintDialogState state_;
  editor::PrintDialogResult action_ = editor::pdCancel;
  std::function<void()> setup_;
  QCheckBox *selected_, *syntax_, *lineNumbers_, *fitToPage_, *colours_;
  QDoubleSpinBox *left_, *top_, *right_, *bottom_;
};

// Shows the dialog and fills `options`: pdPrint, pdPreview or pdCancel. Its
// Setup button runs `setup`, by default the session printer's page set-up.
editor::PrintDialogResult ExecutePrintDialog(editor::TPrintFileOptions& options, bool allowSelected, bool allowPreview,
                                             const std::function<void()>& setup = {}, QWidget* parent = nullptr);
// Asks for the options, then prints or previews the file through the
// registered stream printer; a file that cannot be read is named in a message.
bool PrintTextFile(const std::string& fileName, const std::string& title = {}, int number = 0);
// The "PRINTLINES=" number of the command line; printing does not use it.
void SetPrintLinesOverride(int lines);

}  // namespace editor_qt
