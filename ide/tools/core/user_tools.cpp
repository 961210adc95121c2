/*
 * Keeps the table of user-defined tools, stores it in an ini file and turns a tool's command text
 * into a program and its arguments. Loading fills the rows in order, and both loading and saving
 * end with BuildSlots, which places the menu tools in groups of five slots. Slot lookups then
 * serve the menus, while ToolsToRun also picks tools by IDE or build event. PlanToolCommand checks
 * a command, finds its program and fills in the macros from the open project; it starts nothing
 * itself.
 */
#include "user_tools.h"

#include <algorithm>
#include <filesystem>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace tools {

// The position is the placement number stored with a tool, so the order must stay as it is for
// saved settings to keep their meaning.
const char* const kPlacementNames[9] = {"Inactive",         "Tools Menu", "Compile > Program Menu",
                                        "Compile > Debug Menu", "Right Click Menu", "IDE Start",
                                        "IDE Exit",         "Before Build", "After Build"};

namespace {

// The order matters to LoadUserTools, which puts the first two on the program menu and the rest on
// the debug menu.
const char* const kOldSections[] = {"prgmer", "prgmer2", "debugger1", "debugger2", "debugger3"};

// Callers use the result as an offset into the original text, so upper-casing must not change its
// length.
size_t FindIgnoringCase(const std::string& text, const std::string& what) {
  return plat::UpperCase(text).find(plat::UpperCase(what));
}

// The program part of an unquoted command: up to the first ".exe", ".com"
// or ".bat" (any case), else up to the first blank.
size_t ProgramEnd(const std::string& command) {
  // Looking for the extension lets an unquoted path contain blanks: "C:\My Tools\p.exe /x" ends
  // after ".exe". The extensions are tried in this order, so an ".exe" further on wins over an
  // earlier ".com".
  for (const char* ext : {".exe", ".com", ".bat"})
    if (const size_t at = FindIgnoringCase(command, ext); at != std::string::npos) return at + 4;
  return std::min(command.find(' '), command.size());
}

// The HEX file's last line without its first character, empty when it
// cannot be read.
std::string BasePartNumber(const std::string& hexFile, const std::string& program) {
  std::string bytes, error;
  if (!plat::ReadWholeFile(hexFile, bytes, error)) return "";
  std::string last;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = std::min(bytes.find('\n', start), bytes.size());
    // Blank lines do not replace `last`, so empty lines at the end of the file do no harm.
    if (const std::string line = plat::TrimRight(bytes.substr(start, end - start)); !line.empty()) last = line;
    start = end + 1;
  }
  std::string part = last.empty() ? "" : last.substr(1);
  // "PIC" is removed only for programs with "WARP" in their file name: a last line ";PIC16F877"
  // gives them "16F877" and other programs "PIC16F877".
  if (FindIgnoringCase(std::filesystem::path(program).filename().string(), "WARP") != std::string::npos &&
      plat::StartsWithIgnoreCase(part, "PIC"))
    part.erase(0, 3);
  return part;
}

// The project file as it exists, its name matched ignoring case (the
// MPLAB project is written as ".MCP"); empty when there is none.
std::string ProjectFileOf(const std::string& path) {
  const std::optional<std::string> found = plat::FindPathIgnoringCase(path);
  return found && plat::FileExists(*found) ? *found : "";
}

}  // namespace

std::string ToolProgramPath(const std::string& command) {
  const std::string c = plat::Trim(command);
  // For a quoted command the part between the first two quotes is the program. Without a second
  // quote, the rest of the text is taken.
  if (c.starts_with('"')) return c.substr(1, c.find('"', 1) - 1);
  return c.substr(0, ProgramEnd(c));
}

std::string EncodeToolCommand(const std::string& command) {
  // A command that does not start with a quote but contains "am files", as in "Program Files", is
  // wrapped in quotes as a whole. Quotes are stored as "{", which DecodeToolCommand reverses, so
  // the two must change together.
  std::string c = command;
  if (!c.starts_with('"') && c.find("am files") != std::string::npos) c = '"' + c + '"';
  return plat::ReplaceAll(c, "\"", "{");
}

