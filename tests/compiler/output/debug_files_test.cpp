// The debug files against outside readers: the COD file of the acceptance
// programs through gpvc (ROM, symbols, line entries, message area) and
// gpsim (source stepping, a run from the COD file to g++'s values), the
// MAP file through a small decoder, and the dispatch by debug-file type.
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "acceptance_rig.h"
#include "output_fixture.h"
#include "pic12_parts.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "vixwatch.h"

namespace outputtest {
namespace {

struct CodProgram {
  const char* name;
  const char* part;
};
const CodProgram kCodPrograms[] = {{"statements", "16F505"}, {"loops", "12F508"}, {"arrays", "12F509"},
                                {"structs", "16F505"},    {"pointers", "16F57"}, {"consttables", "16C54"}};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

class DebugFileTest : public OutputTest {
 protected:
  std::string Tool(const std::vector<std::string>& args, const std::string& out) {
    EXPECT_EQ(testsupport::RunCaptured(args, dir / out), 0) << args[0];
    return Read(out);
  }
};

// The words of gpvc's "Formatted Code Dump" ("000008:  0c01 0029 ...").
std::map<uint32_t, uint16_t> GpvcRom(const std::string& text) {
  std::map<uint32_t, uint16_t> words;
  static const std::regex row(R"(^([0-9a-f]{6}):((?:\s+[0-9a-f]{4})+)\s*$)");
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    uint32_t a = uint32_t(std::stoul(m[1], nullptr, 16));
    std::istringstream values(m[2].str());
    for (std::string v; values >> v; ++a) words[a] = uint16_t(std::stoul(v, nullptr, 16));
  }
  return words;
}

// address -> the source text the list file (plain style) shows above it.
std::map<uint32_t, std::string> ListedSourceOfAddresses(const std::string& lst) {
  std::map<uint32_t, std::string> sources;
  static const std::regex code(R"(^([0-9A-F]{4}):  \S.*$)");
  std::string source;
  bool seen = false;
  for (const std::string& line : Lines(lst)) {
    std::smatch m;
    if (line.rfind("....................", 0) == 0) {
      source = Trimmed(line.substr(21));
      seen = true;
    } else if (seen && std::regex_match(line, m, code)) {
      sources.emplace(uint32_t(std::stoul(m[1], nullptr, 16)), source);
    }
  }
  return sources;
}

TEST_F(DebugFileTest, CodFilesAgreeWithGpvc) {
  for (const CodProgram& p : kCodPrograms) {
    for (uint32_t type : {1u, 3u}) {
      SCOPED_TRACE(std::string(p.name) + " type " + std::to_string(type));
      const pic12::Part& part = *pic12::FindPart(p.part);
      const std::string source = DeviceLine(part) + ProgramSource(p.name);
      Options o;
      o.debug_type = type;
      o.list_format = 0;
      ASSERT_EQ(Compile(source, o), 186) << Read("prog.err");
      const std::string cod = dir / "prog.cod";
      // ROM: the HEX words, nothing else inside program memory.
      std::map<uint32_t, uint16_t> rom = GpvcRom(Tool({"gpvc", "-r", cod}, "rom.txt"));
      for (auto it = rom.begin(); it != rom.end();)
        it = it->first >= uint32_t(part.programWords) || (it->second == 0 && !HexWords(part).count(it->first))
                 ? rom.erase(it)
                 : std::next(it);
      const pic12::ProgramWords hex = HexWords(part);
      const std::map<uint32_t, uint16_t> hex_words(hex.begin(), hex.end());
      EXPECT_EQ(rom, hex_words);
      // Symbols: every variable of the symbol map at its address.
      const std::string symbols = Tool({"gpvc", "-s", cod}, "symbols.txt");
      static const std::regex symbol(R"(^(\S+) = ([0-9a-f]+), type = (\w+))");
      int variables = 0;
      for (const std::string& line : Lines(symbols)) {
        std::smatch m;
        if (!std::regex_search(line, m, symbol) || m[3] == "address" || m[3] == "a_reg") continue;
        const int address = SymbolAddress(Read("prog.sym"), m[1]);
        if (address < 0 || m[3].str().rfind("c_", 0) != 0) continue;
        EXPECT_EQ(std::stoi(m[2], nullptr, 16), address) << m[1];
        ++variables;
      }
      EXPECT_GT(variables, 2);
      // Line entries with code: the source line gpvc names is the one the
      // list file shows above that address.
      const std::vector<std::string> source_lines = Lines(source);
      const std::map<uint32_t, std::string> listed = ListedSourceOfAddresses(Read("prog.lst"));
      static const std::regex row(R"(^\s+\d+\s+(\d+)\s+([0-9a-fA-F]{6})\s+[0-9a-fA-F]+ (\S{8})\s+\S)");
      int rows = 0;
      for (const std::string& line : Lines(Tool({"gpvc", "-l", cod}, "lines.txt"))) {
        std::smatch m;
        if (!std::regex_search(line, m, row) || m[3].str().find('N') != std::string::npos) continue;
        const auto at = listed.find(uint32_t(std::stoul(m[2], nullptr, 16)));
        if (at == listed.end()) continue;
        const size_t n = std::stoul(m[1]);
        ASSERT_LE(n, source_lines.size());
        EXPECT_EQ(Trimmed(source_lines[n - 1]), at->second) << line;
        ++rows;
      }
      EXPECT_GT(rows, 10);
      // The message area holds the compiler's records in the extended form only.
      const std::string messages = Tool({"gpvc", "-m", cod}, "messages.txt");
      EXPECT_EQ(messages.find("VIX Inc. 2") != std::string::npos, type == 3) << messages;
    }
  }
}

// Vixc run from the folder above the project's, as "proj/dbg.c": gpvc's
// directory names the source by the path that opens it from anywhere, or,
// where the field is too short for it, by its name beside the COD file; the
// file table names it from the COD file's folder, where gpvc lists its lines.
TEST_F(DebugFileTest, CodDirectoryNamesTheSourceWhereItIs) {
  const std::string shortFolder = dir / "proj";
  const std::string longFolder = dir / "a folder whose name takes the field";
  for (const std::string& folder : {shortFolder, longFolder}) {
    SCOPED_TRACE(folder);
    const std::string source = folder + "/dbg.c";
    dir.Write(source.substr(dir.path().size() + 1), "#device PIC12F508\nint n;\nvoid main(void) {\n  n = 3;\n}\n");
    const std::string relative = plat::NameOf(folder) + "/dbg.c";
    Tool({"env", "-C", dir.path(), SUITE_ROOT_DIR "/Vixc", "+CC", "+DC", relative}, "vixc.txt");
    const std::string cod = folder + "/dbg.cod";
    static const std::regex named(R"(Source file:\s+(.*\S)\s*$)");
    std::vector<std::string> names;
    for (const std::string& line : Lines(Tool({"gpvc", cod}, "directory.txt"))) {
      std::smatch m;
      if (std::regex_search(line, m, named)) names.push_back(m[1]);
    }
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) EXPECT_EQ(name, source.size() <= 40 ? source : "dbg.c");
    const std::string lines = Tool({"env", "-C", folder, "gpvc", "-l", cod}, "lines.txt");
    EXPECT_NE(lines.find("  n = 3;"), std::string::npos) << lines;
  }
}

