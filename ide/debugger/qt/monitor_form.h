/*
 * Hosts the monitor terminal as a dock window; the form holds its TMonitor by value, so a
 * reference from Monitor() must not outlive the form.
 */
#pragma once
// "Monitor": the terminal on the debugger's user stream.
#include "debug_dock_form.h"
#include "monitor.h"

namespace dbgqt {

class MonitorEditor;

class TDebugFormMonitor : public TDebugDockForm {
 public:
  TDebugFormMonitor(dbg::TDbgSession& session, IDebugWindowHost& host);
  ~TDebugFormMonitor() override;

  bool ActivateSession() override;
  void SetMonitorFontSize(int points);
  dbg::TMonitor& Monitor() { return monitor_; }
  QWidget* Editor() const;

 private:
  void ShowText();

  dbg::TMonitor monitor_;
  MonitorEditor* editor_;
};

}  // namespace dbgqt
