#pragma once
// What the compiler's front end and back end call of the built-in function
// library (code generators of the built-ins, library routines, #use, #task
// and the RTOS), declared where the parser calls it. The library
// (builtins/kx_builtins_frame.h) installs its implementation with
// SetDefaultBuiltinLibrary; until then the defaults below serve: no
// built-ins, and the code generators and routines raise "not available in
// this build".
#include <cstdint>
#include <ostream>
#include <string>

#include "base/kx_base_diag.h"

namespace lusk {

// Records of the intermediate code, defined with it.
struct EXPR_RECORD;
struct OP_RECORD;
struct OPERAND_RECORD;

// GEN_MEMCPY's flag: both addresses are temporaries the copy may step.
constexpr uint8_t kCopyWalksTemporaries = 1;

class BuiltinLibrary {
 public:
  virtual ~BuiltinLibrary() = default;
  // Registration after #device, called in this order.
  virtual void REGISTER_MISC_BUILTINS(uint32_t next_running_line) { (void)next_running_line; }
  virtual void REGISTER_STRING_BUILTINS() {}
  virtual void REGISTER_IO_BUILTINS() {}
  virtual void REGISTER_TIMER_ADC_BUILTINS() {}
  virtual bool IS_BUILTIN(uint16_t name_id) {
    (void)name_id;
    return false;
  }
  // Parameter-count code and kind letters; status 9 with the number as the
  // error subject when no built-in has the name.
  virtual uint16_t BUILTIN_INFO(uint16_t name_id, std::string& kinds, uint8_t& status);
  // A name that is not registered does nothing.
  virtual void CALL_BUILTIN(EXPR_RECORD& record, uint16_t name_id, const OPERAND_RECORD* arguments, uint8_t value_used,
                            uint8_t argument_count, uint8_t& status) {
    (void)record, (void)name_id, (void)arguments, (void)value_used, (void)argument_count, (void)status;
  }
  // Lowers the newest op of the record when it is an integer MUL, DIV or
  // MOD into a call of the library routine of its width (1, 2 or 4 bytes;
  // any other width raises 36.
  virtual void GEN_INT_MULDIV(EXPR_RECORD& record, uint8_t& status);
  // The symbol of the multiply routine of 2 or 4 bytes, or for 1 byte of
  // the one that leaves the product's low byte alone (0 when the library
  // has none).
  virtual uint16_t MULTIPLY_ROUTINE_SYMBOL(int bytes) {
    (void)bytes;
    return 0;
  }
  // Lowers the newest op when it is a float MUL, ADD, DIV, SUB or a
  // comparison (less, less-or-equal, equal, not-equal) into a call of the
  // float routine; integer operands are converted first. Arithmetic leaves
  // the Float in the scratch bytes, comparisons a condition on STATUS.
  virtual void GEN_FLOAT_OPERATION(EXPR_RECORD& record, uint8_t& status);
  // `_MUL`(a, b) of unsigned values: two bytes give a Word, anything else
  // the DWord product of the Words. Raises 104 for a signed argument.
  virtual void GEN_WIDENING_MULTIPLY(EXPR_RECORD& record, const OPERAND_RECORD* arguments, uint8_t count,
                                     uint8_t variant);
  // Calls the one-parameter character routine once for each character of
  // a string literal (read from its table) or of a string in RAM (a
  // pointer or an array), up to the terminating 0; the value is W. A
  // constant number puts 41 into the status.
  virtual void GEN_PUT_CONST_STRING(EXPR_RECORD& record, uint16_t function_symbol, const OPERAND_RECORD& text,
                                    uint8_t& status, bool flag);
  // The string copy (destination address, source address or string
  // literal) up to and with the terminating 0; the value is W. Raises
  // Ecerror 41 for a literal or constant destination or a constant source.
  virtual void GEN_STRCPY(EXPR_RECORD& record, const OPERAND_RECORD* descriptor, uint8_t count, uint8_t flag);
  // The block copy (destination address, source address or string
  // literal, byte count); the value is W. Raises Ecerror: 41 for a string
  // literal or constant destination or a literal count. A flag of
  // kCopyWalksTemporaries hands over address temporaries the caller has no
  // further use for: the copy steps them in place.
  virtual void GEN_MEMCPY(EXPR_RECORD& record, const OPERAND_RECORD* descriptor, uint8_t count, uint8_t flag);
  // The conversion routines, defined once per program; the identifier of
  // each (integers to Float by size and sign; Float to 16 or 32 bits).
  virtual uint16_t INT_TO_FLOAT_ROUTINE(uint16_t integer_type, uint8_t& status);
  virtual uint16_t FLOAT_TO_INT_ROUTINE(uint16_t integer_type, uint8_t& status);
  // The bit-array routines, a read called with (bit number, array address),
  // a write with (value, array address, bit number): the bit number is a
  // byte for arrays of up to 256 bits and 16 bits for the B forms; a read
  // leaves the bit in bit 0 of scratch byte 2.
  virtual uint16_t READBITA_ROUTINE();
  virtual uint16_t READBBITA_ROUTINE();
  virtual uint16_t WRITEBITA_ROUTINE();
  virtual uint16_t WRITEBBITA_ROUTINE();
  // #use with its text (blanks removed); raises Ecerror on errors. The
  // default knows no library: raise code 88 with the word in quotes.
  virtual void USE_DIRECTIVE(const std::string& text, uint32_t next_running_line);
  // With an empty text only forgets that #use rtos was given.
  virtual void USE_RTOS_DIRECTIVE(const std::string& text) { (void)text; }
  virtual void TASK_DIRECTIVE(const std::string& text) { (void)text; }
  virtual int RTOS_TASK_INDEX(uint16_t function_symbol) {
    (void)function_symbol;
    return 0;
  }
  virtual uint16_t RTOS_TASK_FUNCTION(int n) {
    (void)n;
    return 0;
  }
  virtual void WRITE_TASK_SCHEDULE(std::ostream& file) { (void)file; }
  // The oscillator frequency that #use delay set (0 when none).
  virtual uint32_t OscillatorFrequency() { return 0; }
};

// The library in use; never null. Passing null restores the default.
BuiltinLibrary& Builtins();
void SetBuiltinLibrary(BuiltinLibrary* library);
// The library the default is: the built-in library installs itself here
// (and as the library in use); null puts the defaults of the class back.
void SetDefaultBuiltinLibrary(BuiltinLibrary* library);

// Whether a FUNCTION op calls one of the library's integer multiply and
// divide routines (@MUL..., @DIV...), which call no function themselves.
bool CALLS_MULDIV_ROUTINE(const OP_RECORD& call);

}  // namespace lusk
