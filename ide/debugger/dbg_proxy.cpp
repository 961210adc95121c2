/*
 * Loads a debugging driver library, binds its exported functions and wraps them in methods that
 * turn strings into length-prefixed buffers and back. Most wrappers go through Bracketed, which
 * counts the calls in progress and turns a pending unload request into TRequestUnloadException; a
 * few go through Unbracketed, which only counts. RequestUnload uses both counters to tell its
 * caller whether a driver call is still on the stack. Download progress passes through file-level
 * state, because the driver is given a plain function pointer that carries no object.
 */
#include "dbg_proxy.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace dbg {

namespace {

constexpr int kTextCapacity = 255;
constexpr int32_t kOptionRoom = 256;

// A length-prefixed text of up to 255 characters, as the driver takes it.
class PascalBuffer {
 public:
  PascalBuffer() { std::memset(bytes_, 0, sizeof bytes_); }
  explicit PascalBuffer(std::string_view text) : PascalBuffer() { Set(text); }
  void Set(std::string_view text) {
    // Longer text is cut without notice, so the length always fits the single prefix byte and the
    // copy stays inside the 256-byte buffer.
    const size_t n = std::min<size_t>(text.size(), kTextCapacity);
    bytes_[0] = uint8_t(n);
    std::memcpy(bytes_ + 1, text.data(), n);
  }
  uint8_t* data() { return bytes_; }
  // The prefix byte is at most 255, so whatever length the driver leaves there, the read ends
  // within the buffer.
  std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes_ + 1), bytes_[0]); }

 private:
  uint8_t bytes_[kTextCapacity + 1];
};

// The caller's error text through a driver call: preset going in, the
// driver's text coming out.
class ErrorText {
 public:
  explicit ErrorText(std::string& err) : err_(err), buffer_(err) {}
  // Runs when the wrapper returns and also when Bracketed throws, so the caller gets the driver's
  // text even if the call ends in an unload request. When BeginCall refuses the call, the caller's
  // own text comes back, cut to 255 characters.
  ~ErrorText() { err_ = buffer_.Text(); }
  ErrorText(const ErrorText&) = delete;
  ErrorText& operator=(const ErrorText&) = delete;
  uint8_t* data() { return buffer_.data(); }

 private:
  std::string& err_;
  PascalBuffer buffer_;
};

// The download in progress (one for the whole program).
bool downloadAllowed = false;
// Shared by all proxies, since DownloadProgressThunk has no object to look in; a second download
// replaces the first one's function.
TDownloadProgress downloadProgress;

}  // namespace

// ---- option lists

int FindDebugOption(const TdebugOptionList& list, std::string_view name) {
  // Case is ignored, and the first of several equal names wins; -1 means no match.
  for (size_t i = 0; i < list.size(); ++i)
    if (plat::EqualsIgnoreCase(list[i].name, name)) return int(i);
  return -1;
}

// The index must be valid: the -1 of a failed FindDebugOption has to be caught by the caller,
// because nothing is checked here. The same holds for SetDebugOptionValue.
void GetDebugOption(const TdebugOptionList& list, int index, TdebugOption& option) { option = list[size_t(index)]; }

void SetDebugOptionValue(TdebugOptionList& list, int index, std::string_view value) {
  list[size_t(index)].value = std::string(value);
}

const std::vector<const char*>& DbgExportNames() {
// Turns each entry of the export list into its quoted name. The constructor binds from the same
// list, so the names given here and the functions bound there stay in step.
#define DBG_PROXY_NAME(name) #name,
  static const std::vector<const char*> names{DBG_PROXY_EXPORTS(DBG_PROXY_NAME)};
#undef DBG_PROXY_NAME
  return names;
}

// ---- binding

template <typename F>
void TDbgProxy::BindExport(const char* name, F& slot) {
  // A null slot means the library lacks the function. The exception names it, and the
  // constructor's handler then closes the module.
  slot = module_.Bind<F>(name);
  if (!slot)
    throw TDbgProxyError("The file \"" + fileName_ + "\" doesn't seem to be a valid VIX debugging library. " +
                         "The function " + name + " couldn't be found");
}

