// #import of relocatable COFF objects made by gpasm -c: a C program calls
// the assembly routines and reads their data; the code words we link equal
// gplink's with a linker script that puts every section where we did
// (srec_cmp), the program leaves the values the host computes, and every
// linker message comes from a small object made or patched for it.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "acceptance_rig.h"
#include "coff_dump.h"
#include "output/kx_out_coff_files.h"
#include "output/kx_out_coff_reloc.h"
#include "output_fixture.h"
#include "pic12_parts.h"
#include "run_tool.h"

namespace outputtest {
namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The first object: a routine adding two bytes and handing the sum to a
// routine of the second object, data in three sections (one absolute), and
// a section that is never run but holds the other relocation kinds.
const char kFirstObject[] = R"(
        global  asm_add, asm_x, asm_y, asm_f, misc_fn
        extern  helper, asm_r
vars    udata
asm_x   res 1
asm_y   res 1
fixed   udata 0x1E
asm_f   res 1
text    code
asm_add
        banksel asm_x
        movf    asm_x, w
        addwf   asm_y, w
        pagesel helper
        call    helper
        pagesel asm_add
        retlw   0
misc    code
misc_fn
        movlw   low helper
        movlw   high helper
        movlw   asm_x
        goto    helper
        data    helper
        end
)";

// The second object: doubles W through an overlay byte into asm_r.
const char kSecondObject[] = R"(
        global  helper, asm_r, ovl_a
res1    udata
asm_r   res 1
ovl     udata_ovr
ovl_a   res 1
htext   code
helper
        banksel ovl_a
        movwf   ovl_a
        addwf   ovl_a, w
        banksel asm_r
        movwf   asm_r
        retlw   0
        end
)";

const char kCaller[] = R"(
#import(COFF, file=m1.o)
#import(COFF, file=m2.o)
int8 out;
void main(void) {
  asm_x = X;
  asm_y = Y;
  asm_add();
  out = asm_r;
}
)";

class CoffImportTest : public OutputTest {
 protected:
  // Assembles `source` for the part into `name`.o with gpasm's old COFF format.
  void Assemble(const std::string& name, const std::string& part, const std::string& source) {
    const std::string asm_path = dir.Write(name + ".asm", "        list p=" + Lower(part) + "\n" + source);
    ASSERT_EQ(RunTool({"gpasm", "-C", "-c", "-p", Lower(part), "-o", dir / (name + ".o"), asm_path}, dir / "gpasm.txt"),
              0)
        << testsupport::ReadFile(dir / "gpasm.txt");
  }

  // Compiles `source` for the part (its #device line put in front).
  uint16_t CompileFor(const std::string& part, const std::string& source, uint32_t debug_type = 0) {
    Options o;
    o.list_format = 0;
    o.debug_type = debug_type;
    o.error_file_format = 0xC000;  // every error and warning
    const pic12::Part& p = *pic12::FindPart(part);
    return Compile("#device PIC" + part + (p.bankCount > 1 ? " *=8" : "") + "\n" + source, o);
  }

  std::string Messages() { return Read("prog.err"); }

