#pragma once
// The driver's start and stop below the exports, the unit-kind checks and
// the error-text convention of the bodies. The exports' own frame (the busy
// lock and the checks before a body) is exports/export_frame.h.
#include <cstdint>
#include <string>

#include "dbg_api.h"
#include "icd_slots.h"
#include "link_session.h"
#include "unit_state.h"

namespace icd {

// Installs what the layers take from each other and from the host (the
// port-closing and reply hooks, the host's pump and clock, the bridge
// library) on the first call after a load or a ShutdownDriver: the
// library's start, each export's checks and the chip selection call it.
void EnsureDriverStarted();
// Library stop: frees the port (after which the unit gets 100 ms), then
// runs the shutdown hooks and resets each layer's state below them (the
// link's, the session's, the unit's), so the next start is a fresh driver.
void ShutdownDriver();
// Frees what a layer above keeps for the driver's life; registered on the
// keeper's first use, run once by each ShutdownDriver (and kept for the next).
using DriverShutdownHook = void (*)();
void AtDriverShutdown(DriverShutdownHook hook);

bool IcdTypeUsesPackets();
bool IcdTypeIsProgrammer();
bool IcdTypeIsProductionProgrammer();

// The build's reset of the unit (a low pulse of DTR).
void PulseUnitReset();

// Length-prefixed texts.
std::string PascalText(const uint8_t* text);
void WriteText(uint8_t* buffer, int32_t capacity, const std::string& text);

// An export's error text.
struct ErrText {
  uint8_t* buffer = nullptr;
  int32_t capacity = 0;
  void Set(const std::string& text) const { WriteText(buffer, capacity, text.substr(0, 255)); }
};

constexpr uint8_t TypeBit(int type) { return uint8_t(1u << type); }
constexpr uint8_t kPacketTypes = TypeBit(kIcd) | TypeBit(kProductionProgrammer) | TypeBit(kSlotProgrammer) |
                                 TypeBit(kGangProgrammer);

extern const char kWrongTypeText[];

}  // namespace icd