std::string DecodeToolCommand(const std::string& stored) { return plat::ReplaceAll(stored, "{", "\""); }

UserTools::UserTools(ProgramResolver resolve) : resolve_(std::move(resolve)) {}

std::string UserTools::Resolve(const std::string& path) const { return resolve_ ? resolve_(path) : path; }

bool UserTools::ProgramFound(const std::string& command) const {
  return plat::FileExists(Resolve(ToolProgramPath(command)));
}

// A row with an empty title is free. When all rows are in use the tool is dropped without a
// message.
void UserTools::AddUserTool(const std::string& title, int placement, const std::string& command) {
  for (TUserTool& t : tools_)
    if (t.title.empty()) {
      t = {title, command, placement, ProgramFound(command)};
      return;
    }
}

void UserTools::LoadUserTools(plat::IniFile& ini, const std::string& icd, const std::string& brevan) {
  // The rows must be emptied first, as AddUserTool looks for free ones and would otherwise add to
  // the old tools.
  tools_ = {};
  // Without a stored first title, ICD and BREVAN are entered as defaults, each on the tools and
  // the program menu.
  if (!ini.SectionExists("usertools") || !ini.ValueExists("usertools", "title1")) {
    for (const auto& [title, program] : {std::pair{"ICD", icd}, std::pair{"BREVAN", brevan}})
      for (int placement : {kToolsMenu, kProgramMenu})
        AddUserTool(title, placement, "\"" + program + "\" \"-T%H\" \"%D\"");
  }
  // Stored tools go to the next free row, so a gap in the numbering closes on loading and a tool's
  // number may change.
  for (int n = 1; n <= kToolCount; ++n) {
    const std::string key = std::to_string(n);
    const std::string title = ini.ReadString("usertools", "title" + key);
    if (!title.empty())
      AddUserTool(title, int(ini.ReadInteger("usertools", "type" + key, 0)),
                  DecodeToolCommand(ini.ReadString("usertools", "command" + key)));
  }
  // Tools from the older sections are added last, to the rows still free. A section is erased once
  // read, so that its tool is not added again at the next load.
  int index = 0;
  for (const char* section : kOldSections) {
    const int placement = index++ < 2 ? kProgramMenu : kDebugMenu;
    if (!ini.SectionExists(section)) continue;
    if (const std::string name = ini.ReadString(section, "name"); !name.empty())
      AddUserTool(name, placement, DecodeToolCommand(ini.ReadString(section, "command")));
    ini.EraseSection(section);
  }
  BuildSlots();
}

void UserTools::SaveUserTools(plat::IniFile& ini) {
  // Empty rows are written too, which overwrites the stored entry of a tool that has been removed.
  for (int n = 1; n <= kToolCount; ++n) {
    TUserTool& t = Tool(n);
    const std::string key = std::to_string(n);
    ini.WriteString("usertools", "title" + key, t.title);
    ini.WriteInteger("usertools", "type" + key, t.placement);
    ini.WriteString("usertools", "command" + key, EncodeToolCommand(t.command));
    // The flag is refreshed here because the command may have been edited since the last check.
    t.programExists = !t.title.empty() && ProgramFound(t.command);
  }
  for (const char* section : kOldSections)
    if (ini.SectionExists(section)) ini.EraseSection(section);
  BuildSlots();
}

// Placements 1 to 4 own five slots each: placement 2 starts at index 5 and ends at 9. A sixth tool
// of the same menu gets no slot, and event placements are skipped. Slots hold tool numbers from 1,
// with 0 for empty.
void UserTools::BuildSlots() {
  slots_ = {};
  for (int n = 1; n <= kToolCount; ++n) {
    const TUserTool& t = Tool(n);
    if (t.title.empty() || t.placement < kToolsMenu || t.placement > kRightClick) continue;
    const int first = (t.placement - 1) * 5;
    for (int s = first; s < first + 5; ++s)
      if (slots_[size_t(s)] == 0) {
        slots_[size_t(s)] = n;
        break;
      }
  }
}

