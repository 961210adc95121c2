#pragma once
// The File pop-up: a borderless window under the ribbon's File button with
// the file commands on its left and the recent projects and files on its
// right; each recent line opens its path through a callback.
#include <QFrame>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tesk_recent.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace shell_qt {

class RecentLine;

class TFrmVIXPopUp : public QFrame {
 public:
  using OpenCallback = std::function<void(const std::string& path)>;
  TFrmVIXPopUp(QWidget* parent, QAction* exitAction, const QString& title);

  // A command button; with a menu its drop-down opens the menu to its right.
  QPushButton* AddActionButton(QAction* action, QMenu* menu = nullptr);
  void AddSeparator();
  void AddFile(const std::string& path, OpenCallback callback);
  void AddProject(const std::string& path, OpenCallback callback);
  void LoadRecentLists(const plat::IniFile& ini, const std::string& section, OpenCallback callback);
  void SaveRecentLists(plat::IniFile& ini, const std::string& section) const;
  void ApplyColours(const QColor& background, const QColor& border, const QColor& hover);

  // Shows the pop-up with its top left at `at`, unless it is showing or was
  // hidden no more than 250 ms ago (a click on the File button closes it).
  bool ShowAt(const QPoint& at);
  const shell::RecentLists& Lists() const { return lists_; }
  // The recent lines as shown: the five project lines, then the ten file lines.
  std::vector<QLabel*> LineLabels() const;
  void ClickLine(bool project, int index);

 protected:
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void OpenMenu(QPushButton* button);

  shell::RecentLists lists_;
  OpenCallback openFile_, openProject_;  // every line of a list opens through its list's callback
  std::vector<RecentLine*> projectLines_, fileLines_;
  QVBoxLayout* buttons_;
  QWidget* leftPanel_;
  QTimer* menuTimer_;
  QPushButton* hovered_ = nullptr;
  std::map<QPushButton*, QMenu*> menus_;
  qint64 hiddenAt_ = -1000;
};

}  // namespace shell_qt
