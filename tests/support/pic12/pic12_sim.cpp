/*
 * Simulates a 12-bit PIC one instruction at a time. Load places the program and resets, Step
 * fetches a word and passes it to one of four execute methods by opcode range, and Run repeats
 * Step until the stop address, SLEEP or the cycle limit. Instructions reach registers through Read
 * and Write, which apply the FSR bank, and MapAddress then folds mirrored addresses onto one cell.
 * STATUS, FSR and the PC live outside ram_, so ram_ must not be read directly for them. The cycles
 * counter is the common clock of Timer0, flash writes and the attached circuit.
 */
#include "pic12_sim.h"

#include <algorithm>

namespace pic12 {

namespace {

constexpr int kIndf = 0, kTmr0 = 1, kPcl = 2, kStatus = 3, kFsr = 4;
constexpr uint8_t kC = 0x01, kDc = 0x02, kZ = 0x04, kPd = 0x08, kTo = 0x10;
constexpr uint8_t kArithmeticFlags = kC | kDc | kZ;
constexpr int kEecon = 0x21, kEedata = 0x25, kEeadr = 0x26;
constexpr uint8_t kRd = 0x01, kWr = 0x02, kWren = 0x04, kFree = 0x10;

// Looks at the low 8 bits only, so 0xFF + 1 = 0x100 counts as zero.
uint8_t ZeroFlag(unsigned result) { return (result & 0xFF) == 0 ? kZ : 0; }

}  // namespace

// The stack has at least one level because Push and RETLW use stack[0] unconditionally. flashData
// is filled here and not in Reset, so its contents survive resets.
Simulator::Simulator(const Part& part, int stackLevels) : stack(size_t(std::max(stackLevels, 1))), part_(part) {
  flashData.fill(0xFF);
  program_.assign(part.programWords, 0xFFF);
  Reset();
}

void Simulator::Load(const ProgramWords& words) {
  program_.assign(part_.programWords, 0xFFF);
  for (const auto& [address, word] : WithResetWord(part_, words)) {
    // Words beyond program memory are dropped; gaps keep the fill value 0xFFF.
    if (address < program_.size()) program_[address] = word & 0xFFF;
  }
  Reset();
}

void Simulator::Reset(Cause cause) {
  const uint8_t flags = status_ & kArithmeticFlags;
  // TO and PD tell the program why it was reset. Both are set at power-up; MCLR clears PD if the
  // part slept and otherwise changes neither; the watchdog clears TO, and PD too if the part
  // slept. The old status_ and sleeping are needed here, so this comes before they are cleared.
  uint8_t timeOutPowerDown = kTo | kPd;
  if (cause == Cause::Mclr && sleeping) timeOutPowerDown = kTo;
  if (cause == Cause::Mclr && !sleeping) timeOutPowerDown = status_ & (kTo | kPd);
  if (cause == Cause::Watchdog) timeOutPowerDown = sleeping ? 0 : status_ & kPd;
  // Other causes keep the RAM. This also gives ram_ its size, so a power-up reset has to come
  // first.
  if (cause == Cause::PowerUp) ram_.assign(part_.RamSize(), 0);
  w = 0;
  pc = part_.ResetAddress();
  cycles = 0;
  option = 0xFF;
  tris.fill(0xFF);
  std::fill(stack.begin(), stack.end(), 0);
  stackOverflows = 0;
  deepestCall = 0;
  callDepth_ = 0;
  sleeping = false;
  // The arithmetic flags survive all causes but power-up; the page bits are always cleared.
  status_ = cause == Cause::PowerUp ? timeOutPowerDown : uint8_t(flags | timeOutPowerDown);
  fsr_ = 0;
  skipNext_ = false;
  // This and timer0HeldUntil_ are absolute cycle numbers, so they have to restart together with
  // cycles.
  flashWriteEnd_ = 0;
  prescaler_ = 0;
  timer0HeldUntil_ = 0;
  if (part_.hasOscCal) ram_[5] = 0x70;  // mid calibration until the program writes its own
}

bool Simulator::IsFlashDataRegister(int address) const {
  return part_.flashData && (address == kEecon || address == kEedata || address == kEeadr);
}

// Gives the index into ram_, or -1 for the hole between the special and the general-purpose
// registers. With four banks 0x27 folds to 0x07, while 0x30 stays. The data memory registers are
// tested first, or 0x21 would fold to 0x01.
int Simulator::MapAddress(int address) const {
  address &= part_.RamSize() - 1;
  if (IsFlashDataRegister(address)) return address;
  if ((address & 0x1F) < 0x10) address &= 0x0F;
  if (address > part_.lastSfr && address < part_.firstGpr) return -1;
  return address;
}

int Simulator::DirectAddress(int f) const {
  // INDF stands for the register FSR points to. Otherwise FSR supplies only the bank: with four
  // banks, FSR 0x50 selects bank 2, and f 0x12 becomes 0x52.
  if (f == kIndf) return fsr_;
  // 0x00..0x0F of every bank mirror bank 0 (MapAddress), except the data
  // memory registers of the parts that have them.
  const int bank = (fsr_ >> 5) & (part_.bankCount - 1);
  return bank * 32 + f;
}

uint8_t Simulator::ReadRegister(int address) const {
  const int a = MapAddress(address);
  switch (a) {
    case -1:
    // Reached for INDF when FSR itself points to INDF: it reads as 0, and writes to it are
    // ignored.
    case kIndf: return 0;
    // Step has already advanced pc, so an instruction reads the address of the one after it.
    case kPcl: return static_cast<uint8_t>(pc);
    case kStatus: return status_;
    case kFsr: return fsr_ | part_.FsrReadOnes();
    // A port with a circuit attached reads the pin levels, not the latch kept in ram_.
    default: return circuit_.levels && a == circuit_.port ? pinLevels_ : ram_[a];
  }
}

void Simulator::WriteRegister(int address, uint8_t value) {
  const int a = MapAddress(address);
  switch (a) {
    case -1:
    case kIndf: return;
    case kPcl:
      // Bit 8 ends up 0, so a computed jump lands in the first half of a page: 0x34 with page 1
      // selected goes to 0x234.
      pc = static_cast<uint16_t>((PageBits() | value) & (part_.programWords - 1));
      ++cycles;  // a computed jump takes a second cycle
      return;
    // TO and PD cannot be changed by a write.
    case kStatus: status_ = static_cast<uint8_t>((status_ & (kTo | kPd)) | (value & ~(kTo | kPd))); return;
    case kFsr: fsr_ = value; return;
    case kTmr0:
      ram_[a] = value;
      prescaler_ = 0;
      // cycles already includes the writing instruction's cycle, so Timer0 stands still during
      // that cycle and the next.
      timer0HeldUntil_ = cycles + 1;
      return;
    case kEecon:
      if (part_.flashData) return WriteFlashControl(value);
      [[fallthrough]];
    default: ram_[a] = value;
  }
}

// RD copies the byte at once and clears itself. WR starts a write only when WREN is set in the
// same value and no write is running; a program cannot clear WR during a write.
void Simulator::WriteFlashControl(uint8_t value) {
  const bool busy = flashWriteEnd_ != 0;
  uint8_t control = static_cast<uint8_t>((value & ~kWr) | (busy ? kWr : 0));
  if ((control & kRd) != 0) {
    ram_[kEedata] = flashData[ram_[kEeadr] & 0x3F];
    control &= static_cast<uint8_t>(~kRd);
  }
  if ((value & kWr) != 0 && !busy && (control & kWren) != 0) {
    control |= kWr;
    flashWriteEnd_ = cycles + kFlashWriteCycles;
    // Address and data are latched, so later changes to EEADR or EEDATA do not affect the running
    // write.
    flashWriteAddress_ = ram_[kEeadr] & 0x3F;
    flashWriteData_ = ram_[kEedata];
  }
  ram_[kEecon] = control;
}

void Simulator::FinishFlashWrite() {
  const int address = flashWriteAddress_;
  if ((ram_[kEecon] & kFree) != 0) {
    // An erase sets the whole row of 8 bytes: address 0x1D clears 0x18 to 0x1F to 0xFF.
    for (int k = 0; k < 8; ++k) flashData[(address & 0x38) + k] = 0xFF;
  } else {
    // A write can only turn ones into zeros: 0xF0 over 0x3C leaves 0x30.
    flashData[address] &= flashWriteData_;
  }
  ram_[kEecon] &= static_cast<uint8_t>(~(kWr | kFree));
  flashWriteEnd_ = 0;
}

void Simulator::Attach(PortCircuit circuit) {
  circuit_ = std::move(circuit);
  UpdatePins();
}

void Simulator::UpdatePins() {
  if (circuit_.levels) pinLevels_ = circuit_.levels(ram_[circuit_.port], tris[circuit_.port], cycles);
}

uint8_t Simulator::Read(int f) const { return ReadRegister(DirectAddress(f)); }

void Simulator::Write(int f, uint8_t value) {
  WriteRegister(DirectAddress(f), value);
}

std::vector<uint8_t> Simulator::Ram() const {
  std::vector<uint8_t> ram(part_.RamSize());
  for (int a = 0; a < part_.RamSize(); ++a) ram[a] = ReadRegister(a);
  return ram;
}

void Simulator::SetFlags(uint8_t mask, uint8_t values) {
  status_ = static_cast<uint8_t>((status_ & ~mask) | (values & mask));
}

uint16_t Simulator::PageBits() const {
  // STATUS 0x40 on a part with four pages selects page 2, address 0x400; with one page the result
  // is 0.
  return static_cast<uint16_t>(((status_ >> 5) & (part_.Pages() - 1)) << 9);
}

// An overflow is counted but does not stop the call: the new address still goes in and the oldest
// is lost, and callDepth_ stays at the stack size.
void Simulator::Push(uint16_t address) {
  if (callDepth_ >= int(stack.size())) {
    ++stackOverflows;
  } else {
    deepestCall = std::max(deepestCall, ++callDepth_);
  }
  // Copies from the end because the ranges overlap; a forward copy would overwrite entries before
  // they are moved.
  std::copy_backward(stack.begin(), stack.end() - 1, stack.end());
  stack[0] = address;
}

void Simulator::CountTimer0(uint64_t from, uint64_t to) {
  if ((option & 0x20) != 0) return;  // T0CKI clocks it
  // The prescaler divides by 2 to 256 for the low option bits 0 to 7, or by 1 when bit 3 takes it
  // away from Timer0.
  const int ratio = (option & 0x08) != 0 ? 1 : 2 << (option & 7);
  for (uint64_t cycle = from + 1; cycle <= to; ++cycle) {
    // Held cycles skip the prescaler as well, because the second test is then not evaluated.
    if (cycle <= timer0HeldUntil_ || ++prescaler_ < ratio) continue;
    prescaler_ = 0;
    ++ram_[kTmr0];
  }
}

bool Simulator::Step() {
  if (sleeping) return false;
  const uint64_t started = cycles;
  const uint16_t word = program_[pc];
  // Advanced before execution, so CALL pushes the return address and jumps simply replace pc.
  pc = static_cast<uint16_t>((pc + 1) & (part_.programWords - 1));
  ++cycles;
  // Finished before the instruction runs, so a program polling WR sees it clear in this step.
  if (flashWriteEnd_ != 0 && cycles >= flashWriteEnd_) FinishFlashWrite();
  if (skipNext_) {
    // The skipped word still costs its one cycle, whatever instruction it is.
    skipNext_ = false;
  } else if (word >= 0x800) {
    ExecuteLiteralOp(word);
  } else if (word >= 0x400) {
    ExecuteBitOp(word);
  } else if (word >= 0x080 || (word & 0xFE0) == 0x060) {
    // CLRF (0x060 to 0x07F) lies below the other file instructions, hence the extra test.
    ExecuteFileOp(word);
  } else {
    ExecuteControlOp(word);
  }
  // Counted after execution, so an instruction reading TMR0 does not see its own cycles.
  if (timer0Counts) CountTimer0(started, cycles);
  UpdatePins();
  return !sleeping;
}

void Simulator::ExecuteControlOp(uint16_t word) {
  if ((word & 0xFE0) == 0x020) {  // MOVWF
    Write(word & 0x1F, w);
    return;
  }
  switch (word) {
    case 0x000: return;  // NOP
    case 0x002: option = w; return;
    case 0x003:  // SLEEP
      status_ = static_cast<uint8_t>((status_ | kTo) & ~kPd);
      sleeping = true;
      return;
    case 0x004: status_ |= kTo | kPd; return;  // CLRWDT
    case 0x040:                                // CLRW
      w = 0;
      SetFlags(kZ, kZ);
      return;
    default:
      // The instruction word itself is the port's register number and the index into tris.
      if (word >= 0x005 && word <= 0x009) tris[word] = w;  // TRIS
      return;  // other words act as NOP
  }
}

void Simulator::ExecuteFileOp(uint16_t word) {
  const int f = word & 0x1F;
  const bool toFile = (word & 0x20) != 0;
  const unsigned value = Read(f);
  unsigned result = value;
  uint8_t flagMask = 0, flags = 0;
  bool skipIfZero = false;
  const unsigned carryIn = status_ & kC;
  switch (word >> 6) {
    case 0x1:  // CLRF (MOVWF handled before)
      result = 0;
      flagMask = kZ;
      flags = kZ;
      break;
    case 0x2: {  // SUBWF
      result = value - w;
      flagMask = kArithmeticFlags;
      // C and DC mean "no borrow": 5 - 7 gives 0xFE with C clear, 7 - 7 gives 0 with C and Z set.
      flags = static_cast<uint8_t>((value >= w ? kC : 0) | ((value & 0xF) >= (w & 0xFu) ? kDc : 0) | ZeroFlag(result));
      break;
    }
    case 0x3: result = value - 1; flagMask = kZ; flags = ZeroFlag(result); break;  // DECF
    case 0x4: result = value | w; flagMask = kZ; flags = ZeroFlag(result); break;  // IORWF
    case 0x5: result = value & w; flagMask = kZ; flags = ZeroFlag(result); break;  // ANDWF
    case 0x6: result = value ^ w; flagMask = kZ; flags = ZeroFlag(result); break;  // XORWF
    case 0x7:                                                                       // ADDWF
      result = value + w;
      flagMask = kArithmeticFlags;
      flags = static_cast<uint8_t>((result > 0xFF ? kC : 0) | ((value & 0xF) + (w & 0xFu) > 0xF ? kDc : 0) | ZeroFlag(result));
      break;
    case 0x8: flagMask = kZ; flags = ZeroFlag(result); break;                       // MOVF
    case 0x9: result = ~value; flagMask = kZ; flags = ZeroFlag(result); break;      // COMF
    case 0xA: result = value + 1; flagMask = kZ; flags = ZeroFlag(result); break;   // INCF
    case 0xB: result = value - 1; skipIfZero = true; break;                         // DECFSZ
    case 0xC:                                                                       // RRF
      result = (value >> 1) | (carryIn << 7);
      flagMask = kC;
      flags = value & 1;
      break;
    case 0xD:  // RLF
      result = (value << 1) | carryIn;
      flagMask = kC;
      flags = (value >> 7) & 1;
      break;
    case 0xE: result = ((value << 4) | (value >> 4)); break;     // SWAPF
    case 0xF: result = value + 1; skipIfZero = true; break;      // INCFSZ
  }
  result &= 0xFF;
  if (toFile) {
    Write(f, static_cast<uint8_t>(result));
  } else {
    w = static_cast<uint8_t>(result);
  }
  // Follows the write, so when STATUS is the destination the flags of the operation win over the
  // written bits. With flagMask 0 STATUS stays as it is.
  SetFlags(flagMask, flags);
  if (skipIfZero && result == 0) skipNext_ = true;
}

// BCF and BSF read and write back the whole register, so on a port with a circuit attached the
// levels of all its pins end up in the latch.
void Simulator::ExecuteBitOp(uint16_t word) {
  const int f = word & 0x1F;
  const uint8_t mask = static_cast<uint8_t>(1u << ((word >> 5) & 7));
  switch (word >> 8) {
    case 4: Write(f, Read(f) & ~mask); break;  // BCF
    case 5: Write(f, Read(f) | mask); break;   // BSF
    case 6: skipNext_ = (Read(f) & mask) == 0; break;  // BTFSC
    case 7: skipNext_ = (Read(f) & mask) != 0; break;  // BTFSS
  }
}

void Simulator::ExecuteLiteralOp(uint16_t word) {
  const uint8_t k = word & 0xFF;
  const uint16_t mask = static_cast<uint16_t>(part_.programWords - 1);
  switch (word >> 8) {
    case 0x8:  // RETLW
      w = k;
      pc = stack[0] & mask;
      // The deepest entry stays in place when the others move up: {a, b} becomes {b, b}.
      std::copy(stack.begin() + 1, stack.end(), stack.begin());
      if (callDepth_ > 0) --callDepth_;
      ++cycles;
      break;
    case 0x9:  // CALL: bit 8 of the target is always 0
      Push(pc);
      pc = (PageBits() | k) & mask;
      ++cycles;
      break;
    case 0xA:
    case 0xB:  // GOTO
      // GOTO carries 9 address bits and reaches the whole page, while CALL carries 8 and reaches
      // its first half.
      pc = (PageBits() | (word & 0x1FF)) & mask;
      ++cycles;
      break;
    case 0xC: w = k; break;  // MOVLW
    case 0xD: w |= k; SetFlags(kZ, ZeroFlag(w)); break;
    case 0xE: w &= k; SetFlags(kZ, ZeroFlag(w)); break;
    case 0xF: w ^= k; SetFlags(kZ, ZeroFlag(w)); break;
  }
}

RunResult Simulator::Run(const RunOptions& options) {
  RunResult result;
  result.ok = true;
  // The limit is checked between instructions, so a two-cycle one can overshoot it by a cycle. The
  // instruction at the stop address is not executed.
  while (cycles < options.maxCycles) {
    if (options.stopAddress && pc == *options.stopAddress) {
      result.reachedStop = true;
      break;
    }
    if (!Step()) {
      result.sleeping = true;
      break;
    }
  }
  result.ram = Ram();
  result.w = w;
  result.pc = pc;
  result.cycles = cycles;
  result.stackOverflows = stackOverflows;
  return result;
}

RunResult RunInSimulator(const Part& part, const ProgramWords& words, const RunOptions& options) {
  Simulator sim(part);
  sim.Load(words);
  // Has to follow Load, whose reset would overwrite registers such as FSR and STATUS.
  for (const auto& [address, value] : options.initialRam) sim.WriteRegister(address, value);
  return sim.Run(options);
}

}  // namespace pic12
