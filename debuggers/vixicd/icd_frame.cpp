#include "icd_frame.h"

#include <algorithm>

#include "d2xx.h"
#include "icd_build.h"
#include "icd_errors.h"
#include "icd_host.h"
#include "icd_loading_utils.h"
#include "llprocessor.h"

namespace icd {

const char kWrongTypeText[] = "Current ICD type does not support this operation";

DriverState::DriverState() { InitSoftwareSupportInfo(swSupport); }

DriverState::~DriverState() = default;

namespace {
// A plain pointer: the library's stop runs after the process has destroyed
// the library's static objects (at exit), so the state must not be one.
DriverState* instance = nullptr;
}  // namespace

DriverState& Driver() {
  if (!instance) {
    instance = new DriverState;
    SetPortClosingHook(ReleaseSlotLoader);
    SetReplyTaker(TakeSlotReply);
    InstallHostHooks();
    BindDefaultD2xx();
  }
  return *instance;
}

DriverState* ExistingDriver() { return instance; }

namespace {
std::vector<DriverShutdownHook>& ShutdownHooks() {
  static auto* hooks = new std::vector<DriverShutdownHook>;  // never destroyed (see Driver())
  return *hooks;
}
}  // namespace

void AtDriverShutdown(DriverShutdownHook hook) {
  auto& hooks = ShutdownHooks();
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void ShutdownDriver() {
  if (!instance) return;
  DriverState& d = *instance;
  // Ports free the slot loader through the driver state: all of them go
  // while it still stands.
  d.llProcessor.reset();
  if (d.port) {
    // Not pumped: a host handler must not reach a library on its way out.
    SetMessagePump(nullptr);
    try {
      Build().ReleasePort();
    } catch (...) {
      d.port.reset();
    }
  }
  for (DriverShutdownHook hook : ShutdownHooks()) hook();
  ResetLinkSession();
  ResetUnitFacts();
  delete instance;
  instance = nullptr;
}

bool IcdTypeUsesPackets() { return Driver().icdType < 8 && (kPacketTypes & TypeBit(Driver().icdType)); }
bool IcdTypeIsProgrammer() {
  uint8_t t = Driver().icdType;
  return t == kProductionProgrammer || t == kSlotProgrammer || t == kGangProgrammer;
}
bool IcdTypeIsProductionProgrammer() { return Driver().icdType == kProductionProgrammer; }

void PulseUnitReset() { Build().ResetUnit(); }

std::string PascalText(const uint8_t* text) {
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void WriteText(uint8_t* buffer, int32_t capacity, const std::string& text) {
  if (!buffer) return;
  size_t n = std::min<size_t>(text.size(), size_t(std::max<int32_t>(capacity, 0)));
  n = std::min<size_t>(n, 255);
  buffer[0] = uint8_t(n);
  std::copy(text.begin(), text.begin() + long(n), buffer + 1);
}

}  // namespace icd
