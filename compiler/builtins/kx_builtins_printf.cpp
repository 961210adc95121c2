// PRINTF, FPRINTF and SPRINTF. The format string is read here, at compile
// time: its literal text becomes calls of the character routine (a loop
// over the string's table for longer pieces, a counted loop for runs of
// one character), each conversion a call of the printing routine made for
// that character routine (kx_builtins_printf_routines.cpp).
#include "builtins/kx_builtins_printf.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_rs232.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "shape/kx_gen_indirect.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

using code::Code;

constexpr size_t kRunLength = 30;
constexpr int kNoWidth = 100;
constexpr int kUpperLetters = 55, kLowerLetters = 87, kOneDigit = 128;
// The digits of the smallest float of 2^32 or more.
constexpr int kFewestWholeDigits = 10;

// The function whose entry label is `label` (a function name passed as an
// argument arrives as its label).
uint16_t FunctionOfLabel(uint16_t label) {
  for (uint16_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e)
    if (ENTRY(e).kind == kKindProc && ENTRY(e).location == label) return e;
  throw Ecerror(kBadFunctionUse, "");
}

bool IsScratch(const OPERAND_RECORD& o) {
  return o.kind == OK_ADDR && o.value >= SCRATCH_ADDRESS_0 && o.value < SCRATCH_ADDRESS_0 + 4;
}

// Byte k of an argument: of the constant's value, or of the operand.
OPERAND_RECORD ByteOfArgument(const OPERAND_RECORD& a, int k) {
  if (a.kind == OK_CONST) return OPERAND_CONST(int32_t((uint32_t(a.value) >> (8 * k)) & 0xFF));
  return code::ByteOf(a, k);
}

OPERAND_RECORD Typed(OPERAND_RECORD a, TYPE_CODE type) {
  a.type = type;
  return a;
}

class FormatCompiler {
 public:
  FormatCompiler(EXPR_RECORD& r, const PRINTF_OUTPUT& out, std::vector<OPERAND_RECORD> args, size_t format,
                 uint8_t& status)
      : r_(r), c_(r), out_(out), args_(std::move(args)), format_(format), status_(status) {}

  void Compile() {
    const OPERAND_RECORD& f = args_[format_];
    if (f.kind != OK_STR) {
      Builtins().GEN_PUT_CONST_STRING(r_, out_.symbol, f, status_, false);
      return;
    }
    const STRING_CONST_TABLE* table = FIND_STRING_CONST_TABLE(uint16_t(f.value));
    if (table == nullptr) throw Ecerror(kInternalError, "printf format table");
    table_ = table->number;
    text_ = table->bytes;
    next_ = format_ + 1;
    ReadFormat(size_t(f.offset));
    if (Ok() && next_ != args_.size()) status_ = kPrintfCountMismatch;
    if (Ok()) EMIT_RESULT_IN_W(r_, TC_BYTE);
  }

 private:
  bool Ok() const { return status_ == STATUS_NO_ERROR; }
  char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  void ReadFormat(size_t i) {
    size_t pending = i;
    while (Ok()) {
      const char ch = At(i);
      const size_t run = RunAt(i);
      if (run >= kRunLength) {
        PrintLiteral(pending, i);
        RepeatChar(ch, int(run));
        i += run;
        pending = i;
        continue;
      }
      if (ch != '%' && ch != '\0') {
        ++i;
        continue;
      }
      PrintLiteral(pending, i);
      if (ch == '\0') return;
      i = Conversion(i + 1);
      pending = i;
    }
  }

  size_t RunAt(size_t i) const {
    const char ch = At(i);
    if (ch == '\0' || ch == '%') return 0;
    size_t n = 0;
    while (At(i + n) == ch) ++n;
    return n;
  }

  // ---- output --------------------------------------------------------------

  void Out(const OPERAND_RECORD& character) {
    EMIT_SYMBOL_CALL(r_, out_.symbol, character, OPERAND_NONE(), OPERAND_NONE());
  }

  // Characters from..to-1 of the format: one call each for up to three,
  // else a loop over the string's table.
  void PrintLiteral(size_t from, size_t to) {
    if (to <= from) return;
    if (to - from <= 3) {
      for (size_t k = from; k < to; ++k) Out(OPERAND_CONST(uint8_t(text_[k])));
      return;
    }
    const OPERAND_RECORD index = c_.Temporary(TC_BYTE);
    const uint16_t loop = NEW_LABEL();
    c_.Move(index, OPERAND_CONST(int32_t(from)));
    c_.Label(loop);
    c_.F(IC_MOVF_W, index);
    EMIT_CONST_TABLE_READ(r_, table_);
    c_.F(IC_MOVWF, code::Scratch(1));
    c_.F(IC_INCF_F, index);
    Out(code::Scratch(1));
    c_.Literal(IC_MOVLW, int(to));
    c_.F(IC_SUBWF_W, index);
    c_.Bit(IC_BTFSS, code::Status(), code::kZero);
    c_.Goto(loop);
    FREE_TEMP(r_, index.value, TC_BYTE);
  }

