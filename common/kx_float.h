#pragma once
// Conversions between the host's double and the Microchip float layouts of
// 32 and 48 bits (exponent first, then sign and mantissa), and the IEEE
// double as two 32-bit halves.
#include <cstdint>
#include <optional>

namespace kx {

struct MchpFloat48 {
  uint32_t low = 0;   // mantissa bits 0..31
  uint16_t high = 0;  // mantissa bits 32..38, exponent bits 39..46, sign bit 47
};

double MCHP_FLOAT32_TO_REAL(uint32_t pattern);
// nullopt when the value is too large for a single (overflow); values too
// small for a normal single become 0.
std::optional<uint32_t> REAL_TO_MCHP_FLOAT32(double value);
double MCHP_FLOAT48_TO_REAL(uint32_t low, uint16_t high);
// nullopt on overflow; values too small become 0.
std::optional<MchpFloat48> REAL_TO_MCHP_FLOAT48(double value);
double FLOAT64_TO_REAL(uint32_t low, uint32_t high);
void REAL_TO_FLOAT64(double value, uint32_t& low, uint32_t& high);

// The IEEE single pattern for a Microchip 32-bit pattern and back.
uint32_t MchpFloat32ToIeee(uint32_t pattern);
uint32_t IeeeToMchpFloat32(uint32_t ieee);

}  // namespace kx
