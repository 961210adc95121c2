/*
 * Parses the declarations of a source, at file scope and at the head of a function body, and hands
 * each one on as a variable, type, address space or function. COMPILE_TOP_LEVEL picks a parser by
 * the current token; COMPILE_DECLARATION reads prefixes and type, then branches to
 * DECLARE_VARIABLE, a function pointer or COMPILE_FUNCTION_HEAD, which goes on to the body. The
 * parsers share the lexer's current token, so a value or position must be read before TAKE_TOKEN
 * moves on. Errors travel in `status`: once it is set, later steps are skipped until the top-level
 * loop reports it.
 */
#include "driver/kx_driver_decl.h"

#include "backend/kx_prc.h"
#include "backend/kx_prc_rom.h"
#include "builtins/kx_builtins_frame.h"
#include "driver/kx_driver_compile.h"
#include "driver/kx_driver_steps.h"
#include "driver/kx_driver_stmt.h"
#include "expr/kx_expr.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "gen/kx_gen_build.h"
#include "output/kx_out_esym.h"

namespace lusk {

namespace {

// One object serves every function in turn. COMPILE_FUNCTION_BODY overwrites it in place, so a
// reference from CurrentFunction() stays valid but shows the next function's state once that body
// starts.
FunctionState function_state;

// True for an identifier that names an address space; such a name stands before the type as a
// qualifier and gives the declaration kAttrTypeM.
bool IsSpaceName() {
  return TOKEN_CODE() == kTokIdentifier && ADDRESSMOD_OF_NAME(uint16_t(CURRENT_TOKEN_VALUE()), true) != 0;
}

// With constants in program memory the token stream hands CONST over as a
// name: the qualifier of a constant table.
bool IsConstName() { return TOKEN_CODE() == kTokIdentifier && IS_CONST_WORD_ID(CURRENT_TOKEN_VALUE()); }

bool IsConstWord() { return TOKEN_CODE() == kTokConst || IsConstName(); }

struct Declaration {
  uint32_t attributes = 0;
  // Set by REGISTER, AUTO and VOLATILE, which make no sense on a function: COMPILE_FUNCTION_HEAD
  // then fails with kBadFunctionType. STATIC and EXTERN leave it alone because functions may carry
  // them.
  bool storage_class = false;
  uint8_t interrupt = 0;
};

// Bank directive and prefix words in any order.
void ReadPrefixes(Declaration& d) {
  if (TOKEN_CODE() == kTokBank) {
    const uint32_t bank = CURRENT_TOKEN_VALUE();
    // Values 1 and 2 select their own bank attribute; any other value counts as bank 3.
    d.attributes |= bank == 1 ? Attr(kAttrBank1) : bank == 2 ? Attr(kAttrBank2) : Attr(kAttrBank3);
    TAKE_TOKEN();
  }
  for (;;) {
    switch (TOKEN_CODE()) {
      case kTokExtern: d.attributes |= Attr(kAttrExtern); break;
      case kTokStatic: d.attributes |= Attr(kAttrStatic); break;
      case kTokInline: d.attributes |= Attr(kAttrInline); break;
      case kTokSeparate: d.attributes |= Attr(kAttrSeparate); break;
      // Kept as a value instead of an attribute bit, since OPEN_FUNCTION_RECORD needs the number
      // itself. If the word is repeated, the last one counts.
      case kTokInterrupt: d.interrupt = uint8_t(CURRENT_TOKEN_VALUE()); break;
      case kTokRegister: d.attributes |= Attr(kAttrRegister); d.storage_class = true; break;
      case kTokOverload: d.attributes |= Attr(kAttrOverLoad); break;
      case kTokAuto: d.storage_class = true; break;
      case kTokVolatile: d.attributes |= Attr(kAttrVol); d.storage_class = true; break;
      default: return;
    }
    TAKE_TOKEN();
  }
}

// Compiles from just after "{" to past "}". Most steps test the status themselves instead of
// returning early, so that the function record, once opened, is also closed when the body has an
// error.
void COMPILE_FUNCTION_BODY(uint16_t name, uint16_t symbol, uint8_t interrupt, uint8_t& status,
                           const SOURCE_POSITION& start, uint16_t opening_label, bool not_void) {
  RTOS_TRACK_FUNCTION(symbol);
  MARK_CODE_STARTED();
  // Cleared before anything is compiled; otherwise a value_return_seen left by the previous
  // function would hide a missing return in this one.
  function_state = FunctionState();
  function_state.void_function = !not_void;
  function_state.symbol = symbol;
  function_state.return_label = NEW_LABEL();
  START_FUNCTION_LABELS();
  COMPILE_DECLARATIONS(status);
  // The sizes are only known once the opening declarations have been read. The locals' size is
  // read again at the close, so a change made by the statements still reaches the record.
  OPEN_FUNCTION_RECORD(symbol, LOCAL_VARIABLES_SIZE(), uint8_t(PARAMETERS_SIZE()), status, false, interrupt);
  // The body's first words (main's start-up, the locals' initialisers)
  // stand on the line of its "{", counted from 1 as every source line is.
  const uint32_t opening_line = start.running_line + 1;
  EMIT_LABEL_AT(opening_label, opening_line);
  const bool main_function = name == MAIN_ID();
  if (main_function) CommitMainStartup(opening_line, status);
  if (status == STATUS_NO_ERROR) FLUSH_PENDING_INITIALIZERS(opening_line, status);
  // The end-of-file test stops the loop when the closing brace is missing; kExpectingCloseBrace is
  // then set below.
  while (status == STATUS_NO_ERROR && TOKEN_CODE() != kOpRBrace && TOKEN_CODE() != kTokEndOfFile)
    COMPILE_NEXT_STATEMENT(status, function_state.emit);
  const uint16_t closing = NEW_LABEL();
  EMIT_LABEL_AT(closing, GET_TOKEN_SOURCE_LINE());
  PUSH_SOURCE_MARK('}', closing);
  // Before the "}" is taken: a comment after it belongs to no function.
  ESYM_SET_FUNCTION_NAME("");
  if (status == STATUS_NO_ERROR && TOKEN_CODE() == kTokEndOfFile) SET_STATUS_HERE(status, kExpectingCloseBrace);
  if (status == STATUS_NO_ERROR && TOKEN_CODE() == kOpRBrace) TAKE_TOKEN();
  // Placed after the closing label, so a jump to the return label lands behind the mark for "}".
  EMIT_LABEL_AT(function_state.return_label, GET_TOKEN_SOURCE_LINE());
  // Possible only here: a goto may name a label further down, so none can be called undefined
  // before the whole body has been read.
  if (status == STATUS_NO_ERROR && FIND_UNDEFINED_LABELS()) SET_STATUS_HERE(status, kUndefinedGotoLabel);
  if (status == STATUS_NO_ERROR) CHECK_JUMPS_INTO_LEFT_OUT_CODE(status);
  RTOS_TRACK_FUNCTION(0);
  ATTACH_FUNCTION_TO_SEGMENT(CURRENT_FUNCTION(), false);
  // Reported without touching the status, so the record closes as for a good function. The symbol
  // is pointed at first because the report uses the saved position.
  if (status == STATUS_NO_ERROR && !function_state.void_function && !function_state.value_return_seen) {
    POINT_ERROR_AT_SYMBOL(symbol);
    REPORT_DIAGNOSTIC(kMissingReturnValue, kPosSaved);
  }
  CLOSE_FUNCTION_RECORD(LOCAL_VARIABLES_SIZE(), main_function, status);
}

// Expects the name already taken and "(" as the current token. After the parameter list, ";" makes
// a prototype and "{" a definition; a function pointer accepts ";" alone.
void COMPILE_FUNCTION_HEAD(uint32_t attributes, TYPE_CODE type, uint8_t& status, bool storage_class,
                           bool typedef_mode, bool function_pointer, uint8_t interrupt, uint16_t name) {
  RESET_TOKEN_STATISTICS();
  // The comments before the head are claimed before its record is written.
  ESYM_SET_FUNCTION_NAME(IdName(name));
  PUSH_SOURCE_MARK('f', name);
  // Must come before DECLARE_FUNCTION_HEAD, which receives the attributes.
  if (ORG_SEGMENT_ACTIVE()) attributes |= Attr(kAttrSeparate);
  if (TOKEN_CODE() != kOpLParen) return SET_STATUS_HERE(status, kExpectingOpenParen);
  if (storage_class) return SET_STATUS_HERE(status, kBadFunctionType);
  // A void function arrives with type 0 and is declared with type 8, so the type does not tell
  // whether a value is returned. That is read from kAttrVoid when the body is compiled.
  const uint16_t symbol = DECLARE_FUNCTION_HEAD(name, type ? type : 8, attributes, status, typedef_mode);
  if (status != STATUS_NO_ERROR) return;
  const uint8_t next = TOKEN_CODE();
  // Taken while "{" is still the current token; after TAKE_TOKEN it would be the position of the
  // body's first word, and the opening label would get the wrong line.
  const SOURCE_POSITION start = TOKEN_POS();
  if (function_pointer) {
    if (next != kOpSemicolon) return SET_STATUS_HERE(status, kExpectingSemicolon);
    TAKE_TOKEN();
    RTOS_TRACK_FUNCTION(symbol);
    RTOS_TRACK_FUNCTION(0xFFFF);
    return;
  }
  if (next == kOpSemicolon) {
    TAKE_TOKEN();
    PUSH_SOURCE_MARK('P', name);
    RTOS_TRACK_FUNCTION(symbol);
    RTOS_TRACK_FUNCTION(0xFFFF);
  } else if (next == kOpLBrace) {
    TAKE_TOKEN();
    const uint16_t opening = NEW_LABEL();
    PUSH_SOURCE_MARK('{', opening);
    COMPILE_FUNCTION_BODY(name, symbol, interrupt, status, start, opening, !(attributes & Attr(kAttrVoid)));
    RECORD_FUNCTION_METRICS();
  } else {
    SET_STATUS_HERE(status, kExpectingSemicolonOrOpenBrace);
  }
  SET_CURRENT_SCOPE(0);
}

// "(" "*" name ")" of a function pointer.
void CompileFunctionPointer(Declaration& d, TYPE_CODE type, uint8_t& status, bool typedef_mode) {
  TAKE_TOKEN();
  if (TOKEN_CODE() != kOpStar) return SET_STATUS_HERE(status, kExpectingStar);
  TAKE_TOKEN();
  if (TOKEN_CODE() != kTokIdentifier) return SET_STATUS_HERE(status, kExpectingIdentifier);
  // The signature is the function "*name"; the variable (or type) is name.
  const uint16_t name = uint16_t(CURRENT_TOKEN_VALUE());
  // For "int (*cb)(int);" the signature is "*cb" and the variable "cb". No C identifier contains a
  // star, so the signature cannot collide with a function of the program.
  const uint16_t signature = ADD_ID("*" + IdName(name));
  TAKE_TOKEN();
  if (TOKEN_CODE() != kOpRParen) {
    // The declarator names one pointer; an array of them takes a typedef.
    if (TOKEN_CODE() == kOpLBracket) SET_ERROR_DETAIL("an array of function pointers needs a typedef of the pointer type");
    return SET_STATUS_HERE(status, kExpectingCloseParen);
  }
  TAKE_TOKEN();
  COMPILE_FUNCTION_HEAD(d.attributes, type, status, d.storage_class, typedef_mode, true, d.interrupt, signature);
  DECLARE_FUNCTION_POINTER(name, typedef_mode, status);
}

// The address-space record of ADDRESSMOD: its size word (the access mode,
// 3 for read and write), read and write functions, then (start, count) per
// range.
void DefineAddressSpace(uint16_t name, const std::vector<int32_t>& values, uint8_t& status) {
  ADDRESSMOD_RECORD record;
  if (values.size() >= 3) {
    record.mode = uint8_t(values[0]);
    record.read_function = uint16_t(values[1]);
    record.write_function = uint16_t(values[2]);
  }
  // Values {3, r, w, 0, 16} give one range with start 0 and count 16. The test of range_count
  // keeps the writes inside the array.
  for (size_t k = 3; k + 1 < values.size() && record.range_count < record.ranges.size(); k += 2)
    record.ranges[record.range_count++] = ADDRESSMOD_RANGE{uint32_t(values[k]), uint32_t(values[k + 1]), 0};
  DEFINE_ADDRESSMOD(name, record, status);
}

}  // namespace

FunctionState& CurrentFunction() { return function_state; }

// `typedef_mode` makes the declared name a type instead of a variable. On entry the current token
// is the first word of the declaration.
void COMPILE_DECLARATION(uint8_t& status, bool typedef_mode) {
  Declaration d;
  ReadPrefixes(d);
  TYPE_CODE type = 0;
  bool is_void = false;
  // A typedef name whose type is 0 stands for void and is treated exactly like the keyword.
  if (TOKEN_CODE() == kTokVoid || (TOKEN_CODE() == kTokIdentifier && IS_TYPEDEF_NAME(uint16_t(CURRENT_TOKEN_VALUE())) &&
                             TYPEDEF_TYPE(uint16_t(CURRENT_TOKEN_VALUE())) == 0)) {
    TAKE_TOKEN();
    if (TOKEN_CODE() == kOpStar) {
      TAKE_TOKEN();
      // "void *" becomes type 8 with the pointer attribute. Being non-zero, the type also keeps
      // PARSE_TYPE_SPECIFIER below from looking for another type word.
      type = 8;
      d.attributes |= Attr(kAttrPtr);
    } else {
      is_void = true;
      d.attributes |= Attr(kAttrVoid);
    }
  } else {
    if (IsSpaceName()) {
      TAKE_TOKEN();
      d.attributes |= Attr(kAttrTypeM);
    }
    if (IsConstWord()) {
      TAKE_TOKEN();
      d.attributes |= Attr(kAttrConst) | Attr(kAttrReadOnly);
    } else if (TOKEN_CODE() == kTokReadOnly) {
      TAKE_TOKEN();
      d.attributes |= Attr(kAttrReadOnly);
    }
  }
  bool tag_body = false;
  if (!is_void && type == 0) {
    bool is_char = false;
    type = PARSE_TYPE_SPECIFIER(status, typedef_mode, tag_body, is_char);
    if (is_char) d.attributes |= Attr(kAttrChar);
    // Only one star is taken. With "int **p" the second is still current further down, and
    // DECLARE_VARIABLE gets it together with kNoName because the name has not been read.
    if (status == STATUS_NO_ERROR && TOKEN_CODE() == kOpStar) {
      TAKE_TOKEN();
      d.attributes |= Attr(kAttrPtr);
    }
  }
  if (status != STATUS_NO_ERROR) return;
  if (TOKEN_CODE() == kOpLParen) return CompileFunctionPointer(d, type, status, typedef_mode);
  if (TOKEN_CODE() != kTokIdentifier && TOKEN_CODE() != kOpStar) {
    // The qualifier may also follow the type, as in "int const x"; it is left as the current token
    // for DECLARE_VARIABLE.
    if (IsConstWord() || TOKEN_CODE() == kTokReadOnly) {
      uint32_t offset = 0;
      return DECLARE_VARIABLE(d.attributes, type, status, typedef_mode, 0, kNoName, offset, kCtxVariable);
    }
    // "struct s { int a; };" declares only the tag, so a ";" right after a body is complete.
    // Without a body, or with another token, it is an error.
    const bool end_of_body = TOKEN_CODE() == kOpSemicolon && tag_body;
    TAKE_TOKEN();
    if (!end_of_body) status = is_void ? 70 : 22;
    return;
  }
  if (TOKEN_CODE() == kOpStar) {
    uint32_t offset = 0;
    return DECLARE_VARIABLE(d.attributes, type, status, typedef_mode, 0, kNoName, offset, kCtxVariable);
  }
  const uint16_t name = uint16_t(CURRENT_TOKEN_VALUE());
  TAKE_TOKEN();
  // "int x;" goes to DECLARE_VARIABLE and "int f(" to the function head. "void x;" also goes to
  // the head, which rejects it for the missing "(". A typedef never declares a function here.
  if ((TOKEN_CODE() != kOpLParen && !is_void) || typedef_mode) {
    uint32_t offset = 0;
    return DECLARE_VARIABLE(d.attributes, type, status, typedef_mode, 0, name, offset, kCtxVariable);
  }
  COMPILE_FUNCTION_HEAD(d.attributes, type, status, d.storage_class, typedef_mode, false, d.interrupt, name);
}

void COMPILE_TYPEDEF(uint8_t& status) {
  TAKE_TOKEN();
  if (IsTypeWordToken(TOKEN_CODE()) || TOKEN_CODE() == kTokVoid || TOKEN_CODE() < kTokWord8 || TOKEN_CODE() == kTokIdentifier)
    return COMPILE_DECLARATION(status, true);
  SET_STATUS_HERE(status, kUnknownType);
}

// Reads two forms: "(name, read, write, start, end, ...)" and "<mode, read, write, start, end,
// ...> name". Both fill the same list, which DefineAddressSpace turns into the record.
void COMPILE_ADDRESSMOD(uint8_t& status) {
  TAKE_TOKEN();
  const bool angle = TOKEN_CODE() == kOpLess;
  if (TOKEN_CODE() != kOpLParen && !angle) return SET_STATUS_HERE(status, kExpectingGreater);
  TAKE_TOKEN();
  std::vector<int32_t> record;
  uint16_t name = 0;
  // Does nothing once an error is set, so the first error is the one reported.
  auto comma = [&] {
    if (status != STATUS_NO_ERROR) return;
    if (TOKEN_CODE() != kOpComma) return SET_STATUS_HERE(status, kExpectingComma);
    TAKE_TOKEN();
  };
  // An omitted function is stored as 0 and takes no token, which leaves the comma for the next
  // step: "(ee,,,0,15)" gives {3, 0, 0, 0, 16}.
  auto function_or_empty = [&] {
    int32_t value = 0;
    if (TOKEN_CODE() == kTokIdentifier) {
      value = int32_t(CURRENT_TOKEN_VALUE());
      TAKE_TOKEN();
    }
    record.push_back(value);
  };
  if (!angle) {
    if (TOKEN_CODE() != kTokIdentifier) return SET_STATUS_HERE(status, kExpectingIdentifier);
    name = uint16_t(CURRENT_TOKEN_VALUE());
    TAKE_TOKEN();
    record.push_back(3);
  } else {
    // In the angle form ">" closes the list, so the expression parser must not read it as a
    // comparison.
    SET_NO_RELATIONAL_MODE(true);
    record.push_back(TOKEN_CODE() == kOpComma ? 3 : PARSE_CONSTANT_EXPRESSION(status));
  }
  comma();
  if (status == STATUS_NO_ERROR) function_or_empty();
  comma();
  if (status == STATUS_NO_ERROR) function_or_empty();
  SET_NO_RELATIONAL_MODE(true);
  const uint8_t closing = angle ? kOpGreater : kOpRParen;
  // The closing token is tested after a pair has been read, so at least one range is required.
  while (status == STATUS_NO_ERROR) {
    comma();
    const int32_t first = PARSE_CONSTANT_EXPRESSION(status);
    comma();
    const int32_t last = PARSE_CONSTANT_EXPRESSION(status);
    record.push_back(first);
    // Both bounds are inclusive in the source and stored as a count: 0 to 15 gives 15 - 0 + 1 =
    // 16.
    record.push_back(last - first + 1);
    if (TOKEN_CODE() == closing) break;
  }
  // Switched off before the status is tested, so that a failed directive does not leave later
  // expressions without their relational operators.
  SET_NO_RELATIONAL_MODE(false);
  if (status != STATUS_NO_ERROR) return;
  TAKE_TOKEN();
  if (angle) {
    if (TOKEN_CODE() != kTokIdentifier) return SET_STATUS_HERE(status, kExpectingIdentifier);
    name = uint16_t(CURRENT_TOKEN_VALUE());
    TAKE_TOKEN();
  }
  DefineAddressSpace(name, record, status);
  if (status != STATUS_NO_ERROR) return;
  if (TOKEN_CODE() != kOpSemicolon) return SET_STATUS_HERE(status, kExpectingSemicolon);
  TAKE_TOKEN();
}

// Reads declarations until a token that starts none, and leaves that token for the statement loop.
void COMPILE_DECLARATIONS(uint8_t& status) {
  for (;;) {
    if (status != STATUS_NO_ERROR) return;
    const uint8_t code = TOKEN_CODE();
    // Inside a function an identifier may just as well begin a statement, so only names known as a
    // type, an address space or CONST count. At file scope any identifier is taken as a
    // declaration.
    const bool name_of_type =
        code == kTokIdentifier && (IS_TYPEDEF_NAME(uint16_t(CURRENT_TOKEN_VALUE())) || IsSpaceName() || IsConstName());
    if ((code >= 2 && code <= 33) || name_of_type)
      COMPILE_DECLARATION(status, false);
    else if (code == kTokAddressmod)
      COMPILE_ADDRESSMOD(status);
    else if (code == kTokTypedef) COMPILE_TYPEDEF(status);
    else if (code >= kTokLocated && code <= kTokReserve)
      COMPILE_PLACEMENT_DIRECTIVE(code, status);
    else
      return;
  }
}

void COMPILE_TOP_LEVEL(uint8_t& status) {
  status = STATUS_NO_ERROR;
  bool end = false;
  try {
    do {
      const uint8_t code = TOKEN_CODE();
      if (code == kTokError) {
        // The lexer delivers its own errors as a token whose value is the status code.
        status = uint8_t(CURRENT_TOKEN_VALUE());
        TAKE_TOKEN();
      } else if (code == kTokNothing) {
        TAKE_TOKEN();
      } else if ((code >= 2 && code <= 33) || code == kTokIdentifier || code == kTokInline ||
                 code == kTokSeparate || code == kTokInterrupt) {
        COMPILE_DECLARATION(status, false);
      } else if (code == kTokAddressmod) {
        COMPILE_ADDRESSMOD(status);
      } else if (code == kTokTypedef) {
        COMPILE_TYPEDEF(status);
      } else if (code == kTokCdebug) {
        COMPILE_CDEBUG();
      } else if (code >= kTokLocated && code <= kTokOrg) {
        COMPILE_PLACEMENT_DIRECTIVE(code, status);
      } else if (code == kTokEndOfFile) {
        end = true;
      } else {
        SET_STATUS_HERE(status, kExpectingDeclaration);
      }
      // Tested once per round, after the declaration has been compiled, and replaces whatever
      // status that left.
      if (ABORT_REQUESTED()) status = kUserAborted;
      if (status != STATUS_NO_ERROR) {
        // The status that comes back decides whether the loop may go on. The token is then
        // skipped, so a continued loop does not meet the same one again.
        status = REPORT_DIAGNOSTIC(status, kPosToken);
        TAKE_TOKEN();
      }
    } while (!end && DIAGNOSTIC_COUNT(0) == 0 && status == STATUS_NO_ERROR);
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(e.what());
    REPORT_DIAGNOSTIC(e.raise_code, kPosToken);
    // The exception ends here as a status and a counted diagnostic, so the caller still runs its
    // closing steps.
    status = e.raise_code;
  } catch (const std::exception& e) {
    // A recompile request thrown from inside this loop reaches CompileSourceUntilItHolds only
    // while its type does not derive from std::exception.
    SET_ERROR_DETAIL(std::string("** ") + e.what());
    REPORT_DIAGNOSTIC(kMoreInfo, kPosToken);
    REPORT_DIAGNOSTIC(kInternalError, kPosToken);
    status = kInternalError;
  }
}

// Levels 6 and 7 switch on a dump flag in the compile's context, which SetUp renews for each pass.
// Other levels are consumed without effect.
void COMPILE_CDEBUG() {
  const uint32_t level = CURRENT_TOKEN_VALUE();
  TAKE_TOKEN();
  if (level == 6) Compile().cdebug_dump_defines = true;
  if (level == 7) Compile().cdebug_dump_labels = true;
}

}  // namespace lusk
