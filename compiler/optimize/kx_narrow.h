#pragma once
// Narrowing of one statement's operations to the bytes that are used: an
// addition, subtraction, bitwise operation, complement, left shift by a
// constant or move whose result goes to a temporary or the scratch bytes
// and whose high bytes nobody reads is done only as wide as the bytes that
// are read. The low bytes of these operations depend only on the low bytes
// of their operands, so the value stored stays the same.
#include <vector>

#include "gen/kx_gen_code.h"

namespace lusk {

// Rewrites the operations of one committed expression record in place
// (removed operations become NOPs). Only the operations behind the
// record's last label, jump, call or operation with operands this rule
// does not know are rewritten.
void NARROW_TO_USED_BYTES(std::vector<OP_RECORD>& ops);

// A call of a multiply routine whose upper product bytes no later
// operation of the statement reads goes to the routine as wide as the
// bytes read (the low bytes of a product depend only on the low bytes of
// its operands), its arguments cut to that width; one byte read goes to
// the routine that forms the product's low byte alone.
void NARROW_MULTIPLY_CALLS(std::vector<OP_RECORD>& ops);

// A value packed from the bytes of variables by whole-byte left shifts and
// `|` or `+` of operands whose bytes do not overlap, stored into a
// variable (an argument too), becomes a move of each byte into its place
// and clears of the bytes nothing fills. The rewrite looks at nothing past
// a label, a jump or an operation it does not know.
void PACK_BYTES_INTO_PLACE(std::vector<OP_RECORD>& ops);

// The number of temporary bytes the operations name (the last one named,
// the bytes a 32-bit shift reserves for its work included); -1 when one
// is named whose width is not known.
int TEMPORARY_BYTES_NAMED(const std::vector<OP_RECORD>& ops);

}  // namespace lusk
