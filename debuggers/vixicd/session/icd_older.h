#pragma once
// The older ICD's text link: 16-bit command words sent as "$XXXX" CR, each
// answered by one 16-bit word (high byte first) that the host acknowledges
// with "$"; RTS is the handshake. Runs over the session's device port.
#include <cstdint>
#include <string>

#include "icd_commands.h"
#include "icd_frame.h"

namespace icd {

// Where the text link writes next: the target's next program word, its
// next data byte and the unit's next memory word.
struct OlderAddresses {
  uint32_t program = 0;
  uint32_t data = 0;
  uint32_t icd = 0;
};
// The session's next addresses, created on first use and never destroyed.
OlderAddresses& OlderNext();
// Forgets them (the library's stop).
void ResetOlderNext();

// Sets RTS and writes "$" + the word as four upper-case hex digits + CR.
void McSendCommand(uint16_t word);
// Exactly `count` bytes within `timeoutMs`, or empty.
std::string McReadText(size_t count, uint64_t timeoutMs);
// The reply word to `word` (named in the failure); acknowledged with "$".
uint16_t McReadReply(uint16_t word, uint64_t timeoutMs);
// Reads the reply to `command` and requires it to echo the command.
void McExchange(uint16_t command, uint64_t timeoutMs);
// Command 0x6300 with its echo.
void McInitializeIcd(uint64_t timeoutMs);
// Switches the port to `rate` and checks that the unit echoes "U" as "u";
// the port goes back to its old rate when it does not.
void McChangeBaud(uint32_t rate);
// "%X.%.2X" of the unit's firmware word (the minor's low seven bits).
std::string McReadFirmwareVersion(uint64_t timeoutMs);

// Writing the target's program memory (a reload), its data memory and the
// unit's own memory, block by block at word addresses. Each continues where
// the last block of its kind ended (the driver's next addresses) and
// starts again at a block that does not join; a failure is passed on with
// the routine's prefix, the next address just after the last word echoed.
void McStartTargetReload(const memdata& block);
void McFinishTargetReload();
void McWriteTargetProgram(const memdata& block);
void McStartTargetDataWrite(const memdata& block);
void McFinishTargetDataWrite();
void McWriteTargetData(const memdata& block);
void McStartIcdWrite(const memdata& block);
void McFinishIcdWrite();
void McWriteIcdMemory(const memdata& block);

// The serial build's test for an older ICD after no packet unit answered:
// true with "MC " + its version as the firmware text and an empty
// processor text; false with the text.
bool DetectOlderIcd(const ErrText& err);

}  // namespace icd
