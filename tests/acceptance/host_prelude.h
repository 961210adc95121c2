// Host side of the acceptance programs: the compiler's integer types on the
// host, so that gcc computes the values the programs must leave in RAM.
// Plain types are unsigned; int1 is one bit; structures have no padding.
#include <stdint.h>

typedef uint8_t int8;
typedef uint16_t int16;
typedef uint32_t int32;
typedef _Bool int1;

#pragma pack(1)

// The program's main() becomes an ordinary function the host driver calls.
#define main acceptance_program_main
