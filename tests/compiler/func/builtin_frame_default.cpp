// The built-in library's frame serves these tests as it serves a compile
// once the library is installed: Builtins() and SetBuiltinLibrary(nullptr)
// reach it.
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_builtin_library.h"

namespace {

[[maybe_unused]] const bool kFrameInstalled = (lusk::SetDefaultBuiltinLibrary(&lusk::BUILTIN_FRAME()), true);

}  // namespace
