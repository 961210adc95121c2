/*
 * Answers the fake driver's exported calls from a text script and records them in a log.
 * Constructing a Call writes its log line and takes a number in every section that may answer it;
 * its lookups then reread the script and search those sections from most to least specific. Finish
 * plays the scripted warning, block and progress, then settles the result and the error text.
 * Library name, call counts, host callbacks and the stop flag live in one State shared by the
 * calls, with a mutex around the counts and the log file.
 */
#include "fake_call.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace fakedriver {

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The script as it stands now: it is read again for every call, so a test
// may change the answers between calls.
struct Script {
  std::map<std::string, Entries> sections;
  std::string logPath;
};

std::string TrimBlanks(std::string_view s) {
  size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return "";
  size_t end = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(begin, end - begin + 1));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// \n, \r, \t, \\ and \xNN.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the very end is kept. An unknown or malformed escape loses its
    // backslash, so \q gives q and \x4 gives x4.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += char(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else out += c;
  }
  return out;
}

// Without SUITE_FAKE_DRIVER the script is empty and so is logPath, which turns logging off. Values
// stay escaped here and Lines decodes them later, so a blank written as \x20 at the end of a value
// survives the trimming.
Script LoadScript() {
  Script script;
  const char* path = std::getenv("SUITE_FAKE_DRIVER");
  if (!path || !*path) return script;
  script.logPath = std::string(path) + ".log";
  std::ifstream in(path, std::ios::binary);
  std::string line, section;
  while (std::getline(in, line)) {
    std::string text = TrimBlanks(line);
    if (text.empty() || text[0] == '#') continue;
    if (text.front() == '[' && text.back() == ']') {
      section = TrimBlanks(std::string_view(text).substr(1, text.size() - 2));
      continue;
    }
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    std::string key = TrimBlanks(std::string_view(text).substr(0, equals));
    std::string value = TrimBlanks(std::string_view(text).substr(equals + 1));
    if (section == "fake" && key == "log") script.logPath = value;
    script.sections[section].emplace_back(key, value);
  }
  return script;
}

// The library's own file name without folder and ".so": "vixicd" for a copy
// installed as dll/vixicd.so.
std::string LibraryStem() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LibraryStem), &info) || !info.dli_fname) return "fakedriver";
  std::string name = info.dli_fname;
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) name.resize(name.size() - 3);
  return name;
}

struct State {
  std::mutex mutex;
  std::string stem = LibraryStem();
  std::map<std::string, int> counts;
  std::atomic<bool> stopRequested{false};
  std::atomic<TWarningCallback> warning{nullptr};
  std::atomic<TTargetErrorCallback> targetError{nullptr};
  std::atomic<TTargetOutputCallback> targetOutput{nullptr};
};

// Built on first use, so that lifetime can log while the library loads, whatever the order of
// static initialisation.
State& Shared() {
  static State state;
  return state;
}

// The mutex isn't recursive, so a caller must not hold it here. Opening and closing the file for
// one line lets a test read the log between calls.
void AppendLog(const std::string& line) {
  std::string path = LoadScript().logPath;
  if (path.empty()) return;
  std::lock_guard lock(Shared().mutex);
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fputs((Shared().stem + " " + line + "\n").c_str(), f);
    std::fclose(f);
  }
}

void PumpHost() {
  static auto pump = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "suite_host_pump"));
  if (pump) pump();
}

