#pragma once
// The directive dispatcher: the word after '#' selects what happens to the
// rest of the line. Preprocessor directives (#define, #undef, #include,
// #line) are handled here; the directives whose handlers live with other
// subsystems are installed by them with SetDirectiveHandler, and the
// directives that reach the compiler driver become directive tokens.
#include <functional>
#include <string>

#include "frontend/kx_read_source.h"

namespace lusk {

// Runs after '#' was read; true when a directive token (or token 0) was
// left as the current token, false when the directive was consumed.
bool DISPATCH_DIRECTIVE();

// Handler of a directive word (upper case). The words a handler can be
// installed for: IF ELIF IFDEF IFNDEF ELSE ENDIF DEVICE USE OCS FUSES
// HEXCOMMENT SERIALIZE IGNORE_WARNINGS TYPE CASE LIST NOLIST ID ZERO_RAM
// ERROR WARNING MODULE OPT TASK IMPORT EXPORT BUILD PRIORITY, and INT_ for
// every #int_xxx other than #int_global and #int_default. Without a
// handler the rest of the line is read and ignored.
using DirectiveHandler = std::function<void()>;
void SetDirectiveHandler(const std::string& word, DirectiveHandler handler);
void ClearDirectiveHandlers();

// Whether the directive being handled came through #pragma, and the word
// itself (for #int_xxx, #cdebugN and the like).
bool DirectiveViaPragma();
const std::string& DirectiveWord();
const SOURCE_POSITION& DirectivePosition();

}  // namespace lusk