  // Overwrites bytes of a file.
  void Patch(const std::string& name, size_t offset, const std::vector<uint8_t>& bytes) {
    std::string file = Read(name);
    ASSERT_LE(offset + bytes.size(), file.size());
    std::copy(bytes.begin(), bytes.end(), file.begin() + long(offset));
    dir.Write(name, file);
  }
  static std::vector<uint8_t> U16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
  static std::vector<uint8_t> U32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }

  // A section of the objects and the label at its start in our program.
  struct PlacedSection {
    std::string section, label;
    std::string bank = "DATABANK";  // the kind of RAM region a data section goes to
  };

  // The size of section `name`: the largest the objects give it (overlays
  // share one start).
  uint32_t SectionSize(const std::vector<std::string>& objects, const std::string& name) {
    uint32_t size = 0;
    for (const std::string& object : objects) {
      coff::TCoff c;
      c.LoadFile(dir / object);
      for (size_t s = 0; s < c.SectionCount(); ++s)
        if (lusk::SECTION_NAME(c, c.Section(int64_t(s)).header.s_name.data()) == name)
          size = std::max(size, c.Section(int64_t(s)).header.s_size);
    }
    return size;
  }

  // Links the objects with gplink, every section put where our program has
  // it (the ROM allocation or the RAM address of its first label, read from
  // prog.sym), and compares each code section's words in both HEX files
  // (srec_cmp). `script` adds lines to the linker script.
  void ExpectGplinkWords(const std::vector<std::string>& objects, const std::vector<PlacedSection>& code,
                         const std::vector<PlacedSection>& data, std::string script = "") {
    const std::string sym = Read("prog.sym");
    const std::map<std::string, uint32_t> rom = RomAllocation(sym);
    for (const PlacedSection& p : code) {
      ASSERT_TRUE(rom.count(p.label)) << p.label << "\n" << sym;
      const uint32_t words = SectionSize(objects, p.section) / 2;
      script += "CODEPAGE NAME=c_" + p.section + " START=" + Hex(rom.at(p.label)) +
                " END=" + Hex(rom.at(p.label) + words - 1) + "\nSECTION NAME=" + p.section + " ROM=c_" + p.section +
                "\n";
    }
    for (const PlacedSection& p : data) {
      const int address = SymbolAddress(sym, p.label);
      ASSERT_GE(address, 0) << p.label;
      const uint32_t bytes = SectionSize(objects, p.section);
      script += p.bank + " NAME=d_" + p.section + " START=" + Hex(uint32_t(address)) +
                " END=" + Hex(uint32_t(address) + bytes - 1) + "\nSECTION NAME=" + p.section + " RAM=d_" +
                p.section + "\n";
    }
    dir.Write("m.lkr", script);
    std::vector<std::string> link = {"gplink", "-s", dir / "m.lkr", "-o", dir / "gplink.hex"};
    for (const std::string& object : objects) link.push_back(dir / object);
    ASSERT_EQ(RunTool(link, dir / "gplink.txt"), 0) << testsupport::ReadFile(dir / "gplink.txt") << script;
    std::string ours, line;
    for (std::istringstream in(Read("prog.hex")); std::getline(in, line);)
      if (!line.empty() && line[0] == ':') ours += line + "\n";
    dir.Write("ours.hex", ours);
    for (const PlacedSection& p : code) {
      const uint32_t start = rom.at(p.label), words = SectionSize(objects, p.section) / 2;
      const std::string low = Hex(2 * start), high = Hex(2 * (start + words));
      EXPECT_EQ(RunTool({"srec_cmp", dir / "ours.hex", "-Intel", "-crop", low, high, dir / "gplink.hex", "-Intel",
                         "-crop", low, high},
                        dir / "cmp.txt"),
                0)
          << p.section << ": " << testsupport::ReadFile(dir / "cmp.txt");
    }
  }

  // Offsets in m1.o: its first relocation entry and its symbol `name`.
  size_t FirstRelocation() {
    coff::TCoff c;
    c.LoadFile(dir / "m1.o");
    for (size_t s = 0; s < c.SectionCount(); ++s)
      if (c.Section(int64_t(s)).header.s_nreloc) return c.Section(int64_t(s)).header.s_relptr;
    return 0;
  }
  size_t SymbolOffset(const std::string& name) {
    coff::TCoff c;
    c.LoadFile(dir / "m1.o");
    for (size_t i = 0; i < c.SymbolCount(); ++i)
      if (c.Symbol(int64_t(i)).kind == coff::kPrimary && c.SymbolName(c.Symbol(int64_t(i))) == name)
        return c.Header().f_symptr + coff::kSymbolSize * i;
    return 0;
  }
};

struct CallerCase {
  const char* part;
  int x, y;
};

// The program with the case's values in place of X and Y.
std::string WithValues(std::string source, const CallerCase& c) {
  source.replace(source.find("X;"), 1, std::to_string(c.x));
  source.replace(source.find("Y;"), 1, std::to_string(c.y));
  return source;
}

