// A batch compile of a three-line program, `Vixc +FB` from start to exit
// without a display: mostly the program's start-up. Run by hand:
// build/commandline/vixc_start_bench (VIXC=path measures another Vixc).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs Vixc on `source` with the display variables removed; its exit code.
int RunVixc(const std::string& source) {
  const char* vixc = std::getenv("VIXC");
  std::vector<std::string> args = {
      "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", vixc ? vixc : SUITE_ROOT_DIR "/Vixc", "+FB", source};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "env", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ThreeLineProgram(benchmark::State& state) {
  char folder[] = "/tmp/vixc-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string source = std::string(folder) + "/p.c";
  std::ofstream(source) << "#device PIC16F54\nint8 a;\nvoid main(void) { a = 1; }\n";
  for (auto _ : state)
    if (RunVixc(source) != 0) state.SkipWithError("Vixc failed");
  std::filesystem::remove_all(folder);
}
BENCHMARK(ThreeLineProgram)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
