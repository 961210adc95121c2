#pragma once
// C expressions evaluated by the watch library in the scope of the current
// execution point, reading target memory through the RAM window's watch
// cache: the Watches, Eval and mouse-over windows share this road.
#include <cstddef>
#include <cstdint>
#include <string>

namespace dbg {

class IDebugSession;
class TDbgSession;
class TRamImage;
class TWatchProxy;

// What an evaluation needs of the session.
class IEvaluationScope {
 public:
  virtual ~IEvaluationScope() = default;
  virtual IDebugSession& Session() = 0;
  virtual TRamImage& Ram() = 0;
  // The loaded watch library, none without a session.
  virtual TWatchProxy* Watch() = 0;
  // The current execution point: the watch library's file index and line.
  virtual int CurrentFile() = 0;
  virtual int CurrentLine() = 0;
};

// The session's own scope.
class TSessionScope : public IEvaluationScope {
 public:
  explicit TSessionScope(TDbgSession& session) : session_(session) {}
  IDebugSession& Session() override;
  TRamImage& Ram() override;
  TWatchProxy* Watch() override;
  int CurrentFile() override;
  int CurrentLine() override;

 private:
  TDbgSession& session_;
};

// One evaluation: the library's status (0 without a library) and its text,
// empty when it wrote none. The RAM reads go through the watch cache; call
// it between the RAM image's BeginWatchReads and MergeWatchReads. A driver's
// unload request passes through.
struct EvaluationResult {
  uint16_t status = 0;
  std::string text;
};
EvaluationResult EvaluateExpression(IEvaluationScope& scope, const std::string& expression, size_t bufferSize);

// The watch library's result buffers.
constexpr size_t kWatchResultSize = 65535;
constexpr size_t kHintResultSize = 2047;

}  // namespace dbg
