/*
 * Writes a diagram as lines of text and reads it back with checks. SaveDiagram puts out a header,
 * a view line, one line per item and a closing "end". LoadDiagram has Reader split each line into
 * leading words and named fields, and ItemFields takes the fields out one by one, so that whatever
 * remains is an unknown field. Links are matched to blocks after the last line, and the result is
 * built in a local Diagram that replaces the caller's only on success.
 */
#include "strovan_file.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace strovan {

namespace {

const char* const kHeader = "STROVAN-DIAGRAM 1";

// These names are part of the file format. Their positions are the enum values, used as indexes in
// writing and turned back into the enum by Choice, so the order must match the enums.
const char* const kGradients[] = {"None", "Horizontal", "Vertical", "ForwardDiagonal", "BackwardDiagonal"};
const char* const kBrushes[] = {"Solid", "Clear", "Horizontal", "Vertical", "Cross", "DiagonalCross"};
const char* const kPens[] = {"Solid", "Dash", "Dot", "DashDot", "Clear"};
const char* const kArrows[] = {"None", "SolidArrow", "LineArrow", "Ellipse", "Rectangle", "Diamond"};

// ---- writing ----

std::string Number(double value) {
  // to_chars gives the shortest text that reads back as the same double, whatever the locale. It
  // may choose an exponent, such as 1e+05 for 100000, which from_chars accepts.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Hex6(Color c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%06X", unsigned(c & 0xFFFFFF));
  return buffer;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // Bytes outside printable ASCII are escaped one at a time, so a line break becomes \x0A and
  // cannot split the item's line. The unsigned type keeps %02X at two digits for bytes from 128
  // up.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 32 || c >= 127) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

const char* const kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes fill 24 bits, which are cut into four groups of six. A single "M" (0x4D) gives
    // the groups 19 and 16, so "TQ", and two '=' for the missing bytes.
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
  }
  return out;
}

std::string StyleFields(const Style& s) {
  // Each field starts with a space because the result is appended to a line. The keys must match
  // those in StyleOf, or the reader reports them as unknown.
  return " fill=" + Hex6(s.fill) + " gradcolor=" + Hex6(s.gradientColor) + " gradient=" + kGradients[int(s.gradient)] +
         " brush=" + kBrushes[int(s.brush)] + " shadow=" + (s.shadow ? "1" : "0") + " pen=" + kPens[int(s.pen)] +
         " pencolor=" + Hex6(s.penColor) + " penwidth=" + std::to_string(s.penWidth) + " textcolor=" +
         Hex6(s.textColor) + " font=" + Quoted(s.font.family) + " size=" + std::to_string(s.font.size) +
         " bold=" + (s.font.bold ? "1" : "0") + " italic=" + (s.font.italic ? "1" : "0") +
         " underline=" + (s.font.underline ? "1" : "0");
}

// With the prefix "from", this gives fields such as from=3 fromx=10 fromy=20. The point is written
// for attached ends too.
std::string EndFields(const char* prefix, const LinkEnd& end) {
  return std::string(" ") + prefix + "=" + std::to_string(end.block) + " " + prefix + "x=" + Number(end.point.x) + " " +
         prefix + "y=" + Number(end.point.y);
}

// ---- reading ----

using Fields = std::map<std::string, std::string>;

struct Reader {
  std::string error;

  bool Fail(const std::string& message) {
    // The first message is kept. Returning false lets callers fail and report in one statement.
    if (error.empty()) error = message;
    return false;
  }

