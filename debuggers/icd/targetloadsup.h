#pragma once
// Getting a download ready: the erase and program modes sent to the driver,
// the checks before the driver is asked to program (the code's target
// against the attached one, the HEX header's settings, the serial number of
// the ";BURNTIME" directive, the voltage and mode warnings) and the
// completion message.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hexcommentinfo.h"

namespace icd {

class TDriverLibraries;
class TTargetState;

// The one target whose modes are fixed: fast programming, no erase.
extern const char* const kMcp250xx;

// DBG_SET_ERASE_MODE with the target state's modes. When the driver refuses
// them, one fallback is tried (no erase becomes fast with bulk erase, any
// other pair has its program mode swapped); the state takes the fallback
// when the driver accepts it, else the second refusal's text is shown.
void ApplyTargetModes(TDriverLibraries& drivers, TTargetState& state);
// The same rule for a pair of modes: true when the driver took the pair or
// its fallback (the pair then holds what it took); after a second refusal
// its text is shown and the result is false.
bool SendModesWithFallback(TDriverLibraries& drivers, uint8_t& erase, bool& normal);
// The device database's name of a part typed in any case; empty when the
// database has no such part.
std::string DatabasePartName(const std::string& typed);
// The modes for a target just found: MCP250XX gets fast and no erase in
// the state (nothing is sent); any other target ApplyTargetModes.
void ApplyModesForTarget(TDriverLibraries& drivers, TTargetState& state, const std::string& target);

// The header's settings lines applied to the state, key by key; a value
// that is not one of the known ones (exactly as written) changes nothing.
void ApplyHexSettings(const kx::THexCommentInfo& header, TTargetState& state);
// Parts whose device id cannot be read: the list, and every name holding a
// "C" once its first "PIC" is taken out.
bool IsUndetectablePart(const std::string& part);
// The high byte of a RETLW on the part's core: 0x08 on the 12-bit core,
// else 0x34 (the 14-bit core's).
uint8_t RetlwHighByte(const std::string& part);

// The ID field's bytes for `value`. Byte-wide fields (PIC18, data EEPROM)
// take `size` bytes, word-wide ones `size` program words of two bytes, each
// a RETLW (`retlw` its high byte) of one byte. BINARY: the value's bytes,
// least significant first, in the first four units. STRING: its characters
// (a Unicode text two bytes each, low byte first) at the end of a field of
// "0"s when byte-wide, from the start with zeros after them when word-wide.
std::vector<uint8_t> BuildIdBytes(const std::string& value, bool numeric, bool unicode, long long size, bool byteWide,
                                  uint8_t retlw);

// A target detection that failed with `driverText`: without "+L" and when
// nothing answered, the offer of the hardware diagnostics; otherwise the
// text as an error (in the error file with "+L"). Always false.
bool OfferDiagnostics(const std::string& driverText);

// The part a batch run's device argument names, by the database's name;
// empty when it names none (an argument such as "+L").
std::string CommandLinePart(const std::string& deviceArgument);
// A batch run's part from the command line (a CommandLinePart) made the
// target's before the target is read: a part without a device id is
// assigned to the driver, a part with one must be the part detected. True
// without a part; false, the reason shown, when the target is not that part.
bool AssignNamedPart(TDriverLibraries& drivers, TTargetState& state, const std::string& part);

// A serial number to count on once the download has programmed it.
struct TIdBurn {
  bool active = false;
  kx::THexCommentInfo header;
  std::string value;        // what was burnt
  std::string advanceWith;  // Advance's argument: empty when the stored value was used
  // Counts the number on and writes the burn log line; false with `error`
  // saying what could not be written.
  bool Commit(const std::string& hexFile, std::string& error);
};

class TTargetLoader {
 public:
  // `unattended`: a batch run, in which nobody answers a question;
  // `namedPart`: the batch run's part from the command line (a
  // CommandLinePart), empty when it names none.
  TTargetLoader(TDriverLibraries& drivers, TTargetState& state, bool unattended = false,
                std::string namedPart = std::string())
      : drivers_(drivers), state_(state), unattended_(unattended), namedPart_(std::move(namedPart)) {}
  // Switches programming power off when the check's detection left it on
  // and no download took the target over.
  ~TTargetLoader();
  TTargetLoader(const TTargetLoader&) = delete;
  TTargetLoader& operator=(const TTargetLoader&) = delete;

  // The code's target (from the COFF header or the HEX header, whose
  // settings and comment take effect here) against the attached target;
  // `target` receives the name to program for. False ends the download.
  // The detection keeps the target powered, so that the driver's download
  // takes the chip found without detecting it again.
  bool CheckTargetBeforeDownload(const std::string& file, bool detect, std::string& target);
  // The driver's download is about to start: the target's power is its own.
  void HandPowerToDownload() { powerKept_ = false; }
  // The ID bytes of a HEX file's ";BURNTIME" directive, for the part the
  // driver detects now (the header and the part the check took, when it
  // checked this file), handed to the driver;
  // `burn` receives what to count on after the download. False ends the
  // download; a cancelled prompt raises EBurnCodeNotValid.
  bool PrepareIdCode(const std::string& file, TIdBurn& burn);
  // The voltage and fast-mode warnings; `icdType` is the main window's model
  // text. False ends the download.
  bool CheckTargetVoltage(const std::string& icdType, const std::string& target);
  void ShowDownloadComplete();

 private:
  bool AssignDevice(const std::string& codeTarget);
  TDriverLibraries& drivers_;
  TTargetState& state_;
  bool unattended_;
  std::string namedPart_;
  // What CheckTargetBeforeDownload read: the file, its HEX header and the
  // part the driver detected (empty when it did not ask).
  std::string checkedFile_;
  std::optional<kx::THexCommentInfo> checkedHeader_;
  std::string detected_;
  bool powerKept_ = false;
};

}  // namespace icd
