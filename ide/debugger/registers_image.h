#pragma once
// The working registers W0 to W15 of a PIC24/dsPIC target, read as the
// first bytes of its data memory; other cores show a single "W" row.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dbg {

class TDbgSession;

class TRegistersImage {
 public:
  explicit TRegistersImage(TDbgSession& session) : session_(session) {}

  bool IsPic24Core() const;
  // A read of 2048 bytes from address 0; nothing while one is in progress.
  void ReadWRegisters();
  // Name and value of each row.
  std::vector<std::pair<std::string, std::string>> Rows() const;
  uint16_t W(int index) const { return w_[size_t(index)]; }

 private:
  TDbgSession& session_;
  uint16_t w_[16] = {};
  bool busy_ = false;
};

}  // namespace dbg
