#pragma once
// A temporary installation tree with its own HOME and XDG folders for the
// setup's tests, and scripted answers to the setup's questions. The real
// user's files are never reached: the environment points into the tree
// while the fixture lives.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kx_dirs.h"
#include "temp_dir.h"
#include "vixc_setup.h"

namespace setuptest {

class ScriptedAnswers : public vixc::SetupQuestions {
 public:
  explicit ScriptedAnswers(std::vector<bool> answers = {}) : answers_(std::move(answers)) {}
  bool Confirm(const std::string& question) override {
    asked.push_back(question);
    const bool yes = !answers_.empty() && answers_.front();
    if (!answers_.empty()) answers_.erase(answers_.begin());
    return yes;
  }
  void Inform(const std::string& message) override { asked.push_back(message); }
  std::string LocateFile(const std::string& title, const std::string&) override {
    asked.push_back(title);
    return chosen_file;
  }
  std::vector<std::string> asked;
  std::string chosen_file;

 private:
  std::vector<bool> answers_;
};

class SetupTree {
 public:
  // `root_name`: the installation folder's name below the temporary folder.
  explicit SetupTree(const std::string& root_name = "inst") {
    dir.MakeDir(root_name + "/dll");
    root = dir / root_name + "/";
    root_name_ = root_name;
    home = dir.MakeDir("home") + "/";
    config = dir.MakeDir("config") + "/";
    data = dir.MakeDir("data") + "/";
    user_dir = config + root_name + "/";
    for (const char* name : kVariables) saved_.push_back(Get(name));
    Set("HOME", home);
    Set("XDG_CONFIG_HOME", config);
    Set("XDG_DATA_HOME", data);
    kx::ResetDirs(root + "Vixc");
    kx::GetInstallDir();
  }
  ~SetupTree() {
    for (size_t i = 0; i < saved_.size(); ++i)
      saved_[i] ? (void)::setenv(kVariables[i], saved_[i]->c_str(), 1) : (void)::unsetenv(kVariables[i]);
    kx::ResetDirs();
  }

  // One run of the setup with fresh module state; the log's lines.
  std::vector<std::string> Run(ScriptedAnswers& answers, std::vector<std::string> families = {"LUSK"}) {
    vixc::SetupLines log;
    vixc::InstallationSetup(log, answers, std::move(families)).RunSetup();
    return log.lines;
  }
  std::vector<std::string> Run(std::vector<bool> answers = {}, std::vector<std::string> families = {"LUSK"}) {
    ScriptedAnswers scripted(std::move(answers));
    return Run(scripted, std::move(families));
  }
  std::string WriteInRoot(const std::string& name, const std::string& content) const {
    return dir.Write(root_name_ + "/" + name, content);
  }

  testsupport::TempDir dir;
  std::string root, home, config, data, user_dir;

 private:
  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
  std::vector<std::optional<std::string>> saved_;
  std::string root_name_;
};

}  // namespace setuptest