  // `count` times the character, in a counted loop.
  void RepeatChar(char ch, int count) {
    if (count <= 0) return;
    const OPERAND_RECORD left = c_.Temporary(TC_BYTE);
    const uint16_t loop = NEW_LABEL();
    c_.Move(left, OPERAND_CONST(count & 0xFF));
    c_.Label(loop);
    c_.Literal(IC_MOVLW, uint8_t(ch));
    Out(OPERAND_W());
    c_.F(IC_DECFSZ_F, left);
    c_.Goto(loop);
    FREE_TEMP(r_, left.value, TC_BYTE);
  }

  // The field's width when none is given (0), or the fill in front of an
  // n-position field when the width is larger; the width is then n.
  void Pad(int n, char fill) {
    if (width_ == 0) {
      width_ = n;
    } else if (n < width_) {
      RepeatChar(fill, width_ - n);
      width_ = n;
    }
  }
  char Fill() const { return zero_ ? '0' : ' '; }

  void Call(uint16_t routine, const OPERAND_RECORD& value, int format) {
    EMIT_FUNCTION_CALL(r_, routine, value, OPERAND_NONE(), OPERAND_CONST(format & 0xFF));
  }

  // ---- conversions ---------------------------------------------------------

  // The conversion after a "%" at i - 1; the position after it.
  size_t Conversion(size_t i) {
    width_ = kNoWidth, narrowest_ = true, zero_ = false, precision_ = 6, long_ = false;
    char ch = At(i++);
    if (ch == '%') {
      Out(OPERAND_CONST('%'));
      return i;
    }
    if (ch == '0') zero_ = true, width_ = 0, narrowest_ = false, ch = At(i++);
    if (ch == '.' || (ch >= '1' && ch <= '9')) {
      if (ch == '.') {
        width_ = 10, narrowest_ = true;
      } else {
        width_ = ch - '0', narrowest_ = false, ch = At(i++);
        if (std::isdigit(uint8_t(ch))) width_ = 10 * width_ + (ch - '0'), ch = At(i++);
      }
      if (ch == '.') {
        // A "." that ends the format, or no digit after it, is no format.
        const char digit = At(i++);
        if (!std::isdigit(uint8_t(digit))) {
          status_ = kBadPrintfFormat;
          return i;
        }
        precision_ = digit - '0', ch = At(i++);
      }
    }
    if (ch == 'l' || ch == 'L') long_ = true, ch = At(i++);
    if (ch != 'x') ch = char(std::toupper(uint8_t(ch)));
    if (next_ >= args_.size()) {
      status_ = kPrintfCountMismatch;
      return i;
    }
    Convert(ch, args_[next_]);
    ++next_;
    return i;
  }

  void Convert(char letter, const OPERAND_RECORD& a) {
    switch (letter) {
      case 'C': return Character(a);
      case 'S': return String(a);
      case 'U': return long_ ? LongDecimal(a, false) : ByteDecimal(a, false);
      case 'D':
      case 'I': return long_ ? LongDecimal(a, true) : ByteDecimal(a, true);
      case 'x':
      case 'X': return Hex(a, letter == 'x' ? kLowerLetters : kUpperLetters);
      case 'E': return Exponent(a);
      case 'F':
      case 'G': return Fixed(a, letter == 'G');
      case 'W': return FixedPoint(a);
      default: status_ = kBadPrintfFormat;
    }
  }

  bool Fails(bool bad) {
    if (bad) status_ = kBadPrintfType;
    return bad;
  }

  size_t Size(const OPERAND_RECORD& a) const { return TYPE_SIZE(a.type); }
  bool IsFloat(const OPERAND_RECORD& a) const { return IS_FLOAT_TYPE(a.type); }

  void Character(const OPERAND_RECORD& a) {
    if (width_ == kNoWidth) width_ = 1;
    Pad(1, ' ');
    Out(ByteOfArgument(a, 0));
  }

