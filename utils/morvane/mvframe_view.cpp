/*
 * Runs each step between Collect and Refresh, so a step that throws a std::exception still ends
 * with the view redrawn and Changed called.
 */
#include "mvframe_view.h"

#include "utility.h"

namespace mv {

void FrameView::Act(const std::function<void()>& step) {
  Collect();
  try {
    step();
  } catch (const std::exception& e) {
    kx::ShowErrorDialog(e.what());
  }
  Refresh();
  Changed();
}

}  // namespace mv
