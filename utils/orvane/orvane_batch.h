#pragma once
// The batch form of the documentation generator: four arguments (include
// NOLIST 0 or 1, RTF template, project file, output file).
#include <string>
#include <vector>

namespace orvane {

extern const char* const kUsageText;

// Merges and writes the output file; every error is shown in a message box
// with an OK button. Returns the exit code: 0 written, 1 not.
int RunBatch(const std::vector<std::string>& arguments);

}  // namespace orvane
