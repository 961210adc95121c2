#pragma once
// The call tree and the local RAM of the functions (link phases 65 and 66):
// the walk from main(), RTOS tasks, #org roots and interrupt functions that
// builds every function's call edges, counts its calls per context (1 main
// level, 2 interrupt level), finds recursion, shares identical constant
// tables and raises each function's local level (Mem@); the classification
// into inline, separate and unused functions against the hardware stack;
// and the local-RAM assignment in ascending order of level.
#include <cstdint>

namespace lusk {

struct FUNCTION_RECORD;

struct CTREE_EDGE {
  uint16_t callee = 0;  // function-table index of a function record
  uint16_t next = 0;    // the caller's next edge, 0 last
  uint16_t extra = 0;   // highest temporary byte in use at the call
};

void RESET_CALL_EDGES();   // edge count 0 (start of a compilation)
void RESET_CALL_TREE();    // also shrinks the edge array to its first size
uint16_t CALL_EDGE_COUNT();
const CTREE_EDGE& CALL_EDGE(uint16_t n);
uint16_t HIGHEST_LOCAL_LEVEL();
// The function whose locals are being assigned; 0xFFFF once phase 66 ended.
uint16_t CURRENT_LOCALS_FUNCTION();

// Link phase 65; raises Ecerror 59, 58, 98 or 130.
void WALK_CALL_TREE();
// Link phase 66. Afterwards FUNCTION(p).order is the function at position p
// of the assignment order.
void ASSIGN_LOCAL_RAM();

uint16_t CALL_DEPTH(uint16_t function);
// The same with the functions `takes_no_level` names (expansions, those
// entered by a jump) taking no level of their own.
uint16_t CALL_LEVELS(uint16_t function, bool (*takes_no_level)(const FUNCTION_RECORD&));
void STACK_DEPTH(uint16_t& main_depth, uint16_t& interrupt_depth);
uint16_t COUNT_REAL_CALLS(uint16_t function);
// A callee without a function record (0) adds no edge.
void ADD_CALL_EDGE(uint16_t caller, uint16_t callee, uint16_t extra);
void RAISE_LOCAL_LEVEL(uint16_t function, uint16_t level, uint8_t context);

// The steps of the walk, callable on their own.
void CLASSIFY_CONST_TABLES();
void CLASSIFY_FUNCTIONS();

}  // namespace lusk
