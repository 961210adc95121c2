#pragma once
// Tfvixcsetup: the setup's window, which is at the same time its log. The
// steps run once when the window is first idle; "Next >" is enabled when
// they are done and ends the window.
#include <QDialog>

#include "vixc_setup.h"

class QListWidget;
class QPushButton;

namespace vixc {

// The questions asked with message boxes and the file dialog.
class WindowQuestions : public SetupQuestions {
 public:
  explicit WindowQuestions(QWidget* parent) : parent_(parent) {}
  bool Confirm(const std::string& question) override;
  void Inform(const std::string& message) override;
  std::string LocateFile(const std::string& title, const std::string& filter) override;

 private:
  QWidget* parent_;
};

class Tfvixcsetup : public QDialog, public SetupLog {
 public:
  // `questions`: null for the window's own message boxes.
  Tfvixcsetup(std::vector<std::string> installed_families, SetupQuestions* questions = nullptr);
  ~Tfvixcsetup() override;

  void Add(const std::string& line) override;

  QListWidget* log() const { return list_; }
  QPushButton* nextButton() const { return next_; }

 private:
  void RunSetup();

  QListWidget* list_;
  QPushButton* next_;
  WindowQuestions own_questions_;
  InstallationSetup setup_;
};

}  // namespace vixc
