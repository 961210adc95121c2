// The random tester from the command line: checks the programs of a range
// of seeds and, for every program that fails, writes it and its reduced
// reproducer into the output folder.
//
//   fuzz_compiler FIRST_SEED COUNT OUTPUT_DIR [--fixed-seed-forms[=SWITCH,...]]
//
// With --fixed-seed-forms the programs leave out the forms the test
// suite's fixed-seed run leaves out, but for the switches named after '='
// (to look for one class of fault alone); by default they have every form.
// Prints one line per failing seed and a summary line of counts.
//
//   fuzz_compiler --check SEED FILE
//
// checks the program in FILE (a reproducer, edited by hand) on the seed's
// part and setting and prints the verdict.
//
//   fuzz_compiler --sources FIRST_SEED COUNT OUTPUT_DIR
//
// writes the seeds' programs the random tester checks (made smaller, as it
// does, until they fit their part), each with its part's #device line and
// at the compiler's own optimisation level, as OUTPUT_DIR/seed-N.c (for
// measuring the code the compiler writes). They keep the forms of the
// earlier programs, so that a seed's program measures the same over time.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "program_check.h"
#include "temp_dir.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void KeepFailure(uint64_t seed, const randprog::Features& features, const randprog::Program& program,
                 const randprog::Check& check, const std::string& outDir) {
  const randprog::Setting setting = randprog::SettingFor(seed, features);
  const std::string dir = outDir + "/seed-" + std::to_string(seed);
  mkdir(outDir.c_str(), 0777);
  mkdir(dir.c_str(), 0777);
  WriteFile(dir + "/program.c", program.Source());
  testsupport::TempDir work;
  const randprog::Program reduced = randprog::Reduce(program, check, setting, work.path());
  const randprog::Check again = randprog::CheckSource(reduced.Source(), setting, work.path());
  WriteFile(dir + "/reduced.c", reduced.Source());
  WriteFile(dir + "/report.txt", std::string(randprog::VerdictName(check.verdict)) + " on the " + setting.Describe() +
                                     "\n\nprogram.c:\n" + check.detail + "\nreduced.c:\n" + again.detail);
  std::printf("seed %llu: %s on the %s -> %s/reduced.c\n", static_cast<unsigned long long>(seed),
              randprog::VerdictName(check.verdict), setting.Describe().c_str(), dir.c_str());
  std::fflush(stdout);
}

}  // namespace

int CheckFile(uint64_t seed, const std::string& path) {
  const randprog::Setting setting = randprog::SettingFor(seed, randprog::Features{});
  testsupport::TempDir dir;
  const randprog::Check check = randprog::CheckSource(testsupport::ReadFile(path), setting, dir.path());
  std::printf("%s on the %s\n%s", randprog::VerdictName(check.verdict), setting.Describe().c_str(),
              check.detail.c_str());
  return check.verdict == randprog::Verdict::Pass ? 0 : 1;
}

int WriteSources(uint64_t first, uint64_t count, const std::string& outDir) {
  mkdir(outDir.c_str(), 0777);
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const randprog::Setting setting = randprog::SettingFor(seed, randprog::EarlierForms());
    testsupport::TempDir dir;
    randprog::Program program = randprog::ProgramChecked(seed, setting.options.features, dir.path());
    // The compiler's own optimisation level in place of the seed's.
    const std::string opt = "#opt " + std::to_string(setting.options.target.optLevel);
    program.lines.erase(std::remove_if(program.lines.begin(), program.lines.end(),
                                       [&](const randprog::Line& line) { return line.text == opt; }),
                        program.lines.end());
    const std::string device = "#ifdef __LUSK__\n#device PIC" + std::string(setting.part->name) +
                               (setting.part->bankCount > 1 ? " *=8" : "") + "\n#endif\n";
    WriteFile(outDir + "/seed-" + std::to_string(seed) + ".c", device + program.Source());
  }
  return 0;
}

// The forms of --fixed-seed-forms[=SWITCH,...]; false for an unknown switch.
bool FixedSeedFormsWith(const std::string& option, randprog::Features& features) {
  features = randprog::FixedSeedFeatures();
  const size_t equals = option.find('=');
  if (equals == std::string::npos) return true;
  std::stringstream names(option.substr(equals + 1));
  for (std::string name; std::getline(names, name, ',');) {
    bool* value = randprog::FeatureNamed(features, name);
    if (!value) return false;
    *value = true;
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--check") return CheckFile(std::stoull(argv[2]), argv[3]);
  if (argc == 5 && std::string(argv[1]) == "--sources")
    return WriteSources(std::stoull(argv[2]), std::stoull(argv[3]), argv[4]);
  randprog::Features features;
  const bool fixedSeedForms = argc == 5 && std::string(argv[4]).rfind("--fixed-seed-forms", 0) == 0;
  if ((argc != 4 && !fixedSeedForms) || (fixedSeedForms && !FixedSeedFormsWith(argv[4], features))) {
    std::fprintf(stderr, "usage: fuzz_compiler FIRST_SEED COUNT OUTPUT_DIR [--fixed-seed-forms[=SWITCH,...]]\n");
    return 2;
  }
  const uint64_t first = std::stoull(argv[1]);
  const uint64_t count = std::stoull(argv[2]);
  const std::string outDir = argv[3];
  std::map<randprog::Verdict, int> counts;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    testsupport::TempDir dir;
    randprog::Program program;
    const randprog::Check check = randprog::CheckSeed(seed, features, dir.path(), &program);
    ++counts[check.verdict];
    if (check.verdict != randprog::Verdict::Pass && check.verdict != randprog::Verdict::DoesNotFit)
      KeepFailure(seed, features, program, check, outDir);
  }
  std::printf("programs %llu", static_cast<unsigned long long>(count));
  for (randprog::Verdict v : {randprog::Verdict::Pass, randprog::Verdict::Mismatch, randprog::Verdict::CompileError,
                              randprog::Verdict::DoesNotFit, randprog::Verdict::GeneratorFault})
    std::printf(", %s %d", randprog::VerdictName(v), counts[v]);
  std::printf("\n");
  return 0;
}
