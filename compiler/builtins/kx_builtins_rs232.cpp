// Serial streams. Each #use rs232 adds a stream record, builds the
// stream's routines and puts its pins into their idle state in the
// start-up code; the stream built-ins call the routines of the stream
// their last argument names, or of the standard input or output stream.
#include "builtins/kx_builtins_rs232.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_pins.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_builtin_table.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_periph.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image_options.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

using code::Code;

// Stream numbers are held in a uint8_t and 0 stands for no stream, so 255 is the highest number a
// stream can have.
constexpr uint8_t kRs232StreamLimit = 255;
constexpr int kCarriageReturn = 13, kLineFeed = 10;

// One record for the whole compilation. The number fields hold stream numbers counted from 1, with
// 0 for "none yet"; stderr_set stays 0 until a stream is named STDERR.
struct Rs232State {
  std::vector<RS232_STREAM_RECORD> streams;  // stream n at n - 1
  uint8_t current = 0, stdin_stream = 0, stdout_stream = 0, stderr_set = 0;
  RS232_STREAM_RECORD none;  // what CURRENT_RS232_STREAM gives before any stream
};

// The state is made on the first call, so code that runs during static initialisation can use it
// too.
Rs232State& Rs232() {
  static Rs232State state;
  return state;
}

// A number outside 1 to the stream count gives the shared empty record, not an error. The
// reference points into the vector, so it holds only until the next stream is added, which may
// move the records.
RS232_STREAM_RECORD& Stream(uint8_t n) { return n >= 1 && n <= Rs232().streams.size() ? Rs232().streams[n - 1] : Rs232().none; }

// ---- the options of #use rs232 ----------------------------------------

struct Rs232Options {
  // closed tells that the closing parenthesis was read; named, set by STREAM=, keeps SetUpStream
  // from giving the stream the names STDIN and STDOUT.
  bool closed = false, named = false, force_sw = false;
};

// Both pins are set before the check, and a receive pin below 40 means that the chip lacks this
// unit. Pin numbers count eight to a register, so 40 is bit 0 of register 5.
void SetUartPins(RS232_STREAM_RECORD& r, unsigned unit) {
  r.xmit = UART_PIN(unit, 'X');
  r.rcv = UART_PIN(unit, 'R');
  if (r.rcv < 40) throw Ecerror(kUseValueOutOfRange, unit == 1 ? "No UART" : "No Second UART");
}

// The name becomes a constant holding the stream's number, which is how a built-in's stream
// argument reaches SELECT_RS232_STREAM as a constant. It is cut to 30 characters first, so the
// constant and the record agree.
void NameStream(RS232_STREAM_RECORD& r, const std::string& name, uint8_t n) {
  r.name = name.substr(0, 30);
  DEFINE_CONSTANT_NAME(r.name, n);
  if (r.name == "STDOUT") Rs232().stdout_stream = n;
  else if (r.name == "STDIN") Rs232().stdin_stream = n;
  else if (r.name == "STDERR") Rs232().stderr_set = n;
}

// One word without a value.
void ApplyFlag(RS232_STREAM_RECORD& r, Rs232Options& o, const std::string& word) {
  // Options take effect in the order written: UART1 after XMIT= replaces the pin, and XMIT= after
  // UART1 replaces it back.
  if (word == "RESTART_WDT") r.restart_wdt = 1;
  else if (word == "MULTI_MASTER") r.multi_master_pre = r.multi_master_bit = 1;
  else if (word == "UART1" || word == "UART") SetUartPins(r, 1);
  else if (word == "UART2") SetUartPins(r, 2);
  else if (word == "INVERT") r.normal_polarity = 0;
  else if (word == "SYNC_MASTER") r.sync_mode = 1;
  else if (word == "SYNC_MASTER_CONT") r.sync_mode = 2;
  else if (word == "SYNC_SLAVE") r.sync_mode = 3;
  else if (word == "DEBUGGER") {
    // Without ICD mode both pins become 0, the mark of a stream without pins: SetUpStream then
    // sets no idle level and GenKbhit gives the constant 1. In ICD mode one pin, 6 * 8 + 3 = 51,
    // serves both directions.
    r.debugger = ICD_MODE() ? 1 : 0;
    if (ICD_MODE()) r.baud = 2400, r.parity = 'N', r.xmit = r.rcv = 6 * 8 + 3;
    else r.xmit = r.rcv = 0;
  } else if (word == "BRGH1OK") r.brgh1ok = 1;
  else if (word == "SAMPLE_EARLY") r.sample_early = 1;
  else if (word == "FORCE_SW") o.force_sw = true;
  else if (word == "ERRORS") r.errors = 1;
  else if (word == "FLOAT_HIGH") r.float_high = 1;
  else if (word == "MBUS5") r.mbus5 = 1;
  else if (word == "LONG_DATA") r.long_data = 1;
  else if (word == "DISABLE_INTS") r.disable_ints = 1;
  else throw Ecerror(kUseValueOutOfRange, "\"" + word + "\"");
}

