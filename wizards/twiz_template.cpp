// The template reader and the merge.
#include "twiz_template.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace wiz {

namespace {

// Both markers are compared, case included, with block names from which brackets, plus and minus
// signs have already been removed.
constexpr std::string_view kMainMarkerOpen = "!__main";
constexpr std::string_view kMainMarkerClose = "main__!";
constexpr std::string_view kVoidMain = "void main()";
constexpr std::string_view kSectionEnd = "--*>)";

using plat::EqualsIgnoreCase;
using plat::Trim;

// The next line with its line end; empty at the end of the text.
std::string_view ReadLine(std::string_view text, size_t& pos) {
  // A blank line still carries its line end, so an empty result can only mean the end of the text.
  if (pos >= text.size()) return {};
  size_t lf = text.find('\n', pos);
  size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
  std::string_view line = text.substr(pos, end - pos);
  pos = end;
  return line;
}

// Position just after the section's header line; npos when there is none.
size_t SeekSection(std::string_view text, std::string_view name) {
  // The whole trimmed line has to equal this header. ReadLine has already moved pos when the
  // comparison succeeds, so the returned position is the first line of the section's body.
  std::string header = "(<*--" + std::string(name);
  size_t pos = 0;
  while (pos < text.size())
    if (EqualsIgnoreCase(Trim(ReadLine(text, pos)), header)) return pos;
  return std::string_view::npos;
}

std::string RemoveAll(std::string_view text, std::string_view what) {
  std::string out;
  // `what` must not be empty, because an empty match would leave i where it is and the loop would
  // not end.
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, what.size(), what) == 0) {
      i += what.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// One pass over the segment text: at each place the first argument whose
// pattern matches (ignoring case) puts its value, which is never scanned
// again; a "$" followed by digits that no argument filled is dropped.
std::string ApplyArgs(std::string_view code, const Targs& args) {
  std::string out;
  size_t i = 0;
  while (i < code.size()) {
    const Targ* hit = nullptr;
    // The order of the arguments decides between overlapping patterns: "$1" placed before "$10"
    // would take the first two characters of "$10" and leave the "0" as text. Empty patterns are
    // skipped because they would match everywhere without moving i.
    for (const Targ& a : args)
      if (!a.pattern.empty() && plat::StartsWithIgnoreCase(code.substr(i), a.pattern)) {
        hit = &a;
        break;
      }
    if (hit) {
      out += hit->value;
      i += hit->pattern.size();
    } else if (code[i] == '$' && i + 1 < code.size() && std::isdigit(static_cast<unsigned char>(code[i + 1]))) {
      // With only "$001" set to "PORTB", the code "$001 = $002;" becomes "PORTB = ;". A "$"
      // without a digit after it is copied as it stands.
      ++i;
      while (i < code.size() && std::isdigit(static_cast<unsigned char>(code[i]))) ++i;
    } else {
      out += code[i++];
    }
  }
  return out;
}

}  // namespace

bool TwizTemplateFile::LoadFromFile(const std::string& path, std::string& error) {
  // Binary mode keeps the CR LF pairs, which matter because segment code is copied line end by
  // line end into the merged source.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Cannot open the template file " + path;
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  LoadFromText(bytes.str());
  return true;
}

void TwizTemplateFile::LoadFromText(std::string_view text) {
  // Only what came from the earlier template is dropped. The tags stay until ClearTags(), so they
  // can be expanded with the newly loaded segments.
  blocks_.clear();
  segments_.clear();
  // Each search starts at the top of the text, so the two sections may come in either order.
  size_t pos = SeekSection(text, "BLOCK_SECTION");
  if (pos != std::string_view::npos) ReadBlockSection(text, pos);
  pos = SeekSection(text, "CODE_SECTION");
  if (pos != std::string_view::npos) ReadCodeSection(text, pos);
}

void TwizTemplateFile::ReadBlockSection(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    std::string_view line = ReadLine(text, pos);
    std::string trimmed = Trim(line);
    if (trimmed == kSectionEnd) break;
    if (line.find('[') == std::string_view::npos) continue;
    std::string bare = Trim(RemoveAll(RemoveAll(trimmed, "["), "]"));
    size_t plus = bare.find('+');
    Tblock block;
    // A plus sign at the end selects variant 0: "[Init+]" gives bare "Init+" with plus 4 and size
    // 5, hence variant 0 and the name "Init". "[Init-]" or "[Init]" gives variant 1 under the same
    // name.
    block.variant = bare.empty() || plus == bare.size() - 1 ? 0 : 1;
    block.name = Trim(RemoveAll(RemoveAll(bare, "+"), "-"));
    blocks_.push_back(std::move(block));
  }
}

void TwizTemplateFile::ReadCodeSection(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    std::string_view line = ReadLine(text, pos);
    if (Trim(line) == kSectionEnd) break;
    if (line.find("||") == std::string_view::npos) continue;
    std::string name = Trim(RemoveAll(line, "||"));
    uint8_t variant = 0;
    // "||Init o||" is stored as "Init" with variant 0, "||Init c||" as "Init" with variant 1, and
    // a name without a suffix also gets variant 1. Names under three characters are kept whole
    // with variant 0.
    if (name.size() >= 3) {
      variant = 1;
      if (name.ends_with(" o")) variant = 0;
      if (name.ends_with(" o") || name.ends_with(" c")) name.resize(name.size() - 2);
    }
    // Lines between the heading and "_BEGIN_" are dropped. "_BEGIN_" has to match in case, while
    // "_END_" is accepted in any case.
    while (pos < text.size() && Trim(ReadLine(text, pos)) != "_BEGIN_") {
    }
    // A missing "_END_" keeps the text up to the end of the file.
    std::string code;
    while (pos < text.size()) {
      std::string_view codeLine = ReadLine(text, pos);
      if (EqualsIgnoreCase(Trim(codeLine), "_END_")) break;
      code += codeLine;
    }
    StoreSegment(std::move(name), variant, std::move(code));
  }
}

