#pragma once
// The I/O pin table of the wizards: one row per pin of the part with
// its kind and its identifiers (the pin's own "PIN_xx" first, then names
// that become #defines and usage marks in parentheses).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wiz {

enum PinKind : uint8_t { kPinInput = 0, kPinOutput = 1, kPinInOut = 2, kPinNotUsed = 3, kPinAnalog = 4 };
constexpr uint8_t kKeepKind = 255;
constexpr size_t kPinIdentifierWidth = 150;
extern const char* const kPinKindNames[5];

struct PinRow {
  std::string name;         // "A0"
  std::string identifiers;  // "PIN_A0,LED,(Timer0)"
  uint8_t kind = kPinInput;
  uint8_t reserved = 0;
};

class PinTable {
 public:
  void Clear() { rows_.clear(); }
  // A row per set bit of the port's mask, bit 0 first ("B0" .. "B15").
  void AddPortPins(char letter, uint16_t mask);
  const std::vector<PinRow>& Rows() const { return rows_; }
  std::vector<PinRow>& Rows() { return rows_; }
  std::vector<std::string> PinNames() const;
  int Find(std::string_view pin) const;  // -1 when absent
  bool HasPortPins(char letter) const;

  std::string PinIdentifier(size_t i) const;  // before the first comma
  // Reset of each show of the page: no reservations, identifiers back to their first item.
  void ResetUses();
  void MarkPinUse(std::string_view pin, std::string_view use, uint8_t kind);
  void AddPinName(std::string_view pin, std::string_view name, uint8_t kind);
  void AppendPinName(std::string_view pin, std::string_view name, uint8_t kind, uint8_t reserved);
  // A free pin of the kind class; on failure the message "Can not allocate
  // all pins" and the first pin.
  std::string AllocatePin(int kindClass);
  // Marks the pins of an analog port description ("A0 A1 Vref+A3").
  void MarkAnalogPinList(std::string_view text);
  // Section 1: a #define per name; section 3: the pull-up statement.
  std::string GenerateSection(int section, bool pullups) const;
  // A #define per identifier that is no mark, no quoted text and no pin
  // name ("PIN_" and two characters; any "PIN_..." with `anyPinName`).
  std::string DefineLines(bool anyPinName) const;

 private:
  void SetIdentifiers(PinRow& row, std::string text);
  std::vector<PinRow> rows_;
};

}  // namespace wiz
