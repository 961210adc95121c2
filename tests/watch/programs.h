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

// gpasm's COD file (dir/far.cod) of a program with code past the first 64k
// bytes: two directories, the second (block 1) with high word 1, followed
// by our compiler's records so that it loads. Empty when gpasm fails.
std::vector<uint8_t> FarCod(const TempDir& dir);
constexpr size_t kSecondDirectory = 512;  // the file offset of gpasm's second directory

}  // namespace watchtest