// The first code address of each source line, as gpvc lists the COD file
// (rows without code left out) and as gpvo lists the COFF file's line
// numbers, of the lines of prog.c.
std::map<uint32_t, uint32_t> GpvcLineFirstAddresses(const std::string& text) {
  std::map<uint32_t, uint32_t> first;
  static const std::regex row(R"(^\s+\d+\s+(\d+)\s+([0-9a-fA-F]{6})\s+[0-9a-fA-F]+ (\S{8})\s+(\S+)\s*$)");
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (std::regex_match(line, m, row) && m[3].str().find('N') == std::string::npos && m[4] == "prog.c")
      first.emplace(uint32_t(std::stoul(m[1])), uint32_t(std::stoul(m[2], nullptr, 16)));
  }
  return first;
}

std::map<uint32_t, uint32_t> GpvoLineFirstAddresses(const std::string& text) {
  std::map<uint32_t, uint32_t> first;
  static const std::regex row(R"(^(\d+)\s+(0x[0-9a-fA-F]+|\d+)\s+(\S+)\s*$)");
  bool table = false;
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (line.rfind("Line Number Table", 0) == 0) table = true;
    if (line.rfind("Symbol Table", 0) == 0) table = false;
    if (table && std::regex_match(line, m, row) && m[3].str().size() >= 6 &&
        m[3].str().substr(m[3].str().size() - 6) == "prog.c" && m[1] != "0")
      first.emplace(uint32_t(std::stoul(m[1])), uint32_t(std::stoul(m[2], nullptr, 0)));
  }
  return first;
}

