#pragma once
// Joins the output files and the program-image imports to the compiler:
// the driver's writer hooks, the #import hook for HEX and RAW files, the
// extended symbol file and GETENV of the front end.
namespace lusk {

void InstallOutputFiles();

}  // namespace lusk
