// Small programs in our compiler's debug-file layouts, shared by the tests.
#include "programs.h"

namespace watchtest {

std::vector<uint8_t> ProgramCod(int version) {
  CodBuilder cod;
  cod.headerListLines = 2;
  cod.lines = {
      {0, 0x80, 3, 0},  // list 3
      {0, 0x80, 5, 1},  // list 4
      {0, 0x80, 6, 2},  // list 5
      {0, 0x00, 6, 3},  // list 6: assembly of line 6
      {0, 0x82, 7, 0},  // list 7: no code
      {0, 0x80, 9, 4},  // list 8
      {0, 0x80, 10, 6}, // list 9
      {1, 0x80, 2, 8},  // list 10
      {0, 0x86, 11, 0}, // neither list line nor address: ignored
  };
  // Names and the symbols built below pair up by position: the fourth name, g, gets address 0x21
  // and the fifth, l, gets 0x22. Both lists have seven entries and must be changed together.
  cod.longSymbols = {"main", "?f", "p", "g", "l", "??x", "isr"};
  cod.records = {
      {0x0001, CompilerRecord(version, 1, 8, 0x11223344, 0x55667788)},
      {0x0100, "main.c"},
      {0x0101, "lib.h"},
      {0x0200, Bytes16(0, 1, 33, 3) + Bytes16(34, 10, 0, 0)},
  };
  std::string symbols;
  for (const Sym& s : {Sym{.kind = 4}, Sym{.type = 10, .kind = 4}, Sym{.scope = 34, .address = 0x20, .kind = 6},
                       Sym{.address = 0x21}, Sym{.scope = 33, .address = 0x22}, Sym{.address = 0x23},
                       Sym{.kind = 4}}) {
    std::vector<uint8_t> b = s.Bytes();
    symbols.append(b.begin(), b.end());
  }
  cod.records.push_back({0x0300, symbols});
  cod.records.push_back({0x0400, "TEN 10"});
  // The first row is f's scope 34 over addresses 4 to 6, with main's scope 33 in its second word;
  // the second row is main over 0 to 3.
  cod.records.push_back({0x0500, Bytes16(34, 0x4000 | 33, 4, 6) + Bytes16(33, 0, 0, 3)});
  // The length is given because the bytes contain zeros, and a string built from the literal alone
  // would end at the first one.
  cod.records.push_back({0x0501, std::string("\x27\x00\x00\x20\x08\x00\x00\x00\x09\x00\x00\x00", 12)});
  return cod.Build();
}

// A COFF file of our compiler with two files, three functions, an
// interrupt routine, list lines and the compiler's symbol dump.
CoffBuilder ProgramCoff() {
  // Line records name files and functions by symbol index. The numbers on the right are those
  // indices, so a symbol added earlier shifts them, and lib.h is 4 in the line table.
  CoffBuilder b;
  b.AddFile("main.c");   // 0
  b.AddFile("MAIN.C");   // 2: the same file
  b.AddFile("lib.h");    // 4
  size_t mainSym = b.AddFunction("main", 0);  // 6
  b.EndFunction(3);
  size_t fSym = b.AddFunction("f", 4);  // 12
  b.EndFunction(6);
  b.AddFunction("nofn", 20);
  CoffSym define = Primary("TEN", 0, -2, 0, 201, 0);
  define.valueString = "10";
  b.Add(define);
  CoffSection text;
  text.name = ".text";
  text.data.assign(16, 0);
  text.lines = {{0, 3, 0, 1, uint32_t(mainSym)}, {0, 5, 2, 1, uint32_t(mainSym)}, {0, 5, 1, 1, uint32_t(mainSym)},
                {0, 9, 4, 1, uint32_t(fSym)},    {4, 2, 5, 0, 0},                 {0, 10, 6, 1, uint32_t(fSym)}};
  b.sections.push_back(text);
  b.listLines = {{12, 6}, {3, 0}, {5, 1}, {6, 2}, {9, 4}};
  b.functions = {{uint32_t(mainSym), 3, 0}, {uint32_t(fSym), 1, 0}};
  b.dump = {{"main", {.kind = 4}}, {"f", {.type = 10, .kind = 4}},
            {"p", {.scope = 34, .address = 0x20, .kind = 6}}, {"g", {.address = 0x21}}};
  return b;
}

std::vector<uint8_t> FarCod(const TempDir& dir) {
  WriteText(dir.File("far.asm"),
            "\tlist p=18f8722\n"
            "\torg 0\n"
            "start\n"
            "\tmovlw 5\n"
            "\tnop\n"
            "\torg 0x10000\n"
            "far\n"
            "\tmovlw 6\n"
            "\tnop\n"
            "\tbra far\n"
            "\tend\n");
  if (RunTool("gpasm", {"-o", dir.File("far.hex"), dir.File("far.asm")}) != 0) return {};
  std::vector<uint8_t> cod = ReadBytes(dir.File("far.cod"));
  AppendCodRecords(cod, {{0x0001, CompilerRecord(2, 1, 8, 0, 0)}, {0x0100, "far.asm"}});
  return cod;
}

}  // namespace watchtest
