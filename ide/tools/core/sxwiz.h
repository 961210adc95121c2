#pragma once
// The IDE's project wizard for the SX parts: the "New project" dialog's
// pages as plain state (one field per control), the routines that fill
// and refresh them, the I/O pin table with its automatic assignment, and
// the code each page contributes to the new project's .c and .h files.
// The window (sxwiz_dialog) only shows this state and writes the user's
// input back.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kx_chipr.h"
#include "twiz_drivers.h"
#include "wiz_controls.h"

namespace tools {

using wiz::CheckControl;
using wiz::CheckListControl;
using wiz::ComboControl;

constexpr const char* kSxWizardCaption = "New project";

// The pin's I/O type: the items of the pin table's list cell, in order.
enum SxIoType : int { kSxTtlInput, kSxCmosInput, kSxStInput, kSxOutput, kSxInOut, kSxNotUsed };
extern const char* const kSxIoTypeNames[6];
constexpr size_t kSxIdentifierWidth = 150;
constexpr int kSxKeepType = 255;

struct TSxPinRow {
  std::string name;         // "A0" .. "E7"
  int ioType = kSxTtlInput;
  bool pullUp = false;
  std::string identifiers;  // "PIN_A0,TX,(RS232_XMIT)"
  bool assigned = false;    // taken by a peripheral or a driver
};

// The part's pins, port A bit 0 to port E bit 7, only those that exist.
class SxPinTable {
 public:
  // Rows from the five port masks (A .. E): default names, "TTL Input".
  void Rebuild(const std::array<uint8_t, 5>& masks);
  const std::vector<TSxPinRow>& Rows() const { return rows_; }
  std::vector<TSxPinRow>& Rows() { return rows_; }
  std::vector<std::string> Names() const;
  int Find(std::string_view pin) const;  // -1 when the part lacks it
  // Tags the pin with "(" + function + ")" and sets its type, unless it
  // already carries that tag.
  void AssignPinFunction(std::string_view pin, std::string_view function, int ioType);
  // Adds an identifier; `ioType` kSxKeepType (or any type outside the six)
  // keeps the pin's type.
  void AssignDriverPin(std::string_view pin, std::string_view identifier, int ioType, bool assigned);
  // The first free pin that fits `kind` (4: an "Input/Output" pin; 0, 1,
  // 2: an input pin, which becomes "ST Input" unless its type is `kind`);
  // when none fits, the message "Can not allocate all pins" and the first pin.
  std::string FindFreePin(int kind);
  // The pin's identifiers up to the first comma; empty for a missing pin.
  std::string PinIdentifier(std::string_view pin) const;

