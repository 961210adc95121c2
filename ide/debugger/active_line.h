#pragma once
// The editors' active line as the debugger leaves it when it is enabled or
// disabled: the line at the cursor stays marked unless the execution line's
// indicator takes its place.

namespace dbg {

struct ActiveLineView {
  bool atCursor = false;   // the cursor's line is marked
  bool showLine = false;   // an active line shows at all
  bool indicator = false;  // the execution line's indicator shows
};

// From the editor option "show active line", the indicator as it shows now,
// whether the debugger is enabled, and whether it is being disabled (which
// switches the indicator off).
ActiveLineView ActiveLineAfterSwitch(bool showActiveLine, bool indicator, bool debuggerEnabled, bool disabling);

}  // namespace dbg
