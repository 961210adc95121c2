#pragma once
// The target troubleshooting wizard without its window: six pages of
// hardware checks of the connection between the debugger unit and the
// target (guidelines, supply voltage, part support, programming voltage,
// device ID, clock and data signals), driving the unit through a small
// driver interface that both the IDE's driver binding and the control
// program's serve.
//
// The chosen part, its record, the read mode and the stop flag of the signal
// loop outlive one opening of the wizard (TDiagnosticsMemory).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "advice.h"
#include "kx_chipr.h"

namespace targetdiag {

// The driver calls the wizard makes.
class ITargetDriver {
 public:
  virtual ~ITargetDriver() = default;
  // The target supply voltage (channel 0).
  virtual bool ReadVdd(uint8_t channel, double& volts, std::string& err) = 0;
  virtual bool SetProgrammingVoltage(bool on, std::string& err) = 0;
  virtual bool Set18FJChip(bool on, std::string& err) = 0;
  // One line per family bit asked: "PIC16=" and four hexadecimal digits ...
  virtual bool GetDeviceId(uint8_t families, std::string& text, std::string& err) = 0;
};

// What the wizard keeps between its openings.
struct TDiagnosticsMemory {
  std::string partName;
  kx::TChipRecord record;
  int readMode = 0;  // 1 14-bit, 2 PIC18, 4 dsPIC
  bool stopSignals = false;
};
TDiagnosticsMemory& DiagnosticsMemory();

class TTargetDiagnostics {
 public:
  static constexpr int kPageCount = 6;
  static const char* const kPageCaptions[kPageCount];
  // The heading label of a page, one text per line.
  static const std::vector<std::string>& Heading(int page);
  static const std::vector<std::string>& Recommendations();
  static constexpr const char* kVppCaption = "Click to generate VPP on the MCLR pin";
  static constexpr const char* kSignalCaption = "Click to generate signals on clock and data pins";
  static constexpr const char* kStopCaption = "Stop";

  // The part chooser for a set of families (bit i: family i); empty when
  // cancelled.
  using ChipChooser = std::function<std::string(uint8_t families)>;
  // Opens a picture with the desktop's handler.
  using PictureOpener = std::function<void(const std::string& fileName)>;
  TTargetDiagnostics(ITargetDriver& driver, ChipChooser chooser, PictureOpener openPicture);

  // The wizard opens at page 0 with its labels emptied.
  void Open();
  int Page() const { return page_; }
  void Next();
  void Back();
  // The page the user chose on the window's tabs (or with Next and Back).
  void ShowPage(int page);

  // ---- page 1 "VDD Check"
  void ReadVdd();
  std::string voltageLabel;
  std::vector<std::string> vddMemo;
  // ---- page 2 "Support Check"
  void CheckSupport();
  std::vector<std::string> supportMemo;
  // ---- page 3 "VPP Check" (a toggle by the caption)
  void ToggleVpp();
  std::string vppCaption = kVppCaption;
  bool vppEnabled = true;
  std::vector<std::string> vppMemo;
  // ---- page 4 "Device ID Check"
  void ReadDeviceId();
  std::string expectedIdLabel, readResult;
  bool readEnabled = false;
  std::vector<std::string> idMemo;
  // ---- page 5 "Signal Check" (a toggle by the caption; the second press
  // runs nested inside a read of the loop and ends it)
  void ToggleSignals();
  std::string signalCaption = kSignalCaption;
  std::vector<std::string> signalMemo;

  // The wizard closes: a running signal loop stops at its next read and a
  // programming voltage still on is turned off, so nothing the user started
  // goes on after the window.
  void Close();

  // Runs after every change the window shows (also inside the signal loop).
  std::function<void()> Changed;

 private:
  // The read of the current mode; false after the "ICD Error" box.
  bool ReadTargetDeviceId(std::string& text);
  void ShowPart();
  void Notify() {
    if (Changed) Changed();
  }

  ITargetDriver& driver_;
  ChipChooser chooser_;
  PictureOpener openPicture_;
  SupportContacts contacts_;
  int page_ = 0;
};

// The picture of valid clock and data signals, in the utility folder.
std::string SignalPictureFile();

}  // namespace targetdiag
