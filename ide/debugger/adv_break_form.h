#pragma once
// The "Advanced Breakpoint" dialog without its window: what it shows of a
// hardware breakpoint slot of a PIC18 part and what "Ok" does with the
// edits. ROM breaks go through the breakpoint list, RAM breaks to the slot
// table and the driver.
#include <string>

namespace dbg {

class TDbgSession;
class TBreakpoints;

class TAdvBreakForm {
 public:
  enum Choice { kNoChoice = -1, kBreakDisabled = 0, kRomBreak = 1, kRamBreak = 2 };

  TAdvBreakForm(TDbgSession& session, TBreakpoints& breaks) : session_(session), breaks_(breaks) {}

  // The dialog is shown on `slot` (from 0).
  void Show(int slot);
  void SelectSlot(int slot);
  void Choose(Choice choice);
  void TickValueEquals(bool on);
  // "Ok": false when an edit holds no number (shown; nothing changed) or
  // the driver refused (reported).
  bool Apply();
  // The RAM break's mode from the access and the value box.
  int RamMode() const;

  // ---- what the dialog shows
  int slot = 0;
  bool slotSelectable = true;
  Choice choice = kBreakDisabled;
  bool romGroup = false, ramGroup = false, valueEnabled = false;
  std::string romAddress = "0x0", ramAddress = "0x0", value = "0x0", passCount = "0x0";
  bool write = false, valueEquals = false;

 private:
  // Clears the slot's old break: a RAM break at the driver, a ROM break
  // from the list. False when the driver refused (reported).
  bool ClearOldBreak();

  TDbgSession& session_;
  TBreakpoints& breaks_;
};

}  // namespace dbg
