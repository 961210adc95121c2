// The 94 exports of the driver interface, declared by the drivers' own
// header so that no signature can drift. Each logs its call, fills its out
// values from the script and answers as scripted; none lets an exception
// out.
#include <cstring>
#include <fstream>

#include "dbg_api.h"
#include "fake_call.h"

using fakedriver::Arg;
using fakedriver::BytesArg;
using fakedriver::Call;
using fakedriver::PascalArg;
using fakedriver::WritePascal;

namespace {

// Runs an export's body and turns whatever it throws into a false result, for example std::stoi
// refusing a targetError that isn't a number. Out values written before the throw stay written.
// The void exports return true from their bodies just to fit the template.
template <typename F>
bool Guard(F&& work) {
  try {
    return work();
  } catch (...) {
    return false;
  }
}

// A call whose only outputs are its result and error text.
bool Plain(const char* name, std::vector<std::string> arguments, uint8_t* err, int32_t errCapacity,
           std::string selector = "") {
  return Guard([&] { return Call(name, std::move(arguments), std::move(selector)).Finish(err, errCapacity); });
}

// Fills `count` bytes of `buffer` from the scripted bytes, zero beyond them.
void FillBytes(const Call& call, const char* key, uint8_t* buffer, long long count) {
  if (!buffer || count <= 0) return;
  std::vector<uint8_t> bytes = call.Bytes(key);
  // With data 06 00 91 and count 5 the buffer becomes 06 00 91 00 00; with count 2 it gets 06 00.
  for (long long i = 0; i < count; ++i) buffer[i] = i < (long long)bytes.size() ? bytes[i] : 0;
}

}  // namespace

// err points at a length byte with room for errCapacity characters after it. The macro stands in
// the middle of some parameter lists, because options such as mode follow the error text there.
#define ERR_ARGS uint8_t *err, int32_t errCapacity

// ---- Identity and library state ----

SUITE_EXPORT void DBG_NAME(uint8_t* result) {
  Guard([&] {
    Call call("DBG_NAME", {});
    // result needs 256 bytes, the length byte and 255 characters. Finish isn't called, so warn,
    // block or result entries have no effect on this export.
    WritePascal(result, 255, call.Text("name", fakedriver::DefaultDriverName()));
    return true;
  });
}

SUITE_EXPORT void DBG_DLL_VERSION(uint8_t* result) {
  Guard([&] {
    Call call("DBG_DLL_VERSION", {});
    WritePascal(result, 255, call.Text("version", "0.01"));
    return true;
  });
}

SUITE_EXPORT bool DBG_LOCK() {
  // Refuses by default; result=1 in the script grants the lock.
  return Guard([] { return Call("DBG_LOCK", {}).Finish(false); });
}

SUITE_EXPORT bool DBG_SET_SW_SUPPORT_INFO(const TSwSupportInfo* info) {
  return Guard([&] {
    // A missing record is logged as - and refused unless the script says otherwise.
    if (!info) return Call("DBG_SET_SW_SUPPORT_INFO", {"-"}).Finish(false);
    Call call("DBG_SET_SW_SUPPORT_INFO",
              {Arg((long long)info->size), Arg((long long)info->hostVersion), Arg((long long)info->valid),
               Arg((long long)info->fullSlotProtocol)});
    // The default answer is yes when the host's idea of the record size matches this library's. A
    // scripted result overrides it in both directions.
    return call.Finish(info->size == sizeof(TSwSupportInfo));
  });
}

SUITE_EXPORT bool DBG_SET_DIRECTORY(const uint8_t* directory) {
  return Guard([&] { return Call("DBG_SET_DIRECTORY", {PascalArg(directory)}).Finish(); });
}

SUITE_EXPORT bool DBG_SET_WARNING_CALLBACK(TWarningCallback callback, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_SET_WARNING_CALLBACK", {callback ? "set" : "none"});
    bool ok = call.Finish(err, errCapacity);
    // Stored after success alone, so a refused call leaves the earlier callback in place. A null
    // callback is stored as well and switches the warnings off, since Finish tests for it.
    if (ok) fakedriver::SetWarningCallback(callback);
    return ok;
  });
}

