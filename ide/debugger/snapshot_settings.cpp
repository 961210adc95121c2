#include "snapshot_settings.h"

#include <utility>

#include "platform/ini_file.h"

namespace dbg {

namespace {

constexpr const char* kSection = "snapshot";

// The check boxes by their profile keys.
template <typename Settings, typename Visit>
void EachBox(Settings& s, Visit&& visit) {
  const std::pair<const char*, decltype(&s.status)> boxes[] = {
      {"whenbreak", &s.whenBreak},   {"whenstep", &s.whenStep},     {"status", &s.status},
      {"watches", &s.watches},       {"breaks", &s.breaks},         {"ram", &s.ram},
      {"rompc", &s.romPc},           {"rompcpm6", &s.romPcPm6},     {"romrange", &s.romRange},
      {"perifs", &s.perifs},         {"eeprom", &s.eeprom},         {"stack", &s.stack},
      {"eval", &s.eval},             {"monitorall", &s.monitorAll}, {"monitornew", &s.monitorNew},
      {"logall", &s.logAll},         {"lognew", &s.logNew},         {"config", &s.config},
      {"errors", &s.errors},         {"lastc", &s.lastC},           {"nextc", &s.nextC}};
  for (const auto& [key, box] : boxes) visit(key, *box);
}

template <typename Settings, typename Visit>
void EachRange(Settings& s, Visit&& visit) {
  visit("romstart", s.romStart, 0);
  visit("romend", s.romEnd, 8191);
  visit("ramstart", s.ramStart, 0);
  visit("ramend", s.ramEnd, 255);
}

}  // namespace

void TSnapshotSettings::Load(const plat::IniFile& ini) {
  EachBox(*this, [&](const char* key, bool& box) { box = ini.ReadBool(kSection, key, false); });
  EachRange(*this, [&](const char* key, uint16_t& value, int fallback) {
    value = uint16_t(ini.ReadInteger(kSection, key, fallback));
  });
  const long long w = ini.ReadInteger(kSection, "where", kPrinter);
  where = w >= kPrinter && w <= kOverwrite ? int(w) : kPrinter;
  fileName = ini.ReadString(kSection, "filename", "debuglog.txt");
}

void TSnapshotSettings::Save(plat::IniFile& ini) const {
  EachBox(*this, [&](const char* key, const bool& box) { ini.WriteBool(kSection, key, box); });
  EachRange(*this, [&](const char* key, const uint16_t& value, int) { ini.WriteInteger(kSection, key, value); });
  ini.WriteInteger(kSection, "where", where);
  ini.WriteString(kSection, "filename", fileName);
}

}  // namespace dbg
