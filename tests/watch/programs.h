#pragma once
// Small programs in our compiler's debug-file layouts, shared by the tests.
#include "fixtures.h"

namespace watchtest {

// A COD file: two files, functions main, f (shown inside main) and an
// interrupt routine, a parameter, globals, a local, scope records and a
// #define; compiler version `version`.
std::vector<uint8_t> ProgramCod(int version = 2);
// The same program as a COFF file with the extension block.
CoffBuilder ProgramCoff();

}  // namespace watchtest