// Both variants of a name share one entry, whose position is set by the first one read;
// BootloaderHeaderText relies on these positions. Reading the same variant again replaces its
// code.
void TwizTemplateFile::StoreSegment(std::string name, uint8_t variant, std::string code) {
  for (TfileSeg& seg : segments_)
    if (EqualsIgnoreCase(seg.name, name)) {
      seg.name = std::move(name);
      seg.code[variant] = std::move(code);
      return;
    }
  TfileSeg seg;
  seg.name = std::move(name);
  seg.code[variant] = std::move(code);
  segments_.push_back(std::move(seg));
}

// Adding the same name twice is meaningful: ExpandBlock then puts out the segment twice, each time
// with that tag's own values.
void TwizTemplateFile::AddTag(std::string_view name, const Targs& args) { tags_.push_back({std::string(name), args}); }

void TwizTemplateFile::SetArg(Targ& arg, std::string_view pattern, std::string_view value) {
  arg.pattern = pattern;
  arg.value = value;
}

void TwizTemplateFile::SetArgInt(Targ& arg, std::string_view pattern, long long number) {
  SetArg(arg, pattern, std::to_string(number));
}

void TwizTemplateFile::SetArgBool(Targ& arg, std::string_view pattern, bool flag) {
  SetArg(arg, pattern, flag ? "TRUE" : "FALSE");
}

// Output follows the order in which the tags were added. A tag without a segment of its name
// contributes nothing.
std::string TwizTemplateFile::ExpandBlock(const Tblock& block) const {
  std::string result;
  for (const Ttag& tag : tags_) {
    if (!EqualsIgnoreCase(tag.name, block.name)) continue;
    for (const TfileSeg& seg : segments_)
      if (EqualsIgnoreCase(seg.name, tag.name)) {
        // The mask keeps the index inside the two-element variant array.
        result += ApplyArgs(seg.code[block.variant & 1], tag.args);
        break;
      }
  }
  return result;
}

void TwizTemplateFile::MergeIntoSource(std::string& source, int flags) {
  // Rebuilt at each merge whatever the flags are, so MainCode() gives the main-run code even when
  // kMergeMain is not set.
  mainCode_.clear();
  std::string before, middle, after;
  size_t at = source.find(kVoidMain);
  if (at != std::string::npos) {
    before = source.substr(0, at);
    after = source.substr(at);
  } else {
    // Without "void main()" the whole source becomes the middle part, and the expanded blocks are
    // appended after it.
    middle = source;
  }
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].name == kMainMarkerOpen) {
      // The inner loop stops on the closing marker and the outer ++i steps over it, so neither
      // marker is expanded. If the closing marker is absent, the remaining blocks all count as
      // main code.
      for (++i; i < blocks_.size() && blocks_[i].name != kMainMarkerClose; ++i) mainCode_ += ExpandBlock(blocks_[i]);
    } else if (flags & kMergeBlocks) {
      middle += ExpandBlock(blocks_[i]);
    }
  }
  std::string text = before + middle + after;
  if (flags & kMergeMain) {
    // Searched again in the merged text, since the inserted blocks have moved the old position and
    // may themselves bring a "void main()".
    size_t head = text.find(kVoidMain);
    if (head == std::string::npos) {
      text += "\r\nvoid main() {\r\n" + mainCode_ + "}";
    } else {
      // The code goes right behind the brace, ahead of the statements main() already has. With no
      // brace after the heading it is appended to the end of the text.
      size_t brace = text.find('{', head);
      if (brace == std::string::npos)
        text += mainCode_;
      else
        text.insert(brace + 1, mainCode_);
    }
  }
  source = std::move(text);
}

// The segments are taken as read, with their placeholders left in. Positions count from 0 in the
// order of first appearance, and those beyond the list are skipped.
std::string TwizTemplateFile::BootloaderHeaderText(bool atEnd) const {
  std::string text = "//bootloader code\r\n";
  std::vector<size_t> positions = atEnd ? std::vector<size_t>{1, 4, 7} : std::vector<size_t>{3, 7};
  for (size_t p : positions)
    if (p < segments_.size()) text += segments_[p].code[1];
  return text;
}

void WriteTextLines(std::string& out, std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    // "a CR LF b" becomes two lines, each ended by CR LF, while a text already ending in CR LF
    // gains no extra empty line. An LF alone does not split.
    size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos) {
      out.append(text.substr(pos)).append("\r\n");
      return;
    }
    out.append(text.substr(pos, cr - pos)).append("\r\n");
    // Each CR must have its LF, as the next character is skipped unread. After a final CR pos lies
    // past the end, which the loop condition handles.
    pos = cr + 2;  // the LF after the CR
  }
}

}  // namespace wiz
