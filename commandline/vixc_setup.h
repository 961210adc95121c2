#pragma once
// The installation setup: creates the user's data folder and moves older
// settings files into it, creates tesk.ini and vixc.ini, chooses the
// projects folder, registers the file types, tidies the files of the older
// debugger program and links the compiler to the SX-Key programmer. Each
// step reports lines to a log; the two questions and the file search go
// through an interface, so the steps run the same with a window, without
// one and under a test.
#include <string>
#include <vector>

namespace vixc {

class SetupLog {
 public:
  virtual ~SetupLog() = default;
  virtual void Add(const std::string& line) = 0;
};

class SetupQuestions {
 public:
  virtual ~SetupQuestions() = default;
  virtual bool Confirm(const std::string& question) = 0;
  virtual void Inform(const std::string& message) = 0;
  // A chosen file's path, "" when cancelled.
  virtual std::string LocateFile(const std::string& title, const std::string& filter) = 0;
};

// The log kept as a list of lines.
class SetupLines : public SetupLog {
 public:
  void Add(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// The setup without a display: every question is answered No, messages and
// log lines go to standard output.
class ConsoleSetup : public SetupLog, public SetupQuestions {
 public:
  void Add(const std::string& line) override;
  bool Confirm(const std::string& question) override;
  void Inform(const std::string& message) override;
  std::string LocateFile(const std::string& title, const std::string& filter) override;
};

// Every double quote of a user-tool command stored as "{".
std::string EncodeToolCommand(const std::string& command);

class InstallationSetup {
 public:
  // `installed_families`: the compiler families whose library is present.
  InstallationSetup(SetupLog& log, SetupQuestions& questions, std::vector<std::string> installed_families);

  // Runs the steps; later calls do nothing and return false.
  bool RunSetup();
  bool HasRun() const { return ran_; }

  // Moves one settings file; never overwrites an existing target and keeps
  // the source unless the copy is complete. False when the move failed.
  bool MoveSettingsFile(const std::string& source, const std::string& target);
  // %userprofile% of a Windows path: the home folder; "" unless the
  // expanded path's folder exists.
  static std::string ExpandUserProfilePath(const std::string& path);

 private:
  void EnsureUserDataDir();
  void MoveOlderSettings();
  void EnsureSettingsFile();
  void SetupProjectsFolder();
  void SetupFileTypes();
  bool AssociateAllExtensions(std::string& error);
  void CreateOptionsFile();
  void OfferOldDebuggerRemoval();
  void RemoveOldDebuggerFiles();
  void LookForMplab();
  void SetupSxKey();
  std::string FindSxKeyFolder();
  bool OnlyFamilyInstalled(const std::string& code) const;
  std::string SettingsFile() const { return user_dir_ + "tesk.ini"; }
  // Writes one value of tesk.ini; a failure is logged.
  void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

  SetupLog& log_;
  SetupQuestions& questions_;
  std::vector<std::string> families_;
  std::string root_;
  std::string user_dir_;
  std::string sx_key_folder_;
  bool sx_key_searched_ = false;
  bool ran_ = false;
};

}  // namespace vixc
