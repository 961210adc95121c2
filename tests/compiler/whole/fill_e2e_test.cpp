// Whole programs that fill most of a two-page and a four-page part, through
// the command-line compiler and through the library's COMPILE. A generator
// writes many functions of varied size and width; every function leaves a
// result at its own RAM address, and main() reaches them all, directly or
// through the call tree. g++ builds the same source for the host and gives
// the values the program must leave in RAM; the program runs in gpsim
// (12F509) or in the rig's own simulator (16F57, which gpsim lacks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "compiler_api.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "pic12_sim.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

const std::string kCompiler = SUITE_ROOT_DIR "/Vixc";
const std::string kLibrary = SUITE_ROOT_DIR "/dll/lusk.so";

// ---------------------------------------------------------------------------
// The generator.

struct IntType {
  const char* name;
  int bits;
  bool is_signed;
  const char* unsigned_name;  // functions return this one
};
const IntType kInt8{"int8", 8, false, "int8"};
const IntType kInt16{"int16", 16, false, "int16"};
const IntType kInt32{"int32", 32, false, "int32"};
const IntType kSint8{"sint8", 8, true, "int8"};
const IntType kSint16{"sint16", 16, true, "int16"};

class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  int Below(int n) { return int(engine_() % uint32_t(n)); }
  bool OneIn(int n) { return Below(n) == 0; }
  uint32_t Bits() { return engine_(); }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[size_t(Below(int(items.size())))];
  }

 private:
  std::mt19937 engine_;
};

// A result variable at a fixed RAM address.
struct Result {
  std::string name;
  uint16_t address;
  int size;  // bytes
};

struct Function {
  std::string name;
  const IntType* type;  // of its parameter `a` and its locals
  std::string text;
  Result result;
};

// What the generator needs to know of a part.
struct Layout {
  const char* device;  // #device line's argument
  std::vector<const IntType*> leaf_types;
  std::vector<const IntType*> caller_types;
  std::vector<std::pair<uint16_t, uint16_t>> result_ram;  // [first, last] runs kept for results
  int result_size;                                        // bytes, at most
  int statements;                                         // a function has this many statements and up to two more
  int pages;                                              // of program memory
  int table_size;                                         // entries of a table, characters of a string
};

// A constant of the type: small ones half of the time (loop counts, switch
// cases, shifts), any value of the type otherwise.
std::string Constant(Random& random, const IntType& type) {
  if (random.OneIn(2)) return std::to_string(random.Below(16));
  if (type.is_signed) {
    const int64_t span = (int64_t(1) << (type.bits - 1)) - 1;
    const int64_t value = int64_t(random.Bits() % uint32_t(2 * span + 1)) - span;
    return std::to_string(value);
  }
  if (type.bits == 32) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", random.Bits());
    return text;
  }
  return std::to_string(random.Bits() & ((1u << type.bits) - 1));
}

// Writes the body of one function: statements over its parameters `a` (of
// its type) and `n` (int8), locals `x` and `y` of its type and the counter
// `i`, with calls to `callees` where there are any.
class BodyWriter {
 public:
  BodyWriter(Random& random, const IntType& type, const std::vector<const Function*>& callees)
      : random_(random), type_(type), callees_(callees) {
    values_ = {"a", "x"};
    if (type.bits < 32) values_.push_back("y");
  }

  std::string Statements(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += Statement(1);
    return text;
  }
  // One call of every callee; statements add more at random.
  std::string Calls() {
    std::string text;
    for (const Function* callee : callees_) text += "  " + Call(*callee);
    return text;
  }

