/*
 * Brings the driver up and down around the state its layers share, and carries the unit-kind
 * checks and the length-prefixed texts. A start installs the hooks once and a flag remembers it. A
 * stop frees the port first, then runs the registered shutdown hooks, then resets the layers, and
 * clears the flag last so that the next start installs everything again.
 */
#include "icd_frame.h"

#include <algorithm>
#include <vector>

#include "d2xx.h"
#include "icd_build.h"
#include "icd_errors.h"
#include "icd_host.h"
#include "icd_loading_utils.h"
#include "icd_older.h"
#include "llprocessor.h"
#include "session_state.h"

namespace icd {

const char kWrongTypeText[] = "Current ICD type does not support this operation";

namespace {
bool started = false;
}  // namespace

void EnsureDriverStarted() {
  if (started) return;
  // Set before the installs, so a call that comes back in from one of them returns at once.
  started = true;
  SetPortClosingHook(ReleaseSlotLoader);
  SetReplyTaker(TakeSlotReply);
  InstallHostHooks();
  BindDefaultD2xx();
}

namespace {
std::vector<DriverShutdownHook>& ShutdownHooks() {
  static auto* hooks = new std::vector<DriverShutdownHook>;  // never destroyed (see ShutdownDriver)
  return *hooks;
}
}  // namespace

void AtDriverShutdown(DriverShutdownHook hook) {
  auto& hooks = ShutdownHooks();
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void ShutdownDriver() {
  // Nothing here is a static object: the library's stop runs after the
  // process has destroyed those (at exit).
  ReleaseLLProcessor();
  if (Link().port) {
    // Not pumped: a host handler must not reach a library on its way out.
    SetMessagePump(nullptr);
    try {
      Build().ReleasePort();
    } catch (...) {
      Link().port.reset();
    }
  }
  // A hook must not register a new one here: growing the vector would invalidate the iterators of
  // this loop.
  for (DriverShutdownHook hook : ShutdownHooks()) hook();
  ResetLinkSession();
  ReleaseSlotLoader();
  ResetOlderNext();
  ResetSessionState();
  ResetUnitFacts();
  started = false;
}

// The bound keeps the shift within the eight bits of the type mask.
bool IcdTypeUsesPackets() { return Link().icdType < 8 && (kPacketTypes & TypeBit(Link().icdType)); }
bool IcdTypeIsProgrammer() {
  uint8_t t = Link().icdType;
  return t == kProductionProgrammer || t == kSlotProgrammer || t == kGangProgrammer;
}
bool IcdTypeIsProductionProgrammer() { return Link().icdType == kProductionProgrammer; }

void PulseUnitReset() { Build().ResetUnit(); }

std::string PascalText(const uint8_t* text) {
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The capacity counts text bytes without the length byte, so the buffer needs one byte more: 100
// characters into a capacity of 80 store the length 80 and touch 81 bytes. A negative capacity
// stores an empty text, and no terminator is written.
void WriteText(uint8_t* buffer, int32_t capacity, const std::string& text) {
  if (!buffer) return;
  size_t n = std::min<size_t>(text.size(), size_t(std::max<int32_t>(capacity, 0)));
  n = std::min<size_t>(n, 255);
  buffer[0] = uint8_t(n);
  std::copy(text.begin(), text.begin() + long(n), buffer + 1);
}

}  // namespace icd
