#pragma once
// Code-template files (".iac") of the wizards' option pages: the block
// section gives the output order, the code section the named code segments
// with up to two variants. A page adds tags (a segment name and the values
// of its "$nnn" placeholders); the merge expands the blocks and puts their
// code before "void main()" or just inside its opening brace.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wiz {

struct Tblock {
  std::string name;
  uint8_t variant = 1;  // 0: variant "o", 1: variant "c"
};
struct Targ {
  std::string pattern;  // as a rule "$" and three digits
  std::string value;
};
using Targs = std::vector<Targ>;
struct Ttag {
  std::string name;
  Targs args;
};
using Tcode = std::array<std::string, 2>;
struct TfileSeg {
  std::string name;
  Tcode code;
};

// Merge flags.
constexpr int kMergeMain = 1;    // the main-run code goes inside main()
constexpr int kMergeBlocks = 2;  // the other blocks go before "void main()"

class TwizTemplateFile {
 public:
  // False with `error` set when the file cannot be read.
  bool LoadFromFile(const std::string& path, std::string& error);
  // Reads both sections from a file's bytes; a missing section stays empty.
  void LoadFromText(std::string_view text);

  void ClearTags() { tags_.clear(); }
  void AddTag(std::string_view name, const Targs& args = {});
  static void SetArg(Targ& arg, std::string_view pattern, std::string_view value);
  static void SetArgInt(Targ& arg, std::string_view pattern, long long number);
  static void SetArgBool(Targ& arg, std::string_view pattern, bool flag);

  // The code of one block: every tag of its name expanded with that tag's
  // values; empty when nothing was produced.
  std::string ExpandBlock(const Tblock& block) const;
  // Merges the expansion of all blocks into `source` (kMergeMain, kMergeBlocks).
  void MergeIntoSource(std::string& source, int flags);
  // The bootloader header: "//bootloader code" and the "c" variants of the
  // segments at positions 3 and 7 (bootloader at the start of memory) or
  // 1, 4 and 7 (at the end).
  std::string BootloaderHeaderText(bool atEnd) const;

  const std::vector<Tblock>& Blocks() const { return blocks_; }
  const std::vector<TfileSeg>& Segments() const { return segments_; }
  const std::vector<Ttag>& Tags() const { return tags_; }
  const std::string& MainCode() const { return mainCode_; }

 private:
  void ReadBlockSection(std::string_view text, size_t pos);
  void ReadCodeSection(std::string_view text, size_t pos);
  void StoreSegment(std::string name, uint8_t variant, std::string code);

  std::vector<Tblock> blocks_;
  std::vector<Ttag> tags_;
  std::vector<TfileSeg> segments_;
  std::string mainCode_;
};

// Appends `text` as lines: split at each CR (the LF after it skipped), each
// piece ended by CR LF; a final piece without CR is a line too.
void WriteTextLines(std::string& out, std::string_view text);

}  // namespace wiz
