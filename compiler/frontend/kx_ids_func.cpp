/*
 * Turns a function head in the token stream into symbol table entries and settles whether it
 * repeats, completes or overloads an earlier declaration. DECLARE_FUNCTION_HEAD enters the
 * function, has its parameters read directly behind it, then hands the finished run to the
 * overload or single-name matcher, which either keeps the new entry or drops it for the earlier
 * one. Most other routines rely on that layout: they start at the function's number plus one and
 * walk until an entry is no longer Para or Subs. Extra entries needed while a list is read, for
 * default values and pointer types, are made as temporaries so that they do not break the run. The
 * rest builds internal functions, function-pointer variables and the search for functions a
 * pointer call can reach.
 */
#include "frontend/kx_ids_func.h"

#include "frontend/kx_chips.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_parse.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"

namespace lusk {

using decl::Next;
using decl::NextValue;
using decl::Take;

namespace {

constexpr uint32_t kBankAttributes = Attr(kAttrBank1) | Attr(kAttrBank2) | Attr(kAttrBank3);
constexpr SymbolAttribute kAttrReadOnlyParameter = kAttrReadOnly;

// Outlives the head that set it: DECLARE_FUNCTION_POINTER later reads previous_scope to leave the
// signature's scope. Each new head overwrites both fields, so they describe the latest head only.
struct HeadState {
  bool bank = false;
  uint16_t previous_scope = 0;
};

HeadState& H() {
  static HeadState state;
  return state;
}

uint16_t NewLabel() { return NEW_LABEL(); }

// Keeps the first error: once status holds a code, later failures on the way out do not replace
// it.
void Fail(uint8_t& status, uint8_t code) {
  if (status == STATUS_NO_ERROR) SET_STATUS_HERE(status, code);
}

// A parameter written as a function-pointer declarator, (*name)(...), is
// refused with the form to write.
bool FunctionPointerDeclarator(uint8_t& status) {
  // Only the opening parenthesis is examined and nothing is consumed. A true result means the
  // error is already set and the caller just has to stop.
  if (Next() != kOpLParen) return false;
  SET_ERROR_DETAIL("a function-pointer parameter needs a typedef of the pointer type");
  Fail(status, kExpectingIdentifier);
  return true;
}

// The range test comes before the table access because walks step one past the last entry when a
// function stands at the end of the table.
bool IsParameterEntry(uint32_t e) {
  if (e < kFirstEntry || e > SYMBOL_COUNT()) return false;
  return ENTRY(e).kind == kKindPara || ENTRY(e).kind == kKindSubs;
}

bool IsConsEntry(TYPE_CODE type) { return IS_SYMBOL_INDEX(type) && ENTRY(type).kind == kKindCons; }

// The declared type is read first, since the parameter's type field is then overwritten with the
// number of the Cons entry that carries both type and value. On a failed expression the parameter
// keeps its plain type.
void ParseDefaultValue(uint8_t& status, uint16_t parameter) {
  Take();
  const TYPE_CODE type = ENTRY(parameter).type;
  const int64_t value = decl::ConstantExpression(status);
  if (status != STATUS_NO_ERROR) return;
  ENTRY(parameter).type = TYPE_CODE(MAKE_DEFAULT_VALUE_ENTRY(type, uint32_t(value)));
}

// A parameter with an open first dimension is passed as an address, so its array marks, dimension
// and size are replaced by those of a pointer. With 2-byte pointers the entry ends up 16 bits
// wide.
void OpenArrayBecomesPointer(uint16_t parameter) {
  IDS_ENTRY& p = ENTRY(parameter);
  if (!(p.attributes & Attr(kAttrOpenArray))) return;
  p.attributes &= ~(Attr(kAttrArray) | Attr(kAttrOpenArray));
  p.attributes |= Attr(kAttrPtr);
  SET_SYMBOL_BITS(parameter, 8u * DEVICE_SETTINGS().pointer_bytes);
  EXTRA(parameter).size_high = 0;
  p.entries = 0;
}

// One parameter of a list; false when the list ends at a lone VOID.
bool ParseOneParameter(uint8_t& status, uint16_t function, uint16_t& count) {
  // Qualifiers may come in any order and be repeated before the type, so they are gathered in a
  // loop until a token is neither the read-only word nor an address space name.
  uint32_t flags = 0;
  for (;;) {
    if (Next() == kTokReadOnly) {
      Take();
      flags |= Attr(kAttrReadOnlyParameter);
    } else if (Next() == kTokIdentifier && ADDRESSMOD_OF_NAME(uint16_t(NextValue()), false) != 0) {
      SET_CURRENT_ADDRESSMOD(ADDRESSMOD_OF_NAME(uint16_t(NextValue()), false));
      Take();
      flags |= Attr(kAttrTypeM);
    } else {
      break;
    }
  }
  TYPE_CODE type = 0;
  bool bit_parameter = false;
  // VOID has two meanings here. Followed by a star it is an untyped pointer, kept as a pointer to
  // bytes; alone it ends the list, which is valid only as the first item, so count must still be
  // 0.
  if (Next() == kTokVoid) {
    Take();
    if (FunctionPointerDeclarator(status)) return false;
    if (Next() != kOpStar) {
      if (count != 0) Fail(status, kExpectingStar);
      return false;
    }
    Take();
    type = TC_BYTE;
    flags |= Attr(kAttrPtr);
    ++count;
  } else {
    ++count;
    bool tag_body = false, is_char = false;
    type = PARSE_TYPE_SPECIFIER(status, false, tag_body, is_char);
    if (status != STATUS_NO_ERROR) return false;
    if (is_char) flags |= Attr(kAttrChar);
    // A type that is itself a pointer has its flag moved into the attributes, so that a following
    // star sees the pointer mark and adds a second level instead of losing the first.
    if (type & kPointerFlag) {
      type = TYPE_CODE(type & ~kPointerFlag);
      flags |= Attr(kAttrPtr);
    }
    if (Next() == kOpStar) {
      Take();
      ADD_POINTER_LEVEL(type, flags);
    }
    if (type == 0) type = TC_BYTE;
    // One-bit types are stored as bytes in the parameter; DECLARE_NAME is told through
    // bit_parameter that the source asked for a bit.
    if (type == TC_BIT || TYPE_BITS(type) == 1) {
      type = TC_BYTE;
      bit_parameter = true;
    }
  }
  if (FunctionPointerDeclarator(status)) return false;
  // Read-only is accepted only together with a pointer. The test has to wait until here, because
  // the star is read after the qualifier.
  if ((flags & Attr(kAttrReadOnlyParameter)) && !(flags & Attr(kAttrPtr))) {
    Fail(status, kExpectingStar);
    return false;
  }
  uint16_t entry = 0;
  DECLARE_NAME(status, type, flags, entry, bit_parameter, false, function, kNoName, kCtxParameter);
  if (status != STATUS_NO_ERROR || entry == 0) return false;
  if (Next() == kOpAssign) ParseDefaultValue(status, entry);
  OpenArrayBecomesPointer(entry);
  return true;
}

// The earlier declaration P takes the place of the new head F.
uint16_t KeepEarlier(uint16_t function, uint16_t earlier, bool body_follows) {
  // Everything wanted from the new head must be copied before this call, since its entries are
  // dropped here. The scope moves to the earlier entry because it pointed at the dropped one.
  DROP_NEW_ENTRIES(function);
  SET_CURRENT_SCOPE(earlier);
  if (body_follows) ENTRY(earlier).attributes &= ~Attr(kAttrPrototype);
  return earlier;
}

// An equal head ends the search: an earlier prototype is completed or repeated, an earlier
// definition absorbs a new prototype, and a second body is reported as a redeclaration. Heads that
// differ are both marked as overloads and the search goes on, unless the difference is one that
// overloading may not express.
uint16_t MatchOverloads(uint16_t function, uint8_t& status, bool body_follows) {
  std::vector<uint16_t> earlier;
  FIND_FUNCTIONS_NAMED(ENTRY(function).name, earlier);
  if (!body_follows) ENTRY(function).attributes |= Attr(kAttrPrototype);
  for (uint16_t p : earlier) {
    if (p == function) continue;
    std::string difference;
    bool forbids = false;
    if (COMPARE_FUNCTION_HEADS(function, p, difference, forbids)) {
      if (ENTRY(p).attributes & Attr(kAttrPrototype)) {
        COPY_PARAMETER_NAMES(function, p, status);
        return KeepEarlier(function, p, body_follows);
      }
      if (body_follows) {
        REPORT_REDECLARATION(p, status);
        return function;
      }
      return KeepEarlier(function, p, false);
    }
    ENTRY(function).attributes |= Attr(kAttrOverLoad);
    ENTRY(p).attributes |= Attr(kAttrOverLoad);
    if (forbids) {
      SET_ERROR_SUBJECT("");
      SET_ERROR_DETAIL(SYMBOL_NAME_TEXT(function));
      Fail(status, kInvalidOverload);
      return function;
    }
  }
  return function;
}

// Without overloading, the new head must agree with the newest earlier entry of that name, the one
// with the highest number below its own. A mismatch sets the error, yet the earlier entry is still
// the one returned.
uint16_t MatchSingle(uint16_t function, uint8_t& status, bool body_follows) {
  std::vector<uint16_t> earlier;
  FIND_FUNCTIONS_NAMED(ENTRY(function).name, earlier);
  uint16_t newest = 0;
  for (uint16_t p : earlier)
    if (p != function && p < function) newest = std::max(newest, p);
  // No earlier declaration exists, so the new entry stays and is a prototype unless a body
  // follows.
  if (newest == 0) {
    if (!body_follows) ENTRY(function).attributes |= Attr(kAttrPrototype);
    return function;
  }
  std::string difference;
  bool forbids = false;
  if (COMPARE_FUNCTION_HEADS(function, newest, difference, forbids)) {
    COPY_PARAMETER_NAMES(function, newest, status);
  } else {
    SET_ERROR_DETAIL(difference);
    Fail(status, kFunctionDefinitionDiffers);
  }
  return KeepEarlier(function, newest, body_follows);
}

TYPE_CODE ResolvedType(uint32_t e) { return RESOLVE_TYPEDEF(ENTRY(e).type); }

}  // namespace

bool HEAD_HAS_BANK() { return H().bank; }
uint16_t PREVIOUS_SCOPE() { return H().previous_scope; }

// The order matters: the old scope is saved before it is replaced, the function entry is added
// before its parameters so that they follow it, and matching waits until the whole list is known.
// The returned entry can therefore be older than the one added here.
uint16_t DECLARE_FUNCTION_HEAD(uint16_t name, TYPE_CODE result, uint32_t attributes, uint8_t& status,
                               bool is_typedef) {
  attributes &= ~Attr(kAttrExtern);
  H().previous_scope = CURRENT_SCOPE();
  // A function does not return a bit as such; a bit result is widened to a byte before the entry
  // is made, so later comparisons see the byte type as well.
  if (POINTER_OR_BASE_TYPE(result) == TC_BIT) result = TC_BYTE;
  H().bank = (attributes & kBankAttributes) != 0;
  ADD_SYMBOL(name, kKindProc, result, 0, status, 0, attributes);
  const uint16_t function = SYMBOL_COUNT();
  ENTRY(function).entries = function;
  SET_LOCATION(function, NewLabel());
  SET_CURRENT_SCOPE(function);
  if (status == STATUS_NO_ERROR) {
    Take();
    if (DeclarationHooks().esym_enabled()) WRITE_ESYM_DECLARATION(function, is_typedef);
  }
  PARSE_PARAMETER_LIST(status, function);
  if (Next() == kOpRParen) Take();
  // After the closing parenthesis only a body or a semicolon ends a head, so any other token is
  // taken as the start of old-style parameter declarations.
  if (status == STATUS_NO_ERROR && Next() != kOpLBrace && Next() != kOpSemicolon)
    PARSE_OLD_STYLE_PARAMETERS(status, function);
  uint16_t entry = function;
  if (status == STATUS_NO_ERROR) {
    const bool body_follows = Next() == kOpLBrace;
    const bool overloading = DEVICE_SETTINGS().overload_mode != 0 || (attributes & Attr(kAttrOverLoad));
    entry = overloading ? MatchOverloads(function, status, body_follows) : MatchSingle(function, status, body_follows);
  }
  // Temporaries join the table only now, after the last parameter. Committed earlier, they would
  // land between Para entries and cut short every walk over the list.
  COMMIT_TEMPORARY_ENTRIES();
  return entry;
}

// Stops in front of the closing parenthesis and leaves it to the caller. An error or the end of
// the file also ends the loop, so an unclosed list cannot run on.
void PARSE_PARAMETER_LIST(uint8_t& status, uint16_t function) {
  uint16_t count = 0;
  while (status == STATUS_NO_ERROR && Next() != kOpRParen && Next() != kTokEndOfFile) {
    if (Next() == kOpEllipsis) {
      Take();
      // An ellipsis becomes one ordinary parameter entry, a 16-bit byte pointer, so it is included
      // when parameters are counted. Nothing after it is read as a parameter.
      ADD_SYMBOL(ADD_ID("_VA_LIST"), kKindPara, TC_BYTE_POINTER, function, status, 16, Attr(kAttrSeparate));
      break;
    }
    if (!ParseOneParameter(status, function, count)) break;
    if (Next() == kOpComma) {
      Take();
    } else if (Next() != kOpRParen && Next() != kOpEllipsis) {
      Fail(status, kExpectingCommaOrCloseParen);
    }
  }
  // An address space named in one parameter is shared state; it is cleared here so that it does
  // not reach the declarations after the list.
  SET_CURRENT_ADDRESSMOD(0);
}

// Fills in types for names that the list has already entered, without adding entries. After a
// comma the previous type is carried over, so in "int a, b;" the type is read once and used for
// both names; a semicolon makes the next round read a new one.
void PARSE_OLD_STYLE_PARAMETERS(uint8_t& status, uint16_t function) {
  TYPE_CODE type = TC_BYTE;
  bool is_char = false;
  bool carried = false;
  while (status == STATUS_NO_ERROR && Next() != kOpLBrace && Next() != kTokEndOfFile) {
    if (!carried) {
      bool tag_body = false;
      type = PARSE_TYPE_SPECIFIER(status, false, tag_body, is_char);
      if (status != STATUS_NO_ERROR) return;
      if (type == TC_BIT || TYPE_BITS(type) == 1) type = TC_BYTE;
    }
    const bool pointer = Next() == kOpStar;
    if (pointer) Take();
    uint32_t name = kNoName;
    if (Next() == kTokIdentifier) Take(&name);
    uint16_t parameter = 0, position = 0;
    // Subs entries are stepped over and not counted, so position is the parameter's place in the
    // source list.
    for (uint32_t e = function + 1u; IsParameterEntry(e); ++e) {
      if (ENTRY(e).kind != kKindPara) continue;
      ++position;
      if (ENTRY(e).name == name) {
        parameter = uint16_t(e);
        break;
      }
    }
    // Only a parameter still holding the default byte type and not passed by reference can receive
    // a type here. For an unknown name the walk has counted all parameters, so with two of them
    // the message says Param#3.
    if (parameter == 0 || ENTRY(parameter).type != TC_BYTE ||
        (ENTRY(parameter).attributes & (Attr(kAttrRefs) | Attr(kAttrRefi)))) {
      SET_ERROR_DETAIL(SYMBOL_NAME_TEXT(function) + " Param#" + std::to_string(parameter ? position : position + 1));
      Fail(status, kFunctionDefinitionDiffers);
      return;
    }
    ENTRY(parameter).type = type;
    SET_SYMBOL_BITS(parameter, TYPE_BITS(type));
    if (pointer) ENTRY(parameter).attributes |= Attr(kAttrPtr);
    if (is_char) ENTRY(parameter).attributes |= Attr(kAttrChar);
    if (Next() == kOpLBracket) {
      // One dimension; further ones would need Subs entries inside the
      // parameter list and are refused rather than shifting entries.
      Take();
      uint32_t count = 0;
      if (Next() == kTokInteger) Take(&count);
      if (Next() != kOpRBracket) return Fail(status, kExpectingCloseBracket);
      Take();
      // An existing dimension or a second bracket is refused before anything is stored.
      if (ENTRY(parameter).entries != 0 || Next() == kOpLBracket) return Fail(status, kFunctionDefinitionDiffers);
      ENTRY(parameter).entries = uint16_t(count);
      if (count > 1) ENTRY(parameter).attributes |= Attr(kAttrArray);
    }
    if (Next() == kOpComma) {
      Take();
      carried = true;
    } else if (Next() == kOpSemicolon) {
      Take();
      carried = false;
    } else {
      return Fail(status, kExpectingSemicolonOrComma);
    }
  }
}

// Compares with typedefs resolved first. If that fails, two types that are both symbol entries
// still match when their entries have the same name.
bool SAME_PARAMETER_TYPE(uint16_t a, uint16_t b) {
  if (ResolvedType(a) == ResolvedType(b)) return true;
  const TYPE_CODE ta = ENTRY(a).type, tb = ENTRY(b).type;
  return IS_SYMBOL_INDEX(ta) && IS_SYMBOL_INDEX(tb) && ENTRY(ta).name == ENTRY(tb).name;
}

// Checks the head's own properties first and then both parameter runs in step. Names and the char
// mark are left out of the comparison. The text ends with the two entry numbers reached: for heads
// 100 and 90 with plain parameters that differ in the second, it is "Param 2 102 92".
bool COMPARE_FUNCTION_HEADS(uint16_t new_head, uint16_t old_head, std::string& difference, bool& forbids) {
  difference.clear();
  forbids = false;
  const uint32_t a = ENTRY(new_head).attributes, b = ENTRY(old_head).attributes;
  uint32_t n = new_head, o = old_head;
  // Only an attribute that the new head adds counts as a difference; one present just on the
  // earlier head is accepted. These two cases set forbids, so they cannot pass as overloads.
  if ((a & Attr(kAttrSeparate)) && !(b & Attr(kAttrSeparate))) {
    difference = "#SEPARATE", forbids = true;
  } else if ((a & Attr(kAttrInline)) && !(b & Attr(kAttrInline))) {
    difference = "#INLINE", forbids = true;
  } else if ((a ^ b) & Attr(kAttrVoid)) {
    difference = "VOID";
  } else if (ResolvedType(new_head) != ResolvedType(old_head)) {
    difference = "result";
  } else {
    unsigned number = 0;
    for (n = new_head + 1u, o = old_head + 1u;; ++n, ++o) {
      const bool more_new = IsParameterEntry(n), more_old = IsParameterEntry(o);
      if (!more_new && !more_old) break;
      // A shorter new list is reported as a count difference. A longer one is caught by the
      // more_old test below and reported at its first extra parameter.
      if (!more_new) {
        difference = "Param Count";
        break;
      }
      if (ENTRY(n).kind == kKindPara) ++number;
      const IDS_ENTRY& x = ENTRY(n);
      const IDS_ENTRY& y = ENTRY(o);
      if (!more_old || !SAME_PARAMETER_TYPE(uint16_t(n), uint16_t(o)) ||
          ((x.attributes ^ y.attributes) & ~Attr(kAttrChar)) || x.kind != y.kind || x.entries != y.entries) {
        difference = "Param " + std::to_string(number);
        break;
      }
    }
  }
  if (difference.empty()) return true;
  difference += " " + std::to_string(n) + " " + std::to_string(o);
  return false;
}

// The later head's names win, because a body following it uses them. An unnamed parameter leaves
// the earlier name in place, and a renamed entry is indexed again so that lookup finds it under
// the new name.
void COPY_PARAMETER_NAMES(uint16_t new_head, uint16_t old_head, uint8_t&) {
  for (uint32_t n = new_head + 1u, o = old_head + 1u; IsParameterEntry(n) && IsParameterEntry(o); ++n, ++o) {
    IDS_ENTRY& old_entry = ENTRY(o);
    const uint16_t name = ENTRY(n).name;
    if (name != kNoName && old_entry.name != name) {
      old_entry.name = name;
      ReindexSymbol(uint16_t(o));
    }
    if (old_entry.kind == kKindVar || old_entry.kind == kKindPara) PUSH_SOURCE_MARK('V', uint16_t(o));
  }
}

// Accepts a function's name or that of something with a function-pointer type. A result of 0 can
// mean an empty list or a failure, so callers need status to tell them apart.
uint16_t PARAMETER_COUNT(uint16_t name, uint8_t& status) {
  uint16_t e = LOOKUP_SYMBOL(name);
  if (e == 0) {
    SET_ERROR_DETAIL("-- " + IdName(name));
    Fail(status, kUndefinedIdentifier);
    return 0;
  }
  if (ENTRY(e).kind != kKindProc) {
    e = FUNCTION_POINTER_TYPE(ENTRY(e).type);
    if (e == 0) {
      Fail(status, kExpectingFunctionName);
      return 0;
    }
  }
  uint16_t count = 0;
  for (uint32_t p = e + 1u; IsParameterEntry(p); ++p)
    if (ENTRY(p).kind == kKindPara) ++count;
  return count;
}

// For f(a, b = 5, c = 6) the total is 3 and without_default is 1, the range of argument counts a
// call may use.
void PARAMETER_COUNTS(uint16_t function, uint16_t& without_default, uint16_t& total) {
  total = 0;
  uint16_t defaults = 0;
  for (uint32_t p = function + 1u; IsParameterEntry(p); ++p) {
    if (ENTRY(p).kind != kKindPara) continue;
    ++total;
    if (IsConsEntry(ENTRY(p).type)) ++defaults;
  }
  without_default = uint16_t(total - defaults);
}

// The value is rebuilt from two 16-bit halves: 0x12345 is held as 0x2345 in location and 1 in
// location_high. Without a default both outputs stay untouched.
bool PARAMETER_DEFAULT(uint16_t parameter, uint32_t& value, TYPE_CODE& type) {
  const TYPE_CODE t = ENTRY(parameter).type;
  if (!IsConsEntry(t)) return false;
  type = ENTRY(t).type;
  value = uint32_t(ENTRY(t).location) | (uint32_t(EXTRA(t).location_high) << 16);
  return true;
}

// Looks through the table and then the pending temporaries, so repeated use within one head shares
// one entry. The number returned may be a temporary slot, which changes when the temporaries are
// committed.
uint16_t FIND_OR_MAKE_TYPE_ENTRY(TYPE_CODE type, uint32_t attributes, uint8_t space) {
  auto matches = [&](uint32_t e) {
    const IDS_ENTRY& x = ENTRY(e);
    return x.kind == kKindType && x.type == type && x.attributes == attributes && EXTRA(e).address_space == space;
  };
  for (uint32_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e)
    if (matches(e)) return uint16_t(e);
  for (uint16_t k = 0; k < TEMP_ENTRY_COUNT(); ++k) {
    // Temporary slots are numbered downwards from the top of the symbol space.
    const uint32_t slot = uint32_t(SymbolSlots() - 1 - k);
    if (matches(slot)) return uint16_t(slot);
  }
  IDS_ENTRY entry;
  entry.name = kNoName;
  entry.type = type;
  entry.location = 0;
  entry.bits = DEVICE_SETTINGS().pointer_bits;
  entry.kind = kKindType;
  entry.attributes = attributes;
  const uint32_t slot = ADD_TEMPORARY_ENTRY(entry);
  EXTRA(slot).address_space = space;
  EXTRA(slot).location_high = 0;
  return uint16_t(slot);
}

// The type entry that stands for a pointer to `type`, the pointed type of
// a pointer to a pointer; it holds whole bytes, as every pointer variable does.
uint16_t PointerTypeEntry(TYPE_CODE type) {
  const uint16_t entry = FIND_OR_MAKE_TYPE_ENTRY(type, Attr(kAttrPtr), 0);
  // Set on every call, since a newly made entry starts with pointer_bits, which need not be whole
  // bytes.
  ENTRY(entry).bits = uint16_t(8 * DEVICE_SETTINGS().pointer_bytes);
  return entry;
}

// For "char **p" the first star only sets the pointer attribute; the second finds it set and
// replaces the type with an entry for a pointer to char. The attribute stays on, so p points to
// that entry.
void ADD_POINTER_LEVEL(TYPE_CODE& type, uint32_t& attributes) {
  if (type & kPointerFlag) type = PointerTypeEntry(TYPE_CODE(type & ~kPointerFlag));
  if (attributes & Attr(kAttrPtr)) type = PointerTypeEntry(type);
  attributes |= Attr(kAttrPtr);
}

TYPE_CODE POINTER_TYPE_TO(TYPE_CODE type) {
  if (!(type & kPointerFlag)) return TYPE_CODE(type | kPointerFlag);
  uint16_t entry = PointerTypeEntry(TYPE_CODE(type & ~kPointerFlag));
  // Committing renumbers the entry. With exactly one temporary pending it must be this one, and
  // after the commit it is the last in the table.
  if (entry > SYMBOL_COUNT() && TEMP_ENTRY_COUNT() == 1) {
    // Made inside an expression: it joins the table at once, so that the
    // operand can keep its number.
    COMMIT_TEMPORARY_ENTRIES();
    entry = uint16_t(SYMBOL_COUNT());
  }
  return TYPE_CODE(entry | kPointerFlag);
}

uint32_t MAKE_DEFAULT_VALUE_ENTRY(TYPE_CODE type, uint32_t value) {
  IDS_ENTRY entry;
  entry.name = kNoName;
  entry.type = type;
  entry.location = uint16_t(value);
  entry.bits = uint16_t(TYPE_BITS(type));
  entry.kind = kKindCons;
  const uint32_t slot = ADD_TEMPORARY_ENTRY(entry);
  EXTRA(slot).location_high = uint16_t(value >> 16);
  return slot;
}

// Scope and block level are set to 0 so that the function is entered globally even when asked for
// inside a body, and both are restored at the end. Parameters of the first type precede those of
// the second.
uint16_t DECLARE_INTERNAL_FUNCTION_MIXED(uint16_t name, TYPE_CODE result, uint8_t count1, TYPE_CODE type1,
                                         uint8_t count2, TYPE_CODE type2) {
  const uint16_t scope = CURRENT_SCOPE();
  const int level = BLOCK_LEVEL();
  SET_CURRENT_SCOPE(0);
  SET_BLOCK_LEVEL(0);
  uint32_t attributes = Attr(kAttrSeparate);
  if (result == kInlineResult) result = TC_BYTE, attributes = Attr(kAttrInline);
  ADD_SYMBOL(name, kKindProc, result, 0, STATUS_NO_ERROR, 0, attributes);
  const uint16_t function = SYMBOL_COUNT();
  ENTRY(function).entries = function;
  SET_LOCATION(function, NewLabel());
  SET_CURRENT_SCOPE(function);
  auto parameters = [&](uint8_t count, TYPE_CODE type) {
    // Only the count modulo 64 is used, so 67 would give 3 parameters.
    for (unsigned k = 0; k < count % 64u; ++k)
      ADD_SYMBOL(kNoName, kKindPara, STORAGE_TYPE(type), function, STATUS_NO_ERROR, TYPE_SIZE(type) * 8, 0);
  };
  parameters(count1, type1);
  parameters(count2, type2);
  SET_CURRENT_SCOPE(scope);
  SET_BLOCK_LEVEL(level);
  return function;
}

// The mixed form marks its function Separate; this one takes the mark off again. An inline
// function was given Inline instead and needs no change.
uint16_t DECLARE_INTERNAL_FUNCTION(uint16_t name, TYPE_CODE result, uint8_t count, TYPE_CODE parameter_type) {
  const uint16_t function = DECLARE_INTERNAL_FUNCTION_MIXED(name, result, count, parameter_type, 0, parameter_type);
  if (result != kInlineResult) ENTRY(function).attributes &= ~Attr(kAttrSeparate);
  return function;
}

// Must follow directly on the signature's head, because the signature is found from the last table
// entry: either that entry is the function itself or its parent is. The new symbol's type is the
// signature's entry number, and it is added in the scope that held before the head.
uint16_t DECLARE_FUNCTION_POINTER(uint16_t name, bool is_typedef, uint8_t& status) {
  uint16_t signature = SYMBOL_COUNT();
  if (ENTRY(signature).kind != kKindProc) signature = ENTRY(signature).parent;
  if (signature < kFirstEntry || ENTRY(signature).kind != kKindProc) {
    Fail(status, kExpectingFunctionName);
    return 0;
  }
  ENTRY(signature).attributes |= Attr(kAttrGate);
  SET_CURRENT_SCOPE(H().previous_scope);
  ADD_SYMBOL(name, is_typedef ? kKindType : kKindVar, signature, 0, status, TYPE_SIZE(ROM_ADDRESS_TYPE()) * 8, 0);
  return SYMBOL_COUNT();
}

// The mark set here is what makes the function visible to NEXT_POINTER_TARGET; without it a call
// through a pointer would not count it as reachable.
uint16_t TAKE_FUNCTION_ADDRESS(uint16_t function) {
  ENTRY(function).attributes |= Attr(kAttrUGate);
  return ENTRY(function).location;
}

// Follows the chain of types, using the low 14 bits of each as an entry number, until a function
// entry appears. The limit of 64 steps ends the walk even if the chain loops.
uint16_t POINTER_SIGNATURE(TYPE_CODE pointer_type) {
  uint32_t t = pointer_type & 0x3FFF;
  for (int guard = 0; guard < 64 && IS_SYMBOL_INDEX(t); ++guard) {
    if (ENTRY(t).kind == kKindProc) return uint16_t(t);
    t = ENTRY(t).type & 0x3FFF;
  }
  return 0;
}

// Meant to be called repeatedly with the same cursor, which moves only on success. Result and
// parameter type codes must be identical; typedefs are not resolved here.
bool NEXT_POINTER_TARGET(uint16_t& cursor, TYPE_CODE pointer_type) {
  const uint16_t s = POINTER_SIGNATURE(pointer_type);
  if (s == 0) return false;
  uint32_t m = 0;
  while (s + m + 1 <= SYMBOL_COUNT() && ENTRY(s + m + 1).parent == s && IsParameterEntry(s + m + 1)) ++m;
  for (uint32_t c = cursor == 0 ? kFirstEntry : cursor + 1u; c <= SYMBOL_COUNT(); ++c) {
    const IDS_ENTRY& f = ENTRY(c);
    if (f.kind != kKindProc || !(f.attributes & Attr(kAttrUGate)) || f.type != ENTRY(s).type) continue;
    bool same = true;
    for (uint32_t k = 1; same && k <= m; ++k) {
      const IDS_ENTRY& p = ENTRY(c + k);
      const IDS_ENTRY& q = ENTRY(s + k);
      same = c + k <= SYMBOL_COUNT() && p.parent == c && IsParameterEntry(c + k) && p.type == q.type &&
             p.entries == q.entries;
    }
    // The loop above proves only that the first m entries agree. This rejects a function with
    // more: for a one-parameter signature, a two-parameter candidate passes the loop but still has
    // its own entry at c + 2.
    if (!same || (IsParameterEntry(c + m + 1) && ENTRY(c + m + 1).parent == c)) continue;
    cursor = uint16_t(c);
    return true;
  }
  return false;
}

}  // namespace lusk
