/*
 * Computes an editor's line marks, the indicator first, because the cursor's mark and the line's
 * display both depend on it.
 */
#include "active_line.h"

namespace dbg {

ActiveLineView ActiveLineAfterSwitch(bool showActiveLine, bool indicator, bool debuggerEnabled, bool disabling) {
  ActiveLineView view;
  view.indicator = indicator && !disabling;
  view.atCursor = showActiveLine && !(debuggerEnabled && !disabling && view.indicator);
  view.showLine = showActiveLine || view.indicator;
  return view;
}

}  // namespace dbg
