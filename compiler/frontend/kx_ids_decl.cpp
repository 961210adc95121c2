/*
 * Turns declarations of variables, typedefs, members and parameters into symbol table entries.
 * DECLARE_VARIABLE handles one declaration and loops over its comma-separated names; for each it
 * calls DECLARE_NAME, which reads pointer marks, name and subscripts and adds the entry, and then
 * deals with initialiser, storage and bit width itself. Errors travel in status, and a value other
 * than STATUS_NO_ERROR ends the loop. The address space being declared is kept in one file-wide
 * variable between these steps. The remaining functions read no source: they place variables at
 * addresses, or make globals, constants and buffers from their arguments.
 */
#include <algorithm>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_parse.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_macros.h"

namespace lusk {

using decl::ConstantExpression;
using decl::Next;
using decl::Take;

namespace {

// A user address space outside program memory that has a read function:
// its variables take no initialiser.
bool SpaceOutsideRomWithRead(uint8_t space) {
  // The && fixes the order: program_memory is read only after the call on its left could set it.
  bool program_memory = false;
  return ADDRESSMOD_ACCESS_FUNCTION(space, 1, program_memory) != 0 && !program_memory;
}

// Set when DECLARE_NAME meets a space name or applies the default space, and copied to the entry
// only under kAttrTypeM. It carries over to later names of the same declaration; DECLARE_VARIABLE
// sets it back to 0 at the end so that the next declaration doesn't inherit it.
uint8_t current_space = 0;

// Limits on whole arrays in bytes, applied in SetSizes and so only to names with subscripts: 16
// elements of 16 bits just fit in RAM, 17 are refused.
constexpr uint32_t kMaxRamBytes = 32, kMaxConstBytes = 250;

bool IsMember(uint8_t context) { return context == kCtxMember || context == kCtxUnionMember; }

// Skips an initialiser up to the "," or ";" that ends it (when no
// initialiser parser is linked).
void SkipInitializer() {
  // The caller has only looked at the "=", so it is consumed here.
  Take();
  // Commas inside brackets don't end the initialiser: for "= {1, 2}, b;" the scan stops at the
  // comma after the brace. That token stays unread, because DECLARE_VARIABLE needs it to decide
  // whether another name follows.
  int depth = 0;
  while (Next() != kTokEndOfFile) {
    const uint8_t t = Next();
    if (depth == 0 && (t == kOpComma || t == kOpSemicolon)) return;
    if (t == kOpLBrace || t == kOpLParen || t == kOpLBracket) ++depth;
    if ((t == kOpRBrace || t == kOpRParen || t == kOpRBracket) && depth > 0) --depth;
    Take();
  }
}

// The hook runs with scope 0, and the caller's scope is put back afterwards. The data is one zero
// byte for each byte of the entry's full size, so sizes must be set first.
void ZeroInitialise(uint16_t entry) {
  const uint16_t scope = CURRENT_SCOPE();
  SET_CURRENT_SCOPE(0);
  DeclarationHooks().gen_variable_init(entry, std::vector<uint8_t>(SYMBOL_BYTES(entry), 0));
  SET_CURRENT_SCOPE(scope);
}

// Bits of the entry a declarator makes.
uint32_t DeclaredBits(TYPE_CODE type, uint32_t attributes, bool parameter) {
  // The top byte of the location carries the space number. A pointer into a space takes the size
  // of that space's pointer type, so this test has to come before the general pointer size.
  // kAttrRefi is absent from both tests: such a parameter keeps the size of its own type.
  const uint8_t space = uint8_t(ADDRESS_SPACE_LOCATION(type) >> 24);
  if ((attributes & Attr(kAttrPtr)) && space != 0) return TYPE_BITS(POINTER_TYPE_FOR_SPACE(space, parameter));
  if (attributes & (Attr(kAttrPtr) | Attr(kAttrRefs))) return 8u * DEVICE_SETTINGS().pointer_bytes;
  return TYPE_BITS(type);
}

// Reads the subscripts after a new entry; the dimension counts.
std::vector<uint32_t> ReadSubscripts(uint8_t& status, uint16_t entry, TYPE_CODE element_type) {
  // The first dimension is stored in the entry itself, each further one in a kKindSubs entry added
  // behind it. For a[3][4] the entry gets 3, the next one 4, and the result is {3, 4}.
  std::vector<uint32_t> counts;
  while (status == STATUS_NO_ERROR && Next() == kOpLBracket) {
    Take();
    uint16_t target = entry;
    if (!counts.empty()) {
      ADD_SYMBOL(kNoName, kKindSubs, element_type, entry, STATUS_NO_ERROR, 0, 0);
      target = SYMBOL_COUNT();
    }
    uint32_t count = 1;
    // Empty brackets count as 1 and leave a mark; without an initialiser, DECLARE_VARIABLE later
    // turns such an entry into a pointer.
    if (Next() == kOpRBracket) {
      ENTRY(target).attributes |= Attr(kAttrOpenArray);
    } else {
      const int64_t n = ConstantExpression(status);
      // Counts outside 1..65535 would wrap the 16-bit entries word.
      if (status == STATUS_NO_ERROR && (n <= 0 || n > 0xFFFF)) SET_STATUS_HERE(status, kSubscriptOutOfRange);
      count = status == STATUS_NO_ERROR ? uint32_t(n) : 1;
      // Keeps a[1] an array, which the count > 1 test below would miss.
      if (counts.empty()) ENTRY(target).attributes |= Attr(kAttrArray);
    }
    ENTRY(target).entries = uint16_t(count);
    if (count > 1) ENTRY(target).attributes |= Attr(kAttrArray);
    counts.push_back(count);
    if (status != STATUS_NO_ERROR) break;
    if (Next() == kOpRBracket)
      Take();
    else SET_STATUS_HERE(status, kExpectingCloseBracket);
  }
  return counts;
}

// Expects the entry to hold the size of one element and the kKindSubs entries to follow it
// directly. Each entry receives the size of everything from its dimension inwards: for a[3][4] of
// 8-bit elements the total is 96 bits, so the first entry gets 96 and the second 96 / 3 = 32.
void SetSizes(uint8_t& status, uint16_t entry, const std::vector<uint32_t>& counts) {
  uint64_t total = SYMBOL_BITS(entry);
  for (uint32_t c : counts) total *= c;
  const bool is_const = ENTRY(entry).attributes & Attr(kAttrConst);
  // Rounds up to whole bytes, so nine 1-bit elements count as 2.
  const uint64_t bytes = (total + 7) / 8;
  if (bytes > (is_const ? kMaxConstBytes : kMaxRamBytes)) {
    SET_STATUS_HERE(status, kDataItemTooBig);
    return;
  }
  for (size_t i = 0; i < counts.size(); ++i) {
    const uint16_t e = i == 0 ? entry : uint16_t(entry + i);
    SET_SYMBOL_BITS(e, uint32_t(total));
    if (counts[i] == 0) {
      SET_STATUS_HERE(status, kSubscriptOutOfRange);
      return;
    }
    total /= counts[i];
  }
}

// An earlier EXTERN declaration and the new one describe the same object.
bool SameExternObject(uint16_t earlier, uint16_t fresh) {
  // kAttrExtern is left out of the comparison because the two declarations may differ in it.
  const uint32_t compared = Attr(kAttrStatic) | Attr(kAttrConst) | Attr(kAttrVoid) | Attr(kAttrEnum);
  const IDS_ENTRY& a = ENTRY(earlier);
  const IDS_ENTRY& b = ENTRY(fresh);
  if (a.type != b.type || (a.attributes & compared) != (b.attributes & compared)) return false;
  // An earlier open array was left with 0 entries by DECLARE_VARIABLE, so it accepts any first
  // dimension.
  if (a.entries != 0 && a.entries != b.entries) return false;
  // Further dimensions sit right behind their array, so each one of the new entry is compared with
  // the entry at the same distance behind the earlier one.
  for (uint32_t k = 1; ENTRY(fresh + k).kind == kKindSubs && fresh + k <= SYMBOL_COUNT(); ++k)
    if (ENTRY(earlier + k).kind != kKindSubs || ENTRY(earlier + k).type != ENTRY(fresh + k).type ||
        ENTRY(earlier + k).entries != ENTRY(fresh + k).entries)
      return false;
  return true;
}

}  // namespace

uint8_t CURRENT_ADDRESSMOD() { return current_space; }
void SET_CURRENT_ADDRESSMOD(uint8_t space) { current_space = space; }

// Passing kNoName as name makes the function read the name from the source; otherwise the caller
// has read it already. On failure entry is 0 if no entry was made for the name, but it can be
// nonzero when the error came from the subscripts.
void DECLARE_NAME(uint8_t& status, TYPE_CODE type, uint32_t attributes, uint16_t& entry, bool bit_parameter,
                  bool is_typedef, uint16_t parent, uint16_t name, uint8_t context) {
  entry = 0;
  const bool parameter = context == kCtxParameter;
  if (HEAD_HAS_BANK()) attributes |= Attr(kAttrStatic);
  uint32_t name_value = name;
  uint8_t name_token = kTokIdentifier;
  // Before a colon a member gets no name, and the colon stays unread for DECLARE_VARIABLE, which
  // reads the width. Likewise a parameter directly followed by ")" or "," is unnamed and takes no
  // token.
  if (IsMember(context) && Next() == kOpColon) {
    name_value = kNoName;
  } else if (name == kNoName && !(parameter && (Next() == kOpRParen || Next() == kOpComma))) {
    name_token = Take(&name_value);
  }
  // Pointer marks, address-space names and qualifiers in the name's place.
  for (;;) {
    if (name_token == kOpStar) {
      ADD_POINTER_LEVEL(type, attributes);
      // A space named ahead of the star belongs to the thing pointed at. It is folded into a type
      // entry and the mark is cleared, so it no longer describes the pointer. A space named after
      // the star sets the mark again, this time for the pointer itself.
      if ((attributes & Attr(kAttrTypeM)) && CURRENT_ADDRESSMOD() != 0) {
        type = FIND_OR_MAKE_TYPE_ENTRY(type, attributes & ~Attr(kAttrPtr), CURRENT_ADDRESSMOD());
        attributes &= ~Attr(kAttrTypeM);
      }
    } else if (name_token == kTokIdentifier && ADDRESSMOD_OF_NAME(uint16_t(name_value), false) != 0) {
      SET_CURRENT_ADDRESSMOD(ADDRESSMOD_OF_NAME(uint16_t(name_value), false));
      if (Next() != kOpStar || parameter) attributes |= Attr(kAttrTypeM);
    } else if (name_token == kTokReadOnly) {
      attributes |= Attr(kAttrReadOnly);
    } else {
      break;
    }
    name_token = Take(&name_value);
  }
  // The default space applies only where none was marked. Parameters must be exempt, as the next
  // check refuses any that carry kAttrTypeM.
  if (!(attributes & Attr(kAttrTypeM)) && DEFAULT_ADDRESSMOD() != 0 && !(attributes & Attr(kAttrConst)) && !parameter) {
    attributes |= Attr(kAttrTypeM);
    SET_CURRENT_ADDRESSMOD(DEFAULT_ADDRESSMOD());
  }
  if ((IsMember(context) || parameter) && (attributes & Attr(kAttrTypeM)))
    SET_STATUS_HERE(status, kParametersMustBeInRam);
  if (status == STATUS_NO_ERROR && (attributes & Attr(kAttrPtr)) && IS_BIT_SIZED_TYPE(type))
    SET_STATUS_HERE(status, kBitPointer);
  // The function's own attributes decide how "&" works. With kAttrSeparate the parameter becomes a
  // pointer-sized reference; otherwise the function is forced inline and the parameter keeps its
  // type's size.
  if (status == STATUS_NO_ERROR && parameter && !(attributes & Attr(kAttrPtr)) && name_token == kOpAmp) {
    if (ENTRY(parent).attributes & Attr(kAttrSeparate)) {
      attributes |= Attr(kAttrRefs);
    } else {
      attributes |= Attr(kAttrRefi);
      if (bit_parameter) type = 1;
      ENTRY(parent).attributes |= Attr(kAttrInline) | Attr(kAttrIforced);
    }
    name_token = Take(&name_value);
  }
  const bool unnamed = name_value == kNoName;
  if (status == STATUS_NO_ERROR && !unnamed && name_token != kTokIdentifier) {
    if (!(parameter && (name_token == kOpComma || name_token == kOpRParen)))
      SET_STATUS_HERE(status, kExpectingIdentifier);
  }
  if (status != STATUS_NO_ERROR) return;
  uint16_t earlier_extern = 0;
  if (!unnamed) {
    const uint16_t clash = FIND_SYMBOL(uint16_t(name_value), false, parent, !IsMember(context));
    // With EXTERN on either side the verdict has to wait, since SameExternObject compares finished
    // entries including their dimensions.
    if (clash != 0 && ((ENTRY(clash).attributes & Attr(kAttrExtern)) || (attributes & Attr(kAttrExtern)))) {
      earlier_extern = clash;
    } else if (clash != 0 && clash != (type & ~kPointerFlag)) {
      REPORT_REDECLARATION(clash, status);
      return;
    }
  }
  uint8_t kind;
  switch (context) {
    case kCtxVariable: kind = is_typedef ? kKindType : kKindVar; break;
    case kCtxMember: case kCtxUnionMember: kind = kKindElem; break;
    case kCtxParameter: kind = kKindPara; break;
    default:
      SET_ERROR_DETAIL("REGVAR");
      SET_STATUS_HERE(status, kInternalError);
      return;
  }
  // Taken before the entry is added, so that a matching EXTERN redeclaration can drop the name
  // together with its subscript entries.
  const uint16_t first_new = uint16_t(SYMBOL_COUNT() + 1);
  ADD_SYMBOL(uint16_t(name_value), kind, type, parent, STATUS_NO_ERROR, DeclaredBits(type, attributes, parameter),
             attributes);
  entry = SYMBOL_COUNT();
  if (attributes & Attr(kAttrTypeM)) EXTRA(entry).address_space = CURRENT_ADDRESSMOD();
  if (bit_parameter && Next() == kOpLBracket) ENTRY(entry).type = 1;
  if (Next() == kOpLBracket) {
    const uint32_t bits = SYMBOL_BITS(entry);
    // Elements must be single bits or at least 8 bits wide.
    if (bits == 0 || (bits >= 2 && bits <= 7)) SET_STATUS_HERE(status, kBitArray);
    else if (ENTRY(entry).attributes & (Attr(kAttrRefs) | Attr(kAttrRefi))) SET_STATUS_HERE(status, kReferenceArray);
  }
  const std::vector<uint32_t> counts = ReadSubscripts(status, entry, type);
  if (status == STATUS_NO_ERROR && !counts.empty()) SetSizes(status, entry, counts);
  if (earlier_extern != 0 && status == STATUS_NO_ERROR) {
    // The earlier entry survives, so references to its number stay valid. A redeclaration without
    // EXTERN clears the mark there and thereby becomes the definition.
    if (SameExternObject(earlier_extern, entry)) {
      DROP_NEW_ENTRIES(first_new);
      const bool fresh_extern = attributes & Attr(kAttrExtern);
      if (!fresh_extern) ENTRY(earlier_extern).attributes &= ~Attr(kAttrExtern);
      entry = earlier_extern;
    } else {
      REPORT_REDECLARATION(earlier_extern, status);
    }
  }
  if (DeclarationHooks().esym_enabled())
    for (uint32_t e = first_new; e <= SYMBOL_COUNT(); ++e) {
      const uint16_t p = ENTRY(e).parent;
      if (p == 0 || (ENTRY(p).kind != kKindStru && ENTRY(p).kind != kKindUnio))
        WRITE_ESYM_DECLARATION(uint16_t(e), is_typedef);
    }
}

void DECLARE_VARIABLE(uint32_t attributes, TYPE_CODE type, uint8_t& status, bool is_typedef, uint16_t parent,
                      uint16_t name, uint32_t& bit_offset, uint8_t context) {
  // Errors in status leave the loop by break, not return, so LEAVE_DECLARATION and the space reset
  // at the end still run.
  ENTER_DECLARATION();
  if (status == STATUS_NO_ERROR) {
    if ((attributes & Attr(kAttrVoid)) && !is_typedef) status = kBadQualifier;
    else if (type == 0 && !is_typedef) SET_STATUS_HERE(status, kUnknownType);
    else if (attributes & (Attr(kAttrInline) | Attr(kAttrSeparate))) status = kBadFunctionAttribute;
  }
  bool ended = false;
  while (status == STATUS_NO_ERROR && !ended) {
    // Union members all start at offset 0, so the caller gets back the size of the last one only.
    if (context == kCtxUnionMember) bit_offset = 0;
    uint16_t entry = 0;
    DECLARE_NAME(status, type, attributes, entry, false, is_typedef, parent, name, context);
    if (status != STATUS_NO_ERROR) break;
    if ((ENTRY(entry).attributes & Attr(kAttrConst)) && Next() != kOpAssign)
      SET_STATUS_HERE(status, kExpectingAnEquals);
    TYPE_DESCRIPTOR d;
    DESCRIBE_TYPE(entry, d);
    if (status == STATUS_NO_ERROR && d.dimension_count > 5) SET_STATUS_HERE(status, kTooManySubscripts);
    const bool in_read_space =
        (ENTRY(entry).attributes & Attr(kAttrTypeM)) && SpaceOutsideRomWithRead(EXTRA(entry).address_space);
    // An "=" that isn't accepted here, as for a typedef, a member or a space with a read function,
    // stays unread and fails at the separator check below.
    if (Next() == kOpAssign && context == kCtxVariable && status == STATUS_NO_ERROR && !is_typedef && !in_read_space) {
      DeclarationHooks().esym_initializer(true);
      if (DeclarationHooks().parse_initializer)
        DeclarationHooks().parse_initializer(entry, status);
      else
        SkipInitializer();
      DeclarationHooks().esym_initializer(false);
    } else if (ENTRY(entry).attributes & Attr(kAttrOpenArray)) {
      IDS_ENTRY& e = ENTRY(entry);
      e.attributes = (e.attributes & ~(Attr(kAttrArray) | Attr(kAttrOpenArray))) | Attr(kAttrPtr);
      SET_SYMBOL_BITS(entry, 8u * DEVICE_SETTINGS().pointer_bytes);
      e.entries = 0;
    } else if (ENTRY(entry).attributes & Attr(kAttrTypeM)) {
      // A separate status lets a failed allocation be reported without ending the declaration.
      uint8_t space_status = STATUS_NO_ERROR;
      ALLOCATE_IN_ADDRESS_SPACE(entry, SYMBOL_BYTES(entry), space_status);
      if (space_status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(space_status, kPosToken);
    } else if ((ENTRY(entry).attributes & Attr(kAttrStatic)) && !is_typedef) {
      ZeroInitialise(entry);
    }
    if (status != STATUS_NO_ERROR) break;
    uint32_t h = SYMBOL_BITS(entry);
    if (IsMember(context) && Next() == kOpColon) {
      Take();
      const int64_t width = ConstantExpression(status);
      if (status != STATUS_NO_ERROR) break;
      // A bit field may not cross a byte boundary: at bit offset 5 a width of 3 fits, 4 is
      // refused.
      if (width <= 0 || width > 8 || width + bit_offset % 8 > 8) {
        SET_STATUS_HERE(status, kBitCountOutOfRange);
        break;
      }
      h = uint32_t(width);
    }
    if (Next() == kOpSemicolon || Next() == kOpComma) {
      ended = Take() == kOpSemicolon;
    } else {
      SET_STATUS_HERE(status, kExpectingSemicolonOrComma);
      break;
    }
    if (IsMember(context)) {
      // A member too big for the rest of a started byte moves to the next byte: at offset 3, 16
      // bits start at 8, while a single bit stays at 3.
      if (bit_offset % 8 != 0 && h > 8 - bit_offset % 8) bit_offset = (bit_offset + 7) / 8 * 8;
      SET_LOCATION(entry, bit_offset);
      EXTRA(entry).location_high = 0;
      SET_SYMBOL_BITS(entry, h);
      // Odd sizes are coded in the type itself: 3 bits give type 3, 10 bits give 25.
      if (h < 8) ENTRY(entry).type = TYPE_CODE(h);
      else if (h > 8 && h < 16) ENTRY(entry).type = TYPE_CODE(h + 15);
      else if (h == 8 && bit_offset % 8 != 0) ENTRY(entry).type = 23;
      bit_offset += h;
    }
    // DECLARE_NAME gets type and attributes by value, so a star on one name doesn't reach the
    // next. Only a pointer mark passed in by the caller needs clearing, and a name passed in
    // serves the first declarator alone.
    attributes &= ~Attr(kAttrPtr);
    name = kNoName;
  }
  LEAVE_DECLARATION();
  SET_CURRENT_ADDRESSMOD(0);
}

// Without a target, the variable is fixed at address; with one, it becomes an alias of the target.
// The result is the variable's size in bytes when an existing one is fixed at an address, and 1 on
// every other path, errors included.
uint32_t DECLARE_LOCATED_VARIABLE(uint8_t size_kind, uint16_t name, uint16_t target, uint8_t& status,
                                  uint32_t address) {
  uint16_t target_entry = 0;
  if (target != 0) {
    target_entry = LOOKUP_SYMBOL(target);
    if (target_entry == 0) {
      status = kUndefinedIdentifier;
      SET_ERROR_SUBJECT(IdName(target));
      return 1;
    }
    if (SYMBOL_BITS(target_entry) == 1) {
      status = kBitNotPermitted;
      return 1;
    }
  }
  uint16_t e = LOOKUP_SYMBOL(name);
  if (e != 0 && (ENTRY(e).attributes & (Attr(kAttrAll) | Attr(kAttrAl))) == 0) DeclarationHooks().note_late_placement();
  if (target == 0 && e != 0) {
    SET_LOCATION(e, address);
    ENTRY(e).attributes |= Attr(kAttrAll);
    const uint32_t bits = SYMBOL_BITS(e);
    // Sizes of 2 to 7 bits grow to a full byte once the variable has a fixed address.
    if (bits >= 2 && bits <= 7) SET_SYMBOL_BITS(e, 8);
    DeclarationHooks().note_placement(e);
    return SYMBOL_BYTES(e);
  }
  if (e == 0) {
    const TYPE_CODE type = size_kind == 16 ? 10 : size_kind == 1 ? 1 : 8;
    ADD_SYMBOL(name, kKindVar, type, 0, STATUS_NO_ERROR, size_kind == 1 ? 1 : 8, Attr(kAttrAl));
    e = SYMBOL_COUNT();
  } else if (ENTRY(e).attributes & (Attr(kAttrAll) | Attr(kAttrAl))) {
    REPORT_REDECLARATION(e, status);
    return 1;
  } else {
    ENTRY(e).attributes |= Attr(kAttrAl);
    // ALIAS_ENTRIES looks by itself only at entries made since its last call, so an older one must
    // be named. The entry added above has the attribute from the start.
    NOTE_ALIAS(e);
  }
  if (target != 0) {
    // For an alias the low half holds the target's entry number instead of an address, and the
    // high half the low 16 bits of address.
    ENTRY(e).location = target_entry;
    EXTRA(e).location_high = uint16_t(address);
  } else {
    // Only a newly made entry gets here, because an existing one without a target has returned
    // above. The assignment also removes the kAttrAl it was created with.
    ENTRY(e).attributes = Attr(kAttrAll);
    SET_LOCATION(e, address);
  }
  DeclarationHooks().note_placement(e);
  return 1;
}

// The scope is restored only after the hook, so the initialisation also runs at scope 0.
uint16_t DECLARE_GLOBAL_VARIABLE(uint16_t name, uint8_t initial, TYPE_CODE type) {
  const uint16_t scope = CURRENT_SCOPE();
  SET_CURRENT_SCOPE(0);
  ADD_SYMBOL(name, kKindVar, type, 0, STATUS_NO_ERROR, TYPE_BITS(type), Attr(kAttrStatic));
  const uint16_t e = SYMBOL_COUNT();
  DeclarationHooks().gen_variable_init(e, std::vector<uint8_t>{initial});
  SET_CURRENT_SCOPE(scope);
  return e;
}

uint16_t DECLARE_GLOBAL_BYTE_ARRAY(const std::string& name, uint32_t count) {
  const uint16_t scope = CURRENT_SCOPE();
  SET_CURRENT_SCOPE(0);
  ADD_SYMBOL(ADD_ID(name), kKindVar, 8, 0, STATUS_NO_ERROR, count * 8, 0);
  const uint16_t e = SYMBOL_COUNT();
  // A count of 0 leaves an entry without the array mark. Above 65535 the element count is capped
  // to fit its 16-bit field, while the size in bits still follows the full count.
  if (count > 0) {
    ENTRY(e).attributes = Attr(kAttrArray);
    ENTRY(e).entries = uint16_t(std::min<uint32_t>(count, 0xFFFF));
  }
  SET_CURRENT_SCOPE(scope);
  return e;
}

uint16_t STRING_PARAMETER_BUFFER(uint32_t count) {
  const uint16_t id = ADD_ID(kStringParameterName);
  const uint16_t e = FIND_SYMBOL(id, true, 0, false);
  if (e != 0) {
    // The shared buffer only grows: requests for 10, 20 and then 5 bytes leave it at 20.
    if (SYMBOL_BYTES(e) < count) SET_SYMBOL_BITS(e, count * 8);
    return e;
  }
  ADD_SYMBOL(id, kKindVar, 8, 0, STATUS_NO_ERROR, count * 8, Attr(kAttrArray) | Attr(kAttrChar));
  return SYMBOL_COUNT();
}

// Defining an existing constant again replaces its value in place; a name of another kind is
// reported as a redeclaration.
void DEFINE_CONSTANT(uint16_t name, uint32_t value, uint8_t& status) {
  const uint16_t e = FIND_SYMBOL(name, false, 0, true);
  if (e != 0) {
    if (ENTRY(e).kind == kKindCons)
      SET_LOCATION(e, value);
    else
      REPORT_REDECLARATION(e, status);
    return;
  }
  // Scope and block level are both set to 0, so a constant defined inside a function isn't tied to
  // it; both are restored at the end.
  const uint16_t scope = CURRENT_SCOPE();
  const int level = BLOCK_LEVEL();
  SET_CURRENT_SCOPE(0);
  SET_BLOCK_LEVEL(0);
  // The smallest fitting type is chosen: 255 gives 8, 256 gives 10, 65536 gives 12.
  const TYPE_CODE type = value < 256 ? 8 : value <= 0xFFFF ? 10 : 12;
  ADD_SYMBOL(name, kKindCons, type, 0, STATUS_NO_ERROR, 8, 0);
  SET_LOCATION(SYMBOL_COUNT(), value);
  SET_BLOCK_LEVEL(level);
  SET_CURRENT_SCOPE(scope);
}

// Does nothing, and reports nothing, if the name isn't found or isn't constant. The high half is
// cleared because it starts out as 0xFFFF.
void SET_CONST_SYMBOL_VALUE(const std::string& name, uint16_t value) {
  const uint16_t e = LOOKUP_SYMBOL(FIND_ID(false, name));
  if (e != 0 && (ENTRY(e).attributes & Attr(kAttrConst))) {
    ENTRY(e).location = value;
    EXTRA(e).location_high = 0;
  }
}

// The size comes from the type as given, while the entry stores its STORAGE_TYPE. A location of 0
// means "leave the address alone", so address 0 can't be assigned here.
void SET_SYMBOL_TYPE(uint16_t entry, TYPE_CODE type, uint32_t location) {
  ENTRY(entry).type = STORAGE_TYPE(type);
  SET_SYMBOL_BITS(entry, TYPE_BITS(type));
  if (location != 0) {
    SET_LOCATION(entry, location);
    ENTRY(entry).attributes |= Attr(kAttrAll);
  }
}

}  // namespace lusk