// Either leaves a proxy with every required function bound or throws. A constructor that throws
// gets no destructor call for its own object, which is why the handler below disconnects and
// closes the module itself.
TDbgProxy::TDbgProxy(std::string fileName) : fileName_(std::move(fileName)) {
  if (!module_.Open(fileName_))
    throw TDbgProxyError("Couldn't load the debugging library. The file \"" + fileName_ + "\" couldn't be found.");
  // The order matters: GetName calls DBG_NAME through entries_, so the whole list has to be bound
  // before the driver's name can decide whether DBG_GET_DEVICE_INFO is required too.
  try {
#define DBG_PROXY_BIND(name) BindExport(#name, entries_.name);
    DBG_PROXY_EXPORTS(DBG_PROXY_BIND)
#undef DBG_PROXY_BIND
    if (GetName() == kUsbDriverName) BindExport("DBG_GET_DEVICE_INFO", entries_.DBG_GET_DEVICE_INFO);
    // Optional, so it is bound without BindExport; ReadHardwareStack tests for null before it
    // calls.
    entries_.DBG_READ_HSTACK = module_.Bind<decltype(entries_.DBG_READ_HSTACK)>("DBG_READ_HSTACK");
  } catch (...) {
    Disconnect();
    module_.Close();
    throw;
  }
}

TDbgProxy::~TDbgProxy() {
  if (!module_.IsOpen()) return;
  Disconnect();
  module_.Close();
}

void TDbgProxy::Disconnect() {
  // Looked up afresh instead of through entries_, because the constructor may have failed before
  // the slots were filled. It also bypasses Bracketed, which would throw once an unload has been
  // requested, and the destructor must not throw. The driver's answer and its error text are
  // dropped.
  auto disconnect = module_.Bind<decltype(&::DBG_DISCONNECT)>("DBG_DISCONNECT");
  if (!disconnect) return;
  PascalBuffer err;
  disconnect(err.data(), kTextCapacity);
}

// ---- the bracket and the unload request

void TDbgProxy::BeginCall() {
  // Refused before the counter rises, so a rejected call leaves nothing to undo.
  if (unloadRequested_) throw TRequestUnloadException();
  ++nesting_;
}

void TDbgProxy::EndCall() {
  // Lowered before the throw, so the counter is right for the next RequestUnload. A call during
  // which the unload was requested ends in the exception even if the driver succeeded, and its
  // result is lost.
  --nesting_;
  if (unloadRequested_) throw TRequestUnloadException();
}

template <typename Call>
bool TDbgProxy::Bracketed(Call&& call) {
  // Stays outside the try block: if BeginCall throws, nesting_ was not raised and the handler must
  // not lower it.
  BeginCall();
  bool result = false;
  try {
    result = call();
  } catch (...) {
    // Lowers the counter directly instead of through EndCall, which could throw the unload
    // exception in place of the one under way.
    --nesting_;
    throw;
  }
  EndCall();
  return result;
}

// Asks for the library to be given up; true means no driver call is on the stack. With a Go2 in
// progress nesting_ is 1, so the first request stops the target and answers false; Go2 then
// returns, EndCall lowers the counter to 0 and throws, and a later request answers true.
bool TDbgProxy::RequestUnload() {
  if (!unloadRequested_) {
    // Must come before the flag is set, because Stop is itself bracketed and BeginCall would
    // refuse it afterwards.
    StopIfRunning();
    unloadRequested_ = true;
  }
  return nesting_ == 0 && unbracketed_ == 0;
}

void TDbgProxy::StopIfRunning() {
  // Cleared even when no Go2 is running, so that a download in progress gets false at its next
  // progress call.
  downloadAllowed = false;
  if (!runCall_) return;
  std::string err;
  Stop(err);
  runCall_ = false;
}

