/*
 * Speaks the older ICD's word protocol over the session's device port. A command goes out through
 * McSendCommand, and its answer comes back through McReadText and McReadReply, which acknowledges
 * it; McExchange adds the echo check. The block writers build on these and share the stored next
 * addresses, which decide whether a block continues the running write or needs a finish and a new
 * start. Detection sets the speed first, then initializes the unit and reads its version.
 */
#include "icd_older.h"

#include "icd_errors.h"
#include "icd_exchange.h"
#include "icd_host.h"
#include "icd_trace.h"
#include "session_state.h"

namespace icd {

OlderAddresses& OlderNext() {
  // Never destroyed: the library's stop runs after static destructors.
  static auto* next = new OlderAddresses;
  return *next;
}

void ResetOlderNext() { OlderNext() = OlderAddresses{}; }

void McSendCommand(uint16_t word) {
  TDevicePort& port = DevicePort();
  port.SetRts(true);
  std::string text = Format("$%.4X\r", unsigned(word));
  LogSent(text);
  port.Write(text);
}

std::string McReadText(size_t count, uint64_t timeoutMs) {
  TDevicePort& port = DevicePort();
  plat::Clock& clock = DriverClock();
  uint64_t start = clock.NowMs();
  std::string text;
  // The body runs at least once, even with a timeout of 0. RTS drops while a character is taken
  // and rises to let the next one come. After a full read it stays low, so whoever expects more
  // must raise it again, as McSendCommand does.
  do {
    PumpHostMessages();
    while (port.Available()) {
      port.SetRts(false);
      text += port.Read(1);
      port.SetRts(true);
      if (text.size() == count) {
        port.SetRts(false);
        LogReceived(text);
        return text;
      }
    }
    clock.SleepMs(1);
  } while (clock.NowMs() - start < timeoutMs);
  // A partial answer is logged but not returned, so callers only see the full count or nothing.
  if (!text.empty()) LogReceived(text);
  return std::string();
}

uint16_t McReadReply(uint16_t word, uint64_t timeoutMs) {
  std::string reply = McReadText(2, timeoutMs);
  if (reply.size() != 2) RaiseF<EICDMCNoRsp>("The ICD did not respond to a MC command %.4X", unsigned(word));
  // The acknowledgement goes out before anyone compares the word, so a wrong echo is acknowledged
  // too. The bytes 63 00 give 0x6300.
  LogSent("$");
  DevicePort().Write("$");
  return uint16_t(uint8_t(reply[0]) << 8 | uint8_t(reply[1]));
}

void McExchange(uint16_t command, uint64_t timeoutMs) {
  uint16_t reply = McReadReply(command, timeoutMs);
  if (reply != command)
    RaiseF<EICDMCBadCommand>("The response %.4X did not match %.4X", unsigned(reply), unsigned(command));
}

void McInitializeIcd(uint64_t timeoutMs) {
  WithPrefix("Could not initialize ICD: ", [&] {
    McSendCommand(0x6300);
    McExchange(0x6300, timeoutMs);
  });
}

void McChangeBaud(uint32_t rate) {
  TDevicePort& port = DevicePort();
  int32_t previous = port.Baud();
  port.SetBaud(int32_t(rate));
  port.SetRts(true);
  std::string answer;
  for (int attempt = 0; attempt < 5; ++attempt) {
    LogSent("U");
    port.Write("U");
    answer = McReadText(1, 50);
    if (answer == "u") {
      // McReadText left RTS low after the "u".
      port.SetRts(true);
      return;
    }
  }
  port.SetBaud(previous);
  // The last attempt alone decides which error is raised: some other character means the unit
  // answers at the wrong rate or wrongly, silence means no response.
  if (!answer.empty()) Raise<EICDCannotChangeBaudRate>("Cannot change the baud rate of MC");
  Raise<EICDnoresponse>("No response");
}

std::string McReadFirmwareVersion(uint64_t timeoutMs) {
  return WithPrefix("Could not get the firmware version: ", [&] {
    McSendCommand(0x7F00);
    // The answer is data and not an echo, so it is not compared: 0x0385 reads as "3.05", bit 7
    // being masked off.
    uint16_t v = McReadReply(0x7F00, timeoutMs);
    return Format("%X.%.2X", unsigned(v >> 8), unsigned(v & 0x7F));
  });
}

// ---- target program reload, target data write, ICD memory write ----

namespace {

// Sends `word` and reads its answer: the echo, or any word.
void Echo(uint16_t word, uint64_t timeoutMs = 1000) {
  McSendCommand(word);
  McExchange(word, timeoutMs);
}

void AnyWord(uint16_t word, uint64_t timeoutMs = 1000) {
  McSendCommand(word);
  McReadReply(word, timeoutMs);
}

uint16_t TargetAddressCommand(uint32_t address) { return uint16_t(0x2000 + (address & 0xFFFF)); }

// The 16-bit words of a block, low byte first (an odd last byte alone).
template <typename F>
void ForEachWord(const memdata& block, F&& f) {
  // The bytes 34 12 56 give the words 0x1234 and 0x0056. The callback also gets the low byte by
  // itself, which is all the data write sends.
  for (size_t i = 0; i < block.data.size(); i += 2) {
    uint16_t low = uint8_t(block.data[i]);
    uint16_t high = i + 1 < block.data.size() ? uint8_t(block.data[i + 1]) : 0;
    f(uint16_t(low | high << 8), uint8_t(low));
  }
}

}  // namespace

void McStartTargetReload(const memdata& block) {
  WithPrefix("Cannot start target reload: ", [&] {
    Echo(0x7005);
    AnyWord(0x7020);
    AnyWord(0x7000, 2000);
    Echo(0x7005);
    AnyWord(TargetAddressCommand(block.address));
    // Stored only once the address was answered, so a start that fails leaves the previous next
    // address in place.
    OlderNext().program = block.address;
  });
}

void McFinishTargetReload() {
  WithPrefix("Cannot finish target reload: ", [] { Echo(0x7001); });
}

void McWriteTargetProgram(const memdata& block) {
  WithPrefix("Cannot write to target program memory: ", [&] {
    if (block.data.empty()) return;
    OlderAddresses& next = OlderNext();
    // A block that joins is sent without a start sequence, so a reload must already be open at
    // that address. Addresses count words: 8 bytes written at 0x100 move the next address to
    // 0x104.
    if (block.address != next.program) {
      McFinishTargetReload();
      McStartTargetReload(block);
    }
    ForEachWord(block, [&](uint16_t word, uint8_t) {
      // The unit echoes the word without the 0x8000 that marks it as data: 0x1234 goes out as
      // 0x9234 and must come back as 0x1234.
      McSendCommand(uint16_t(0x8000 + word));
      McExchange(word, 1000);
      // Counted only after the echo, so a failure leaves the address of the word that failed.
      ++next.program;
    });
  });
}

void McStartTargetDataWrite(const memdata& block) {
  WithPrefix("Could not start writting to target data memory: ", [&] {
    OlderNext().data = block.address;
    AnyWord(0x7000);
    Echo(0x7006);
    AnyWord(TargetAddressCommand(block.address));
  });
}

void McFinishTargetDataWrite() {
  WithPrefix("Could not finish the write to target data memory: ", [] { Echo(0x7001); });
}

void McWriteTargetData(const memdata& block) {
  WithPrefix("Could not write target data: ", [&] {
    OlderAddresses& next = OlderNext();
    if (block.address != next.data) {
      McFinishTargetDataWrite();
      McStartTargetDataWrite(block);
    }
    ForEachWord(block, [&](uint16_t, uint8_t b) {
      // One data byte takes two bytes of the block, the upper one being ignored. 0x5A goes out as
      // 0x805A and must come back as 0x3F5A.
      McSendCommand(uint16_t(0x8000 + b));
      McExchange(uint16_t(0x3F00 + b), 1000);
      ++next.data;
    });
  });
}

void McStartIcdWrite(const memdata& block) {
  WithPrefix("Could not start writting to ICD memory: ", [&] {
    AnyWord(uint16_t(0x4000 + (block.address & 0xFFFF)));
    Echo(0x6356);
    Echo(0x6365);
    OlderNext().icd = block.address;
  });
}

void McFinishIcdWrite() {
  WithPrefix("Could not finish writting to ICD memory: ", [] { Echo(0x6308); });
}

void McWriteIcdMemory(const memdata& block) {
  WithPrefix("Could not write to ICD memory: ", [&] {
    OlderAddresses& next = OlderNext();
    if (block.address != next.icd) {
      // The unit's own memory gets a pause of 100 ms before the finish, between finish and start,
      // and before the first word, with host messages served meanwhile.
      WaitWithMessages(100);
      McFinishIcdWrite();
      WaitWithMessages(100);
      McStartIcdWrite(block);
      WaitWithMessages(100);
    }
    ForEachWord(block, [&](uint16_t word, uint8_t) {
      // Words go out unmarked here, and the echo must equal the whole word.
      Echo(word);
      ++next.icd;
    });
  });
}

// ---- the serial build's detection ----

bool DetectOlderIcd(const ErrText& err) {
  Setup().targetName.clear();
  try {
    // The rate has to come first, since the commands after it need a link that already answers.
    McChangeBaud(19200);
    McInitializeIcd(500);
    Unit().firmwareVersion = "MC " + McReadFirmwareVersion(500);
    return true;
  } catch (const EICDCannotChangeBaudRate&) {
    err.Set("Cannot detect ICD type");
  } catch (const EICDnoresponse&) {
    err.Set("No response from icd, check connection and power to icd");
  } catch (const EICDException& e) {
    err.Set(e.Message());
  }
  return false;
}

}  // namespace icd