// The COD and the COFF file of one program give every source line the same
// first address, the one the list file shows below the line; among them
// addresses with a letter in hex (gpvc writes those in capitals).
TEST_F(DebugFileTest, CodAndCoffLinesStartWhereTheListFileDoes) {
  for (const CodProgram& p : {CodProgram{"loops", "12F508"}, CodProgram{"statements", "16F505"}}) {
    SCOPED_TRACE(p.name);
    const std::string source = DeviceLine(*pic12::FindPart(p.part)) + ProgramSource(p.name);
    Options o;
    o.list_format = 0;
    o.debug_type = 3;
    ASSERT_EQ(Compile(source, o), 186) << Read("prog.err");
    auto cod = GpvcLineFirstAddresses(Tool({"env", "-C", dir.path(), "gpvc", "-l", "prog.cod"}, "lines.txt"));
    // The jump at the reset address, listed above every source line, stands
    // on line 1 in the COD file (line 0, left out, in the COFF file).
    EXPECT_EQ(cod[1], 0u);
    cod.erase(1);
    o.debug_type = 4;
    ASSERT_EQ(Compile(source, o), 186) << Read("prog.err");
    dir.Write("gpvo.cof", GpvoCopy(Read("prog.cof")));
    const auto coff = GpvoLineFirstAddresses(Tool({"gpvo", dir / "gpvo.cof"}, "gpvo.txt"));
    EXPECT_EQ(cod, coff);
    const std::string lst = Read("prog.lst");
    int lettered = 0;
    for (const auto& [line, address] : cod) {
      EXPECT_EQ(int(address), ListedAddressOf(lst, line)) << "line " << line;
      lettered += (address & 0xF) >= 0xA;
    }
    EXPECT_GT(lettered, 2);
  }
}

// A program that includes the device header and a header of its own: gpvc
// reads every line entry back from the sources (it stops on a line past a
// file's end), and each code line names the file and line of its statement.
TEST_F(DebugFileTest, CodLineEntriesNameTheFileOfEachStatement) {
  const std::string helper = "int twice(int x) {\n  return x + x;\n}\n";
  const std::string source =
      "#include <16F57.h>\n#include \"helper.h\"\nint r;\nvoid bump(void) {\n  r = r + 3;\n}\n"
      "void main(void) {\n  r = twice(4);\n  bump();\n  while (1) { r++; }\n}\n";
  dir.Write("helper.h", helper);
  Options o;
  o.debug_type = 1;
  o.list_format = 0;
  ASSERT_EQ(Compile(source, o), 186) << Read("prog.err");
  const std::string lines = Tool({"env", "-C", dir.path(), "gpvc", "-l", "prog.cod"}, "lines.txt");
  const std::map<uint32_t, std::string> listed = ListedSourceOfAddresses(Read("prog.lst"));
  static const std::regex row(R"(^\s+\d+\s+(\d+)\s+([0-9a-fA-F]{6})\s+[0-9a-fA-F]+ (\S{8})\s+(\S+)\s*$)");
  std::map<std::string, std::vector<std::string>> files;
  std::set<std::string> statements;
  for (const std::string& line : Lines(lines)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    const std::string name = m[4];
    if (!files.count(name)) files[name] = Lines(testsupport::ReadFile(dir / name));
    const size_t n = std::stoul(m[1]);
    ASSERT_GE(n, 1u) << line;
    ASSERT_LE(n, files[name].size()) << line;
    if (m[3].str().find('N') != std::string::npos) continue;
    const auto at = listed.find(uint32_t(std::stoul(m[2], nullptr, 16)));
    if (at == listed.end()) continue;
    EXPECT_EQ(Trimmed(files[name][n - 1]), at->second) << line;
    statements.insert(name + ": " + at->second);
  }
  EXPECT_EQ(files.size(), 3u) << lines;
  for (const char* statement : {"helper.h: return x + x;", "prog.c: r = r + 3;", "prog.c: r = twice(4);",
                                "prog.c: while (1) { r++; }"})
    EXPECT_EQ(statements.count(statement), 1u) << statement << "\n" << lines;
}