TEST_F(CoffImportTest, CallerLinksLikeGplinkAndLeavesTheHostsValues) {
  for (const CallerCase& c : {CallerCase{"16F505", 5, 7}, CallerCase{"12F509", 200, 100}, CallerCase{"16C54", 1, 2},
                              CallerCase{"16F57", 90, 33}}) {
    SCOPED_TRACE(c.part);
    Assemble("m1", c.part, kFirstObject);
    Assemble("m2", c.part, kSecondObject);
    const std::string source = WithValues(kCaller, c);
    ASSERT_EQ(CompileFor(c.part, source), 186) << Messages();
    EXPECT_NE(Messages().find("0 Warnings"), std::string::npos) << Messages();
    const std::string sym = Read("prog.sym");
    EXPECT_EQ(SymbolAddress(sym, "asm_f"), 0x1E);

    // gplink places each section where we did.
    ExpectGplinkWords({"m1.o", "m2.o"}, {{"text", "asm_add"}, {"htext", "helper"}, {"misc", "misc_fn"}},
                      {{"vars", "asm_x"}, {"res1", "asm_r"}, {"ovl", "ovl_a"}},
                      "DATABANK NAME=d_fixed START=0x1E END=0x1E\n");

    // The run: out = 2 * (x + y) in 8 bits, as the host computes it.
    const pic12::Part& part = *pic12::FindPart(c.part);
    const pic12::ProgramWords words = HexWords(part);
    // The list file's "ROM used" counts the imported code: every program
    // word the HEX file holds, and the reset word kept for the oscillator
    // calibration.
    const size_t program_words = (part.hasOscCal ? 1 : 0) + size_t(std::count_if(words.begin(), words.end(), [&](const auto& w) {
      return w.first < uint32_t(part.programWords);
    }));
    EXPECT_NE(Read("prog.lst").find("ROM used: " + std::to_string(program_words) + " words"), std::string::npos)
        << program_words << "\n" << Read("prog.lst").substr(0, 400);
    pic12::RunResult result;
    std::string error;
    ASSERT_TRUE(acceptance::RunToEnd(part, words, result, error)) << error;
    const uint8_t expected = uint8_t(2 * uint8_t(c.x + c.y));
    EXPECT_EQ(result.ram.at(size_t(SymbolAddress(sym, "out"))), expected);
  }
}

