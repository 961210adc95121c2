#pragma once
// The animated icon control: shows the current frame of its .ani file,
// steps through the frames on a 20 ms timer while animated, animates while
// the mouse is over it (AnimateOnEnter) and can draw itself as a flat
// button. Also the IDE's two animations, made by our .ani writer.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>

#include "aniicon.h"

namespace shell_qt {

class TAniIcon : public QWidget {
 public:
  explicit TAniIcon(QWidget* parent = nullptr);
  shell::TAniIconFile& AniFile() { return file_; }
  // Replaces the animation (the form's AniFile.Data).
  void SetAniData(const std::string& data);
  bool Animated() const { return timer_.isActive(); }
  void SetAnimated(bool on);
  int Frame() const { return frame_; }
  void SetFrame(int index);
  void SetCenter(bool on);
  static QString Version() { return "1.2.0.1"; }
  bool Transparent = false, AnimateOnEnter = false, ButtonStyle = false;
  // A left click (press and release over the control).
  std::function<void()> OnClick;
  bool Center() const { return center_; }
  // The current frame's picture (null when its slot is empty).
  QImage CurrentImage();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  shell::TAniIconFile file_;
  QTimer timer_;
  std::map<int, QImage> pictures_;  // decoded frames
  int frame_ = 0;
  bool center_ = false, mouseOver_ = false, pressed_ = false;
};

// The help button's animation (19 frames of 32 x 32) and the File button's
// (20 frames of 48 x 48), each frame shown for 6 jiffies.
std::string HelpIconAnimation();
std::string FileMenuAnimation();

}  // namespace shell_qt
