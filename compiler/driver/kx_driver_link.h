#pragma once
// The output step after an error-free compile: the linking sequence of a
// whole program with its files in their fixed order, or the unit object
// file of a unit build, and the call-tree, statistics and unit symbol files.
namespace lusk {

// Thrown by the link to compile the source again with the other scratch
// area: the narrow one for a program that wide values alone made too large
// for its RAM, then the full one if that program's code needs it.
struct RecompileWithOtherScratch {};

void WRITE_BUILD_OUTPUT();
void LINK_AND_WRITE();
// After the output step: the unit symbol file, or the .TRE and .STA files.
void WRITE_AFTER_OUTPUT();

}  // namespace lusk
