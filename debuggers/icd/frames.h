#pragma once
// The frames of the advanced window's panel without their widgets: the
// interface frames of the three families (MCLR voltages and square wave,
// the B6/B7 signal and single device-ID read, the target's Vdd) and the
// erase and verify frame. Each button runs between the window's
// BeginOperation and EndOperation; the signal tests keep their button
// enabled so that a second press stops them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sqwave.h"

namespace icd {

class TAdvancedCtrl;

class TFrame {
 public:
  explicit TFrame(TAdvancedCtrl& owner) : owner_(owner) {}
  virtual ~TFrame() = default;
  // The frame's label and its buttons' groups and captions, in order.
  virtual std::string Label() const = 0;
  virtual std::vector<std::pair<std::string, std::vector<std::string>>> Groups() const = 0;
  virtual void Click(int button) = 0;
  // A button is pressed down while its test runs.
  virtual bool Down(int /*button*/) const { return false; }

 protected:
  TAdvancedCtrl& owner_;
};

// TPic16I, TPic18I and TdsPicI.
struct TInterfaceFamily {
  const char* label;
  uint8_t idSet;         // DBG_GET_DEVICE_ID's family set
  const char* key;       // the answer's line
  uint8_t testFamily;    // the B6/B7 test's family
  bool vddFailureInBox;  // "Read Vdd" failure as an OK box (else the error dialog)
  const char* continuousCaption;
};
extern const TInterfaceFamily kPic16I, kPic18I, kdsPicI;

class TInterfaceFrame : public TFrame {
 public:
  enum Button { Vpp, Vdd, Vss, SquareWave, Continuous, SingleShot, ReadVdd };
  TInterfaceFrame(TAdvancedCtrl& owner, const TInterfaceFamily& family) : TFrame(owner), family_(family) {}
  ~TInterfaceFrame() override;
  std::string Label() const override { return family_.label; }
  std::vector<std::pair<std::string, std::vector<std::string>>> Groups() const override;
  void Click(int button) override;
  bool Down(int button) const override;
  // The sinks a signal test reports through (tests may wrap them).
  TSignalSinks Sinks();
  // The MCLR test's pause, for tests (the program's clock when empty).
  std::function<void(uint32_t)> testWait;

 private:
  void Voltage(Button button);
  void SingleShotClick();
  void ReadVddClick();
  void ToggleTest(Button button);
  void StopTest(std::unique_ptr<TSignalTest>& test);

  const TInterfaceFamily& family_;
  std::unique_ptr<TSignalTest> mclrTest_, icdTest_;
};

// Tdelframe.
class Tdelframe : public TFrame {
 public:
  enum Button { chiperasebut, progerasebut, dateeerasebut, vblankbutton, vprogmembut, vdataeebut, SpeedButton1 };
  using TFrame::TFrame;
  std::string Label() const override { return ""; }
  std::vector<std::pair<std::string, std::vector<std::string>>> Groups() const override;
  void Click(int button) override;

 private:
  void Erase(uint8_t mode, const char* status);
  void Verify(int button);
  void VerificationResults();
};

// An early Mirelo40 (board revision 2 or less) cannot read the target's Vdd.
bool CanReadTargetVdd(const std::string& icdType, bool revisionRead, uint8_t revision);

}  // namespace icd