// gpsim loads the COD file: a breakpoint on main, then each step shows the
// C line the list file gives for the address reached.
TEST_F(DebugFileTest, GpsimStepsThroughTheListedLines) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  Options o;
  o.debug_type = 1;
  o.list_format = 0;
  ASSERT_EQ(Compile(DeviceLine(part) + ProgramSource("statements"), o), 186) << Read("prog.err");
  std::string script = "load " + (dir / "prog.cod") + "\nbreak e MAIN\nrun\n";
  for (int i = 0; i < 60; ++i) script += "step\n";
  script += "quit\n";
  dir.Write("step.stc", script);
  const std::string output = Tool({"gpsim", "-i", "-c", dir / "step.stc"}, "gpsim.txt");
  ASSERT_NE(output.find("Hit a Breakpoint!"), std::string::npos) << output;
  const std::map<uint32_t, std::string> listed = ListedSourceOfAddresses(Read("prog.lst"));
  // "0x0000000000000004 p16f505 0x0018 0x0C25 movlw 0x25" then "33:   n = 37;"
  static const std::regex executed(R"(^0x[0-9A-F]{16} p\w+ 0x([0-9A-F]{4}) 0x[0-9A-F]{4} )");
  static const std::regex shown(R"(^(\d+):(.*)$)");
  const std::vector<std::string> lines = Lines(output);
  int checked = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch a, s;
    if (!std::regex_search(lines[i], a, executed)) continue;
    size_t j = i + 1;
    while (j < lines.size() && lines[j].rfind("  ", 0) == 0) ++j;  // "  Read: ...", "  Wrote: ..."
    if (j == lines.size() || !std::regex_match(lines[j], s, shown)) continue;
    const auto at = listed.find(uint32_t(std::stoul(a[1], nullptr, 16)));
    if (at == listed.end()) continue;
    EXPECT_EQ(Trimmed(s[2]), at->second) << lines[i];
    ++checked;
  }
  EXPECT_GE(checked, 8) << output;
}

// A program run from its COD file in gpsim leaves the values g++ computes.
TEST_F(DebugFileTest, ProgramsRunFromTheirCodFilesToHostValues) {
  for (const CodProgram& p : kCodPrograms) {
    const pic12::Part& part = *pic12::FindPart(p.part);
    if (part.gpsimName.empty() || part.gpsimIgnoresPageBits) continue;
    SCOPED_TRACE(p.name);
    const std::string source = ProgramSource(p.name);
    Options o;
    o.debug_type = 3;
    ASSERT_EQ(Compile(DeviceLine(part) + source, o), 186) << Read("prog.err");
    acceptance::ExpectedRam expected;
    std::string error;
    ASSERT_TRUE(acceptance::ComputeOnHost(source, acceptance::LocatedVariables(source),
                                          dir.MakeDir(std::string("host_") + p.name), expected, error))
        << error;
    const pic12::ProgramWords words = HexWords(part);
    uint32_t sleep = 0;
    for (const auto& [a, w] : words)
      if (w == 0x003) sleep = a;
    const std::string script = "load " + (dir / "prog.cod") + "\nbreak e " + std::to_string(sleep) +
                               "\nbreak c 3000000\nrun\ndump r\ncycles\nquit\n";
    dir.Write("run.stc", script);
    const std::string output = Tool({"gpsim", "-i", "-c", dir / "run.stc"}, "run.txt");
    const pic12::RunResult result = pic12::ParseGpsimOutput(part, output, pic12::StopAt(uint16_t(sleep)));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.reachedStop) << output;
    EXPECT_EQ(acceptance::CompareRam(expected, result.ram), "");
  }
}

// The MAP file's fields, read back by a small decoder.
struct MapFile {
  std::string bytes;
  uint8_t At(size_t i) const { return uint8_t(bytes.at(i)); }
  uint16_t U16(size_t i) const { return uint16_t(At(i) | At(i + 1) << 8); }
  std::string Path(size_t n) const { return bytes.substr(32 + 64 * n + 1, At(32 + 64 * n)); }
  size_t Records() const { return (bytes.size() - 2048) / 8; }
};

