/*
 * Splits command lines and runs child programs through posix_spawn. Start hands the new pid to a
 * detached thread, which reaps the program and stores its decoded exit code in a shared atomic.
 * Running, Wait and ExitCode look only at that atomic and never call waitpid themselves. The
 * output and error descriptors must be set before Start and stay in force for later ones.
 */
#include "process.h"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace plat {

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    // An unclosed quote runs to the end of the text. An empty pair of quotes still yields an empty
    // argument, because the push below does not look at the length.
    bool quoted = false;
    while (i < n) {
      char c = text[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        // Three backslashes and a quote give one backslash and a literal quote. After an even
        // count the quote is left for the next turn, which opens or closes a group; in C:\dir the
        // backslash is kept.
        size_t count = 0;
        while (i < n && text[i] == '\\') ++count, ++i;
        if (i < n && text[i] == '"') {
          arg.append(count / 2, '\\');
          if (count % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(count, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < n && text[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

Process::Process(Process&& other) noexcept { *this = std::move(other); }

// Swapping hands this object's former program to `other` rather than ending it. In the move
// constructor the members still have their defaults, so `other` ends up as never started.
Process& Process::operator=(Process&& other) noexcept {
  std::swap(pid_, other.pid_);
  std::swap(end_, other.end_);
  std::swap(outputFd_, other.outputFd_);
  std::swap(errorFd_, other.errorFd_);
  std::swap(error_, other.error_);
  return *this;
}

namespace {

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int WaitForEnd(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  // The -1 for a failed wait differs from kRunning, so waiters are released in that case too.
  return r == pid ? DecodeStatus(status) : -1;
}

}  // namespace

bool Process::Start(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workingFolder) {
  error_.clear();
  // Gives up only this object's share: the thread of an earlier program holds its own and still
  // reaps it.
  end_.reset();
  pid_ = -1;
  if (program.empty()) {
    error_ = "No program to start";
    return false;
  }
  // The pointers refer to the caller's strings, which outlive the spawn call; the list must end in
  // a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  if (outputFd_ >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, outputFd_, STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (errorFd_ < 0) ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // Stands outside the block above so that standard error can be redirected alone, leaving the
  // other streams inherited.
  if (errorFd_ >= 0) ::posix_spawn_file_actions_adddup2(&actions, errorFd_, STDERR_FILENO);
  pid_t pid;
  int rc = program.find('/') == std::string::npos
               ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
               : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so the message uses `rc` and not errno.
  if (rc != 0) {
    error_ = "Cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  // A thread of its own waits for the program's end, so that it is reaped
  // also when this object is gone by then.
  end_ = std::make_shared<EndState>(kRunning);
  try {
    std::thread([pid, end = end_] {
      end->store(WaitForEnd(pid));
      end->notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // Start then returns only after the program has ended, with its exit code already stored.
    end_->store(WaitForEnd(pid));  // no thread to spare: wait here
  }
  return true;
}

bool Process::Running() { return end_ && end_->load() == kRunning; }

int Process::Wait() {
  if (!end_) return -1;
  end_->wait(kRunning);
  return end_->load();
}

// Gives -1 while the program runs as well as when none was started; Running tells the two apart.
int Process::ExitCode() const {
  const int code = end_ ? end_->load() : -1;
  return code == kRunning ? -1 : code;
}

void Process::Kill() {
  if (Running()) ::kill(pid_, SIGKILL);
}

}  // namespace plat
