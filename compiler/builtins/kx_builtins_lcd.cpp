// Start-up set-up of the direct LCD driver.
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_periph.h"
#include "frontend/kx_ids_init.h"

namespace lusk {

namespace {

// Five registers of eight bits hold the 40 segments, one bit each.
constexpr unsigned kSegmentEnableRegisters = 5;
constexpr unsigned kPackedFlagsPerBit = 5;
// LCD_REGISTER codes: the control registers, then the segment-enable ones.
constexpr unsigned kControlRegisters[] = {0, 1};
constexpr unsigned kFirstSegmentEnableRegister = 2;

}  // namespace

std::vector<uint8_t> LCD_SEGMENT_ENABLE_BYTES(uint8_t variant, const std::array<bool, 40>& segments) {
  if (variant == 1) {
    uint8_t packed = 0;
    // One flag stands for five neighbouring segments, so any of them sets it: segment 7 alone
    // gives bit 1, a byte of 0x02.
    for (unsigned s = 0; s < segments.size(); ++s)
      if (segments[s]) packed = uint8_t(packed | (1u << (s / kPackedFlagsPerBit)));
    return {packed};
  }
  std::vector<uint8_t> bytes(kSegmentEnableRegisters, 0);
  for (unsigned s = 0; s < segments.size(); ++s)
    if (segments[s]) bytes[s / 8] = uint8_t(bytes[s / 8] | (1u << (s % 8)));
  return bytes;
}

void GEN_LCD_INIT(const std::array<bool, 40>& segments) {
  const uint8_t variant = DEVICE_DIRECT_LCD();
  if (variant == 0) return;
  // The control registers are zeroed before any segment is enabled; a code whose register address
  // is 0 emits nothing.
  for (unsigned code : kControlRegisters)
    if (const uint16_t reg = LCD_REGISTER(code)) EMIT_INIT_BYTE(reg, 0);
  const std::vector<uint8_t> bytes = LCD_SEGMENT_ENABLE_BYTES(variant, segments);
  // Byte k goes to code 2 + k: code 2 alone for variant 1, otherwise 2 to 6.
  for (unsigned k = 0; k < bytes.size(); ++k)
    if (const uint16_t reg = LCD_REGISTER(kFirstSegmentEnableRegister + k)) EMIT_INIT_BYTE(reg, bytes[k]);
}

}  // namespace lusk
