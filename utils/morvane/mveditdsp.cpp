/*
 * Supplies the part editor's 16-bit variants of labels, pin choices, interrupts and fuses. A fuse
 * record has six bytes: mask, value, and a name index packed with the word number and a half flag.
 * LoadFuses widens these to 32-bit masks and StoreFuse packs them again, so both must agree on the
 * layout. Context() hands out the choices that LoadSpecific() stored.
 */
#include "mveditdsp.h"

#include <cstdio>

#include "kx_int_tables.h"

namespace mv {

namespace {
constexpr size_t kRpPins = 1579;
}  // namespace

// "PIC24FJ64GA002" has 14 characters and becomes "FJ64GA002"; a name of 13 stays whole.
std::string EditDsp::NameLabel() const {
  const std::string name = working_.Name();
  return name.size() < 14 ? name : name.substr(5, 15);
}

RowContext EditDsp::Context() const {
  RowContext c = PartEditor::Context();
  c.pinChoices = pinChoices_;
  return c;
}

void EditDsp::LoadSpecific() { pinChoices_ = PinChoices(16, working_.U8(kRpPins) != 0); }

void EditDsp::FillInterruptList() {
  kx::InterruptTables tables;
  tables.INIT_INTERRUPT_TABLES('D');
  interruptNames_.clear();
  for (unsigned n = 1; n <= 255; ++n) interruptNames_.push_back(tables.INTERRUPT_NAME(n));
}

void EditDsp::LoadFuses() {
  fuseTableRows_ = 129;
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) {
    FuseRow& row = fuses_[i - 1];
    const size_t o = FuseOffset(i);
    const uint16_t index = kx::GetFuseNameIndex(working_, i);
    // An entry without a name is blanked, so no leftover mask or value appears in its row.
    if (index == 0) {
      working_.SetU16(o, 0);
      working_.SetU16(o + 2, 0);
      working_.SetU8(o + 5, 0);
    }
    const uint8_t wordByte = working_.U8(o + 5);
    row.name = kx::GetPoolName(index).substr(0, 25);
    // A byte of 0x06 gives word 4, upper half: a stored mask 0x0080 becomes 0x00800000.
    row.word = ((wordByte >> 1) & 0x1F) + 1;
    const unsigned shift = (wordByte & 1) ? 0 : 16;
    row.mask = uint32_t(working_.U16(o)) << shift;
    row.value = uint32_t(working_.U16(o + 2)) << shift;
  }
}

std::string EditDsp::StoreFuse(unsigned i, const FuseRow& row, bool named, uint16_t index) {
  const size_t o = FuseOffset(i);
  if (!named) {
    for (size_t b = 0; b < 6; ++b) working_.SetU8(o + b, 0);
    return {};
  }
  if ((row.mask & 0xFFFF) != 0 && (row.mask >> 16) != 0) {
    char mask[16];
    std::snprintf(mask, sizeof mask, "%06X", row.mask);
    return "Fuse row " + std::to_string(i) + " (" + row.name + "): the mask " + mask +
           " has bits in both halves of the configuration word; give each half a row of its own. Nothing was saved.";
  }
  // Index 0x123, word 4 and mask 0x00800000 store mask 0x0080 and the bytes 0x23 and 0x46. An
  // empty mask counts as the low half.
  const bool low = (row.mask & 0xFFFF) != 0 || row.mask == 0;
  const unsigned shift = low ? 0 : 16;
  working_.SetU16(o, uint16_t(row.mask >> shift));
  working_.SetU16(o + 2, uint16_t(row.value >> shift));
  working_.SetU8(o + 4, uint8_t(index));
  working_.SetU8(o + 5, uint8_t(((index >> 8) & 3) << 6 | ((row.word - 1) & 0x1F) << 1 | (low ? 1 : 0)));
  return {};
}

}  // namespace mv
