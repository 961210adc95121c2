/*
 * Keeps the Monitor's text as a list of lines with an output position in it. The driver's callback
 * is a plain function without an object, so it finds the window through `current`, which
 * ActivateSession sets. Target output and echoed keys meet in AppendTargetChar. The list keeps at
 * least one line, which lets the position index it unchecked.
 */
#include "monitor.h"

#include <algorithm>

#include "dbg_proxy.h"
#include "dbg_session.h"

namespace dbg {

namespace {
// The single Monitor window the driver's callback writes to.
TMonitor* current = nullptr;
}  // namespace

TMonitor::TMonitor(TDbgSession& session) : session_(session) {}

TMonitor::~TMonitor() {
  // Another Monitor may have become current since; its output must go on.
  if (current == this) current = nullptr;
}

void TMonitor::MonitorTargetOutput(uint8_t c) {
  if (current) current->AppendTargetChar(c);
}

bool TMonitor::ActivateSession() {
  active_ = false;
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return false;
  current = this;
  if (!proxy->SetTargetOutput(&TMonitor::MonitorTargetOutput)) return false;
  Clear();
  active_ = true;
  return true;
}

void TMonitor::Clear() {
  lines_.assign(1, "");
  line_ = column_ = 0;
  last_ = 0;
  Notify();
}

void TMonitor::SetOutputPosition(int line, int column) {
  if (line < 0 || line >= int(lines_.size())) return;
  line_ = line;
  column_ = std::min(std::max(column, 0), int(lines_[size_t(line)].size()));
}

void TMonitor::AppendTargetChar(uint8_t c) {
  const uint8_t previous = last_;
  last_ = c;
  if (c == 8) {
    if (column_ > 0) --column_;
  } else if (c == 12) {
    Clear();
    return;
  } else if (c == 13 || (c == 10 && previous != 13)) {
    // The text right of the position moves to the new line. The pair 13, 10 breaks once, while 13,
    // 10, 10 breaks twice.
    std::string rest = lines_[size_t(line_)].substr(size_t(column_));
    lines_[size_t(line_)].erase(size_t(column_));
    lines_.insert(lines_.begin() + line_ + 1, std::move(rest));
    ++line_;
    column_ = 0;
  } else if (c != 10) {
    lines_[size_t(line_)].insert(size_t(column_), 1, char(c));
    ++column_;
  }
  Notify();
}

bool TMonitor::KeyPress(uint8_t key) {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!active_ || !proxy || session_.SessionState() == dsHalted) return false;
  std::string err;
  if (!proxy->SendTargetInput(key, err)) {
    session_.ReportError(err);
    return false;
  }
  // Control keys are echoed even with monitorEcho off; backspace is not.
  if (key != 8 && (session_.Configure().Ide().monitorEcho || key < 32 || key > 126)) AppendTargetChar(key);
  return true;
}

std::string TMonitor::Text() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) text += (i ? "\n" : "") + lines_[i];
  return text;
}

}  // namespace dbg
