/*
 * Reads the type part of a declaration from the token stream and returns it as a type code: a
 * basic code, perhaps with fixed-point bits added, or the index of a symbol for a typedef,
 * structure, union or enumeration. PARSE_TYPE_SPECIFIER hands tag bodies to PARSE_STRUCT_OR_UNION
 * and PARSE_ENUM, and the structure parser calls it back for the type of a member. Tags and
 * members go into the shared symbol table, members after their tag, so later scans start one past
 * the tag. FIND_MEMBER, DESCRIBE_TYPE and TYPE_TEXT walk that table by following type links until
 * a basic code or a tag ends the chain.
 */
#include <algorithm>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_parse.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "frontend/kx_type_helpers.h"
#include "platform/text.h"

namespace lusk {

using decl::ConstantExpression;
using decl::Next;
using decl::NextValue;
using decl::Take;

namespace {

// Negative because 0 is itself a type code (void), so it could not mean that no sign word was
// written.
constexpr int kNoSign = -1;

bool DefaultSigned() { return TYPE_SETTINGS().signedness == kTokSigned; }
// A sign is carried as the type code it leads to: 9, 11 and 13 are the signed 8, 16 and 32-bit
// integers, 18 the signed 48-bit one from WidthSign.
bool SignedCode(int sign) { return sign == 9 || sign == 11 || sign == 13 || sign == 18; }

bool Among(uint8_t code, std::initializer_list<uint8_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// _FIXED(n): the fixed-point bits.
TYPE_CODE ParseFixed(uint8_t& status) {
  // The caller has only peeked at the word, so it is dropped here before the parenthesis is looked
  // for.
  Take();
  if (Next() != kOpLParen) {
    SET_STATUS_HERE(status, kExpectingOpenParen);
    return 0;
  }
  Take();
  // The clamp keeps n within four bits. A larger count would carry out of bits 10 to 13 and damage
  // the flag above them.
  const int64_t n = std::clamp<int64_t>(ConstantExpression(status), 0, 15);
  // A missing parenthesis is reported only when the expression gave no error, so the first error
  // is the one kept.
  if (Next() == kOpRParen)
    Take();
  else if (status == STATUS_NO_ERROR) SET_STATUS_HERE(status, kExpectingCloseParen);
  // The low ten bits stay 0 for the base type the caller adds: n = 2 gives 0x4800, and with
  // unsigned 16-bit (10) the full code is 0x480A.
  return TYPE_CODE(0x4000 + n * 1024);
}

// The integer words of 16 bits and more (and the one-bit word): the sign
// code they give.
int WidthSign(uint8_t word, int sign) {
  // An explicit sign wins; the default signedness counts only when no sign word was written.
  const bool is_signed = SignedCode(sign) || (sign == kNoSign && DefaultSigned());
  switch (word) {
    // One-bit and 24-bit integers have a single code, whatever the sign.
    case kTokWord1: return 1;
    case kTokWord16: return is_signed ? 11 : 10;
    case kTokInt24: return 15;
    case kTokInt32: return is_signed ? 13 : 12;
    case kTokInt48:
      // Three cases: written signed, written unsigned, then no sign word, where the default
      // setting decides.
      if (SignedCode(sign)) return 18;
      if (sign != kNoSign) return 16;
      return DefaultSigned() ? 18 : 16;
    case kTokInt64:
      if (SignedCode(sign)) return 21;
      return sign == kNoSign && DefaultSigned() ? 21 : 20;
    default: return sign;
  }
}

// One step up in width for a doubled word: 8 to 16, 16 to 32, 32 to 64 bits. Other words come back
// unchanged.
uint8_t Widen(uint8_t word) {
  switch (word) {
    case kTokWord8: return kTokWord16;
    case kTokWord16: return kTokInt32;
    case kTokInt32: return kTokInt64;
    default: return word;
  }
}

// Undoes the mark and the ENTER_DECLARATION of PARSE_STRUCT_OR_UNION. Each return there must pass
// through here, or later symbols would be attached to the wrong structure.
void Finish(uint16_t saved_mark) {
  SET_STRUCT_MARK(saved_mark);
  LEAVE_DECLARATION();
}

// Direct members only are packed; nested tags keep their own layout.
void PackMembers(uint16_t tag) {
  // Lays the members end to end in bits. Sizes 1, 8 and 3 put the second at 1, the third at 9, and
  // make the tag 12 bits; the first keeps the location it already has.
  uint32_t running = 0;
  bool first = true;
  for (uint32_t e = tag + 1u; e <= SYMBOL_COUNT(); ++e) {
    if (ENTRY(e).parent != tag || ENTRY(e).kind != kKindElem) continue;
    if (!first) SET_LOCATION(uint16_t(e), running);
    running += SYMBOL_BITS(e);
    first = false;
  }
  SET_SYMBOL_BITS(tag, running);
}

}  // namespace

TYPE_CODE PARSE_TYPE_SPECIFIER(uint8_t& status, bool forward_allowed, bool& tag_body, bool& is_char) {
  tag_body = is_char = false;
  // Holds kNoSign, a type code, or 32 as a marker that a tag keyword follows; the marker counts as
  // 0 when the plain code is built.
  int sign = kNoSign;
  TYPE_CODE fixed = 0;
  if (Next() == kTokSigned || Next() == kTokUnsigned) {
    const bool want_signed = Next() == kTokSigned;
    const uint8_t int_word = TYPE_FOR_LETTER('I', kTokWord8);
    if (int_word == kTokWord8) sign = want_signed ? 9 : 8;
    else if (int_word == kTokWord16) sign = want_signed ? 11 : 10;
    Take();
    // An explicit 8-bit word overrides the int width just assumed: with a 16-bit int, sign goes
    // from 10 back to 8.
    if (Next() == kTokWord8) sign = want_signed ? 9 : 8;
    // A name or a star may follow directly, as in "unsigned x" or "unsigned *p". The one-bit word
    // is accepted after unsigned but refused after signed.
    const bool allowed = Among(Next(), {kTokFixed, kTokWord8, kTokWord16, kTokInt24, kTokInt48, kTokInt64, kTokInt32,
                                        kTokChar, kTokIdentifier, kOpStar}) ||
                         (!want_signed && Next() == kTokWord1);
    if (!allowed) SET_STATUS_HERE(status, kBadQualifier);
  }
  // The fixed-point word may stand before the integer word, here, or after it, further down; if
  // both are written the second replaces the first.
  if (status == STATUS_NO_ERROR && Next() == kTokFixed) fixed = ParseFixed(status);
  if (status == STATUS_NO_ERROR && Among(Next(), {kTokWord16, kTokWord1, kTokInt24, kTokInt48, kTokInt64, kTokInt32})) {
    uint32_t written = 0;
    uint8_t word = Take(&written);
    // Two width words in a row that both carry the value 13 make one wider type: the second is
    // taken and the first moves one step up through Widen.
    if (written == 13 && NextValue() == 13 && Among(Next(), {kTokWord8, kTokWord16, kTokWord1, kTokInt32})) {
      Take();
      word = Widen(word);
    }
    sign = WidthSign(word, sign);
    if (word != kTokWord1) NEED_SCRATCH_FOR_WIDE_VALUES();
    if (Next() == kTokFixed) fixed = ParseFixed(status);
    // An 8-bit word may still follow and is taken below without changing the width. A colon is not
    // in the list, so a bit field without a name fails here and PARSE_STRUCT_OR_UNION clears that
    // error.
    if (status == STATUS_NO_ERROR && !Among(Next(), {kTokWord8, kTokIdentifier, kOpStar, kOpRParen, kOpComma, kOpAmp,
                                                     kTokReadOnly, kOpLParen}))
      SET_STATUS_HERE(status, kBadQualifier);
  }
  if (Among(Next(), {kTokStruct, kTokUnion, kTokEnum})) sign = 32;
  uint8_t word = 0;
  uint32_t word_value = 0;
  if (status == STATUS_NO_ERROR) {
    if (Among(Next(), {kTokWord8, kTokChar, kTokFloat32, kTokFloat48, kTokFloat64, kTokStruct, kTokUnion, kTokEnum,
                       kTokVoid})) {
      word = Take(&word_value);
      if (word == kTokStruct || word == kTokUnion || word == kTokEnum) tag_body = true;
    } else if (Next() == kTokIdentifier) {
      const uint16_t e = LOOKUP_SYMBOL(uint16_t(NextValue()));
      // The name is consumed only if it is a known type, or if a forward reference is possible and
      // no sign was written. Otherwise it is the name being declared and must stay in the stream
      // for the caller.
      if ((forward_allowed && sign == kNoSign) || (e != 0 && ENTRY(e).kind == kKindType)) word = Take(&word_value);
    }
  }
  // Adding works because fixed has its low ten bits clear and the sign codes are small.
  const TYPE_CODE plain = TYPE_CODE(fixed + (sign == kNoSign || sign == 32 ? 0 : sign));
  switch (word) {
    case kTokWord8:
      if (sign == kNoSign) return TYPE_CODE(fixed + (DefaultSigned() ? 9 : 8));
      return plain;
    case kTokVoid:
      // A pointer to void is treated as a pointer to unsigned bytes. The star stays unread for the
      // caller.
      if (sign == kNoSign && Next() == kOpStar) return 8;
      return plain;
    case kTokChar:
      is_char = true;
      // The default signedness does not apply to char: with no sign word it is unsigned, code 8.
      return sign == 9 ? 9 : 8;
    case kTokFloat32:
      NEED_EXTRA_SCRATCH();
      return TYPE_CODE(14 + fixed);
    case kTokFloat48:
    case kTokFloat64:
      return plain;
    case kTokStruct:
    case kTokUnion: {
      uint16_t tag_name = kNoName;
      const uint16_t tag = PARSE_STRUCT_OR_UNION(status, word == kTokStruct ? 2 : 3, tag_name);
      // "struct node *p" before node has a body: the missing brace is forgiven, the name is
      // recorded as a forward reference, and the pointer is typed as pointing to bytes for now.
      // Any other use without a body keeps the error.
      if (status == kExpectingOpenBrace && forward_allowed && Next() == kOpStar) {
        status = STATUS_NO_ERROR;
        ADD_FORWARD_STRUCT_REF(tag_name);
        return 8;
      }
      return tag;
    }
    case kTokEnum:
      return PARSE_ENUM(status);
    case kTokIdentifier: {
      // With a sign word in front, the sign code alone decides the type.
      if (sign != kNoSign) return plain;
      const uint16_t e = LOOKUP_SYMBOL(uint16_t(word_value));
      if (e != 0 && ENTRY(e).kind == kKindType) return e;
      // An unknown name is accepted only in front of a star, on the same forward-reference terms
      // as a structure tag.
      if (forward_allowed && Next() == kOpStar) {
        ADD_FORWARD_STRUCT_REF(uint16_t(word_value));
        return 8;
      }
      SET_STATUS_HERE(status, kUnknownType);
      return 0;
    }
    default:
      // _FIXED(n) with no integer word stands on the plain int: a base of
      // 0 would make a type of no size.
      if (fixed != 0 && sign == kNoSign) {
        // The two additions pick the code: _FIXED(2) gives 0x4808 on an unsigned 8-bit int and
        // 0x480B on a signed 16-bit one.
        const bool int16 = TYPE_FOR_LETTER('I', kTokWord8) == kTokWord16;
        return TYPE_CODE(fixed + (int16 ? 10 : 8) + (DefaultSigned() ? 1 : 0));
      }
      return plain;
  }
}

uint16_t PARSE_STRUCT_OR_UNION(uint8_t& status, uint8_t which, uint16_t& tag_name) {
  ENTER_DECLARATION();
  // A nested structure sets the mark to its own tag; the saved value puts the outer structure back
  // when the nested one ends.
  const uint16_t saved_mark = STRUCT_MARK();
  const uint8_t kind = which == 2 ? kKindStru : kKindUnio;
  uint32_t value = 0;
  const uint8_t first = Take(&value);
  uint16_t tag = 0;
  bool brace = false;
  if (first == kTokIdentifier) {
    // Set before any check can fail, since the caller needs the name for a forward reference even
    // when 0 is returned.
    tag_name = uint16_t(value);
    const uint16_t found = FIND_TAG_IN_SCOPE(tag_name, true);
    // A name already used for the other kind, or a second body for the same tag, is a
    // redeclaration.
    if (found != 0 && ENTRY(found).kind != kind) {
      REPORT_REDECLARATION(found, status);
    } else if (found != 0 && Next() == kOpLBrace) {
      REPORT_REDECLARATION(found, status);
    } else if (found != 0) {
      // A known tag with no brace after it is a use, as in "struct pair x", so nothing more is
      // read.
      Finish(saved_mark);
      return found;
    } else if (Next() == kOpLBrace) {
      ADD_SYMBOL(tag_name, kind, 0, STRUCT_MARK(), STATUS_NO_ERROR, 0, 0);
      // ADD_SYMBOL appends, so the count is the index of the new tag. It must be read before
      // members are added.
      tag = SYMBOL_COUNT();
      SET_STRUCT_MARK(tag);
      Take();
      brace = true;
    }
  } else {
    // An unnamed tag: the token already taken has to be the opening brace itself.
    ADD_SYMBOL(kNoName, kind, 0, STRUCT_MARK(), STATUS_NO_ERROR, 0, 0);
    tag = SYMBOL_COUNT();
    SET_STRUCT_MARK(tag);
    brace = first == kOpLBrace;
  }
  if (!brace) {
    if (status == STATUS_NO_ERROR) SET_STATUS_HERE(status, kExpectingOpenBrace);
    Finish(saved_mark);
    return tag;
  }
  // A provisional size of one byte while the members are being read; the real size replaces it
  // after the loop.
  SET_SYMBOL_BITS(tag, 8);
  uint32_t offset = 0, largest = 0;
  while (status == STATUS_NO_ERROR && Next() != kOpRBrace && Next() != kTokEndOfFile) {
    // offset is the running end of the members in bits and largest the furthest end seen. A union
    // starts each declaration at 0 again, so ends of 8, 16 and 1 give a size of 16.
    largest = std::max(largest, offset);
    if (kind == kKindUnio) offset = 0;
    uint32_t flags = 0;
    if (Next() == kTokReadOnly) {
      Take();
      flags |= Attr(kAttrReadOnly);
    }
    // The false argument looks the space up without making it the current one for later
    // declarations.
    if (Next() == kTokIdentifier && ADDRESSMOD_OF_NAME(uint16_t(NextValue()), false) != 0) {
      Take();
      flags |= Attr(kAttrTypeM);
    }
    TYPE_CODE type = 0;
    bool nested = false, is_char = false;
    if (Next() == kTokVoid) {
      Take();
      // A void member can only be a pointer, which is then typed as pointing to bytes.
      if (Next() != kOpStar) SET_STATUS_HERE(status, kUnknownType);
      type = 8;
    } else {
      type = PARSE_TYPE_SPECIFIER(status, false, nested, is_char);
    }
    // A type word followed at once by a colon is an unnamed bit field; it gets unsigned 8-bit as
    // its base.
    if (status == kBadQualifier && Next() == kOpColon) {
      status = STATUS_NO_ERROR;
      type = 8;
    }
    if (status == STATUS_NO_ERROR && (flags & Attr(kAttrReadOnly))) SET_STATUS_HERE(status, kExpectingStar);
    // A structure that contained itself by value would have no finite size; a pointer to itself is
    // fine.
    if (status == STATUS_NO_ERROR && type == tag && Next() != kOpStar) SET_STATUS_HERE(status, kRecursiveStructure);
    if (status != STATUS_NO_ERROR || (nested && Next() == kOpSemicolon)) {
      if (nested) offset = ENTRY(type).bits;
    } else {
      DECLARE_VARIABLE(flags | (is_char ? Attr(kAttrChar) : 0), type, status, false, tag, kNoName, offset, which);
      ++ENTRY(tag).entries;
    }
    if (nested && status == STATUS_NO_ERROR && Next() == kOpSemicolon) Take();
    largest = std::max(largest, offset);
  }
  // Rounds up to whole bytes: 9 bits of members become 16.
  SET_SYMBOL_BITS(tag, (largest + 7) / 8 * 8);
  // The part of the size above 16 bits: 70000 bits puts 1 here. Rounding to bytes changes just the
  // low three bits, so both lines agree on this part.
  EXTRA(tag).size_high = uint8_t((largest + 7) / 65536);
  if (Next() == kOpRBrace) Take();
  // The record tells names and types but no offsets, so writing it before the members are packed
  // loses nothing.
  if (status == STATUS_NO_ERROR && DeclarationHooks().esym_enabled()) WRITE_ESYM_TAG(tag);
  // Looks for __attribute__((__packed__)) after the closing brace, in any letter case. Unions are
  // left out because their members overlap anyway.
  if (kind == kKindStru && status == STATUS_NO_ERROR && Next() == kTokIdentifier &&
      plat::LowerCase(IdName(int(NextValue()))) == "__attribute__") {
    Take();
    for (int i = 0; i < 2 && status == STATUS_NO_ERROR; ++i) {
      if (Next() == kOpLParen) Take();
      else SET_STATUS_HERE(status, kExpectingOpenParen);
    }
    if (status == STATUS_NO_ERROR && Next() == kTokIdentifier &&
        plat::LowerCase(IdName(int(NextValue()))) == "__packed__") {
      Take();
      for (int i = 0; i < 2 && status == STATUS_NO_ERROR; ++i) {
        if (Next() == kOpRParen) Take();
        else SET_STATUS_HERE(status, kExpectingCloseParen);
      }
      // Packing rewrites locations and the size just set, so it has to come after the normal
      // layout.
      if (status == STATUS_NO_ERROR) PackMembers(tag);
    }
  }
  Finish(saved_mark);
  return tag;
}

// An enumeration is a type symbol that starts as unsigned 8-bit and is changed as members demand,
// with each member added as a constant. The result is its index, also when status reports an
// error.
uint16_t PARSE_ENUM(uint8_t& status) {
  uint32_t value = 0;
  uint8_t token = Take(&value);
  uint16_t type_entry = 0;
  if (token == kTokIdentifier) {
    const uint16_t found = FIND_SYMBOL(uint16_t(value), false, 0, true);
    if (found == 0) {
      ADD_SYMBOL(uint16_t(value), kKindType, 8, 0, STATUS_NO_ERROR, 8, Attr(kAttrEnum));
      type_entry = SYMBOL_COUNT();
      token = Take();
    } else if ((ENTRY(found).attributes & Attr(kAttrEnum)) && Next() != kOpLBrace) {
      return found;
    } else {
      REPORT_REDECLARATION(found, status);
      return found;
    }
  } else {
    ADD_SYMBOL(kNoName, kKindType, 8, 0, STATUS_NO_ERROR, 8, Attr(kAttrEnum));
    type_entry = SYMBOL_COUNT();
  }
  if (token != kOpLBrace) {
    SET_STATUS_HERE(status, kExpectingOpenBrace);
    return type_entry;
  }
  // 64 bits wide, so a value can be compared with its limits before it is cut to 16 bits for
  // storage.
  int64_t next_value = 0;
  uint32_t largest = 0;
  bool negative = false;
  while (status == STATUS_NO_ERROR) {
    uint32_t name = 0;
    const uint8_t t = Take(&name);
    // Commas are skipped wherever a member may start, so a trailing comma before the brace is
    // accepted.
    if (t == kOpComma) continue;
    if (t == kOpRBrace) break;
    if (t != kTokIdentifier) {
      SET_STATUS_HERE(status, kExpectingIdentifier);
      break;
    }
    const uint16_t clash = FIND_SYMBOL(uint16_t(name), false, 0, false);
    if (clash != 0) {
      REPORT_REDECLARATION(clash, status);
      break;
    }
    ADD_SYMBOL(uint16_t(name), kKindCons, 8, 0, STATUS_NO_ERROR, 8, 0);
    const uint16_t member = SYMBOL_COUNT();
    int64_t d = next_value;
    if (Next() == kOpAssign) {
      Take();
      d = ConstantExpression(status);
      if (d < 0) {
        negative = true;
        const bool wide = ENTRY(type_entry).type == 10 || ENTRY(type_entry).type == 11;
        // A negative value makes the type signed: -5 gives 9, -200 gives 11. A type that is
        // already 16 bits wide never shrinks back to 9.
        ENTRY(type_entry).type = (wide || d < -128) ? 11 : 9;
      }
    }
    next_value = d + 1;
    // A signed 8-bit enumeration takes members up to 127; beyond, 16 bits.
    if (ENTRY(type_entry).type == 9 && d > 127) ENTRY(type_entry).type = 11;
    const bool byte_only = ENTRY(type_entry).type == 9;
    // In a signed 8-bit enumeration -1 is stored as 255, in a 16-bit one as 65535. Without the
    // byte cut, the test for values over 255 below would widen every small negative member.
    SET_LOCATION(member, uint32_t(uint16_t(byte_only && d < 0 ? (d & 0xFF) : d)));
    EXTRA(member).location_high = 0;
    if (ENTRY(member).location > 255) {
      // The enumeration and this member become 16 bits wide; members added earlier keep the type
      // they had.
      const TYPE_CODE wide = (ENTRY(type_entry).type == 11 || negative) ? 11 : 10;
      ENTRY(type_entry).type = ENTRY(member).type = wide;
      SET_SYMBOL_BITS(member, 16);
    }
    if (ENTRY(type_entry).type >= 10) SET_SYMBOL_BITS(type_entry, 16);
    DeclarationHooks().esym_record(ENTRY(type_entry).scope != 0 ? "V L" : "E G", SYMBOL_NAME_TEXT(member), std::to_string(d));
    if (Next() != kOpComma && Next() != kOpRBrace) {
      SET_STATUS_HERE(status, kExpectingCommaOrCloseBrace);
      break;
    }
    // Zero and negative values leave largest alone, and the cap keeps big values from wrapping to
    // something small.
    if (d >= 1) largest = std::max<uint32_t>(largest, uint32_t(std::min<int64_t>(d, 0xFFFF)));
  }
  // Negative members keep the signed type; only all-unsigned 0/1 sets become bits.
  if (largest <= 1 && !negative) {
    ENTRY(type_entry).type = 1;
    SET_SYMBOL_BITS(type_entry, 1);
  }
  return type_entry;
}

// True for an unnamed structure or union that no member of the outer one uses as its type, so its
// members are named directly through the outer one. With "struct { int8 a; } s;" the member s has
// that type, and the answer is false.
bool IS_ANONYMOUS_MEMBER_HOLDER(uint16_t structure, uint16_t tag) {
  if (ENTRY(tag).name != kNoName) return false;
  for (uint32_t e = structure + 1u; e <= SYMBOL_COUNT(); ++e)
    if (ENTRY(e).parent == structure && ENTRY(e).type == tag && ENTRY(e).kind == kKindElem) return false;
  return true;
}

uint16_t FIND_MEMBER(TYPE_CODE left_type, uint16_t name, bool arrow, uint8_t& status, uint16_t variable,
                     bool use_variable) {
  // The pointer mark can be a flag in the code or an attribute of any entry on the type chain, so
  // both are gathered along the way.
  uint32_t start = left_type & ~kPointerFlag;
  bool pointer = (left_type & kPointerFlag) || HAS_ATTRIBUTE(kAttrPtr, start);
  if (use_variable)
    for (uint32_t e = variable; IS_SYMBOL_INDEX(e) && e < SymbolSlots(); e = ENTRY(e).type)
      pointer = pointer || (ENTRY(e).attributes & Attr(kAttrPtr));
  uint32_t structure = start;
  // Tags are added with type 0, which ends the walk. The guard ends it too if the links should
  // form a circle.
  for (int guard = 0; IS_SYMBOL_INDEX(structure) && ENTRY(structure).type != 0 && guard < kMaxEntry; ++guard) {
    structure = ENTRY(structure).type & ~kPointerFlag;
    pointer = pointer || HAS_ATTRIBUTE(kAttrPtr, structure);
  }
  // The arrow demands a pointer and the dot demands none; each mismatch has its own status.
  if (arrow && !pointer) {
    status = kExpectingPointer;
    return 0;
  }
  if (!arrow && pointer) {
    status = kNotAMember;
    return 0;
  }
  if (!IS_SYMBOL_INDEX(structure) || structure > SYMBOL_COUNT()) {
    status = kUndefinedIdentifier;
    return 0;
  }
  const uint8_t outer_kind = ENTRY(structure).kind;
  if (outer_kind != kKindStru && outer_kind != kKindUnio) {
    status = kExpectingStructOrUnion;
    return 0;
  }
  for (uint32_t e = structure + 1; e <= SYMBOL_COUNT(); ++e) {
    const IDS_ENTRY& entry = ENTRY(e);
    if (entry.parent != structure) continue;
    if (entry.name == name && entry.kind == kKindElem) return uint16_t(e);
    // No direct member matched this entry, so look inside an unnamed structure or union. Its own
    // members are searched, not those nested deeper.
    const bool holder = (entry.kind == kKindStru || entry.kind == kKindUnio) &&
                        IS_ANONYMOUS_MEMBER_HOLDER(uint16_t(structure), uint16_t(e));
    if (!holder) continue;
    uint32_t base = 0;
    if (entry.location != 0xFFFF) base = entry.location + (outer_kind == kKindStru ? SYMBOL_BITS(e) : 0);
    uint32_t sum = 0;
    for (uint32_t m = e + 1; m <= SYMBOL_COUNT(); ++m) {
      if (ENTRY(m).parent == e && ENTRY(m).name == name) {
        // Looking up such a member also writes its location, counted from the outer structure. In
        // a structure the sizes of the members before it are summed, 8 and 16 giving 24; in a
        // union sum stays 0.
        SET_LOCATION(uint16_t(m), base + sum);
        EXTRA(m).location_high = 0;
        return uint16_t(m);
      }
      if (entry.kind == kKindStru && ENTRY(m).parent == e) sum += SYMBOL_BITS(m);
    }
  }
  status = kNotAMember;
  return 0;
}

void DESCRIBE_TYPE(uint32_t code, TYPE_DESCRIPTOR& d) {
  d = TYPE_DESCRIPTOR();
  const uint32_t start = code & ~kPointerFlag;
  bool pointer = code & kPointerFlag;
  // last remembers the final symbol of the chain, or the starting code itself when that is a basic
  // type.
  uint32_t e = start, last = start;
  for (int guard = 0; IS_SYMBOL_INDEX(e) && e <= SYMBOL_COUNT() && guard < kMaxEntry; ++guard) {
    const IDS_ENTRY& entry = ENTRY(e);
    last = e;
    if (entry.attributes & (Attr(kAttrArray) | Attr(kAttrOpenArray))) {
      auto add = [&](uint16_t count) {
        // Dimensions beyond the array's room are still counted but not stored, and the count stops
        // at 255 instead of wrapping.
        if (d.dimension_count < d.dimensions.size()) d.dimensions[d.dimension_count] = count;
        if (d.dimension_count < 255) ++d.dimension_count;
      };
      // An open array has no known count, so 0xFFFF marks it. For a[3][4] the entry gives 3 and
      // the subscript entry right behind it gives 4.
      add((entry.attributes & Attr(kAttrOpenArray)) ? 0xFFFF : entry.entries);
      for (uint32_t s = e + 1; s <= SYMBOL_COUNT() && ENTRY(s).kind == kKindSubs && ENTRY(s).parent == e; ++s)
        add(ENTRY(s).entries);
    }
    pointer = pointer || (entry.attributes & Attr(kAttrPtr));
    if (!IS_SYMBOL_INDEX(entry.type & ~kPointerFlag)) break;
    pointer = pointer || (entry.type & kPointerFlag);
    e = entry.type & ~kPointerFlag;
  }
  // Constness and size come from the starting entry, since for an array that one holds the total
  // size; kind and float come from the end of the chain.
  d.is_const = HAS_ATTRIBUTE(kAttrConst, start);
  d.bits = SYMBOL_BITS(start);
  const uint8_t kind = ENTRY(last).kind;
  d.structure = IS_SYMBOL_INDEX(last) && (kind == kKindStru || kind == kKindUnio);
  d.is_float = IS_FLOAT_TYPE(IS_SYMBOL_INDEX(last) ? ENTRY(last).type : TYPE_CODE(last));
  d.pointer = pointer;
  d.end_entry = uint16_t(last);
  d.function_pointer = FUNCTION_POINTER_TYPE(TYPE_CODE(last));
}

uint32_t ELEMENT_BITS_AT_LEVEL(const TYPE_DESCRIPTOR& d, unsigned level) {
  // With an open first dimension there is no total to divide, so the size is returned as it is at
  // any level.
  if (d.dimension_count > 0 && d.dimensions[0] == 0xFFFF) return d.bits;
  uint32_t bits = d.bits;
  // Each level divides by one dimension: 96 bits as [3][4] give 32 at level 1 and 8 at level 2. A
  // dimension of 0 returns 0 before it could be divided by.
  for (unsigned l = 0; l < level && l < d.dimensions.size(); ++l) {
    if (d.dimensions[l] == 0) return 0;
    bits /= d.dimensions[l];
  }
  return bits;
}

// Whole bytes only: an element of less than 8 bits gives 0.
uint32_t ELEMENT_BYTES_AT_LEVEL(const TYPE_DESCRIPTOR& d, unsigned level) { return ELEMENT_BITS_AT_LEVEL(d, level) / 8; }

namespace {

// Indexed by type code, so the order must follow the codes.
const char* const kBasicTexts[16] = {"void",  "int1",  "int2",   "int3",   "int4",  "int5",   "int6",  "int7",
                                     "int8",  "sint8", "int16",  "sint16", "int32", "sint32", "float", "maxptr"};

std::string CodeText(uint32_t code, bool pointer_written, int depth);

std::string MembersText(uint32_t tag, int depth) {
  std::string text = "{";
  bool first = true;
  // Gives text such as "{int8 a,int16 b}", with the members in table order.
  for (uint32_t m = tag + 1; m <= SYMBOL_COUNT(); ++m) {
    if (ENTRY(m).parent != tag || ENTRY(m).kind != kKindElem) continue;
    if (!first) text += ",";
    text += TYPE_TEXT(m) + " " + SYMBOL_NAME_TEXT(uint16_t(m));
    first = false;
  }
  (void)depth;
  return text + "}";
}

std::string CodeText(uint32_t code, bool pointer_written, int depth) {
  // Undoes ParseFixed: 0x480A has base 10 and bits 2, giving "int16:FP2".
  if ((code & 0xC000) == kFixedFlag)
    return CodeText(code & 0x3FF, false, depth) + ":FP" + std::to_string((code >> 10) & 0xF);
  code &= ~kPointerFlag;
  if (code < 16) return kBasicTexts[code];
  // The depth limit ends circular links; the "?" makes TYPE_TEXT give up the whole text.
  if (!IS_SYMBOL_INDEX(code) || code > SYMBOL_COUNT() || depth > 32) return "?";
  const IDS_ENTRY& e = ENTRY(code);
  switch (e.kind) {
    case kKindCons:
      if (e.name == kNoName) return CodeText(e.type, false, depth + 1) + "=" + std::to_string(e.location);
      return SYMBOL_NAME_TEXT(uint16_t(code));
    case kKindType:
      // The unnamed type of what a pointer to a pointer points to.
      if (e.name == kNoName && (e.attributes & Attr(kAttrPtr))) return "*" + CodeText(e.type, true, depth + 1);
      return SYMBOL_NAME_TEXT(uint16_t(code));
    case kKindVar: case kKindElem: case kKindPara:
      return SYMBOL_NAME_TEXT(uint16_t(code));
    case kKindLabe:
      return "label";
    case kKindStru: case kKindUnio:
      // Behind a pointer the tag is named, not spelled out. This keeps a structure with a pointer
      // to itself from expanding forever.
      return pointer_written ? SYMBOL_NAME_TEXT(uint16_t(code)) : MembersText(code, depth + 1);
    default:
      return "?";
  }
}

}  // namespace

std::string TYPE_TEXT(uint32_t entry) {
  // A basic code or a code with the pointer flag is no table entry, so it is spelled directly.
  if (!IS_SYMBOL_INDEX(entry & ~kPointerFlag) || (entry & kPointerFlag))
    return ((entry & kPointerFlag) ? "*" : "") + CodeText(entry, entry & kPointerFlag, 0);
  const IDS_ENTRY& e = ENTRY(entry);
  const bool pointer = (e.attributes & Attr(kAttrPtr)) || (e.type & kPointerFlag);
  const uint32_t code = (e.attributes & Attr(kAttrVoid)) ? 0 : e.type;
  std::string text = (pointer ? "*" : "") + CodeText(code, pointer, 0);
  if (text.find('?') != std::string::npos) return "?";
  if (e.kind == kKindProc || e.kind == kKindProcDup) {
    text += "(";
    bool first = true;
    // Parameters follow their function without a gap, so the first entry of another kind ends the
    // list, as in "int8(int16 a,int8 b)".
    for (uint32_t p = entry + 1; p <= SYMBOL_COUNT() && ENTRY(p).kind == kKindPara; ++p) {
      if (!first) text += ",";
      text += TYPE_TEXT(p) + " " + SYMBOL_NAME_TEXT(uint16_t(p));
      first = false;
    }
    return text + ")";
  }
  // For a tag, entries counts member declarations rather than array elements, so tags get no
  // brackets.
  if (e.entries != 0 && e.kind != kKindStru && e.kind != kKindUnio) {
    text += "[" + std::to_string(e.entries) + "]";
    for (uint32_t s = entry + 1; s <= SYMBOL_COUNT() && ENTRY(s).kind == kKindSubs; ++s)
      text += "[" + std::to_string(ENTRY(s).entries) + "]";
  }
  return text;
}

void WRITE_ESYM_DECLARATION(uint16_t entry, bool is_typedef) {
  const IDS_ENTRY& e = ENTRY(entry);
  // The second letter tells global from local, and a typedef replaces the first with T, so a local
  // typedef is "T L".
  std::string kind = e.kind == kKindProc ? "F G" : (e.scope != 0 ? "V L" : "V G");
  if (is_typedef) kind[0] = 'T';
  DeclarationHooks().esym_record(kind, SYMBOL_NAME_TEXT(entry), TYPE_TEXT(entry));
}

// A named structure or union is a type of its own: "struct pair *p" names
// it as "*pair", and the record tells its members.
void WRITE_ESYM_TAG(uint16_t tag) {
  const IDS_ENTRY& e = ENTRY(tag);
  if (e.name == kNoName) return;
  DeclarationHooks().esym_record(e.scope != 0 ? "T L" : "T G", SYMBOL_NAME_TEXT(tag), MembersText(tag, 0));
}

}  // namespace lusk
