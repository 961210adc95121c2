// The target state and its listeners, with a recording listener.
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "targetstate.h"
#include "temp_dir.h"

namespace {

using icd::TTargetState;

// Writes each notification into a log that several recorders can share, so one list shows the
// order between listeners. The log is held by reference and must outlive the recorder.
class Recorder : public icd::ITargetStateListener {
 public:
  Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void RunningChanged(bool running) override { Log("running " + std::to_string(running)); }
  void ErrorTextChanged(const std::string& text) override { Log("error " + text); }
  // Records only the section; the ini file itself is not touched.
  void LoadSettings(plat::IniFile&, const std::string& section) override { Log("load " + section); }
  void SaveSettings(plat::IniFile&, const std::string& section) override { Log("save " + section); }
  void WarningOptionsChanged() override { Log("warnings"); }
  void ModeOptionsChanged() override { Log("modes"); }
  void PictureOptionsChanged() override { Log("picture"); }
  void TargetTypeChanged() override { Log("target type"); }

 private:
  void Log(const std::string& what) { log_.push_back(name_ + " " + what); }
  std::string name_;
  std::vector<std::string>& log_;
};

// One row for each setter. onChangeOnly tells whether a second call with the same value has to
// stay silent.
struct SetterCase {
  const char* what;
  std::function<void(TTargetState&)> set;
  const char* notification;
  bool onChangeOnly;
};

TEST(TargetState, EachSetterNotifiesAlwaysOrOnlyOnAChange) {
  // Rows marked true need a value that differs from the state's initial one, otherwise even the
  // first call would be silent.
  const std::vector<SetterCase> cases = {
      {"running", [](TTargetState& s) { s.SetRunning(true); }, "running 1", true},
      {"error text", [](TTargetState& s) { s.SetErrorText("No target"); }, "error No target", true},
      {"picture", [](TTargetState& s) { s.SetPictureFile("board.bmp"); }, "picture", true},
      {"position", [](TTargetState& s) { s.SetMessagePosition(10, 20); }, "picture", true},
      {"message", [](TTargetState& s) { s.SetMessageText("%t"); }, "picture", true},
      {"visible", [](TTargetState& s) { s.SetMessageVisible(true); }, "picture", true},
      {"driver warnings", [](TTargetState& s) { s.SetDriverWarnings(true); }, "warnings", false},
      {"firmware choice", [](TTargetState& s) { s.SetFirmwareChoice(2); }, "warnings", false},
      {"low voltage", [](TTargetState& s) { s.SetLowVoltageWarning(true); }, "warnings", false},
      {"complete message", [](TTargetState& s) { s.SetShowCompleteMessage(true); }, "warnings", false},
      {"erase mode", [](TTargetState& s) { s.SetEraseMode(icd::kEraseWhenNeeded); }, "modes", false},
      {"program mode", [](TTargetState& s) { s.SetProgramMode(true); }, "modes", false},
      {"target type", [](TTargetState& s) { s.SetTargetType(1); }, "target type", false},
  };
  for (const SetterCase& c : cases) {
    TTargetState state;
    std::vector<std::string> log;
    Recorder a("a", log);
    state.AddListener(&a);
    // Adding the listener has already logged "a running 0", which is not part of the setter's
    // behaviour.
    log.clear();
    // The same value twice: the second call changes nothing. A setter that reports only changes
    // leaves one entry, the others leave two.
    c.set(state);
    c.set(state);
    std::vector<std::string> expected(c.onChangeOnly ? 1 : 2, std::string("a ") + c.notification);
    EXPECT_EQ(log, expected) << c.what;
  }
  TTargetState state;
  std::vector<std::string> log;
  Recorder a("a", log);
  state.AddListener(&a);
  // The x coordinate keeps its initial 0 and only y changes, which must be enough for a
  // notification.
  state.SetMessagePosition(0, 5);
  EXPECT_EQ(log.back(), "a picture") << "one coordinate changed";
  state.BurnMode = icd::kBurnAll;
  // The two entries are the running state from registering and the one picture change. BurnMode is
  // a plain field, so writing it reaches no listener.
  EXPECT_EQ(log.size(), 2u) << "the burn mode is written without a word";
}

TEST(TargetState, ListenersHearInRegistrationOrderAndANewOneLearnsTheRunningState) {
  TTargetState state;
  std::vector<std::string> log;
  Recorder first("firmware", log), second("main", log), third("advanced", log);
  state.AddListener(&first);
  state.AddListener(&second);
  state.SetRunning(true);
  state.AddListener(&third);
  // The third recorder was added after the target started. It therefore has no "running 0" and
  // learns "running 1" from registering, not from the change itself.
  EXPECT_EQ(log, (std::vector<std::string>{"firmware running 0", "main running 0", "firmware running 1",
                                           "main running 1", "advanced running 1"}));
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  log.clear();
  // Loading and saving go through the listeners in the order they registered, and the section name
  // is passed on as given.
  state.LoadSettings(ini, "VOZ-UZA");
  state.SaveSettings(ini, "RAZ-AZERID");
  EXPECT_EQ(log, (std::vector<std::string>{"firmware load VOZ-UZA", "main load VOZ-UZA", "advanced load VOZ-UZA",
                                           "firmware save RAZ-AZERID", "main save RAZ-AZERID",
                                           "advanced save RAZ-AZERID"}));
}

// A listener that registers another while it is being told: the new one is
// told too, after the others.
class Registrar : public icd::ITargetStateListener {
 public:
  Registrar(TTargetState& state, icd::ITargetStateListener& next) : state_(state), next_(next) {}
  void WarningOptionsChanged() override {
    // done_ limits this to one registration. Setting it afterwards is fine, because AddListener
    // tells the new listener only the running state and does not come back into this method.
    if (!done_) state_.AddListener(&next_);
    done_ = true;
  }

 private:
  TTargetState& state_;
  icd::ITargetStateListener& next_;
  bool done_ = false;
};

TEST(TargetState, AListenerAddedWhileTheListIsToldAndSilenceAfterClearing) {
  TTargetState state;
  std::vector<std::string> log;
  Recorder late("late", log);
  Registrar registrar(state, late);
  state.AddListener(&registrar);
  // The list grows while the state is walking through it, so that walk must cope with a new entry
  // and reach it in the same round.
  state.SetDriverWarnings(true);
  // The first entry comes from inside AddListener, the second from the round that was already
  // under way.
  EXPECT_EQ(log, (std::vector<std::string>{"late running 0", "late warnings"}));
  // Clearing only silences the notifications: the setters after it must still store their values,
  // as the last two checks show.
  state.ClearListeners();
  log.clear();
  state.SetRunning(true);
  state.SetEraseMode(2);
  state.SetPictureFile("x.bmp");
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(state.Running());
  EXPECT_EQ(state.EraseMode(), 2);
}

}  // namespace
