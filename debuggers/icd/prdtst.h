#pragma once
// The "Production Test" window without its widgets: a new unit's eight
// fixture tests run by the driver, and its board revision read and set.
// Which unit kind it is follows the connection: a unit on a serial port is
// tested with its kind bits alone, a USB unit with its whole revision byte.
#include <cstdint>
#include <functional>
#include <string>

namespace icd {

class TDriverLibraries;

// The kind's name for the top three bits of a revision byte.
std::string UnitKindName(uint8_t revision);

class TprdTst {
 public:
  // `icdType`: the main window's model text; `portName`: the connection's
  // port ("COM3", "USB#...").
  TprdTst(TDriverLibraries& drivers, std::string icdType, std::string portName);

  void FormShow() { GetClick(); }
  void GetClick();
  void SetClick();
  void TestClick();

  int Revision() const { return spin_; }
  void SetRevision(int value) { spin_ = value < 0 ? 0 : value > 31 ? 31 : value; }
  const std::string& KindText() const { return kind_; }
  const std::string& Memo() const { return memo_; }
  bool ControlsEnabled() const { return enabled_; }
  std::function<void()> changed;

 private:
  void ShowKind();
  void TestSequence(bool wholeRevision);
  void Changed();

  TDriverLibraries& drivers_;
  std::string icdType_, portName_;
  int spin_ = 0;
  std::string kind_, memo_;
  bool enabled_ = true;
};

}  // namespace icd