// The COFF debug file carries the imported sections under their new names
// with the words the program holds; our own code sections stop where
// imported code begins; the imported symbols name those sections. gpvo
// decodes the file (on a copy with gputils' own optional-header values).
TEST_F(CoffImportTest, DebugFileCarriesTheImportedSections) {
  Assemble("m1", "16F505", kFirstObject);
  Assemble("m2", "16F505", kSecondObject);
  const std::string source = WithValues(kCaller, {"16F505", 3, 4});
  ASSERT_EQ(CompileFor("16F505", source, 4), 186) << Messages();
  ASSERT_GT(Read("prog.cof").size(), 100u);
  dir.Write("gpvo.cof", GpvoCopy(Read("prog.cof")));
  ASSERT_EQ(RunTool({"gpvo", "-f", "-s", "-t", dir / "gpvo.cof"}, dir / "gpvo.txt"), 0);
  const std::string decoded = testsupport::ReadFile(dir / "gpvo.txt");
  EXPECT_EQ(Lower(decoded).find("error"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("text_m1.o"), std::string::npos) << decoded;

  coff::TCoff reader;
  ASSERT_NO_THROW(reader.LoadFile(dir / "prog.cof"));
  pic12::ProgramWords hex;
  std::string error, plain;
  for (std::istringstream in(Read("prog.hex")); std::getline(in, plain);)
    if (!plain.empty() && plain[0] == ':') error += plain + "\n";
  ASSERT_TRUE(pic12::ReadInhx8m(error, hex, error)) << error;
  const std::map<std::string, uint32_t> rom = RomAllocation(Read("prog.sym"));
  std::map<std::string, int> section_of;
  std::map<uint32_t, std::string> owner;  // each code word's section
  for (size_t i = 0; i < reader.SectionCount(); ++i) {
    const coff::tSectionInfo& s = reader.Section(int64_t(i));
    const std::string name = lusk::SECTION_NAME(reader, s.header.s_name.data());
    section_of[name] = int(i + 1);
    if (!(s.header.s_flags & coff::STYP_TEXT)) continue;
    for (size_t k = 0; k + 1 < s.data.size(); k += 2) {
      const uint32_t word = s.header.s_paddr + uint32_t(k / 2);
      EXPECT_EQ(hex.at(word), uint16_t(s.data[k] | s.data[k + 1] << 8)) << name << " " << word;
      // No word lies in two sections: our own stop where imported code begins.
      EXPECT_TRUE(owner.emplace(word, name).second) << word << " in " << owner[word] << " and " << name;
    }
  }
  ASSERT_TRUE(section_of.count("text_m1.o") && section_of.count("htext_m2.o") && section_of.count("vars_m1.o"));
  EXPECT_EQ(reader.Section(section_of["text_m1.o"] - 1).header.s_paddr, rom.at("asm_add"));
  std::map<std::string, int> symbol_section;
  for (size_t i = 0; i < reader.SymbolCount(); ++i)
    if (reader.Symbol(int64_t(i)).kind == coff::kPrimary)
      symbol_section[reader.SymbolName(reader.Symbol(int64_t(i)))] = reader.Symbol(int64_t(i)).SectionNumber();
  EXPECT_EQ(symbol_section["asm_add"], section_of["text_m1.o"]);
  EXPECT_EQ(symbol_section["helper"], section_of["htext_m2.o"]);
  EXPECT_EQ(symbol_section["asm_y"], section_of["vars_m1.o"]);
}

// One object per message: what the import or the link reports, naming the
// module; an error stops the build, a warning lets it finish.
TEST_F(CoffImportTest, EachLinkerMessageNamesTheModule) {
  struct Case {
    const char* name;
    std::function<void()> make;  // writes m1.o (and other objects) for the case
    const char* imports;         // #import lines
    const char* message;
    bool error;
  };
  const std::string two = "#import(COFF, file=m1.o)\n#import(COFF, file=m2.o)\n";
  Assemble("m1", "16F505", kFirstObject);
  Assemble("m2", "16F505", kSecondObject);
  const std::string first = Read("m1.o"), second = Read("m2.o");
  auto objects = [&] {
    dir.Write("m1.o", first);
    dir.Write("m2.o", second);
  };
  auto extra = [&](const std::string& body) {
    objects();
    Assemble("m3", "16F505", body);
  };
  const Case cases[] = {
      {"truncated",
       [&] {
         objects();
         dir.Write("m1.o", Read("m1.o").substr(0, 100));
       },
       "", "COFF file '<DIR>/m1.o' is corrupt; recompile module.", true},
      {"relocation names no symbol",
       [&] {
         objects();
         Patch("m1.o", FirstRelocation() + 4, U32(0xFFFF));
       },
       "", "COFF file '<DIR>/m1.o' is corrupt; recompile module.", true},
      {"relocation beyond its section",
       [&] {
         objects();
         Patch("m1.o", FirstRelocation(), U32(0x1000));
       },
       "", "COFF file '<DIR>/m1.o' is corrupt; recompile module.", true},
      {"symbol in no section",
       [&] {
         objects();
         Patch("m1.o", SymbolOffset("asm_x") + 12, U16(50));
       },
       "", "COFF file '<DIR>/m1.o' is corrupt; recompile module.", true},
      {"unreadable",
       [&] {
         objects();
         std::filesystem::remove(dir / "m1.o");
         std::filesystem::create_symlink("/proc/self/mem", dir / "m1.o");
       },
       "", "Cannot open file '<DIR>/m1.o'.", true},
      {"unresolved",
       [&] {
         objects();
         Assemble("m2", "16F505", "dummy udata\nd1 res 1\n end\n");
       },
       "", "Unresolved external symbol 'helper' inside the module '<DIR>/m1.o'.", true},
      {"second unresolved",
       [&] {
         objects();
         Assemble("m2", "16F505", "dummy udata\nd1 res 1\n end\n");
       },
       "", "Unresolved external symbol 'asm_r' inside the module '<DIR>/m1.o'.", true},
      {"section types differ", [&] { extra("vars udata_ovr\nq1 res 1\n end\n"); }, "#import(COFF, file=m3.o)\n",
       "Section 'vars' is found in the modules '<DIR>/m1.o' and '<DIR>/m3.o' with different section types.", true},
      {"name twice",
       [&] {
         objects();
         Patch("m1.o", SymbolOffset("asm_y"), {'a', 's', 'm', '_', 'x'});
       },
       "", "'asm_x' already defined in object '<DIR>/m1.o'; second definition ignored.", false},
      {"no room", [&] { extra(" global q1\nbig udata\nq1 res D'100'\n end\n"); }, "#import(COFF, file=m3.o)\n",
       "Not enough memory in the target to reallocate the section 'big' in the module '<DIR>/m3.o'.", true},
      {"other part",
       [&] {
         objects();
         Assemble("m3", "16F57", " global q1\nother udata\nq1 res 1\n end\n");
       },
       "#import(COFF, file=m3.o)\n",
       "The target chip 'PIC16F57' of the imported module '<DIR>/m3.o' doesn't match the target chip 'PIC16F505'",
       false},
      {"overlap", [&] { extra("same udata 0x1E\nq1 res 1\n end\n"); }, "#import(COFF, file=m3.o)\n",
       "Cannot allocate memory for the section 'same' in the module '<DIR>/m3.o', because it overlaps", true},
      {"beyond RAM", [&] { extra("hsec udata 0x7F0\nq1 res 1\n end\n"); }, "#import(COFF, file=m3.o)\n",
       "Address and size of section 'hsec' in module '<DIR>/m3.o' exceeds maximum range", false},
      {"no part",
       [&] {
         objects();
         Patch("m1.o", 24, U32(0));
       },
       "", "The module '<DIR>/m1.o' doesn't have a valid chip id. The module will be considered for the target chip",
       false},
      {"unknown relocation",
       [&] {
         objects();
         Patch("m1.o", FirstRelocation() + 10, U16(0x63));
       },
       "", "Unsupported relocation type in module '<DIR>/m1.o'.", false},
      {"call out of reach", [&] { extra(" global bigfn\nbig code\nbigfn\n fill 0, D'300'\n end\n"); },
       "#import(COFF, file=m3.o)\n", "('<DIR>/m1.o') Symbol 'helper' out of range of relative branch instruction.",
       true},
      {"shared", [&] { extra(" global q1\nshr udata_shr\nq1 res 1\n end\n"); }, "#import(COFF, file=m3.o)\n",
       "Section 'shr' in module '<DIR>/m3.o' is declared as shared but there is no shared memory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "m1.o");
    c.make();
    const uint16_t raise = CompileFor("16F505", two + c.imports + "void main(void) { asm_x = 1; asm_add(); }\n");
    const std::string messages = Normalised("prog.err");
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    EXPECT_EQ(raise != 186, c.error) << messages;
  }
}

// Routines placed behind long fills, so that each lies beyond the half of
// its page a CALL reaches; the two sections take different pages.
const char kFarObject[] = R"(
        global  lo_sec, lo_fn, hi_sec, hi_fn, vx, vy, vr, vs
vars    udata
vx      res 1
vy      res 1
vr      res 1
vs      res 1
losec   code
lo_sec
        fill    0, 0x180
lo_fn
        banksel vx
        movf    vx, w
        addwf   vy, w
        movwf   vr
        retlw   0
hisec   code
hi_sec
        fill    0, 0x140
hi_fn
        banksel vr
        movf    vr, w
        addwf   vr, w
        movwf   vs
        retlw   0
        end
)";

// The host runs the same program with the routines written in C.
const char kFarCaller[] = R"(
#ifdef __LUSK__
#import(COFF, file=far.o)
#else
int8 vx, vy, vr, vs;
void lo_fn(void) { vr = vx + vy; }
void hi_fn(void) { vs = vr + vr; }
#endif
int8 out1, out2, out3;
#locate out1 = 0x10
#locate out2 = 0x11
#locate out3 = 0x12
#ifdef __LUSK__
#org 0x3C0, 0x3FD
#endif
void again(void) {
  lo_fn();
  hi_fn();
}
void main(void) {
  vx = X;
  vy = Y;
  lo_fn();
  hi_fn();
  out1 = vr;
  out2 = vs;
  vx = vs;
  again();
  out3 = vs;
}
)";