TEST_F(DebugFileTest, MapFileHeaderAndLineRecords) {
  Options o;
  o.debug_type = 2;
  const std::string body = "int8 x;\nvoid main(void) {\n  x = 1;\n  x = 2; x = 3;\n  x = 4;\n}\n";
  ASSERT_EQ(Compile("#device PIC12F509\n" + body, o), 186) << Read("prog.err");
  MapFile map{Read("prog.map")};
  ASSERT_GE(map.bytes.size(), 2048u + 512);
  EXPECT_EQ(map.bytes.size() % 512, 0u);
  EXPECT_EQ(map.bytes.substr(0, 4), std::string("\xFF\xAA\x20\x01", 4));
  EXPECT_EQ(map.At(4), 0x29);  // identifier 509
  EXPECT_EQ(map.At(5), 0x16);
  EXPECT_EQ(map.U16(6), 1024);
  EXPECT_EQ(map.Path(0), "prog.c");
  EXPECT_EQ(map.Path(1), "");
  const std::string sym = Read("prog.sym");
  // main's entry: the GOTO at the reset word's target, which the symbol map does not list.
  EXPECT_NE(map.U16(10), 0xFFFF);
  // Records: address, line, 0, file, and 0x80 where the line changes.
  uint16_t previous = 0xFFFE;
  size_t records = 0;
  for (size_t r = 0; r < map.Records(); ++r) {
    const size_t at = 2048 + 8 * r;
    if (map.bytes.substr(at, 8) == std::string(8, '\0')) break;
    const uint16_t line = map.U16(at + 2);
    EXPECT_EQ(map.At(at + 7), line != previous ? 0x80 : 0) << r;
    EXPECT_EQ(map.U16(at + 4), 0);
    EXPECT_EQ(map.At(at + 6), 0);
    previous = line;
    ++records;
  }
  EXPECT_GT(records, 4u);
  EXPECT_EQ(sym.empty(), false);
}

TEST_F(DebugFileTest, TypesWithoutADebugFileWriteNone) {
  for (uint32_t type : {0u, 5u, 6u, 0x105u}) {
    Options o;
    o.debug_type = type;
    ASSERT_EQ(Compile("#device PIC12F509\nvoid main(void) {}\n", o), 186) << Read("prog.err");
    for (const char* name : {"prog.cod", "prog.map", "prog.cof"}) EXPECT_FALSE(std::filesystem::exists(dir / name)) << type;
  }
}

// A debug file that cannot be written is reported once; nothing is left.
TEST_F(DebugFileTest, UnwritableDebugFileIsReportedOnce) {
  Options o;
  o.debug_type = 1;
  std::filesystem::create_directory(dir / "prog.cod");  // the file's name is taken by a folder
  EXPECT_EQ(Compile("#device PIC12F509\nvoid main(void) {}\n", o), 114);
  const std::string err = Read("prog.err");
  size_t reports = 0;
  const std::string message = "File can not be opened for write";
  for (size_t at = err.find(message); at != std::string::npos; at = err.find(message, at + 1)) ++reports;
  EXPECT_EQ(reports, 1u) << err;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "prog.cod"));
}

}  // namespace
}  // namespace outputtest

