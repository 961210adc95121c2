#pragma once
// The operation bodies behind the exports that this build carries.
#include <cstdint>
#include <initializer_list>

#include "dbg_api.h"

namespace icd {

// Communication log (DBG_STARTLOG, DBG_FINISHLOG).
bool StartLogBody();
bool FinishLogBody();

// Unit listing and recognition (DBG_GET_DEVICE_INFO, DBG_MIRELO_CHECK,
// DBG_BREVAN_CHECK).
constexpr uint32_t kMaxListedUnits = 129;
bool GetDeviceInfoBody(uint32_t* count, TIcdDeviceEntry* devices);
bool UnitCheckBody(const char* enterTrace, const char* leaveTrace, std::initializer_list<uint16_t> products);

// Session (DBG_DISCONNECT, DBG_GET_ICD_INFO).
void DisconnectBody();
bool GetIcdInfoBody(TIcdInfoRecord* info);

}  // namespace icd
