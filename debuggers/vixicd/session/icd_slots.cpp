/*
 * Keeps one slot loader for the session and makes it through a registered factory the first time a
 * slot or gang programmer needs it. GetSlotLoader judges by the link's current ICD type on each
 * call, and RequireSlotLoader and TakeSlotReply go through it. HoldsSlotLoader and
 * ReleaseSlotLoader look only at the stored pointer, so they create nothing. The factory must be
 * set before the first lookup that is to yield a loader.
 */
#include "icd_slots.h"

#include "icd_build.h"
#include "icd_commands.h"
#include "icd_target.h"
#include "icd_errors.h"
#include "icd_frame.h"

namespace icd {

namespace {
SlotLoaderFactory& Factory() {
  static auto* factory = new SlotLoaderFactory;  // never destroyed (see SessionLoader())
  return *factory;
}

std::unique_ptr<TSlotLoader>& SessionLoader() {
  // Never destroyed: the library's stop runs after static destructors.
  static auto* loader = new std::unique_ptr<TSlotLoader>;
  return *loader;
}
}  // namespace

std::array<uint8_t, 5> TSlotLoader::ReportSignalStates() { return CmdReportSignalStates(); }

void TSlotLoader::PowerOffTarget() { CmdProgrammingVoltageOff(); }

void TSlotLoader::SetTargetAlgorithm(uint8_t family, uint8_t algorithm, uint8_t variant) {
  CmdSetTargetRomAccess(family, algorithm, variant);
}

bool TSlotLoader::VerifyTargetRecord(const memdata&, memdata&, TFPIC&) { return false; }

void SetSlotLoaderFactory(SlotLoaderFactory factory) { Factory() = std::move(factory); }

TSlotLoader* GetSlotLoader() {
  std::unique_ptr<TSlotLoader>& loader = SessionLoader();
  uint8_t type = Link().icdType;
  if (type != kSlotProgrammer && type != kGangProgrammer) {
    bool kept = type == kFirmwareMustReload || type == kBootloaderRunning;
    // Other types get null, but the stored loader lives on until ReleaseSlotLoader.
    return kept ? loader.get() : nullptr;
  }
  // A factory that returns null leaves the pointer empty, so the next call tries again.
  if (!loader && Factory() && Link().port && Build().CarriesSlotLoaders()) loader = Factory()(type);
  return loader.get();
}

TSlotLoader& RequireSlotLoader() {
  TSlotLoader* loader = GetSlotLoader();
  if (!loader) Raise<EICDException>("This driver has no support for slot and gang programmers");
  return *loader;
}

bool TakeSlotReply(uint8_t code, const std::string& payload) {
  TSlotLoader* loader = GetSlotLoader();
  return loader && loader->HandleReply(code, payload);
}

bool HoldsSlotLoader() { return SessionLoader() != nullptr; }

void ReleaseSlotLoader() { SessionLoader().reset(); }

}  // namespace icd