  // "word word key=value key="quoted"": the leading words and the fields.
  bool Split(const std::string& line, std::vector<std::string>& words, Fields& fields) {
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      if (i >= line.size()) break;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '=') ++i;
      std::string word = line.substr(start, i - start);
      if (i >= line.size() || line[i] == ' ') {
        // A bare word is allowed only before the first field; after that it is an error.
        if (!fields.empty()) return Fail("a value without a name");
        words.push_back(word);
        continue;
      }
      ++i;  // '='
      std::string value;
      if (i < line.size() && line[i] == '"') {
        if (!Unquote(line, i, value)) return false;
      } else {
        // The value runs to the next space, so the '=' padding of a base64 picture stays in it. It
        // may be empty, as in "picture=" for a block without one.
        start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        value = line.substr(start, i - start);
      }
      // emplace keeps an existing entry and reports the clash, so a repeated key fails instead of
      // replacing the first value.
      if (!fields.emplace(word, value).second) return Fail("\"" + word + "\" given twice");
    }
    return true;
  }

  // On entry i stands on the opening quote; on success it stands just past the closing one, where
  // Split goes on.
  bool Unquote(const std::string& line, size_t& i, std::string& value) {
    for (++i; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        ++i;
        return true;
      }
      if (c != '\\') {
        value += c;
        continue;
      }
      if (++i >= line.size()) break;
      if (line[i] == 'x') {
        unsigned byte = 0;
        // Both digits must exist and both must be consumed, so "\x4" before the closing quote is
        // refused.
        if (i + 2 >= line.size() || std::from_chars(line.data() + i + 1, line.data() + i + 3, byte, 16).ptr != line.data() + i + 3)
          return Fail("a bad escape in a text");
        value += char(byte);
        // This stops on the second digit; the loop's own step moves past it.
        i += 2;
      } else if (line[i] == '"' || line[i] == '\\') {
        value += line[i];
      } else {
        return Fail("a bad escape in a text");
      }
    }
    return Fail("a text without its closing quote");
  }
};

// Takes the fields of one item, checking each.
class ItemFields {
 public:
  // The reader is held by reference and must outlive this object, since errors are reported
  // through it.
  ItemFields(Fields fields, Reader& reader) : fields_(std::move(fields)), r_(reader) {}

  bool Number(const char* key, double& value, double low, double high) {
    auto it = Take(key);
    // A missing field is no error: the value keeps what it had, which is how defaults survive
    // loading.
    if (!it) return true;
    double parsed = 0;
    auto res = std::from_chars(it->data(), it->data() + it->size(), parsed);
    // The whole text must be used up, so "12px" fails. from_chars also reads "inf" and "nan", and
    // a NaN would slip through the range test below because its comparisons are false.
    if (res.ec != std::errc() || res.ptr != it->data() + it->size() || !std::isfinite(parsed))
      return r_.Fail(std::string(key) + " is not a number");
    if (parsed < low || parsed > high) return r_.Fail(std::string(key) + " is out of range");
    value = parsed;
    return true;
  }
  bool Integer(const char* key, int& value, int low, int high) {
    // Parsing goes through Number, so "1e2" is taken as 100 while "2.5" is refused. Starting from
    // the current value keeps it when the field is missing.
    double v = value;
    if (!Number(key, v, low, high)) return false;
    if (v != std::floor(v)) return r_.Fail(std::string(key) + " is not a whole number");
    value = int(v);
    return true;
  }
  bool Flag(const char* key, bool& value) {
    int v = value;
    if (!Integer(key, v, 0, 1)) return false;
    value = v;
    return true;
  }
  bool ColorField(const char* key, Color& value) {
    auto it = Take(key);
    if (!it) return true;
    unsigned parsed = 0;
    // Exactly six hex digits are required, so a short form such as "FFF" fails.
    if (it->size() != 6 || std::from_chars(it->data(), it->data() + 6, parsed, 16).ptr != it->data() + 6)
      return r_.Fail(std::string(key) + " is not a colour");
    value = parsed;
    return true;
  }
  template <typename E, size_t N>
  bool Choice(const char* key, E& value, const char* const (&names)[N]) {
    auto it = Take(key);
    if (!it) return true;
    for (size_t i = 0; i < N; ++i)
      if (*it == names[i]) {
        value = E(i);
        return true;
      }
    return r_.Fail(std::string(key) + " \"" + *it + "\" is unknown");
  }
  bool Text(const char* key, std::string& value) {
    // This cannot fail; it returns true only to fit into the chains of checks.
    if (auto it = Take(key)) value = *it;
    return true;
  }
  bool Picture(std::string& bytes) {
    auto it = Take("picture");
    if (!it) return true;
    if (!DecodeBase64(*it, bytes)) return r_.Fail("the picture is not base64");
    return true;
  }
  bool StyleOf(Style& s) {
    // The chain stops at the first bad field, so later ones stay untaken and the reader keeps that
    // first message.
    return ColorField("fill", s.fill) && ColorField("gradcolor", s.gradientColor) &&
           Choice("gradient", s.gradient, kGradients) && Choice("brush", s.brush, kBrushes) && Flag("shadow", s.shadow) &&
           Choice("pen", s.pen, kPens) && ColorField("pencolor", s.penColor) && Integer("penwidth", s.penWidth, 0, 100) &&
           ColorField("textcolor", s.textColor) && Text("font", s.font.family) && Integer("size", s.font.size, 1, 500) &&
           Flag("bold", s.font.bold) && Flag("italic", s.font.italic) && Flag("underline", s.font.underline);
  }
  bool End(const char* prefix, LinkEnd& end) {
    const std::string p = prefix;
    // The id is only checked for its range here. Whether the block exists is known only after all
    // lines are read.
    return Integer(p.c_str(), end.block, 0, 1 << 30) && Number((p + "x").c_str(), end.point.x, 0, kMaxCoordinate) &&
           Number((p + "y").c_str(), end.point.y, 0, kMaxCoordinate);
  }
  // Call this after all known fields have been taken, since it treats any remainder as unknown.
  bool NoneLeft() {
    if (fields_.empty()) return true;
    return r_.Fail("unknown field \"" + fields_.begin()->first + "\"");
  }

