// The template merge over generated templates of 1, 4 and 16 MB, from the
// template's bytes to the merged document's: preparation, a loop over the
// functions, repeated table rows and plain paragraphs. The time per MB
// stays the same when the merge is linear in its input; "peak_MB" is the
// most memory the process held during one merge.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "orvane_template.h"

namespace {

// The process's peak resident memory in MB since the last reset.
double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string GeneratedTemplate(size_t megabytes) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n{\\b %PROJECTNAME%}\\par\n";
  for (int n = 0; rtf.size() < megabytes * 1'000'000; ++n) {
    rtf += "\\pard Section " + std::to_string(n) + " of %PROJECTNAME%: plain text of a longer paragraph.\\par\n";
    if (n % 50 == 0)
      rtf += "%FOR EACH FUNCTION%\\par {\\b %F:FUNCTION%} %F:DESCRIPTION%\\par\n"
             "\\trowd\\cellx3000\\cellx6000 %L:ID%\\cell %L:TYPE%\\cell\\row\n\\pard %END FOR%\\par\n";
    if (n % 20 == 0) rtf += "\\trowd\\cellx3000\\cellx6000 %D:ID%\\cell %D:VALUE%\\cell\\row\n\\pard\n";
  }
  return rtf + "}";
}

// Three functions with a local each and five defines.
orvane::TVIXDocumentationSymbols Symbols(const std::string& folder) {
  const std::string esym = folder + "/bench.esym";
  std::ofstream(esym) << "D G \"ONE\" 0 1 \"1\"\nD G \"TWO\" 0 1 \"2\"\nD G \"THREE\" 0 1 \"3\"\n"
                         "D G \"FOUR\" 0 1 \"4\"\nD G \"FIVE\" 0 1 \"5\"\n"
                         "F G \"add\" 0 2 \"int\"\nV L \"a\" 0 2 \"int\"\n"
                         "F G \"sub\" 0 3 \"int\"\nV L \"b\" 0 3 \"int\"\n"
                         "F G \"main\" 0 4 \"void\"\nV L \"c\" 0 4 \"int\"\n";
  orvane::TVIXDocumentationSymbols symbols;
  symbols.LoadESymFile(esym);
  return symbols;
}

void MergeTemplate(benchmark::State& state) {
  char made[] = "/tmp/merge_bench_XXXXXX";
  if (!mkdtemp(made)) return state.SkipWithError("no temporary folder");
  const std::string folder = made;
  const std::string templatePath = folder + "/merge_bench_" + std::to_string(state.range(0)) + ".rtf";
  const std::string rtf = GeneratedTemplate(size_t(state.range(0)));
  std::ofstream(templatePath, std::ios::binary) << rtf;
  const orvane::TVIXDocumentationSymbols symbols = Symbols(folder);
  double peak = 0;
  size_t merged = 0;
  for (auto _ : state) {
    ResetPeak();
    std::vector<std::string> lines;
    orvane::MergeTemplate(symbols, templatePath, lines);
    const std::string document = orvane::JoinLines(lines);
    merged = document.size();
    peak = std::max(peak, PeakMegabytes());
    benchmark::DoNotOptimize(document.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(rtf.size()));
  state.counters["peak_MB"] = peak;
  state.counters["merged_MB"] = double(merged) / 1e6;
  std::filesystem::remove_all(folder);
}
BENCHMARK(MergeTemplate)->ArgName("MB")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
