/*
 * Gathers helpers for paths, child processes, timed waits, version texts and dialogs. Two
 * file-wide pointers, one to the interface hooks and one to the message box provider, connect this
 * code to whatever window layer is installed; both start at built-in defaults and return to them
 * when set to null, so they can be used without a check. The waiting functions pump events through
 * the hooks. The question functions pass a copy of the caller's value to the provider and write it
 * back only after a confirmed answer.
 */
#include "utility.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "kx_chipr.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace kx {

namespace {

UiHooks defaultHooks;
UiHooks* hooks = &defaultHooks;

class StderrMessageBox : public MessageBoxProvider {
 public:
  int Show(const std::string& message, const std::string& caption, MessageButtons) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
    // Nobody can answer on stderr, so the result is the code for "anything else", not a Yes or an
    // OK.
    return 4;
  }
  void ShowError(const std::string& message) override { std::fprintf(stderr, "Error: %s\n", message.c_str()); }
};

StderrMessageBox stderrBox;
MessageBoxProvider* provider = &stderrBox;

// The marker that starts a version block, kept scrambled here so that the
// code that searches for it does not itself contain it.
std::string VersionMarker() {
  const unsigned char hidden[] = {0x01 ^ 0x5A, 'S' ^ 0x5A, 'U' ^ 0x5A, 'I' ^ 0x5A, 'T' ^ 0x5A,
                                  'E' ^ 0x5A,  'V' ^ 0x5A, 'E' ^ 0x5A, 'R' ^ 0x5A, 0x01 ^ 0x5A};
  std::string m;
  // A second XOR with the same value restores each byte; the result has to match the prefix that
  // SUITE_VERSION_BLOCK writes, or no block is found.
  for (unsigned char c : hidden) m += static_cast<char>(c ^ 0x5A);
  return m;
}

}  // namespace

// The pointer is kept and not owned, so the hooks must outlive their use here.
void SetUiHooks(UiHooks* h) { hooks = h ? h : &defaultHooks; }
UiHooks& GetUiHooks() { return *hooks; }

std::string GetShellAppDataFolder() { return plat::WithoutTrailingSlash(plat::UserConfigHome()); }

void SwapIntegers(int32_t& a, int32_t& b) { std::swap(a, b); }

std::string ApplyRelativePath(std::string_view baseIn, std::string_view nameIn) {
  std::string base = plat::ToInternalPath(baseIn);
  std::string name = plat::ToInternalPath(nameIn);
  if (base.empty()) base = plat::CurrentDirectory();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Each "../" removed from the name also takes the last folder off the base: "/a/b/" with
  // "../c/d.txt" becomes "/a" and "c/d.txt", giving "/a/c/d.txt". Once the base has no slash left,
  // a further "../" is simply dropped.
  for (size_t at; (at = name.find("../")) != std::string::npos;) {
    name.erase(at, 3);
    size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base.erase(slash);
  }
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  return base + "/" + name;
}

std::string ResolveFileName(std::string_view base, std::string_view name) {
  std::string result = plat::HasRootPart(name) ? plat::ToInternalPath(name) : ApplyRelativePath(base, name);
  std::string folder = plat::FolderOf(result);
  if (folder.empty()) return result;
  return plat::WithTrailingSlash(plat::FullPath(folder)) + plat::NameOf(plat::ToInternalPath(name));
}

int RunAndWait(const std::string& program, const std::string& arguments, bool wait) {
  UiHooks& ui = GetUiHooks();
  ui.CancelHint();
  // Events are still pumped below, so the application is disabled to keep the user from working in
  // it meanwhile; it is enabled again even when the start fails.
  ui.SetApplicationEnabled(false);
  plat::Process process;
  int result = -1;
  if (process.Start(program, plat::SplitCommandLine(arguments))) {
    plat::Clock& clock = plat::GetClock();
    clock.SleepMs(500);
    bool running;
    // The body runs once even without `wait`, so a program that ends within the first half second
    // still yields its exit code.
    do {
      running = process.Running();
      ui.SendMainFormToBack();
      ui.ProcessMessages();
      if (running) clock.SleepMs(500);
    } while (wait && running);
    if (!running) result = process.ExitCode();
  }
  ui.SetApplicationEnabled(true);
  return result;
}

void DelaySeconds(double seconds) {
  plat::Clock& clock = plat::GetClock();
  const uint64_t start = clock.NowMs();
  const uint64_t span = seconds > 0 ? static_cast<uint64_t>(seconds * 1000.0) : 0;
  while (true) {
    // Pumped before the time is tested, so even a zero or negative delay handles pending events
    // once.
    GetUiHooks().ProcessMessages();
    uint64_t elapsed = clock.NowMs() - start;
    if (elapsed >= span) return;
    // The last sleep is cut to what remains: with 25 ms left it sleeps about 10, 10 and 5.
    clock.SleepMs(std::min<uint64_t>(10, span - elapsed));
  }
}

