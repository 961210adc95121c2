#pragma once
// What a session keeps between exports: the settings it was opened with,
// its link speeds and the units it listed; and the target it works on, with
// what the host chose for detecting and programming it.
#include <cstdint>
#include <string>
#include <vector>

#include "dbg_api.h"

namespace icd {

// The link speeds of a session: what runs now, what was asked for and
// whether the session start raised it.
struct TLinkState {
  uint32_t currentSpeed = 0;
  uint32_t requestedSpeed = 0;
  uint8_t speedRaised = 0;
};

struct SessionSettings {
  std::string settingsFilePath;
  std::string portSetting;
  int64_t linkBaudRate = 115200;
  // The COM port of the serial build's last opening.
  int comPortNumber = 1;
  TLinkState linkState;
  // The units listed when the session was opened.
  std::vector<TIcdDeviceEntry> unitList;
};

struct TargetSetup {
  std::string targetName = "Unknown";
  // A part name the host forced; the chip is taken by that name, and each
  // operation on it first asks the chip on the target for its device id.
  std::string forcedChipName;
  // The forced part the chip on the target last agreed with (it answered
  // with that part's id or none the database knows).
  std::string forcedIdAgrees;
  bool haltPeripherals = false;
  bool useExternalOscillator = false;
  bool jSeriesEntry = false;
  bool burnSerialPending = false;
};

// Each created on first use and never destroyed.
SessionSettings& Settings();
TargetSetup& Setup();
// Forgets both (the library's stop).
void ResetSessionState();

}  // namespace icd