 private:
  std::optional<std::string> Take(const std::string& key) {
    auto it = fields_.find(key);
    if (it == fields_.end()) return std::nullopt;
    std::string value = it->second;
    fields_.erase(it);
    return value;
  }
  static bool DecodeBase64(const std::string& text, std::string& bytes) {
    // Empty text passes and gives empty bytes.
    if (text.size() % 4) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 4) {
      uint32_t n = 0;
      int pad = 0;
      for (int k = 0; k < 4; ++k) {
        const char c = text[i + k];
        // strchr would also find the string's terminating zero, so a zero byte is ruled out first.
        const char* at = c ? std::strchr(kBase64, c) : nullptr;
        // Padding counts only in the third or fourth place of the last group. The shift keeps the
        // bits aligned, so "TQ==" still has its byte in the top eight of the 24.
        if (c == '=' && i + 4 == text.size() && k >= 2) {
          ++pad;
          n <<= 6;
          continue;
        }
        // This refuses characters outside the alphabet as well as any that follow padding, as in
        // "TQ=A".
        if (!at || pad) return false;
        n = n << 6 | uint32_t(at - kBase64);
      }
      bytes += char(n >> 16);
      if (pad < 2) bytes += char(n >> 8 & 0xFF);
      if (pad < 1) bytes += char(n & 0xFF);
    }
    return true;
  }

  Fields fields_;
  Reader& r_;
};

}  // namespace

std::string SaveDiagram(const Diagram& d) {
  const ViewSettings& v = d.view;
  std::string out = std::string(kHeader) + "\n";
  out += "view grid=" + std::to_string(v.grid) + " snap=" + std::to_string(v.snapToGrid) + " gridsize=" +
         std::to_string(v.gridSize) + " leftruler=" + std::to_string(v.leftRuler) + " topruler=" +
         std::to_string(v.topRuler) + " zoom=" + std::to_string(v.zoom) + " autonodes=" +
         std::to_string(v.automaticNodes) + " nextid=" + std::to_string(d.nextId) + "\n";
  for (const Item& item : d.items) {
    if (item.isLink) {
      const Link& l = item.link;
      out += "link " + std::to_string(item.id) + " " + l.kind + EndFields("from", l.source) + EndFields("to", l.target) +
             " sarrow=" + kArrows[int(l.sourceArrow)] + " tarrow=" + kArrows[int(l.targetArrow)] +
             " text=" + Quoted(l.text) + StyleFields(l.style) + "\n";
    } else {
      const Block& b = item.block;
      // The kind is written as a bare word, so it must contain no space or '='; the text is quoted
      // and may hold both.
      out += "block " + std::to_string(item.id) + " " + b.kind + " x=" + Number(b.x) + " y=" + Number(b.y) +
             " w=" + Number(b.width) + " h=" + Number(b.height) + " text=" + Quoted(b.text) + StyleFields(b.style) +
             " picture=" + Base64(b.picture) + "\n";
    }
  }
  // The closing line lets the loader detect a file that was cut short.
  return out + "end\n";
}