bool UserTools::IsUserToolAssigned(int slot) const {
  const int n = SlotTool(slot);
  // Tool numbers start at 1 and the array at 0, hence n - 1. A tool whose program was not found
  // counts as not assigned.
  return n > 0 && tools_[size_t(n - 1)].programExists;
}

std::string UserTools::Hint(int slot) const {
  const int n = SlotTool(slot);
  if (n == 0) return "";
  const TUserTool& t = tools_[size_t(n - 1)];
  return (t.placement == kProgramMenu ? "Program with " : t.placement == kDebugMenu ? "Debug with " : "") + t.title;
}

// Codes from 1 to kSlotCount name a menu slot and give at most one tool. Codes 21 to 24 are events
// and map to placements 5 to 8, so 23 runs all "Before Build" tools in table order. The pointers
// lead into tools_, so reloading the table changes what they show.
std::vector<const TUserTool*> UserTools::ToolsToRun(int code) const {
  std::vector<const TUserTool*> run;
  if (code >= 1 && code <= kSlotCount) {
    if (const int n = SlotTool(code); n > 0) run.push_back(&tools_[size_t(n - 1)]);
  } else if (code >= 21 && code <= 24) {
    for (const TUserTool& t : tools_)
      if (!t.command.empty() && t.placement == code - 16) run.push_back(&t);
  }
  return run;
}

bool UserTools::PlanToolCommand(const std::string& title, const std::string& command, const ToolContext& context,
                                ToolLaunch& launch, std::string& error) const {
  const std::string c = plat::Trim(command);
  // An odd number of quotes would leave the ends of the program and its arguments unclear.
  if (std::count(c.begin(), c.end(), '"') % 2 != 0) {
    error = "Unbalanced quotes in the command: " + command;
    return false;
  }
  const std::string program = ToolProgramPath(c);
  // A quoted program takes two more characters than its path, the quotes themselves, so these are
  // skipped as well.
  const std::string rest = c.substr(std::min(c.size(), program.size() + (c.starts_with('"') ? 2 : 0)));
  launch.program = Resolve(program);
  if (!plat::FileExists(launch.program)) {
    error = "Cannot find program: " + program;
    return false;
  }
  launch.args.clear();
  // The macros stand for files of a project, so without one the program is planned with no
  // arguments at all.
  if (context.projectBase.empty()) return true;
  // Splitting comes before the macros are filled in, so a path with blanks stays a single
  // argument.
  launch.args = plat::SplitCommandLine(rest);
  const bool mplab = FindIgnoringCase(title, "MPLAB") != std::string::npos;
  // ".mcp" finds the ".MCP" that the hand-off writes, because ProjectFileOf ignores case. If no
  // such file exists, %P becomes empty.
  const std::string projectFile =
      context.projectBase + (mplab && FindIgnoringCase(command, "DLLS") != std::string::npos ? ".mcp" : ".pjt");
  const std::pair<const char*, std::string> macros[] = {
      {"%P", ProjectFileOf(projectFile)},
      {"%C", context.projectBase + ".cod"},
      {"%H", context.hexFile},
      {"%F", context.editorFile},
      {"%O", context.projectDir},
      {"%D", BasePartNumber(context.hexFile, program)}};
  // Each macro is replaced once, in the first argument that contains it; later occurrences stay as
  // they are. Upper and lower case both match, so "-T%h" also receives the HEX file.
  for (const auto& [macro, value] : macros)
    for (std::string& arg : launch.args)
      if (const size_t at = FindIgnoringCase(arg, macro); at != std::string::npos) {
        arg.replace(at, 2, value);
        break;
      }
  return true;
}

}  // namespace tools
