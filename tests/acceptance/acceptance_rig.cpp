#include "acceptance_rig.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "compiler_api.h"
#include "platform/dynlib.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace acceptance {

namespace {

constexpr uint64_t kMaxCycles = 3000000;
constexpr uint8_t kFill = 0xA5;

std::string ReadText(const std::string& path) { return testsupport::ReadFile(path); }

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// The host has no "signed int8": the prelude's fixed-width names stand in.
// Lines only our compiler reads (#device, #fuses, #locate, #byte, #bit)
// become blank lines, also where a program leaves them outside __LUSK__.
std::string HostSource(const std::string& source) {
  static const std::regex signedType(R"(\bsigned\s+int(8|16|32)\b)");
  static const std::regex unsignedType(R"(\bunsigned\s+int(8|16|32)\b)");
  static const std::regex dialectLine(R"(^[ \t]*#[ \t]*(device|fuses|locate|byte|bit)\b[^\n]*)",
                                      std::regex::multiline);
  const std::string host = std::regex_replace(source, dialectLine, "");
  return std::regex_replace(std::regex_replace(host, signedType, "int$1_t"), unsignedType, "uint$1_t");
}

// The host's `entry` function of the program: it runs the program's main()
// and prints each byte of the located variables as "where address value".
std::string HostDriver(const std::vector<LocatedVariable>& variables, const std::string& entry) {
  std::string text =
      "\n#undef main\n"
      "int printf(const char*, ...);\n"
      "static void acceptance_dump(const char* name, unsigned address, const void* data, unsigned size) {\n"
      "  const unsigned char* bytes = (const unsigned char*)data;\n"
      "  for (unsigned i = 0; i < size; ++i) printf(\"%s+%u %u %u\\n\", name, i, address + i, bytes[i]);\n"
      "}\n" +
      entry + " {\n"
      "  acceptance_program_main();\n";
  for (const LocatedVariable& v : variables) {
    text += "  acceptance_dump(\"" + v.name + "\", " + std::to_string(v.address) + ", (const void*)&" + v.name +
            ", sizeof " + v.name + ");\n";
  }
  return text + "}\n";
}

// How gcc compiles a host program's units.
std::vector<std::string> HostCompile() {
  return {"gcc", "-std=gnu11", "-funsigned-char", "-w", "-include", ACCEPTANCE_DIR "/host_prelude.h"};
}

// Adds a "where address value" line of the host program's output to
// `expected`; false when the line is not one.
bool ReadDumpLine(const std::string& line, ExpectedRam& expected) {
  std::istringstream fields(line);
  std::string where;
  unsigned address = 0, value = 0;
  if (!(fields >> where >> address >> value)) return false;
  expected[static_cast<uint16_t>(address)] = {static_cast<uint8_t>(value), where};
  return true;
}

// gcc's values of the programs built in this process, by units, located
// variables and flags.
class HostValues {
 public:
  static std::string Key(const std::vector<std::string>& units, const std::vector<LocatedVariable>& variables,
                         const std::vector<std::string>& flags) {
    std::string key;
    for (const std::string& flag : flags) key += flag + '\n';
    for (const LocatedVariable& v : variables) key += v.name + '=' + std::to_string(v.address) + '\n';
    for (const std::string& unit : units) key += '\0' + unit;
    return key;
  }
  bool Find(const std::string& key, ExpectedRam& expected) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return false;
    expected = found->second;
    return true;
  }
  // A long run of the random tester checks many more programs than are
  // kept, each once.
  void Keep(const std::string& key, const ExpectedRam& expected) {
    if (values_.size() >= kKept) values_.clear();
    values_[key] = expected;
  }

 private:
  static constexpr size_t kKept = 4096;
  std::map<std::string, ExpectedRam> values_;
};

HostValues& KnownHostValues() {
  static HostValues values;
  return values;
}

