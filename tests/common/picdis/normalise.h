#pragma once
// Canonical forms of one instruction, so that gpdasm's listing and our
// decoders' texts can be compared: a lower-case mnemonic and the operands as
// decimal numbers ("addwf 37,1,1"); words that are no instruction become
// "unknown".
#include <string>

#include "gpdasm_oracle.h"

namespace picdis_test {

enum class Core { Baseline, MidRange, Pic18 };

std::string CanonicalFromGpdasm(const GpdasmLine& line);
std::string CanonicalFromDecoder(Core core, const std::string& text);

}  // namespace picdis_test
