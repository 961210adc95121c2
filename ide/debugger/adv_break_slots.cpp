/*
 * Holds the slot table and a separate count of the slots in use, both changed together when a slot
 * is set or released. A slot can be set only below the capacity and while the count is below it.
 */
#include "adv_break_slots.h"

namespace dbg {

void TAdvBreakSlots::Reset() {
  slots_ = {};
  used_ = 0;
}

void TAdvBreakSlots::SetSlotCapacity(uint8_t type) {
  if (type > 3) return;
  type_ = type;
  capacity_ = type <= 1 ? 1 : 3;
}

TAdvBreakSlot TAdvBreakSlots::GetAdvBreak(int slot) const {
  // An index outside the table reads as a disabled slot, so callers may look at the kind before
  // they check the index.
  return slot >= 0 && slot < kSlotCount ? slots_[size_t(slot)] : TAdvBreakSlot{};
}

int TAdvBreakSlots::FindFreeSlot() const {
  for (int i = 0; i < capacity_ && i < kSlotCount; ++i)
    if (slots_[size_t(i)].Kind == TAdvBreakSlot::kDisabled) return i;
  return -1;
}

bool TAdvBreakSlots::SetRomSlot(int slot, uint32_t address, uint8_t passCount) {
  if (used_ >= capacity_ || slot < 0 || slot >= capacity_ || slot >= kSlotCount) return false;
  ++used_;
  slots_[size_t(slot)] = {TAdvBreakSlot::kRom, address, 0, 1, 0, passCount};
  return true;
}

bool TAdvBreakSlots::SetRamSlot(int slot, uint16_t address, uint8_t mode, uint8_t value, uint8_t passCount) {
  if (used_ >= capacity_ || slot < 0 || slot >= capacity_ || slot >= kSlotCount) return false;
  ++used_;
  slots_[size_t(slot)] = {TAdvBreakSlot::kRam, 0, address, mode, value, passCount};
  return true;
}

bool TAdvBreakSlots::ReleaseSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return true;
  if (used_ > 0) --used_;
  // Only the kind is reset; the old address and counts stay until the next set writes the whole
  // entry.
  slots_[size_t(slot)].Kind = TAdvBreakSlot::kDisabled;
  return true;
}

std::string TAdvBreakSlots::SlotTypeText(int slot) const {
  switch (GetAdvBreak(slot).Kind) {
    case TAdvBreakSlot::kRom: return "ROM";
    case TAdvBreakSlot::kRam: return "RAM";
    default: return "Disabled";
  }
}

}  // namespace dbg
