#pragma once
// The float routines for other library routines to call. Their parameters
// and where they leave the result are written at the head of
// kx_builtins_float.cpp.
#include <cstdint>

namespace lusk {

enum class FloatRoutineKind { Multiply, Divide, Add, Compare };

// The identifier of "MULFF", "DIVFF", "ADDFF" (which subtracts when
// STATUS.DC is set on entry) or "FLT", defined once per program.
uint16_t FLOAT_ROUTINE(FloatRoutineKind kind);

}  // namespace lusk
