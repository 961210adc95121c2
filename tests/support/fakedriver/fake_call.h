#pragma once
// The machinery behind every export of the fake driver library: the script
// named by SUITE_FAKE_DRIVER, the call log beside it and the answer of one
// call (see README.md for the script's form).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "dbg_api.h"

namespace fakedriver {

// Argument texts for the call log.
template <typename T>
  requires std::is_integral_v<T>
std::string Arg(T value) {
  return std::to_string((long long)value);
}
std::string PascalArg(const uint8_t* text);  // a length-prefixed text, quoted
std::string BytesArg(const uint8_t* data, long long count);
std::string PascalValue(const uint8_t* text);

// Writes a length-prefixed text into a buffer of `capacity` characters.
void WritePascal(uint8_t* buffer, int32_t capacity, std::string_view text);

// DBG_NAME without a scripted name: the real drivers' names for copies
// installed as vixmirelo.so and vixicd.so, else the library's file name.
std::string DefaultDriverName();

// The callbacks the host installed.
void SetWarningCallback(TWarningCallback callback);
void SetTargetErrorCallback(TTargetErrorCallback callback);
void SetTargetOutputCallback(TTargetOutputCallback callback);
// DBG_STOP releases a call blocked with "block=stop".
void RequestStop();
// A line of its own in the call log ("<library> <text>").
void LogEvent(const std::string& text);

class Call {
 public:
  // Logs "<library> <name> <arguments>" and counts the call. `selector`
  // picks the sections "[<name> <selector>]" (usually the first argument).
  Call(const char* name, std::vector<std::string> arguments, std::string selector = "");

  // The scripted value of `key` for this call, escapes decoded.
  std::optional<std::string> Value(std::string_view key) const;
  std::string Text(std::string_view key, std::string_view fallback = "") const;
  long long Integer(std::string_view key, long long fallback = 0) const;
  double Real(std::string_view key, double fallback = 0) const;
  // Hexadecimal bytes ("06 00 91", blanks optional).
  std::vector<uint8_t> Bytes(std::string_view key) const;
  // Every value of a key that is given more than once, in file order.
  std::vector<std::string> Lines(std::string_view key) const;

  // The end of every call: the scripted warning question, the block, the
  // progress reports; then `err` gets the scripted text and the scripted
  // result (default `fallback`) is returned. A cancelled warning or progress
  // report fails with "Canceled by the user".
  bool Finish(uint8_t* err, int32_t errCapacity, TProgressCallback progress = nullptr, bool fallback = true);
  // The same, for exports without an error text.
  bool Finish(bool fallback = true) { return Finish(nullptr, 0, nullptr, fallback); }

 private:
  std::string name_;
  // The sections that apply, most specific first, each with the number of
  // this call among the calls that section applies to.
  struct Applying {
    std::string section;
    int number;
  };
  std::vector<Applying> applying_;
};

}  // namespace fakedriver
