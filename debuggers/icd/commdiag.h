#pragma once
// "ICD Serial Tests": low-level checks of the serial link through
// DBG_SEND_LL_COMMAND of the current driver. A test never stops at a
// failure: each failing call adds the driver's text as one memo line, and
// the final text is added only when no line was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace icd {

class TDriverLibraries;

class TSerialTests {
 public:
  static constexpr int kMinPort = 1, kMaxPort = 99;
  static const std::vector<int> kBaudRates;

  explicit TSerialTests(TDriverLibraries& drivers);

  int Port() const { return port_; }
  void SetPort(int port);
  const std::vector<std::string>& Memo() const { return memo_; }
  bool Busy() const { return busy_; }
  bool ControlsEnabled() const { return controlsEnabled_; }
  // The memo's font is red for a moment at the end of a test.
  bool Red() const { return red_; }
  // Called after every change the window shows.
  std::function<void()> changed;

  void FormShow();   // takes the debugger's link over
  void FormHide();   // gives it back
  bool CanClose() const { return !busy_; }
  void PortTest();
  void ResetTest();
  void BaudRateTest();
  // Asks for a text file and writes the memo's lines into it.
  void SaveResults();

  // The code of a rate in the baud rate command; 255 for other rates.
  static uint8_t RateCode(int rate);
  std::string PortScript(int baud = 19200) const;

 private:
  void StartTest();
  void EndTest(const std::string& finalText);
  // One call; a failure adds `prefix` + the driver's text to the memo.
  bool Send(uint8_t kind, const std::string& script, std::string& response, const std::string& prefix = "");
  void BaudTest(int rate);
  void Add(const std::string& line);
  void Changed();

  TDriverLibraries& drivers_;
  int port_ = 1;
  std::vector<std::string> memo_;
  bool busy_ = false;
  bool controlsEnabled_ = true;
  bool red_ = false;
};

}  // namespace icd