 private:
  std::string Indent(int depth) const { return std::string(size_t(2 * depth), ' '); }
  std::string Value() { return random_.OneIn(4) ? Constant(random_, type_) : random_.Pick(values_); }
  std::string Target() { return random_.Pick(values_); }
  std::string Relation() {
    static const std::vector<std::string> relations = {"<", ">", "<=", ">=", "==", "!="};
    return random_.Pick(relations);
  }
  std::string Condition() {
    if (random_.OneIn(3)) return random_.Pick(values_) + " " + Relation() + " " + random_.Pick(values_);
    return random_.Pick(values_) + " " + Relation() + " " + Constant(random_, type_);
  }
  std::string Call(const Function& callee) {
    const std::string counts[] = {"n", "i", std::to_string(random_.Below(8))};
    return Target() + " = " + callee.name + "(" + Value() + ", " + counts[random_.Below(3)] + ");\n";
  }

  std::string Simple(int depth) {
    static const std::vector<std::string> operators = {"+", "-", "^", "&", "|"};
    const std::string pad = Indent(depth);
    switch (random_.Below(callees_.empty() ? 8 : 10)) {
      case 0:
      case 1:
        return pad + Target() + " = " + Value() + " " + random_.Pick(operators) + " " + Value() + ";\n";
      case 2:
        return pad + Target() + " " + random_.Pick(operators) + "= " + Value() + ";\n";
      case 3:
        if (type_.is_signed) return pad + Target() + " = -" + random_.Pick(values_) + ";\n";
        return pad + Target() + " = " + random_.Pick(values_) + (random_.OneIn(2) ? " << " : " >> ") +
               std::to_string(1 + random_.Below(type_.bits - 1)) + ";\n";
      case 4:
        if (type_.is_signed) return pad + Target() + " = ~" + random_.Pick(values_) + ";\n";
        return pad + Target() + " = " + random_.Pick(values_) + (random_.OneIn(2) ? " << " : " >> ") + "(n & 7);\n";
      case 5:
        return pad + Target() + (random_.OneIn(2) ? "++;\n" : "--;\n");
      case 6:
        return pad + Target() + " += i;\n";
      case 7:
        return pad + Target() + " = (" + Condition() + ") ? " + Value() + " : " + Value() + ";\n";
      default:
        return pad + Call(*random_.Pick(callees_));
    }
  }

  // Loops and switches at the top level only: loops never nest.
  std::string Statement(int depth) {
    if (depth >= 2) return Simple(depth);
    const std::string pad = Indent(depth);
    switch (random_.Below(9)) {
      case 0:
        return pad + "if (" + Condition() + ") {\n" + Statement(depth + 1) + pad + "} else {\n" + Statement(depth + 1) +
               pad + "}\n";
      case 1:
        return pad + "if (" + Condition() + ")\n" + Simple(depth + 1);
      case 2:
        return Loop(depth);
      case 3:
        return Switch(depth);
      default:
        return Simple(depth);
    }
  }

  std::string Loop(int depth) {
    const std::string pad = Indent(depth);
    const std::string count = std::to_string(2 + random_.Below(5));
    std::string text;
    switch (random_.Below(3)) {
      case 0:
        text =
            pad + "for (i = 0; i < " + count + "; i++) {\n" + Statement(depth + 1) + Statement(depth + 1) + pad + "}\n";
        break;
      case 1:
        text = pad + "i = " + count + ";\n" + pad + "while (i != 0) {\n" + Statement(depth + 1) + Indent(depth + 1) +
               "i--;\n" + pad + "}\n";
        break;
      default:
        text = pad + "i = (n & 3) + 1;\n" + pad + "do {\n" + Statement(depth + 1) + Indent(depth + 1) + "i--;\n" + pad +
               "} while (i > 0);\n";
        break;
    }
    return text;
  }

  std::string Switch(int depth) {
    const std::string pad = Indent(depth);
    const std::string selector = random_.OneIn(2) ? "(int8)x & 7" : "n & 3";
    std::string text = pad + "switch (" + selector + ") {\n";
    text += pad + "  case 0:\n" + Simple(depth + 2) + pad + "    break;\n";
    text += pad + "  case 2:\n" + Simple(depth + 2);  // falls through
    text += pad + "  case 3:\n" + Simple(depth + 2) + pad + "    break;\n";
    text += pad + "  default:\n" + Simple(depth + 2) + pad + "}\n";
    return text;
  }

