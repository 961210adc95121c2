/*
 * Builds small serial and printf programs with the command-line compiler and runs the printf ones
 * in the simulator. The Printer constructor compiles and loads once; each Print then resets,
 * plants a value in RAM and collects the characters.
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

constexpr int kOut = 0x30, kCount = 0x31;

Printer::Printer(const std::string& declarations, const std::string& call) : sim_(*pic12::FindPart("16F505")) {
  testsupport::TempDir dir;
  const Built built = Compile(dir, "#device PIC16F505\n#fuses NOWDT\nchar out, count;\n#locate out = 0x30\n"
                                   "#locate count = 0x31\n" +
                                       declarations + "\nvoid put(char c) { out = c; count++; }\nvoid main(void) {\n"
                                       "  printf(put, " +
                                       call + ");\n  while (1) ;\n}\n");
  messages_ = built.messages;
  if (!built.ok) return;
  // The closing while (1) is a GOTO to its own address, such as word 0xA45 at 0x045; stop_ stays 0
  // if none is found, which ok() reports as failure.
  for (const auto& [address, word] : built.words)
    if ((word & 0xE00) == 0xA00 && (word & 0x1FF) == (address & 0x1FF)) stop_ = uint16_t(address);
  sim_.Load(built.words);
}

std::string Printer::Print(uint16_t address, uint64_t value, int bytes) {
  sim_.Reset();
  // Low byte first: 0x1234 in two bytes puts 0x34 at address and 0x12 after it.
  for (int k = 0; k < bytes; ++k) sim_.WriteRegister(address + k, uint8_t(value >> (8 * k)));
  std::string text;
  uint8_t count = sim_.ReadRegister(kCount);
  while (sim_.pc != stop_ && sim_.cycles < 2000000 && sim_.Step()) {
    // put() stores out before it bumps count, so a changed count, even 255 to 0, means out holds a
    // new character.
    if (sim_.ReadRegister(kCount) == count) continue;
    count = sim_.ReadRegister(kCount);
    text += char(sim_.ReadRegister(kOut));
  }
  if (sim_.stackOverflows != 0) text += " (stack overflow)";
  return text;
}

}  // namespace uarttest
