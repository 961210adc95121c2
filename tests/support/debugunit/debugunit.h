#pragma once
// A simulated debugger unit for the driver's tests: the unit's side of the
// serial line behind its USB bridge, its firmware (packet link, unit
// commands, reset and baud handling) and a record of what happened.
//
// It is written from the protocol description alone and shares no code with
// the driver, so that a misreading on one side does not pass on both.
//
// Time: everything happens on the suite's clock (plat::GetClock()); the
// unit catches up with the clock whenever the host looks at the line.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "target.h"

namespace debugunit {

using Bytes = std::string;

// Byte i of a payload as a number; 0 past its end.
inline uint8_t ByteAt(const Bytes& p, size_t i) { return i < p.size() ? uint8_t(p[i]) : 0; }

enum class Personality {
  IcdFirmware,          // hello 0x90 after a reset
  IcdBootloader,        // hello 0xE4; 0xB0 starts the firmware when it has one
  ProgrammerFirmware,   // production programmer: hello 0xA1
  ProgrammerBootloader, // hello 0xE1; 0xB0 starts the firmware when it has one
  Silent,               // never says anything
  BadHello,             // answers a reset with an unknown reply code
  OlderIcd,             // the older unit: "$XXXX" CR text commands, no hello
  // Slot and gang programmers: their boot loader's hello 0xE8 (the gang
  // programmer's third hello byte is '0'); their sub-commands are added
  // with the slot programmer's loaders.
  SlotProgrammer,
  GangProgrammer,
};

// One fault, armed for the next matching event.
enum class Fault {
  None,
  LoseHostBytes,        // the last `count` bytes of the host's next write never arrive
  LoseUnitBytes,        // the next `count` bytes to the host are lost
  FlipBit,              // the next reply frame has one bit flipped
  Silence,              // commands are taken in but never acknowledged or answered
  WrongCode,            // the next `count` replies carry the code plus one
  BadCommandCode,       // the next `count` replies are 0xFF
  Garbage,              // the next reply is replaced by `count` garbage bytes
  UnsolicitedPacket,    // a button packet is sent before the next acknowledgement
  NakFirstFrame,        // the next good frame is answered 0x05 once
  WithholdAck,          // the next frame is taken in but never acknowledged
  NoReply,              // the next `count` commands are acknowledged but not answered
  ShortRomRead,         // the next read of the unit's ROM answers one byte short
  WriteNotStick,        // the next `count` writes of the unit's ROM are answered but not stored
  Unplug,               // the bridge disappears (every bridge call fails)
  WrongEcho,            // the next target read echoes its address with the middle byte plus one
  TargetWriteLost,      // the next `count` target memory writes are acknowledged but not stored
  ShortReply,           // the older unit's next `count` replies are one byte
  ShortStatus,          // the next status frame of a slot or gang programmer lacks its last byte
  DebugRomCorrupt,      // the next `count` program writes through the executive store a wrong first byte
};

// A fault's name on vixsim's command line and in test tables.
const char* FaultName(Fault fault);

// A message of the target program's user stream, sent `afterMs` after the
// run that serves the stream began (see UnitSettings::userStream).
struct StreamEvent {
  uint32_t afterMs = 0;
  std::string bytes;  // as the line carries them
};
// The user-stream messages: characters of output, a request for one byte
// of input, a byte pushed on and one popped off the host's byte stack.
std::string StreamText(const std::string& text);
std::string StreamInputRequest();
std::string StreamPush(uint8_t b);
std::string StreamPop();

struct UnitSettings {
  Personality personality = Personality::IcdFirmware;
  uint8_t major = 2, minor = 0x50, extra = 0;  // firmware version reply
  uint8_t bootMajor = 1, bootMinor = 0x02;     // bootloader hello
  uint8_t hardwareRevision = 0xC3;             // bootloader hello and EEPROM byte 0
  bool bootloaderHasFirmware = true;
  // The unit's ROM: PIC18-based units address bytes, the others 2-byte words.
  bool pic18Rom = false;
  // Reply to 0x1B: 0 = the unit does not know the command (0xFF), a value
  // below 256 one byte, else two bytes.
  uint16_t maxPacketSize = 0x0100;
  uint8_t supportedFamilies = 7;
  uint8_t vddReading = 191;    // byte 3 of the signal report: 0.026195 V a step
  uint32_t helloDelayMs = 20;  // from the end of the reset to the hello
  uint32_t latencyMs = 2;      // the bridge holds received bytes this long
  uint32_t ackTimeoutMs = 1000;
  uint32_t stallMs = 50;       // an incomplete frame is refused after this
  // The fastest rate the unit's line works at: above it the link test fails.
  uint32_t failsAbove = 0;     // 0: no limit
  // Commands this unit's firmware does not know: answered 0xFF.
  std::vector<uint8_t> refusedCommands;
  // Commands that keep the unit busy this long before it answers.
  std::map<uint8_t, uint32_t> busyMs;
  // Every reply waits this long after its command (a slow unit).
  uint32_t replyDelayMs = 0;
  // The unit is unplugged once the host wrote this many bytes (0: never).
  uint64_t unplugAfterBytes = 0;
  // The program counter a reset into the debugger reports; -1: the target's.
  int64_t resetPc = -1;
  // The older unit's answer to "U" (0: none); its firmware word is
  // major * 256 + minor.
  char olderBaudAnswer = 'u';
  // ---- the debug executive ----
  // The target clock count the executive measures (command 0x66).
  uint16_t speedCount = 512;
  // Parts with an oscillator calibration register: the value that gives
  // speedCount; each step of 4 above it counts one less (a faster clock).
  int oscCenter = 0x80;
  // The unit reports every run it starts with a status packet saying the
  // target runs (program counter 0xFFFFFF).
  bool announceRun = false;
  // What the target program sends on the user stream while a run serves it.
  std::vector<StreamEvent> userStream;
  // The reply code of the firmware-version command (0x10); 0: the
  // personality's own (0x90, or 0xA1 for the production programmer).
  uint8_t versionReplyCode = 0;
  // Byte 4 of the signal report while programming power is on.
  uint8_t vppReading = 130;
  // Signal pins that no longer follow (a broken line driver): B4 reads
  // this level whatever RTS does, CTS stays in this state; -1: working.
  int stuckB4 = -1;
  int stuckCts = -1;
  // The production programmer's supply readings (command 0x24) by source;
  // a source not listed reads 500.
  std::map<uint8_t, uint16_t> programmerVdd;
  // Button reports (0xA0 with the status byte) the production programmer
  // sends on its own, in milliseconds from the unit's creation.
  struct ButtonPress {
    uint64_t atMs;
    uint8_t status;
  };
  std::vector<ButtonPress> buttonPresses;
  // The gang programmer's slaves (slot_unit.cpp), each with the failures it
  // is scripted to have; the status frame claims `claimedSlaves` of them
  // when that is not -1.
  struct Slave {
    bool answers = true;        // its status entry's byte 0 is not 255
    uint8_t revision = 0;       // its status entry's byte 0 when it answers
    bool firmwareValid = true;  // its firmware version bytes are not 255
    bool noAck = false;         // does not acknowledge programming power
    bool powerFails = false;    // power on and off report it failed
    bool writeFails = false;
    bool verifyFails = false;
    bool chipFails = false;     // the target-chip description fails
  };
  std::vector<Slave> slaves;
  int claimedSlaves = -1;
  // The mask the gang reports after power on; -1: the slaves that worked.
  int powerOnMask = -1;
  // The slot bits the slot programmer reports after power off in a memory
  // slot; -1: the selected slot's.
  int slotBitsAfterPowerOff = -1;
};

// What the unit saw and did.
struct Record {
  struct Command {
    uint8_t code;
    Bytes payload;
    uint64_t atMs;
  };
  std::vector<Command> commands;  // every good frame from the host
  std::vector<uint32_t> baudRates;  // unit rate changes, in order
  std::vector<bool> dtrEdges;       // DTR states set by the host
  std::vector<uint32_t> hostBaudRates;
  uint64_t targetBusyUs = 0;        // time the target spent writing and erasing
  // The older unit's command words, the RTS line as each reply byte went
  // out, and the "$" acknowledgements it took.
  struct OlderCommand {
    uint16_t word;
    uint64_t atMs;
  };
  std::vector<OlderCommand> olderCommands;
  std::vector<bool> rtsAtReplyBytes;
  int olderAcks = 0;
  std::string userInput;  // the user-stream bytes the host sent to the target
  int resets = 0;
  int naksSent = 0;
  int naksReceived = 0;
  int resends = 0;
  bool vppOn = false;
  // The slot and gang programmers: the slot mode and argument of the last
  // slot selection, the gang's lamp per slave (0 off, 1, 2) and the serial
  // number requests (sub-code 0x90 payloads).
  uint8_t slotMode = 1, slotArgument = 0;
  std::vector<uint8_t> slaveLeds;
  std::vector<Bytes> serialBurns;
  bool resetHeld = false;  // the target's reset as 0x50 and 0x51 left it
  // The signal-state packet of the last 0x14 (port A, B, C directions and
  // data), the production programmer's settings as its commands left them.
  Bytes signalStates;
  struct Programmer {
    uint8_t pinout = 0;
    uint16_t supply = 0;
    uint8_t vppSelect = 0;
    uint8_t socket = 0;
    uint8_t leds = 0;
    uint8_t buttonMode = 0;
    int clockDataToggles = 0;
    int pinoutsConfigured = 0;
  } programmer;
};

class Unit {
 public:
  explicit Unit(UnitSettings settings = {});
  ~Unit();