bool LoadDiagram(const std::string& text, Diagram& diagram, std::string& error, const PictureCheck& check) {
  Reader reader;
  Diagram d;
  std::set<int> ids;
  bool ended = false, sawView = false;
  size_t lineNo = 0, at = 0;
  auto fail = [&](const std::string& message) {
    error = "line " + std::to_string(lineNo) + ": " + message;
    return false;
  };
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its line break; at then passes the size and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    // Files with CRLF line ends load too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (ended) {
      if (!line.empty()) return fail("text after the end");
      continue;
    }
    if (lineNo == 1) {
      if (line != kHeader) return fail("not a diagram file of this version");
      continue;
    }
    std::vector<std::string> words;
    Fields fields;
    if (!reader.Split(line, words, fields)) return fail(reader.error);
    if (words.size() == 1 && words[0] == "end" && fields.empty()) {
      ended = true;
      continue;
    }
    // The view line may be left out, but it is accepted only once and before the first item.
    // Otherwise it falls through and is refused as not an item.
    if (words.size() == 1 && words[0] == "view" && !sawView && d.items.empty()) {
      ItemFields f(std::move(fields), reader);
      ViewSettings& v = d.view;
      if (!(f.Flag("grid", v.grid) && f.Flag("snap", v.snapToGrid) && f.Integer("gridsize", v.gridSize, 1, 1000) &&
            f.Flag("leftruler", v.leftRuler) && f.Flag("topruler", v.topRuler) && f.Integer("zoom", v.zoom, 10, 300) &&
            f.Flag("autonodes", v.automaticNodes) && f.Integer("nextid", d.nextId, 1, 1 << 30) && f.NoneLeft()))
        return fail(reader.error);
      sawView = true;
      continue;
    }
    if (words.size() != 3 || (words[0] != "block" && words[0] != "link")) return fail("not an item");
    Item item;
    item.isLink = words[0] == "link";
    int id = 0;
    // For a number too large for int, from_chars consumes the digits but leaves id at 0, so the
    // test for id < 1 catches it.
    if (std::from_chars(words[1].data(), words[1].data() + words[1].size(), id).ptr != words[1].data() + words[1].size() ||
        id < 1)
      return fail("bad item id \"" + words[1] + "\"");
    if (!ids.insert(id).second) return fail("item " + words[1] + " given twice");
    item.id = id;
    const BlockClass* cls = FindBlockClass(words[2]);
    // The kind must be known and of the same sort as the line, so a link kind on a "block" line is
    // refused.
    if (!cls || cls->isLink != item.isLink) return fail("unknown " + words[0] + " kind \"" + words[2] + "\"");
    ItemFields f(std::move(fields), reader);
    bool ok;
    if (item.isLink) {
      Link& l = item.link;
      l.kind = words[2];
      ok = f.End("from", l.source) && f.End("to", l.target) && f.Choice("sarrow", l.sourceArrow, kArrows) &&
           f.Choice("tarrow", l.targetArrow, kArrows) && f.Text("text", l.text) && f.StyleOf(l.style);
    } else {
      Block& b = item.block;
      b.kind = words[2];
      ok = f.Number("x", b.x, 0, kMaxCoordinate) && f.Number("y", b.y, 0, kMaxCoordinate) &&
           f.Number("w", b.width, 1, kMaxCoordinate) && f.Number("h", b.height, 1, kMaxCoordinate) &&
           f.Text("text", b.text) && f.StyleOf(b.style) && f.Picture(b.picture);
      // The check runs only on a picture that was decoded fully and is not empty.
      if (ok && !b.picture.empty() && check && !check(b.picture)) return fail("the picture of item " + words[1] + " cannot be read");
    }
    if (!ok || !f.NoneLeft()) return fail(reader.error);
    d.items.push_back(std::move(item));
  }
  if (lineNo == 0) return fail("the file is empty");
  if (!ended) return fail("the file ends too soon");
  // Links are checked in a second pass because z-order may put a link before its block. Only block
  // ids are collected, so a link cannot end on another link.
  std::set<int> blocks;
  for (const Item& item : d.items) {
    // A nextid that is too low is raised past the ids in use: 5 with an item 8 becomes 9.
    if (item.id >= d.nextId) d.nextId = item.id + 1;
    if (!item.isLink) blocks.insert(item.id);
  }
  for (const Item& item : d.items) {
    if (!item.isLink) continue;
    for (const LinkEnd* e : {&item.link.source, &item.link.target}) {
      if (e->block && !blocks.count(e->block)) {
        // The message names the link instead of a line, because lineNo now stands at the end of
        // the text.
        error = "link " + std::to_string(item.id) + " ends on a missing block " + std::to_string(e->block);
        return false;
      }
    }
  }
  diagram = std::move(d);
  return true;
}

}  // namespace strovan
