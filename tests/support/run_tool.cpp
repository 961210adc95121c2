#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace testsupport {

namespace {

// Grace after SIGTERM before the tool's process group is killed.
constexpr int kKillAfterSeconds = 5;

// Waits up to `milliseconds` for the process behind `pidfd` to end; true
// when it has (also when the wait cannot be made: waitpid then blocks).
bool EndsWithin(int pidfd, int milliseconds) {
  if (pidfd < 0) return true;
  pollfd ended = {pidfd, POLLIN, 0};
  int rc;
  while ((rc = poll(&ended, 1, milliseconds)) < 0 && errno == EINTR) {
  }
  return rc != 0;
}

// The tool's exit status, after its process group has had `timeoutSeconds`
// (then SIGTERM, and SIGKILL after a grace). 124 when the time ran out.
int WaitWithin(pid_t pid, int timeoutSeconds) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool timedOut = false;
  if (!EndsWithin(pidfd, timeoutSeconds * 1000)) {
    timedOut = true;
    kill(-pid, SIGTERM);
    if (!EndsWithin(pidfd, kKillAfterSeconds * 1000)) kill(-pid, SIGKILL);
  }
  if (pidfd >= 0) close(pidfd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) return 124;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Starts the tool itself (no `timeout` process between: one process start
// less a run), in a process group of its own that a timeout ends whole.
int Run(const std::string& folder, const std::vector<std::string>& args, const std::string& outputPath,
        int timeoutSeconds, bool discardStderr) {
  if (args.empty()) return -1;
  std::vector<std::string> full = args;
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
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigemptyset(&defaults);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGALRM}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  return WaitWithin(pid, timeoutSeconds);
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