  // ---- the host's side of the bridge ----
  void HostWrite(const Bytes& bytes);
  // Bytes the bridge holds for the host now.
  size_t HostQueued();
  Bytes HostRead(size_t max);
  void SetHostBaud(uint32_t rate);
  void SetDtr(bool on);
  void SetRts(bool on) { rts_ = on; }
  bool Rts() const { return rts_; }
  void PurgeHostRx();
  void PurgeHostTx();
  // The line went dead (its terminal closed): bytes in transit both ways
  // and a frame half read are lost.
  void DropLine();
  // The bridge's modem status: CTS (0x10) driven by the inverted port B
  // bit 5, DSR (0x20) always on.
  uint32_t ModemStatus() const;

  // ---- the test's side ----
  // Faults add up: each kind keeps its own count. Fault::None disarms all.
  void Arm(Fault fault, int count = 1);
  bool Unplugged() const { return unplugged_; }
  void Replug() { unplugged_ = false; }
  // Powers the unit up as after plugging in: it says hello at 19200 baud.
  void PowerUp();
  const Record& GetRecord() const { return record_; }
  UnitSettings& Settings() { return settings_; }
  uint32_t UnitBaud() const { return unitBaud_; }
  // Bytes of the unit's data EEPROM and ROM (the ROM by byte address).
  std::vector<uint8_t>& Eeprom() { return eeprom_; }
  std::vector<uint8_t>& Rom() { return rom_; }
  // Queues a packet the unit sends on its own (hello, button, stop ...).
  void SendUnsolicited(uint8_t code, const Bytes& payload);
  // Puts raw bytes on the unit's line (garbage, user-stream messages).
  void SendRaw(const Bytes& bytes);
  // Catches up with the clock.
  void Service();
  // The chip on the unit's target socket.
  void AttachTarget(std::unique_ptr<Target> target) { target_ = std::move(target); }
  Target* GetTarget() { return target_.get(); }
  // The slot programmer's memory slots (1 to 4) and the gang's slaves (0 to
  // 31) each hold a target of their own.
  void AttachSlotTarget(int slot, std::unique_ptr<Target> target);
  Target* SlotTarget(int slot);
  // A gang slave's firmware memory, by byte address.
  std::vector<uint8_t>& SlaveRom(int slave);
  uint8_t AccessMode() const { return accessMode_; }

