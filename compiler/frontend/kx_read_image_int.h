#pragma once
// The interrupt directives: #int_xxx with its option words (a directive
// token 103 carrying the interrupt number for the next function) and
// #priority. #int_global and #int_default are tokens of the dispatcher.
namespace lusk {

void INTERRUPT_DIRECTIVE();
void PRIORITY_DIRECTIVE();

// Plugs both handlers into the directive dispatcher.
void InstallInterruptDirectives();

}  // namespace lusk
