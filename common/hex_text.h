#pragma once
// An Intel HEX file read once, for every reader of it: the comment header
// before the records, the records themselves and the part line that ends
// the file all come from the same text.
#include <string>
#include <vector>

namespace kx {

class THexText {
 public:
  // Reads the whole file. False, with the reason in `error`, for a folder,
  // a missing or unreadable file, one too large to be a HEX file or one
  // holding binary data.
  bool Read(const std::string& fileName, std::string& error);
  const std::string& Text() const { return text_; }
  // The lines, each without its line end (LF, CR LF or a lone CR).
  std::vector<std::string> Lines() const;
  // The text of the ";" line that ends the file after its records, without
  // its ";"s and trimmed; empty when the file has none. The compiler's
  // closing checksum line ("CRC=... CREATED=...") is passed over: the part
  // line before it is the file's family comment.
  std::string FamilyComment() const;
  // The ";" lines after the file's last record line, in order, each without
  // its ";"s and trimmed (empty lines left out).
  std::vector<std::string> ClosingComments() const;
  // The compiler's closing checksum line.
  static bool IsChecksumLine(const std::string& text);

 private:
  std::string text_;
};

}  // namespace kx