bool TDbgProxy::DownloadProgressThunk(int32_t number, bool value, const uint8_t* text) {
  try {
    // The text is length-prefixed: its first byte is the length and the characters follow. A null
    // pointer counts as empty text.
    const std::string copy = text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
    if (!downloadAllowed) return false;
    // Without a progress function the download simply goes on.
    return downloadProgress ? downloadProgress(number, value, copy) : true;
  } catch (...) {
    return false;  // nothing may leave through the driver's frames
  }
}

// ---- wrappers

std::string TDbgProxy::GetName() {
  PascalBuffer name;
  Bracketed([&] {
    entries_.DBG_NAME(name.data());
    return true;
  });
  return name.Text();
}

bool TDbgProxy::GetOptions(std::vector<std::string>& lines) {
  std::vector<TOptionLine> buffer(kOptionRoom);
  std::memset(buffer.data(), 0, buffer.size() * sizeof(TOptionLine));
  // Goes in as the room in the buffer and comes back as the number of lines. The clamp below keeps
  // the loop inside the buffer if the driver reports a negative number or more than 256.
  int32_t count = kOptionRoom;
  const bool ok = Bracketed([&] { return entries_.DBG_GET_OPTIONS(buffer.data(), &count); });
  count = std::clamp<int32_t>(count, 0, kOptionRoom);
  // Lines are appended to what the caller's vector already holds, and also when the driver
  // answered false.
  for (int32_t i = 0; i < count; ++i)
    lines.emplace_back(buffer[size_t(i)].chars, std::min<size_t>(buffer[size_t(i)].length, kTextCapacity));
  return ok;
}

bool TDbgProxy::EstablishCommunication1(std::string settingsFile, std::string& err) {
  PascalBuffer file(settingsFile);
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_ESTABLISH_COMMUNICATION1(file.data(), e.data(), kTextCapacity); });
}

bool TDbgProxy::DownloadToTarget(std::string fileName, uint8_t& debugKernel, std::string& err,
                                 TDownloadProgress progress) {
  PascalBuffer file(fileName);
  ErrorText e(err);
  // An earlier StopIfRunning may have left this off, so each download turns it on again before the
  // driver can report progress.
  downloadAllowed = true;
  downloadProgress = std::move(progress);
  return Bracketed([&] {
    return entries_.DBG_DOWNLOAD_TO_TARGET(file.data(), &debugKernel, &TDbgProxy::DownloadProgressThunk, e.data(),
                                           kTextCapacity);
  });
}

bool TDbgProxy::Reset(std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_RESET(e.data(), kTextCapacity); });
}

bool TDbgProxy::ReadRevision(uint8_t& revision, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_READ_REVISION(&revision, e.data(), kTextCapacity); });
}

bool TDbgProxy::GetTargetName(std::string& name, uint8_t flag, std::string& err) {
  PascalBuffer text(name);
  ErrorText e(err);
  const bool ok = Bracketed(
      [&] { return entries_.DBG_GET_TARGET_NAME(text.data(), kTextCapacity, flag, e.data(), kTextCapacity); });
  // Copied back whether the driver answered true or false. When Bracketed throws, this line is
  // skipped and the caller's name stays as it was, unlike err, which ErrorText writes back in its
  // destructor.
  name = text.Text();
  return ok;
}

bool TDbgProxy::SetTargetOutput(TTargetOutputCallback callback) {
  return Bracketed([&] { return entries_.DBG_SET_TARGET_OUTPUT(callback); });
}

bool TDbgProxy::SendTargetInput(uint8_t character, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_SEND_TARGET_INPUT(character, e.data(), kTextCapacity); });
}

bool TDbgProxy::Go2(int32_t& address, uint16_t& w, uint8_t& breakHit, std::string& err, uint8_t mode) {
  ErrorText e(err);
  return Bracketed([&] {
    // Tells StopIfRunning that there is a run to stop. It is set inside the bracket, so a call
    // that BeginCall refuses never turns it on.
    runCall_ = true;
    const bool ok = entries_.DBG_GO2(&address, &w, &breakHit, e.data(), kTextCapacity, mode);
    runCall_ = false;
    return ok;
  });
}