void GetFileVersionText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    text = "???";
    return;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string marker = VersionMarker();
  std::map<std::string, std::string> blocks;
  for (size_t at = data.find(marker); at != std::string::npos; at = data.find(marker, at + 1)) {
    size_t idStart = at + marker.size();
    size_t sep = data.find('\x01', idStart);
    // The block id must be exactly eight characters; a marker followed by anything else is skipped
    // and the search goes on.
    if (sep == std::string::npos || sep - idStart != 8) continue;
    size_t end = data.find('\0', sep + 1);
    if (end == std::string::npos) continue;
    // `emplace` keeps the first block when an id occurs twice.
    blocks.emplace(data.substr(idStart, 8), data.substr(sep + 1, end - sep - 1));
  }
  if (blocks.empty()) {
    text = "???";
    return;
  }
  // The order sets the preference: 040904E4 wins when both are present.
  for (const char* id : {"040904E4", "04090000"}) {
    auto it = blocks.find(id);
    if (it == blocks.end()) continue;
    const std::string& v = it->second;
    size_t first = v.find('.');
    size_t second = first == std::string::npos ? first : v.find('.', first + 1);
    text = second == std::string::npos ? v : v.substr(0, second);
    return;
  }
  if (auto it = blocks.find("040904B0"); it != blocks.end()) text = it->second;
}

std::string GetExeVersionText() {
  // Set beforehand because the call leaves the text alone when none of the ids it looks for is
  // present.
  std::string text = "???";
  GetFileVersionText(plat::ExecutablePath(), text);
  return text;
}

std::string SelectedRowsText(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& selected) {
  std::string out;
  bool any = false;
  for (size_t r = 0; r < rows.size(); ++r) {
    // Rows beyond the end of `selected` count as not selected.
    if (r >= selected.size() || !selected[r]) continue;
    // A flag, not a test for empty output, so that a selected first row of blank cells still gets
    // its line break.
    if (any) out += "\r\n";
    any = true;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (c) out += '\t';
      out += plat::Trim(rows[r][c]);
    }
  }
  return out;
}

MessageButtons ButtonsForSet(uint8_t set) {
  if ((set & 3) == 3) return MessageButtons::OkCancel;
  if (set & 1) return MessageButtons::Ok;
  // Must come before the test for 12, because 14 contains those bits. So 14 gives Yes, No and
  // Cancel, 12 gives Yes and No, and 28 (12 + 16) makes No the default. A set that matches
  // nothing, such as 0 or 2, falls through to OK.
  if ((set & 14) == 14) return MessageButtons::YesNoCancel;
  if ((set & 12) == 12) return (set & 16) ? MessageButtons::YesNoDefaultNo : MessageButtons::YesNo;
  return MessageButtons::Ok;
}

void SetMessageBoxProvider(MessageBoxProvider* p) { provider = p ? p : &stderrBox; }
MessageBoxProvider& GetMessageBoxProvider() { return *provider; }

int ShowXMessageBox(const std::string& message, const std::string& caption, uint8_t buttonSet) {
  int answer = provider->Show(message, caption, ButtonsForSet(buttonSet));
  // Codes outside 0 to 4 from a provider become 4, so callers need not handle others.
  return (answer >= 0 && answer <= 4) ? answer : 4;
}

void ShowErrorDialog(const std::string& message) { provider->ShowError(message); }

bool DeviceDatabaseUsable() {
  const std::string problem = DeviceDatabaseProblem(DEVICE_DATABASE_PATH());
  if (!problem.empty()) ShowErrorDialog(problem);
  return problem.empty();
}

bool InputTextBox(const std::string& prompt, const std::string& caption, std::string& text, uint32_t helpContext) {
  // The provider edits a copy, so text it changed before a cancel does not reach the caller.
  std::string answer = text;
  if (!(helpContext ? provider->InputTextWithHelp(prompt, caption, answer, helpContext)
                    : provider->InputText(prompt, caption, answer)))
    return false;
  text = answer;
  return true;
}

bool InputNumberBox(const std::string& prompt, const std::string& caption, double& value) {
  double answer = value;
  if (!provider->InputNumber(prompt, caption, answer)) return false;
  value = answer;
  return true;
}

bool AskFileName(const FileDialogRequest& request, std::string& path) {
  std::string answer = request.fileName;
  // An empty name counts as cancelled even when the provider reports success.
  if (!provider->ChooseFileName(request, answer) || answer.empty()) return false;
  path = answer;
  return true;
}

bool MessageBoxProvider::ChooseFileNames(const FileDialogRequest& request, std::vector<std::string>& paths, int&) {
  std::string path = request.fileName;
  if (!ChooseFileName(request, path)) return false;
  paths = {path};
  return true;
}

bool AskFileNames(const FileDialogRequest& request, std::vector<std::string>& paths, int& filterIndex) {
  std::vector<std::string> chosen;
  int index = filterIndex;
  if (!provider->ChooseFileNames(request, chosen, index)) return false;
  // Empty names go first, so a choice made up of nothing else also counts as cancelled.
  std::erase(chosen, std::string());
  if (chosen.empty()) return false;
  paths = std::move(chosen);
  filterIndex = index;
  return true;
}

}  // namespace kx
