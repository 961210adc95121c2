#pragma once
// Runs an outside tool (an oracle such as gpasm, gpdasm or gpsim) for a test.
#include <string>
#include <vector>

namespace testsupport {

// Runs `args` (args[0] looked up in PATH) with stdin from /dev/null and
// stdout into `outputPath` ("" discards it), stderr too unless
// `discardStderr`, under a time limit of `timeoutSeconds` (then its process
// group is ended). Returns the exit code, 124 when the time ran out, -1 when
// the program could not be started.
int RunCaptured(const std::vector<std::string>& args, const std::string& outputPath, int timeoutSeconds = 60,
                bool discardStderr = false);

// The same with `folder` as the tool's working folder (where a compiler
// given several sources leaves their objects).
int RunCapturedIn(const std::string& folder, const std::vector<std::string>& args, const std::string& outputPath,
                  int timeoutSeconds = 60);

}  // namespace testsupport