  Random& random_;
  const IntType& type_;
  const std::vector<const Function*>& callees_;
  std::vector<std::string> values_;
};

// Hands out the RAM kept for results, a bank at a time.
class ResultRam {
 public:
  explicit ResultRam(const Layout& layout) : runs_(layout.result_ram) {}
  // The address of `size` bytes in one bank; false when none are left.
  bool Take(int size, uint16_t& address) {
    for (; run_ < runs_.size(); ++run_, next_ = 0) {
      const uint16_t first = std::max<uint16_t>(runs_[run_].first, next_);
      if (first + size - 1 <= runs_[run_].second) {
        address = first;
        next_ = uint16_t(first + size);
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::pair<uint16_t, uint16_t>> runs_;
  size_t run_ = 0;
  uint16_t next_ = 0;
};

// The locals folded into a result of `size` bytes, every bit of them
// counting.
std::string Folded(const IntType& type, int size) {
  const std::string both = type.bits == 32 ? "x" : "(x ^ y)";
  std::string text = both;
  for (int shift = 8 * size; shift < type.bits; shift += 8 * size)
    text += " ^ (" + both + " >> " + std::to_string(shift) + ")";
  return text;
}

Function MakeFunction(Random& random, int index, const IntType& type, const std::vector<const Function*>& callees,
                      int statements, const Result& result) {
  Function f;
  f.name = "f" + std::to_string(index);
  f.type = &type;
  f.result = result;
  BodyWriter writer(random, type, callees);
  std::string& t = f.text;
  t = std::string(type.unsigned_name) + " " + f.name + "(" + type.name + " a, int8 n) {\n";
  t += std::string("  ") + type.name + (type.bits < 32 ? " x, y;\n" : " x;\n") + "  int8 i;\n";
  t += "  i = n;\n  x = a ^ " + Constant(random, type) + ";\n";
  if (type.bits < 32) t += "  y = " + Constant(random, type) + ";\n";
  t += writer.Calls() + writer.Statements(statements);
  t += "  " + f.result.name + " = " + Folded(type, f.result.size) + ";\n";
  t += "  return x;\n}\n";
  return f;
}

// A constant table or string: the RETLW words that hold it.
struct Table {
  std::string name;
  int page;  // the page #org pins it to
  std::vector<uint16_t> words;
};

// A byte table and a string pinned by #org to the lower half of `page`,
// where a computed jump reaches, a word table the compiler places, and a
// function that reads them all at every index, and a table of its own.
// The compiler puts its shared tables at the start of page 0, next to the
// page's stubs, and all of that must stay below 255 words: the tables are
// small enough for it.
Function MakeTableReader(Random& random, const Layout& layout, int page, const Result& result,
                         std::vector<Table>& tables) {
  const std::string p = std::to_string(page);
  const int size = layout.table_size;
  Table bytes{"tb" + p, page, {}}, text{"ts" + p, page, {}};
  std::string byte_list, word_list, characters;
  for (int k = 0; k < size; ++k) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,;:!?";
    const uint32_t value = random.Bits();
    const char c = kLetters[random.Below(int(sizeof kLetters) - 1)];
    bytes.words.push_back(uint16_t(0x800 | (value & 0xFF)));
    text.words.push_back(uint16_t(0x800 | uint8_t(c)));
    byte_list += (k ? ", " : "") + std::to_string(value & 0xFF);
    if (k < size / 4) word_list += (k ? ", " : "") + std::to_string(value >> 16);
    characters += c;
  }
  text.words.push_back(0x800);
  // Each range holds the page's stub words too while the compiler fits a
  // table into it.
  char bytes_org[64], text_org[64];
  const int start = page * 512 + 0x10, room = size + 16;
  std::snprintf(bytes_org, sizeof bytes_org, "#ifdef __LUSK__\n#org 0x%03X, 0x%03X\n#endif\n", start, start + room - 1);
  std::snprintf(text_org, sizeof text_org, "#ifdef __LUSK__\n#org 0x%03X, 0x%03X\n#endif\n", start + room,
                start + 2 * room - 1);
  Function f;
  f.name = "read" + p;
  f.type = &kInt8;
  f.result = result;
  std::string& t = f.text;
  t = bytes_org + std::string("const int8 ") + bytes.name + "[" + std::to_string(size) + "] = {" + byte_list + "};\n";
  t += text_org + std::string("const char ") + text.name + "[] = \"" + characters + "\";\n";
  t += "const int16 tw" + p + "[] = {" + word_list + "};\n";
  t += "int8 " + f.name + "(int8 a, int8 n) {\n  int16 x, y;\n  int8 i;\n";
  t += "  const int8 own" + p + "[6] = {" + std::to_string(random.Below(256));
  for (int k = 1; k < 6; ++k) t += ", " + std::to_string(random.Below(256));
  t += "};\n  x = a;\n  y = n;\n";
  // x + x + x + e over the elements: every element and its place count.
  t += "  for (i = 0; i < 6; i++) y = (y << 1) + y + own" + p + "[i];\n";
  t += "  for (i = 0; i < " + std::to_string(size) + "; i++) x = (x << 1) + x + " + bytes.name + "[i];\n";
  t += "  for (i = 0; i < " + std::to_string(size / 4) + "; i++) y = (y << 1) + y + tw" + p + "[i];\n";
  t += "  for (i = 0; " + text.name + "[i] != 0; i++) x = (x << 1) + x + " + text.name + "[i];\n";
  t += "  " + result.name + " = " + Folded(kInt16, result.size) + ";\n  return i;\n}\n";
  tables.push_back(bytes);
  tables.push_back(text);
  return f;
}

struct GeneratedProgram {
  std::string device;
  std::vector<Table> tables;
  std::vector<Function> readers;  // of the tables, one a page
  std::vector<Function> functions;
  std::string main_body;

  std::vector<const Function*> AllFunctions() const {
    std::vector<const Function*> all;
    for (const Function& f : readers) all.push_back(&f);
    for (const Function& f : functions) all.push_back(&f);
    return all;
  }
  std::vector<Result> Results() const {
    std::vector<Result> results;
    for (const Function* f : AllFunctions()) results.push_back(f->result);
    return results;
  }
  // The source for this compiler and for g++ alike: what only this
  // compiler reads stands under __LUSK__.
  std::string Source() const {
    std::string s = "#ifdef __LUSK__\n#device " + device +
                    "\n#fuses NOWDT\ntypedef signed int8 sint8;\ntypedef signed int16 sint16;\n#endif\n";
    for (const Function* f : AllFunctions())
      s += std::string(f->result.size == 1 ? "int8 " : "int16 ") + f->result.name + ";\n";
    s += "#ifdef __LUSK__\n";
    char line[64];
    for (const Function* f : AllFunctions()) {
      std::snprintf(line, sizeof line, "#locate %s = 0x%02X\n", f->result.name.c_str(), f->result.address);
      s += line;
    }
    s += "#endif\n";
    for (const Function* f : AllFunctions()) s += f->text;
    return s + "void main() {\n" + main_body + "}\n";
  }
};

// The call of a function from main(), with arguments of its own.
std::string CallFromMain(Random& random, const Function& f) {
  return "  " + f.name + "(" + Constant(random, *f.type) + ", " + std::to_string(random.Below(8)) + ");\n";
}

// A program of a table reader a page and `count` functions in groups of
// three: two that call none and a third that calls both and the first of
// the group before. main() calls the readers and the third of every group
// twice, and the others as often as it takes to give every function two
// call sites, but for the second of a whole group: that one is expanded
// into its one caller. The others stay functions of their own, called two
// deep at most. The functions of a smaller count are the first ones of a
// larger count. Empty when the result RAM runs out.
std::optional<GeneratedProgram> Generate(const Layout& layout, int count, uint32_t seed) {
  GeneratedProgram program;
  ResultRam ram(layout);
  program.readers.reserve(size_t(layout.pages));
  for (int page = 0; page < layout.pages; ++page) {
    Random random(seed * 7919 - uint32_t(page) - 1);
    Result result{"rt" + std::to_string(page), 0, layout.result_size};
    if (!ram.Take(result.size, result.address)) return std::nullopt;
    program.readers.push_back(MakeTableReader(random, layout, page, result, program.tables));
  }
  program.functions.reserve(size_t(count));
  for (int k = 0; k < count; ++k) {
    Random random(seed * 7919 + uint32_t(k));
    const bool caller = k % 3 == 2;
    const IntType& type = *random.Pick(caller ? layout.caller_types : layout.leaf_types);
    std::vector<const Function*> callees;
    if (caller) {
      callees = {&program.functions[size_t(k - 2)], &program.functions[size_t(k - 1)]};
      if (k > 3) callees.push_back(&program.functions[size_t(k - 5)]);
    }
    Result result{"r" + std::to_string(k), 0, std::min(type.bits / 8, layout.result_size)};
    if (!ram.Take(result.size, result.address)) return std::nullopt;
    program.functions.push_back(MakeFunction(random, k, type, callees, layout.statements + random.Below(3), result));
  }
  program.device = layout.device;
  Random random(seed);
  for (const Function& reader : program.readers)
    program.main_body += CallFromMain(random, reader) + CallFromMain(random, reader);
  for (int k = 0; k < count; ++k) {
    int sites = 0;  // in the callers of its own group and the next
    if (k % 3 == 0) sites = (k + 2 < count) + (k + 5 < count);
    if (k % 3 == 1) sites = k + 1 < count ? 2 : 0;  // stays with its one caller
    for (; sites < 2; ++sites) program.main_body += CallFromMain(random, program.functions[size_t(k)]);
  }
  return program;
}

// ---------------------------------------------------------------------------
// Building and running.

const char kHostPrelude[] =
    "#include <cstdint>\n#include <cstdio>\n"
    "typedef uint8_t int8; typedef uint16_t int16; typedef uint32_t int32;\n"
    "typedef int8_t sint8; typedef int16_t sint16;\n#define main pic_main\n";

// The values g++ computes from the same source, in the order of `results`.
std::vector<uint64_t> HostResults(const testsupport::TempDir& dir, const std::string& source,
                                  const std::vector<Result>& results) {
  std::string text = std::string(kHostPrelude) + source + "#undef main\nint main() {\n  pic_main();\n";
  for (const Result& r : results) text += "  std::printf(\"%llu\\n\", (unsigned long long)" + r.name + ");\n";
  text += "}\n";
  const std::string program = dir / "host";
  EXPECT_EQ(testsupport::RunCaptured({"g++", "-O1", "-w", "-o", program, dir.Write("host.cpp", text)}, dir / "gxx.txt"),
            0)
      << testsupport::ReadFile(dir / "gxx.txt");
  testsupport::RunCaptured({program}, dir / "host.txt");
  std::istringstream in(testsupport::ReadFile(dir / "host.txt"));
  std::vector<uint64_t> values;
  for (uint64_t v; in >> v;) values.push_back(v);
  return values;
}

enum class Route { Vixc, Library };

constexpr uint16_t kCompiledRaise = 186;  // COMPILE's raise code of a successful compile
constexpr uint16_t kOutOfRomRaise = 60;

// Compiles prog.c of `dir`: Vixc's exit code, or the raise code the
// library's COMPILE gives back.
int Compile(const testsupport::TempDir& dir, const std::string& source, Route route) {
  const std::string path = dir.Write("prog.c", source);
  if (route == Route::Vixc) return testsupport::RunCaptured({kCompiler, "+CC", path}, dir / "vixc.txt");
  plat::DynamicLibrary library;
  if (!library.Open(kLibrary)) {
    ADD_FAILURE() << library.Error();
    return -1;
  }
  auto compile = library.Bind<CompileFunction>("COMPILE");
  if (!compile) return -1;
  char message[1024] = "", file[1024] = "";
  uint16_t line = 0, first = 0, last = 0, part = 0, raise = 0;
  compile(path.c_str(), SUITE_ROOT_DIR "/", "", "", "", 0, 0, 255, 1, 9, 0x10, "", "LST", message, file, &line, &first,
          &last, &part, nullptr, &raise);
  return raise;
}

bool Compiled(int code, Route route) { return code == (route == Route::Vixc ? 0 : kCompiledRaise); }

// The program-memory words of prog.hex.
pic12::ProgramWords ProgramMemory(const testsupport::TempDir& dir, const pic12::Part& part) {
  pic12::ProgramWords words, program;
  std::string error;
  EXPECT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "prog.hex"), words, error)) << error;
  for (const auto& [address, word] : words)
    if (address < uint32_t(part.programWords)) program[address] = word;
  return program;
}

