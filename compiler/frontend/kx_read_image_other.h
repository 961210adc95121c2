#pragma once
// The remaining directives: #type, #case, #error, #warning,
// #ignore_warnings, #opt, #list, #nolist, #module, #use, #ocs and #task.
#include <cstdint>
#include <functional>
#include <string>

namespace lusk {

// What these directives set in modules built elsewhere.
struct OtherDirectiveLinks {
  std::function<void(int level)> set_optimisation_level = [](int) {};
};
OtherDirectiveLinks& OtherDirectiveHooks();
void ResetOtherDirectiveLinks();

// #type settings beside the type codes of the token stream.
struct TypeDirectiveState {
  bool recursive = false;
  uint16_t arg_registers = 0;
  uint16_t dnd_registers = 0;
};
TypeDirectiveState& TYPE_DIRECTIVE_STATE();

void TYPE_DIRECTIVE();
void CASE_DIRECTIVE();
void ERROR_DIRECTIVE();
void WARNING_DIRECTIVE();
void IGNORE_WARNINGS_DIRECTIVE();
void OPT_DIRECTIVE();
void LIST_DIRECTIVE(bool listed);
void MODULE_DIRECTIVE();
void USE_OCS_TASK_DIRECTIVE();

void InstallOtherDirectives();

}  // namespace lusk
