#pragma once
// The hardware breakpoint slots of PIC18 targets: up to three slots, each
// disabled, a program (ROM) break at an address, or a data (RAM) break on an
// access to a data address. The operations only keep the table; their
// callers tell the driver.
#include <array>
#include <cstdint>
#include <string>

namespace dbg {

struct TAdvBreakSlot {
  enum Kind : uint8_t { kDisabled = 0, kRom = 1, kRam = 2 };
  uint8_t Kind = kDisabled;
  uint32_t RomAddress = 0;
  uint16_t RamAddress = 0;
  // ROM: 1. RAM: 1 read, 2 read with value, 3 write, 4 write with value.
  uint8_t Mode = 0;
  uint8_t Value = 0;
  uint8_t PassCount = 0;
};

class TAdvBreakSlots {
 public:
  static constexpr int kSlotCount = 3;

  // Three disabled slots, none used (a new dialog at every Enable).
  void Reset();
  uint8_t SlotsUsed() const { return used_; }
  uint8_t SlotCapacity() const { return capacity_; }
  // From the part's advanced-breakpoint type: 0 or 1 one slot, 2 or 3 three;
  // other values keep the capacity.
  void SetSlotCapacity(uint8_t type);
  // The part's advanced-breakpoint type last given (for the dialog).
  uint8_t BreakType() const { return type_; }

  TAdvBreakSlot GetAdvBreak(int slot) const;
  // The first disabled slot below the capacity, -1 when none.
  int FindFreeSlot() const;
  bool SetRomSlot(int slot, uint32_t address, uint8_t passCount);
  bool SetRamSlot(int slot, uint16_t address, uint8_t mode, uint8_t value, uint8_t passCount);
  bool ReleaseSlot(int slot);
  // "Disabled", "ROM" or "RAM".
  std::string SlotTypeText(int slot) const;

 private:
  std::array<TAdvBreakSlot, kSlotCount> slots_{};
  uint8_t used_ = 0, capacity_ = 1, type_ = 0;
};

}  // namespace dbg
