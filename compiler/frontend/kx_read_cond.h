#pragma once
// Conditional compilation: #if, #ifdef, #ifndef, #elif, #else and #endif
// select the source text that is compiled; a false branch is skipped at
// the character level.
#include <cstdint>

namespace lusk {

void IF_DIRECTIVE();
void IFDEF_DIRECTIVE();
void IFNDEF_DIRECTIVE();
void ELSE_DIRECTIVE(bool else_counts_as_elif);
void ENDIF_DIRECTIVE();
void OPEN_BRANCH();
void SKIP_FALSE_BRANCH();
bool SKIP_CONDITIONAL(bool stop_at_elif, bool else_counts_as_elif);

// Open #if levels whose active branch is being compiled.
uint16_t CONDITIONAL_NESTING();
void RESET_CONDITIONALS();

// Installs the directive handlers and the reader's links.
void InstallConditionalCompilation();

}  // namespace lusk
