#pragma once
// The main window "ICD Control Program" without its widgets: the connection
// step every run goes through, the controls enabled by the unit's firmware,
// the five status panels, the picture's message, the busy and idle flags,
// the recent files, the button handlers and the window's settings. The Qt
// window shows this state and hands the user's clicks and keys to it.
#include <functional>
#include <string>

#include "mrulist.h"
#include "targetstate.h"

namespace icd {

class TDriverLibraries;
class TConnectionSearch;

// The controls placed directly on the window, in the form's order.
enum class Control {
  downloadtotarget,
  SpeedButton1,
  downloadnewfirmware,
  configureserialport,
  testtarget,
  testicd,
  runprogram,
  rbtargettype,
  BitBtn1,
  Button1,
  Count
};

// The keyboard actions: F7, F2, F1, F5, F9 and Shift+Alt+Backspace.
enum class KeyAction { Download, Run, Help, TargetTest, DownloadLast, ProductionTest };

// The status bar's panels.
enum class Panel { Status, ProgramMode, EraseMode, ICDType, COMM, Count };

// What other parts of the program provide to the window.
struct TControlWindowHooks {
  // In place of the download (tests of the window alone).
  std::function<bool(const std::string& file)> downloadFile;
  std::function<void()> updateFirmware;
  std::function<void()> showAdvanced;
  std::function<void()> showProductionTest;
  std::function<void()> editPictureSettings;
  // The window closes (which ends the program).
  std::function<void()> closeWindow;
  // Something the window shows changed.
  std::function<void()> changed;
};

// The ICDType text: the firmware text and " Rev #" + the revision (when it
// was read), with "VIX" (any case) turned into "VIX " + the model of the
// revision's top three bits (not for the production programmer), then the
// supported families.
std::string IcdTypeText(const std::string& firmwareText, bool revisionRead, uint8_t revision, bool production,
                        uint8_t families);
// The tesk.ini section of the target state for a port: "RAZ-AZERID" for
// "COM..." ports, else "VOZ-UZA".
std::string PortKindSection(const std::string& portName);

class TControlWindow : public ITargetStateListener {
 public:
  static constexpr const char* kDefaultMessage = "Targets Supported: %t";
  static constexpr int kMessageX = 215, kMessageY = 30;

  TControlWindow(TDriverLibraries& drivers, TTargetState& state, TConnectionSearch& search);
  TControlWindowHooks hooks;
  // The start-up's port request ("+S", "+U").
  std::string portSpec;
  // A batch run's device argument: when it names a part, the target's part.
  std::string batchDeviceArgument;

  // FormCreate: caption, the open dialog's folder, the recent files.
  void FormCreate();
  // Connects through the connection search (with portSpec, or asking for
  // the kind first) and shows what it found; false when not connected.
  bool Connect(bool useCommandLinePort);
  // Connect, and when no connection came about the window closes (its busy
  // flag cleared first so that it may).
  bool ConnectOrClose(bool useCommandLinePort);
  bool DownloadFile(const std::string& file);
  void DisableControls();
  void EnableControls(bool showReloadHint);
  void SaveTargetState();
  // FormCloseQuery and FormClose.
  bool CanClose() const { return !busy_; }
  void FormClose();

  // The controls' handlers.
  void DownloadToTargetClick();
  void DownloadLast();
  void DownloadRecent(const std::string& file);
  void DownloadNewFirmwareClick();
  void ConfigureSerialPortClick();
  void TestTargetClick();
  void TestIcdClick();
  void RunProgramClick();
  void TargetTypeClick(int item);
  void HelpClick();
  void AdvancedClick();
  void ProductionTestExecute();
  void ConfigureClick();
  // A keyboard action runs its handler only while the window is idle;
  // false when it was swallowed.
  bool RunKeyAction(KeyAction action);
  // The window moved on the screen.
  void Moved(int left, int top);

  // What the window shows.
  const std::string& Caption() const { return caption_; }
  const std::string& PanelText(Panel panel) const { return panels_[int(panel)]; }
  void SetPanel(Panel panel, const std::string& text);
  const std::string& TargetsSupported() const { return targetsSupported_; }
  void SetTargetsSupported(const std::string& value);
  const std::string& MessageLabel() const { return fwlabel_; }
  bool MessageVisible() const { return state_.MessageVisible(); }
  int MessageX() const { return state_.MessageX(); }
  int MessageY() const { return state_.MessageY(); }
  // The picture file shown (the last one that existed).
  const std::string& Picture() const { return picture_; }
  bool Enabled(Control control) const { return enabled_[int(control)]; }
  const char* RunProgramCaption() const { return running_ ? "Stop Program" : "Run Program"; }
  int TargetTypeItem() const { return state_.TargetType() == 1 ? 1 : 0; }
  const TMRUList& RecentFiles() const { return recent_; }
  const std::string& LastFile() const { return lastFile_; }
  bool Busy() const { return busy_; }
  bool Idle() const { return idle_; }
  int Left() const { return left_; }
  int Top() const { return top_; }

  // Target state listener.
  void RunningChanged(bool running) override;
  void LoadSettings(plat::IniFile& settings, const std::string& section) override;
  void SaveSettings(plat::IniFile& settings, const std::string& section) override;
  void ModeOptionsChanged() override;
  void PictureOptionsChanged() override;
  void TargetTypeChanged() override;

 private:
  template <typename F>
  void Operation(F&& work);
  bool Download(const std::string& file);
  void TestTarget(bool reportResult);
  bool SetJSeries(bool on);
  void Changed();

  TDriverLibraries& drivers_;
  TTargetState& state_;
  TConnectionSearch& search_;
  std::string caption_;
  std::string panels_[int(Panel::Count)];
  std::string targetsSupported_;
  std::string fwlabel_;
  std::string picture_;
  bool enabled_[int(Control::Count)] = {};
  bool running_ = false;
  TMRUList recent_;
  std::string lastFile_;
  // OpenDialog1: its folder and current file name.
  std::string dialogFolder_;
  std::string dialogFile_;
  bool busy_ = false;
  bool idle_ = true;
  int left_ = 208, top_ = 114;
};

}  // namespace icd