// One word with "=" and its value, taken from the front of the text.
void ApplyValue(RS232_STREAM_RECORD& r, Rs232Options& o, const std::string& word, std::string& text, uint8_t n) {
  // The readers below shorten the text, so the copy is needed afterwards to find the last
  // character they took.
  const std::string before = text;
  const auto number = [&](const char* stops) { return uint32_t(PARSE_OPTION_NUMBER(text, stops)); };
  if (word == "BAUD") r.baud = number(",)N");
  else if (word == "CLOCK") r.clock = number(",)N");
  else if (word == "XMIT") r.xmit = uint16_t(number(",)"));
  else if (word == "RCV") r.rcv = uint16_t(number(",)"));
  else if (word == "ENABLE") r.enable = uint16_t(number(",)"));
  else if (word == "RETURN") r.return_pin = uint16_t(number(",)"));
  else if (word == "BITS") r.bits = uint8_t(number(",)"));
  else if (word == "STOP") r.stop = uint8_t(number(",)"));
  else if (word == "TIMEOUT") r.timeout = number(",)");
  else if (word == "STREAM" || word == "PARITY") {
    std::string value;
    char stop = 0;
    SCAN_OPTION_VALUE(text, ",)", stop, value);
    // When the parenthesis was the last character, nothing is left to show it was there. Putting
    // it back lets the test at the end treat this case like a number that ends the text.
    if (text.empty() && stop == ')') text = ")";
    if (word == "PARITY") {
      if (value.size() != 1 || (value[0] != 'E' && value[0] != 'N' && value[0] != 'O'))
        throw Ecerror(kUseValueOutOfRange, "Bad Parity: " + value);
      r.parity = value[0];
    } else {
      // The name must be able to serve as an identifier. The cast keeps characters above 127 from
      // reaching isalpha as negative values, which it does not allow.
      if (value.empty() || !(std::isalpha(uint8_t(value[0])) || value[0] == '_'))
        throw Ecerror(kUseValueOutOfRange, "\"" + word + "\"");
      NameStream(r, value, n);
      o.named = true;
    }
  } else {
    throw Ecerror(kUseValueOutOfRange, "\"" + word + "\"");
  }
  // The value's reader leaves a lone ")" when the text ended with it.
  const size_t used = before.size() - (text == ")" ? 0 : text.size());
  // If the reader took "8)" from "8) X", two of the four characters are used and the second is the
  // parenthesis, so the list is closed and " X" is left for CHECK_OPTION_END.
  o.closed = text == ")" || (used > 0 && before[used - 1] == ')');
  if (text == ")") text.clear();
}

// Splits the text at commas: a word that stops at "=" goes to ApplyValue, another one to
// ApplyFlag, and an empty word is passed over. The checks on the values wait until the list is
// closed, because options may come in any order.
Rs232Options ReadRs232Options(RS232_STREAM_RECORD& r, std::string text, uint8_t n) {
  Rs232Options o;
  while (!text.empty() && !o.closed) {
    if (text == ")") {
      text.clear();
      o.closed = true;
      break;
    }
    std::string word;
    char stop = 0;
    SCAN_OPTION_VALUE(text, "=,)", stop, word);
    if (stop == '=') {
      ApplyValue(r, o, word, text, n);
    } else {
      if (!word.empty()) ApplyFlag(r, o, word);
      o.closed = stop == ')';
    }
  }
  if (!o.closed) throw Ecerror(kExpectingCloseParen, "");
  if (r.bits > 9) throw Ecerror(kUseValueOutOfRange, "Too many bits");
  // The clock starts as the library's frequency at the time of the directive, so 0 here means that
  // neither that nor CLOCK= gave one.
  if (r.clock == 0) throw Ecerror(kNeedsUseDelay, "");
  CHECK_OPTION_END(text);
  return o;
}

