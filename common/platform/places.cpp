/*
 * Reads a bookmarks list into places and rewrites the suite's share of it. ReadPlaces and
 * WriteSuitePlaces both put each line through ParseLine, which takes the folder from the URL and
 * the ownership from the label. Writing builds the complete new text in memory before handing it
 * to the atomic writer. FileUrl and FolderOfFileUrl convert between a path and its percent-encoded
 * form.
 */
#include "places.h"

#include <cstdlib>
#include <sstream>

#include "paths.h"
#include "safe_file.h"

namespace plat {

namespace {

constexpr char kFileScheme[] = "file://";

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A line split into its URL and its label (after the first blank).
Place ParseLine(const std::string& line) {
  Place p;
  const size_t blank = line.find(' ');
  p.folder = FolderOfFileUrl(line.substr(0, blank));
  p.label = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  // Searching backwards from position 0 can match only at the start, so "VIX Work" is the suite's
  // and "My VIX Work" is not.
  p.suite = p.label.rfind(kSuitePlaceLabel, 0) == 0;
  return p;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string PlacesFile() { return WithTrailingSlash(UserConfigHome()) + "gtk-3.0/bookmarks"; }

std::string FileUrl(const std::string& folder) {
  static const char digits[] = "0123456789ABCDEF";
  std::string url = kFileScheme;
  for (const char ch : WithoutTrailingSlash(ToInternalPath(folder))) {
    // Without the unsigned cast a byte above 127 could be negative and index outside `digits`. A
    // blank (0x20) becomes "%20", so the first blank in a written line always ends the URL.
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      url += ch;
    } else {
      url += '%';
      url += digits[c >> 4];
      url += digits[c & 15];
    }
  }
  return url;
}

std::string FolderOfFileUrl(const std::string& url) {
  if (url.rfind(kFileScheme, 0) != 0) return "";
  std::string folder;
  for (size_t i = std::string(kFileScheme).size(); i < url.size(); ++i) {
    // A '%' without two hex digits after it is copied as it stands. For "%20" the result is 2 * 16
    // + 0 = 32, a blank.
    if (url[i] == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 && HexValue(url[i + 2]) >= 0) {
      folder += char(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]));
      i += 2;
    } else {
      folder += url[i];
    }
  }
  return folder.empty() || folder[0] != '/' ? "" : folder;
}

bool ReadPlaces(const std::string& file, std::vector<Place>& places, std::string& error) {
  places.clear();
  if (!PathExists(file)) return true;
  std::string text;
  if (!ReadWholeFile(file, text, error)) return false;
  for (const std::string& line : SplitLines(text))
    if (Place p = ParseLine(line); !p.folder.empty()) places.push_back(std::move(p));
  return true;
}

bool WriteSuitePlaces(const std::string& file, const std::vector<std::string>& folders, std::string& error) {
  std::string text;
  if (PathExists(file) && !ReadWholeFile(file, text, error)) return false;
  std::string out;
  // Only the label decides here, so lines with other kinds of URL survive although ReadPlaces
  // skips them.
  for (const std::string& line : SplitLines(text))
    if (!ParseLine(line).suite) out += line + "\n";
  for (const std::string& folder : folders)
    out += FileUrl(folder) + " " + kSuitePlaceLabel + NameOf(WithoutTrailingSlash(ToInternalPath(folder))) + "\n";
  // Also true for a missing file and no folders, where both texts are empty and nothing is
  // created.
  if (out == text) return true;
  CreateDirectories(FolderOf(file));
  return WriteFileAtomically(file, out, error);
}

}  // namespace plat
