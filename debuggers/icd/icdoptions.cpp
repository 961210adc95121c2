/*
 * Turns the argument list into TStartupOptions in a single pass. Each argument runs down one chain
 * of prefix tests, and the first match decides which option it fills. A repeated switch overwrites
 * the earlier value, and an argument that matches nothing is skipped without a word. File names
 * keep their case, while port and device texts are upper-cased.
 */
#include "icdoptions.h"

#include <cstdlib>

#include "platform/text.h"

namespace icd {

namespace {

using plat::StartsWithIgnoreCase;
using plat::UpperCase;

// A decimal integer making up the whole text, else 0.
int DecimalOrZero(const std::string& text) {
  // Nine characters, sign included, always fit an int, so atoi below cannot overflow.
  if (text.empty() || text.size() > 9) return 0;
  size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size()) return 0;
  for (size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  return std::atoi(text.c_str());
}

// Callers have already matched a two-character switch, so substr(2) cannot throw; "+s3" yields "3"
// and a bare "+S" yields an empty text.
std::string PortText(const std::string& argument, std::vector<std::string>* warnings) {
  std::string text = UpperCase(argument.substr(2));
  if (text.size() > kMaxPortText) {
    if (warnings)
      warnings->push_back("The port after " + argument.substr(0, 2) + " is longer than " +
                          std::to_string(kMaxPortText) + " characters; its first " + std::to_string(kMaxPortText) +
                          " are used: " + text);
    text.resize(kMaxPortText);
  }
  return text;
}

}  // namespace

TStartupOptions ParseCommandLine(const std::vector<std::string>& args, std::vector<std::string>* warnings) {
  TStartupOptions o;
  // With "-Ta.hex 18f4550" the device becomes "18F4550"; the index is not advanced, so the loop
  // still visits that argument itself.
  auto deviceAfter = [&](size_t i) {
    if (args.size() > 1) o.deviceArgument = i + 1 < args.size() ? UpperCase(args[i + 1]) : "";
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string upper = UpperCase(a);
    if (a.size() >= 4 && StartsWithIgnoreCase(a, "/RA")) {
      o.readAllFile = a.substr(3);
      deviceAfter(i);
    } else if (a.size() >= 4 && StartsWithIgnoreCase(a, "/RD")) {
      o.readDataFile = a.substr(3);
      deviceAfter(i);
    } else if (a.size() >= 3 && (upper.starts_with("-T") || upper.starts_with("/T") || upper.starts_with("\\T"))) {
      o.downloadFile = a.substr(2);
      deviceAfter(i);
    } else if (upper == "+DEBUGLOG") {
      o.debugLog = true;
    } else if (upper == "+NODEBUGLOAD") {
    } else if (upper.starts_with("+SERIALCHECK")) {
      o.serialCheckPort = DecimalOrZero(a.substr(12));
    } else if (upper.starts_with("+S")) {
      std::string text = PortText(a, warnings);
      o.portSpec = text.empty() ? "COM*" : "COM" + text;
    } else if (upper.starts_with("+U")) {
      std::string text = PortText(a, warnings);
      o.portSpec = text.empty() ? "USB*" : "USB" + text;
    } else if (upper == "+T") {
      o.serialTests = true;
    } else if (upper == "+L") {
      o.errorsToFile = true;
    } else if (upper == "+F") {
      o.firmwareUpdate = true;
    }
  }
  return o;
}

}  // namespace icd
