// The SX wizard's I/O pin table and its automatic assignment of the pins
// that the chosen peripherals and drivers take.
#include "sxwiz.h"
#include "utility.h"

namespace tools {

const char* const kSxIoTypeNames[6] = {"TTL Input", "CMOS Input", "ST Input", "Output", "Input/Output", "Not used"};

namespace {

// The joined text is cut at kSxIdentifierWidth, so on a pin with many functions the last
// identifier can be shortened or lost.
void AppendIdentifier(TSxPinRow& row, std::string_view identifier) {
  row.identifiers = (row.identifiers + "," + std::string(identifier)).substr(0, kSxIdentifierWidth);
}

bool IsIoType(int type) { return type >= kSxTtlInput && type <= kSxNotUsed; }

}  // namespace

// Discards all rows with their types and assignments, then adds a row for each set mask bit: 0x0F
// for port A gives A0 to A3. Going by port and then bit leaves the names sorted, which the search
// in PreferredPin relies on.
void SxPinTable::Rebuild(const std::array<uint8_t, 5>& masks) {
  rows_.clear();
  for (int port = 0; port < 5; ++port)
    for (int bit = 0; bit < 8; ++bit)
      if (masks[size_t(port)] & (1u << bit)) {
        TSxPinRow row;
        row.name = std::string(1, char('A' + port)) + char('0' + bit);
        // This first entry is what PinIdentifier returns, since later names are appended after a
        // comma.
        row.identifiers = "PIN_" + row.name;
        rows_.push_back(row);
      }
}

std::vector<std::string> SxPinTable::Names() const {
  std::vector<std::string> names;
  for (const TSxPinRow& row : rows_) names.push_back(row.name);
  return names;
}

int SxPinTable::Find(std::string_view pin) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].name == pin) return int(i);
  return -1;
}

// Adds a peripheral's function to a pin and marks the pin as taken; a pin the part lacks is
// ignored. Several functions can share a pin, as in "PIN_B6,(PWM1)", and the last one added
// decides the type.
void SxPinTable::AssignPinFunction(std::string_view pin, std::string_view function, int ioType) {
  const int i = Find(pin);
  if (i < 0) return;
  TSxPinRow& row = rows_[size_t(i)];
  // The parentheses make the search match whole function names, so one that is part of a longer
  // name is not mistaken for it. Adding the same function again changes nothing, not even the
  // type.
  const std::string tag = "(" + std::string(function) + ")";
  if (row.identifiers.find(tag) != std::string::npos) return;
  AppendIdentifier(row, tag);
  row.ioType = ioType;
  row.assigned = true;
}

// Unlike AssignPinFunction, this adds the identifier without parentheses and without a check for
// repeats. `assigned` replaces the old flag, so false also clears an earlier true.
void SxPinTable::AssignDriverPin(std::string_view pin, std::string_view identifier, int ioType, bool assigned) {
  const int i = Find(pin);
  if (i < 0) return;
  TSxPinRow& row = rows_[size_t(i)];
  AppendIdentifier(row, identifier);
  // A type outside the table's range, such as the one used to keep the type, leaves the row's type
  // alone.
  if (IsIoType(ioType)) row.ioType = ioType;
  row.assigned = assigned;
}

// Returns the first unassigned row that suits `kind`, in table order. The row is not marked as
// taken here; the caller does that through AssignDriverPin, and until then the next search can
// return the same pin.
std::string SxPinTable::FindFreePin(int kind) {
  for (TSxPinRow& row : rows_) {
    if (row.assigned) continue;
    if (kind == kSxInOut && row.ioType == kSxInOut) return row.name;
    if (kind >= 0 && kind <= 2 && row.ioType <= kSxStInput) {
      // An input row of a different input type is still accepted, but becomes a ST input: kind 0
      // on a CMOS row does this.
      if (row.ioType != kind) row.ioType = kSxStInput;
      return row.name;
    }
  }
  kx::ShowXMessageBox("Can not allocate all pins", kSxWizardCaption, 1);
  // After the message the first pin is returned in place of a free one, so the driver's identifier
  // still lands on a row. An empty table gives an empty name, which AssignDriverPin ignores.
  return rows_.empty() ? std::string() : rows_.front().name;
}

std::string SxPinTable::PinIdentifier(std::string_view pin) const {
  const int i = Find(pin);
  if (i < 0) return "";
  const std::string& ids = rows_[size_t(i)].identifiers;
  return ids.substr(0, ids.find(','));
}

// Mode 1 is PWM and mode 2 is capture/compare. They use the same output pin, B6 or C2, but as one
// mode is set at a time the two functions do not meet there.
void SxWizard::AssignTimerPins(const SxTimerGroup& t, int number) {
  const bool one = number == 1;
  const std::string n = std::to_string(number);
  const int mode = t.mode.index;
  if (mode == 2 && t.output.checked) s.pins.AssignPinFunction(one ? "B6" : "C2", "T" + n + "_COMP_OUT", kSxTtlInput);
  if (mode == 1) s.pins.AssignPinFunction(one ? "B6" : "C2", "PWM" + n, kSxTtlInput);
  if (mode == 2) {
    s.pins.AssignPinFunction(one ? "B4" : "C0", "T" + n + "_CAPT1", kSxTtlInput);
    s.pins.AssignPinFunction(one ? "B5" : "C1", "T" + n + "_CAPT2", kSxTtlInput);
  }
  if (t.external.checked) s.pins.AssignPinFunction(one ? "B7" : "C3", "T" + n + "_IN", kSxTtlInput);
}

