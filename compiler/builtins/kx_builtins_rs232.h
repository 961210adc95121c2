#pragma once
// Serial streams: #use rs232 declares a software UART on two pins; each
// directive adds one numbered stream (from 1), builds its transmit and
// receive routines and the built-ins PUTCHAR, PUTS, GETCH, GETS and KBHIT
// that call them. The 12-bit core has no hardware UART: every stream is a
// software stream.
#include <cstdint>
#include <functional>
#include <string>

#include "builtins/kx_builtins_rs232_record.h"
#include "gen/kx_gen_code.h"

namespace lusk {

// The handler of #use rs232: the text after "RS232(" and the line.
void USE_RS232_DIRECTIVE(const std::string& options, uint32_t line);

// The unit objects' side: the number of streams, a copy of stream n (false
// when there is none) and a stream re-created from its record, whose
// routine name ids `translate` maps to this compilation's identifiers.
uint8_t RS232_STREAM_COUNT();
bool GET_RS232_STREAM(uint8_t n, RS232_RECORD_BYTES& out);
void IMPORT_RS232_STREAM(const RS232_RECORD_BYTES& record, const std::function<uint16_t(uint16_t)>& translate);

// The stream the generators work on, and its number (0 before any
// directive, with a record of defaults).
uint8_t CURRENT_RS232_STREAM_NUMBER();
RS232_STREAM_RECORD& CURRENT_RS232_STREAM();
// Makes stream n current, 0 for none (the printing built-ins then find
// no stream).
void SET_CURRENT_RS232_STREAM(uint8_t n);
// Makes an optional stream argument (or the standard output or input
// stream without one) current; raises 115 for anything but a constant
// from 1 to the stream count, and 115 when no stream exists.
void SELECT_RS232_STREAM(const OPERAND_RECORD* stream, bool output);
// Whether the current stream is a hardware stream and the function its
// routine of that kind ('P' transmit, else receive); never true here.
bool IS_HW_STREAM_ROUTINE(char kind, uint16_t function_symbol);

// The routines of the current stream, defined under the directive's line;
// their name ids go into the record. Raise 83 when the bit time cannot be
// made at the stream's clock.
void BUILD_PUTCHAR_ROUTINE(uint32_t line);
void BUILD_GETCH_ROUTINE(uint32_t line);
// The instruction cycles of one bit: the stream's clock / 4 / baud,
// rounded to the nearest (halves to even).
uint32_t RS232_BIT_CYCLES(const RS232_STREAM_RECORD& stream);

void InstallRs232Builtins();

}  // namespace lusk
