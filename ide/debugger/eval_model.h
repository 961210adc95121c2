#pragma once
// The Eval window without a screen: one expression evaluated on demand,
// its result, and the bytes the evaluation changed written to the target
// when "Keep side effects" is ticked; unticked, what it changed is dropped,
// so that no window shows or uses a value the target does not hold.
#include <functional>
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace dbg {

class IEvaluationScope;

class TEvalModel {
 public:
  explicit TEvalModel(IEvaluationScope& scope) : scope_(scope) {}

  std::string expression;
  bool keepSideEffects = false;
  // The last result shown; kept when an evaluation fails.
  std::string result;

  // False when nothing was evaluated (a blank expression) or it failed
  // (reported). An unload request ends it quietly.
  bool Evaluate();

  // After a kept side effect reached the target: the windows that show
  // its memory read it again.
  std::function<void()> TargetWritten;

  // "debugexpr": "expr" and "sideeffects".
  void LoadSettings(const plat::IniFile& ini);
  void SaveSettings(plat::IniFile& ini) const;

 private:
  std::vector<int> CachedBytes() const;
  // The number of bytes written, -1 when the driver failed (reported).
  int WriteBackChangedBytes(const std::vector<int>& before);

  IEvaluationScope& scope_;
};

}  // namespace dbg
