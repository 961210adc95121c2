#pragma once
// The loop that builds a program of several units, the same for the IDE's
// Build and Build All and for the command-line compiler's BUILD=: the
// out-of-date units are compiled from the last to the first, each as a
// whole program ('C') or as a unit object ('E'), then the unit objects are
// linked ('L'); the first step that fails ends the build.
#include <functional>
#include <string>
#include <vector>

#include "project_build.h"

namespace kx {

// Which kind each step takes and whether the objects are linked.
enum class UnitBuildRule {
  // A project whose [Units] Link is clear: the first compile entry is a
  // whole program, the others unit objects, and nothing is linked.
  UnlinkedProject,
  // A project whose [Units] Link is set: every compile entry a unit object,
  // linked when there are at least two objects.
  LinkedProject,
  // A build file (BUILD=): a whole program when exactly one object is
  // listed, else unit objects, linked when there are at least two objects.
  BuildFile,
};

struct UnitBuildStep {
  char kind = 'C';   // 'C', 'E' or 'L'
  std::string name;  // the compile list's entry; for 'L' the link text
  bool operator==(const UnitBuildStep&) const = default;
};

// The steps of a build in the order they run.
std::vector<UnitBuildStep> UnitBuildSteps(const BuildFileLists& lists, UnitBuildRule rule);

// Runs the steps in order until one fails (`run` returns true for a failed
// step); true when one failed.
bool RunUnitBuild(const std::vector<UnitBuildStep>& steps, const std::function<bool(const UnitBuildStep&)>& run);

// Why a build file's lists cannot be built ("" when they can): no unit at
// all, a unit named twice (the build would compile and link it in a
// circle), more unit objects than a link can hold or a unit whose source is
// missing in `folder`. `buildFile` names the file in the message.
std::string UnitListProblem(const BuildFileLists& lists, const std::string& folder, const std::string& buildFile);

}  // namespace kx
