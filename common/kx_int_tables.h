#pragma once
// Interrupt sources of each processor family: their names, numbers and
// flag/enable/priority bits, and the interrupt state of one program (the
// priority order, the handler and the option byte of every interrupt).
// Free of compiler state: the compiler, the IDE, the wizards and the device
// table editor all use it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

struct InterruptEntry {
  std::string name;
  uint8_t code = 0;        // family D: the vector number
  uint16_t flag = 0;       // bit addresses: register x 8 + bit; 0 = none
  uint16_t enable = 0;
  uint16_t priority = 0;   // family H only
};

// The name list of a family letter (S, M, E, H, D, U); empty for any other.
const std::vector<InterruptEntry>& FamilyInterrupts(char family);

// 256 bits: bit n set when interrupt number n exists on a part.
using InterruptSet = std::array<uint8_t, 32>;
inline bool InSet(const InterruptSet& set, unsigned n) { return n < 256 && (set[n / 8] >> (n % 8)) & 1; }

constexpr uint8_t kNoInterrupt = 255;
constexpr int kIntDefault = -1, kIntGlobal = 0;
constexpr int kNotAHandler = 0xFFFE;

class InterruptTables {
 public:
  InterruptTables() { INIT_INTERRUPT_TABLES('B'); }
  // Selects the family's tables; clears the handlers and the priority order
  // (the option bytes stay).
  void INIT_INTERRUPT_TABLES(char family);
  char Family() const { return family_; }
  // Number of the first entry with exactly that name that the set holds;
  // 255 when none.
  uint8_t FIND_INTERRUPT(std::string_view name, const InterruptSet& set) const;
  // Moves the listed interrupts to the front of the priority order; the
  // result is the error text, empty on success.
  std::string SET_INTERRUPT_PRIORITY(std::string text, const InterruptSet& set);
  uint8_t PriorityAt(unsigned slot) const { return slot >= 1 && slot <= 255 ? priority_[slot] : 0; }
  // The name with its bits; empty past the list.
  std::string INTERRUPT_NAME(unsigned n) const;
  // n: -1 #int_default, 0 #int_global, 1..255; other numbers are ignored.
  void SET_INTERRUPT_HANDLER(int n, uint16_t function);
  uint16_t INTERRUPT_HANDLER(int n) const;
  bool INTERRUPT_HAS_HANDLER(int n) const { return INTERRUPT_HANDLER(n) != 0; }
  bool ANY_INTERRUPT_HANDLER(bool ask_default, bool ask_global, bool ask_specific) const;
  // -1, 0 or 1..255; kNotAHandler when the function handles none.
  int INTERRUPT_OF_FUNCTION(uint16_t function) const;
  void SET_INTERRUPT_OPTIONS(int n, uint8_t options);
  // n 0 or 1..255; 0xFFFF selects the #int_default entry.
  uint8_t INTERRUPT_OPTIONS(uint16_t n) const;
  uint16_t INTERRUPT_FLAG_BIT(unsigned n) const { return n >= 1 && n <= 255 ? flags_[n] : 0; }

 private:
  static size_t Slot(int n) { return size_t(n + 1); }  // -1 -> 0, 0 -> 1, k -> k + 1
  char family_ = 'B';
  const std::vector<InterruptEntry>* list_ = nullptr;
  std::array<uint16_t, 256> flags_{};
  std::array<uint16_t, 256> enables_{};
  std::array<uint8_t, 256> priority_{};
  std::array<uint16_t, 257> handlers_{};
  std::array<uint8_t, 257> options_{};
};

}  // namespace kx