// C calls reach imported routines wherever the linker put them: in the
// upper half of the caller's page and in other pages, from main() in page 0
// and from a function placed in page 1. The program leaves the host's values and
// gplink links the same words.
TEST_F(CoffImportTest, CallsReachRoutinesInAnyPageAndHalf) {
  for (const CallerCase& c : {CallerCase{"16F505", 5, 7}, CallerCase{"16F57", 90, 33}}) {
    SCOPED_TRACE(c.part);
    Assemble("far", c.part, kFarObject);
    const std::string source = WithValues(kFarCaller, c);
    ASSERT_EQ(CompileFor(c.part, source), 186) << Messages();
    const std::map<std::string, uint32_t> rom = RomAllocation(Read("prog.sym"));
    ASSERT_TRUE(rom.count("lo_fn") && rom.count("hi_fn") && rom.count("MAIN") && rom.count("again"));
    EXPECT_EQ(rom.at("MAIN") / 512, 0u);
    EXPECT_EQ(rom.at("again") / 512, 1u);
    EXPECT_NE(rom.at("lo_fn") / 512, rom.at("hi_fn") / 512);
    for (const char* routine : {"lo_fn", "hi_fn"}) EXPECT_GE(rom.at(routine) % 512, 256u) << routine;

    ExpectGplinkWords({"far.o"}, {{"losec", "lo_sec"}, {"hisec", "hi_sec"}}, {{"vars", "vx"}});
    const pic12::Part& part = *pic12::FindPart(c.part);
    const pic12::ProgramWords words = HexWords(part);
    EXPECT_EQ(acceptance::CompareWithHost(source, part, words, dir.path()), "");
  }
}