// StopIfRunning calls this while Go2 is still waiting in the driver, so the bracket has to allow
// nesting: the counter goes from 1 to 2 and back to 1.
bool TDbgProxy::Stop(std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_STOP(e.data(), kTextCapacity); });
}

bool TDbgProxy::Step2(int32_t& address, uint16_t& w, uint8_t unused, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_STEP2(&address, &w, unused, e.data(), kTextCapacity); });
}

bool TDbgProxy::SetBreak1(int32_t address, std::string& err, uint8_t slot, uint8_t passCount) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_SET_BREAK1(address, e.data(), kTextCapacity, slot, passCount); });
}

bool TDbgProxy::ClearBreak1(int32_t address, std::string& err, uint8_t slot) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_CLEAR_BREAK1(address, e.data(), kTextCapacity, slot); });
}

// Count and buffer go to the driver unchecked, so the caller has to supply a buffer with room for
// the whole range.
bool TDbgProxy::ReadRam(uint16_t start, uint16_t count, uint8_t* buffer, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_READ_RAM(start, count, buffer, e.data(), kTextCapacity); });
}

bool TDbgProxy::ValidRam(uint16_t start, uint16_t count, uint8_t* flags, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_VALID_RAM(start, count, flags, e.data(), kTextCapacity); });
}

bool TDbgProxy::ReadEeprom(bool debugMode, uint16_t start, uint16_t count, uint8_t* buffer, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_READ_EEPROM(debugMode, start, count, buffer, e.data(), kTextCapacity); });
}

bool TDbgProxy::WriteRam(uint16_t start, uint16_t count, const uint8_t* data, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_WRITE_RAM(start, count, data, e.data(), kTextCapacity); });
}

// Address and count are 32 bits wide here, where the RAM and EEPROM wrappers take 16, so program
// memory above 0xFFFF can be reached.
bool TDbgProxy::WriteRom(bool debugMode, int32_t address, int32_t count, const uint8_t* data, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_WRITE_ROM(debugMode, address, count, data, e.data(), kTextCapacity); });
}

bool TDbgProxy::WriteEeprom(bool debugMode, uint16_t address, uint16_t count, const uint8_t* data, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_WRITE_EEPROM(debugMode, address, count, data, e.data(), kTextCapacity); });
}

bool TDbgProxy::ReadStack(uint16_t& depth, uint8_t* buffer, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_READ_STACK(&depth, buffer, e.data(), kTextCapacity); });
}

bool TDbgProxy::ReadHardwareStack(uint16_t start, uint16_t count, uint8_t* buffer, std::string& err) {
  // A driver without this optional function gives false with err untouched, so the caller gets no
  // message to show.
  if (!entries_.DBG_READ_HSTACK) return false;
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_READ_HSTACK(start, count, buffer, e.data(), kTextCapacity); });
}

bool TDbgProxy::LaunchConfiguration(std::string folder, TLaunchConnection& connection, std::string& err) {
  PascalBuffer text(folder);
  ErrorText e(err);
  return Bracketed(
      [&] { return entries_.DBG_LAUNCH_CONFIGURATION(text.data(), &connection, e.data(), kTextCapacity); });
}

bool TDbgProxy::StartLog(std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_STARTLOG(e.data(), kTextCapacity); });
}

bool TDbgProxy::SetDirectory(std::string folder) {
  PascalBuffer text(folder);
  return Bracketed([&] { return entries_.DBG_SET_DIRECTORY(text.data()); });
}

bool TDbgProxy::GetVerificationResults(char* buffer, int32_t bufferSize, std::string err, uint32_t& length) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_GET_VERIFICATION_RESULTS(buffer, bufferSize, &length, e.data()); });
}

bool TDbgProxy::ForceChip(std::string partName, std::string& err) {
  PascalBuffer text(partName);
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_FORCE_CHIP(text.data(), e.data(), kTextCapacity); });
}

