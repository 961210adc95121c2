#pragma once
// The Eval window without a screen: one expression evaluated on demand,
// its result, and the bytes the evaluation changed written to the target
// when "Keep side effects" is ticked.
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

  // "debugexpr": "expr" and "sideeffects".
  void LoadSettings(const plat::IniFile& ini);
  void SaveSettings(plat::IniFile& ini) const;

 private:
  std::vector<int> CachedBytes() const;
  bool WriteBackChangedBytes(const std::vector<int>& before);

  IEvaluationScope& scope_;
};

}  // namespace dbg