  void String(const OPERAND_RECORD& a) {
    const bool text = a.kind == OK_STR || a.kind == OK_VAR_ADDRESS || (a.type & TC_POINTER_FLAG) != 0;
    if (a.kind != OK_CONST && Fails(!text)) return;
    Builtins().GEN_PUT_CONST_STRING(r_, out_.symbol, a, status_, false);
  }

  // A byte argument: a byte variable, or a constant a byte holds.
  bool NotAByte(const OPERAND_RECORD& a) const {
    if (a.kind == OK_CONST) return WIDEN_CONSTANT(a) < -128 || WIDEN_CONSTANT(a) > 255 || IsFloat(a);
    return Size(a) != 1;
  }

  void ByteDecimal(const OPERAND_RECORD& a, bool is_signed) {
    if (Fails(NotAByte(a))) return;
    if (width_ == kNoWidth) width_ = 0;
    else if (is_signed) Pad(4, Fill());
    if (!is_signed) Pad(3, Fill());
    static const int kMask[] = {7, 0, 1, 3, 7};
    const int mask = kMask[width_ <= 4 ? width_ : 0];
    if (width_ == 1) narrowest_ = true;
    const int format = mask + 8 * narrowest_ + 16 * !zero_;
    Call(is_signed ? PRINTF_D_ROUTINE(out_) : PRINTF_U_ROUTINE(out_), ByteOfArgument(a, 0), format);
  }

  // %lu and %ld: 16 bits for a Word (and %ld of any constant a Word
  // holds), else 32 bits.
  void LongDecimal(const OPERAND_RECORD& a, bool is_signed) {
    const bool constant = a.kind == OK_CONST;
    if (Fails(IsFloat(a) || (!constant && Size(a) == 1))) return;
    const bool wide = Size(a) == 4;
    if (width_ == kNoWidth) width_ = wide ? 1 : 0;
    if (wide) return Long32(Typed(a, is_signed ? TC_SDWORD : TC_DWORD), is_signed, L32Form::Integer, 0);
    const int positions = is_signed ? 6 : 5;
    Pad(positions, Fill());
    if (width_ > positions || width_ == 0) width_ = positions;
    const int format = positions - width_ + 8 * zero_ + 16 * narrowest_;
    const OPERAND_RECORD value = constant ? OPERAND_CONST_TYPED(a.value & 0xFFFF, TC_WORD) : Typed(a, TC_WORD);
    EMIT_FUNCTION_CALL(r_, PRINTF_L16_ROUTINE(out_, is_signed), value, OPERAND_NONE(), OPERAND_CONST(format));
  }

  // The 32-bit routine with its field: at most 10 positions after the
  // fill in front; 1 and 10 positions print every digit the value has,
  // 10 with zeros.
  void Long32(const OPERAND_RECORD& value, bool is_signed, L32Form form, int places) {
    Pad(10, Fill());
    if (width_ == 0) width_ = 10;
    if (width_ == 1 || width_ == 10) narrowest_ = false, zero_ = true;
    CallLong32(value, is_signed, form, places);
  }

  // The 32-bit routines' format byte of the field.
  int Long32Format() const { return width_ + 128 * narrowest_ + 64 * zero_; }

  void CallLong32(const OPERAND_RECORD& value, bool is_signed, L32Form form, int places) {
    const int format = Long32Format();
    const uint16_t routine = PRINTF_L32_ROUTINE(out_, is_signed, form);
    if (form == L32Form::Integer) EMIT_FUNCTION_CALL(r_, routine, value, OPERAND_NONE(), OPERAND_CONST(format));
    else EMIT_DEFINED_ROUTINE_CALL(r_, routine, value, OPERAND_CONST(places), OPERAND_CONST(format));
  }

  void Hex(const OPERAND_RECORD& a, int letters) {
    if (width_ == kNoWidth) width_ = 0;
    const int bytes = long_ ? int(Size(a) == 4 ? 4 : Size(a) == 2 ? 2 : 1) : 1;
    Pad(2 * bytes, '0');
    const uint16_t routine = PRINTF_X_ROUTINE(out_);
    // Byte k prints when the field reaches it; one digit when the field
    // ends in its middle.
    for (int k = bytes - 1; k >= 0; --k) {
      if (k > 0 && width_ <= 2 * k) continue;
      Call(routine, ByteOfArgument(a, k), letters + (width_ == 2 * k + 1 ? kOneDigit : 0));
    }
  }

