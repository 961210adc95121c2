#include "run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace testsupport {

namespace {

int Run(const std::string& folder, const std::vector<std::string>& args, const std::string& outputPath,
        int timeoutSeconds, bool discardStderr) {
  if (args.empty()) return -1;
  std::vector<std::string> full = {"timeout", "-k", "5", std::to_string(timeoutSeconds)};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : full) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const std::string out = outputPath.empty() ? "/dev/null" : outputPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (discardStderr)
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

int RunCaptured(const std::vector<std::string>& args, const std::string& outputPath, int timeoutSeconds,
                bool discardStderr) {
  return Run("", args, outputPath, timeoutSeconds, discardStderr);
}

int RunCapturedIn(const std::string& folder, const std::vector<std::string>& args, const std::string& outputPath,
                  int timeoutSeconds) {
  return Run(folder, args, outputPath, timeoutSeconds, false);
}

}  // namespace testsupport
