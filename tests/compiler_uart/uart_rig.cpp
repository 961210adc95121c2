/*
 * Compiles a serial test source with the command-line compiler, repacks the outcome as a Built,
 * and composes the directive lines such a source starts with.
 */
#include "uart_rig.h"

#include "pic12_compile.h"

namespace uarttest {

Built Compile(testsupport::TempDir& dir, const std::string& source) {
  const pic12::CompiledProgram program = pic12::CompileWithVixc(dir, source);
  return {program.ok, program.exitCode, program.messages, program.words};
}

std::string Head(const std::string& part, uint32_t clock, const std::string& rs232) {
  return "#device PIC" + part + "\n#fuses NOWDT\n#use delay(clock=" + std::to_string(clock) + ")\n#use rs232(" + rs232 +
         ")\n";
}

}  // namespace uarttest
