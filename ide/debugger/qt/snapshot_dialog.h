#pragma once
// "Snapshot of debugger state": what a snapshot writes, where and when, the
// snapshot profiles, and the "Comments" dialog whose text is appended to
// the snapshot file.
#include <QDialog>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "snapshot.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace dbgqt {

// "Comments": a memo, OK and Clear; every showing starts empty.
class Tftesknotes : public QDialog {
 public:
  explicit Tftesknotes(QWidget* parent = nullptr);
  QPlainTextEdit* memo() const { return memo_; }
  QPushButton* clearButton() const { return clear_; }

 private:
  QPlainTextEdit* memo_;
  QPushButton* clear_;
};

class Tfteskdbgsnap : public QDialog {
 public:
  // The answer of "Now".
  static constexpr int kNow = 6;

  Tfteskdbgsnap(dbg::TSnapshotSettings& settings, QWidget* parent = nullptr);

  // Shows the dialog modally with the settings' choices; they are kept
  // however it closes. kNow when "Now" closed it.
  int ShowModal();
  // The controls follow the settings (after a profile was loaded).
  void ShowSettings();
  void ListSnapshotProfiles();

  // The project's folder, where a file name without a folder lies.
  std::function<std::string()> ProjectFolder;

  QCheckBox* Box(const std::string& name) const { return boxes_.at(name); }
  QButtonGroup* where() const { return where_; }
  QLineEdit* snapfilename() const { return fileName_; }
  QLineEdit* Range(const std::string& name) const { return ranges_.at(name); }
  QListWidget* profilelist() const { return profiles_; }
  QPushButton* nowButton() const { return now_; }
  QPushButton* combutton() const { return comment_; }

  // The file dialogs and the comments dialog (tests answer them): an empty
  // name or no lines cancel.
  std::function<QString(bool save)> AskProfileFile;
  std::function<std::optional<std::vector<std::string>>()> AskComments;
  // A file error of "Append comment".
  std::function<void(const std::string& text)> ShowError;

 private:
  void TakeControls();
  void ShowWhereRules();
  void AppendComment();

  dbg::TSnapshotSettings& settings_;
  std::map<std::string, QCheckBox*> boxes_;
  std::map<std::string, QLineEdit*> ranges_;
  QButtonGroup* where_;
  QLineEdit* fileName_;
  QListWidget* profiles_;
  QPushButton* now_;
  QPushButton* comment_;
};

}  // namespace dbgqt
