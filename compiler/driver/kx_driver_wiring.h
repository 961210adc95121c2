#pragma once
// Joins the compiler's parts: every part installs its hooks into the parts
// it serves. Called once by the library's COMPILE before the first compile;
// calling it again does nothing.
namespace lusk {

void WireCompilerParts();

// The topics of the wiring (kx_driver_target.cpp, kx_driver_steps.cpp, kx_driver_rom.cpp).
// The code generator's view of the current part; filled again before the
// link steps that generate code, when the part and its scratch area are final.
// The save bytes are the ROM placement's, which sets them per compilation.
void FillCodegenDevice();
// Where variables and parameters live, for the code generator.
void WireCodegenSymbols();
// The start-up call of main(), the link steps and what they need of each other.
void WireLinkSteps();
// #ROM, #FILL_ROM and #ORG (kx_driver_rom.cpp).
void WireRomDirectives();

}  // namespace lusk
