/*
 * Reads the errata data file into packed part texts and a numbered item list, then turns one
 * part's text into revisions and grid rows. LoadErrataFile() writes the byte layout that
 * ShowErrata() takes apart, so the two must change together. Select() only marks a revision;
 * RevlistClick() must follow to rebuild the rows. Copy() stands apart and checks a CSV file
 * without touching the tables.
 */
#include "mverrata.h"

#include <sstream>

#include "kx_dirs.h"
#include "mvpart.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "teskhelp.h"

namespace mv {

namespace {

// The revision limit holds both when the file is read and when a part text is unpacked.
constexpr size_t kMaxPartTexts = 750, kMaxRevisions = 31;

bool ParseBoundedNumber(const std::string& text, long long low, long long high, long long& value) {
  return plat::ParseInteger(text, value) && value >= low && value <= high;
}

// "REV=N,N,..." of a part line: the revision's piece of the part text and
// its item numbers.
bool ParseRevision(const std::string& word, std::string& head, std::string& numbers) {
  // "A1=3,300" appends a count byte of 2 and "A1:" to head, and the bytes 03 00 2C 01 to numbers.
  // On failure numbers may already have grown, so the caller must drop both strings.
  const size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  size_t count = 0;
  std::stringstream list(word.substr(eq + 1));
  std::string piece;
  while (std::getline(list, piece, ',')) {
    long long n = 0;
    if (!ParseBoundedNumber(piece, 1, 65535, n)) return false;
    numbers += char(n & 0xFF);
    numbers += char(n >> 8);
    ++count;
  }
  // The count has to fit one byte, and it may not be 0 because a zero byte ends the revision list
  // in the part text.
  if (count == 0 || count > 255) return false;
  head += char(count);
  head += word.substr(0, eq) + ":";
  return true;
}

}  // namespace

std::string ErrataStatusText(uint8_t status) {
  switch (status) {
    case 0: return "";
    case 253: return "Compiler handles";
    case 254: return "Programmer responsibility";
    case 255: return "Must be addressed in H/W";
    default: return "Compiler implements work-around";
  }
}

std::string ErrataFilePath() { return kx::GetUtilDir() + "errata.txt"; }

// Lines are gathered in `read` and moved to `tables` only after the last one passes, so a bad line
// leaves the tables empty. Words are split at white space, which also swallows the carriage return
// of Windows line ends.
bool LoadErrataFile(const std::string& path, ErrataTables& tables, std::string& error) {
  tables = {};
  error.clear();
  if (!plat::FileExists(path)) return true;
  std::string text;
  if (!plat::ReadWholeFile(path, text, error)) return false;
  std::stringstream in(text);
  std::string line;
  ErrataTables read;
  for (size_t number = 1; std::getline(in, line); ++number) {
    std::stringstream words(line);
    std::string kind, a, b;
    words >> kind;
    if (kind.empty() || kind[0] == '#') continue;
    auto bad = [&](const std::string& what) {
      error = path + ", line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (kind == "item") {
      long long n = 0, status = 0;
      words >> a >> b;
      std::string statusText;
      words >> statusText;
      // Numbers must run without gaps because items are later found by position: number n is
      // items[n - 1].
      if (!ParseBoundedNumber(a, 1, 65535, n) || size_t(n) != read.items.size() + 1)
        return bad("items are numbered 1, 2, 3 ... in order");
      if (b.size() > 12 || b.find(':') == std::string::npos) return bad("an item is DOCUMENT:ITEM, at most 12 characters");
      if (!ParseBoundedNumber(statusText, 0, 255, status)) return bad("a status is a number from 0 to 255");
      read.items.push_back({b, uint8_t(status)});
    } else if (kind == "part") {
      words >> a;
      if (a.empty() || a.find(':') != std::string::npos) return bad("a part line names the part");
      if (read.partTexts.size() >= kMaxPartTexts) return bad("more than 750 parts");
      std::string head = a + ":", numbers, word;
      size_t revisions = 0;
      while (words >> word) {
        if (++revisions > kMaxRevisions) return bad("more than 31 revisions");
        if (!ParseRevision(word, head, numbers)) return bad("a revision is NAME=N,N,... with item numbers");
      }
      // Adding the character '\0' appends a real zero byte, which parts the revisions from the
      // item numbers.
      read.partTexts.push_back(head + '\0' + numbers);
    } else {
      return bad("a line begins with \"item\" or \"part\"");
    }
  }
  tables = std::move(read);
  return true;
}

// Unpacks the first part text whose name matches; an unknown part leaves all lists empty. `total`
// counts item numbers from 1, so revisions with 2 and 3 items get first = 1 and first = 3.
void ErrataFrame::ShowErrata(const std::string& name) {
  revisions_.clear();
  numbers_.clear();
  rows_.clear();
  const std::string* text = nullptr;
  for (const std::string& t : tables_.partTexts)
    if (t.substr(0, t.find(':')) == name) {
      text = &t;
      break;
    }
  if (!text) return;
  // A text cut short ends the revisions or the numbers where it ends.
  size_t at = text->find(':') + 1;
  size_t total = 1;
  while (at < text->size() && (*text)[at] != 0 && revisions_.size() < kMaxRevisions) {
    const size_t count = uint8_t((*text)[at]);
    // The search starts behind the count byte, since a count of 58 is itself the code of ':'.
    const size_t colon = text->find(':', at + 1);
    if (colon == std::string::npos) break;
    revisions_.push_back({text->substr(at + 1, colon - at - 1), total, count, true});
    total += count;
    at = colon + 1;
  }
  if (at < text->size() && (*text)[at] == 0) ++at;
  // Two bytes make one number, low byte first: 2C 01 gives 300. An odd byte at the end is ignored.
  for (; at + 1 < text->size(); at += 2) numbers_.push_back(uint16_t(uint8_t((*text)[at]) | uint8_t((*text)[at + 1]) << 8));
  RevlistClick();
}

void ErrataFrame::Select(size_t revision, bool on) {
  if (revision < revisions_.size()) revisions_[revision].selected = on;
}

void ErrataFrame::RevlistClick() {
  rows_.clear();
  for (const Revision& r : revisions_) {
    if (!r.selected) continue;
    // The second test stops at the numbers really present, as a shortened text can promise more
    // than it holds.
    for (size_t k = 0; k < r.count && r.first + k <= numbers_.size(); ++k) {
      const uint16_t n = numbers_[r.first + k - 1];
      if (n < 1 || n > tables_.items.size()) {
        rows_.push_back({"??" + std::to_string(n), "", "", ""});
        continue;
      }
      const ErrataItem& item = tables_.items[n - 1u];
      const size_t colon = item.text.find(':');
      rows_.push_back({item.text.substr(0, colon),
                       colon == std::string::npos ? "" : item.text.substr(colon + 1, 4),
                       ErrataStatusText(item.status), std::to_string(item.status)});
    }
  }
}

std::string ErrataFrame::CopyFilePath() const {
  const plat::IniFile settings(kx::GetSettingsFileName());
  return plat::ToInternalPath(settings.ReadString("errata", "import", kx::GetUserDataDir() + "errata1.csv"));
}

bool ErrataFrame::Copy() {
  const std::string path = CopyFilePath();
  std::string text, error;
  if (!plat::ReadWholeFile(path, text, error)) {
    ShowEditorMessage(error);
    return false;
  }
  std::stringstream in(text);
  std::string line;
  for (size_t number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::stringstream pieces(line);
    std::string field;
    while (std::getline(pieces, field, ',')) fields.push_back(field);
    long long value = 0;
    // Takes up to nine characters after the first: "E123" gives 123. An empty line has no fields
    // and is refused, and so is "E12,x,", because getline yields no field after a final comma.
    const std::string digits = fields.empty() || fields[0].size() < 2 ? "" : fields[0].substr(1, 9);
    if (fields.size() < 3 || !plat::ParseInteger(digits, value)) {
      ShowEditorMessage(path + ", line " + std::to_string(number) +
                        ": three fields are expected, the first a number from its second character on");
      return false;
    }
  }
  return true;
}

void ErrataFrame::ShowHelp() const { kx::ShowMessageHelp(31600); }

}  // namespace mv
