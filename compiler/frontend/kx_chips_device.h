#pragma once
// The #device directive and the compatibility mode of the language.
#include <cstdint>

namespace lusk {

// '2', '3', '4' (VIX2..VIX4) or 'A' (ANSI).
char COMPATIBILITY_MODE();
void SET_COMPATIBILITY_MODE(char mode);
// The &=*INT flag of the compatibility mode (#type sets it too).
bool ADDRESS_OF_INT_FLAG();
void SetAddressOfIntFlag(bool on);
void DEVICE_DIRECTIVE();

// Installs #device and the compatibility mode into the front end (links
// and directive handler), after the device model (InstallDeviceModel).
void InstallDeviceDirective();

}  // namespace lusk
