#pragma once
// A frame of the main window over its model: a step the user starts on the
// model runs through Act, which shows a failure as a message, then shows
// the model again and tells the main window.
#include <QWidget>

#include <functional>

namespace mv {

class FrameView : public QWidget {
 public:
  using QWidget::QWidget;
  // Shows the model's state.
  virtual void Refresh() = 0;
  // Called after a step changed the model (and maybe the lists).
  void SetOnChanged(std::function<void()> changed) { onChanged_ = std::move(changed); }

 protected:
  void Act(const std::function<void()>& step);
  // Before a step: the typed fields back into the model.
  virtual void Collect() {}
  void Changed() const {
    if (onChanged_) onChanged_();
  }
  bool HasOnChanged() const { return bool(onChanged_); }

 private:
  std::function<void()> onChanged_;
};

}  // namespace mv