// Initialised, shared and overlaid data. gpasm makes no idata for the
// 12-bit parts: that section comes from an object assembled for a 14-bit
// part whose header then names the program's part, as a 12-bit one would.
const char kInitialised[] = R"(
        global  iv
idat    idata
iv      db      0x12, 0x34, 0x56
        end
)";

// Sums the first two initial bytes into the shared byte and the overlay's
// second byte.
const char kSharedUser[] = R"(
        global  sv, ov1, d1_fn
        extern  iv
shr     udata_shr
sv      res 1
ovl     udata_ovr
ov1     res 2
dtext   code
d1_fn
        banksel iv
        movf    iv, w
        addwf   iv+1, w
        banksel sv
        movwf   sv
        banksel ov1
        movwf   ov1+1
        retlw   0
        end
)";

// The same overlay, larger: its third byte gets the sum of the first two,
// which the shared byte adds to itself.
const char kOverlayUser[] = R"(
        global  ov2, d2_fn
        extern  sv
ovl     udata_ovr
ov2     res 3
etext   code
d2_fn
        banksel ov2
        movf    ov2+1, w
        addwf   ov2, w
        movwf   ov2+2
        banksel sv
        addwf   sv, f
        retlw   0
        end
)";

// The host runs the routines written in C over the same bytes.
const char kDataCaller[] = R"(
#ifdef __LUSK__
#import(COFF, file=i.o)
#import(COFF, file=d1.o)
#import(COFF, file=d2.o)
#else
int8 iv = 0x12, sv, ov[3];
#define ov1 ov[0]
#define ov2 ov[0]
void d1_fn(void) { sv = iv + 0x34; ov[1] = sv; }
void d2_fn(void) { ov[2] = ov[1] + ov[0]; sv += ov[2]; }
#endif
int8 out1, out2, out3, out4;
#locate out1 = 0x10
#locate out2 = 0x11
#locate out3 = 0x12
#locate out4 = 0x13
void main(void) {
  out1 = iv;
  iv += X;
  ov1 = Y;
  d1_fn();
  d2_fn();
  out2 = sv;
  out3 = ov2;
  out4 = iv;
}
)";