  // %f (truncated) and %g (rounded) of a float: %W.Pf with W and P as C
  // reads them; no width prints two places in the narrowest field. The
  // float's exact digits in every field: the 32-bit routine's float form
  // gets the integer part's field (the width less the point and the
  // places), which a float below 2^32 fills; a float of 2^32 or more, ten
  // digits at least, it leaves in the scratch bytes for PRINTF_WHOLE_, or
  // for PRINTF_WHOLEF_ where the field is wider than ten.
  void Fixed(const OPERAND_RECORD& a, bool rounded) {
    if (Fails(!IsFloat(a))) return;
    if (width_ >= kNoWidth) narrowest_ = true, width_ = 9, precision_ = 2;
    if (width_ == 0) width_ = 2, precision_ = 2;
    if (precision_ >= width_) narrowest_ = true;
    const int point = precision_ ? precision_ + 1 : 0;
    const int field = narrowest_ ? 0 : std::max(0, width_ - point);
    EMIT_DEFINED_ROUTINE_CALL(r_, PRINTF_L32_ROUTINE(out_, true, L32Form::Float), a,
                              OPERAND_CONST(precision_ + 16 * rounded + 64 * zero_), OPERAND_CONST(field));
    const OPERAND_RECORD exponent = ByteOfArgument(a, 0);
    if (exponent.kind == OK_CONST && exponent.value < PRINTF_WHOLE_EXPONENT) return;
    if (field > kFewestWholeDigits) {
      EMIT_FUNCTION_CALL(r_, PRINTF_WHOLE_ROUTINE(out_, true), OPERAND_CONST(field), OPERAND_NONE(),
                         OPERAND_CONST(precision_ + 16 * zero_));
      return;
    }
    const uint16_t whole = PRINTF_WHOLE_ROUTINE(out_, false);
    c_.Literal(IC_MOVLW, precision_);
    EMIT_FUNCTION_CALL(r_, whole, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
  }

  // %e: d.ddddddE+dd, the precision's digits after the point (6 when no
  // width is given); the field is as narrow as the text.
  void Exponent(const OPERAND_RECORD& a) {
    if (Fails(!IsFloat(a))) return;
    if (width_ == kNoWidth) precision_ = 6;
    OPERAND_RECORD exponent;
    const OPERAND_RECORD integer = PRINTF_EXPONENT_FORM(r_, a, precision_, exponent);
    width_ = 10, narrowest_ = true, zero_ = false;
    CallLong32(integer, true, precision_ ? L32Form::Point : L32Form::Integer, precision_);
    Out(OPERAND_CONST('E'));
    const uint16_t positive = NEW_LABEL();
    c_.Literal(IC_MOVLW, '+');
    c_.Bit(IC_BTFSC, exponent, 7);
    c_.Literal(IC_MOVLW, '-');
    Out(OPERAND_W());
    c_.Bit(IC_BTFSS, exponent, 7);
    c_.Goto(positive);
    c_.Negate(exponent, 1);
    c_.Label(positive);
    // Two digits, zero filled.
    Call(PRINTF_U_ROUTINE(out_), Typed(exponent, TC_BYTE), 1);
  }

  // %w: an integer or fixed-point value with a point before its last
  // digits (a fixed-point type's own decimals, else the precision).
  void FixedPoint(const OPERAND_RECORD& a) {
    if (Fails(IsFloat(a))) return;
    TYPE_CODE type = a.type;
    if (IS_FIXED_TYPE(type)) precision_ = int(FIXED_DECIMALS(type)), type = FIXED_BASE_TYPE(type);
    const bool is_signed = IS_SIGNED_TYPE(type);
    if (width_ == kNoWidth) width_ = 1;
    const OPERAND_RECORD value = Typed(a, is_signed ? TC_SDWORD : TC_DWORD);
    Long32(value, is_signed, precision_ ? L32Form::Point : L32Form::Integer, precision_);
  }

  EXPR_RECORD& r_;
  Code c_;
  PRINTF_OUTPUT out_;
  std::vector<OPERAND_RECORD> args_;
  size_t format_, next_ = 0;
  uint8_t& status_;
  uint16_t table_ = 0;
  std::string text_;
  int width_ = kNoWidth, precision_ = 6;
  bool narrowest_ = true, zero_ = false, long_ = false;
};

// Arguments in W or a scratch byte, which the printing calls overwrite,
// are copied into temporaries first.
std::vector<OPERAND_RECORD> ProtectedArguments(EXPR_RECORD& r, const OPERAND_RECORD* a, uint8_t count,
                                               std::vector<OPERAND_RECORD>& copies) {
  std::vector<OPERAND_RECORD> args(a, a + count);
  for (OPERAND_RECORD& o : args) {
    if (o.kind != OK_W && !IsScratch(o)) continue;
    uint8_t status = STATUS_NO_ERROR;
    COPY_OPERAND_TO_TEMP(r, o, status);
    if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
    copies.push_back(o);
  }
  return args;
}

void FreeCopies(EXPR_RECORD& r, const std::vector<OPERAND_RECORD>& copies) {
  for (const OPERAND_RECORD& o : copies)
    if (o.kind == OK_DYN) FREE_TEMP(r, o.value, o.type);
}

// The printing of one call: the character routine is a function named as
// the first argument, else the current stream's transmit routine.
void GenPrintfCall(EXPR_RECORD& r, const OPERAND_RECORD* a, uint8_t count) {
  PRINTF_OUTPUT out;
  size_t format = 0;
  if (count > 0 && a[0].kind == OK_LAB) {
    out.symbol = FunctionOfLabel(uint16_t(a[0].value));
    out.suffix = std::to_string(out.symbol);
    format = 1;
  } else {
    if (CURRENT_RS232_STREAM_NUMBER() == 0) throw Ecerror(kNoStdout, "");
    const RS232_STREAM_RECORD& stream = CURRENT_RS232_STREAM();
    out.symbol = FIND_FUNCTION_SYMBOL_OR_RAISE(stream.putchar_routine);
    out.suffix = stream.name.empty() ? std::to_string(CURRENT_RS232_STREAM_NUMBER()) + "_" : stream.name;
  }
  if (format >= count) throw Ecerror(kPrintfCountMismatch, "");
  std::vector<OPERAND_RECORD> copies;
  std::vector<OPERAND_RECORD> args = ProtectedArguments(r, a, count, copies);
  uint8_t status = STATUS_NO_ERROR;
  FormatCompiler(r, out, std::move(args), format, status).Compile();
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
  FreeCopies(r, copies);
}

void GenPrintf(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) { GenPrintfCall(r, a, count); }

// FPRINTF (stream, ...): the stream stays current after the call.
void GenFprintf(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count == 0 || a[0].kind != OK_CONST || a[0].value < 0 || a[0].value > RS232_STREAM_COUNT())
    throw Ecerror(kBadStream, "");
  SET_CURRENT_RS232_STREAM(uint8_t(a[0].value));
  GenPrintfCall(r, a + 1, uint8_t(count - 1));
}

