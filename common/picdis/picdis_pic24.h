#pragma once
// The PIC24/dsPIC decoder's view of one word, shared by its group tables.
#include <cstdint>
#include <string>

#include "picdis.h"

namespace picdis::detail {

class Pic24Word {
 public:
  Pic24Word(uint32_t word, int32_t address, DecoderState& state)
      : x_(word & 0xFFFFF), address_(address), state_(state) {}

  unsigned Bits(int high, int low) const { return (x_ >> low) & ((1u << (high - low + 1)) - 1); }
  bool Bit(int n) const { return (x_ >> n) & 1; }
  uint32_t X() const { return x_; }
  unsigned Sub() const { return Bits(19, 16); }
  unsigned Ws() const { return Bits(3, 0); }
  unsigned Wd() const { return Bits(10, 7); }
  unsigned Wb() const { return Bits(18, 15); }
  unsigned F13() const { return Bits(12, 0); }
  bool D() const { return Bit(13); }
  bool C() const { return Bit(15); }
  int32_t Address() const { return address_; }
  DecoderState& State() { return state_; }

  // ".B" when bit n is set; the byte-mode flag follows it.
  std::string ByteSuffix(int n) {
    byteMode_ = Bit(n);
    return byteMode_ ? ".B" : "";
  }
  void SetByteMode(bool on) { byteMode_ = on; }

  std::string Register(unsigned n) const;
  // Source operand of addressing mode `mode` on register n (modes 6 and 7
  // print nothing).
  std::string Source(unsigned mode, unsigned n) const;
  std::string Source() const { return Source(Bits(6, 4), Ws()); }
  // The destination operand, always after `separator`; mode 6 adds the base
  // register `base`.
  std::string Destination(const char* separator, unsigned base) const;
  std::string Destination() const { return Destination(",", Wb()); }
  // The short literal of bits 4..0 when bits 6..5 are both set, else the
  // source operand.
  std::string SecondOperand() const;
  std::string RelativeTarget() const;

 private:
  uint32_t x_;
  int32_t address_;
  DecoderState& state_;
  bool byteMode_ = false;
};

// The mnemonic field: blank-padded to 8 characters.
std::string Field(const std::string& mnemonic);
// "#" and the value in hex without leading zeros.
std::string Literal(int64_t value);
// A data-space address: the low 16 bits in hex without leading zeros.
std::string FileRegister(uint32_t value);
// A program-counter address in hex without leading zeros.
std::string ProgramAddress(int64_t value);

// Groups 0xC to 0xF: DSP, shifts, compare and control.
std::string DecodeGroupC(Pic24Word& w);
std::string DecodeGroupD(Pic24Word& w);
std::string DecodeGroupE(Pic24Word& w);
std::string DecodeGroupF(Pic24Word& w);

}  // namespace picdis::detail
