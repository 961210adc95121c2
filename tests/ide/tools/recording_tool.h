#pragma once
// A stand-in for a desktop program (xdg-open, xdg-email) first on PATH that
// writes its arguments, one "[arg]" line each, beside itself.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace toolstest {

class RecordingTool {
 public:
  RecordingTool(const testsupport::TempDir& dir, const std::string& name)
      : path_(dir.Write("bin/" + name,
                        "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.tmp\"\n"
                        "mv \"$0.tmp\" \"$0.args\"\n")),
        oldPath_(getenv("PATH") ? getenv("PATH") : "") {
    ::chmod(path_.c_str(), 0755);
    setenv("PATH", (dir / "bin" + ":" + oldPath_).c_str(), 1);
  }
  ~RecordingTool() { setenv("PATH", oldPath_.c_str(), 1); }
  // The arguments of the last run, waiting for it to finish (empty when
  // it has not run within 20 s).
  std::string Args() const {
    const std::string args = path_ + ".args";
    for (int i = 0; i < 2000 && !std::filesystem::exists(args); ++i) ::usleep(10000);
    std::string text = testsupport::ReadFile(args);
    std::filesystem::remove(args);
    return text;
  }
  bool Ran() const { return std::filesystem::exists(path_ + ".args"); }

 private:
  std::string path_, oldPath_;
};

}  // namespace toolstest
