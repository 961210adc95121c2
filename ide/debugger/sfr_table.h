#pragma once
// The SFR window's rows: the part's special-function registers with their
// names from the device database and their values from the RAM window's
// image, the values of the read before for the change colouring, and the
// low byte of a typed value written while halted.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace plat {
class IniFile;
}

namespace dbg {

class TDbgSession;

class TSfrTable {
 public:
  explicit TSfrTable(TDbgSession& session) : session_(session) {}

  // The part's register list and names; the values cleared.
  void ActivateSession();
  int Count() const { return int(registers_.size()); }
  uint16_t Address(int row) const { return registers_[size_t(row)].address; }
  // The register's name, empty when the address is none of the list's.
  std::string RegisterName(uint16_t address) const;
  uint16_t Value(int row) const { return current_[size_t(row)]; }
  bool Changed(int row) const { return current_[size_t(row)] != previous_[size_t(row)]; }

  // Takes the values from the RAM image, reading it first when stale.
  void ReadSfrValues(bool force);
  // The window's refresh after a stop: a read when "Auto Read" is on.
  void Refresh();
  bool autoRead = true;

  bool CanEdit() const;
  // Writes the low byte of `value`; false when refused or the driver failed.
  bool EditValue(int row, uint32_t value);

  void LoadSettings(const plat::IniFile& ini);
  void SaveSettings(plat::IniFile& ini) const;

  std::function<void()> Repaint;

 private:
  TDbgSession& session_;
  kx::AddressList registers_;
  std::vector<kx::ByteRegister> byteNames_;
  std::vector<kx::WordRegister> wordNames_;
  std::vector<uint16_t> previous_, current_;
  bool pic18_ = false, pic24_ = false;
};

}  // namespace dbg