bool TDbgProxy::GetClockSpeed(bool measure, double& clockMhz, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_GET_CLOCK_SPEED(measure, &clockMhz, e.data(), kTextCapacity); });
}

bool TDbgProxy::BrevanSetTarget(char target, uint16_t setting, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_BREVAN_SET_TARGET(target, setting, e.data(), kTextCapacity); });
}

bool TDbgProxy::BrevanDeactivate(uint8_t mode, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_BREVAN_DEACTIVATE(mode, e.data(), kTextCapacity); });
}

bool TDbgProxy::Set18FJChip(bool on, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_SET18FJCHIP(on ? 1 : 0, e.data(), kTextCapacity); });
}

bool TDbgProxy::GetDeviceId(uint8_t families, std::string& text, std::string& err) {
  // The text travels both ways: what the caller preset goes in, and the driver's lines replace it,
  // cut to the 255 characters the buffer holds.
  PascalBuffer lines(text);
  ErrorText e(err);
  const bool ok = Bracketed(
      [&] { return entries_.DBG_GET_DEVICE_ID(families, lines.data(), kTextCapacity, e.data(), kTextCapacity); });
  text = lines.Text();
  return ok;
}

bool TDbgProxy::SetProgrammingVoltage(bool on, std::string& err) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_SET_PROGRAMMING_VOLTAGE(on ? 1 : 0, e.data(), kTextCapacity); });
}

bool TDbgProxy::SetRamBreak(uint16_t address, uint8_t mode, uint8_t value, std::string& err, uint8_t slot,
                            uint8_t passCount) {
  ErrorText e(err);
  return Bracketed(
      [&] { return entries_.DBG_SET_RAM_BREAK(address, mode, value, e.data(), kTextCapacity, slot, passCount); });
}

bool TDbgProxy::ClearRamBreak(uint16_t address, std::string& err, uint8_t slot) {
  ErrorText e(err);
  return Bracketed([&] { return entries_.DBG_CLEAR_RAM_BREAK(address, e.data(), kTextCapacity, slot); });
}

bool TDbgProxy::GetDeviceInfo(uint32_t& count, TIcdDeviceEntry* entries) {
  // Bound only for the driver named kUsbDriverName; with other drivers the answer is false, and
  // count and entries stay as the caller set them.
  if (!entries_.DBG_GET_DEVICE_INFO) return false;
  return Bracketed([&] { return entries_.DBG_GET_DEVICE_INFO(&count, entries); });
}

// ---- unbracketed: never refused, but counted, so that the library is not
// freed while one of them pumps events

template <typename Call>
bool TDbgProxy::Unbracketed(Call&& call) {
  // While ReadVdd runs, for example, nesting_ may be 0 but this counter is 1, so RequestUnload
  // still answers false.
  ++unbracketed_;
  const bool result = call();
  --unbracketed_;
  return result;
}

bool TDbgProxy::SetWarningCallback(TWarningCallback callback, std::string& err) {
  ErrorText e(err);
  return Unbracketed([&] { return entries_.DBG_SET_WARNING_CALLBACK(callback, e.data(), kTextCapacity); });
}

bool TDbgProxy::SetEraseMode(uint8_t eraseMode, uint8_t programMode, std::string& err) {
  ErrorText e(err);
  return Unbracketed([&] { return entries_.DBG_SET_ERASE_MODE(eraseMode, programMode, e.data(), kTextCapacity); });
}

bool TDbgProxy::ReadVdd(uint8_t channel, double& volts, std::string& err) {
  ErrorText e(err);
  return Unbracketed([&] { return entries_.DBG_READ_VDD(channel, &volts, e.data(), kTextCapacity); });
}

bool TDbgProxy::GetSupportedTargets(uint8_t& families, uint8_t& rawBits, std::string& err) {
  ErrorText e(err);
  return Unbracketed([&] { return entries_.DBG_GET_SUPPORTED_TARGETS(&families, &rawBits, e.data(), kTextCapacity); });
}

}  // namespace dbg
