/*
 * Runs a build as a series of single compiles. BuildFromSpec reads the unit list, refuses a bad
 * one before touching the error file, then turns the list into steps; PrepareBuildStep makes the
 * option state of each, and the caller's `compile` runs it. The steps share one error file, which
 * is removed once at the start and then appended to, and which is also searched to decide whether
 * a step failed.
 */
#include "vixc_build.h"

#include <cstdio>
#include <fstream>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project_build.h"
#include "unit_build.h"

namespace vixc {

namespace {

std::string WithoutExtension(const std::string& path) { return kx::StripFileExtension(plat::ToInternalPath(path)); }

bool SameFileIgnoringCase(const std::string& a, const std::string& b) {
  // Only `b` is converted to an internal path here, so `a` must be in that form already.
  return plat::LowerCase(plat::FullPath(a)) == plat::LowerCase(plat::FullPath(plat::ToInternalPath(b)));
}

bool HasErrorLine(const std::string& error_file) {
  std::ifstream file(error_file, std::ios::binary);
  for (std::string line; std::getline(file, line);)
    if (kx::IsErrorLine(plat::TrimRight(line))) return true;
  return false;
}

}  // namespace

OptionState PrepareBuildStep(const OptionState& options, char kind, const std::string& name,
                             const std::string& error_spec) {
  // Works on a copy, so nothing set for one step reaches the next. The values below suit a whole
  // program (kind 'C'); 'E' and 'L' override them.
  OptionState step = options;
  step.output_spec = "hex";
  step.source_file = name + ".c";
  if (kind == 'E') {
    step.option_bits |= 0x04;
    step.output_spec = "E";
    step.pause_word = 0x40;
  } else if (kind == 'L') {
    step.option_bits |= 0x04;
    // Keeps what follows the first "=": "LINK=hex=o1,o2" becomes "Lhex=o1,o2".
    step.output_spec = "L" + name.substr(name.find('=') + 1);
    step.source_file = WithoutExtension(options.build_file) + ".c";
  }
  step.error_file_arg = error_spec;
  // The compiler writes the project file of what it compiles: a step whose
  // project file is the one being built (the link, a unit of the project's
  // own name) leaves the user's file as it is.
  if (SameFileIgnoringCase(WithoutExtension(step.source_file) + ".pjt", options.build_file)) step.option_bits |= 0x10;
  const std::string own = WithoutExtension(step.source_file) + ".err";
  const std::string shared = error_spec.starts_with(">>") ? error_spec.substr(2) : error_spec;
  // Removes an old error file of the step's own, so its messages are not taken for new ones. When
  // it is also the shared file it must stay, as it holds the messages of earlier steps.
  if (plat::FullPath(own) != plat::FullPath(shared)) std::remove(own.c_str());
  return step;
}

BuildResult BuildFromSpec(const OptionState& options, const StepCompiler& compile) {
  BuildResult result;
  const std::string buildFile = plat::FullPath(plat::ToInternalPath(options.build_file));
  const std::string folder = plat::FolderOf(buildFile);
  if (!plat::FileExists(buildFile)) {
    result.failed = true;
    result.problem = "the build file cannot be read: " + buildFile;
    return result;
  }
  const bool project = plat::UpperCase(buildFile).find(".PJT") != std::string::npos;
  const kx::BuildFileLists lists = project ? kx::GetBuildFileLists(buildFile, false) : kx::ReadBuildListFile(buildFile);
  if (std::string problem = kx::UnitListProblem(lists, folder, buildFile); !problem.empty()) {
    result.failed = true;
    result.problem = problem;
    return result;
  }
  result.error_file = WithoutExtension(buildFile) + ".err";
  std::remove(result.error_file.c_str());
  const std::string error_spec = ">>" + result.error_file;
  OptionState build = options;
  build.build_file = buildFile;
  // Returns true for failure. A step that did compile still fails if the outcome names a file or
  // the shared error file holds an error line, whichever step wrote it.
  auto run = [&](char kind, const std::string& name) {
    const kx::CompileOutcome outcome = compile(PrepareBuildStep(build, kind, name, error_spec));
    if (outcome.state != kx::CompileState::Compiled) result.problem = outcome.diagnostic;
    return outcome.state != kx::CompileState::Compiled || !outcome.file.empty() || HasErrorLine(result.error_file);
  };
  const std::vector<kx::UnitBuildStep> steps = kx::UnitBuildSteps(lists, kx::UnitBuildRule::BuildFile);
  result.failed = kx::RunUnitBuild(steps, [&](const kx::UnitBuildStep& step) {
    // The link's name is a specification, not a path, and passes unchanged. A unit is joined to
    // the build file's folder and loses its extension, because PrepareBuildStep appends ".c":
    // "unit.c" in /p goes in as "/p/unit".
    return run(step.kind, step.kind == 'L' ? step.name : WithoutExtension(plat::JoinPath(folder, step.name)));
  });
  return result;
}

}  // namespace vixc