// Reads the output of the programs built ahead: the dump lines of each
// after its line "program <n>". False unless the run got to its end line.
bool ReadAheadRun(const std::string& output, std::vector<ExpectedRam>& values) {
  std::istringstream lines(output);
  size_t program = values.size();
  for (std::string line; std::getline(lines, line);) {
    if (line == "program end") return true;
    if (line.rfind("program ", 0) == 0) {
      program = std::strtoul(line.c_str() + 8, nullptr, 10);
      continue;
    }
    if (program >= values.size() || !ReadDumpLine(line, values[program])) return false;
  }
  return false;
}

// The names of a host source's C code that take a program's own prefix:
// every identifier outside comments and literals (also in the bodies of
// the source's macros) except the language's keywords, the reserved names
// (leading "__"), the host prelude's types and the names the other
// directives read (a macro's name, one #if tests); and the macros the
// source defines.
struct SourceNames {
  std::set<std::string> own, macros;
};

bool KeepsItsName(const std::string& name) {
  static const std::set<std::string> kept = {
      "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
      "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short", "signed",
      "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while", "asm",
      "typeof", "_Alignas", "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary", "_Noreturn",
      "_Static_assert", "_Thread_local", "int1", "int8", "int16", "int32", "int8_t", "int16_t", "int32_t",
      "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t", "main", "printf"};
  return name.rfind("__", 0) == 0 || kept.count(name) != 0;
}

SourceNames NamesOf(const std::string& source) {
  static const std::regex defined(R"(^[ \t]*#[ \t]*define[ \t]+(\w+))");
  SourceNames names;
  std::set<std::string> onDirectives;
  size_t i = 0, directiveNames = 0;
  bool lineStart = true, directive = false, definition = false;
  while (i < source.size()) {
    const char c = source[i];
    if (c == '\n') {
      // A directive continues over an escaped line end.
      if (!(directive && i > 0 && source[i - 1] == '\\')) directive = false;
      lineStart = true;
      ++i;
    } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
      const size_t end = source.find("*/", i + 2);
      i = end == std::string::npos ? source.size() : end + 2;
    } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      i = source.find('\n', i);
      if (i == std::string::npos) i = source.size();
    } else if (c == '"' || c == '\'') {
      for (++i; i < source.size() && source[i] != c && source[i] != '\n'; ++i) {
        if (source[i] == '\\') ++i;
      }
      ++i;
      lineStart = false;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t end = i;
      while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_')) ++end;
      const std::string name = source.substr(i, end - i);
      // A #define's body is code; its own word and the macro's name are not.
      if (directive && directiveNames++ == 0) definition = name == "define";
      const bool code = !directive || (definition && directiveNames > 2);
      if (!code) onDirectives.insert(name);
      else if (!KeepsItsName(name)) names.own.insert(name);
      lineStart = false;
      i = end;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // A number's letters (0x1F, 10u) are no names.
      while (i < source.size() && (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '_' ||
                                   source[i] == '.'))
        ++i;
      lineStart = false;
    } else {
      if (c == '#' && lineStart) {
        directive = true;
        directiveNames = 0;
      }
      if (!std::isspace(static_cast<unsigned char>(c))) lineStart = false;
      ++i;
    }
  }
  // A name a directive reads is left as it is, also where code uses it.
  for (const std::string& name : onDirectives) names.own.erase(name);
  for (auto it = std::sregex_iterator(source.begin(), source.end(), defined); it != std::sregex_iterator(); ++it)
    names.macros.insert((*it)[1].str());
  return names;
}

// A host program and its driver with the names of the program's own code
// given `prefix`, its main() among them, and the macros it defines
// forgotten after it.
std::string ProgramWithOwnNames(const std::string& source, const std::string& driver, const std::string& prefix) {
  const SourceNames names = NamesOf(source);
  std::string before = "#define acceptance_program_main " + prefix + "main\n#define acceptance_dump " + prefix +
                       "dump\n", after = "#undef acceptance_program_main\n#undef acceptance_dump\n#define main "
                       "acceptance_program_main\n";
  for (const std::string& name : names.own) {
    before += "#define " + name + " " + prefix + name + "\n";
    after += "#undef " + name + "\n";
  }
  for (const std::string& name : names.macros) after += "#undef " + name + "\n";
  return before + source + driver + after;
}