namespace outputtest {
namespace {

// Address -> source line of the line entries that start a line, from gpvc.
std::map<uint32_t, uint32_t> GpvcLineStarts(const std::string& text) {
  std::map<uint32_t, uint32_t> starts;
  static const std::regex row(R"(^\s+\d+\s+(\d+)\s+([0-9a-fA-F]{6})\s+([0-9a-fA-F]+) (\S{8})\s+\S)");
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (std::regex_search(line, m, row) && m[3] == "80") starts.emplace(uint32_t(std::stoul(m[2], nullptr, 16)), uint32_t(std::stoul(m[1])));
  }
  return starts;
}

// Watch expressions on the structs program: members, elements, a pointer
// through the address operator; their values from the located bytes.
std::map<std::string, uint32_t> StructExpressions(const std::map<std::string, uint32_t>& bytes_of) {
  auto b = [&](const std::string& where) { return bytes_of.at(where); };
  return {{"r_box.corner.x", b("r_box+0")},
          {"r_box.corner.y", b("r_box+1")},
          {"r_box.area", b("r_box+2") | b("r_box+3") << 8},
          {"r_box.tag", b("r_box+4")},
          {"r_copy.y", b("r_copy+1")},
          {"r_word.value", b("r_word+0") | b("r_word+1") << 8},
          {"r_word.bytes[1]", b("r_word+1")},
          {"*&r_walk", b("r_walk+0")}};
}

// Watch expressions on the bits program: one-bit variables and the fields
// of a bit field structure, from the located results that hold them.
std::map<std::string, uint32_t> BitExpressions(const std::map<std::string, uint32_t>& bytes_of) {
  const uint32_t ones = bytes_of.at("r_ones+0");
  return {{"a", ones & 1},
          {"b", ones >> 1 & 1},
          {"c", ones >> 2 & 1},
          {"f.flag", bytes_of.at("r_fields+0") & 1},
          {"f.mode", bytes_of.at("r_mode+0")},
          {"f.level", bytes_of.at("r_level+0")}};
}

// Address -> line of gpvo's line-number table of a COFF file
// ("7        0x1c     /tmp/x/prog.c"): the lowest address of each line.
std::map<uint32_t, uint32_t> GpvoLineAddresses(const std::string& text) {
  std::map<uint32_t, uint32_t> lowest;  // line -> address
  static const std::regex row(R"(^(\d+)\s+0x([0-9a-f]+)\s+\S)");
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    const uint32_t n = uint32_t(std::stoul(m[1])), a = uint32_t(std::stoul(m[2], nullptr, 16));
    if (!lowest.count(n) || a < lowest[n]) lowest[n] = a;
  }
  return lowest;
}

// The exports of dll/vixwatch.so.
struct WatchExports {
  plat::DynamicLibrary so;
  decltype(&VIXWATCH_LOAD_COD) load_cod = nullptr;
  decltype(&VIXWATCH_LOAD_COFF) load_coff = nullptr;
  decltype(&VIXWATCH_FIND_LINE) find_line = nullptr;
  decltype(&VIXWATCH_EVALUATE) evaluate = nullptr;
  decltype(&VIXWATCH_GET_FUNCTION_ADDR) function_address = nullptr;

  bool Open() {
    if (!so.Open(std::string(SUITE_ROOT_DIR) + "/dll/vixwatch.so")) return false;
    load_cod = reinterpret_cast<decltype(load_cod)>(so.Symbol("VIXWATCH_LOAD_COD"));
    load_coff = reinterpret_cast<decltype(load_coff)>(so.Symbol("VIXWATCH_LOAD_COFF"));
    find_line = reinterpret_cast<decltype(find_line)>(so.Symbol("VIXWATCH_FIND_LINE"));
    evaluate = reinterpret_cast<decltype(evaluate)>(so.Symbol("VIXWATCH_EVALUATE"));
    function_address = reinterpret_cast<decltype(function_address)>(so.Symbol("VIXWATCH_GET_FUNCTION_ADDR"));
    return load_cod && load_coff && find_line && evaluate && function_address;
  }
};