 private:
  std::vector<TSxPinRow> rows_;
};

// Times in tenths of a microsecond or of a nanosecond, as the pages show
// them ("102 us", ".4 us", "3.2 ms").
std::string FormatTenthMicros(int64_t tenths);
std::string FormatTenthNanos(int64_t tenths);
// The frequency of an internal oscillator's fuse name ("INT4MHZ" -> "4 Mhz").
std::string InternalOscText(std::string_view name);

// The Timer 1 or Timer 2 group of the "Other" page.
struct SxTimerGroup {
  ComboControl mode{{"Timer", "PWM", "Capt/Comp"}, 0};
  bool sourceVisible = true;  // "Source": "External" and the prescale list
  CheckControl external;
  ComboControl prescale{{"None", "/ 2", "/ 4", "/ 8", "/ 16", "/ 32", "/ 64", "/ 128"}, -1};
  bool compareVisible = false;
  long long compare1 = 0, compare2 = 0;
  CheckControl output;  // "Output "
  ComboControl edge{{"Falling", "Rising"}, 1};
  bool goalVisible = false;
  long long goalFrequency = 1000000, goalDuty = 50;
  std::array<std::string, 3> descriptions;
  int Prescaler() const { return 1 << (prescale.index > 0 ? prescale.index : 0); }
};

// The external-interrupt boxes of one port B pin.
struct SxPinInterrupt {
  CheckControl on, fallingEdge;
};

// Every control of the dialog that the routines read or change.
struct SxWizardState {
  // "General"
  std::string MAIN_NAME;
  ComboControl NP_DEVICE;  // sorted part names
  long long np_clock = 20000000;
  ComboControl osc;
  CheckControl enable16, delaywdt;
  // "Communications"
  CheckControl NP_RS232{true};
  long long np_rs232_b = 9600;
  ComboControl NP_rs232p{{"None", "Even", "Odd"}, 0};
  ComboControl np_rs232_x, np_rs232_r;
  bool rs232FieldsEnabled = true;
  CheckControl NP_I2C;
  ComboControl np_I2C_sda, np_I2C_scl;
  // "Timers"
  ComboControl wdt{{"Not used", "18 ms", "36 ms", "72 ms", "144 ms", "288 ms", "576 ms", "1152 ms", "2304 ms"}, 0};
  ComboControl t0source{{"Internal", "External"}, 0};
  ComboControl resolution{std::vector<std::string>(9), 1};  // res1 .. res256, captions are tick times
  long long frequency0 = 0;
  bool frequency0Enabled = false;
  std::string overflow0;
  // "Other"
  int comparatorMode = 0;
  std::string c1x, c1y, c1z;
  bool timerGroupsVisible = false;  // t1_box and t2_box
  SxTimerGroup timer1, timer2;
  bool calculatorGuard = false;
  // "Interrupts"
  CheckControl intrb;  // "One ISR for any of the following:"
  std::array<SxPinInterrupt, 8> intrbn;
  CheckControl intrtcc, intt1, intt1capt, intt1comp, intt2, intt2capt, intt2comp;
  // "Drivers"
  wiz::DriverTable drivers;
  CheckListControl driverlist;
  // "I/O Pins"
  SxPinTable pins;
  // The chosen part (a copy of its record), read by update_general_page.
  kx::TChipRecord part;
  bool HasTimer1() const { return part.U8(kx::chip::kTimer1) != 0; }
};

// The pages' captions in the notebook's order (also the tab set's tabs).
extern const std::array<const char*, 7> kSxPageCaptions;

// The dialog's routines on its state.
class SxWizard {
 public:
  SxWizardState s;

  // Fills the part list from the S-family device file, the driver list
  // from `driversFile`, and the defaults; a driver list cut at its 101st
  // line reports that.
  void FormCreate(const std::string& driversFile);
  // Reads the chosen part; a part not in the database changes nothing.
  void update_general_page();
  void oscClick();
  // The update routine of the page just shown, chosen by its caption.
  void NotebookPageChanged(std::string_view caption);
  void update_communications_page();
  void update_timers_page();
  void update_other_page();
  void update_interrupts_page();
  void update_iopins_page();
  void t1boxClick() { RunTimerCalculator(s.timer1, 1); }
  void t2boxClick() { RunTimerCalculator(s.timer2, 2); }
  void SpinButton1UpClick();
  void SpinButton1DownClick();

  // Section 1 (header), 2 (main file before main()) or 3 (inside main())
  // of the page with this caption; lines end with CR LF.
  std::string PageCode(int section, std::string_view caption);
  // What "View Code" shows for the page: each non-empty section under its heading.
  std::string ViewCode(std::string_view caption);
  // The new files' texts; `headerFile` is named by the main file's include line.
  std::string MainFileText(const std::string& headerFile);
  std::string HeaderFileText();

 private:
  void RunTimerCalculator(SxTimerGroup& t, int number);
  void SetComparatorLabels();
  void AssignTimerPins(const SxTimerGroup& t, int number);
  void AssignDriverNeeds();
};

// Index of the checked item of a radio group; none checked: checks the first.
int GetCheckedRadioIndex(ComboControl& group);

// The main file's name as the save dialog returned it: ".c" added when the
// file name (not its folder) has no extension.
std::string SxMainFileName(const std::string& chosen);
// The header beside the main file: only the file's extension becomes ".h".
std::string SxHeaderFileName(const std::string& mainFile);
// Writes `text` into `out` line by line, each line ended with CR LF: the
// text is cut at each CR, the LF after it dropped, and a last piece without
// CR is a line too.
void WriteTextLines(std::string& out, std::string_view text);
// Writes both files of the project, each through a temporary file renamed
// over it; false with `error` (naming the file) when one cannot be written.
bool WriteSxProjectFiles(SxWizard& wizard, const std::string& mainFile, const std::string& headerFile,
                         std::string& error);

}  // namespace tools
