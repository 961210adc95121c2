#pragma once
// Shared between the move generator and the op-list rewrites: the walks
// over the ops behind the one being generated.
#include <cstdint>
#include <functional>
#include <vector>

#include "backend/kx_cg_internal.h"

namespace lusk {

// What an op behind the current one does with the bytes a walk follows.
enum class Behind { Read, Dead, Neither };

bool ReachesRange(const OPERAND_RECORD& o, uint16_t low, uint16_t high);
bool DeadBehind(int32_t from, uint16_t low, uint16_t high, const std::function<Behind(const OP_RECORD&)>& look);
bool IsComparison(OP_CODE c);
bool IsPlainOp(OP_CODE c);
bool IsFollowedOp(OP_CODE c);
Behind ScratchBehind(const OP_RECORD& op);
bool SameMoveOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b);
Behind TemporaryBehind(const OP_RECORD& op, const OPERAND_RECORD& temporary);
bool HandsWOnToStoreThroughFsr(const OPERAND_RECORD& d, const OPERAND_RECORD& s);
std::vector<OPERAND_RECORD> ScratchBetweenIndfAndBank(const OPERAND_RECORD& d, const OPERAND_RECORD& s);

}  // namespace lusk
