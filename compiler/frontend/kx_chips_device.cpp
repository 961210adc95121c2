/*
 * Handles a #device line and holds the language mode it can change. The line is normalised and cut
 * into items; an item either selects the part or is applied as an option, and options are refused
 * until a part is selected. Selecting a part leads on to the ROM segments, fuses, built-ins and
 * device macros. The mode, the INT address flag and the mark that the request's options were used
 * share one state, which a reset of the compiler settings puts back to its defaults.
 */
#include "frontend/kx_chips_device.h"

#include <string>

#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_links.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_directives.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "platform/text.h"

namespace lusk {

namespace {

struct DirectiveState {
  char mode = '4';
  bool address_of_int = false;
  bool request_options_used = false;
};

DirectiveState& D() {
  static DirectiveState state;
  return state;
}

void Report(uint8_t code) { REPORT_DIAGNOSTIC(code, kPosReading); }

void ReportDetail(uint8_t code, const std::string& detail, int mode = kPosReading) {
  // The detail is shared by later reports, so it is cleared again once this one is out.
  SET_ERROR_DETAIL(detail);
  REPORT_DIAGNOSTIC(code, mode);
  SET_ERROR_DETAIL("");
}

// Upper case, no trailing blanks and no blanks on either side of '='.
std::string NormaliseLine(const std::string& line) {
  // For example "adc = 10  " becomes "ADC=10", so a blank around '=' cannot split an option when
  // TakeItem cuts at blanks.
  std::string text = plat::UpperCase(plat::TrimRight(line));
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      size_t j = i;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      const bool before_eq = j < text.size() && text[j] == '=';
      const bool after_eq = !out.empty() && out.back() == '=';
      if (before_eq || after_eq) {
        // Stops on the last blank of the run; the loop's own step then reaches the character
        // behind it.
        i = j - 1;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// The next item: up to the first blank or comma; the item and its separator
// are removed, then the blanks after them.
std::string TakeItem(std::string& text) {
  const size_t stop = text.find_first_of(" ,");
  std::string item = plat::Trim(text.substr(0, stop));
  text = stop == std::string::npos ? std::string() : text.substr(stop + 1);
  const size_t rest = text.find_first_not_of(' ');
  text = rest == std::string::npos ? std::string() : text.substr(rest);
  return item;
}

void AfterSelection() {
  // Nothing is set up once DIAGNOSTIC_COUNT(1) is nonzero, which also covers reports made earlier
  // in SelectPart.
  if (DIAGNOSTIC_COUNT(1) != 0) return;
  DeviceDirectiveHooks().init_rom_segments();
  DeviceDirectiveHooks().init_fuses();
  BuiltinLibrary& builtins = Builtins();
  builtins.REGISTER_MISC_BUILTINS(DirectivePosition().running_line + 1);
  builtins.REGISTER_STRING_BUILTINS();
  builtins.REGISTER_IO_BUILTINS();
  builtins.REGISTER_TIMER_ADC_BUILTINS();
  SET_DEVICE_MACROS(DEVICE_ID());
  // The default fuses belong to modes '4' and 'A' only; of the four, those with a positive
  // fuse_state are applied.
  if (D().mode != '4' && D().mode != 'A') return;
  for (const char* fuse : {"NOLVP", "NOJTAG", "NOWDT", "PUT"})
    if (FrontEndHooks().fuse_state(fuse) > 0) FrontEndHooks().apply_fuses(fuse);
}

void SelectPart(const std::string& item) {
  if (DEVICE_SELECTED()) {
    Report(kDeviceChangeTooLate);
    return;
  }
  // A damaged database is named as such, before a read of it fails.
  const std::string damage = kx::DeviceDatabaseProblem(kx::DEVICE_DATABASE_PATH());
  // SELECT_DEVICE is not called when the database is damaged, and the damage text then replaces
  // the database path in the first report.
  if (!damage.empty() || !SELECT_DEVICE(item)) {
    ReportDetail(kMoreInfo, damage.empty() ? "Device database: \"" + kx::DEVICE_DATABASE_PATH() + "\"" : damage,
                 kPosToken);
    ReportDetail(kUnknownDevice, "\"" + item + "\"");
    return;
  }
  if (DEVICE_FAMILY() != COMPILER_FAMILY()) {
    std::string family;
    FAMILY_NAME(DEVICE_FAMILY(), family);
    ReportDetail(kUnknownDevice, "  -- Try " + family);
  }
  AfterSelection();
}

void ApplyOption(const std::string& item) {
  if (!DEVICE_SELECTED()) {
    Report(kDeviceRequired);
    return;
  }
  if ((item == "ICD=TRUE" || item == "ICD=1") && DEVICE_ICD_ID() == 0) {
    Report(kNoIcdCapability);
    return;
  }
  // D().mode is written directly below, so the old value is kept to tell whether the settings that
  // depend on the mode must be redone.
  const char before = D().mode;
  if (item == "VIX2" || item == "VIX3" || item == "VIX4") {
    // The fourth character is the mode itself: "VIX3" gives '3'.
    D().mode = item[3];
  } else if (item == "ANSI") {
    D().mode = 'A';
  } else if (DEVICE_OPTIONS(item)) {
    if (DIAGNOSTIC_COUNT(1) == 0) DeviceDirectiveHooks().init_rom_segments();
  } else {
    Report(kExtraCharacters);
  }
  if (D().mode != before) SET_COMPATIBILITY_MODE(D().mode);
}

void RunDeviceDirective() {
  if (CODE_STARTED()) {
    std::string ignored;
    // The rest of the line is still consumed, though its text is dropped.
    READ_DIRECTIVE_LINE(ignored, std::string(1, kLineEnd), false);
    Report(kDeviceChangeTooLate);
    return;
  }
  SKIP_BLANKS();
  std::string line;
  READ_DIRECTIVE_LINE(line, std::string(1, kLineEnd), true);
  // The request's options join the first accepted #device line only; later lines must not apply
  // them again.
  if (!D().request_options_used) {
    line += DeviceOptionText();
    D().request_options_used = true;
  }
  std::string text = NormaliseLine(line);
  if (text.empty()) Report(kUnknownDevice);
  do {
    const std::string item = TakeItem(text);
    // An item with '=' is never a part. Without one, it is a part if it contains "PIC" or if no
    // part is selected yet, so "ANSI" is an option only after a part.
    const bool part =
        item.find('=') == std::string::npos && (item.find("PIC") != std::string::npos || !DEVICE_SELECTED());
    if (part) SelectPart(item);
    else ApplyOption(item);
  } while (!text.empty());
  // Runs after all items, because an option on this same line may have turned ICD mode on.
  if (!ICD_MODE()) return;
  std::string fuses = ICD_FUSE_LIST();
  if (DEVICE_ICD_NEEDS_NOSTVREN()) fuses += ",NOSTVREN";
  // An empty ICD list followed by ",NOSTVREN" would otherwise begin with a comma.
  if (!fuses.empty() && fuses[0] == ',') fuses.erase(0, 1);
  if (!fuses.empty()) FrontEndHooks().apply_fuses(fuses);
}

}  // namespace

DeviceDirectiveLinks& DeviceDirectiveHooks() {
  static DeviceDirectiveLinks links;
  return links;
}

void ResetDeviceDirectiveLinks() { DeviceDirectiveHooks() = DeviceDirectiveLinks(); }

char COMPATIBILITY_MODE() { return D().mode; }
bool ADDRESS_OF_INT_FLAG() { return D().address_of_int; }
void SetAddressOfIntFlag(bool on) { D().address_of_int = on; }

// Sets everything that follows from the mode. Mode '2', for example, gives unsigned types, no case
// sensitivity, overload mode 0, const mode 0, the INT address flag on and the ADC resolution of
// the part. The built-in names are recased last, after case sensitivity has been set.
void SET_COMPATIBILITY_MODE(char mode) {
  D().mode = mode;
  const bool ansi = mode == 'A';
  const bool classic = mode == '2' || mode == '3';
  TYPE_SETTINGS().signedness = ansi ? kTokSigned : kTokUnsigned;
  SetCaseSensitive(ansi);
  DEVICE_SETTINGS().overload_mode = classic ? 0 : 1;
  DEVICE_SETTINGS().const_mode = ansi ? 1 : 0;
  D().address_of_int = classic;
  if (mode == '2') DEVICE_OPTIONS("ADC=" + std::to_string(DEVICE_ADC_BITS()));
  RECASE_BUILTIN_IDS();
}

void DEVICE_DIRECTIVE() { RunDeviceDirective(); }

void InstallDeviceDirective() {
  FrontEndLinks& links = FrontEndHooks();
  // The earlier reset function is captured and called first, so both the settings it handles and
  // the directive state are reset.
  const auto reset_settings = links.reset_compiler_settings;
  links.reset_compiler_settings = [reset_settings] {
    reset_settings();
    D() = DirectiveState();
  };
  SetDirectiveHandler("DEVICE", DEVICE_DIRECTIVE);
}

}  // namespace lusk
