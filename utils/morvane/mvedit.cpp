/*
 * Carries an 8-bit part between its stored record and the editor's state. Loading turns the
 * record's family, RAM bytes and fuses into a checked button, two RAM views and fuse rows; button
 * and RAM edits change only that state, and collecting packs it back. Both RAM views are read from
 * the same bytes, but the family chosen at collection decides which one is written.
 */
#include "mvedit.h"

#include <cstdio>

#include "kx_int_tables.h"
#include "platform/text.h"

namespace mv {

namespace {

constexpr const char* kButtonCaptions[EditDevice::kButtons] = {"12 Bit", "14 Bit", "PIC17",       "PIC18",
                                                               "SX",     "AVR",    "PIC24/dsPIC", "PIC32"};

}  // namespace

std::string EditDevice::ButtonCaption(int button) const {
  if (button == 2) return pic17Caption_;
  return button >= 0 && button < kButtons ? kButtonCaptions[button] : "";
}

// Button numbers equal family codes, except that button 2 answers for AVR when a loaded AVR part
// has renamed it. With nothing checked the call also checks button 0, so it changes state.
uint8_t EditDevice::FamilyCode() {
  if (checked_ < 0) checked_ = 0;
  constexpr uint8_t kFamilyOfButton[kButtons] = {0, 1, 2, 3, 4, 5, 6, 7};
  if (checked_ == 2 && pic17Caption_ == "AVR") return kx::kFamilyAvr;
  return kFamilyOfButton[checked_];
}

void EditDevice::LoadSpecific() {
  pic17Disabled_ = true;
  switch (loadedFamily_) {
    case kx::kFamily12Bit: checked_ = 0; break;
    case kx::kFamily14Bit: checked_ = 1; break;
    case kx::kFamilyYelm: checked_ = 2; pic17Caption_ = "YELM"; break;
    case kx::kFamilyPic18: checked_ = 3; break;
    case kx::kFamilySx: checked_ = 4; break;
    case kx::kFamilyAvr: checked_ = 2; pic17Caption_ = "AVR"; break;
    case kx::kFamilyPic24: checked_ = 6; break;
    default: checked_ = -1; break;
  }
  // The stored map uses 0 for usable: a zero byte is an existing bank, and a byte 0F is displayed
  // as F0.
  for (size_t b = 0; b < banks_.size(); ++b) banks_[b] = working_.U8(kx::chip::kRamMap + b) == 0;
  for (size_t a = 0; a < ramDisplay_.size(); ++a) ramDisplay_[a] = uint8_t(~working_.U8(kx::chip::kRamMap + a));
}

std::string EditDevice::CollectSpecific() {
  const uint8_t family = FamilyCode();
  working_.SetU8(kx::chip::kFamily, family);
  if (family == kx::kFamilyPic18) {
    for (size_t b = 0; b < banks_.size(); ++b) working_.SetU8(kx::chip::kRamMap + b, banks_[b] ? 0 : 255);
  } else {
    for (size_t a = 0; a < ramDisplay_.size(); ++a) working_.SetU8(kx::chip::kRamMap + a, uint8_t(~ramDisplay_[a]));
  }
  return {};
}

void EditDevice::FillInterruptList() {
  char letter = 'B';
  switch (loadedFamily_) {
    case kx::kFamily14Bit: letter = loadedEnhanced_ ? 'E' : 'M'; break;
    case kx::kFamilyPic18: letter = 'H'; break;
    case kx::kFamilySx: letter = 'S'; break;
    case kx::kFamilyYelm: letter = 'U'; break;
    default: break;
  }
  kx::InterruptTables tables;
  tables.INIT_INTERRUPT_TABLES(letter);
  interruptNames_.clear();
  for (unsigned n = 1; n <= 255; ++n) {
    std::string name = tables.INTERRUPT_NAME(n);
    // The tables are taken to end at the first empty name, so a name after a gap would not be
    // listed.
    if (name.empty()) break;
    interruptNames_.push_back(std::move(name));
  }
}

void EditDevice::LoadFuses() {
  fuseTableRows_ = 149;
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) {
    FuseRow& row = fuses_[i - 1];
    row.mask = kx::GetFuseMask(working_, i);
    row.value = kx::TFuseEntry_VALUE(working_, i);
    row.word = kx::GetFuseWordNumber(working_, i);
    row.name = kx::GetPoolName(kx::GetFuseNameIndex(working_, i)).substr(0, 25);
  }
}

// The 10-bit name index is split: its low byte goes to offset 4, and its top two bits share offset
// 5 with the 6-bit word number. Index 2A5 hex with word 3 gives A5 and 83. Mask and value keep
// their low 16 bits.
std::string EditDevice::StoreFuse(unsigned i, const FuseRow& row, bool named, uint16_t index) {
  const size_t o = FuseOffset(i);
  if (!named) index = 0;
  working_.SetU16(o, uint16_t(row.mask));
  working_.SetU16(o + 2, uint16_t(row.value));
  working_.SetU8(o + 4, uint8_t(index));
  working_.SetU8(o + 5, uint8_t(((index >> 8) & 3) << 6 | (row.word & 0x3F)));
  return {};
}

EditDevice::RamView EditDevice::Layout() const {
  if (checked_ == 3) return RamView::Banks;
  if (working_.U8(kx::chip::kEnhanced16) != 0) return RamView::None;
  return RamView::Map;
}

std::string EditDevice::Legend() const {
  switch (Layout()) {
    case RamView::Banks: return "Check indicates 256 byte RAM bank exists";
    case RamView::Map: return "1 indicates memory may be used by C";
    case RamView::None: return "";
  }
  return "";
}

// A scratch value of 20 hex colours 20 and 21 red and 22 to 24 yellow. Without the grid row the
// scratch area is taken to start at 0.
EditDevice::CellColour EditDevice::RamCellColour(unsigned address) const {
  const int item = grid_.Find("C Scratch RAM");
  const unsigned s = item < 0 ? 0 : unsigned(grid_.Item(item).value & 0xFF);
  if (address == s || address == s + 1) return CellColour::Red;
  if (address >= s + 2 && address <= s + 4) return CellColour::Yellow;
  return CellColour::Normal;
}

std::string EditDevice::RamCellText(unsigned address) const {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", address < ramDisplay_.size() ? ramDisplay_[address] : 0);
  return text;
}

// The dollar sign makes the parser read hex, so 1F is stored as 31. Refused text sets `error` and
// leaves the cell as it was.
bool EditDevice::SetRamCell(unsigned address, std::string_view text, std::string& error) {
  long long v = -1;
  const std::string t = plat::Trim(text);
  const bool ok = address < ramDisplay_.size() && !t.empty() && t.size() <= 2 &&
                  plat::ParseInteger("$" + t, v) && v >= 0 && v <= 0xFF;
  if (!ok) {
    error = "A RAM cell takes two hexadecimal digits";
    return false;
  }
  ramDisplay_[address] = uint8_t(v);
  return true;
}

}  // namespace mv