SUITE_EXPORT bool DBG_SET_TARGET_ERROR_CALLBACK(TTargetErrorCallback callback, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_SET_TARGET_ERROR_CALLBACK", {callback ? "set" : "none"});
    // Finish runs before the new callback is stored, so a targetError scripted for this very call
    // goes to the earlier one.
    bool ok = call.Finish(err, errCapacity);
    if (ok) fakedriver::SetTargetErrorCallback(callback);
    return ok;
  });
}

SUITE_EXPORT bool DBG_STARTLOG(ERR_ARGS) { return Plain("DBG_STARTLOG", {}, err, errCapacity); }
SUITE_EXPORT bool DBG_FINISHLOG(ERR_ARGS) { return Plain("DBG_FINISHLOG", {}, err, errCapacity); }

// ---- Units and sessions ----

// "device=<description>;<serial>" once per unit, at most 129.
SUITE_EXPORT bool DBG_GET_DEVICE_INFO(uint32_t* count, TIcdDeviceEntry* devices) {
  return Guard([&] {
    Call call("DBG_GET_DEVICE_INFO", {});
    // Lines with the call's number replace the plain ones: a single device#2 entry makes the
    // second call report one unit, whatever device entries there are.
    std::vector<std::string> units = call.Lines("device");
    if (units.size() > 129) units.resize(129);
    for (size_t i = 0; devices && i < units.size(); ++i) {
      // Clearing the entry first leaves zeros after both texts, as WritePascal doesn't pad.
      std::memset(&devices[i], 0, sizeof devices[i]);
      // The last semicolon splits, so A;B;42 gives description A;B and serial 42. Without one,
      // npos makes substr take the whole line as the description and the serial stays empty.
      size_t semicolon = units[i].rfind(';');
      WritePascal(&devices[i].description.length, 255, units[i].substr(0, semicolon));
      WritePascal(&devices[i].serialNumber.length, 255,
                  semicolon == std::string::npos ? "" : units[i].substr(semicolon + 1));
      devices[i].index = uint32_t(i);
    }
    // A scripted count is reported as it stands, even when it differs from the entries written
    // above. With devices null a caller still gets the count.
    if (count) *count = uint32_t(call.Integer("count", (long long)units.size()));
    return call.Finish();
  });
}

SUITE_EXPORT bool DBG_MIRELO_CHECK() {
  return Guard([] { return Call("DBG_MIRELO_CHECK", {}).Finish(); });
}

SUITE_EXPORT bool DBG_BREVAN_CHECK() {
  return Guard([] { return Call("DBG_BREVAN_CHECK", {}).Finish(); });
}

SUITE_EXPORT bool DBG_IS_PORT_AVALIBLE(int32_t comPort) {
  // The port is the selector too: result=0 under DBG_IS_PORT_AVALIBLE 3 refuses port 3 and leaves
  // the others at their own answers.
  return Guard([&] { return Call("DBG_IS_PORT_AVALIBLE", {Arg(comPort)}, Arg(comPort)).Finish(); });
}

