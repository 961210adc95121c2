#pragma once
// BUILD=: a program of several units built from a project file or a build
// list file. The out-of-date units are compiled as unit objects (the last
// first), then all of them are linked into the HEX file; every step
// appends its messages to the build's one error file.
#include <functional>
#include <string>

#include "compile_request.h"
#include "vixc_options.h"

namespace vixc {

// Runs one step (a compile or the link) with the option state it is given.
using StepCompiler = std::function<kx::CompileOutcome(const OptionState& step)>;

struct BuildResult {
  bool failed = false;
  std::string error_file;  // the build's error file ("" when none was started)
  std::string problem;     // why the build did not start or stopped, for the user
};

BuildResult BuildFromSpec(const OptionState& options, const StepCompiler& compile);

// The option state of one step: kind 'C' a whole program, 'E' a unit
// object, 'L' the link of `name` ("LINK=hex=o1,o2,...") for the build file.
OptionState PrepareBuildStep(const OptionState& options, char kind, const std::string& name,
                             const std::string& error_spec);

}  // namespace vixc
