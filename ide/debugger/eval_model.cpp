#include "eval_model.h"

#include <vector>

#include "dbg_proxy.h"
#include "debug_session.h"
#include "expression_eval.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "ram_image.h"

namespace dbg {

namespace {
constexpr const char* kEvalSection = "debugexpr";
}  // namespace

bool TEvalModel::Evaluate() {
  const std::string text = plat::Trim(expression);
  if (text.empty()) return false;
  TRamImage& ram = scope_.Ram();
  try {
    const std::vector<int> before = CachedBytes();
    ram.BeginWatchReads();
    const EvaluationResult evaluated = EvaluateExpression(scope_, text, kWatchResultSize);
    if (evaluated.status != 1) {
      scope_.Session().ReportError("Error evaluating the expression: " + text);
      return false;
    }
    result = evaluated.text;
    if (!keepSideEffects) {
      ram.DiscardWatchWrites();
      ram.MergeWatchReads();
      return true;
    }
    ram.MergeWatchReads();
    if (WriteBackChangedBytes(before) != 0) {
      // Mirrors of a written byte, the values computed from it and a byte
      // the driver refused are the target's to tell.
      ram.InvalidateRamCache();
      if (TargetWritten) TargetWritten();
    }
  } catch (const TRequestUnloadException&) {
    return false;
  }
  return true;
}

// Each byte the watch cache holds before an evaluation, -1 for the bytes it
// does not hold yet.
std::vector<int> TEvalModel::CachedBytes() const {
  TRamImage& ram = scope_.Ram();
  std::vector<int> bytes(size_t(ram.Size()), -1);
  for (int a = 0; a < ram.Size(); ++a)
    if (ram.Byte(a, TRamImage::kWatchState) != 0) bytes[size_t(a)] = ram.Byte(a, TRamImage::kWatchCache);
  return bytes;
}

// Only the bytes the evaluation changed: its cached value differs from the
// one it started from (held before, or fetched for it). A byte that was
// only read (a flag, a FIFO) is left alone. Written bytes count as fetched.
int TEvalModel::WriteBackChangedBytes(const std::vector<int>& before) {
  TRamImage& ram = scope_.Ram();
  TDbgProxy* proxy = scope_.Session().GetDbgProxy();
  int written = 0;
  for (int address = 0; address < ram.Size(); ++address) {
    uint8_t* cached = ram.RamByte(address, TRamImage::kWatchCache);
    uint8_t* fetched = ram.RamByte(address, TRamImage::kFetched);
    const int start = before[size_t(address)] >= 0 ? before[size_t(address)] : *fetched;
    if (ram.Byte(address, TRamImage::kWatchState) <= 1 || *cached == start) continue;
    std::string err;
    uint8_t held = 0;
    if (!proxy || !proxy->WriteRam(uint16_t(address), 1, cached, err) ||
        !proxy->ReadRam(uint16_t(address), 1, &held, err)) {
      if (proxy) scope_.Session().ReportError(err);
      return -1;
    }
    // A register the debugger cannot write (PCL, whose value is the halted
    // program counter's) or only in part: the user is told what it holds.
    if (held != *cached)
      scope_.Session().ReportError("The expression wrote " + plat::PrefixedHex(*cached, 2) + " to the register at " +
                                   plat::PrefixedHex(unsigned(address), 3) + ", but it holds " +
                                   plat::PrefixedHex(held, 2) +
                                   ": the register cannot be written that way.");
    *fetched = held;
    ++written;
  }
  return written;
}

void TEvalModel::LoadSettings(const plat::IniFile& ini) {
  expression = ini.ReadString(kEvalSection, "expr", "");
  keepSideEffects = ini.ReadBool(kEvalSection, "sideeffects", false);
}

void TEvalModel::SaveSettings(plat::IniFile& ini) const {
  ini.WriteString(kEvalSection, "expr", expression);
  ini.WriteBool(kEvalSection, "sideeffects", keepSideEffects);
}

}  // namespace dbg