// "block=stop": pumps the host until DBG_STOP (a safety limit of 30 s keeps
// a broken test from hanging); "block=<n>": pumps n times.
bool Block(const std::string& how, std::string& failure) {
  if (how == "stop") {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // exchange clears the flag as it reads it, so one stop releases one block. A stop that came
    // before the block ends it on the first check.
    while (!Shared().stopRequested.exchange(false)) {
      PumpHost();
      if (std::chrono::steady_clock::now() > limit) {
        failure = "fake driver: blocked for 30 s without DBG_STOP";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  for (long n = std::strtol(how.c_str(), nullptr, 10); n > 0; --n) PumpHost();
  return true;
}

struct LibraryLifetime {
  LibraryLifetime() { AppendLog("load"); }
  ~LibraryLifetime() { AppendLog("unload"); }
} lifetime;

}  // namespace

std::string PascalValue(const uint8_t* text) {
  return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

std::string PascalArg(const uint8_t* text) {
  std::string out = "\"";
  for (unsigned char c : PascalValue(text)) {
    char hex[8];
    if (c < 32 || c >= 127 || c == '"' || c == '\\') {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else out += char(c);
  }
  return out + "\"";
}

std::string BytesArg(const uint8_t* data, long long count) {
  std::string out;
  for (long long i = 0; data && i < count; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", data[i]);
    out += hex;
  }
  return out.empty() ? "-" : out;
}

// capacity excludes the length byte, so the buffer needs capacity + 1 bytes. The length is one
// byte, hence the limit of 255: 300 characters into capacity 255 are cut to 255. Bytes after the
// text stay as they were.
void WritePascal(uint8_t* buffer, int32_t capacity, std::string_view text) {
  if (!buffer || capacity < 0) return;
  size_t n = std::min<size_t>(std::min<size_t>(text.size(), size_t(capacity)), 255);
  buffer[0] = uint8_t(n);
  std::memcpy(buffer + 1, text.data(), n);
}

std::string DefaultDriverName() {
  const std::string& stem = Shared().stem;
  if (stem == "vixmirelo") return "VOZ-UZA";
  if (stem == "vixicd") return "RAZ-Azerid";
  return stem;
}

void SetWarningCallback(TWarningCallback callback) { Shared().warning = callback; }
void SetTargetErrorCallback(TTargetErrorCallback callback) { Shared().targetError = callback; }
void SetTargetOutputCallback(TTargetOutputCallback callback) { Shared().targetOutput = callback; }
void RequestStop() { Shared().stopRequested = true; }
void LogEvent(const std::string& text) { AppendLog(text); }

Call::Call(const char* name, std::vector<std::string> arguments, std::string selector) : name_(name) {
  std::string line = name_;
  for (const std::string& a : arguments) line += " " + a;
  // Must come before the lock below, as AppendLog takes the same mutex.
  AppendLog(line);
  const std::string& stem = Shared().stem;
  std::vector<std::string> sections;
  // For library vixicd, DBG_READ_RAM and selector 32 the order is vixicd:DBG_READ_RAM 32,
  // DBG_READ_RAM 32, vixicd:DBG_READ_RAM, DBG_READ_RAM.
  if (!selector.empty()) sections = {stem + ":" + name_ + " " + selector, name_ + " " + selector};
  sections.push_back(stem + ":" + name_);
  sections.push_back(name_);
  std::lock_guard lock(Shared().mutex);
  // Numbers start at 1 and run per section, so the third read overall can be the first for its
  // selector. They go on counting when the script is replaced.
  for (const std::string& s : sections) applying_.push_back({s, ++Shared().counts[s]});
}

std::optional<std::string> Call::Value(std::string_view key) const {
  std::vector<std::string> lines = Lines(key);
  if (lines.empty()) return std::nullopt;
  return lines.front();
}

std::vector<std::string> Call::Lines(std::string_view key) const {
  Script script = LoadScript();
  for (const Applying& a : applying_) {
    auto section = script.sections.find(a.section);
    if (section == script.sections.end()) continue;
    // On a section's second call data#2 wins over data. Sections aren't merged: the first one that
    // has the key supplies all its values, while a key it lacks is looked up in the next.
    for (const std::string& k : {std::string(key) + "#" + std::to_string(a.number), std::string(key)}) {
      std::vector<std::string> values;
      for (const auto& [entryKey, value] : section->second)
        if (entryKey == k) values.push_back(Unescape(value));
      if (!values.empty()) return values;
    }
  }
  return {};
}

std::string Call::Text(std::string_view key, std::string_view fallback) const {
  return Value(key).value_or(std::string(fallback));
}

// Base 0 reads 0x10 as 16 and 010 as 8. A key given with an empty value yields 0 and not the
// fallback.
long long Call::Integer(std::string_view key, long long fallback) const {
  auto v = Value(key);
  return v ? std::strtoll(v->c_str(), nullptr, 0) : fallback;
}

double Call::Real(std::string_view key, double fallback) const {
  auto v = Value(key);
  return v ? std::strtod(v->c_str(), nullptr) : fallback;
}

std::vector<uint8_t> Call::Bytes(std::string_view key) const {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : Text(key))
    if (HexDigit(c) >= 0) digits += c;
  // Digits pair up after everything else is dropped: 06 00 91 gives three bytes, and an odd last
  // digit is left out.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back(uint8_t(HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1])));
  return bytes;
}

// A cancelled or timed-out step skips the later ones and forces a false result, even with result=1
// in the script.
bool Call::Finish(uint8_t* err, int32_t errCapacity, TProgressCallback progress, bool fallback) {
  std::string failure;
  bool ok = true;
  if (auto warning = Value("warn"); warning && Shared().warning) {
    std::vector<uint8_t> message(256), caption(256);
    WritePascal(message.data(), 255, *warning);
    WritePascal(caption.data(), 255, Text("warnCaption", "Warning"));
    uint8_t answer = Shared().warning.load()(message.data(), caption.data());
    LogEvent("warning answered " + Arg(answer));
    if (answer != 0) ok = false, failure = "Canceled by the user";
  }
  if (auto how = Value("block"); ok && how) ok = Block(*how, failure);
  if (auto steps = Value("progress"); ok && steps && progress) {
    std::vector<uint8_t> caption(256);
    WritePascal(caption.data(), 255, Text("caption", name_));
    std::istringstream list(*steps);
    std::string step;
    while (ok && std::getline(list, step, ',')) {
      bool more = progress(int32_t(std::strtol(step.c_str(), nullptr, 10)), Integer("canCancel", 1) != 0, caption.data());
      PumpHost();
      if (!more) ok = false, failure = "Canceled by the user";
    }
  }
  bool result = ok && Integer("result", fallback ? 1 : 0) != 0;
  if (err) {
    // A failure from a step above takes precedence over the scripted err. Scripted err text is
    // written on success too; a failure without text gets a generic one.
    std::string text = failure.empty() ? Text("err") : failure;
    if (!result && text.empty()) text = name_ + " failed (scripted)";
    WritePascal(err, errCapacity, text);
  }
  // These reach the host after the result is settled, also when the call fails.
  if (auto code = Value("targetError"); code && Shared().targetError) Shared().targetError.load()(uint8_t(std::stoi(*code)));
  if (auto output = Value("output"); output && Shared().targetOutput)
    for (char c : *output) Shared().targetOutput.load()(uint8_t(c));
  return result;
}

}  // namespace fakedriver
