#pragma once
// What the editor documents ask of the program around them: timers, queued
// calls, the debugger's state, the search and spelling dialogs and the
// source formatter window. The window layer installs them at start-up;
// without it timers run only when fired, queued calls wait for
// RunQueuedCalls and the dialogs do nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editor {

class MemoControl;
class TAdvMemoStrings;

// A timer a document owns. The window layer's timers tick on their own;
// without one a timer runs only when Fire is called.
class Timer {
 public:
  virtual ~Timer() = default;
  void SetHandler(std::function<void()> handler) { handler_ = std::move(handler); }
  void SetInterval(int ms);
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  int Interval() const { return interval_; }
  // Runs the handler when enabled (the handler may stop or re-arm the timer).
  void Fire();

 protected:
  // The interval or the enabled state changed (restart the countdown).
  virtual void Changed() {}

 private:
  std::function<void()> handler_;
  int interval_ = 1000;
  bool enabled_ = false;
};

// The answer of the spelling dialog.
enum class SpellAnswer { Replace, Skip, Cancel };

struct DocumentHooks {
  std::function<std::unique_ptr<Timer>()> CreateTimer;
  // Runs a call after the current event has been handled.
  std::function<void(std::function<void()>)> PostQueued;
  // Whether a debugger driver is bound.
  std::function<bool()> DebuggerActive;
  // Shows the find (replace false) or replace dialog over a control, its
  // find text seeded.
  std::function<void(MemoControl& control, const std::string& findText, bool replace)> ShowSearchDialog;
  // The modal spelling question: the word, its suggestions; Replace fills
  // `replacement`.
  std::function<SpellAnswer(const std::string& word, const std::vector<std::string>& suggestions,
                            std::string& replacement)>
      AskSpelling;
  // Opens the "Format Source Code" window over a document's lines without
  // waiting (the tool registers it).
  std::function<void(int tabSize, int firstLine, int lastLine, TAdvMemoStrings& lines)> OpenFormatter;
  // The family index (0..7) of the compiler chosen in the window, for the
  // documents whose view depends on it; empty or -1: none chosen.
  std::function<int()> CompilerFamily;
};

DocumentHooks& Hooks();
std::unique_ptr<Timer> CreateTimer();
void PostQueued(std::function<void()> call);
// Runs the calls queued while no window layer was installed.
void RunQueuedCalls();
bool DebuggerActive();

}  // namespace editor
