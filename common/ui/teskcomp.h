#pragma once
// The compile status window: the shaped window that stands over the IDE
// (or alone, for the command-line compiler) while one compile runs, with
// the compiler, the source, the progress lines, the line count, the outputs
// written, and at the end the first error or
// "Complete" with ROM and RAM bars. It may stay for a while or until the
// user dismisses it, can be pinned, and its Cancel asks the compiler to stop.
#include <QWidget>
#include <functional>
#include <string>

#include "compile_status.h"

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;

namespace kxui {

class LedScanner;

class Tfteskcomp : public QWidget {
 public:
  // Reads [compilestatus] "top" and "stayontop" of the settings file.
  Tfteskcomp(QWidget* parent, const std::string& settingsFile);

  // Asks the running compile to stop (the Cancel control).
  std::function<void()> OnCancel;
  // Told why the window's position could not be stored in the settings
  // file (it must not end the compile); unset, the reason is only traced.
  std::function<void(const std::string& reason)> OnPositionNotSaved;
  // The length of a second of the timed stay (tests shorten it).
  int msPerSecond = 1000;

  // Algorithm of a compile: its start, the progress, its end.
  void StartCompile(const std::string& compilerLine, const std::string& caption, const std::string& source,
                    uint16_t stay);
  // The start of a compile with the library of family `code`.
  void StartFamilyCompile(const std::string& code, const std::string& version, const std::string& source,
                          uint16_t stay);
  void ShowProgress(const kx::CompileStatus& status);
  // Shows the result and stays as the stay word and the pin say, then hides.
  void EndCompile(bool errors, const std::string& errorFile, int errorLine, const std::string& message,
                  const kx::CompileStatus& status);
  // A compile of a compiler that is not installed.
  void NotInstalled();
  void SaveCompileStatusPosition();

  bool Pinned() const;
  bool Holding() const { return hold_; }
  QLabel& Line(int index);  // 1..4: line21..line24; 0: the file line; 5: the compiler line
  QProgressBar& RomBar() { return *romp_; }
  QToolButton& CloseButton() { return *close_; }
  QLabel& CancelLabel() { return *cancel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetPinned(bool pinned);
  void EndHold() { hold_ = false; }
  // Processes events until the hold flag is cleared.
  void WaitWhileHolding();
  void ShowUsage(bool shown);

  std::string settingsFile_;
  uint16_t stay_ = 0;
  bool hold_ = false, moved_ = false;
  QLabel *cname_, *line12_, *lines_[4], *counter_, *roml_, *raml_, *cancel_;
  QProgressBar *romp_, *ramp_;
  QToolButton *close_, *tackin_, *tackout_;
  QWidget* cancelPanel_;
  QWidget* bevel_;
  LedScanner* scanner_;
  QTimer* timer_;
};

// While one lives, the progress callback `Progress` feeds `status` and
// shows it in `window`: the callback of an interactive compile.
class FollowCompile {
 public:
  FollowCompile(kx::CompileStatus& status, Tfteskcomp& window);
  ~FollowCompile();
  FollowCompile(const FollowCompile&) = delete;
  FollowCompile& operator=(const FollowCompile&) = delete;
  static void Progress(int32_t value, const char* text, int32_t code);
};

}  // namespace kxui