 private:
  struct Timed {
    uint64_t atUs;
    uint8_t byte;
  };
  enum class RxState { Idle, Length, LongLength1, LongLength2, Body, Checksum, UserStream };

  uint64_t NowUs() const;
  uint64_t ByteTimeUs(uint32_t rate) const { return 10000000ull / rate; }
  void Emit(const Bytes& bytes);  // the unit puts bytes on its line now
  void EmitFrame(uint8_t code, const Bytes& payload);
  void Reply(uint8_t code, const Bytes& payload);
  void ReceiveByte(uint8_t b);
  void FrameComplete();
  void ResetParser() { rx_ = RxState::Idle; body_.clear(); }
  void Execute(uint8_t code, const Bytes& payload);
  bool ExecuteTarget(uint8_t code, const Bytes& payload);
  void ReplyStatus();
  // Runs the target to the unit's time; a stop saves W and is reported.
  void RunTarget();
  // The unit's own status packet of a stop, which the host must take in
  // before the unit takes a frame.
  void AnnounceStop();
  void SendDueStream();
  uint64_t NextStreamUs() const;
  bool ExecuteDebug(uint8_t code, const Bytes& payload);
  uint16_t SpeedCount() const;
  bool ExecuteRom(uint8_t code, const Bytes& payload);
  // The signal lines and the production programmer (programmer_unit.cpp).
  bool ExecuteProgrammer(uint8_t code, const Bytes& payload);
  // The slot and gang programmers (slot_unit.cpp).
  bool IsSlotDevice() const;
  bool StartsInBootloader() const;
  uint8_t AckFor(uint8_t code, const Bytes& payload) const;
  bool ExecuteSlotDevice(uint8_t code, const Bytes& payload);
  void ExecuteSubCommand(const Bytes& payload);
  bool ExecuteOnSlaves(uint8_t code, const Bytes& payload);
  Bytes StatusPayload();
  uint8_t SelectedSlaves() const;
  uint8_t SlaveBit(size_t slave) const { return slave < 8 ? uint8_t(1u << slave) : 0; }
  void ReplySignals();
  uint64_t NextButtonPressUs() const;
  void SendButtonPresses();
  void Hello();
  void RunTimers();
  // The older unit's text link (older_unit.cpp).
  void OlderReceive(uint8_t b);
  uint16_t OlderExecute(uint16_t word);
  void OlderReply(uint16_t word);
  void OlderEmit(const Bytes& bytes);
  bool TakeFault(Fault fault);
  bool Armed(Fault fault) const { return armed_.count(fault) != 0; }
  void Unplug();
  // The unit's next bytes wait until the target's work is done.
  void Busy(uint64_t us);