// Words of program memory the program uses, the reset word left out.
int UsedWords(const pic12::Part& part, const pic12::ProgramWords& words) {
  int used = 0;
  for (const auto& [address, word] : words) used += address != part.ResetAddress();
  return used;
}

struct PartCase {
  const char* part;
  Layout layout;
  int first_count;  // where the search for a filling program starts
};

// The two-page part has 41 bytes of RAM: a byte a result and no 32-bit
// functions leave enough of it for the locals.
const std::vector<PartCase>& PartCases() {
  static const std::vector<PartCase> cases = {
      {"12F509",
       {"PIC12F509 *=8", {&kInt8, &kInt16, &kSint8, &kSint16}, {&kInt8, &kInt16, &kSint8}, {{0x30, 0x3F}}, 1, 2, 2, 24},
       4},
      {"16F57",
       {"PIC16F57 *=8",
        {&kInt8, &kInt16, &kInt32, &kSint8, &kSint16},
        {&kInt8, &kInt16, &kInt32, &kSint16},
        {{0x38, 0x3F}, {0x50, 0x5F}, {0x70, 0x7F}},
        2,
        1,
        4,
        40},
       4},
  };
  return cases;
}

constexpr uint32_t kSeed = 20261213;

// The smallest generated program that fills at least three quarters of the
// part's program memory (searched once per part, through Vixc).
struct FillingProgram {
  GeneratedProgram program;
  pic12::ProgramWords words;  // of the program file Vixc wrote
  std::vector<uint64_t> expected;
  std::string failure;
};

