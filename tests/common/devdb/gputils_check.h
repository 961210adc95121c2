#pragma once
// Checks of the built device database against Debian's gputils files
// (header/p*.inc and lkr/*_g.lkr) and the processor types gpasm writes.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace devdbcheck {

namespace fs = std::filesystem;

struct IncFacts {
  std::multimap<unsigned, std::string> registers;  // address -> names (aliases included)
  // register -> bit name -> bit numbers, from the "REGISTER Bits" sections
  std::map<std::string, std::multimap<std::string, unsigned>> bits;
  long configAddress = -1;
  std::set<unsigned> configValues;
};

// The header's facts for one part (PIC16C52: symbol __16C52).
IncFacts ReadInc(const fs::path& file, const std::string& partSymbol);

struct LkrFacts {
  std::vector<std::pair<unsigned, unsigned>> pages;
  long idlocs = -1, config = -1;
  std::set<unsigned> freeRam;
};

LkrFacts ReadLkr(const fs::path& file);

// The folder of gputils' files.
const fs::path& GputilsDir();
// Runs a program with its standard output sent to `outPath`; the exit code.
int RunToFile(const std::vector<std::string>& args, const std::string& outPath);
// The COFF processor type gpasm writes for the part; -1 when it fails.
long GpasmProcessorType(const std::string& gpName, const fs::path& dir);
std::string Hex(long v);

// The part's own header, or else the family header that has a section for
// it (empty when gputils has neither).
struct Header {
  fs::path path;
  bool family = false;
};

std::string PartSymbol(const std::string& gpName);
Header HeaderFor(const std::string& gpName);
fs::path LinkerScriptFor(const std::string& gpName);
// "only ours: ..., only gputils: ..." for two sets that should be equal.
std::string SetDifference(const std::set<unsigned>& ours, const std::set<unsigned>& theirs);

// Every 12-bit part of the database at `path` against gputils: one text per
// disagreement, naming the part and the field; empty when all agree.
// `checked` receives the number of parts checked.
std::vector<std::string> CheckBaselineParts(const std::string& path, size_t* checked = nullptr);

}  // namespace devdbcheck
