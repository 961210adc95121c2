#pragma once
// Joins the output files to the front end: the extended symbol file and
// the source-line records (the driver calls the writers itself).
namespace lusk {

void InstallOutputFiles();

}  // namespace lusk
