// Part of every test program: the compiler's symbol searches, in the test
// process and in the programs it starts, compare what their index finds with
// a scan of the whole symbol table and stop on a difference.
#include <stdlib.h>

namespace {

const bool kCheckingSymbolIndex = setenv("LUSK_CHECK_SYMBOL_INDEX", "1", 0) == 0;

}  // namespace