// The program reads the initial bytes, the shared byte (placed in general
// RAM after warning 182: these parts have no shared window) and the overlay
// both objects write; gplink, each section where we put it, links the same
// code words.
TEST_F(CoffImportTest, InitialisedSharedAndOverlaidDataReachTheProgram) {
  for (const CallerCase& c : {CallerCase{"16F505", 5, 7}, CallerCase{"12F509", 200, 100}}) {
    SCOPED_TRACE(c.part);
    Assemble("d1", c.part, kSharedUser);
    Assemble("d2", c.part, kOverlayUser);
    Assemble("i", "16F628A", kInitialised);
    const std::string twelve_bit = Read("d1.o");
    Patch("i.o", 24, std::vector<uint8_t>(twelve_bit.begin() + 24, twelve_bit.begin() + 32));  // part, ROM width
    const std::string source = WithValues(kDataCaller, c);
    ASSERT_EQ(CompileFor(c.part, source), 186) << Messages();
    EXPECT_NE(Normalised("prog.err").find("Section 'shr' in module '<DIR>/d1.o' is declared as shared"),
              std::string::npos)
        << Messages();
    const std::string sym = Read("prog.sym");
    EXPECT_EQ(SymbolAddress(sym, "ov1"), SymbolAddress(sym, "ov2"));

    ExpectGplinkWords({"d1.o", "d2.o", "i.o"}, {{"dtext", "d1_fn"}, {"etext", "d2_fn"}},
                      {{"idat", "iv"}, {"shr", "sv", "SHAREBANK"}, {"ovl", "ov1"}},
                      "CODEPAGE NAME=c_init START=0x1E0 END=0x1FF\n");
    const pic12::Part& part = *pic12::FindPart(c.part);
    const pic12::ProgramWords words = HexWords(part);
    EXPECT_EQ(acceptance::CompareWithHost(source, part, words, dir.path()), "");
  }
}

// Objects of the 14-bit and PIC18 families with every relocation type
// gpasm writes for them (bank, indirect bank and page selects, calls, jumps,
// relative branches, literal bytes, MOVFF and LFSR fields, data words),
// placed by hand and relocated: each code section holds the words gplink
// writes there with a script that places the sections alike.
struct FamilyCase {
  const char* part;
  const char* code;                     // the routine with the relocations
  const char* target;                   // the external routine it reaches
  uint32_t code_at, target_at, ram_at;  // as the family's objects count: words, PIC18 bytes
  uint32_t hex_unit;                    // HEX bytes per address unit
  // A word of the code section (its byte offset) where gplink is wrong,
  // and ours.
  uint32_t own_at = ~0u;
  uint16_t own_word = 0;
};

const char k14Code[] = R"(
        global  f14, v14
        extern  x14
d14     udata
v14     res 1
c14     code
f14
        banksel v14
        movf    v14, w
        bankisel v14
        pagesel x14
        call    x14
        goto    f14
        movlw   high x14
        movlw   low x14
        pageselw x14
        data    x14
        end
)";

const char k18Code[] = R"(
        global  f18, v18, w18
        extern  x18
d18     udata
v18     res 1
w18     res 1
c18     code
f18
        movff   v18, w18
        lfsr    0, v18
        banksel v18
        movwf   v18, 1
        call    x18
        goto    x18
        rcall   f18
        bra     f18
        bz      f18
        movlw   upper x18
        movlw   high x18
        movlw   low x18
        data    x18
        end
)";

