/*
 * Keeps the fields of an advanced breakpoint form and carries them to and from the session's
 * slots. SelectSlot loads the break a slot holds, Choose and TickValueEquals change the fields,
 * and Apply checks the numbers, clears the slot's old break and sets the new one. Clearing and RAM
 * breaks work on the slot last selected, so SelectSlot has to come before Apply.
 */
#include "adv_break_form.h"

#include <cstdint>

#include "breakpoints.h"
#include "dbg_session.h"
#include "platform/text.h"
#include "utility.h"

namespace dbg {

void TAdvBreakForm::Show(int shownSlot) {
  romGroup = ramGroup = false;
  romAddress = ramAddress = value = "";
  passCount = "0x0";
  slotSelectable = session_.Slots().BreakType() != 1;
  SelectSlot(shownSlot);
}

void TAdvBreakForm::SelectSlot(int s) {
  slot = s;
  romGroup = ramGroup = valueEnabled = false;
  romAddress = ramAddress = value = passCount = "0x0";
  const TAdvBreakSlots& slots = session_.Slots();
  // A slot outside the capacity, such as -1, reads as a default slot and never reaches
  // GetAdvBreak.
  const TAdvBreakSlot held = s >= 0 && s < slots.SlotCapacity() ? slots.GetAdvBreak(s) : TAdvBreakSlot{};
  switch (held.Kind) {
    case TAdvBreakSlot::kRom:
      choice = kRomBreak;
      romGroup = true;
      romAddress = plat::PrefixedHex(held.RomAddress, 8);
      passCount = std::to_string(held.PassCount);
      break;
    case TAdvBreakSlot::kRam:
      choice = kRamBreak;
      ramGroup = true;
      ramAddress = plat::PrefixedHex(held.RamAddress, 4);
      passCount = std::to_string(held.PassCount);
      // Modes 1 to 4 stand for read, read with value, write and write with value; RamMode is the
      // reverse and must stay in step.
      write = held.Mode == 3 || held.Mode == 4;
      valueEquals = valueEnabled = held.Mode == 2 || held.Mode == 4;
      if (valueEquals) value = plat::PrefixedHex(held.Value, 2);
      break;
    default:
      choice = kBreakDisabled;
      write = false;
      break;
  }
}

void TAdvBreakForm::Choose(Choice chosen) {
  choice = chosen;
  if (chosen == kRomBreak) romGroup = true, ramGroup = false;
  if (chosen == kRamBreak) romGroup = false, ramGroup = true;
}

void TAdvBreakForm::TickValueEquals(bool on) { valueEquals = valueEnabled = on; }

// "Read" with the value box ticked is mode 2 whatever the value, 0 too.
int TAdvBreakForm::RamMode() const { return write ? (valueEquals ? 4 : 3) : (valueEquals ? 2 : 1); }

bool TAdvBreakForm::ClearOldBreak() {
  const TAdvBreakSlot old = session_.Slots().GetAdvBreak(slot);
  if (old.Kind == TAdvBreakSlot::kRom) {
    breaks_.RemoveBreakpoint(slot, true);
  } else if (old.Kind == TAdvBreakSlot::kRam) {
    std::string err;
    TDbgProxy* proxy = session_.GetDbgProxy();
    // The proxy counts slots from 1, hence slot + 1. The slot is released only after the proxy has
    // cleared the break, so a failure leaves its record in place.
    if (!proxy || !proxy->ClearRamBreak(old.RamAddress, err, uint8_t(slot + 1))) {
      if (proxy) session_.ReportError(err);
      return false;
    }
    session_.Slots().ReleaseSlot(slot);
  }
  return true;
}

bool TAdvBreakForm::Apply() {
  if (choice == kNoChoice) {
    kx::ShowErrorDialog("Please choose an valid option");
    return false;
  }
  // Every number is checked before anything changes.
  long long rom = 0, ram = 0, data = 0, passes = 0;
  // A field the choice does not use passes unread, so leftover text there cannot block Apply. A
  // pass count of 255 is accepted, 256 refused.
  const auto check = [](bool used, const std::string& text, long long& number, long long most) {
    if (!used) return true;
    if (ParseIntegerText(text, number) && number >= 0 && number <= most) return true;
    kx::ShowErrorDialog("'" + text + "' is not a valid integer value");
    return false;
  };
  if (!check(choice == kRomBreak, romAddress, rom, UINT32_MAX) || !check(choice == kRamBreak, ramAddress, ram, 0xFFFF) ||
      !check(choice == kRamBreak && valueEquals, value, data, 0xFF) || !check(choice != kBreakDisabled, passCount, passes, 0xFF))
    return false;
  try {
    // For kBreakDisabled this is the whole job, as neither branch below runs.
    if (!ClearOldBreak()) return false;
    if (choice == kRomBreak) {
      // The address may use all 32 bits; the casts keep its bit pattern, so 0xFFFFFFFF arrives as
      // -1.
      breaks_.AddBreakpointAtAddress(int32_t(uint32_t(rom)), uint8_t(passes));
    } else if (choice == kRamBreak) {
      TAdvBreakSlots& slots = session_.Slots();
      if (!slots.SetRamSlot(slot, uint16_t(ram), uint8_t(RamMode()), uint8_t(data), uint8_t(passes))) return true;
      const TAdvBreakSlot held = slots.GetAdvBreak(slot);
      std::string err;
      TDbgProxy* proxy = session_.GetDbgProxy();
      // The slot table is filled first and the proxy is given the values it holds; without a proxy
      // the break stays in the table alone.
      if (held.Kind == TAdvBreakSlot::kRam && proxy &&
          !proxy->SetRamBreak(held.RamAddress, held.Mode, held.Value, err, uint8_t(slot + 1), held.PassCount)) {
        session_.ReportError(err);
        return false;
      }
    }
  } catch (const TRequestUnloadException&) {
    return false;
  }
  if (breaks_.Changed) breaks_.Changed();
  return true;
}

}  // namespace dbg
