/*
 * Creates and hands out the slot loader that serves slot and gang programmers. GetSlotLoader makes
 * it on demand through the registered factory and the driver state owns it; RequireSlotLoader and
 * TakeSlotReply go through the same lookup. A factory must be registered before a loader can be
 * made.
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
  static auto* factory = new SlotLoaderFactory;  // never destroyed (see Driver())
  return *factory;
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
  DriverState& d = Driver();
  uint8_t type = d.icdType;
  if (type != kSlotProgrammer && type != kGangProgrammer) {
    // While the unit waits for new firmware or sits in its bootloader, a loader made earlier stays
    // reachable, but none is created.
    bool kept = type == kFirmwareMustReload || type == kBootloaderRunning;
    return kept ? d.slotLoader.get() : nullptr;
  }
  if (!d.slotLoader && Factory() && d.port && Build().CarriesSlotLoaders()) d.slotLoader = Factory()(type);
  return d.slotLoader.get();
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

void ReleaseSlotLoader() {
  // Driver() would create a whole new state here just to release nothing.
  if (DriverState* d = ExistingDriver()) d->slotLoader.reset();
}

}  // namespace icd
