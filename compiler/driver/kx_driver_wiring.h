#pragma once
// Joins the compiler's parts: every part installs its hooks into the parts
// it serves. Called once by the library's COMPILE before the first compile;
// calling it again does nothing.
namespace lusk {

void WireCompilerParts();

}  // namespace lusk