TEST_F(CoffImportTest, OtherFamiliesRelocateLikeGplink) {
  const FamilyCase cases[] = {
      // gplink (and gpasm itself) makes PAGESELW of 0x1A00 "MOVLW 3": PCLATH
      // then selects page 0, where gpsim indeed jumps; the high byte 0x1A
      // selects page 3.
      {"16F877A", k14Code, " global x14\ne14 code\nx14\n return\n end\n", 0x100, 0x1A00, 0x1A0, 2, 20, 0x301A},
      {"18F452", k18Code, " global x18\ne18 code\nx18\n return\n end\n", 0x200, 0x1000, 0x1A0, 1},
  };
  // A compile finds the device database the objects' parts come from.
  ASSERT_EQ(CompileFor("16F505", "void main(void) {}\n"), 186);
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.part);
    Assemble("a", c.part, c.code);
    Assemble("b", c.part, c.target);
    std::vector<lusk::CoffImportFile> files(2);
    std::string script;
    for (size_t i = 0; i < files.size(); ++i) {
      files[i].path = dir / (i ? "b.o" : "a.o");
      files[i].coff = std::make_unique<coff::TCoff>();
      ASSERT_NO_THROW(files[i].coff->LoadFile(files[i].path));
      ASSERT_TRUE(files[i].coff->DeviceFound());
      for (size_t n = 0; n < files[i].coff->SectionCount(); ++n) {
        coff::SectionHeader& h = files[i].coff->MutableSection(int64_t(n)).header;
        const std::string name = lusk::SECTION_NAME(*files[i].coff, h.s_name.data());
        const bool code = (h.s_flags & coff::STYP_TEXT) != 0;
        h.s_paddr = h.s_vaddr = code ? (i ? c.target_at : c.code_at) : c.ram_at;
        const uint32_t last = h.s_paddr + (code ? h.s_size / c.hex_unit : h.s_size) - 1;
        script += std::string(code ? "CODEPAGE" : "DATABANK") + " NAME=r_" + name + " START=" + Hex(h.s_paddr) +
                  " END=" + Hex(last) + "\nSECTION NAME=" + name + (code ? " ROM=r_" : " RAM=r_") + name + "\n";
      }
    }
    ASSERT_TRUE(lusk::RELOCATE_COFF_IMPORTS(files));
    dir.Write("f.lkr", script);
    ASSERT_EQ(
        RunTool({"gplink", "-s", dir / "f.lkr", "-o", dir / "f.hex", dir / "a.o", dir / "b.o"}, dir / "gplink.txt"), 0)
        << testsupport::ReadFile(dir / "gplink.txt") << script;
    pic12::ProgramWords linked;
    std::string error;
    ASSERT_TRUE(pic12::ReadInhx8m(Read("f.hex"), linked, error)) << error;
    for (const lusk::CoffImportFile& f : files) {
      for (size_t n = 0; n < f.coff->SectionCount(); ++n) {
        const coff::tSectionInfo& section = f.coff->Section(int64_t(n));
        if (!(section.header.s_flags & coff::STYP_TEXT)) continue;
        const uint32_t first = section.header.s_paddr * c.hex_unit / 2;
        for (size_t k = 0; k + 1 < section.data.size(); k += 2)
          EXPECT_EQ(k == c.own_at && &f == &files[0] ? c.own_word : linked[first + uint32_t(k / 2)],
                    uint16_t(section.data[k] | section.data[k + 1] << 8))
              << lusk::SECTION_NAME(*f.coff, section.header.s_name.data()) << " byte " << k;
      }
    }
  }
}

// Objects with bytes changed or cut short through the whole import and
// link: each compile ends, with or without a message, and none crashes.
TEST_F(CoffImportTest, ChangedObjectsEndTheCompile) {
  Assemble("m1", "16F505", kFirstObject);
  Assemble("m2", "16F505", kSecondObject);
  const std::string first = Read("m1.o");
  std::mt19937 random(1214);
  for (int round = 0; round < 40; ++round) {
    std::string file = first;
    const size_t at = random() % file.size();
    if (round % 4 == 3) {
      file.resize(at);
    } else {
      file[at] = char(random());
    }
    dir.Write("m1.o", file);
    const uint16_t raise = CompileFor("16F505",
                                      "#import(COFF, file=m1.o)\n#import(COFF, file=m2.o)\n"
                                      "void main(void) { asm_x = 1; asm_add(); }\n");
    if (raise != 186) {
      EXPECT_NE(Messages().find("Error"), std::string::npos) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace outputtest