// The compiler's messages for a failed compile: its error file, else what
// it printed.
std::string CompilerMessages(const std::string& dir, const std::string& printed) {
  std::string text = FileExists(dir + "/prog.err") ? ReadText(dir + "/prog.err") : printed;
  return text.empty() ? "(no messages)" : text;
}

plat::DynamicLibrary& Library() {
  static plat::DynamicLibrary library;
  if (!library.IsOpen()) library.Open(SUITE_ROOT_DIR "/dll/lusk.so");
  return library;
}

void IgnoreProgress(int32_t, const char*, int32_t) {}

// True when COMPILE reported success; `error` holds what it said otherwise.
bool CompileThroughLibrary(const std::string& path, std::string& error) {
  plat::DynamicLibrary& library = Library();
  const auto compile = library.IsOpen() ? library.Bind<CompileFunction>("COMPILE") : nullptr;
  if (!compile) {
    error = "lusk.so: " + library.Error();
    return false;
  }
  char message[1024] = {}, file[1024] = {};
  uint16_t line = 0, first = 0, hostKind = 0, part = 0, raise = 0;
  compile(path.c_str(), SUITE_ROOT_DIR "/", "", "", "", 0, 0, 255, 1, 9, 0x10, "", "LST", message, file, &line,
          &first, &hostKind, &part, IgnoreProgress, &raise);
  if (raise == 186 && file[0] == '\0') return true;
  error = "COMPILE: raise code " + std::to_string(raise) + ", " + file + " line " + std::to_string(line) + ": " +
          message;
  return false;
}

}  // namespace

std::vector<LocatedVariable> LocatedVariables(const std::string& source) {
  static const std::regex located(R"(^[ \t]*#[ \t]*(?:locate|byte)[ \t]+(\w+)[ \t]*=[ \t]*(0[xX][0-9a-fA-F]+|\d+)[ \t]*$)",
                                  std::regex::multiline);
  std::vector<LocatedVariable> variables;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), located); it != std::sregex_iterator(); ++it) {
    variables.push_back({(*it)[1].str(), static_cast<uint16_t>(std::stoul((*it)[2].str(), nullptr, 0))});
  }
  return variables;
}

bool ComputeOnHost(const std::string& source, const std::vector<LocatedVariable>& variables,
                   const std::string& dir, ExpectedRam& expected, std::string& error,
                   const std::vector<std::string>& extraFlags) {
  return ComputeUnitsOnHost({source}, variables, dir, expected, error, extraFlags);
}

bool ComputeUnitsOnHost(const std::vector<std::string>& units, const std::vector<LocatedVariable>& variables,
                        const std::string& dir, ExpectedRam& expected, std::string& error,
                        const std::vector<std::string>& extraFlags) {
  const std::string key = HostValues::Key(units, variables, extraFlags);
  if (KnownHostValues().Find(key, expected)) return true;
  const std::string program = dir + "/host.c", binary = dir + "/host", log = dir + "/host.log";
  WriteText(program, HostSource(units.at(0)) + HostDriver(variables, "int main(void)"));
  std::vector<std::string> gcc = HostCompile();
  gcc.insert(gcc.end(), {program, "-o", binary});
  for (size_t n = 1; n < units.size(); ++n) {
    const std::string unit = dir + "/host_unit" + std::to_string(n) + ".c";
    WriteText(unit, HostSource(units[n]));
    gcc.push_back(unit);
  }
  gcc.insert(gcc.end(), extraFlags.begin(), extraFlags.end());
  if (testsupport::RunCaptured(gcc, log) != 0) {
    error = "gcc failed:\n" + ReadText(log);
    return false;
  }
  if (testsupport::RunCaptured({binary}, log, 20) != 0) {
    error = "the host build of the program failed:\n" + ReadText(log);
    return false;
  }
  std::istringstream lines(ReadText(log));
  for (std::string line; std::getline(lines, line);) ReadDumpLine(line, expected);
  KnownHostValues().Keep(key, expected);
  return true;
}

