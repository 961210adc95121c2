#pragma once
// The Monitor window without its editor: a small terminal on the debugger's
// user stream. Characters the target program sends are inserted at the
// output position (backspace moves it back, form feed clears); keys typed
// while the target runs go to the target, echoed when asked.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dbg {

class TDbgSession;

class TMonitor {
 public:
  explicit TMonitor(TDbgSession& session);
  ~TMonitor();
  TMonitor(const TMonitor&) = delete;
  TMonitor& operator=(const TMonitor&) = delete;

  // Installs the output callback; false when the driver refuses it (the
  // session does not start). The text is cleared.
  bool ActivateSession();
  bool Active() const { return active_; }

  // A character of the target's output.
  void AppendTargetChar(uint8_t c);
  // A key typed in the window: true when it went to the target (the
  // editor does nothing more with it); false leaves it to the editor
  // (halted, not active, or the send failed, reported).
  bool KeyPress(uint8_t key);

  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Text() const;
  int OutputLine() const { return line_; }
  int OutputColumn() const { return column_; }
  // The editor's own typing moved the caret.
  void SetOutputPosition(int line, int column);
  void Clear();

  // The editor shows the lines again.
  std::function<void()> Changed;

 private:
  static void MonitorTargetOutput(uint8_t c);
  void Notify() {
    if (Changed) Changed();
  }

  TDbgSession& session_;
  std::vector<std::string> lines_{""};
  int line_ = 0, column_ = 0;
  bool active_ = false;
  uint8_t last_ = 0;
};

}  // namespace dbg
