#pragma once
// Starting other programs, always with an argument list (never a shell).
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Splits a Windows-style command line into arguments: blanks separate,
// double quotes group ("" inside quotes is one quote), and backslashes
// count only before a quote (2n+1 backslashes then '"' give n and a quote).
std::vector<std::string> SplitCommandLine(std::string_view text);

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  // Does not kill the program; it is reaped when it ends, whether or not
  // anyone still asks about it (a program left running never stays a zombie).
  ~Process() = default;

  // Starts `program` with `args` (argv[1..]); a program without '/' is
  // looked up in PATH. It runs in `workingFolder` when one is given. False
  // with Error() set when it could not start.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& workingFolder = std::string());
  // The next Start sends the program's standard output to `fd` (kept open
  // by the caller) and gives it no standard input or error; -1 undoes it.
  void SetOutputFile(int fd) { outputFd_ = fd; }
  // The next Start sends the program's standard error to `fd` (kept open by
  // the caller); -1 undoes it.
  void SetErrorFile(int fd) { errorFd_ = fd; }
  const std::string& Error() const { return error_; }
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // True while the program runs; once it has ended, ExitCode() holds its
  // exit status (128 + signal when a signal ended it).
  bool Running();
  // Waits for the end and returns the exit code (-1 when never started).
  int Wait();
  int ExitCode() const;
  void Kill();

 private:
  // The exit code once a waiting thread of its own has reaped the program;
  // kRunning until then.
  static constexpr int kRunning = -2;
  using EndState = std::atomic<int>;

  pid_t pid_ = -1;
  int outputFd_ = -1;
  int errorFd_ = -1;
  std::shared_ptr<EndState> end_;
  std::string error_;
};

}  // namespace plat