namespace {

// The entries of a driver's pin needs ("1A0LED,0NSKEY,"): each a kind
// digit, a pin name, "SD", "SC" or "N" with a letter, then the identifier.
std::vector<std::string> NeedEntries(const std::string& needs) {
  std::vector<std::string> entries;
  size_t start = 0;
  for (size_t comma; (comma = needs.find(',', start)) != std::string::npos; start = comma + 1)
    if (comma - start >= 3) entries.push_back(needs.substr(start, comma - start));
  return entries;
}

// Kinds 1 and 2 are translated, other digits are used as the type number itself, and anything else
// keeps the row's type.
int NeedType(char kind) {
  if (kind == '1') return kSxOutput;
  if (kind == '2') return kSxInOut;
  return kind >= '0' && kind <= '9' ? kind - '0' : kSxKeepType;
}

}  // namespace

// Works in two passes over the checked drivers. Pins named outright are assigned for all drivers
// first, so that the search for free pins in the second pass does not hand out one that a later
// driver names.
void SxWizard::AssignDriverNeeds() {
  std::vector<const wiz::TDriverEntry*> checked;
  // itemRecords leads from a list position to the driver's entry, as the two need not be in the
  // same order.
  for (size_t item = 0; item < s.drivers.itemRecords.size(); ++item)
    if (s.driverlist.Checked(item)) checked.push_back(&s.drivers.entries[s.drivers.itemRecords[item]]);
  for (const wiz::TDriverEntry* driver : checked)
    for (const std::string& e : NeedEntries(driver->PinUse)) {
      const std::string identifier = e.substr(3);
      if (e[1] >= 'A' && e[1] <= 'G')
        s.pins.AssignDriverPin(e.substr(1, 2), identifier, NeedType(e[0]), true);
      else if (e.compare(1, 2, "SD") == 0)
        s.pins.AssignDriverPin(s.np_I2C_sda.Text(), identifier, NeedType(e[0]), false);
      else if (e.compare(1, 2, "SC") == 0)
        s.pins.AssignDriverPin(s.np_I2C_scl.Text(), identifier, NeedType(e[0]), false);
    }
  for (const wiz::TDriverEntry* driver : checked)
    for (const std::string& e : NeedEntries(driver->PinUse))
      if (e[1] == 'N') {
        const int kind = e[0] >= '0' && e[0] <= '9' ? e[0] - '0' : -1;
        // With "NS" the found pin is marked as taken; with another letter it stays free, and a
        // later request may get the same pin.
        s.pins.AssignDriverPin(s.pins.FindFreePin(kind), e.substr(3), kSxKeepType, e[2] == 'S');
      }
}

// Builds the table anew from the part and the current choices, so a function that was switched off
// disappears. This also discards any earlier state of the rows.
void SxWizard::update_iopins_page() {
  std::array<uint8_t, 5> masks{};
  for (int port = 0; port < 5; ++port) masks[size_t(port)] = s.part.PortMask(char('A' + port));
  s.pins.Rebuild(masks);
  if (s.NP_RS232.checked) {
    s.pins.AssignPinFunction(s.np_rs232_x.Text(), "RS232_XMIT", kSxOutput);
    s.pins.AssignPinFunction(s.np_rs232_r.Text(), "RS232_RCV", kSxTtlInput);
  }
  if (s.NP_I2C.checked) {
    s.pins.AssignPinFunction(s.np_I2C_sda.Text(), "I2C_SDA", kSxTtlInput);
    s.pins.AssignPinFunction(s.np_I2C_scl.Text(), "I2C_SCL", kSxTtlInput);
  }
  if (s.t0source.index == 1) s.pins.AssignPinFunction("A4", "Timer0", kSxTtlInput);
  // Modes 1 and 2 both use the inputs B1 and B2; mode 2 also takes B0 as output, matching the
  // "B0,ON" label.
  if (s.comparatorMode == 1 || s.comparatorMode == 2) {
    s.pins.AssignPinFunction("B1", "COMPARE", kSxTtlInput);
    s.pins.AssignPinFunction("B2", "COMPARE", kSxTtlInput);
  }
  if (s.comparatorMode == 2) s.pins.AssignPinFunction("B0", "COMP_OUT", kSxTtlInput);
  if (s.HasTimer1()) {
    AssignTimerPins(s.timer1, 1);
    AssignTimerPins(s.timer2, 2);
  }
  // An interrupt must be enabled as well as checked, so a tick on a disabled control takes no pin.
  for (int n = 0; n < 8; ++n)
    if (s.intrbn[size_t(n)].on.checked && s.intrbn[size_t(n)].on.enabled)
      s.pins.AssignPinFunction("B" + std::to_string(n), "EXTINT", kSxTtlInput);
  // Drivers come last because their search for free pins has to see the pins taken by the
  // peripherals above.
  AssignDriverNeeds();
}

}  // namespace tools