// Grows the program of `seed` a function at a time until it fills three
// quarters of program memory: true with `filling` set, false with its
// failure when the result RAM runs out or a compile fails first.
bool Grow(const PartCase& c, uint32_t seed, const testsupport::TempDir& dir, FillingProgram& filling) {
  const pic12::Part& part = *pic12::FindPart(c.part);
  for (int count = c.first_count;; ++count) {
    std::optional<GeneratedProgram> program = Generate(c.layout, count, seed);
    if (!program) {
      filling.failure = "the RAM kept for results runs out at " + std::to_string(count) + " functions";
      return false;
    }
    if (Compile(dir, program->Source(), Route::Vixc) != 0) {
      filling.failure = "compiling " + std::to_string(count) + " functions fails:\n" +
                        testsupport::ReadFile(dir / "prog.err") + "\n" + program->Source();
      return false;
    }
    filling.words = ProgramMemory(dir, part);
    if (UsedWords(part, filling.words) * 4 >= part.programWords * 3) {
      filling.program = *program;
      filling.failure.clear();
      return true;
    }
  }
}

// The search runs once per part. A large last function can find the free
// words too scattered before three quarters are filled: the search starts
// again from another seed then, on no other error.
const FillingProgram& FillingProgramFor(const PartCase& c) {
  static std::map<std::string, FillingProgram> found;
  auto known = found.find(c.part);
  if (known != found.end()) return known->second;
  FillingProgram& filling = found[c.part];
  testsupport::TempDir dir;
  for (uint32_t seed = kSeed; !Grow(c, seed, dir, filling); ++seed)
    if (seed == kSeed + 3 || filling.failure.find("Out of ROM") == std::string::npos) return filling;
  filling.expected = HostResults(dir, filling.program.Source(), filling.program.Results());
  return filling;
}