void ComputeAheadOnHost(const std::vector<std::string>& sources, const std::string& dir,
                        const std::vector<std::string>& extraFlags) {
  // All programs go into one translation unit (one compiler process
  // instead of one a program), each after macros that give every name it
  // declares or uses a prefix of its own, so that its names stay its own;
  // a main() runs them in turn, each after a line "program <n>".
  std::vector<std::string> keys;
  std::string unit = "int printf(const char*, ...);\n", calls;
  for (const std::string& source : sources) {
    const std::vector<LocatedVariable> variables = LocatedVariables(source);
    const std::string key = HostValues::Key({source}, variables, extraFlags);
    ExpectedRam known;
    if (KnownHostValues().Find(key, known) || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    const std::string n = std::to_string(keys.size()), entry = "acceptance_host_program" + n;
    keys.push_back(key);
    unit += ProgramWithOwnNames(HostSource(source), HostDriver(variables, "static void " + entry + "(void)"),
                                "acceptance_p" + n + "_");
    calls += "  printf(\"program " + n + "\\n\");\n  " + entry + "();\n";
  }
  if (keys.empty()) return;
  WriteText(dir + "/ahead.c", unit + "#undef main\nint main(void) {\n" + calls + "  printf(\"program end\\n\");\n  return 0;\n}\n");
  std::vector<std::string> build = HostCompile();
  build.insert(build.end(), {"ahead.c", "-o", "ahead"});
  build.insert(build.end(), extraFlags.begin(), extraFlags.end());
  const std::string log = dir + "/ahead.log";
  if (testsupport::RunCapturedIn(dir, build, log) != 0) return;
  if (testsupport::RunCaptured({dir + "/ahead"}, log, 20 + static_cast<int>(keys.size())) != 0) return;
  std::vector<ExpectedRam> values(keys.size());
  if (!ReadAheadRun(ReadText(log), values)) return;
  for (size_t n = 0; n < keys.size(); ++n) KnownHostValues().Keep(keys[n], values[n]);
}

CompileOutcome CompileForPart(const std::string& source, const pic12::Part& part, Route route,
                              const std::string& dir) {
  CompileOutcome outcome;
  const std::string path = dir + "/prog.c", hex = dir + "/prog.hex";
  // Parts with more than one RAM bank use 8-bit data pointers, so that
  // variables can live in every bank.
  const std::string pointers = part.bankCount > 1 ? " *=8" : "";
  WriteText(path, "#device PIC" + std::string(part.name) + pointers + "\n" + source);
  if (route == Route::Vixc) {
    const std::string printed = dir + "/vixc.out";
    const int rc = testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", path}, printed);
    if (rc != 0) {
      outcome.error = "Vixc exit code " + std::to_string(rc) + ":\n" + CompilerMessages(dir, ReadText(printed));
      return outcome;
    }
  } else if (!CompileThroughLibrary(path, outcome.error)) {
    outcome.error += "\n" + CompilerMessages(dir, "");
    return outcome;
  }
  if (!FileExists(hex)) {
    outcome.error = "the compile reported success but wrote no prog.hex";
    return outcome;
  }
  pic12::ProgramWords all;
  if (!pic12::ReadInhx8m(ReadText(hex), all, outcome.error)) {
    outcome.error = "prog.hex: " + outcome.error;
    return outcome;
  }
  // The configuration word stays the rig's (watchdog off).
  for (const auto& [address, word] : all) {
    if (address < static_cast<uint32_t>(part.programWords)) outcome.words[address] = word;
  }
  outcome.ok = true;
  return outcome;
}

bool RunToEnd(const pic12::Part& part, const pic12::ProgramWords& words, pic12::RunResult& result,
              std::string& error, const std::map<uint16_t, uint8_t>& registers) {
  constexpr uint16_t kSleep = 0x003;
  std::vector<uint32_t> sleeps;
  for (const auto& [address, word] : words) {
    if (word == kSleep) sleeps.push_back(address);
  }
  if (sleeps.size() != 1) {
    error = "expected one SLEEP (the end of main), found " + std::to_string(sleeps.size());
    return false;
  }
  pic12::RunOptions options = pic12::StopAt(static_cast<uint16_t>(sleeps[0]), kMaxCycles);
  // RAM starts with a pattern, so that a result the program never writes
  // cannot pass for a zero.
  for (uint8_t address : part.Gprs()) options.initialRam[address] = kFill;
  for (const auto& [address, value] : registers) options.initialRam[address] = value;
  result = part.gpsimName.empty() ? pic12::RunInSimulator(part, words, options) : pic12::RunInBoth(part, words, options);
  if (result.stackOverflows.value_or(0) != 0) {
    error = "a call overflowed the two-level stack";
    return false;
  }
  if (!result.ok) {
    error = result.error;
    return false;
  }
  if (!result.reachedStop) {
    char text[128];
    std::snprintf(text, sizeof text, "main() did not end within %llu cycles (pc 0x%03X)",
                  static_cast<unsigned long long>(kMaxCycles), result.pc);
    error = text;
    return false;
  }
  return true;
}

std::string CompareRam(const ExpectedRam& expected, const std::vector<uint8_t>& ram) {
  std::string report;
  for (const auto& [address, byte] : expected) {
    const int got = address < ram.size() ? ram[address] : -1;
    if (got == byte.value) continue;
    char line[128];
    std::snprintf(line, sizeof line, "%s at 0x%02X: 0x%02X, expected 0x%02X\n", byte.where.c_str(), address, got,
                  byte.value);
    report += line;
  }
  return report;
}

std::string CompareWithHost(const std::string& source, const pic12::Part& part, const pic12::ProgramWords& words,
                            const std::string& dir) {
  const std::vector<LocatedVariable> variables = LocatedVariables(source);
  if (variables.empty()) return "the program locates no result (no #locate or #byte line)";
  ExpectedRam expected;
  std::string error;
  if (!ComputeOnHost(source, variables, dir, expected, error)) return "host: " + error;
  for (const auto& [address, byte] : expected) {
    if (!part.IsGpr(address)) return byte.where + " is not in the general-purpose RAM of the " + std::string(part.name);
  }
  pic12::RunResult run;
  if (!RunToEnd(part, words, run, error)) return "run failed: " + error;
  const std::string wrong = CompareRam(expected, run.ram);
  return wrong.empty() ? "" : "wrong results:\n" + wrong;
}

std::string RunLikeTheHost(const std::string& source, const pic12::Part& part, Route route, const std::string& dir,
                           pic12::ProgramWords* words) {
  const CompileOutcome compiled = CompileForPart(source, part, route, dir);
  if (!compiled.ok) return "compile failed: " + compiled.error;
  if (words) *words = compiled.words;
  return CompareWithHost(source, part, compiled.words, dir);
}

std::string RunThroughTheLibrary(const std::string& source, const char* part) {
  testsupport::TempDir dir;
  return RunLikeTheHost(source, *pic12::FindPart(part), Route::Library, dir.path());
}

std::vector<std::string> RunEachThroughTheLibrary(const std::vector<ProgramOnPart>& programs) {
  std::vector<std::string> sources;
  for (const ProgramOnPart& program : programs) sources.push_back(program.source);
  testsupport::TempDir ahead;
  ComputeAheadOnHost(sources, ahead.path());
  std::vector<std::string> outcomes;
  for (const ProgramOnPart& program : programs) {
    const std::string outcome = RunThroughTheLibrary(program.source, program.part);
    outcomes.push_back(outcome.empty() ? "" : program.title + " on the " + program.part + ": " + outcome);
  }
  return outcomes;
}

}  // namespace acceptance