// ---- the built-ins ------------------------------------------------------

void GenPutchar(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t);
void GenPuts(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t);
void GenGetch(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t);
void GenGets(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t);
void GenKbhit(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t);

void RegisterStreamBuiltins() {
  // Each new or imported stream comes through here. The five handlers are registered together, so
  // finding the first one shows that all are in place.
  if (IS_BUILTIN_HANDLER(GenPutchar)) return;
  REGISTER_BUILTIN_EX(GenPutchar, "PUTCHAR", 33, 0, "");
  REGISTER_BUILTIN_EX(GenPuts, "PUTS", 33, 0, "");
  REGISTER_BUILTIN_EX(GenGetch, "GETCH", 16, 0, "");
  REGISTER_BUILTIN_EX(GenGets, "GETS", 49, 0, "");
  REGISTER_BUILTIN_EX(GenKbhit, "KBHIT", 16, 0, "");
}

// A routine number of 0 means that the current stream has no routine for this direction; the error
// comes before any call to it is emitted.
uint16_t Rs232Routine(uint16_t name_id) {
  if (name_id == 0) throw Ecerror(kBadStream, "");
  return name_id;
}

// Works on the current stream, so the caller must have selected one first.
void CallTransmit(EXPR_RECORD& r, const OPERAND_RECORD& character) {
  EMIT_FUNCTION_CALL(r, Rs232Routine(CURRENT_RS232_STREAM().putchar_routine), character, OPERAND_NONE(), OPERAND_NONE());
}

TYPE_CODE ReceivedType() { return CURRENT_RS232_STREAM().long_data ? TC_WORD : TC_BYTE; }