// SPRINTF (buffer, ...): prints through "SPRINTF" into the buffer, which
// holds a 0 even when nothing is printed; the value is the count stored.
void GenSprintf(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count == 0) throw Ecerror(kPrintfCountMismatch, "");
  if (a[0].kind == OK_STR) throw Ecerror(kPointerToConstant, "");
  if (a[0].kind == OK_CONST) throw Ecerror(kExpectingLvalue, "");
  std::vector<OPERAND_RECORD> copies;
  std::vector<OPERAND_RECORD> args = ProtectedArguments(r, a, count, copies);
  OPERAND_RECORD buffer = args[0];
  if (buffer.kind == OK_VAR_ADDRESS) buffer.type = TC_BYTE_POINTER;
  const OPERAND_RECORD pointer = OPERAND_VAR(SPRINTF_STRING_VAR(), TC_BYTE_POINTER);
  Code c(r);
  c.Move(pointer, buffer);
  c.Move(code::Fsr(), buffer);
  c.F(IC_CLRF, code::Indf());
  const uint16_t routine = SPRINTF_ROUTINE();
  args[0] = OPERAND_LABEL(ENTRY(FIND_FUNCTION_SYMBOL_OR_RAISE(routine)).location);
  GenPrintfCall(r, args.data(), count);
  // The count is the call's value; an assignment of the call does not
  // always say that it wants it, so it is always formed.
  EMIT_OP(r, OP_SUB, OPERAND_W_TYPED(TC_BYTE), Typed(pointer, TC_BYTE), Typed(buffer, TC_BYTE));
  EMIT_RESULT_IN_W(r, TC_BYTE);
  FreeCopies(r, copies);
}

}  // namespace

void InstallPrintfBuiltins() {
  ADD_BUILTIN(BuiltinGroup::Misc, "PRINTF", GenPrintf, 254);
  ADD_BUILTIN(BuiltinGroup::Misc, "FPRINTF", GenFprintf, 254);
  ADD_BUILTIN(BuiltinGroup::Misc, "SPRINTF", GenSprintf, 254);
}

}  // namespace lusk