SUITE_EXPORT bool DBG_ESTABLISH_COMMUNICATION(const uint8_t* settingsFile, ERR_ARGS) {
  return Plain("DBG_ESTABLISH_COMMUNICATION", {PascalArg(settingsFile)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_ESTABLISH_COMMUNICATION1(const uint8_t* settingsFile, ERR_ARGS) {
  return Plain("DBG_ESTABLISH_COMMUNICATION1", {PascalArg(settingsFile)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_DISCONNECT(ERR_ARGS) { return Plain("DBG_DISCONNECT", {}, err, errCapacity); }

SUITE_EXPORT bool DBG_GET_ICD_INFO(TIcdInfoRecord* info) {
  return Guard([&] {
    Call call("DBG_GET_ICD_INFO", {});
    if (info) {
      std::memset(info, 0, sizeof *info);
      // Set after the memset, which would wipe it.
      info->size = sizeof *info;
      info->slotCount = uint32_t(call.Integer("slotCount"));
      // This text is limited to 32 characters, the description below to 255.
      WritePascal(&info->firmwareVersion.length, 32, call.Text("firmwareVersion"));
      WritePascal(&info->deviceDescription.length, 255, call.Text("deviceDescription"));
      // Numbers are cut to the width of their field, so 256 would become 0 in these bytes.
      info->unit.firmwareMajor = uint8_t(call.Integer("firmwareMajor"));
      info->unit.firmwareMinor = uint8_t(call.Integer("firmwareMinor"));
      info->unit.hardwareRevision = uint8_t(call.Integer("hardwareRevision"));
    }
    // The record is filled before the result is known, so a scripted failure still leaves values
    // in it.
    return call.Finish();
  });
}

// "line=..." once per option line; the first 256 are written, and "count"
// may report another number.
SUITE_EXPORT bool DBG_GET_OPTIONS(TOptionLine* lines, int32_t* count) {
  return Guard([&] {
    Call call("DBG_GET_OPTIONS", {});
    std::vector<std::string> options = call.Lines("line");
    // With 300 line entries the host gets 256 lines but a count of 300, unless count is scripted.
    for (size_t i = 0; lines && i < options.size() && i < 256; ++i) WritePascal(&lines[i].length, 255, options[i]);
    if (count) *count = int32_t(call.Integer("count", (long long)options.size()));
    return call.Finish();
  });
}

SUITE_EXPORT bool DBG_LAUNCH_CONFIGURATION(const uint8_t* folder, TLaunchConnection* connection, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_LAUNCH_CONFIGURATION", {PascalArg(folder)});
    if (connection) {
      connection->comPort = uint32_t(call.Integer("comPort"));
      connection->baudRate = uint32_t(call.Integer("baudRate"));
    }
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_SET_SLOT(intptr_t slot, ERR_ARGS) {
  return Plain("DBG_SET_SLOT", {Arg((long long)slot)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_ICD_RESET(ERR_ARGS) { return Plain("DBG_ICD_RESET", {}, err, errCapacity); }

SUITE_EXPORT bool DBG_TEST_COMM(int32_t comPort, ERR_ARGS) {
  return Plain("DBG_TEST_COMM", {Arg(comPort)}, err, errCapacity, Arg(comPort));
}

SUITE_EXPORT bool DBG_TEST_ICD(ERR_ARGS) { return Plain("DBG_TEST_ICD", {}, err, errCapacity); }

SUITE_EXPORT bool DBG_TEST_ICD1(uint8_t* identity, int32_t identityCapacity, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_TEST_ICD1", {});
    // identityCapacity cuts the text without an error: 40 characters into a capacity of 32 arrive
    // as 32.
    WritePascal(identity, identityCapacity, call.Text("identity"));
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_READ_REVISION(uint8_t* revision, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_READ_REVISION", {});
    if (revision) *revision = uint8_t(call.Integer("revision"));
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_WRITE_REVISION(uint8_t revision, ERR_ARGS) {
  return Plain("DBG_WRITE_REVISION", {Arg(revision)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_START_BOOTLOADER(ERR_ARGS) { return Plain("DBG_START_BOOTLOADER", {}, err, errCapacity); }

// The response is the scripted bytes; the selector is the kind.
SUITE_EXPORT bool DBG_SEND_LL_COMMAND(uint8_t kind, const uint8_t* script, uint8_t* response,
                                      int32_t responseCapacity, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_SEND_LL_COMMAND", {Arg(kind), PascalArg(script)}, Arg(kind));
    std::vector<uint8_t> bytes = call.Bytes("response");
    // Built from the whole byte range, so zero bytes don't end it: 06 00 91 is written as 03 06 00
    // 91, the first byte being the length. A response longer than responseCapacity is cut.
    WritePascal(response, responseCapacity, std::string(bytes.begin(), bytes.end()));
    return call.Finish(err, errCapacity);
  });
}

// ---- Firmware ----

SUITE_EXPORT bool DBG_UPDATE_FIRMWARE(const uint8_t* fileName, TProgressCallback progress, ERR_ARGS) {
  // progress=0,50,100 in the script calls the host's callback three times, and a false answer from
  // it ends the call as cancelled.
  return Guard([&] { return Call("DBG_UPDATE_FIRMWARE", {PascalArg(fileName)}).Finish(err, errCapacity, progress); });
}

SUITE_EXPORT bool DBG_UPDATE_SLAVE_FW(const TSlaveFirmwareRecord* request, TSlaveFirmwareResult* result) {
  return Guard([&] {
    // Without a request there is no file name, slot or callback to read, so the call ends here,
    // refused by default.
    if (!request) return Call("DBG_UPDATE_SLAVE_FW", {"-"}).Finish(false);
    Call call("DBG_UPDATE_SLAVE_FW", {PascalArg(&request->fileName.length), Arg(request->slot)});
    // The error text has a place inside the result record instead of a buffer with a capacity,
    // hence the fixed 255; a null result drops the text.
    return call.Finish(result ? &result->errorText.length : nullptr, 255, request->progress);
  });
}

// ---- Target detection and modes ----

SUITE_EXPORT bool DBG_TEST_TARGET(uint8_t* chipName, int32_t chipNameCapacity, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_TEST_TARGET", {});
    // Written before Finish, so the host sees the scripted name even when the call then fails.
    WritePascal(chipName, chipNameCapacity, call.Text("chipName"));
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_GET_TARGET_NAME(uint8_t* name, int32_t nameCapacity, uint8_t flag, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_GET_TARGET_NAME", {Arg(flag)});
    WritePascal(name, nameCapacity, call.Text("name"));
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_FORCE_CHIP(const uint8_t* partName, ERR_ARGS) {
  return Plain("DBG_FORCE_CHIP", {PascalArg(partName)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_SET18FJCHIP(uint8_t enable, ERR_ARGS) {
  // enable is the selector as a decimal number, so switching on and off can have separate answers.
  return Plain("DBG_SET18FJCHIP", {Arg(enable)}, err, errCapacity, Arg(enable));
}

SUITE_EXPORT bool DBG_GET_SUPPORTED_TARGETS(uint8_t* families, uint8_t* rawBits, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_GET_SUPPORTED_TARGETS", {});
    // An unscripted families or rawBits is reported as 0, with the call still succeeding by
    // default.
    if (families) *families = uint8_t(call.Integer("families"));
    if (rawBits) *rawBits = uint8_t(call.Integer("rawBits"));
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_GET_DEVICE_ID(uint8_t families, uint8_t* lines, int32_t linesCapacity, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_GET_DEVICE_ID", {Arg(families)}, Arg(families));
    // One length-prefixed text holds the whole answer; a \n in the script puts a line feed into
    // it.
    WritePascal(lines, linesCapacity, call.Text("lines"));
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_SET_ERASE_MODE(uint8_t eraseMode, uint8_t programMode, ERR_ARGS) {
  return Plain("DBG_SET_ERASE_MODE", {Arg(eraseMode), Arg(programMode)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_SET_BURN_MODE(uint8_t mode, ERR_ARGS) {
  return Plain("DBG_SET_BURN_MODE", {Arg(mode)}, err, errCapacity, Arg(mode));
}

SUITE_EXPORT bool DBG_SET_BREAK_MODE(uint8_t mode, ERR_ARGS) {
  return Plain("DBG_SET_BREAK_MODE", {Arg(mode)}, err, errCapacity);
}

// ---- Programming ----

SUITE_EXPORT bool DBG_DOWNLOAD_TO_TARGET1(const uint8_t* fileName, uint8_t* debug, TProgressCallback progress,
                                          ERR_ARGS, uint8_t mode) {
  return Guard([&] {
    // debug is a pointer that is read and not written here; the log shows the value it points to,
    // or -1 when it is null.
    Call call("DBG_DOWNLOAD_TO_TARGET1", {PascalArg(fileName), Arg(debug ? *debug : -1), Arg(mode)});
    return call.Finish(err, errCapacity, progress);
  });
}

SUITE_EXPORT bool DBG_DOWNLOAD_TO_TARGET(const uint8_t* fileName, uint8_t* debug, TProgressCallback progress,
                                         ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_DOWNLOAD_TO_TARGET", {PascalArg(fileName), Arg(debug ? *debug : -1)});
    return call.Finish(err, errCapacity, progress);
  });
}

SUITE_EXPORT bool DBG_ERASE_CHIP(uint8_t mode, ERR_ARGS) {
  return Plain("DBG_ERASE_CHIP", {Arg(mode)}, err, errCapacity, Arg(mode));
}

SUITE_EXPORT bool DBG_VERIFY_HEX_FILE(const uint8_t* fileName, TProgressCallback progress, ERR_ARGS) {
  return Guard([&] { return Call("DBG_VERIFY_HEX_FILE", {PascalArg(fileName)}).Finish(err, errCapacity, progress); });
}

// "report": the verification report; the length is its size + 1, 0 when
// there is none, and a buffer too small fails.
SUITE_EXPORT bool DBG_GET_VERIFICATION_RESULTS(char* buffer, int32_t bufferSize, uint32_t* length, uint8_t* err) {
  return Guard([&] {
    Call call("DBG_GET_VERIFICATION_RESULTS", {Arg(bufferSize)});
    std::string report = call.Text("report");
    // The length counts the closing zero: report OK needs 3, an empty report 0.
    uint32_t needed = report.empty() ? 0 : uint32_t(report.size() + 1);
    // Set before the buffer is looked at, so a caller can pass a null buffer to learn the size and
    // then call again. That second call is logged and numbered as another one.
    if (length) *length = needed;
    if (buffer) {
      // Returns before Finish, so err stays untouched and no scripted warning or block is played.
      if (bufferSize < int32_t(needed)) return false;
      if (needed) std::memcpy(buffer, report.c_str(), needed);
      else if (bufferSize > 0) buffer[0] = 0;
    }
    // This export gets no capacity for err, so the caller must provide 256 bytes.
    return call.Finish(err, 255);
  });
}

SUITE_EXPORT bool DBG_VERIFY_BLANK(uint8_t area, uint8_t option, TProgressCallback progress, ERR_ARGS) {
  return Guard([&] {
    return Call("DBG_VERIFY_BLANK", {Arg(area), Arg(option)}, Arg(area)).Finish(err, errCapacity, progress);
  });
}

SUITE_EXPORT bool DBG_READ_CONFIGURATION(uint8_t* configBytes, int32_t configBytesCapacity, uint8_t* configText,
                                         int32_t configTextCapacity, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_READ_CONFIGURATION", {});
    // Read as text and not as hexadecimal pairs, so raw bytes are scripted as escapes: \x06\x00
    // gives two bytes, the zero included.
    WritePascal(configBytes, configBytesCapacity, call.Text("configBytes"));
    WritePascal(configText, configTextCapacity, call.Text("configText"));
    return call.Finish(err, errCapacity);
  });
}

// "write": the text written to the named file (a HEX image), when given.
SUITE_EXPORT bool DBG_UPLOAD_FROM_TARGET(const uint8_t* fileName, TProgressCallback progress, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_UPLOAD_FROM_TARGET", {PascalArg(fileName)});
    bool ok = call.Finish(err, errCapacity, progress);
    // Looked up after Finish, so a failed or cancelled upload leaves the file alone. An empty
    // write value still creates or empties the file, while a script without write doesn't touch
    // it.
    if (auto text = call.Value("write"); ok && text) {
      std::ofstream out(fakedriver::PascalValue(fileName), std::ios::binary | std::ios::trunc);
      out << *text;
    }
    return ok;
  });
}

SUITE_EXPORT bool DBG_CALC_CHECKSUM(uint16_t* checksum, TProgressCallback progress, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_CALC_CHECKSUM", {});
    // Keeps the low 16 bits: 0x12345 is reported as 0x2345.
    if (checksum) *checksum = uint16_t(call.Integer("checksum"));
    return call.Finish(err, errCapacity, progress);
  });
}

SUITE_EXPORT bool DBG_SET_PROGRAMMING_VOLTAGE(uint8_t on, ERR_ARGS) {
  return Plain("DBG_SET_PROGRAMMING_VOLTAGE", {Arg(on)}, err, errCapacity, Arg(on));
}

// Reads fill their buffer from "data" (two bytes a program word).
SUITE_EXPORT bool DBG_READ_ROM(uint8_t debug, int32_t address, int32_t count, uint8_t* buffer, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_READ_ROM", {Arg(debug), Arg(address), Arg(count)});
    // 2LL widens the product before it can overflow 32 bits. A count of 4 fills 8 bytes, so the
    // buffer must hold twice count.
    FillBytes(call, "data", buffer, 2LL * count);
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_WRITE_ROM(uint8_t debug, int32_t address, int32_t count, const uint8_t* data, ERR_ARGS) {
  // The bytes go to the log alone; a later DBG_READ_ROM still answers from its own data entry.
  return Plain("DBG_WRITE_ROM", {Arg(debug), Arg(address), Arg(count), BytesArg(data, 2LL * count)}, err,
               errCapacity);
}

SUITE_EXPORT bool DBG_READ_EEPROM(uint8_t debug, uint16_t address, uint16_t count, uint8_t* buffer, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_READ_EEPROM", {Arg(debug), Arg(address), Arg(count)});
    FillBytes(call, "data", buffer, count);
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_WRITE_EEPROM(uint8_t debug, uint16_t address, uint16_t count, const uint8_t* data,
                                   ERR_ARGS) {
  return Plain("DBG_WRITE_EEPROM", {Arg(debug), Arg(address), Arg(count), BytesArg(data, count)}, err, errCapacity);
}

SUITE_EXPORT void dbg_test_read_prog_data(int32_t start, int32_t count, const uint8_t* fileName) {
  // Nothing is returned to the host, but a scripted block still holds the call up.
  Guard([&] { return Call("dbg_test_read_prog_data", {Arg(start), Arg(count), PascalArg(fileName)}).Finish(); });
}

// ---- Debugging ----

namespace {

// The halt a run or step reports: "address", "reg" and "breakHit".
template <typename Reg>
bool Halt(const char* name, std::vector<std::string> arguments, int32_t* address, Reg* reg, uint8_t* breakHit,
          uint8_t* err, int32_t errCapacity) {
  return Guard([&] {
    Call call(name, std::move(arguments));
    // Finish comes first because it may block until DBG_STOP. The values below are looked up
    // afterwards, so a script replaced during the block supplies them.
    bool ok = call.Finish(err, errCapacity);
    if (address) *address = int32_t(call.Integer("address"));
    // Reg sets the width: reg=0x1234 arrives as 0x34 through DBG_GO and as 0x1234 through DBG_GO2.
    if (reg) *reg = Reg(call.Integer("reg"));
    if (breakHit) *breakHit = uint8_t(call.Integer("breakHit"));
    // The outputs above are filled for a failed run as well.
    return ok;
  });
}

}  // namespace

SUITE_EXPORT bool DBG_RESET(ERR_ARGS) { return Plain("DBG_RESET", {}, err, errCapacity); }

SUITE_EXPORT bool DBG_GO1(int32_t* address, uint8_t* reg, uint8_t* breakHit, ERR_ARGS, uint8_t mode) {
  return Halt("DBG_GO1", {Arg(mode)}, address, reg, breakHit, err, errCapacity);
}

SUITE_EXPORT bool DBG_GO(int32_t* address, uint8_t* reg, uint8_t* breakHit, ERR_ARGS) {
  return Halt("DBG_GO", {}, address, reg, breakHit, err, errCapacity);
}

SUITE_EXPORT bool DBG_GO2(int32_t* address, uint16_t* reg, uint8_t* breakHit, ERR_ARGS, uint8_t mode) {
  return Halt("DBG_GO2", {Arg(mode)}, address, reg, breakHit, err, errCapacity);
}

SUITE_EXPORT bool DBG_STEP(int32_t* address, uint8_t* reg, uint8_t flag, ERR_ARGS) {
  // A step has no breakHit output, and the null pointer makes Halt skip it.
  return Halt("DBG_STEP", {Arg(flag)}, address, reg, static_cast<uint8_t*>(nullptr), err, errCapacity);
}

SUITE_EXPORT bool DBG_STEP2(int32_t* address, uint16_t* reg, uint8_t flag, ERR_ARGS) {
  return Halt("DBG_STEP2", {Arg(flag)}, address, reg, static_cast<uint8_t*>(nullptr), err, errCapacity);
}

SUITE_EXPORT bool DBG_STOP(ERR_ARGS) {
  // Requested before the logging and the scripted answer, so a blocked run is released even when
  // the script makes DBG_STOP fail.
  fakedriver::RequestStop();
  return Plain("DBG_STOP", {}, err, errCapacity);
}

SUITE_EXPORT bool DBG_SET_BREAK1(int32_t address, ERR_ARGS, uint8_t option1, uint8_t option2) {
  return Plain("DBG_SET_BREAK1", {Arg(address), Arg(option1), Arg(option2)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_SET_BREAK(int32_t address, ERR_ARGS) {
  return Plain("DBG_SET_BREAK", {Arg(address)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_CLEAR_BREAK1(int32_t address, ERR_ARGS, uint8_t option) {
  return Plain("DBG_CLEAR_BREAK1", {Arg(address), Arg(option)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_CLEAR_BREAK(int32_t address, ERR_ARGS) {
  return Plain("DBG_CLEAR_BREAK", {Arg(address)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_SET_RAM_BREAK(uint16_t address, uint8_t option1, uint8_t option2, ERR_ARGS, uint8_t option3,
                                    uint8_t option4) {
  // Logged as address and options 1 to 4 in order, although the error pair separates options 2 and
  // 3 in the signature.
  return Plain("DBG_SET_RAM_BREAK", {Arg(address), Arg(option1), Arg(option2), Arg(option3), Arg(option4)}, err,
               errCapacity);
}

SUITE_EXPORT bool DBG_CLEAR_RAM_BREAK(uint16_t address, ERR_ARGS, uint8_t option) {
  return Plain("DBG_CLEAR_RAM_BREAK", {Arg(address), Arg(option)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_READ_RAM(uint16_t address, uint16_t count, uint8_t* buffer, ERR_ARGS) {
  return Guard([&] {
    // The start address selects the section in decimal: a read at 0x20 looks in DBG_READ_RAM 32
    // before DBG_READ_RAM. The count plays no part, so reads of different lengths from one address
    // share their data.
    Call call("DBG_READ_RAM", {Arg(address), Arg(count)}, Arg(address));
    FillBytes(call, "data", buffer, count);
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_WRITE_RAM(uint16_t address, uint16_t count, const uint8_t* data, ERR_ARGS) {
  // Same selector as DBG_READ_RAM, yet nothing is remembered: a read after this write returns what
  // the script says.
  return Plain("DBG_WRITE_RAM", {Arg(address), Arg(count), BytesArg(data, count)}, err, errCapacity, Arg(address));
}

SUITE_EXPORT bool DBG_VALID_RAM(uint16_t address, uint16_t count, uint8_t* map, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_VALID_RAM", {Arg(address), Arg(count)});
    // Without data the whole map is zero.
    FillBytes(call, "data", map, count);
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_READ_STACK(uint16_t* depth, uint8_t* buffer, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_READ_STACK", {});
    uint16_t n = uint16_t(call.Integer("depth"));
    if (depth) *depth = n;
    // depth=3 fills 6 bytes. The export is told no buffer size, so a script must keep depth within
    // what the caller has allocated.
    FillBytes(call, "data", buffer, 2LL * n);
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_READ_HSTACK(uint16_t start, uint16_t count, uint8_t* buffer, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_READ_HSTACK", {Arg(start), Arg(count)});
    // Filled by bytes, while DBG_READ_STACK takes two for one unit of depth.
    FillBytes(call, "data", buffer, count);
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_WRITE_HSTACK(uint16_t start, uint16_t count, const uint8_t* data, ERR_ARGS) {
  return Plain("DBG_WRITE_HSTACK", {Arg(start), Arg(count), BytesArg(data, count)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_MODIFY_ROM(int32_t address, int32_t count, const uint8_t* data, ERR_ARGS) {
  // count is in bytes: 4 logs 8 hexadecimal digits where DBG_WRITE_ROM logs 16.
  return Plain("DBG_MODIFY_ROM", {Arg(address), Arg(count), BytesArg(data, count)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_MODIFY_EEPROM(uint16_t address, uint16_t count, const uint8_t* data, ERR_ARGS) {
  return Plain("DBG_MODIFY_EEPROM", {Arg(address), Arg(count), BytesArg(data, count)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_SET_TARGET_OUTPUT(TTargetOutputCallback callback) {
  return Guard([&] {
    // Finish without an error buffer drops the reason of a failure. Output scripted for this call
    // goes to the callback installed earlier, since the new one is stored below.
    bool ok = Call("DBG_SET_TARGET_OUTPUT", {callback ? "set" : "none"}).Finish();
    if (ok) fakedriver::SetTargetOutputCallback(callback);
    return ok;
  });
}

SUITE_EXPORT bool DBG_SEND_TARGET_INPUT(uint8_t character, ERR_ARGS) {
  return Plain("DBG_SEND_TARGET_INPUT", {Arg(character)}, err, errCapacity);
}

// ---- Target power and measurements ----

SUITE_EXPORT bool DBG_HALT(ERR_ARGS) { return Plain("DBG_HALT", {}, err, errCapacity); }
SUITE_EXPORT bool DBG_RUN(ERR_ARGS) { return Plain("DBG_RUN", {}, err, errCapacity); }
SUITE_EXPORT bool DBG_MCLR_VDD(ERR_ARGS) { return Plain("DBG_MCLR_VDD", {}, err, errCapacity); }

SUITE_EXPORT bool DBG_READ_VDD(uint8_t channel, double* volts, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_READ_VDD", {Arg(channel)});
    // The one measurement with a default other than zero: 5.0 when volts isn't scripted.
    if (volts) *volts = call.Real("volts", 5.0);
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_GET_CLOCK_SPEED(uint8_t measure, double* clock, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_GET_CLOCK_SPEED", {Arg(measure)});
    if (clock) *clock = call.Real("clock");
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_CALIBRATE_TARGET(uint16_t* calibrationWord, int32_t value, ERR_ARGS, uint8_t skipDownload) {
  return Guard([&] {
    Call call("DBG_CALIBRATE_TARGET", {Arg(value), Arg(skipDownload)});
    if (calibrationWord) *calibrationWord = uint16_t(call.Integer("calibrationWord"));
    return call.Finish(err, errCapacity);
  });
}

// ---- Production programmer and hardware tests ----

SUITE_EXPORT bool DBG_TEST_PRODUCTION(uint8_t test, uint8_t revision, uint8_t* firmwareVersion,
                                      int32_t firmwareVersionCapacity, uint8_t* currentMa, uint8_t* vdd,
                                      uint8_t* vpp, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_TEST_PRODUCTION", {Arg(test), Arg(revision)}, Arg(test));
    WritePascal(firmwareVersion, firmwareVersionCapacity, call.Text("firmwareVersion"));
    // The three readings are bytes, so a scripted value above 255 keeps its low 8 bits.
    if (currentMa) *currentMa = uint8_t(call.Integer("currentMa"));
    if (vdd) *vdd = uint8_t(call.Integer("vdd"));
    if (vpp) *vpp = uint8_t(call.Integer("vpp"));
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_BREVAN_SET_TARGET(char target, uint16_t setting, ERR_ARGS) {
  // target is a char, which Arg logs as its number, so the letter A appears as 65.
  return Plain("DBG_BREVAN_SET_TARGET", {Arg(target), Arg(setting)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_BREVAN_DEACTIVATE(uint8_t mode, ERR_ARGS) {
  return Plain("DBG_BREVAN_DEACTIVATE", {Arg(mode)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_BREVAN_BUTTON_PRESSED(uint8_t* pressed, ERR_ARGS) {
  return Guard([&] {
    Call call("DBG_BREVAN_BUTTON_PRESSED", {});
    // pressed#3=1 beside pressed=0 lets a polling host see the button go down on its third call.
    if (pressed) *pressed = uint8_t(call.Integer("pressed"));
    return call.Finish(err, errCapacity);
  });
}

SUITE_EXPORT bool DBG_BREVAN_SET_STATUS(uint8_t status, ERR_ARGS) {
  return Plain("DBG_BREVAN_SET_STATUS", {Arg(status)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_BREVAN_PRODUCTION(ERR_ARGS) { return Plain("DBG_BREVAN_PRODUCTION", {}, err, errCapacity); }

SUITE_EXPORT bool DBG_BREVAN_BUTTON_CONTROL(uint8_t mode, ERR_ARGS) {
  return Plain("DBG_BREVAN_BUTTON_CONTROL", {Arg(mode)}, err, errCapacity);
}

SUITE_EXPORT bool DBG_BREVAN_PRODUCTION_TEST(ERR_ARGS) {
  return Plain("DBG_BREVAN_PRODUCTION_TEST", {}, err, errCapacity);
}

// ---- Slot and gang programmers ----

SUITE_EXPORT bool DBG_SET_SLAVE_SS(void* settings, int32_t value) {
  // The settings pointer is not followed; the log shows whether there was one.
  return Guard([&] { return Call("DBG_SET_SLAVE_SS", {settings ? "set" : "none", Arg(value)}).Finish(); });
}

SUITE_EXPORT bool DBG_GET_SLAVE_STATUS(TSlaveStatusRecord* status, int32_t* slot) {
  return Guard([&] {
    Call call("DBG_GET_SLAVE_STATUS", {});
    if (status) {
      status->size = sizeof *status;
      // Covers the whole status array, so entries beyond the scripted bytes read as zero.
      FillBytes(call, "status", status->status, sizeof status->status);
    }
    if (slot) *slot = int32_t(call.Integer("slot"));
    return call.Finish();
  });
}

SUITE_EXPORT bool DBG_TEST_EX(const TTestExRequest* request, TTestExResult* result) {
  return Guard([&] {
    Call call("DBG_TEST_EX", {Arg(request ? (long long)request->testNumber : -1)});
    if (result) WritePascal(&result->resultText.length, 255, call.Text("resultText"));
    return call.Finish();
  });
}

#undef ERR_ARGS
