#pragma once
// Small operations the suite's programs share: file-name resolution,
// running another program, timed waits, version texts of our binaries and
// the message box.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// What the window layer provides; without it nothing is pumped and message
// boxes go to stderr (see MessageBoxProvider).
class UiHooks {
 public:
  virtual ~UiHooks() = default;
  virtual void ProcessMessages() {}
  virtual void SetApplicationEnabled(bool) {}
  virtual void CancelHint() {}
  virtual void SendMainFormToBack() {}
};
void SetUiHooks(UiHooks* hooks);
UiHooks& GetUiHooks();

std::string GetShellAppDataFolder();
void SwapIntegers(int32_t& a, int32_t& b);

// Applies every "../" of `name` to `base` (the current folder when empty).
std::string ApplyRelativePath(std::string_view base, std::string_view name);
// An absolute name stays; otherwise ApplyRelativePath. The folder part is
// then made full, followed by the file name of `name`.
std::string ResolveFileName(std::string_view base, std::string_view name);

// Starts `program` with `arguments` (split like a Windows command line) and,
// with `wait`, polls every 500 ms until it ends while the interface stays
// alive. Returns the exit code, or -1 when it did not start or still runs.
int RunAndWait(const std::string& program, const std::string& arguments, bool wait);
void DelaySeconds(double seconds);

// "FileVersion" of one of our binaries (embedded with SUITE_VERSION_BLOCK):
// the 040904E4 or 04090000 block cut before its second '.', else the
// 040904B0 block whole; "???" when the file has no version block; `text`
// unchanged when it has blocks but none of these three.
void GetFileVersionText(const std::string& path, std::string& text);
// GetFileVersionText of the running program's own file ("???" without a
// version block).
std::string GetExeVersionText();

// Selected rows of a multi-column list joined by CR LF, cells trimmed and
// joined by TAB; empty when no row is selected.
std::string SelectedRowsText(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& selected);

// Message boxes. Button set: 1 OK, 2 Cancel, 4 No, 8 Yes; 16 added to Yes
// and No makes No the default button (Enter answers No).
// Answers: 0 OK, 1 Cancel, 2 No, 3 Yes, 4 anything else.
enum class MessageButtons { Ok, OkCancel, YesNoCancel, YesNo, YesNoDefaultNo };
MessageButtons ButtonsForSet(uint8_t buttonSet);
// What a file dialog offers: `filter` is "Caption|*.ext|Caption|*.ext".
struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string filter;
  std::string fileName;  // proposed name or path
};
class MessageBoxProvider {
 public:
  virtual ~MessageBoxProvider() = default;
  // Returns the answer code.
  virtual int Show(const std::string& message, const std::string& caption, MessageButtons buttons) = 0;
  virtual void ShowError(const std::string& message) = 0;
  // Text and number input and file names; false when cancelled (the
  // provider without a window cancels every one).
  virtual bool InputText(const std::string& /*prompt*/, const std::string& /*caption*/, std::string& /*text*/) { return false; }
  // The same with a Help button showing help context `helpContext`; by
  // default the question alone.
  virtual bool InputTextWithHelp(const std::string& prompt, const std::string& caption, std::string& text,
                                 uint32_t /*helpContext*/) {
    return InputText(prompt, caption, text);
  }
  virtual bool InputNumber(const std::string& /*prompt*/, const std::string& /*caption*/, double& /*value*/) { return false; }
  virtual bool ChooseFileName(const FileDialogRequest& /*request*/, std::string& /*path*/) { return false; }
  // An open dialog that allows several files: `paths` receive the chosen
  // files, `filterIndex` (1-based) holds the filter to show first and
  // receives the one selected at OK. By default one file through
  // ChooseFileName, the filter unchanged.
  virtual bool ChooseFileNames(const FileDialogRequest& request, std::vector<std::string>& paths, int& filterIndex);
};
void SetMessageBoxProvider(MessageBoxProvider* provider);  // nullptr: stderr
// The provider installed now (the stderr one when none is).
MessageBoxProvider& GetMessageBoxProvider();
int ShowXMessageBox(const std::string& message, const std::string& caption, uint8_t buttonSet);
void ShowErrorDialog(const std::string& message);
// Runs the check of the device database in use before a program lists or
// looks up its parts; when the file fails it, shows the check's message
// (naming the file) as an error and returns false.
bool DeviceDatabaseUsable();
// `text`/`value`/`path` hold the proposal and receive the answer; false when
// the user cancelled (they are then unchanged). A text question with a
// help context offers the help of that context.
bool InputTextBox(const std::string& prompt, const std::string& caption, std::string& text, uint32_t helpContext = 0);
bool InputNumberBox(const std::string& prompt, const std::string& caption, double& value);
bool AskFileName(const FileDialogRequest& request, std::string& path);
// Several files in one open dialog; false when cancelled or nothing was
// chosen (`paths` and `filterIndex` are then unchanged).
bool AskFileNames(const FileDialogRequest& request, std::vector<std::string>& paths, int& filterIndex);

}  // namespace kx

// Embeds a version block into a program or library of the suite.
#define SUITE_VERSION_BLOCK(block, version)                                     \
  extern "C" __attribute__((used, visibility("hidden"))) const char             \
      suite_version_block_##block[] = "\x01SUITEVER\x01" #block "\x01" version;