pic12::RunResult RunProgram(const pic12::Part& part, const pic12::ProgramWords& words,
                            const std::vector<Result>& results, const std::vector<uint64_t>& expected) {
  pic12::RunOptions options;
  options.maxCycles = 2000000;
  for (const auto& [address, word] : words)
    if (word == 0x003) {  // SLEEP: main() ends
      options.stopAddress = uint16_t(address);
      break;
    }
  // Every result byte starts as the complement of its expected value: a
  // function that did not run cannot leave the right one by chance.
  for (size_t k = 0; k < results.size(); ++k)
    for (int b = 0; b < results[k].size; ++b)
      options.initialRam[uint16_t(results[k].address + b)] = uint8_t(~(expected[k] >> (8 * b)));
  // On a part gpsim models, gpsim and the own simulator must agree; the
  // own simulator counts stack overflows.
  return part.gpsimName.empty() ? pic12::RunInSimulator(part, words, options) : pic12::RunInBoth(part, words, options);
}

uint64_t ReadRam(const pic12::RunResult& run, const Result& r) {
  uint64_t value = 0;
  for (int k = r.size - 1; k >= 0; --k) value = value << 8 | run.ram.at(size_t(r.address + k));
  return value;
}

// Where the run of `wanted` words starts in program memory.
std::optional<uint32_t> Find(const pic12::ProgramWords& words, const std::vector<uint16_t>& wanted) {
  for (const auto& entry : words) {
    const uint32_t address = entry.first;
    size_t k = 0;
    for (auto it = words.find(address); k < wanted.size() && it != words.end(); ++it, ++k)
      if (it->first != address + k || it->second != wanted[k]) break;
    if (k == wanted.size()) return address;
  }
  return std::nullopt;
}

