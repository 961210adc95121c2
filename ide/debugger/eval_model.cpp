#include "eval_model.h"

#include "dbg_proxy.h"
#include "debug_session.h"
#include "expression_eval.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "ram_image.h"

namespace dbg {

namespace {
constexpr const char* kEvalSection = "debugexpr";
}

bool TEvalModel::Evaluate() {
  const std::string text = plat::Trim(expression);
  if (text.empty()) return false;
  TRamImage& ram = scope_.Ram();
  try {
    ram.BeginWatchReads();
    const EvaluationResult evaluated = EvaluateExpression(scope_, text, kWatchResultSize);
    if (evaluated.status != 1) {
      scope_.Session().ReportError("Error evaluating the expression: " + text);
      return false;
    }
    ram.MergeWatchReads();
    result = evaluated.text;
    if (keepSideEffects) WriteBackChangedBytes();
  } catch (const TRequestUnloadException&) {
    return false;
  }
  return true;
}

// Only the bytes whose cached value differs from the value fetched for the
// evaluation: a byte that was only read (a flag, a FIFO) is left alone.
// Written bytes count as fetched afterwards.
bool TEvalModel::WriteBackChangedBytes() {
  TRamImage& ram = scope_.Ram();
  TDbgProxy* proxy = scope_.Session().GetDbgProxy();
  for (int address = 0; address < ram.Size(); ++address) {
    uint8_t* cached = ram.RamByte(address, TRamImage::kWatchCache);
    uint8_t* fetched = ram.RamByte(address, TRamImage::kFetched);
    if (ram.Byte(address, TRamImage::kWatchState) <= 1 || *cached == *fetched) continue;
    std::string err;
    if (!proxy || !proxy->WriteRam(uint16_t(address), 1, cached, err)) {
      if (proxy) scope_.Session().ReportError(err);
      return false;
    }
    *fetched = *cached;
  }
  return true;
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
