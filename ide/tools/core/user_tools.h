#pragma once
// User tools without their window: up to ten outside programs the user
// places on the IDE's menus or attaches to its events, their settings in
// [usertools], the twenty menu slots, and the command of a tool turned into
// a program and an argument list with the project's files put in.
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace tools {

enum ToolPlacement { kInactive, kToolsMenu, kProgramMenu, kDebugMenu, kRightClick, kIdeStart, kIdeExit,
                     kBeforeBuild, kAfterBuild };
extern const char* const kPlacementNames[9];
constexpr int kToolCount = 10, kSlotCount = 20;

struct TUserTool {
  std::string title, command;  // a tool without a title is free
  int placement = kInactive;
  bool programExists = false;
};

// What a tool's macros stand for.
struct ToolContext {
  std::string hexFile, projectBase, editorFile, projectDir;  // projectBase empty: no project
};

// A tool's command ready to start.
struct ToolLaunch {
  std::string program;
  std::vector<std::string> args;
};

class UserTools {
 public:
  // Finds the program of a command's first word (case-ignoring, ".exe"
  // dropped where no such file exists); the path as given when none is.
  using ProgramResolver = std::function<std::string(const std::string& path)>;
  explicit UserTools(ProgramResolver resolve = {});

  // Reads [usertools] (with the ICD and BREVAN defaults when it has no
  // tools, the sections of earlier versions moved in and erased) and
  // assigns the slots. `icd` and `brevan` are the two programs' paths.
  void LoadUserTools(plat::IniFile& ini, const std::string& icd, const std::string& brevan);
  // Stores the tools ("Apply"), erases the earlier sections, recomputes
  // the program flags and the slots.
  void SaveUserTools(plat::IniFile& ini);
  void AddUserTool(const std::string& title, int placement, const std::string& command);
  void BuildSlots();

  TUserTool& Tool(int n) { return tools_[size_t(n - 1)]; }  // 1..10
  // The tool (1..10) in menu slot 1..20, or 0.
  int SlotTool(int slot) const { return slot >= 1 && slot <= kSlotCount ? slots_[size_t(slot - 1)] : 0; }
  bool IsUserToolAssigned(int slot) const;
  // The menu entry's hint: "Program with ICD", "Debug with ...", the title.
  std::string Hint(int slot) const;
  // The tools code 1..20 (a slot) or 21..24 (an event) runs, in tool order.
  std::vector<const TUserTool*> ToolsToRun(int code) const;

  // The program and arguments of a command: split quote-aware, each macro
  // replaced inside its argument (text from files can never add an
  // argument or a command). False with `error` for an unbalanced quote or
  // a program that does not exist.
  bool PlanToolCommand(const std::string& title, const std::string& command, const ToolContext& context,
                       ToolLaunch& launch, std::string& error) const;

 private:
  std::string Resolve(const std::string& path) const;
  bool ProgramFound(const std::string& command) const;  // the command's program is a file
  std::array<TUserTool, kToolCount> tools_;
  std::array<int, kSlotCount> slots_{};
  ProgramResolver resolve_;
};

// The path a command's program stands at: the quoted first text, or the
// text up to the first ".exe", ".com" or ".bat" (any case), else up to the
// first blank.
std::string ToolProgramPath(const std::string& command);
// Settings lose enclosing double quotes: each is stored as "{".
std::string EncodeToolCommand(const std::string& command);
std::string DecodeToolCommand(const std::string& stored);

}  // namespace tools