// dll/vixwatch.so reads our COD and COFF files: the source line of every
// address where gpvc sees a line start, and back from the line the lowest
// address gpvc (COD) or gpvo (COFF) gives it; every function at the address
// of the symbol map; and, over gpsim's RAM after a run, the values g++
// computes for the program's variables, members, elements, bits and a
// pointer.
TEST_F(DebugFileTest, WatchLibraryReadsOurDebugFiles) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  WatchExports watch;
  ASSERT_TRUE(watch.Open()) << watch.so.Error();
  for (const char* program : {"statements", "structs", "bits"}) {
    SCOPED_TRACE(program);
    const std::string source = ProgramSource(program);
    Options o;
    o.debug_type = 3;
    ASSERT_EQ(Compile(DeviceLine(part) + source, o), 186) << Read("prog.err");
    const std::string gpvc_lines = Tool({"gpvc", "-l", dir / "prog.cod"}, "lines.txt");
    const std::map<uint32_t, uint32_t> starts = GpvcLineStarts(gpvc_lines);
    ASSERT_GT(starts.size(), 10u);
    std::filesystem::copy_file(dir / "prog.cod", dir / "kept.cod", std::filesystem::copy_options::overwrite_existing);
    o.debug_type = 4;
    ASSERT_EQ(Compile(DeviceLine(part) + source, o), 186) << Read("prog.err");
    dir.Write("gpvo.cof", GpvoCopy(Read("prog.cof")));
    const std::map<uint32_t, uint32_t> coff_lines =
        GpvoLineAddresses(Tool({"gpvo", "-s", dir / "gpvo.cof"}, "gpvo.txt"));
    ASSERT_GT(coff_lines.size(), 10u);

    acceptance::ExpectedRam expected;
    std::string error;
    ASSERT_TRUE(acceptance::ComputeOnHost(source, acceptance::LocatedVariables(source),
                                          dir.MakeDir(std::string("host_") + program), expected, error))
        << error;
    uint32_t sleep = 0;
    for (const auto& [a, w] : HexWords(part))
      if (w == 0x003) sleep = a;
    dir.Write("run.stc", "load " + (dir / "kept.cod") + "\nbreak e " + std::to_string(sleep) +
                             "\nbreak c 3000000\nrun\ndump r\ncycles\nquit\n");
    pic12::RunResult run = pic12::ParseGpsimOutput(part, Tool({"gpsim", "-i", "-c", dir / "run.stc"}, "run.txt"),
                                                   pic12::StopAt(uint16_t(sleep)));
    ASSERT_TRUE(run.ok) << run.error;
    std::map<std::string, uint32_t> values, bytes_of;
    for (const auto& [address, byte] : expected) {
      const size_t plus = byte.where.find('+');
      const std::string name = byte.where.substr(0, plus);
      const int index = plus == std::string::npos ? 0 : std::stoi(byte.where.substr(plus + 1));
      values[name] |= uint32_t(byte.value) << (8 * index);
      bytes_of[name + "+" + std::to_string(index)] = byte.value;
    }
    if (std::string(program) == "structs") values = StructExpressions(bytes_of);
    if (std::string(program) == "bits") values = BitExpressions(bytes_of);
    ASSERT_GT(values.size(), 5u);
    // The functions of the symbol map's ROM allocation (which lists the
    // source's labels too).
    std::map<std::string, uint32_t> functions;
    for (const auto& [name, address] : RomAllocation(Read("prog.sym")))
      if (std::regex_search(source, std::regex("\\b" + name + "\\s*\\(", std::regex::icase))) functions[name] = address;
    ASSERT_FALSE(functions.empty());

    for (const char* file : {"kept.cod", "prog.cof"}) {
      SCOPED_TRACE(file);
      const bool cod = std::string(file).find(".cod") != std::string::npos;
      const std::string path = dir / file;
      ASSERT_EQ(cod ? watch.load_cod(2, path.c_str()) : watch.load_coff(path.c_str()), 1);
      std::map<uint32_t, uint32_t> lowest;  // line -> address, from gpvc's rows of the COD file
      for (const auto& [address, line] : starts)
        if (!lowest.count(line)) lowest[line] = address;
      for (const auto& [address, line] : starts) {
        uint32_t f = 0, l = 0, list = 0, a = address;
        uint8_t exact = 0;
        ASSERT_EQ(watch.find_line(3, &f, &l, &list, &a, &exact), 1) << address;
        // The COD file writes line 0 of the main file (code before any
        // source line) as line 1.
        EXPECT_EQ(l, !cod && line == 1 ? 0 : line) << "address " << address;
        if (line <= 1) continue;
        f = 0, l = line, a = 0;
        ASSERT_EQ(watch.find_line(1, &f, &l, &list, &a, &exact), 1) << "line " << line;
        EXPECT_EQ(a, cod ? lowest[line] : coff_lines.at(line)) << "line " << line;
      }
      for (const auto& [name, address] : functions) {
        uint32_t a = 0;
        ASSERT_EQ(watch.function_address(name.c_str(), &a), 1) << name;
        EXPECT_EQ(a, address) << name;
      }
      for (const auto& [expression, value] : values) {
        char text[200] = "";
        ASSERT_EQ(
            watch.evaluate(0, 1, expression.c_str(), text, sizeof text, 0, run.ram.data(), uint32_t(run.ram.size())),
            1);
        EXPECT_EQ(std::string(text), std::to_string(value)) << expression;
      }
    }
  }
}

}  // namespace
}  // namespace outputtest