// The receive routine's call; its value stays in scratch byte 2 (and 3).
void CallReceive(EXPR_RECORD& r) {
  EMIT_FUNCTION_CALL(r, Rs232Routine(CURRENT_RS232_STREAM().getch_routine), OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
}

void GenPutchar(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  SELECT_RS232_STREAM(count > 1 ? &a[1] : nullptr, true);
  // The range test relies on the order of the operand kinds: whatever lies between OK_CONST and
  // OK_W is accepted as a character.
  if (a[0].kind < OK_CONST || a[0].kind > OK_W) throw Ecerror(kExpectingNumeric, "");
  CallTransmit(r, a[0]);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// The string's characters are sent by GEN_PUT_CONST_STRING, which takes the transmit routine's
// symbol, not its name, hence the lookup. CR and LF follow as two more calls, also after an empty
// string.
void GenPuts(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  SELECT_RS232_STREAM(count > 1 ? &a[1] : nullptr, true);
  const uint16_t routine = Rs232Routine(CURRENT_RS232_STREAM().putchar_routine);
  uint8_t status = STATUS_NO_ERROR;
  const uint16_t symbol = FIND_FUNCTION_SYMBOL(routine, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
  Builtins().GEN_PUT_CONST_STRING(r, symbol, a[0], status, false);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
  CallTransmit(r, OPERAND_CONST(kCarriageReturn));
  CallTransmit(r, OPERAND_CONST(kLineFeed));
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void GenGetch(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  SELECT_RS232_STREAM(count > 0 ? &a[0] : nullptr, false);
  // With a pointer operation pending, the expression still needs the address in FSR, so FSR is
  // kept in a temporary across the call.
  const bool save_fsr = r.pending_pointer_op != 0;
  Code c(r);
  OPERAND_RECORD saved;
  if (save_fsr) {
    saved = c.Temporary(TC_BYTE);
    c.Move(saved, code::Fsr());
  }
  const TYPE_CODE type = ReceivedType();
  EMIT_FUNCTION_CALL(r, Rs232Routine(CURRENT_RS232_STREAM().getch_routine), OPERAND_NONE(), OPERAND_W_TYPED(type),
                     OPERAND_NONE());
  if (save_fsr) {
    // FSR goes back through W, which held the value: W takes it again
    // from scratch byte 2 (a Word's high byte stays in scratch byte 3).
    c.Move(code::Fsr(), saved);
    c.F(IC_MOVF_W, code::Scratch(2));
    FREE_TEMP(r, saved.value, TC_BYTE);
  }
  EMIT_RESULT_IN_W(r, type);
}

// The characters of a line up to CR, stored from the buffer's address on
// and ended by a 0 in place of the CR. An array of known size takes at
// most size - 1 characters; the rest of the line is read and dropped.
void GenGets(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  const OPERAND_RECORD buffer = a[0];
  if (buffer.kind == OK_CONST || buffer.kind == OK_STR) throw Ecerror(kExpectingLvalue, "");
  SELECT_RS232_STREAM(count > 1 ? &a[1] : nullptr, false);
  const bool timeout = CURRENT_RS232_STREAM().timeout != 0;
  int32_t room = -1;
  // Room left after the closing 0: a 20-byte array gives 19, and from offset 5 on 14. For a plain
  // pointer it stays -1 and no counter is built.
  if (buffer.kind == OK_VAR_ADDRESS) room = int32_t(SYMBOL_BYTES(uint32_t(buffer.value))) - buffer.offset - 1;
  Code c(r);
  OPERAND_RECORD pointer = buffer;
  if (pointer.kind == OK_VAR_ADDRESS) pointer.type = TC_BYTE_POINTER;
  // FSR is loaded once and then only incremented, so it must keep its value across the receive
  // calls in the loop.
  c.Move(code::Fsr(), pointer);
  OPERAND_RECORD left;
  if (room >= 0) {
    left = c.Temporary(TC_BYTE);
    // The counter is one byte, so a 300-byte array, with room for 299, takes 255 characters at
    // most.
    c.Move(left, OPERAND_CONST(std::min(room, 255)));
  }
  const uint16_t loop = NEW_LABEL(), done = NEW_LABEL();
  c.Label(loop);
  CallReceive(r);
  c.Literal(IC_MOVLW, kCarriageReturn);
  // The difference goes to W only, so the character stays in scratch byte 2. BTFSC skips the jump
  // unless the result was zero, that is, unless the character was CR.
  c.F(IC_SUBWF_W, code::Scratch(2));
  c.Bit(IC_BTFSC, code::Status(), code::kZero);
  c.Goto(done);
  // A timeout ends the line as CR does: what has arrived so far is kept and closed with the 0.
  if (timeout) {
    // A receive that timed out leaves rs232_errors 0.
    c.F(IC_MOVF_W, OPERAND_VAR(LIBRARY_STATE().rs232_errors_var, TC_BYTE));
    c.Bit(IC_BTFSC, code::Status(), code::kZero);
    c.Goto(done);
  }
  if (room >= 0) {
    // Moving the counter onto itself only sets the zero flag. At 0 the character is dropped before
    // the decrement, which would otherwise wrap to 255. CR and timeout are tested earlier, so they
    // end a full line too.
    c.F(IC_MOVF_F, left);
    c.Bit(IC_BTFSC, code::Status(), code::kZero);
    c.Goto(loop);
    c.F(IC_DECF_F, left);
  }
  // The tests above have overwritten W, so the character is fetched again.
  c.F(IC_MOVF_W, code::Scratch(2));
  c.F(IC_MOVWF, code::Indf());
  c.F(IC_INCF_F, code::Fsr());
  c.Goto(loop);
  c.Label(done);
  // FSR is now one past the last stored character: after 19 characters in a 20-byte array, the 0
  // lands in the last byte.
  c.F(IC_CLRF, code::Indf());
  if (room >= 0) FREE_TEMP(r, left.value, TC_BYTE);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// Calls no routine: the result is a test of the receive pin itself, true while the pin is away
// from its idle level, which is low for normal polarity and high for an inverted stream.
void GenKbhit(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  SELECT_RS232_STREAM(count > 0 ? &a[0] : nullptr, false);
  const RS232_STREAM_RECORD& s = CURRENT_RS232_STREAM();
  OP_RECORD& test = r.operations[NEW_OP(r)];
  if (s.xmit == 0 && s.rcv == 0) {
    test.operand1 = OPERAND_CONST(1);
    return;
  }
  test.op_code = s.normal_polarity ? OP_NOT_BIT_TEST : OP_BIT_TEST;
  // The mapped address is split into register and bit: 51 gives register 6, bit 3.
  const uint16_t pin = MAP_BIT_ADDRESS(s.rcv);
  test.operand1 = OPERAND_ADDR_TYPED(uint16_t(pin / 8), TC_BIT);
  test.operand1.bit = uint8_t(pin % 8);
  test.operand2 = OPERAND_LABEL(NEW_LABEL());
  test.operand3 = OPERAND_LABEL(NEW_LABEL());
}

// ---- the directive's set-up -----------------------------------------------

void AppendPinInit(uint16_t pin, bool high) {
  // The pin code is built in an expression of its own, so it goes to the start-up code and not
  // into whatever is being compiled.
  EXPR_RECORD init;
  EXPR_INIT(init);
  if (high) OUTPUT_HIGH_PIN(init, pin);
  else OUTPUT_LOW_PIN(init, pin);
  APPEND_INIT_CODE(init);
}

void SetUpStream(RS232_STREAM_RECORD& r, const Rs232Options& o, uint8_t n, uint32_t line) {
  // Must come before the routines are built, so that the record they are built from is complete.
  if (r.return_pin == 0) r.return_pin = r.rcv;
  RegisterStreamBuiltins();
  r.reserved.fill(0);
  // 0xFFFF marks a stream without an enable pin.
  if (r.enable != 0xFFFF) AppendPinInit(r.enable, false);
  // Streams on the pins of a hardware UART are built in software too:
  // this core has no UART to drive them.
  (void)o.force_sw;
  if (r.baud == 0) throw Ecerror(kBaudRateOutOfRange, "");
  // The builders are given only the line number; they find the stream as the current one, which
  // USE_RS232_DIRECTIVE has already made it.
  BUILD_PUTCHAR_ROUTINE(line);
  BUILD_GETCH_ROUTINE(line);
  // The idle level is high for normal polarity and low after INVERT. FLOAT_HIGH leaves the pin
  // undriven at start-up.
  if (!r.float_high && (r.xmit != 0 || r.rcv != 0)) AppendPinInit(r.xmit, r.normal_polarity != 0);
  if (r.bits == 9 && r.parity != 'N') throw Ecerror(kUseValueOutOfRange, "Too many bits");
  // The synchronous options are accepted as words by ApplyFlag but refused here, as they need a
  // hardware unit.
  if (r.sync_mode != 0) throw Ecerror(kUseValueOutOfRange, "H/W USART required");
  // For example, 9600 baud with pins 49 and 50 gives "9600_49_50".
  r.signature = (std::to_string(r.baud) + "_" + std::to_string(r.xmit) + "_" + std::to_string(r.rcv)).substr(0, 30);
  Rs232State& s = Rs232();
  // STDERR follows the standard output stream until a stream takes that name itself.
  if (s.stdout_stream == n && s.stderr_set == 0) DEFINE_CONSTANT_NAME("STDERR", n);
  // An unnamed stream takes over both standard directions, even from an earlier stream. A named
  // one gets them only as the first stream or through the names STDIN and STDOUT.
  if (!o.named) {
    DEFINE_CONSTANT_NAME("STDIN", n);
    DEFINE_CONSTANT_NAME("STDOUT", n);
    s.stdin_stream = s.stdout_stream = n;
  }
}

// A new stream record becomes current; returns its number.
uint8_t AddStream(const RS232_STREAM_RECORD& record) {
  Rs232State& s = Rs232();
  // The limit is tested before the push, so the new size always fits the uint8_t number.
  if (s.streams.size() >= kRs232StreamLimit) throw Ecerror(kLimitReached, "RS232 streams");
  s.streams.push_back(record);
  s.current = uint8_t(s.streams.size());
  return s.current;
}

}  // namespace

void USE_RS232_DIRECTIVE(const std::string& options, uint32_t line) {
  Rs232State& s = Rs232();
  const uint8_t previous = s.current;
  RS232_STREAM_RECORD defaults;
  defaults.brgh1ok = DEVICE_HAS_ERRATUM(0) ? 0 : 1;
  defaults.clock = LIBRARY_STATE().clock_frequency;
  // The record is added before its options are read, because a STREAM= name needs the number and
  // the routine builders need the current stream.
  const uint8_t n = AddStream(defaults);
  if (s.stdin_stream == 0) s.stdin_stream = n;
  if (s.stdout_stream == 0) s.stdout_stream = n;
  try {
    RS232_STREAM_RECORD& r = Stream(n);
    // The options are an argument, so they are fully read into r before SetUpStream starts to use
    // it.
    SetUpStream(r, ReadRs232Options(r, options, n), n, line);
  } catch (...) {
    // Built-ins after a failed directive go on with the stream that was current before.
    s.current = previous;
    throw;
  }
}

uint8_t RS232_STREAM_COUNT() { return uint8_t(Rs232().streams.size()); }

// Numbers count from 1; for one out of range the result is false and out is left as it was.
bool GET_RS232_STREAM(uint8_t n, RS232_RECORD_BYTES& out) {
  if (n < 1 || n > Rs232().streams.size()) return false;
  out = ENCODE_RS232_STREAM(Stream(n));
  return true;
}

// The stream may get another number here than it had where it was saved, so its name's constant is
// set anew and its routine numbers are translated. No routine is built and no pin code is added.
void IMPORT_RS232_STREAM(const RS232_RECORD_BYTES& bytes, const std::function<uint16_t(uint16_t)>& translate) {
  const uint8_t n = AddStream(DECODE_RS232_STREAM(bytes));
  RS232_STREAM_RECORD& r = Stream(n);
  r.putchar_routine = translate(r.putchar_routine);
  r.getch_routine = translate(r.getch_routine);
  if (!r.name.empty()) SET_CONST_SYMBOL_VALUE(r.name, n);
  RegisterStreamBuiltins();
}

uint8_t CURRENT_RS232_STREAM_NUMBER() { return Rs232().current; }
RS232_STREAM_RECORD& CURRENT_RS232_STREAM() { return Stream(Rs232().current); }

// An unknown number selects no stream without an error, unlike SELECT_RS232_STREAM, which throws.
void SET_CURRENT_RS232_STREAM(uint8_t n) { Rs232().current = n <= Rs232().streams.size() ? n : 0; }

void SELECT_RS232_STREAM(const OPERAND_RECORD* stream, bool output) {
  Rs232State& s = Rs232();
  // The number stays 32 bits wide until it is checked; cut to a byte first, 257 would pass as
  // stream 1.
  uint32_t n = output ? s.stdout_stream : s.stdin_stream;
  if (stream != nullptr) {
    if (stream->kind != OK_CONST) throw Ecerror(kBadStream, "");
    n = uint32_t(stream->value);
  }
  if (n < 1 || n > s.streams.size()) throw Ecerror(kBadStream, "");
  s.current = uint8_t(n);
}

bool IS_HW_STREAM_ROUTINE(char kind, uint16_t function_symbol) {
  const RS232_STREAM_RECORD& r = CURRENT_RS232_STREAM();
  if (!r.hardware) return false;
  // 'P' asks about the transmit routine, any other letter about the receive routine. A nonzero
  // reserved byte for that direction makes the answer false.
  if (kind == 'P') return r.reserved[1] == 0 && function_symbol == r.putchar_routine;
  return r.reserved[0] == 0 && function_symbol == r.getch_routine;
}

uint32_t RS232_BIT_CYCLES(const RS232_STREAM_RECORD& stream) {
  if (stream.baud == 0) throw Ecerror(kBaudRateOutOfRange, "");
  // An instruction cycle takes four clocks: 4000000 Hz at 9600 baud gives 1000000 / 9600 = 104.17,
  // rounded to 104 cycles for one bit.
  return uint32_t(std::nearbyint(double(stream.clock) / 4.0 / double(stream.baud)));
}

void InstallRs232Builtins() {
  SET_USE_HANDLER("RS232",
                  [](const std::string&, const std::string& rest, uint32_t line) { USE_RS232_DIRECTIVE(rest, line); });
  // The whole state is replaced, so numbering starts again at 1 and no standard stream is carried
  // over.
  ADD_LIBRARY_RESET([] { Rs232() = Rs232State{}; });
}

}  // namespace lusk