class FillsThePart : public ::testing::TestWithParam<std::tuple<size_t, Route>> {};

// Every function of the filling program runs and leaves g++'s value, the
// table readers theirs; the code fills 75 to 90 per cent of program memory
// and lies in every page; every table lies where #org pins it, each in the
// lower half of its page.
TEST_P(FillsThePart, EveryFunctionRunsLikeTheHost) {
  const PartCase& c = PartCases()[std::get<0>(GetParam())];
  const FillingProgram& filling = FillingProgramFor(c);
  ASSERT_TRUE(filling.failure.empty()) << filling.failure;
  const pic12::Part& part = *pic12::FindPart(c.part);
  const std::vector<Result> results = filling.program.Results();
  ASSERT_EQ(filling.expected.size(), results.size());

  testsupport::TempDir dir;
  ASSERT_TRUE(Compiled(Compile(dir, filling.program.Source(), std::get<1>(GetParam())), std::get<1>(GetParam())))
      << testsupport::ReadFile(dir / "prog.err");
  const pic12::ProgramWords words = ProgramMemory(dir, part);
  const int used = UsedWords(part, words);
  RecordProperty("used_words", used);
  EXPECT_EQ(words, filling.words);  // both routes build one image
  EXPECT_LE(used * 10, part.programWords * 9) << used << " words";
  std::vector<int> per_page(size_t(part.Pages()), 0);
  for (const auto& [address, word] : words)
    if (address != part.ResetAddress()) ++per_page[address / 512];
  for (size_t page = 0; page < per_page.size(); ++page) EXPECT_GE(per_page[page], 64) << "page " << page;
  for (const Table& table : filling.program.tables) {
    const std::optional<uint32_t> at = Find(words, table.words);
    ASSERT_TRUE(at) << table.name;
    EXPECT_EQ(int(*at / 512), table.page) << table.name;
    EXPECT_LE(*at % 512 + table.words.size(), 256u) << table.name << " at " << *at;
  }

  const pic12::RunResult run = RunProgram(part, words, results, filling.expected);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_TRUE(run.reachedStop) << "pc " << run.pc;
  EXPECT_EQ(run.stackOverflows, 0);
  for (size_t k = 0; k < results.size(); ++k) {
    const uint64_t mask = (1ull << 8 * results[k].size) - 1;
    EXPECT_EQ(ReadRam(run, results[k]), filling.expected[k] & mask) << filling.program.AllFunctions()[k]->text;
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, FillsThePart,
                         ::testing::Combine(::testing::Range<size_t>(0, PartCases().size()),
                                            ::testing::Values(Route::Vixc, Route::Library)),
                         [](const auto& info) {
                           return std::string("PIC") + PartCases()[std::get<0>(info.param)].part +
                                  (std::get<1>(info.param) == Route::Vixc ? "_Vixc" : "_Library");
                         });

// The filling program of the two-page part with one function more, one
// that would fit an empty page but not the room the others leave: error 60
// names the function that found no room (the new one or one placed after
// it) with a report line for every segment examined, none with the room it
// needs; Vixc ends with exit code 1 and no program file is left.
TEST(FillingProgram, OneFunctionMoreIsOutOfRom) {
  const FillingProgram& filling = FillingProgramFor(PartCases()[0]);
  ASSERT_TRUE(filling.failure.empty()) << filling.failure;
  GeneratedProgram program = filling.program;
  const Result& last = program.functions.back().result;
  const int index = int(program.functions.size());
  Random random(kSeed + uint32_t(index));
  program.functions.push_back(MakeFunction(random, index, kInt16, {}, 14,
                                           {"r" + std::to_string(index), uint16_t(last.address + last.size), 1}));
  program.main_body += CallFromMain(random, program.functions.back()) + CallFromMain(random, program.functions.back());

  for (Route route : {Route::Vixc, Route::Library}) {
    testsupport::TempDir dir;
    dir.Write("prog.hex", ":00000001FF\n");  // an earlier compile's
    EXPECT_EQ(Compile(dir, program.Source(), route), route == Route::Vixc ? 1 : kOutOfRomRaise);
    EXPECT_FALSE(plat::FileExists(dir / "prog.hex"));
    const std::string errors = testsupport::ReadFile(dir / "prog.err");
    EXPECT_NE(errors.find("Out of ROM, A segment or the program is too large"), std::string::npos) << errors;
    std::smatch named;
    ASSERT_TRUE(std::regex_search(errors, named, std::regex("too large +(\\w+)"))) << errors;
    const std::vector<const Function*> all = program.AllFunctions();
    EXPECT_TRUE(named[1] == "MAIN" ||
                std::any_of(all.begin(), all.end(), [&](const Function* f) { return f->name == named[1]; }))
        << errors;
    std::istringstream lines(errors);
    int segments = 0;
    for (std::string line; std::getline(lines, line);) {
      unsigned first = 0, end = 0, left = 0, need = 0;
      if (std::sscanf(line.c_str(), "  Seg %x-%x, %x left, need %x", &first, &end, &left, &need) != 4) continue;
      ++segments;
      EXPECT_LT(left, need) << line;
      EXPECT_LT(need, 0x200u) << line;
    }
    EXPECT_GE(segments, 2) << errors;
  }
}

}  // namespace
