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

}  // namespace lusk
