/*
 * Holds the single set of hooks and falls back when one is unset: CreateTimer makes a plain Timer,
 * and queued calls wait in order until RunQueuedCalls drains them.
 */
#include "document_hooks.h"

#include <deque>

namespace editor {

namespace {
std::deque<std::function<void()>>& Queue() {
  static std::deque<std::function<void()>> queue;
  return queue;
}
}  // namespace

void Timer::SetInterval(int ms) {
  interval_ = ms;
  Changed();
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  Changed();
}

void Timer::Fire() {
  if (!enabled_ || !handler_) return;
  // The copy keeps the running function alive if it replaces the timer's handler.
  const std::function<void()> handler = handler_;
  handler();
}

DocumentHooks& Hooks() {
  static DocumentHooks hooks;
  return hooks;
}

std::unique_ptr<Timer> CreateTimer() { return Hooks().CreateTimer ? Hooks().CreateTimer() : std::make_unique<Timer>(); }

void PostQueued(std::function<void()> call) {
  if (Hooks().PostQueued)
    Hooks().PostQueued(std::move(call));
  else
    Queue().push_back(std::move(call));
}

void RunQueuedCalls() {
  while (!Queue().empty()) {
    // Removed before it runs, so calls it queues itself are run by this same loop.
    std::function<void()> call = std::move(Queue().front());
    Queue().pop_front();
    call();
  }
}

bool DebuggerActive() { return Hooks().DebuggerActive && Hooks().DebuggerActive(); }

}  // namespace editor
