/*
 * Keeps one process-wide binding: the table of bridge functions, the provider it came from and the
 * last recorded status. BindDefaultD2xx chooses a provider and BindD2xx fills the table by name;
 * from then on Ft() hands the table out, or raises EmireloDriversNotFound while nothing is bound.
 * Statuses of bridge calls go through FtStatusOk, which passes failures to RecordFtStatus to be
 * kept for later queries and logged.
 */
#include "d2xx.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "icd_errors.h"
#include "icd_trace.h"
#include "platform/dynlib.h"

namespace icd {

namespace {

struct Binding {
  D2xxFunctions functions;
  bool loaded = false;
  std::string source;
  plat::DynamicLibrary library;  // open when the provider is a file
  FtStatus lastStatus = kFtOk;
  std::string lastStatusText = "Sucessful";
  std::string detail;
  std::string missing;  // why the binding failed: the provider or the name it lacks
};

// Never destroyed, so that the library's stop can still close its port
// through the provider after the process destroyed the static objects.
Binding& State() {
  static auto* binding = new Binding;
  return *binding;
}

// `target` points into the table given to Slots, so a slot must not outlive that table.
struct Slot {
  const char* name;
  void** target;
  bool required;
};

std::vector<Slot> Slots(D2xxFunctions& f) {
  auto at = [](auto& member) { return reinterpret_cast<void**>(&member); };
  return {
      {"FT_GetLibraryVersion", at(f.GetLibraryVersion), false},
      {"FT_SetLatencyTimer", at(f.SetLatencyTimer), false},
      {"FT_SetEventNotification", at(f.SetEventNotification), false},
      {"FT_EE_Read", at(f.EE_Read), true},
      {"FT_EE_Program", at(f.EE_Program), true},
      {"FT_SetDivisor", at(f.SetDivisor), true},
      {"FT_Open", at(f.Open), true},
      {"FT_Close", at(f.Close), true},
      {"FT_Read", at(f.Read), true},
      {"FT_Write", at(f.Write), true},
      {"FT_SetBaudRate", at(f.SetBaudRate), true},
      {"FT_SetDataCharacteristics", at(f.SetDataCharacteristics), true},
      {"FT_SetFlowControl", at(f.SetFlowControl), true},
      {"FT_ResetDevice", at(f.ResetDevice), true},
      {"FT_SetDtr", at(f.SetDtr), true},
      {"FT_ClrDtr", at(f.ClrDtr), true},
      {"FT_SetRts", at(f.SetRts), true},
      {"FT_ClrRts", at(f.ClrRts), true},
      {"FT_GetModemStatus", at(f.GetModemStatus), true},
      {"FT_SetChars", at(f.SetChars), true},
      {"FT_Purge", at(f.Purge), true},
      {"FT_SetTimeouts", at(f.SetTimeouts), true},
      {"FT_GetQueueStatus", at(f.GetQueueStatus), true},
      {"FT_ListDevices", at(f.ListDevices), true},
      {"FT_OpenEx", at(f.OpenEx), true},
      {"FT_SetBreakOff", at(f.SetBreakOff), true},
      {"FT_SetBreakOn", at(f.SetBreakOn), true},
      {"FT_GetStatus", at(f.GetStatus), true},
  };
}

}  // namespace

bool BindD2xx(const SymbolLookup& lookup, const std::string& source) {
  Binding& b = State();
  b.functions = D2xxFunctions();
  b.source = source;
  bool complete = static_cast<bool>(lookup);
  b.missing = complete ? std::string() : source + " cannot be loaded";
  for (const Slot& slot : Slots(b.functions)) {
    *slot.target = lookup ? lookup(slot.name) : nullptr;
    // Only the first missing required name is kept as the reason, since `complete` is false from
    // then on. With an empty lookup it starts false, so the "cannot be loaded" text stands.
    if (complete && slot.required && !*slot.target) {
      complete = false;
      b.missing = source + " has no " + slot.name;
    }
  }
  // The binding is all or nothing: one missing required name also wipes the pointers that were
  // found.
  if (!complete) b.functions = D2xxFunctions();
  b.loaded = complete;
  return complete;
}

bool BindDefaultD2xx() {
  Binding& b = State();
  // Each path below ends in BindD2xx, which replaces the table, so no pointer into the closed
  // library outlasts this call.
  b.library.Close();
  const char* provider = std::getenv("SUITE_D2XX");
  if (provider && *provider) {
    // A provider that is named but does not open fails the binding; there is no fallback to
    // libftdi1.
    if (!b.library.Open(provider)) return BindD2xx(nullptr, provider);
    return BindD2xx([&b](const char* name) { return b.library.Symbol(name); }, provider);
  }
  return BindD2xx(LibFtdiProvider(), "libftdi1.so.2");
}

void UnbindD2xx() {
  Binding& b = State();
  b.functions = D2xxFunctions();
  b.loaded = false;
  b.missing.clear();
  b.library.Close();
}

bool D2xxAvailable() { return State().loaded; }

const D2xxFunctions& Ft() {
  if (!State().loaded) {
    const std::string& missing = State().missing;
    Raise<EmireloDriversNotFound>("Unable to load FT2dxx Drivers" + (missing.empty() ? "" : " (" + missing + ")"));
  }
  return State().functions;
}

std::string LibraryVersionText() {
  const Binding& b = State();
  std::string text = b.source + " ";
  // Reads the table directly instead of through Ft(), so the text can be built without a binding
  // and nothing is raised.
  if (!b.functions.GetLibraryVersion) return text + "00000000 GetLibraryVersion Not defined";
  uint32_t version = 0;
  b.functions.GetLibraryVersion(&version);
  return text + Format("%.8X", version);
}

std::string FtStatusText(FtStatus code) {
  static const char* const kTexts[] = {"Sucessful",           "Invalid Handle.",          "Device Not Found.",
                                       "Device Not Opened.",  "General IO Error.",        "Insufficient Resources.",
                                       "Invalid Parameter."};
  // The texts are indexed by status code, so their order must follow the FtStatus enum; code 7
  // gives "ERROR CODE 7".
  if (code < sizeof kTexts / sizeof kTexts[0]) return kTexts[code];
  return "ERROR CODE " + std::to_string(code);
}

void SetFtStatusDetail(const std::string& detail) { State().detail = detail; }

FtStatus LastFtStatus() { return State().lastStatus; }
std::string LastFtStatusText() { return State().lastStatusText; }

void RecordFtStatus(const std::string& operation, FtStatus code) {
  Binding& b = State();
  b.lastStatus = code;
  b.lastStatusText = FtStatusText(code);
  // The detail is used once: it is appended to this failure's text, then cleared so that it cannot
  // attach to a later one.
  if (code != kFtOk && !b.detail.empty()) b.lastStatusText += " " + b.detail;
  b.detail.clear();
  if (code != kFtOk) LogLine("D2COMM " + operation + " " + b.lastStatusText);
}

bool FtStatusOk(const std::string& operation, FtStatus code) {
  // A success is not recorded, so LastFtStatus still returns the failure before it.
  if (code == kFtOk) return true;
  RecordFtStatus(operation, code);
  return false;
}

}  // namespace icd