  UnitSettings settings_;
  Record record_;
  uint32_t unitBaud_ = 19200;
  uint32_t hostBaud_ = 19200;
  bool dtr_ = false, rts_ = false;
  bool unplugged_ = false;
  bool firmwareRunning_ = true;  // false while a bootloader personality waits
  bool reloading_ = false;       // the running firmware took a reload command
  bool listening_ = false;
  uint64_t nowUs_ = 0;           // how far the unit has run
  uint64_t hostLineFreeUs_ = 0;  // host-to-unit line busy until then
  uint64_t unitLineFreeUs_ = 0;  // unit-to-host line busy until then
  std::deque<Timed> toUnit_;
  std::deque<Timed> toHost_;     // visible to the host from atUs on
  size_t openPacket_ = 0;        // bytes in the bridge's USB packet being filled
  uint64_t packetStartUs_ = 0;   // when its first byte came in
  RxState rx_ = RxState::Idle;
  uint32_t expected_ = 0;
  Bytes body_;                   // length byte(s), code, payload as received
  uint64_t frameStartUs_ = 0;   // the last byte of a frame being read
  Bytes pendingReply_;           // the last frame sent, until the host acknowledges it
  uint64_t pendingSinceUs_ = 0;
  uint64_t helloAtUs_ = 0;       // 0: no hello scheduled
  uint32_t baudAfterReply_ = 0;  // a baud change waits for the reply to go out
  uint64_t baudAtUs_ = 0;
  std::map<Fault, int> armed_;
  uint64_t hostBytes_ = 0;       // bytes the host wrote since power-up
  std::vector<uint8_t> eeprom_;
  std::vector<uint8_t> rom_;
  std::unique_ptr<Target> target_;
  uint8_t accessMode_ = 255;
  bool streamOn_ = false;          // the running target's user stream is served
  uint64_t runStartUs_ = 0;
  size_t nextStream_ = 0;          // the next of settings_.userStream
  bool stopUnacked_ = false;       // a stop report waits for the host's acknowledgement
  uint64_t createdUs_ = 0;
  std::map<int, std::unique_ptr<Target>> slotTargets_;
  std::map<int, std::vector<uint8_t>> slaveRoms_;
  int muted_ = 0;  // replies are swallowed while the gang runs a command on each slave
  size_t buttonPressesSent_ = 0;
  Bytes olderLine_;               // a text command being received
  bool olderDataWriting_ = false;
  bool olderIcdWriting_ = false;
  uint32_t olderTargetAddress_ = 0;
  uint32_t olderIcdAddress_ = 0;
};

// ---- the stand-in bridge library over simulated units ----

struct VirtualDevice {
  uint16_t vendorId = 0x0403;
  uint16_t productId = 0xF9D0;
  std::string description = "Vix Mirelo";
  std::string serial = "MI000001";
  std::string manufacturer = "Vix";
  std::shared_ptr<Unit> unit;  // none: a device that answers nothing
  bool openFails = false;
};

// The attached devices and the bridge calls the driver made.
class Bench {
 public:
  std::vector<VirtualDevice> devices;
  std::vector<std::string> calls;  // "FT_Open 0", "FT_SetBaudRate 19200" ...
  // A name the provider leaves out (tests a provider that lacks one).
  std::string missingName;
  int openHandles = 0;

  void Reset();
  VirtualDevice& Attach(std::shared_ptr<Unit> unit, VirtualDevice device = {});
};

Bench& TheBench();
// The provider's FT_* functions by name, as the driver binds them.
void* BridgeSymbol(const char* name);

}  // namespace debugunit
